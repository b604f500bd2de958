// The MIDI back end over JACK MIDI: one client of the server for every port of the process (its own midi_in and midi_out, an input for each source it reads and an output for each destination it sends to), the server's other MIDI ports as sources and destinations, and a server that stops and comes back joined again.
#pragma once

#include <string>

#include "platform/coremidi/CoreMIDI.h"

namespace platform::coremidi {

// Installs the back end as the client clientName; ports of clients of that name (the process's
// own) are never listed. kMIDIServerStartErr, and nothing changed, when no JACK server runs,
// unless awaitServer: then the back end is installed without one, its own ports waiting, and the
// counts join the first server that starts (about once a second), as they join a restarted one.
OSStatus InstallJackMidiBackend(const std::string& clientName, bool awaitServer = false);

}  // namespace platform::coremidi
