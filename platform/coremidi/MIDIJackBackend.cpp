// The MIDI back end over JACK MIDI: one client of the server for every port of the process, the
// server's other MIDI ports as sources and destinations found again at every count, and a server
// that stops and comes back joined again at the next count.
#include "platform/coremidi/MIDIJackBackend.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/coremidi/HostTime.h"
#include "platform/coremidi/JackClientOpen.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIMessages.h"
#include "platform/coremidi/MIDIRtMidiBackend.h"

namespace platform::coremidi {

namespace {

// Ports the client may hold at once in each direction.
constexpr size_t kSlots = 64;
// What one output carries between two cycles of the server.
constexpr size_t kRingBytes = 8192;
// How often a server is looked for while none takes the client (counts come far more often).
constexpr auto kRejoinInterval = std::chrono::milliseconds(900);

// One port of the client: an input delivers to its endpoint, an output sends what its ring holds.
struct SSlot {
    std::atomic<jack_port_t*> port{nullptr};
    MIDIEndpointRef endpoint = 0;
    jack_ringbuffer_t* ring = nullptr;
    // Virtual ports (midi_in, midi_out) come back with a new server; the others go with the
    // endpoints they were opened for.
    bool isVirtual = false;
    std::string name;
};

class CJackMidiBackend : public MIDIBackend {
public:
    explicit CJackMidiBackend(std::string clientName) : m_ClientName(std::move(clientName)) {}

    ~CJackMidiBackend() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        closeClient();
        // A server that went away has told its loss once its notice has returned.
        while (m_nLosing.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
        for (SSlot& slot : m_Outputs)
            if (slot.ring != nullptr) jack_ringbuffer_free(slot.ring);
    }

    bool join() {
        jack_status_t status{};
        jack_client_t* client = OpenJackClient(m_ClientName.c_str(), &status);
        if (client == nullptr) return false;
        jack_set_process_callback(client, &CJackMidiBackend::Process, this);
        jack_on_info_shutdown(
            client,
            [](jack_status_t, const char*, void* context) {
                auto* self = static_cast<CJackMidiBackend*>(context);
                self->m_nLosing.fetch_add(1, std::memory_order_seq_cst);
                self->m_bLost.store(true, std::memory_order_seq_cst);
                self->m_nLosing.fetch_sub(1, std::memory_order_seq_cst);
            },
            this);
        if (jack_activate(client) != 0) {
            jack_client_close(client);
            return false;
        }
        m_pClient = client;
        m_bLost = false;
        return true;
    }

    // No server took the client yet: the counts look for one, as for one that went away.
    void awaitServer() { m_bLost = true; }

    void refresh() override {
        if (m_bLeft.load()) return;
        if (m_bLost.load()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= m_NextRejoin) {
                m_NextRejoin = now + kRejoinInterval;
                rejoin();
            }
        }
        if (m_pClient == nullptr) return;
        update(true, PortNames(JackPortIsOutput));
        update(false, PortNames(JackPortIsInput));
    }

    OSStatus openSource(MIDIEndpointRef source, const std::string& key) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        SSlot* slot = take(m_Inputs, source, "in_" + std::to_string(++m_nPortNumber), false, false);
        if (slot == nullptr) return kMIDIUnknownEndpoint;
        if (jack_connect(m_pClient, key.c_str(), jack_port_name(slot->port.load())) != 0) {
            release(*slot);
            return kMIDIUnknownEndpoint;
        }
        return noErr;
    }

