// The MIDI services the app calls: clients, ports, sources and destinations, virtual endpoints,
// properties, packet lists, sending and add and remove notices, over the installed back end.
#include "platform/coremidi/CoreMIDI.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/coremidi/MIDIBackend.h"
#include "platform/foundation/DispatchQueue.h"

// Keeps one process-wide table of clients, ports and endpoints and turns the refs callers hold
// into calls on the installed back end. A caller first makes a client, then ports or virtual
// endpoints under it, then connects input ports to sources. Incoming lists arrive through Deliver,
// which looks up the readers of a ref; outgoing ones leave through MIDISend, or through
// MIDIReceived for a virtual source. An owner of 0 marks a system endpoint, and that test decides
// whether a call goes to a device or stays with the process. Device calls follow one pattern:
// decide under the lock, copy what is needed, let go, then call the back end.
const MIDIPropertyKey kMIDIPropertyName = "name";
const MIDIPropertyKey kMIDIPropertyDisplayName = "displayName";
const MIDIPropertyKey kMIDIPropertyUniqueID = "uniqueID";

// Must run before the first MIDIPacketListAdd, which reads numPackets to choose where to write.
// The returned pointer is the current to pass to that first call.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* list) {
    list->numPackets = 0;
    return &list->packet[0];
}

// Each call takes the pointer the last one returned, so packets are laid end to end. A null result
// must not be passed on blindly: it is refused as current, and the packets already added stay
// valid.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, size_t listSize, MIDIPacket* current, MIDITimeStamp time,
                              size_t nData, const Byte* data) {
    // The length field has 16 bits, so 65535 bytes is the most one packet can state.
    if (list == nullptr || current == nullptr || nData > 0xFFFF) return nullptr;
    // In an empty list current only has to be non-null; the first packet goes to the start of the
    // array whatever it points to.
    MIDIPacket* packet = list->numPackets == 0 ? &list->packet[0] : MIDIPacketNext(current);
    uintptr_t start = reinterpret_cast<uintptr_t>(list);
    uintptr_t end = reinterpret_cast<uintptr_t>(packet) + offsetof(MIDIPacket, data) + nData;
    // Example: the first packet starts 4 bytes into the list and has a 10-byte header, so 3 data
    // bytes end at 17 and listSize must be at least 17. Nothing has been written yet, which is
    // what leaves the list unchanged on failure. The first test keeps the unsigned subtraction
    // from wrapping.
    if (reinterpret_cast<uintptr_t>(packet) < start || end - start > listSize) return nullptr;
    packet->timeStamp = time;
    packet->length = static_cast<uint16_t>(nData);
    // The copy goes by address from the packet's start because nData may exceed the 256 bytes the
    // array declares. With nData 0, data may be null.
    if (nData > 0) std::memcpy(reinterpret_cast<Byte*>(packet) + offsetof(MIDIPacket, data), data, nData);
    ++list->numPackets;
    return packet;
}

// Packets vary in length, so the last one is found by walking from the first. Two packets of 3
// bytes each: the first spans 4 to 17, the second starts at the next boundary, 20, and ends at 33,
// the result. Padding after the last packet is not counted, and an empty list takes 4 bytes.
size_t MIDIPacketListByteSize(const MIDIPacketList* list) {
    if (list->numPackets == 0) return offsetof(MIDIPacketList, packet);
    const MIDIPacket* packet = &list->packet[0];
    for (uint32_t i = 1; i < list->numPackets; ++i) packet = MIDIPacketNext(packet);
    return reinterpret_cast<uintptr_t>(packet) + offsetof(MIDIPacket, data) + packet->length -
           reinterpret_cast<uintptr_t>(list);
}

