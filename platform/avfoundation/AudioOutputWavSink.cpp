#include "platform/avfoundation/AudioOutputWavSink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

void PutLE(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

AudioOutputWavSink::AudioOutputWavSink(std::string path, std::vector<uint32_t> callSizes)
    : m_Path(std::move(path)), m_CallSizes(std::move(callSizes)) {
    for (uint32_t& size : m_CallSizes) size = std::min(size, kMaxAudioOutputFrames);
}

AudioOutputWavSink::AudioOutputWavSink(std::string path) : m_Path(std::move(path)), m_bPaced(true) {}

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
    // Every frame's place is made before the first call.
    const size_t total = std::accumulate(m_CallSizes.begin(), m_CallSizes.end(), size_t{0});
    m_Left.assign(total, 0.0f);
    m_Right.assign(total, 0.0f);
    if (m_bPaced) {
        m_Thread = std::thread(&AudioOutputWavSink::runPaced, this, std::move(callback));
    } else {
        m_Thread = std::thread(&AudioOutputWavSink::run, this, std::move(callback));
    }
    return true;
}

void AudioOutputWavSink::runPaced(AudioOutputIOCallback callback) {
    const uint32_t frames = std::clamp<uint32_t>(m_nFrames, 1, kMaxAudioOutputFrames);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / std::max(m_fRate, 1.0)));
    std::vector<float> left(frames), right(frames);
    // A minute's room up front; a longer take grows on this thread, which is the device's.
    m_Left.reserve(static_cast<size_t>(m_fRate) * 60);
    m_Right.reserve(static_cast<size_t>(m_fRate) * 60);
    auto next = std::chrono::steady_clock::now();
    while (!m_bStopping) {
        callback(nullptr, left.data(), right.data(), frames);
        if (m_bKeeping) {
            m_Left.insert(m_Left.end(), left.begin(), left.end());
            m_Right.insert(m_Right.end(), right.begin(), right.end());
            m_nKeptFrames.store(m_Left.size(), std::memory_order_release);
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    m_bWritten = writeFile();
}

void AudioOutputWavSink::run(AudioOutputIOCallback callback) {
    size_t position = 0;
    for (uint32_t size : m_CallSizes) {
        if (m_bStopping) break;
        callback(nullptr, m_Left.data() + position, m_Right.data() + position, size);
        position += size;
    }
    m_Left.resize(position);
    m_Right.resize(position);
    m_bWritten = writeFile();
}

void AudioOutputWavSink::stop() {
    m_bStopping = true;
    if (m_Thread.joinable()) m_Thread.join();
}

bool AudioOutputWavSink::waitUntilDone() {
    if (m_Thread.joinable()) m_Thread.join();
    return m_bWritten;
}

bool AudioOutputWavSink::writeFile() const {
    const uint32_t frames = static_cast<uint32_t>(m_Left.size());
    const uint32_t dataBytes = frames * 8u;
    std::vector<unsigned char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLE(header, 36u + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(header, 16, 4);
    PutLE(header, 3, 2);  // IEEE float
    PutLE(header, 2, 2);
    PutLE(header, static_cast<uint32_t>(m_fRate), 4);
    PutLE(header, static_cast<uint32_t>(m_fRate) * 8u, 4);
    PutLE(header, 8, 2);
    PutLE(header, 32, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLE(header, dataBytes, 4);
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = m_Left[i];
        interleaved[2 * i + 1] = m_Right[i];
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    const std::string temporary = m_Path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file) == interleaved.size();
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), m_Path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
