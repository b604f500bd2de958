// Tempo from MIDI beat clock (0xF8, 24 a quarter note): each source measures its own clock
// intervals, and the mean of every 64 kept values becomes the process's one estimate.
#pragma once

#include <cstdint>

#include "platform/coremidi/CoreMIDI.h"

// What one source's clock stream has measured so far; only its receive thread touches it.
struct SMidiClockState {
    double previousClockTime = 0.0;
    double currentClockTime = 0.0;
    double ring[64] = {};
    int32_t ringIndex = 0;
};

// Every packet of the list whose first byte is a timing clock counts: the interval to the
// source's previous one becomes a tempo, kept when it is below 241 BPM and the interval is no
// longer than 250 ms (a clock that stopped and started again, or one across another source's).
// No allocation, no lock.
void MidiClockTempoEstimator(const MIDIPacketList* list, SMidiClockState& state);

// The published estimate in BPM, 0 until a first block of 64 values was kept; any thread.
double MidiBeatClockTempoEstimate();
// Back to no estimate, for a fresh start of the process's measurement.
void ResetMidiBeatClockTempoEstimate();