namespace platform::coremidi {
namespace {

// The process's own endpoints, when nothing else is installed: no devices, and lists for the
// process's own readers delivered at once.
class CNoDevicesBackend : public MIDIBackend {
public:
    // Failing here makes MIDIPortConnectSource take its new connection back.
    OSStatus openSource(MIDIEndpointRef, const std::string&) override { return kMIDIUnknownEndpoint; }
    void closeSource(MIDIEndpointRef) override {}
    OSStatus sendToDevice(MIDIEndpointRef, const std::string&, const MIDIPacketList*) override {
        return kMIDIUnknownEndpoint;
    }
    // Success lets virtual endpoints exist in the table even though no device does.
    OSStatus createVirtual(MIDIEndpointRef, bool, const std::string&) override { return noErr; }
    void disposeVirtual(MIDIEndpointRef) override {}
    void publish(MIDIEndpointRef, const MIDIPacketList*) override {}
    // Runs the reader on the caller's thread before returning. MIDISend and MIDIReceived call it
    // with the table's lock held, and Deliver takes that lock again, which works because it is
    // recursive.
    void post(MIDIEndpointRef endpoint, const MIDIPacketList* list) override { Deliver(endpoint, list); }
};

struct SClient {
    std::string name;
    MIDINotifyProc notifyProc = nullptr;
    void* refCon = nullptr;
};
// Direction is fixed at creation: only an input port can be connected to sources, and only an
// output port can be passed to MIDISend.
struct SPort {
    MIDIClientRef client = 0;
    bool input = false;
    MIDIReadProc readProc = nullptr;
    void* refCon = nullptr;
    // Source ref and the caller's pointer for that connection. MIDIPortConnectSource keeps a
    // source from being listed twice, so one delivery calls the port once.
    std::vector<std::pair<MIDIEndpointRef, void*>> connections;
};
// Virtual and system endpoints share this type. A virtual destination may have a readProc; system
// endpoints are added without one, and a source is read through the ports connected to it.
struct SEndpoint {
    bool source = false;
    SEndpointInfo info;
    // 0 when the endpoint has no entity.
    MIDIEntityRef entity = 0;
    MIDIUniqueID uniqueID = 0;
    // The client that created it; 0 for the system's endpoints.
    MIDIClientRef owner = 0;
    MIDIReadProc readProc = nullptr;
    void* refCon = nullptr;
};

// The object table. One recursive lock guards it; read callbacks run under it, so that a
// disconnection or disposal that returns has no callback of its object running any more. A back
// end's own threads are stopped outside it, since they may be waiting for it.
struct STable {
    std::recursive_mutex lock;
    std::unique_ptr<MIDIBackend> backend = std::make_unique<CNoDevicesBackend>();
    // One counter numbers clients, ports, endpoints and entities, so a ref of one kind never
    // matches an object of another. Starting above 0 leaves 0 free to mean none, or the system as
    // owner.
    MIDIObjectRef nextRef = 0x100;
    MIDIUniqueID nextUniqueID = 0x2D000001;
    std::map<MIDIClientRef, SClient> clients;
    std::map<MIDIPortRef, SPort> ports;
    // Sources and destinations, each in the order listed.
    std::vector<MIDIEndpointRef> sources, destinations;
    std::map<MIDIEndpointRef, SEndpoint> endpoints;
};

// The table is created on first use and never destroyed, so a thread that still delivers while the
// process exits finds it intact.
STable& Table() {
    static STable* table = new STable();
    return *table;
}

// Passing the endpoint's own ref as except lets it keep the ID it has. Passing 0 checks against
// the whole table, since no endpoint has ref 0.
bool UniqueIDInUse(const STable& t, MIDIUniqueID id, MIDIObjectRef except) {
    for (const auto& [ref, endpoint] : t.endpoints)
        if (ref != except && endpoint.uniqueID == id) return true;
    return false;
}

// Skips 0 and IDs that clients set themselves. If a client has set 0x2D000005, the counter on
// reaching it hands out 0x2D000006 and stands at 0x2D000007 afterwards. The caller must hold the
// lock until the endpoint is in the table, or the ID would not yet count as used.
MIDIUniqueID NewUniqueID(STable& t) {
    while (t.nextUniqueID == 0 || UniqueIDInUse(t, t.nextUniqueID, 0)) ++t.nextUniqueID;
    return t.nextUniqueID++;
}

// The caller holds the lock. With the counter at 0x100, an endpoint with an entity gets 0x100, its
// entity 0x101, and the next object 0x102. New endpoints go to the end of their list, so the
// indexes of earlier ones do not move.
MIDIEndpointRef AddEndpoint(STable& t, SEndpoint endpoint) {
    MIDIEndpointRef ref = t.nextRef++;
    if (endpoint.info.hasEntity) endpoint.entity = t.nextRef++;
    endpoint.uniqueID = NewUniqueID(t);
    (endpoint.source ? t.sources : t.destinations).push_back(ref);
    t.endpoints.emplace(ref, std::move(endpoint));
    return ref;
}

// Add and remove notices reach every client but the endpoint's creator, on the main queue.
void PostNotice(STable& t, int32_t messageID, MIDIEndpointRef endpoint, bool isSource, MIDIClientRef owner) {
    for (const auto& [clientRef, client] : t.clients) {
        // System endpoints pass owner 0, which matches no client, so each client is told.
        if (clientRef == owner) continue;
        MIDIClientRef target = clientRef;
        // Only plain values are captured, not the client itself: it may be disposed before the
        // main queue gets to the block, so it is looked up again there by ref.
        DispatchQueue::main().async([target, messageID, endpoint, isSource]() {
            STable& table = Table();
            MIDINotifyProc proc = nullptr;
            void* refCon = nullptr;
            {
                // Held just long enough to copy the callback and its pointer; the callback itself
                // then runs without the lock, so a slow handler does not hold up deliveries.
                std::lock_guard<std::recursive_mutex> guard(table.lock);
                auto it = table.clients.find(target);
                if (it == table.clients.end()) return;
                proc = it->second.notifyProc;
                refCon = it->second.refCon;
            }
            if (proc == nullptr) return;
            // The endpoint is only a number here. After a removal it has already left the table,
            // so asking for its properties gives kMIDIObjectNotFound.
            MIDIObjectAddRemoveNotification notice{
                messageID, sizeof(MIDIObjectAddRemoveNotification),
                0,         kMIDIObjectType_Device,
                endpoint,  isSource ? kMIDIObjectType_Source : kMIDIObjectType_Destination};
            proc(reinterpret_cast<const MIDINotification*>(&notice), refCon);
        });
    }
}

// Asked before a connection is added, it tells whether this is the first listener; asked after one
// is taken out, whether that was the last. Both callers depend on that order.
bool IsConnected(const STable& t, MIDIEndpointRef source) {
    for (const auto& [ref, port] : t.ports)
        for (const auto& connection : port.connections)
            if (connection.first == source) return true;
    return false;
}

// False for a ref no longer in the table, so a source that has been removed is never asked to
// close.
bool IsSystemSource(const STable& t, MIDIEndpointRef source) {
    auto it = t.endpoints.find(source);
    return it != t.endpoints.end() && it->second.source && it->second.owner == 0;
}

// Drops the port's connections; the system sources no port listens to any more are returned,
// to be closed once the table's lock is let go.
std::vector<MIDIEndpointRef> DropConnections(STable& t, SPort& port) {
    std::vector<MIDIEndpointRef> unused;
    // The list is emptied before IsConnected is asked, since otherwise this port would still count
    // as a listener and no source would be reported. The clear is needed because a moved-from
    // vector has no guaranteed content.
    auto connections = std::move(port.connections);
    port.connections.clear();
    for (const auto& connection : connections)
        if (IsSystemSource(t, connection.first) && !IsConnected(t, connection.first))
            unused.push_back(connection.first);
    return unused;
}

// Call it without the table's lock, with the list DropConnections returned.
void CloseSources(const std::vector<MIDIEndpointRef>& sources) {
    MIDIBackend* backend = Table().backend.get();
    for (MIDIEndpointRef source : sources) backend->closeSource(source);
}

void EraseFrom(std::vector<MIDIEndpointRef>& list, MIDIEndpointRef ref) {
    list.erase(std::remove(list.begin(), list.end(), ref), list.end());
}

}  // namespace

// Replaces the back end and forgets all clients, ports and endpoints without posting notices. The
// ref counter keeps running, so refs from before are unknown afterwards instead of meaning new
// objects. Null installs the back end without devices.
void InstallBackend(std::unique_ptr<MIDIBackend> backend) {
    STable& t = Table();
    std::unique_ptr<MIDIBackend> old;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        t.clients.clear();
        t.ports.clear();
        t.sources.clear();
        t.destinations.clear();
        t.endpoints.clear();
        old = std::move(t.backend);
        t.backend = backend ? std::move(backend) : std::make_unique<CNoDevicesBackend>();
    }
    // Destroyed only after the lock is released: a back end that ends its threads here could
    // otherwise wait for one that is itself waiting for the lock in Deliver.
    old.reset();
}

