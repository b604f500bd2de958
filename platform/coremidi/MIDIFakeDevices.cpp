// The in-memory MIDI back end for tests: devices added and removed by hand, packet lists injected
// with chosen host times and delivered on a receive thread of its own, and what the process sends
// to the devices or emits from its virtual sources kept for reading.
#include "platform/coremidi/MIDIFakeDevices.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/coremidi/MIDIBackend.h"

namespace platform::coremidi::fake {
namespace {

// Feeds hand-made packet lists to the process's readers on its own thread and logs what the
// process sends out. Lists from post and queue go into one deque, and run() takes them out in
// order and hands each to Deliver with the lock released. sendToDevice and publish append to
// per-endpoint logs instead, which read copies out. One mutex guards the deque, both logs and the
// two flags. The free functions below reach the installed instance through g_pFake and install one
// if there is none.
class CFakeBackend : public MIDIBackend {
public:
    CFakeBackend() : m_Thread([this]() { run(); }) {}
    // Lists still queued are delivered before the join returns, as run() leaves only on an empty
    // queue. It must not run on the receive thread, since a thread cannot join itself.
    ~CFakeBackend() override {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_bStop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    OSStatus openSource(MIDIEndpointRef, const std::string&) override { return noErr; }
    void closeSource(MIDIEndpointRef) override {}
    OSStatus sendToDevice(MIDIEndpointRef dest, const std::string&, const MIDIPacketList* list) override {
        record(m_Sent, dest, list);
        return noErr;
    }
    OSStatus createVirtual(MIDIEndpointRef, bool, const std::string&) override { return noErr; }
    void disposeVirtual(MIDIEndpointRef) override {}
    void publish(MIDIEndpointRef source, const MIDIPacketList* list) override { record(m_Published, source, list); }
    // The packets are copied into a new list before this returns, so the caller's buffer need not
    // outlive the call.
    void post(MIDIEndpointRef endpoint, const MIDIPacketList* list) override { queue(endpoint, PacketsOf(list)); }

    void queue(MIDIEndpointRef endpoint, const std::vector<SPacket>& packets) {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Queue.emplace_back(endpoint, MakePacketList(packets));
        }
        m_Wake.notify_all();
    }

    // An empty queue is not enough: run() takes a list out before delivering it, so the busy flag
    // covers the one in progress. Called from a read callback this would never return, as the flag
    // drops only after that callback ends.
    void waitUntilDelivered() {
        std::unique_lock<std::mutex> guard(m_Lock);
        m_Idle.wait(guard, [this]() { return m_Queue.empty() && !m_bBusy; });
    }

    // Returns a copy, so later sends do not change it; an endpoint with nothing logged gets an
    // empty entry.
    std::vector<SPacket> read(std::map<MIDIEndpointRef, std::vector<SPacket>>& log, MIDIEndpointRef endpoint) {
        std::lock_guard<std::mutex> guard(m_Lock);
        return log[endpoint];
    }
    std::map<MIDIEndpointRef, std::vector<SPacket>> m_Sent, m_Published;

private:
    void record(std::map<MIDIEndpointRef, std::vector<SPacket>>& log, MIDIEndpointRef endpoint,
                const MIDIPacketList* list) {
        std::vector<SPacket> packets = PacketsOf(list);
        std::lock_guard<std::mutex> guard(m_Lock);
        auto& entry = log[endpoint];
        // Packets of successive lists run together here: lists of 2 and 3 packets read back as 5.
        entry.insert(entry.end(), packets.begin(), packets.end());
    }

