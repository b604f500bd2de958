// A stereo 32-bit float WAV file written as a take plays: frames are appended as they come, and the
// header is finished at the end (RF64 once the take passes what 32-bit sizes hold).
#include "platform/avfoundation/AudioOutputWavFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The interleaving buffer's frames: one fwrite per this many frames.
constexpr uint32_t kWavFileChunkFrames = 4096;

void PutWavLE(unsigned char*& at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<unsigned char>(value >> (8 * i));
}

void PutWavTag(unsigned char*& at, const char* tag) {
    std::memcpy(at, tag, 4);
    at += 4;
}

}  // namespace

std::array<unsigned char, AudioOutputWavFile::kHeaderBytes> AudioOutputWavFile::Header(uint64_t frames, uint32_t rate) {
    std::array<unsigned char, kHeaderBytes> header{};
    const uint64_t dataBytes = frames * kBytesPerFrame;
    const uint64_t riffBytes = dataBytes + (kHeaderBytes - 8);
    const bool wide = dataBytes > kMaxRiffDataBytes;
    unsigned char* at = header.data();
    PutWavTag(at, wide ? "RF64" : "RIFF");
    PutWavLE(at, wide ? 0xFFFFFFFFull : riffBytes, 4);
    PutWavTag(at, "WAVE");
    // The 64-bit sizes, or the same room kept free while the 32-bit ones hold.
    PutWavTag(at, wide ? "ds64" : "JUNK");
    PutWavLE(at, 28, 4);
    if (wide) {
        PutWavLE(at, riffBytes, 8);
        PutWavLE(at, dataBytes, 8);
        PutWavLE(at, frames, 8);
        PutWavLE(at, 0, 4);  // no table of other chunks' sizes
    } else {
        at += 28;
    }
    PutWavTag(at, "fmt ");
    PutWavLE(at, 16, 4);
    PutWavLE(at, 3, 2);  // IEEE float
    PutWavLE(at, 2, 2);
    PutWavLE(at, rate, 4);
    PutWavLE(at, uint64_t{rate} * kBytesPerFrame, 4);
    PutWavLE(at, kBytesPerFrame, 2);
    PutWavLE(at, 32, 2);
    PutWavTag(at, "data");
    PutWavLE(at, wide ? 0xFFFFFFFFull : dataBytes, 4);
    return header;
}

bool AudioOutputWavFile::fail(const char* what, std::string* error) {
    if (error != nullptr) *error = std::string(what) + " " + m_Path + ": " + std::strerror(errno);
    abandon();
    return false;
}

bool AudioOutputWavFile::open(const std::string& path, uint32_t rate, std::string* error) {
    abandon();
    m_Path = path;
    m_Temporary = path + ".tmp";
    m_nRate = rate;
    m_nFrames = 0;
    m_Interleaved.assign(size_t{kWavFileChunkFrames} * 2, 0.0f);
    m_pFile = std::fopen(m_Temporary.c_str(), "wb");
    if (m_pFile == nullptr) {
        if (error != nullptr) *error = "could not create " + m_Temporary + ": " + std::strerror(errno);
        return false;
    }
    const auto header = Header(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), m_pFile) != header.size()) return fail("could not write", error);
    return true;
}

bool AudioOutputWavFile::append(const float* left, const float* right, uint32_t frames, std::string* error) {
    if (m_pFile == nullptr) return false;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = std::min(frames - done, kWavFileChunkFrames);
        for (uint32_t i = 0; i < count; ++i) {
            m_Interleaved[2 * i] = left[done + i];
            m_Interleaved[2 * i + 1] = right[done + i];
        }
        if (std::fwrite(m_Interleaved.data(), sizeof(float), size_t{count} * 2, m_pFile) != size_t{count} * 2)
            return fail("could not write", error);
        done += count;
        m_nFrames += count;
    }
    return true;
}

bool AudioOutputWavFile::flush(std::string* error) {
    if (m_pFile == nullptr) return false;
    return std::fflush(m_pFile) == 0 || fail("could not write", error);
}

bool AudioOutputWavFile::finish(std::string* error) {
    if (m_pFile == nullptr) return false;
    const auto header = Header(m_nFrames, m_nRate);
    if (std::fflush(m_pFile) != 0 || std::fseek(m_pFile, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), m_pFile) != header.size())
        return fail("could not write", error);
    FILE* file = m_pFile;
    m_pFile = nullptr;
    if (std::fclose(file) != 0) {
        std::remove(m_Temporary.c_str());
        if (error != nullptr) *error = "could not write " + m_Path + ": " + std::strerror(errno);
        return false;
    }
    if (std::rename(m_Temporary.c_str(), m_Path.c_str()) != 0) {
        if (error != nullptr) *error = "could not rename " + m_Temporary + ": " + std::strerror(errno);
        std::remove(m_Temporary.c_str());
        return false;
    }
    return true;
}

void AudioOutputWavFile::abandon() {
    if (m_pFile == nullptr) return;
    std::fclose(m_pFile);
    m_pFile = nullptr;
    std::remove(m_Temporary.c_str());
}
