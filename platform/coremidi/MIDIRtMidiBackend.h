// The MIDI back end over RtMidi: the ALSA sequencer's MIDI ports (JACK's through its own back end) as sources and
// destinations, found again at every count (RtMidi tells nobody when a port comes or goes).
#pragma once

#include <string>

#include "platform/coremidi/CoreMIDI.h"

namespace platform::coremidi {

enum class ERtMidiSystem { AlsaSequencer, JackMidi };

// Installs the back end, its ports opened under clientName; ports of clients of that name (the
// process's own) are never listed. kMIDIServerStartErr, and nothing changed, when the system is
// not there (no sequencer device, no JACK server running). JackMidi installs the JACK back end
// (which, asked to await a server, installs without one and joins the first that starts).
OSStatus InstallRtMidiBackend(ERtMidiSystem system, const std::string& clientName, bool awaitServer = false);

// Whether a port name, as RtMidi gives it, belongs to a client of that name ("Name:Port 128:0" of
// the sequencer, "Name:Port" or "Name-01:Port" of JACK).
bool IsPortOfClient(const std::string& portName, const std::string& clientName);

}  // namespace platform::coremidi
