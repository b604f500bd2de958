// The text of a MIDI-learn file: its header line, then one global mapping a line.
#pragma once

#include <string>
#include <vector>

// One global mapping: a controller (1 to 131) of a MIDI channel (0 to 15) moves a parameter.
struct SMidiLearnMapping {
    int parameter, controller, channel;
};

// The mappings of a MIDI-learn file's text, all read before any is used; lines that name no known
// parameter or a controller or channel out of range are left out. False when the text is not a
// MIDI-learn file (its first line exactly the header).
bool ParseMidiLearnText(const std::string& text, std::vector<SMidiLearnMapping>& mappings);
