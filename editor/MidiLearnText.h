// The text of a MIDI-learn file: its header line, then one global mapping a line.
#pragma once

#include <string>
#include <vector>

class CLivePresetInterface;
class CEngineInterface;

// One global mapping: a controller (1 to 131) of a MIDI channel (0 to 15) moves a parameter.
struct SMidiLearnMapping {
    int parameter, controller, channel;
};

// The mappings of a MIDI-learn file's text, all read before any is used; lines that name no known
// parameter or a controller or channel out of range are left out. False when the text is not a
// MIDI-learn file (its first line exactly the header).
bool ParseMidiLearnText(const std::string& text, std::vector<SMidiLearnMapping>& mappings);
// Puts the mappings in the place of the engine's global ones, in the engine and in the live
// preset when there is one (the preset's own mappings stay), and returns the ones taken away.
// The caller holds the lock of the channel that plays the preset.
std::vector<SMidiLearnMapping> ReplaceGlobalMidiMappings(CEngineInterface& engine, CLivePresetInterface* preset,
                                                         const std::vector<SMidiLearnMapping>& mappings);
