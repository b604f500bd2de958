// The back end that tests step: each render call runs one device call of the size they choose on
// their own thread, with the device's rate and buffer set by them.
#include "platform/avfoundation/AudioOutputManual.h"

#include <algorithm>

AudioOutputManual::AudioOutputManual()
    : m_Left(kMaxAudioOutputFrames), m_Right(kMaxAudioOutputFrames), m_Input(kMaxAudioOutputFrames, 0.0f) {}

void AudioOutputManual::setDeviceValues(double rate, uint32_t frames) {
    m_fDeviceRate = rate;
    m_nDeviceFrames = frames;
    // The hardware moved under an open stream (a new route, say): it reports the new values.
    if (m_bOpen && rate > 0.0) m_fRate = rate;
    if (m_bOpen && frames > 0) m_nFrames = frames;
}

bool AudioOutputManual::render(uint32_t frames) {
    if (!m_bRunning || frames > kMaxAudioOutputFrames) return false;
    if (m_Input.size() < frames) m_Input.resize(frames, 0.0f);
    m_Left.assign(frames, 0.0f);
    m_Right.assign(frames, 0.0f);
    m_Callback(m_bWithInput ? m_Input.data() : nullptr, m_Left.data(), m_Right.data(), frames);
    return true;
}

bool AudioOutputManual::open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) {
    close();
    ++m_nOpens;
    if (!m_OpenFailure.empty()) {
        if (error != nullptr) *error = m_OpenFailure;
        return false;
    }
    m_fRate = m_fDeviceRate > 0.0 ? m_fDeviceRate : preferredRate;
    m_nFrames = m_nDeviceFrames > 0 ? m_nDeviceFrames : preferredFrames;
    m_bWithInput = withInput;
    m_bOpen = true;
    return true;
}

void AudioOutputManual::close() {
    stop();
    m_bOpen = false;
}

bool AudioOutputManual::start(AudioOutputIOCallback callback, std::string* error) {
    if (!requireOpen(error)) return false;
    if (!m_StartFailure.empty()) {
        if (error != nullptr) *error = m_StartFailure;
        return false;
    }
    ++m_nStarts;
    m_Callback = std::move(callback);
    m_bRunning = true;
    return true;
}

void AudioOutputManual::stop() { m_bRunning = false; }
