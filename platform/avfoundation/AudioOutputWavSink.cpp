// The back end that renders on a thread of its own, as a device would, and streams what it rendered
// to a stereo 32-bit float WAV file.
#include "platform/avfoundation/AudioOutputWavSink.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The device's own pace: the calls keep to the steady clock from the take's start, so a late
// call is followed by earlier ones until the take is back on time.
class CWavSinkSteadyClock : public AudioSinkClock {
public:
    void restart() override {
        m_Start = std::chrono::steady_clock::now();
        m_bInterrupted = false;
    }
    bool waitUntilPlayed(uint64_t frames, double rate) override {
        const auto played = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(frames) / std::max(rate, 1.0)));
        std::this_thread::sleep_until(m_Start + played);
        return !m_bInterrupted;
    }
    void interrupt() override { m_bInterrupted = true; }

private:
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    std::atomic<bool> m_bInterrupted{false};
};

// The queue holds this much of the take, so that the writer may fall behind by as much
// (a slow disk) before the device thread waits for it.
constexpr double kWavSinkQueueSeconds = 2.0;
constexpr size_t kWavSinkMinBlocks = 8;

}  // namespace

void AudioSinkManualClock::restart() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nNow = 0;
    m_bInterrupted = false;
}

bool AudioSinkManualClock::waitUntilPlayed(uint64_t frames, double) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_nWaitingFor = frames;
    m_bWaiting = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_bInterrupted || m_nNow >= frames; });
    m_bWaiting = false;
    return !m_bInterrupted;
}

void AudioSinkManualClock::interrupt() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bInterrupted = true;
    m_Changed.notify_all();
}

void AudioSinkManualClock::advance(uint64_t frames) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_nNow += frames;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_bInterrupted || (m_bWaiting && m_nWaitingFor > m_nNow); });
}

AudioOutputWavSink::AudioOutputWavSink(std::string path, std::vector<uint32_t> callSizes)
    : m_Path(std::move(path)), m_CallSizes(std::move(callSizes)) {
    for (uint32_t& size : m_CallSizes) size = std::min(size, kMaxAudioOutputFrames);
}

AudioOutputWavSink::AudioOutputWavSink(std::string path, std::shared_ptr<AudioSinkClock> clock)
    : m_Path(std::move(path)), m_pClock(std::move(clock)), m_bPaced(true) {
    if (!m_pClock) m_pClock = std::make_shared<CWavSinkSteadyClock>();
}

AudioOutputWavSink::~AudioOutputWavSink() { stop(); }

bool AudioOutputWavSink::open(double preferredRate, uint32_t preferredFrames, bool, std::string*) {
    close();
    m_fRate = preferredRate;
    m_nFrames = preferredFrames;
    m_bOpen = true;
    return true;
}

void AudioOutputWavSink::close() {
    stop();
    m_bOpen = false;
}

bool AudioOutputWavSink::start(AudioOutputIOCallback callback, std::string* error) {
    if (!requireOpen(error)) return false;
    stop();
    m_bStopping = false;
    m_bWritten = false;
    m_bRenderDone = false;
    m_Error.clear();
    m_nPublished = 0;
    m_nWritten = 0;
    m_nFramesWritten = 0;
    m_bWriteFailed = false;
    const uint32_t rate = static_cast<uint32_t>(std::lround(std::max(m_fRate, 1.0)));
    if (!m_File.open(m_Path, rate, &m_Error)) {
        if (error != nullptr) *error = m_Error;
        return false;
    }
    // Every block is made before the first call.
    uint32_t blockFrames = std::clamp<uint32_t>(m_nFrames, 1, kMaxAudioOutputFrames);
    if (!m_bPaced) {
        blockFrames = 1;
        for (uint32_t size : m_CallSizes) blockFrames = std::max(blockFrames, size);
    }
    const size_t blocks =
        std::max(kWavSinkMinBlocks, static_cast<size_t>(std::ceil(kWavSinkQueueSeconds * rate / blockFrames)));
    m_Blocks.assign(blocks, SBlock{});
    for (SBlock& block : m_Blocks) {
        block.left.assign(blockFrames, 0.0f);
        block.right.assign(blockFrames, 0.0f);
    }
    m_Writer = std::thread(&AudioOutputWavSink::runWriter, this);
    if (m_bPaced) {
        m_pClock->restart();
        m_Thread = std::thread(&AudioOutputWavSink::runPaced, this, std::move(callback));
    } else {
        m_Thread = std::thread(&AudioOutputWavSink::run, this, std::move(callback));
    }
    return true;
}

