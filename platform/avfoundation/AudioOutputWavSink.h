// The back end that renders on a thread of its own, as a device would, and streams what it rendered to a stereo 32-bit float WAV file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/avfoundation/AudioOutputBackend.h"
#include "platform/avfoundation/AudioOutputWavFile.h"

// The time the paced sink keeps its calls to: the steady clock's unless another is given.
class AudioSinkClock {
public:
    virtual ~AudioSinkClock() = default;
    // A take begins: its time is 0 frames and no wait is interrupted.
    virtual void restart() = 0;
    // Returns once frames frames at rate have played since the take began; false when
    // interrupted first.
    virtual bool waitUntilPlayed(uint64_t frames, double rate) = 0;
    // Ends the current wait and every later one until restart (from any thread).
    virtual void interrupt() = 0;
};

// The clock a test moves: time passes only by advance, so minutes of a take pass at once.
class AudioSinkManualClock : public AudioSinkClock {
public:
    void restart() override;
    bool waitUntilPlayed(uint64_t frames, double rate) override;
    void interrupt() override;
    // Lets frames more frames play and returns once the sink waits for a time after them (it
    // has rendered everything up to now) or the clock is interrupted.
    void advance(uint64_t frames);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_nNow = 0;
    uint64_t m_nWaitingFor = 0;
    bool m_bWaiting = false;
    bool m_bInterrupted = false;
};

// The sink's device thread renders each call into a block of a queue made before the take
// starts, and a writer thread of its own appends the blocks to the file, so the device thread
// neither allocates nor touches the file and the take is never held in memory. The device
// thread waits for a free block when the writer falls behind: the sink is the device, so a late
// call is heard nowhere, while a dropped block would be a hole in the take.
class AudioOutputWavSink : public AudioOutputBackend {
public:
    // The calls need not be whole engine blocks, so a host's carry path runs as it would on a
    // device whose calls vary; a list element above kMaxAudioOutputFrames is cut to it. The
    // calls follow each other at once and the file is finished after the last.
    AudioOutputWavSink(std::string path, std::vector<uint32_t> callSizes);
    // The paced sink: calls of the open buffer size at the pace of a device (one buffer's time
    // apart, by clock when given) until stop, which finishes the file. The app records this way.
    explicit AudioOutputWavSink(std::string path, std::shared_ptr<AudioSinkClock> clock = nullptr);
    // The paced sink keeps what it renders only while keeping (from any thread): the app starts
    // its take when its window runs, not while it starts up.
    void setKeeping(bool keeping) { m_bKeeping = keeping; }
    // The frames the paced sink has kept so far (from any thread).
    uint64_t keptFrames() const { return m_nKeptFrames.load(std::memory_order_acquire); }
    ~AudioOutputWavSink() override;

    // Waits for the last call and the file; true when the file was written.
    bool waitUntilDone();
    // Why the file was not written (after waitUntilDone or stop; empty when it was).
    const std::string& error() const { return m_Error; }
    // The frames in the file so far (from any thread).
    uint64_t framesWritten() const { return m_nFramesWritten.load(std::memory_order_acquire); }
    // Why the take stopped growing while it runs (a full disk), empty while it grows (from any
    // thread): the file keeps the frames that fitted, with a header that counts them.
    std::string writeFailure() const;

    bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) override;
    void close() override;
    // Creates the file; false with the reason when it cannot be.
    bool start(AudioOutputIOCallback callback, std::string* error) override;
    void stop() override;
    bool isRunning() const override { return m_Thread.joinable(); }

private:
    struct SBlock {
        std::vector<float> left, right;
        uint32_t frames = 0;
    };

    void run(AudioOutputIOCallback callback);
    void runPaced(AudioOutputIOCallback callback);
    void runWriter();
    // The next free block, waiting for the writer while the queue is full.
    SBlock& freeBlock();
    void publish();
    void join();

    std::string m_Path;
    std::vector<uint32_t> m_CallSizes;
    std::shared_ptr<AudioSinkClock> m_pClock;
    AudioOutputWavFile m_File;
    std::string m_Error;
    // One producer (the device thread) and one consumer (the writer): the producer owns the
    // block at m_nPublished % size until it publishes it, the writer the one at m_nWritten % size.
    std::vector<SBlock> m_Blocks;
    std::atomic<uint64_t> m_nPublished{0};
    std::atomic<uint64_t> m_nWritten{0};
    std::atomic<uint64_t> m_nFramesWritten{0};
    std::atomic<bool> m_bRenderDone{false};
    // Set once m_Error holds the failed write's reason, which the writer then leaves alone.
    std::atomic<bool> m_bWriteFailed{false};
    std::thread m_Thread, m_Writer;
    std::atomic<bool> m_bStopping{false};
    bool m_bWritten = false;
    bool m_bPaced = false;
    std::atomic<bool> m_bKeeping{true};
    std::atomic<uint64_t> m_nKeptFrames{0};
};
