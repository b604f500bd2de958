// The MIDI back end over RtMidi: the ALSA sequencer's MIDI ports (JACK's have a back end of their
// own) as sources and destinations, found again at every count (RtMidi tells nobody when a port comes or goes).
#include "platform/coremidi/MIDIRtMidiBackend.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/coremidi/HostTime.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIJackBackend.h"
#include "platform/coremidi/MIDIMessages.h"

namespace platform::coremidi {

bool IsPortOfClient(const std::string& portName, const std::string& clientName) {
    if (clientName.empty() || portName.compare(0, clientName.size(), clientName) != 0) return false;
    if (portName.size() == clientName.size()) return false;
    char next = portName[clientName.size()];
    if (next == ':') return true;
    if (next != '-') return false;
    size_t colon = portName.find(':', clientName.size());
    if (colon == std::string::npos || colon == clientName.size() + 1) return false;
    for (size_t i = clientName.size() + 1; i < colon; ++i)
        if (portName[i] < '0' || portName[i] > '9') return false;
    return true;
}

namespace {

// The ALSA library's own complaints would stand on the terminal above what the app tells.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// RtMidi reports trouble through this instead of throwing once an object exists: an error (not a
// warning) is noted in the flag it was given.
void Quiet(RtMidiError::Type type, const std::string&, void* failed) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING && failed != nullptr)
        *static_cast<bool*>(failed) = true;
}

// Opens a virtual port; false when RtMidi reported an error (it does not count one as open).
template <typename TMidi>
bool OpenVirtual(TMidi& midi, const std::string& name) {
    bool failed = false;
    midi.setErrorCallback(&Quiet, &failed);
    midi.openVirtualPort(name);
    midi.setErrorCallback(&Quiet, nullptr);
    return !failed;
}

// Sends the bytes of a packet as the single messages RtMidi takes, running status written out.
void SendPacketBytes(RtMidiOut& out, const Byte* bytes, size_t count) {
    ForEachMessage(bytes, count, [&out](const Byte* message, size_t length) { out.sendMessage(message, length); });
}

class CRtMidiBackend : public MIDIBackend {
public:
    CRtMidiBackend(RtMidi::Api api, std::string clientName)
        : m_Api(api), m_ClientName(std::move(clientName)), m_ListIn(api, m_ClientName), m_ListOut(api, m_ClientName) {
        m_ListIn.setErrorCallback(&Quiet);
        m_ListOut.setErrorCallback(&Quiet);
    }

    ~CRtMidiBackend() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Inputs.clear();
        m_Outputs.clear();
        m_Virtual.clear();
    }

    void refresh() override {
        update(true, m_ListIn.getPortCount(), [this](unsigned i) { return m_ListIn.getPortName(i); });
        update(false, m_ListOut.getPortCount(), [this](unsigned i) { return m_ListOut.getPortName(i); });
    }

    OSStatus openSource(MIDIEndpointRef source, const std::string& key) override {
        // The endpoint is written before RtMidi starts the thread that reads it in OnMessage.
        auto input = std::make_unique<SInput>(SInput{source, nullptr});
        input->in = makeIn();
        if (!input->in || !openByName(*input->in, key, "Input")) return kMIDIUnknownEndpoint;
        input->in->setCallback(&OnMessage, input.get());
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Inputs[source] = std::move(input);
        return noErr;
    }

    // Closed outside the lock, as it may wait for RtMidi's thread.
    void closeSource(MIDIEndpointRef source) override { take(m_Inputs, source); }

    OSStatus sendToDevice(MIDIEndpointRef dest, const std::string& key, const MIDIPacketList* list) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Outputs.find(dest);
        if (it == m_Outputs.end()) {
            auto out = makeOut();
            if (!out || !openByName(*out, key, "Output")) return kMIDIMessageSendErr;
            it = m_Outputs.emplace(dest, std::move(out)).first;
        }
        sendList(*it->second, list);
        return noErr;
    }

    OSStatus createVirtual(MIDIEndpointRef endpoint, bool isSource, const std::string& endpointName) override {
        const std::string& name = endpointName;
        SVirtual port;
        if (isSource) {
            port.out = makeOut();
            if (!port.out) return kMIDIServerStartErr;
            if (!OpenVirtual(*port.out, name)) return kMIDIServerStartErr;
        } else {
            // As for a source: the endpoint is in place before the JACK client (and its thread,
            // which reads it in OnMessage) exists.
            port.input = std::make_unique<SInput>(SInput{endpoint, nullptr});
            port.input->in = makeIn();
            if (!port.input->in) return kMIDIServerStartErr;
            if (!OpenVirtual(*port.input->in, name)) return kMIDIServerStartErr;
            port.input->in->setCallback(&OnMessage, port.input.get());
        }
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Virtual[endpoint] = std::move(port);
        return noErr;
    }

    void disposeVirtual(MIDIEndpointRef endpoint) override { take(m_Virtual, endpoint); }

    void publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Virtual.find(source);
        if (it != m_Virtual.end() && it->second.out) sendList(*it->second.out, list);
    }

    void post(MIDIEndpointRef endpoint, const MIDIPacketList* list) override { Deliver(endpoint, list); }