    void closeSource(MIDIEndpointRef source) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (SSlot* slot = find(m_Inputs, source)) release(*slot);
    }

    OSStatus sendToDevice(MIDIEndpointRef dest, const std::string& key, const MIDIPacketList* list) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        SSlot* slot = find(m_Outputs, dest);
        if (slot == nullptr) {
            slot = take(m_Outputs, dest, "out_" + std::to_string(++m_nPortNumber), true, false);
            if (slot == nullptr) return kMIDIMessageSendErr;
            if (jack_connect(m_pClient, jack_port_name(slot->port.load()), key.c_str()) != 0) {
                release(*slot);
                return kMIDIMessageSendErr;
            }
        }
        queue(*slot, list);
        return noErr;
    }

    OSStatus createVirtual(MIDIEndpointRef endpoint, bool isSource, const std::string&) override {
        // A JACK port is shown under its client, which carries the app's name already: the app's
        // own input and output are its midi_in and midi_out.
        std::lock_guard<std::mutex> guard(m_Lock);
        SSlot* slot = isSource ? take(m_Outputs, endpoint, "midi_out", true, true)
                               : take(m_Inputs, endpoint, "midi_in", false, true);
        return slot != nullptr ? noErr : kMIDIServerStartErr;
    }

    void disposeVirtual(MIDIEndpointRef endpoint) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Also one still waiting for a server to take the client.
        for (Slots* slots : {&m_Outputs, &m_Inputs})
            for (SSlot& slot : *slots)
                if (slot.isVirtual && slot.endpoint == endpoint) return release(slot);
        if (SSlot* slot = find(m_Outputs, endpoint))
            release(*slot);
        else if (SSlot* input = find(m_Inputs, endpoint))
            release(*input);
    }

    void publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (SSlot* slot = find(m_Outputs, source)) queue(*slot, list);
    }

    void post(MIDIEndpointRef endpoint, const MIDIPacketList* list) override { Deliver(endpoint, list); }

    void leaveDevices() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bLeft = true;
        // The ports go with the client; a slot let go of later has no port left to unregister.
        closeClient();
    }

