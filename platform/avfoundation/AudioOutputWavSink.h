// The back end that renders a given list of call sizes on a thread of its own and writes what it rendered to a stereo 32-bit float WAV file.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "platform/avfoundation/AudioOutputBackend.h"

// The calls need not be whole engine blocks, so a host's carry path runs as it would on a device
// whose calls vary. The file is written once the last call has returned; a list element above
// kMaxAudioOutputFrames is cut to it.
class AudioOutputWavSink : public AudioOutputBackend {
public:
    AudioOutputWavSink(std::string path, std::vector<uint32_t> callSizes);
    // The paced sink: calls of the open buffer size at the pace of a device (one buffer's time
    // apart) until stop, which writes what was rendered. The app records to a file this way.
    explicit AudioOutputWavSink(std::string path);
    // The paced sink keeps what it renders only while keeping (from any thread): the app starts
    // its take when its window runs, not while it starts up.
    void setKeeping(bool keeping) { m_bKeeping = keeping; }
    // The frames the paced sink has kept so far (from any thread).
    uint64_t keptFrames() const { return m_nKeptFrames.load(std::memory_order_acquire); }
    ~AudioOutputWavSink() override;

    // Waits for the last call and the file; true when the file was written.
    bool waitUntilDone();
    const std::vector<float>& left() const { return m_Left; }
    const std::vector<float>& right() const { return m_Right; }

    bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) override;
    void close() override;
    bool start(AudioOutputIOCallback callback, std::string* error) override;
    void stop() override;
    bool isRunning() const override { return m_Thread.joinable(); }

private:
    void run(AudioOutputIOCallback callback);
    void runPaced(AudioOutputIOCallback callback);
    bool writeFile() const;

    std::string m_Path;
    std::vector<uint32_t> m_CallSizes;
    std::vector<float> m_Left, m_Right;
    std::thread m_Thread;
    std::atomic<bool> m_bStopping{false};
    bool m_bWritten = false;
    bool m_bPaced = false;
    std::atomic<bool> m_bKeeping{true};
    std::atomic<uint64_t> m_nKeptFrames{0};
};
