// The short phrase the render tool plays when it is given no MIDI file: a standard MIDI file made in memory.
#pragma once

#include <cstdint>
#include <vector>

class CBuiltInPhrase {
public:
    // A format-0 file at 120 BPM in 4/4: an arpeggio over a held bass note, then a three-note
    // chord; about 3.5 seconds from the first note-on to the last note-off.
    static std::vector<uint8_t> GetMidiFile();
};
