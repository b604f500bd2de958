// What a MIDI back end gives the process's object table: the system's endpoints, which it adds
// and removes, their input and output, and the outside face of the process's virtual endpoints.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/coremidi/CoreMIDI.h"

namespace platform::coremidi {

class MIDIBackend {
public:
    virtual ~MIDIBackend() = default;
    // Called when the endpoints are counted (main thread): finds ports gained and lost since.
    virtual void refresh() {}
    // The first connection from an input port to a system source, and the end of the last.
    virtual OSStatus openSource(MIDIEndpointRef source, const std::string& key) = 0;
    virtual void closeSource(MIDIEndpointRef source) = 0;
    virtual OSStatus sendToDevice(MIDIEndpointRef dest, const std::string& key, const MIDIPacketList* list) = 0;
    // The outside face of an endpoint the process creates.
    virtual OSStatus createVirtual(MIDIEndpointRef endpoint, bool isSource, const std::string& name) = 0;
    virtual void disposeVirtual(MIDIEndpointRef endpoint) = 0;
    // What the process emits from its virtual source, for those outside it.
    virtual void publish(MIDIEndpointRef source, const MIDIPacketList* list) = 0;
    // A list for the process's own readers of an endpoint: delivered later, on the receive thread.
    virtual void post(MIDIEndpointRef endpoint, const MIDIPacketList* list) = 0;
    // Lets go of the devices for the rest of the process, as it ends: the outside faces of its
    // ports go at once (a JACK client leaves its server, its ports with it), and nothing is
    // opened or joined any more; the table's endpoints stay until they are disposed of. It may
    // wait on a server that does not answer, so a quit bounds its wait.
    virtual void leaveDevices() {}
};

// Replaces the back end: every client, port and endpoint of the table is dropped first.
void InstallBackend(std::unique_ptr<MIDIBackend> backend);
// The installed back end lets go of its devices (MIDIBackend::leaveDevices). Not beside a
// replacement of the back end.
void LeaveBackendDevices();

// Calls for back ends.
struct SEndpointInfo {
    std::string name;
    // Tells the back end's ports apart (its own name of the port).
    std::string key;
    // Without an entity the endpoint counts as one some program publishes itself.
    bool hasEntity = true;
    std::map<std::string, std::string> entityProperties;
};
// Lists a system endpoint and posts its add notice to every client.
MIDIEndpointRef AddSystemEndpoint(bool isSource, const SEndpointInfo& info);
// Drops it with its connections and posts its remove notice.
void RemoveSystemEndpoint(MIDIEndpointRef endpoint);
// Runs the read callbacks of the endpoint: for a source, of every input port connected to it;
// for a destination the process created, its own. From the receive thread.
void Deliver(MIDIEndpointRef endpoint, const MIDIPacketList* list);
// The key the back end gave a system endpoint; empty for others.
std::string KeyOf(MIDIEndpointRef endpoint);

// A count's findings against the system's ports of one direction known so far (by name, the
// name also the key): a port gone is removed, then closed by close(endpoint); a new one is added.
template <typename TClose>
void FollowSystemPorts(bool sources, const std::set<std::string>& now, std::map<std::string, MIDIEndpointRef>& known,
                       TClose close) {
    for (auto it = known.begin(); it != known.end();) {
        if (now.count(it->first) != 0) {
            ++it;
            continue;
        }
        MIDIEndpointRef gone = it->second;
        it = known.erase(it);
        RemoveSystemEndpoint(gone);
        close(gone);
    }
    for (const std::string& name : now) {
        if (known.count(name) != 0) continue;
        SEndpointInfo info;
        info.name = name;
        info.key = name;
        known[name] = AddSystemEndpoint(sources, info);
    }
}

}  // namespace platform::coremidi