    void run() {
        std::unique_lock<std::mutex> guard(m_Lock);
        for (;;) {
            m_Wake.wait(guard, [this]() { return m_bStop || !m_Queue.empty(); });
            if (m_Queue.empty()) return;
            auto item = std::move(m_Queue.front());
            m_Queue.pop_front();
            // Set under the same lock as the removal, so no waiter sees an empty queue with the
            // delivery still ahead.
            m_bBusy = true;
            // Callbacks may send or post, which takes m_Lock again, and the mutex is not
            // recursive.
            guard.unlock();
            Deliver(item.first, reinterpret_cast<const MIDIPacketList*>(item.second.data()));
            guard.lock();
            m_bBusy = false;
            if (m_Queue.empty()) m_Idle.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake, m_Idle;
    std::deque<std::pair<MIDIEndpointRef, std::vector<uint32_t>>> m_Queue;
    bool m_bStop = false;
    bool m_bBusy = false;
    // Declared last because members are initialised in this order and run() uses the others at
    // once.
    std::thread m_Thread;
};

// Not owning: InstallBackend takes the unique_ptr.
CFakeBackend* g_pFake = nullptr;

CFakeBackend& Fake() {
    if (g_pFake == nullptr) Install();
    return *g_pFake;
}

MIDIEndpointRef Add(bool isSource, const std::string& name, std::map<std::string, std::string> properties,
                    bool hasEntity) {
    // Called for its effect: installing drops the table's endpoints, so it has to come before the
    // add.
    Fake();
    SEndpointInfo info;
    info.name = name;
    info.key = name;
    info.hasEntity = hasEntity;
    info.entityProperties = std::move(properties);
    return AddSystemEndpoint(isSource, info);
}

}  // namespace

void Install() {
    auto backend = std::make_unique<CFakeBackend>();
    CFakeBackend* fake = backend.get();
    g_pFake = nullptr;
    InstallBackend(std::move(backend));
    g_pFake = fake;
}

void Uninstall() {
    g_pFake = nullptr;
    InstallBackend(nullptr);
}

MIDIEndpointRef AddSource(const std::string& name, std::map<std::string, std::string> entityProperties,
                          bool hasEntity) {
    return Add(true, name, std::move(entityProperties), hasEntity);
}

MIDIEndpointRef AddDestination(const std::string& name, std::map<std::string, std::string> entityProperties,
                               bool hasEntity) {
    return Add(false, name, std::move(entityProperties), hasEntity);
}

void Remove(MIDIEndpointRef endpoint) { RemoveSystemEndpoint(endpoint); }

void Inject(MIDIEndpointRef source, const std::vector<SPacket>& packets) { Fake().queue(source, packets); }

void WaitUntilDelivered() { Fake().waitUntilDelivered(); }

std::vector<SPacket> SentTo(MIDIEndpointRef endpoint) { return Fake().read(Fake().m_Sent, endpoint); }

std::vector<SPacket> PublishedBy(MIDIEndpointRef endpoint) { return Fake().read(Fake().m_Published, endpoint); }

std::vector<SPacket> PacketsOf(const MIDIPacketList* list) {
    std::vector<SPacket> packets;
    if (list == nullptr) return packets;
    const MIDIPacket* packet = &list->packet[0];
    for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet)) {
        const Byte* bytes = reinterpret_cast<const Byte*>(packet) + offsetof(MIDIPacket, data);
        packets.push_back({packet->timeStamp, std::vector<uint8_t>(bytes, bytes + packet->length)});
    }
    return packets;
}

std::vector<uint32_t> MakePacketList(const std::vector<SPacket>& packets) {
    size_t size = offsetof(MIDIPacketList, packet);
    // Three spare bytes a packet allow for padding to a 4-byte boundary. With a list header of 4
    // bytes and a packet header of 10, one 3-byte message gives 20, which the next line turns into
    // 6 words.
    for (const SPacket& packet : packets) size += offsetof(MIDIPacket, data) + packet.bytes.size() + 3;
    std::vector<uint32_t> words((size + 3) / 4 + 1, 0);
    auto* list = reinterpret_cast<MIDIPacketList*>(words.data());
    MIDIPacket* current = MIDIPacketListInit(list);
    for (const SPacket& packet : packets)
        current =
            MIDIPacketListAdd(list, words.size() * 4, current, packet.time, packet.bytes.size(), packet.bytes.data());
    return words;
}

}  // namespace platform::coremidi::fake
