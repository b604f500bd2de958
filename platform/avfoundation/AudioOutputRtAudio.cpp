// The device back end over RtAudio: PulseAudio or ALSA (JACK has a back end of its own), two non-interleaved float outputs and
// one input channel when input is wanted.
#include "platform/avfoundation/AudioOutputRtAudio.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace {

RtAudio::Api ApiOf(EAudioOutputSystem system) {
    switch (system) {
        case EAudioOutputSystem::Jack: return RtAudio::UNIX_JACK;
        case EAudioOutputSystem::Pulse: return RtAudio::LINUX_PULSE;
        case EAudioOutputSystem::Alsa: return RtAudio::LINUX_ALSA;
        case EAudioOutputSystem::Default: break;
    }
    return RtAudio::UNSPECIFIED;
}

// The ALSA library prints its own complaints (cards it probes and cannot open) to the terminal;
// what failed is told once, by the caller, with RtAudio's message.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void Report(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// RtAudio reports by exception; here it becomes false and the message.
template <typename Call>
bool Guarded(std::string* error, Call call) {
    try {
        return call();
    } catch (const RtAudioError& e) {
        Report(error, e.getMessage());
    } catch (const std::exception& e) {
        Report(error, e.what());
    }
    return false;
}

}  // namespace

AudioOutputRtAudio::AudioOutputRtAudio(EAudioOutputSystem system, std::string clientName)
    : m_System(system), m_ClientName(std::move(clientName)), m_Silence(kMaxAudioOutputFrames, 0.0f) {}

AudioOutputRtAudio::~AudioOutputRtAudio() { close(); }

bool AudioOutputRtAudio::createAudio(std::string* error) {
    if (m_pAudio) return true;
    if (m_System == EAudioOutputSystem::Alsa || m_System == EAudioOutputSystem::Default)
        snd_lib_error_set_handler(&QuietAlsa);
    return Guarded(error, [this] {
        m_pAudio = std::make_unique<RtAudio>(ApiOf(m_System));
        m_pAudio->showWarnings(false);
        return true;
    });
}

bool AudioOutputRtAudio::open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) {
    close();
    if (!createAudio(error)) return false;
    return Guarded(error, [&] {
        if (m_pAudio->getDeviceCount() == 0) {
            Report(error, "No audio output device");
            return false;
        }
        RtAudio::StreamParameters output;
        output.deviceId = m_pAudio->getDefaultOutputDevice();
        output.nChannels = 2;
        const RtAudio::DeviceInfo info = m_pAudio->getDeviceInfo(output.deviceId);
        unsigned int rate = static_cast<unsigned int>(preferredRate);
        if (std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) == info.sampleRates.end() &&
            info.preferredSampleRate > 0) {
            rate = info.preferredSampleRate;
        }
        RtAudio::StreamParameters input;
        input.deviceId = m_pAudio->getDefaultInputDevice();
        input.nChannels = 1;
        const bool hasInput = withInput && m_pAudio->getDeviceInfo(input.deviceId).inputChannels > 0;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = m_ClientName;
        unsigned int frames = std::clamp<uint32_t>(preferredFrames, 16, kMaxAudioOutputFrames);
        m_pAudio->openStream(&output, hasInput ? &input : nullptr, RTAUDIO_FLOAT32, rate, &frames,
                             &AudioOutputRtAudio::Callback, this, &options);
        if (frames > kMaxAudioOutputFrames) {
            m_pAudio->closeStream();
            Report(error, "The device's buffer is larger than the output can carry");
            return false;
        }
        m_fRate = m_pAudio->getStreamSampleRate();
        m_nFrames = frames;
        m_bWithInput = hasInput;
        m_bOpen = true;
        return true;
    });
}

void AudioOutputRtAudio::close() {
    stop();
    if (m_pAudio && m_bOpen) {
        try {
            m_pAudio->closeStream();
        } catch (...) {
        }
    }
    m_bOpen = false;
}

bool AudioOutputRtAudio::start(AudioOutputIOCallback callback, std::string* error) {
    if (!requireOpen(error)) return false;
    stop();
    m_Callback = std::move(callback);
    m_nCalls = 0;
    // The device's thread exists since open; what was set up before this store is visible to it
    // once it sees the flag.
    m_bDeliver.store(true, std::memory_order_release);
    const bool started = Guarded(error, [this] {
        m_pAudio->startStream();
        m_bRunning = true;
        return true;
    });
    if (!started) m_bDeliver.store(false, std::memory_order_seq_cst);
    return started;
}

void AudioOutputRtAudio::stop() {
    m_bDeliver.store(false, std::memory_order_seq_cst);
    // A call that saw the flag still set may be running; what it uses may be freed once stop
    // returns, and a loaded server can return from the abort before that call has ended.
    while (m_nInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    if (!m_bRunning) return;
    m_bRunning = false;
    try {
        // Aborted, not stopped: nothing needs draining, and RtAudio's JACK stop waits on its
        // condition without holding the mutex that goes with it.
        if (m_pAudio->isStreamRunning()) m_pAudio->abortStream();
    } catch (...) {
    }
    // Pairs with the last call's count: what the calls wrote is visible after stop.
    (void)m_nCalls.load(std::memory_order_acquire);
}

int AudioOutputRtAudio::Callback(void* output, void* input, unsigned int frames, double, unsigned int, void* context) {
    auto* self = static_cast<AudioOutputRtAudio*>(context);
    auto* left = static_cast<float*>(output);
    // Counted in before the flag is read, so stop either sees this call or this call sees stop.
    self->m_nInFlight.fetch_add(1, std::memory_order_seq_cst);
    if (frames > kMaxAudioOutputFrames || !self->m_bDeliver.load(std::memory_order_seq_cst)) {
        std::fill(left, left + 2 * frames, 0.0f);
        self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
        return 0;
    }
    const float* in =
        input != nullptr ? static_cast<const float*>(input) : (self->m_bWithInput ? self->m_Silence.data() : nullptr);
    self->m_Callback(in, left, left + frames, frames);
    self->m_nCalls.fetch_add(1, std::memory_order_release);
    self->m_nLastCallFrames.store(frames, std::memory_order_relaxed);
    self->m_nInFlight.fetch_sub(1, std::memory_order_seq_cst);
    return 0;
}
