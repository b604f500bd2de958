// The JACK back end: one client of the server for the process's life, its ports out_1, out_2 (and
// in_1 when input is wanted) on the system's, a buffer that follows the server's, and a server that
// stops and comes back joined again.
#include "platform/avfoundation/AudioOutputJack.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>

#include "platform/coremidi/JackClientOpen.h"

namespace {

void Tell(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// How often a server that went away is looked for again.
constexpr auto kRejoinInterval = std::chrono::milliseconds(500);

// The server's physical ports of one direction, in its order.
std::vector<std::string> PhysicalPorts(jack_client_t* client, unsigned long direction) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | direction);
    for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
    if (ports != nullptr) jack_free(ports);
    return names;
}

}  // namespace

AudioOutputJack::AudioOutputJack(std::string clientName)
    : m_ClientName(std::move(clientName)), m_Silence(kMaxAudioOutputFrames, 0.0f) {
    m_Watcher = std::thread([this] { watch(); });
}

AudioOutputJack::~AudioOutputJack() {
    close();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bEnding = true;
    }
    m_Wake.notify_all();
    m_Watcher.join();
    std::lock_guard<std::mutex> guard(m_Lock);
    // A client that is closed calls nothing more; one whose server went away has told its loss,
    // once its notice has returned.
    closeClient();
    while (m_nLosing.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

bool AudioOutputJack::join(std::string* error) {
    if (m_pClient != nullptr) return true;
    if (m_bLeft) {
        Tell(error, "The output has left the JACK server");
        return false;
    }
    jack_status_t status{};
    jack_client_t* client = platform::coremidi::OpenJackClient(m_ClientName.c_str(), &status);
    if (client == nullptr) {
        // The watcher looks for a server from now on, as it does for one that went away.
        const bool noServer = (status & JackServerFailed) != 0;
        m_bAwaiting.store(noServer);
        Tell(error, noServer ? kNoServer : "The JACK server refused the client");
        return false;
    }
    m_bAwaiting.store(false);
    ++m_nClientsOpened;
    if (jack_get_buffer_size(client) > kMaxAudioOutputFrames) {
        jack_client_close(client);
        Tell(error, "The device's buffer is larger than the output can carry");
        return false;
    }
    jack_port_t* left = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_port_t* right = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (left == nullptr || right == nullptr) {
        jack_client_close(client);
        Tell(error, "The JACK server refused the output ports");
        return false;
    }
    jack_set_process_callback(client, &AudioOutputJack::Process, this);
    jack_set_buffer_size_callback(client, &AudioOutputJack::BufferSize, this);
    jack_on_info_shutdown(
        client,
        [](jack_status_t, const char* reason, void* self) { static_cast<AudioOutputJack*>(self)->lose(reason); }, this);
    m_pClient = client;
    m_pOut[0] = left;
    m_pOut[1] = right;
    m_fRate = jack_get_sample_rate(client);
    m_nFrames = jack_get_buffer_size(client);
    if (jack_activate(client) != 0) {
        closeClient();
        Tell(error, "The JACK server did not activate the client");
        return false;
    }
    // As a device's outputs are heard: on the system's playback ports, first to first.
    const std::vector<std::string> playback = PhysicalPorts(client, JackPortIsInput);
    for (size_t i = 0; i < 2 && i < playback.size(); ++i)
        jack_connect(client, jack_port_name(m_pOut[i]), playback[i].c_str());
    return true;
}

bool AudioOutputJack::followInput(bool withInput, std::string* error) {
    jack_port_t* input = m_pIn.load();
    if (withInput == (input != nullptr)) return true;
    if (!withInput) {
        // The port goes once no cycle that may have read it is under way.
        m_pIn.store(nullptr, std::memory_order_seq_cst);
        while (m_nInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
        jack_port_unregister(m_pClient, input);
        return true;
    }
    input = jack_port_register(m_pClient, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (input == nullptr) {
        Tell(error, "The JACK server refused the input port");
        return false;
    }
    m_pIn.store(input);
    const std::vector<std::string> capture = PhysicalPorts(m_pClient, JackPortIsOutput);
    if (!capture.empty()) jack_connect(m_pClient, capture[0].c_str(), jack_port_name(input));
    return true;
}

void AudioOutputJack::closeClient() {
    if (m_pClient == nullptr) return;
    // A client of a server that went away is not closed: the JACK library frees the process's
    // dead clients itself at the next client's open, and closing one after that crashes.
    if (!m_bLost.load()) jack_client_close(m_pClient);
    m_pClient = nullptr;
    m_pOut[0] = m_pOut[1] = nullptr;
    m_pIn.store(nullptr);
}

bool AudioOutputJack::open(double, uint32_t, bool withInput, std::string* error) {
    close();
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_bLost.load()) {
        Tell(error, "The JACK server has gone away");
        return false;
    }
    // A server that starts later is joined with the input asked for now.
    m_bWithInput = withInput;
    if (!join(error) || !followInput(withInput, error)) return false;
    m_bOpen = true;
    return true;
}

void AudioOutputJack::close() {
    stop();
    m_bOpen = false;
}

void AudioOutputJack::leaveDevice() {
    stop();
    // After a join the watcher may be making: its lock is held over the server's calls.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bLeft = true;
    closeClient();
}

bool AudioOutputJack::start(AudioOutputIOCallback callback, std::string* error) {
    if (!requireOpen(error)) return false;
    stop();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_pClient == nullptr) {
            Tell(error, "The JACK server has gone away");
            return false;
        }
    }
    m_Callback = std::move(callback);
    m_nCalls = 0;
    // The client's thread runs since open; what was set up before this store is visible to it
    // once it sees the flag.
    m_bDeliver.store(true, std::memory_order_release);
    m_bRunning = true;
    return true;
}

