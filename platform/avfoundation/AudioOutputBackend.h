// The one audio output interface the session and the audio engine drive, and the process's current back end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// What a back end hands the render side once per device call: the input's first channel (null
// without input) and the two non-interleaved outputs, all of frames samples.
using AudioOutputIOCallback = std::function<void(const float* input, float* left, float* right, uint32_t frames)>;

// What a device tells of itself while it is open, on a thread of its own: its buffer changed size,
// it went away (a server that stopped; the reason is its own), it is there again and can be opened.
enum class EAudioOutputEvent { BufferChanged, DeviceLost, DeviceBack };
using AudioOutputEventHandler = std::function<void(EAudioOutputEvent event, const std::string& reason)>;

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
    // Lets go of a device the process shares with others, as the process ends: a JACK client
    // leaves its server (its ports with it), the output stopped first, and opens and joins
    // nothing more. It may wait on a server that does not answer (a stopped one), so a quit
    // bounds its wait. A device of the process's own (a file, a sound card's stream) is left to
    // the back end's close.
    virtual void leaveDevice() {}
    virtual bool isOpen() const { return m_bOpen; }
    virtual bool isRunning() const { return m_bRunning; }
    double sampleRate() const { return m_fRate; }
    uint32_t bufferFrames() const { return m_nFrames; }
    // Who hears the device's events (from any thread; null: nobody).
    void setEventHandler(AudioOutputEventHandler handler) {
        std::lock_guard<std::mutex> guard(m_EventLock);
        m_EventHandler = std::move(handler);
    }

protected:
    // True when open; otherwise false, with the reason in error.
    bool requireOpen(std::string* error) const {
        if (!m_bOpen && error != nullptr) *error = "The output is not open";
        return m_bOpen;
    }

    void raise(EAudioOutputEvent event, const std::string& reason = "") {
        AudioOutputEventHandler handler;
        {
            std::lock_guard<std::mutex> guard(m_EventLock);
            handler = m_EventHandler;
        }
        if (handler) handler(event, reason);
    }

    // What every back end keeps of its device: the rate and buffer that hold once open (a device
    // that changes its buffer while it runs sets the count on its own thread).
    double m_fRate = 44100.0;
    std::atomic<uint32_t> m_nFrames{512};
    bool m_bOpen = false;
    bool m_bRunning = false;

private:
    std::mutex m_EventLock;
    AudioOutputEventHandler m_EventHandler;
};

// The back end the session opens; the null sink until one is installed.
AudioOutputBackend& CurrentAudioOutputBackend();
// Takes over the back end (null puts the null sink back). Only while no output runs.
void InstallAudioOutputBackend(std::unique_ptr<AudioOutputBackend> backend);

// The most frames one device call may ask: the buffers of the render side are made for it.
constexpr uint32_t kMaxAudioOutputFrames = 8192;