AudioOutputWavSink::SBlock& AudioOutputWavSink::freeBlock() {
    const uint64_t published = m_nPublished.load(std::memory_order_relaxed);
    while (published - m_nWritten.load(std::memory_order_acquire) >= m_Blocks.size())
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return m_Blocks[published % m_Blocks.size()];
}

void AudioOutputWavSink::publish() {
    m_nPublished.store(m_nPublished.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void AudioOutputWavSink::runPaced(AudioOutputIOCallback callback) {
    const uint32_t frames = std::clamp<uint32_t>(m_nFrames, 1, kMaxAudioOutputFrames);
    // What is rendered while not keeping goes nowhere.
    std::vector<float> left(frames), right(frames);
    uint64_t played = 0;
    while (!m_bStopping) {
        // A device asks for a buffer once it has played the one before.
        if (!m_pClock->waitUntilPlayed(played + frames, m_fRate) || m_bStopping) break;
        played += frames;
        if (m_bKeeping) {
            SBlock& block = freeBlock();
            callback(nullptr, block.left.data(), block.right.data(), frames);
            block.frames = frames;
            publish();
            m_nKeptFrames.fetch_add(frames, std::memory_order_release);
        } else {
            callback(nullptr, left.data(), right.data(), frames);
        }
    }
    m_bRenderDone.store(true, std::memory_order_release);
}

void AudioOutputWavSink::run(AudioOutputIOCallback callback) {
    for (uint32_t size : m_CallSizes) {
        if (m_bStopping) break;
        SBlock& block = freeBlock();
        callback(nullptr, block.left.data(), block.right.data(), size);
        block.frames = size;
        publish();
        m_nKeptFrames.fetch_add(size, std::memory_order_release);
    }
    m_bRenderDone.store(true, std::memory_order_release);
}

void AudioOutputWavSink::runWriter() {
    bool failed = false;
    for (;;) {
        // Read before the queue, so that a block published just before the end is still seen.
        const bool done = m_bRenderDone.load(std::memory_order_acquire);
        const uint64_t published = m_nPublished.load(std::memory_order_acquire);
        uint64_t written = m_nWritten.load(std::memory_order_relaxed);
        if (written == published) {
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        for (; written < published; ++written) {
            const SBlock& block = m_Blocks[written % m_Blocks.size()];
            // After a failed write the blocks are still taken, so the device thread never waits
            // for a writer that has given up.
            if (!failed) {
                failed = !m_File.append(block.left.data(), block.right.data(), block.frames, &m_Error);
                // What is counted as written is in the file, not in a buffer of this process.
                m_nFramesWritten.store(m_File.frames(), std::memory_order_release);
                // The file holds what fitted, with its header; whoever shows the take is told now.
                if (failed) m_bWriteFailed.store(true, std::memory_order_release);
            }
            m_nWritten.store(written + 1, std::memory_order_release);
        }
    }
    m_bWritten = !failed && m_File.close(&m_Error);
}

std::string AudioOutputWavSink::writeFailure() const {
    return m_bWriteFailed.load(std::memory_order_acquire) ? m_Error : std::string();
}

void AudioOutputWavSink::join() {
    if (m_Thread.joinable()) m_Thread.join();
    if (m_Writer.joinable()) m_Writer.join();
}

void AudioOutputWavSink::stop() {
    m_bStopping = true;
    if (m_pClock) m_pClock->interrupt();
    join();
}

bool AudioOutputWavSink::waitUntilDone() {
    join();
    return m_bWritten;
}