private:
    struct SInput {
        MIDIEndpointRef endpoint = 0;
        std::unique_ptr<RtMidiIn> in;
    };
    struct SVirtual {
        std::unique_ptr<SInput> input;
        std::unique_ptr<RtMidiOut> out;
    };

    // One message from RtMidi's thread, as a packet list of one packet stamped now. Nothing is
    // allocated here; a message longer than the list holds is dropped.
    static void OnMessage(double, std::vector<unsigned char>* message, void* userData) {
        auto* input = static_cast<SInput*>(userData);
        if (message == nullptr || message->empty()) return;
        alignas(8) Byte buffer[1024];
        auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
        MIDIPacket* packet = MIDIPacketListInit(list);
        if (MIDIPacketListAdd(list, sizeof(buffer), packet, mach_absolute_time(), message->size(), message->data()) ==
            nullptr)
            return;
        Deliver(input->endpoint, list);
    }

    static void sendList(RtMidiOut& out, const MIDIPacketList* list) {
        const MIDIPacket* packet = &list->packet[0];
        for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet))
            SendPacketBytes(out, reinterpret_cast<const Byte*>(packet) + offsetof(MIDIPacket, data), packet->length);
    }

    std::unique_ptr<RtMidiIn> makeIn() {
        try {
            auto in = std::make_unique<RtMidiIn>(m_Api, m_ClientName);
            in->setErrorCallback(&Quiet);
            // Beat clock and exclusive pass; active sensing does not.
            in->ignoreTypes(false, false, true);
            return in;
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    std::unique_ptr<RtMidiOut> makeOut() {
        try {
            auto out = std::make_unique<RtMidiOut>(m_Api, m_ClientName);
            out->setErrorCallback(&Quiet);
            return out;
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    // Port numbers move as ports come and go: the port is looked up by its name when opened.
    template <typename TMidi>
    static bool openByName(TMidi& midi, const std::string& name, const char* ownPortName) {
        unsigned count = midi.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (midi.getPortName(i) != name) continue;
            midi.openPort(i, ownPortName);
            return midi.isPortOpen();
        }
        return false;
    }

    template <typename TName>
    void update(bool sources, unsigned count, TName nameOf) {
        std::set<std::string> now;
        for (unsigned i = 0; i < count; ++i) {
            std::string name = nameOf(i);
            if (!name.empty() && !IsPortOfClient(name, m_ClientName)) now.insert(name);
        }
        FollowSystemPorts(sources, now, sources ? m_Sources : m_Destinations, [this, sources](MIDIEndpointRef gone) {
            if (sources)
                closeSource(gone);
            else
                take(m_Outputs, gone);
        });
    }

    // Takes an open port out of its map; the caller closes it once the lock is let go.
    template <typename TMap>
    typename TMap::mapped_type take(TMap& map, MIDIEndpointRef endpoint) {
        std::lock_guard<std::mutex> guard(m_Lock);
        typename TMap::mapped_type value{};
        auto it = map.find(endpoint);
        if (it == map.end()) return value;
        value = std::move(it->second);
        map.erase(it);
        return value;
    }

    RtMidi::Api m_Api;
    std::string m_ClientName;
    // The two listing objects, on the main thread only.
    RtMidiIn m_ListIn;
    RtMidiOut m_ListOut;
    std::map<std::string, MIDIEndpointRef> m_Sources, m_Destinations;
    // The open ports; RtMidi's threads read only their own SInput.
    std::mutex m_Lock;
    std::map<MIDIEndpointRef, std::unique_ptr<SInput>> m_Inputs;
    std::map<MIDIEndpointRef, std::unique_ptr<RtMidiOut>> m_Outputs;
    std::map<MIDIEndpointRef, SVirtual> m_Virtual;
};

bool SystemIsThere(ERtMidiSystem system, const std::string&) {
    return system == ERtMidiSystem::AlsaSequencer && access("/dev/snd/seq", R_OK | W_OK) == 0;
}

}  // namespace

OSStatus InstallRtMidiBackend(ERtMidiSystem system, const std::string& clientName, bool awaitServer) {
    // JACK's MIDI goes through one client of the process's own, not one per port.
    if (system == ERtMidiSystem::JackMidi) return InstallJackMidiBackend(clientName, awaitServer);
    if (!SystemIsThere(system, clientName)) return kMIDIServerStartErr;
    const RtMidi::Api api = RtMidi::LINUX_ALSA;
    snd_lib_error_set_handler(&QuietAlsa);
    std::unique_ptr<CRtMidiBackend> backend;
    try {
        backend = std::make_unique<CRtMidiBackend>(api, clientName);
    } catch (const RtMidiError&) {
        return kMIDIServerStartErr;
    }
    CRtMidiBackend* installed = backend.get();
    InstallBackend(std::move(backend));
    installed->refresh();
    return noErr;
}

}  // namespace platform::coremidi