void LeaveBackendDevices() {
    STable& t = Table();
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        backend = t.backend.get();
    }
    // Outside the lock: a closing client waits for its own cycle, whose deliveries take it.
    backend->leaveDevices();
}

// The owner stays 0, which makes the endpoint one that clients can neither dispose nor give a new
// unique ID.
MIDIEndpointRef AddSystemEndpoint(bool isSource, const SEndpointInfo& info) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    SEndpoint endpoint;
    endpoint.source = isSource;
    endpoint.info = info;
    MIDIEndpointRef ref = AddEndpoint(t, std::move(endpoint));
    PostNotice(t, kMIDIMsgObjectAdded, ref, isSource, 0);
    return ref;
}

// Unknown refs and endpoints owned by a client are left alone. Connections to the endpoint go with
// it, without a closeSource call.
void RemoveSystemEndpoint(MIDIEndpointRef ref) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(ref);
    if (it == t.endpoints.end() || it->second.owner != 0) return;
    // Read before the erase below, which invalidates the iterator.
    bool isSource = it->second.source;
    for (auto& [portRef, port] : t.ports)
        std::erase_if(port.connections, [ref](const auto& c) { return c.first == ref; });
    EraseFrom(isSource ? t.sources : t.destinations, ref);
    t.endpoints.erase(it);
    PostNotice(t, kMIDIMsgObjectRemoved, ref, isSource, 0);
}

