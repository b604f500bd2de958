// The device back end over RtAudio: PulseAudio or ALSA (JACK has a back end of its own), two non-interleaved float outputs and one input channel when input is wanted.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/avfoundation/AudioOutputBackend.h"

class RtAudio;

enum class EAudioOutputSystem { Default, Jack, Pulse, Alsa };

// RtAudio's exceptions end here: every failure becomes the call's false and its message. Under
// JACK the server's rate and period hold, so the preferred values are requests only; the other
// systems take the preferred rate when the device lists it and the device's own otherwise.
class AudioOutputRtAudio : public AudioOutputBackend {
public:
    explicit AudioOutputRtAudio(EAudioOutputSystem system, std::string clientName = "Mirovel");
    ~AudioOutputRtAudio() override;

    // Device calls made since the last start, and the frame count of the last one.
    uint64_t calls() const { return m_nCalls.load(std::memory_order_relaxed); }
    uint32_t lastCallFrames() const { return m_nLastCallFrames.load(std::memory_order_relaxed); }

    bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) override;
    void close() override;
    bool start(AudioOutputIOCallback callback, std::string* error) override;
    void stop() override;

private:
    static int Callback(void* output, void* input, unsigned int frames, double time, unsigned int status,
                        void* context);
    bool createAudio(std::string* error);

    EAudioOutputSystem m_System;
    std::string m_ClientName;
    std::unique_ptr<RtAudio> m_pAudio;
    AudioOutputIOCallback m_Callback;
    // Zeros handed as the input while the stream has none.
    std::vector<float> m_Silence;
    bool m_bWithInput = false;
    // Up while the callback may be called on: the device renders silence otherwise.
    std::atomic<bool> m_bDeliver{false};
    // Calls between their check of m_bDeliver and their return; stop waits for none.
    std::atomic<int> m_nInFlight{0};
    std::atomic<uint64_t> m_nCalls{0};
    std::atomic<uint32_t> m_nLastCallFrames{0};
};
