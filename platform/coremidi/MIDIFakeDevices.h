// The in-memory MIDI back end for tests: devices added and removed by hand, packet lists injected
// with chosen host times and delivered on a receive thread of its own, and what the process sends
// to the devices or emits from its virtual sources kept for reading.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/coremidi/CoreMIDI.h"

namespace platform::coremidi::fake {

struct SPacket {
    MIDITimeStamp time = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const SPacket&) const = default;
};

// Installs the fake with no devices (every client, port and endpoint of before is dropped).
void Install();
// Back to the back end without devices.
void Uninstall();

// A device endpoint; without an entity it counts as one a program publishes itself.
MIDIEndpointRef AddSource(const std::string& name, std::map<std::string, std::string> entityProperties = {},
                          bool hasEntity = true);
MIDIEndpointRef AddDestination(const std::string& name, std::map<std::string, std::string> entityProperties = {},
                               bool hasEntity = true);
void Remove(MIDIEndpointRef endpoint);

// Queues the packets as one list from a device source, for the receive thread.
void Inject(MIDIEndpointRef source, const std::vector<SPacket>& packets);
// Returns when every list queued so far has been delivered.
void WaitUntilDelivered();

// What MIDISend gave a device destination, and what MIDIReceived emitted from a virtual source.
std::vector<SPacket> SentTo(MIDIEndpointRef endpoint);
std::vector<SPacket> PublishedBy(MIDIEndpointRef endpoint);

// The packets of a list, in order.
std::vector<SPacket> PacketsOf(const MIDIPacketList* list);
// A list of the packets in a buffer of 32-bit words (so that it starts on a 4-byte boundary).
std::vector<uint32_t> MakePacketList(const std::vector<SPacket>& packets);

}  // namespace platform::coremidi::fake