private:
    using Slots = std::array<SSlot, kSlots>;

    // The server's thread, once a cycle: what came in is delivered, what waits goes out. No
    // allocation; a message longer than a packet list's buffer is dropped.
    static int Process(jack_nframes_t frames, void* context) {
        auto* self = static_cast<CJackMidiBackend*>(context);
        self->m_nInFlight.fetch_add(1, std::memory_order_seq_cst);
        // The ports of a server gone are let go of once no call is under way.
        if (self->m_bLost.load(std::memory_order_seq_cst)) {
            self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
            return 0;
        }
        for (SSlot& slot : self->m_Inputs) {
            jack_port_t* port = slot.port.load(std::memory_order_seq_cst);
            if (port == nullptr) continue;
            void* buffer = jack_port_get_buffer(port, frames);
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
                alignas(8) Byte bytes[1024];
                auto* list = reinterpret_cast<MIDIPacketList*>(bytes);
                MIDIPacket* packet = MIDIPacketListInit(list);
                if (MIDIPacketListAdd(list, sizeof(bytes), packet, mach_absolute_time(), event.size, event.buffer) !=
                    nullptr)
                    Deliver(slot.endpoint, list);
            }
        }
        for (SSlot& slot : self->m_Outputs) {
            jack_port_t* port = slot.port.load(std::memory_order_seq_cst);
            if (port == nullptr) continue;
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            uint16_t length = 0;
            while (jack_ringbuffer_read_space(slot.ring) >= sizeof length) {
                jack_ringbuffer_peek(slot.ring, reinterpret_cast<char*>(&length), sizeof length);
                if (jack_ringbuffer_read_space(slot.ring) < sizeof length + length) break;
                jack_ringbuffer_read_advance(slot.ring, sizeof length);
                jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
                if (event == nullptr) {
                    jack_ringbuffer_read_advance(slot.ring, length);
                    continue;
                }
                jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(event), length);
            }
        }
        self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
        return 0;
    }

    std::vector<std::string> PortNames(unsigned long direction) const {
        std::vector<std::string> names;
        const char** ports = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
        for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
        if (ports != nullptr) jack_free(ports);
        return names;
    }

    static SSlot* find(Slots& slots, MIDIEndpointRef endpoint) {
        for (SSlot& slot : slots)
            if (slot.port.load() != nullptr && slot.endpoint == endpoint) return &slot;
        return nullptr;
    }

    // A free slot with a new port of that name for the endpoint; under m_Lock.
    SSlot* take(Slots& slots, MIDIEndpointRef endpoint, const std::string& name, bool output, bool isVirtual) {
        for (SSlot& slot : slots) {
            if (slot.port.load() != nullptr || slot.isVirtual) continue;
            return attach(slot, endpoint, name, output, isVirtual) ? &slot : nullptr;
        }
        return nullptr;
    }

    bool attach(SSlot& slot, MIDIEndpointRef endpoint, const std::string& name, bool output, bool isVirtual) {
        // With no server yet, the process's own ports wait in their slots for the first one.
        if (m_pClient == nullptr && isVirtual) {
            slot.endpoint = endpoint;
            slot.isVirtual = true;
            slot.name = name;
            return true;
        }
        if (m_pClient == nullptr) return false;
        jack_port_t* port = jack_port_register(m_pClient, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                               output ? JackPortIsOutput : JackPortIsInput, 0);
        if (port == nullptr) return false;
        if (output && slot.ring == nullptr) slot.ring = jack_ringbuffer_create(kRingBytes);
        if (slot.ring != nullptr) jack_ringbuffer_reset(slot.ring);
        slot.endpoint = endpoint;
        slot.isVirtual = isVirtual;
        slot.name = name;
        // Published last: the server's thread sees the slot whole once it sees the port.
        slot.port.store(port, std::memory_order_seq_cst);
        return true;
    }

    // The slot's port goes once no cycle runs over it; under m_Lock.
    void release(SSlot& slot, bool keepVirtual = false) {
        jack_port_t* port = slot.port.exchange(nullptr, std::memory_order_seq_cst);
        while (m_nInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
        if (port != nullptr && m_pClient != nullptr && !m_bLost.load()) jack_port_unregister(m_pClient, port);
        if (!keepVirtual) {
            slot.isVirtual = false;
            slot.endpoint = 0;
        }
    }

    // Bytes of a packet list, as the single messages a JACK event carries, into the slot's ring.
    static void queue(SSlot& slot, const MIDIPacketList* list) {
        const MIDIPacket* packet = &list->packet[0];
        for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet)) {
            ForEachMessage(reinterpret_cast<const Byte*>(packet) + offsetof(MIDIPacket, data), packet->length,
                           [&slot](const Byte* bytes, size_t length) {
                               const auto size = static_cast<uint16_t>(length);
                               if (jack_ringbuffer_write_space(slot.ring) < sizeof size + size) return;
                               jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(&size), sizeof size);
                               jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(bytes), size);
                           });
        }
    }

    void closeClient() {
        for (Slots* slots : {&m_Inputs, &m_Outputs})
            for (SSlot& slot : *slots) slot.port.store(nullptr);
        // A client of a server that went away is not closed: the JACK library frees the
        // process's dead clients itself at the next client's open, and closing one after that
        // crashes.
        if (m_pClient != nullptr && !m_bLost.load()) jack_client_close(m_pClient);
        m_pClient = nullptr;
    }

    // The server went away: the endpoints it had go, and once one takes the client again the
    // process's own ports are back under their names; the next counts find its endpoints.
    void rejoin() {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            for (Slots* slots : {&m_Inputs, &m_Outputs})
                for (SSlot& slot : *slots) release(slot, true);
            closeClient();
        }
        for (bool sources : {true, false})
            FollowSystemPorts(sources, {}, sources ? m_Sources : m_Destinations, [](MIDIEndpointRef) {});
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!join()) return;
        for (bool output : {false, true})
            for (SSlot& slot : output ? m_Outputs : m_Inputs)
                if (slot.isVirtual) attach(slot, slot.endpoint, slot.name, output, true);
    }

    void update(bool sources, const std::vector<std::string>& ports) {
        std::set<std::string> now;
        for (const std::string& name : ports)
            if (!IsPortOfClient(name, m_ClientName)) now.insert(name);
        FollowSystemPorts(sources, now, sources ? m_Sources : m_Destinations, [this, sources](MIDIEndpointRef gone) {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (SSlot* slot = find(sources ? m_Inputs : m_Outputs, gone)) release(*slot);
        });
    }

    std::string m_ClientName;
    // The client and its ports' slots; the server's thread reads the slots without it.
    std::mutex m_Lock;
    jack_client_t* m_pClient = nullptr;
    Slots m_Inputs, m_Outputs;
    int m_nPortNumber = 0;
    std::atomic<int> m_nInFlight{0};
    std::atomic<bool> m_bLost{false};
    std::atomic<int> m_nLosing{0};
    // The process has let go of the server (leaveDevices): no server is looked for any more.
    std::atomic<bool> m_bLeft{false};
    // The next count at which a server is looked for while none takes the client.
    std::chrono::steady_clock::time_point m_NextRejoin{};
    // The system's ports by name, on the main thread only.
    std::map<std::string, MIDIEndpointRef> m_Sources, m_Destinations;
};

}  // namespace

OSStatus InstallJackMidiBackend(const std::string& clientName, bool awaitServer) {
    auto backend = std::make_unique<CJackMidiBackend>(clientName);
    if (!backend->join()) {
        if (!awaitServer) return kMIDIServerStartErr;
        backend->awaitServer();
    }
    CJackMidiBackend* installed = backend.get();
    InstallBackend(std::move(backend));
    installed->refresh();
    return noErr;
}

}  // namespace platform::coremidi