// A list for a ref that has gone is dropped, so one still on its way when its endpoint is disposed
// does no harm. The lock is held while the callbacks run, so a slow reader holds up the other
// calls that need the table.
void Deliver(MIDIEndpointRef ref, const MIDIPacketList* list) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(ref);
    if (it == t.endpoints.end()) return;
    if (!it->second.source) {
        // A destination's reader has no connection, hence the null last argument.
        if (it->second.readProc != nullptr) it->second.readProc(list, it->second.refCon, nullptr);
        return;
    }
    // Each connected port gets the same list, with its own refCon and the pointer given when that
    // connection was made.
    for (const auto& [portRef, port] : t.ports)
        for (const auto& connection : port.connections)
            if (connection.first == ref && port.readProc != nullptr)
                port.readProc(list, port.refCon, connection.second);
}

// Gives an empty string for an unknown ref or a virtual endpoint, since only system endpoints are
// opened by key.
std::string KeyOf(MIDIEndpointRef ref) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(ref);
    return it != t.endpoints.end() && it->second.owner == 0 ? it->second.info.key : std::string();
}

}  // namespace platform::coremidi

using namespace platform::coremidi;

// Names need not be unique, and notifyProc may be null for a client that wants no notices.
OSStatus MIDIClientCreate(const std::string& name, MIDINotifyProc notifyProc, void* notifyRefCon,
                          MIDIClientRef* outClient) {
    if (outClient == nullptr) return kMIDINotPermitted;
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    MIDIClientRef ref = t.nextRef++;
    t.clients[ref] = SClient{name, notifyProc, notifyRefCon};
    *outClient = ref;
    return noErr;
}

OSStatus MIDIClientDispose(MIDIClientRef client) {
    STable& t = Table();
    std::vector<MIDIEndpointRef> unused, owned;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        // The client goes first: ports and virtual endpoints can only be made for a listed client,
        // so none can be added for it once the lock is released.
        if (t.clients.erase(client) == 0) return kMIDIInvalidClient;
        for (auto it = t.ports.begin(); it != t.ports.end();) {
            if (it->second.client != client) {
                ++it;
                continue;
            }
            // With two ports on one system source, dropping the first reports nothing because the
            // second still listens; dropping the second reports the source. It is thus closed
            // once.
            auto dropped = DropConnections(t, it->second);
            unused.insert(unused.end(), dropped.begin(), dropped.end());
            it = t.ports.erase(it);
        }
        // Refs are collected first because MIDIEndpointDispose erases from the map walked here,
        // and because it calls the back end, which has to happen outside the lock.
        for (const auto& [ref, endpoint] : t.endpoints)
            if (endpoint.owner == client) owned.push_back(ref);
    }
    CloseSources(unused);
    for (MIDIEndpointRef ref : owned) MIDIEndpointDispose(ref);
    return noErr;
}