void AudioOutputJack::stop() {
    m_bDeliver.store(false, std::memory_order_seq_cst);
    // A call that saw the flag still set may be running; what it uses may be freed once stop
    // returns.
    while (m_nInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    m_bRunning = false;
    // Pairs with the last call's count: what the calls wrote is visible after stop.
    (void)m_nCalls.load(std::memory_order_acquire);
}

int AudioOutputJack::Process(uint32_t frames, void* context) {
    auto* self = static_cast<AudioOutputJack*>(context);
    // Counted in before the flags are read, so stop (and the watcher, which lets go of the ports
    // of a server gone) either sees this call or this call sees them.
    self->m_nInFlight.fetch_add(1, std::memory_order_seq_cst);
    if (self->m_bLost.load(std::memory_order_seq_cst)) {
        self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
        return 0;
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(self->m_pOut[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->m_pOut[1], frames));
    if (frames > kMaxAudioOutputFrames || !self->m_bDeliver.load(std::memory_order_seq_cst)) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
        return 0;
    }
    jack_port_t* input = self->m_pIn.load(std::memory_order_seq_cst);
    const float* in = input != nullptr ? static_cast<const float*>(jack_port_get_buffer(input, frames))
                                       : (self->m_bWithInput.load() ? self->m_Silence.data() : nullptr);
    self->m_Callback(in, left, right, frames);
    self->m_nCalls.fetch_add(1, std::memory_order_release);
    self->m_nLastCallFrames.store(frames, std::memory_order_relaxed);
    self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
    // Never non-zero: a client whose callback fails is dropped from the graph for good.
    return 0;
}

int AudioOutputJack::BufferSize(uint32_t frames, void* context) {
    auto* self = static_cast<AudioOutputJack*>(context);
    // The calls that follow carry the new count; the render side takes any count up to its
    // capacity, and a larger one is rendered as silence.
    self->m_nFrames = frames;
    self->raise(EAudioOutputEvent::BufferChanged);
    return 0;
}

void AudioOutputJack::lose(const char* reason) {
    // The server's thread: the client may not be closed here, and no lock is taken that a
    // closing client's owner holds; the watcher closes it within its interval. Counted in before
    // the loss is told, so the back end is not destroyed under this call.
    m_nLosing.fetch_add(1, std::memory_order_seq_cst);
    m_bLost.store(true, std::memory_order_seq_cst);
    m_Wake.notify_all();
    raise(EAudioOutputEvent::DeviceLost, reason != nullptr && *reason != '\0' ? reason : "JACK stopped");
    m_nLosing.fetch_sub(1, std::memory_order_seq_cst);
}

void AudioOutputJack::watch() {
    std::unique_lock<std::mutex> lock(m_Lock);
    while (!m_bEnding) {
        const bool lost = m_bLost.load();
        // A first look an interval after the loss: the process's other clients of the server
        // (the MIDI back end's) have been told by then, before an open frees them.
        m_Wake.wait_for(lock, kRejoinInterval);
        if (m_bEnding) continue;
        // A server that was not there when the output opened is looked for as one that went;
        // none once the process has let go of the server.
        if (m_bLeft || (!lost && !(m_bAwaiting.load() && m_pClient == nullptr))) continue;
        // No call of the dead client uses its ports any more once none is under way.
        while (m_nInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
        closeClient();
        if (!join(nullptr)) continue;
        m_bLost.store(false);
        if (!followInput(m_bWithInput.load(), nullptr)) {
            // Closed as a live client, then looked for again as before.
            closeClient();
            (lost ? m_bLost : m_bAwaiting).store(true);
            continue;
        }
        lock.unlock();
        raise(EAudioOutputEvent::DeviceBack);
        lock.lock();
    }
}
