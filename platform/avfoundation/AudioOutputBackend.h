// The one audio output interface the session and the audio engine drive, and the process's current back end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What a back end hands the render side once per device call: the input's first channel (null
// without input) and the two non-interleaved outputs, all of frames samples.
using AudioOutputIOCallback = std::function<void(const float* input, float* left, float* right, uint32_t frames)>;

class AudioOutputBackend {
public:
    virtual ~AudioOutputBackend() = default;

    // Opens the device with the preferred rate and buffer; a device that holds its own (a JACK
    // server) keeps them, and sampleRate and bufferFrames report what holds. An open device is
    // closed first. False with the reason in error.
    virtual bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) = 0;
    virtual void close() = 0;
    // Runs callback for every device call until stop; the device must be open.
    virtual bool start(AudioOutputIOCallback callback, std::string* error) = 0;
    // Returns once no call of the callback runs any more.
    virtual void stop() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isRunning() const = 0;
    virtual double sampleRate() const = 0;
    virtual uint32_t bufferFrames() const = 0;
};

// The back end the session opens; the null sink until one is installed.
AudioOutputBackend& CurrentAudioOutputBackend();
// Takes over the back end (null puts the null sink back). Only while no output runs.
void InstallAudioOutputBackend(std::unique_ptr<AudioOutputBackend> backend);

// The most frames one device call may ask: the buffers of the render side are made for it.
constexpr uint32_t kMaxAudioOutputFrames = 8192;