OSStatus MIDIInputPortCreate(MIDIClientRef client, const std::string&, MIDIReadProc readProc, void* refCon,
                             MIDIPortRef* outPort) {
    if (outPort == nullptr) return kMIDINotPermitted;
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (t.clients.count(client) == 0) return kMIDIInvalidClient;
    MIDIPortRef ref = t.nextRef++;
    t.ports[ref] = SPort{client, true, readProc, refCon, {}};
    *outPort = ref;
    return noErr;
}

// Takes no callback, as an output port only serves to send.
OSStatus MIDIOutputPortCreate(MIDIClientRef client, const std::string&, MIDIPortRef* outPort) {
    if (outPort == nullptr) return kMIDINotPermitted;
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (t.clients.count(client) == 0) return kMIDIInvalidClient;
    MIDIPortRef ref = t.nextRef++;
    t.ports[ref] = SPort{client, false, nullptr, nullptr, {}};
    *outPort = ref;
    return noErr;
}

// Taking the lock waits for a delivery running on another thread, and the next one no longer finds
// the port. Sources left without a listener are closed after the lock is released.
OSStatus MIDIPortDispose(MIDIPortRef port) {
    STable& t = Table();
    std::vector<MIDIEndpointRef> unused;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        auto it = t.ports.find(port);
        if (it == t.ports.end()) return kMIDIInvalidPort;
        unused = DropConnections(t, it->second);
        t.ports.erase(it);
    }
    CloseSources(unused);
    return noErr;
}

// A device is opened for the first listener only. When one port connects to a system source, key
// is filled and openSource called; a second port on that source finds it connected, leaves key
// empty and returns noErr at once. Virtual sources have nothing to open.
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
    STable& t = Table();
    std::string key;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        auto portIt = t.ports.find(port);
        if (portIt == t.ports.end() || !portIt->second.input) return kMIDIInvalidPort;
        auto it = t.endpoints.find(source);
        if (it == t.endpoints.end()) return kMIDIUnknownEndpoint;
        if (!it->second.source) return kMIDIWrongEndpointType;
        // Connecting again succeeds but keeps the connRefCon of the first call.
        for (const auto& connection : portIt->second.connections)
            if (connection.first == source) return noErr;
        if (it->second.owner == 0 && !IsConnected(t, source)) key = it->second.info.key;
        // Listed before the device opens, so that nothing it delivers at once is lost.
        portIt->second.connections.emplace_back(source, connRefCon);
    }
    if (key.empty()) return noErr;
    // Runs without the lock, so a back end thread that is delivering can go on while the device
    // opens.
    OSStatus status = t.backend->openSource(source, key);
    if (status != noErr) {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        // The port is looked up again because it may have been disposed while the lock was free,
        // which would leave the earlier iterator invalid.
        auto portIt = t.ports.find(port);
        if (portIt != t.ports.end())
            std::erase_if(portIt->second.connections, [source](const auto& c) { return c.first == source; });
    }
    return status;
}

OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
    STable& t = Table();
    bool close = false;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        auto portIt = t.ports.find(port);
        if (portIt == t.ports.end()) return kMIDIInvalidPort;
        auto& connections = portIt->second.connections;
        auto found =
            std::find_if(connections.begin(), connections.end(), [source](const auto& c) { return c.first == source; });
        // A ref that never named an endpoint is answered with noErr too; kMIDINoConnection is for
        // one still in the table.
        if (found == connections.end()) {
            // A source that has gone took its connections along.
            return t.endpoints.count(source) == 0 ? noErr : kMIDINoConnection;
        }
        connections.erase(found);
        // Asked after the erase, so true means this was the last listener.
        close = IsSystemSource(t, source) && !IsConnected(t, source);
    }
    if (close) t.backend->closeSource(source);
    return noErr;
}

// A count first asks the back end for the ports it gained and lost.
static ItemCount CountOf(bool sources) {
    STable& t = Table();
    t.backend->refresh();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    return (sources ? t.sources : t.destinations).size();
}

// Does not refresh, so a loop that counts once and then asks by index walks the list as the count
// left it, unless endpoints come or go meanwhile. An index past the end gives 0.
static MIDIEndpointRef EndpointAt(bool sources, ItemCount index) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    const auto& list = sources ? t.sources : t.destinations;
    return index < list.size() ? list[index] : 0;
}

ItemCount MIDIGetNumberOfSources() { return CountOf(true); }
MIDIEndpointRef MIDIGetSource(ItemCount index) { return EndpointAt(true, index); }
ItemCount MIDIGetNumberOfDestinations() { return CountOf(false); }
MIDIEndpointRef MIDIGetDestination(ItemCount index) { return EndpointAt(false, index); }

static OSStatus CreateVirtual(MIDIClientRef client, const std::string& name, bool isSource, MIDIReadProc readProc,
                              void* refCon, MIDIEndpointRef* outEndpoint) {
    if (outEndpoint == nullptr) return kMIDINotPermitted;
    STable& t = Table();
    // Held through the back end call as well, so other threads never see an endpoint whose
    // creation fails.
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (t.clients.count(client) == 0) return kMIDIInvalidClient;
    SEndpoint endpoint;
    endpoint.source = isSource;
    endpoint.info.name = name;
    endpoint.info.hasEntity = false;
    endpoint.owner = client;
    endpoint.readProc = readProc;
    endpoint.refCon = refCon;
    MIDIEndpointRef ref = AddEndpoint(t, std::move(endpoint));
    // The endpoint is already in the table under its final ref when the back end hears of it. On
    // failure it is taken out again, outEndpoint stays untouched and no notice goes out.
    OSStatus status = t.backend->createVirtual(ref, isSource, name);
    if (status != noErr) {
        EraseFrom(isSource ? t.sources : t.destinations, ref);
        t.endpoints.erase(ref);
        return status;
    }
    PostNotice(t, kMIDIMsgObjectAdded, ref, isSource, client);
    *outEndpoint = ref;
    return noErr;
}

OSStatus MIDISourceCreate(MIDIClientRef client, const std::string& name, MIDIEndpointRef* outSource) {
    return CreateVirtual(client, name, true, nullptr, nullptr, outSource);
}

OSStatus MIDIDestinationCreate(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* outDest) {
    return CreateVirtual(client, name, false, readProc, refCon, outDest);
}

// Removes the endpoint from the table before telling the back end, so a list still coming in for
// it finds no reader. The back end is called without the lock.
OSStatus MIDIEndpointDispose(MIDIEndpointRef ref) {
    STable& t = Table();
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        auto it = t.endpoints.find(ref);
        if (it == t.endpoints.end()) return kMIDIUnknownEndpoint;
        if (it->second.owner == 0) return kMIDINotPermitted;
        // Copied out because the notice is posted after the entry is erased.
        bool isSource = it->second.source;
        MIDIClientRef owner = it->second.owner;
        for (auto& [portRef, port] : t.ports)
            std::erase_if(port.connections, [ref](const auto& c) { return c.first == ref; });
        EraseFrom(isSource ? t.sources : t.destinations, ref);
        t.endpoints.erase(it);
        PostNotice(t, kMIDIMsgObjectRemoved, ref, isSource, owner);
    }
    t.backend->disposeVirtual(ref);
    return noErr;
}

OSStatus MIDIEndpointGetEntity(MIDIEndpointRef ref, MIDIEntityRef* outEntity) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    // Cleared first, so a caller that ignores the status reads 0 and not an old value.
    if (outEntity != nullptr) *outEntity = 0;
    auto it = t.endpoints.find(ref);
    if (it == t.endpoints.end()) return kMIDIUnknownEndpoint;
    if (it->second.entity == 0) return kMIDIObjectNotFound;
    if (outEntity != nullptr) *outEntity = it->second.entity;
    return noErr;
}

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, MIDIPropertyKey key, std::string* outValue) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(object);
    if (it == t.endpoints.end()) return kMIDIObjectNotFound;
    // Keys are compared by text, so a caller's own string with the same characters works as well
    // as the constant. Both accepted keys give the same name.
    if (std::strcmp(key, kMIDIPropertyName) != 0 && std::strcmp(key, kMIDIPropertyDisplayName) != 0)
        return kMIDIUnknownProperty;
    if (outValue != nullptr) *outValue = it->second.info.name;
    return noErr;
}

OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, MIDIPropertyKey key, int32_t* outValue) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(object);
    if (it == t.endpoints.end()) return kMIDIObjectNotFound;
    if (std::strcmp(key, kMIDIPropertyUniqueID) != 0) return kMIDIUnknownProperty;
    if (outValue != nullptr) *outValue = it->second.uniqueID;
    return noErr;
}

OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, MIDIPropertyKey key, int32_t value) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(object);
    if (it == t.endpoints.end()) return kMIDIObjectNotFound;
    if (std::strcmp(key, kMIDIPropertyUniqueID) != 0) return kMIDIUnknownProperty;
    // System endpoints keep the ID they were given.
    if (it->second.owner == 0) return kMIDINotPermitted;
    // 0 is refused just as NewUniqueID skips it. Setting the ID the endpoint already has succeeds,
    // as it is left out of the check.
    if (value == 0 || UniqueIDInUse(t, value, object)) return kMIDIIDNotUnique;
    it->second.uniqueID = value;
    return noErr;
}

// Accepts an endpoint's ref or an entity's. Entities have no table of their own, so the endpoints
// are searched for one that carries the ref. The output is replaced, not merged, and left alone on
// failure. Numbers become decimal text: the ID 0x2D000001 is given as 754974721.
OSStatus MIDIObjectGetProperties(MIDIObjectRef object, std::map<std::string, std::string>* outProperties, bool) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (outProperties == nullptr) return kMIDINotPermitted;
    for (const auto& [ref, endpoint] : t.endpoints) {
        if (ref == object) {
            *outProperties = {{kMIDIPropertyName, endpoint.info.name},
                              {kMIDIPropertyUniqueID, std::to_string(endpoint.uniqueID)}};
            return noErr;
        }
        if (endpoint.entity != 0 && endpoint.entity == object) {
            *outProperties = endpoint.info.entityProperties;
            return noErr;
        }
    }
    return kMIDIObjectNotFound;
}

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* list) {
    if (list == nullptr) return kMIDIMessageSendErr;
    STable& t = Table();
    std::string key;
    {
        std::lock_guard<std::recursive_mutex> guard(t.lock);
        auto portIt = t.ports.find(port);
        if (portIt == t.ports.end() || portIt->second.input) return kMIDIInvalidPort;
        auto it = t.endpoints.find(dest);
        if (it == t.endpoints.end()) return kMIDIUnknownEndpoint;
        if (it->second.source) return kMIDIWrongEndpointType;
        // A virtual destination is served within the process: post hands the list on for its
        // reader and reports no status, so the result is noErr.
        if (it->second.owner != 0) {
            t.backend->post(dest, list);
            return noErr;
        }
        // Copied so that sendToDevice can run without the lock and still have the key if the
        // endpoint is removed meanwhile.
        key = it->second.info.key;
    }
    return t.backend->sendToDevice(dest, key, list);
}

OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList* list) {
    if (list == nullptr) return kMIDIMessageSendErr;
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    auto it = t.endpoints.find(source);
    if (it == t.endpoints.end()) return kMIDIUnknownEndpoint;
    // System sources are refused, as their lists come from the back end through Deliver.
    if (!it->second.source || it->second.owner == 0) return kMIDIWrongEndpointType;
    // Readers in this process get the list through post, which is skipped when no port listens;
    // publish is called either way.
    if (IsConnected(t, source)) t.backend->post(source, list);
    t.backend->publish(source, list);
    return noErr;
}

// Lists are handed to the back end at once and none is kept in the table, so only the ref is
// checked; 0 is accepted.
OSStatus MIDIFlushOutput(MIDIEndpointRef dest) {
    STable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    return dest == 0 || t.endpoints.count(dest) != 0 ? noErr : kMIDIUnknownEndpoint;
}

MIDINetworkSession& MIDINetworkSession::defaultSession() {
    static MIDINetworkSession session;
    return session;
}

// The switch and the policy live only in this object: they touch neither the table nor the back
// end, and each run begins with the defaults.
bool MIDINetworkSession::isEnabled() const { return m_bEnabled; }
void MIDINetworkSession::setEnabled(bool enabled) { m_bEnabled = enabled; }
MIDINetworkConnectionPolicy MIDINetworkSession::connectionPolicy() const { return m_Policy; }
void MIDINetworkSession::setConnectionPolicy(MIDINetworkConnectionPolicy policy) { m_Policy = policy; }
