// Writes a stereo WAV file (16- or 24-bit integer, or 32-bit float) under a temporary name and puts
// it in place only when complete.
#include "tools/render/CWaveFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/render/CSignalCleanup.h"

namespace {

void PutLittleEndian(uint8_t* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A sample scaled to a signed integer of bits bits, rounded and clipped.
int32_t ToInteger(float sample, int bits) {
    const double full = static_cast<double>(1u << (bits - 1));
    double v = std::nearbyint(static_cast<double>(sample) * full);
    if (!(v == v)) v = 0.0;  // NaN
    if (v > full - 1.0) v = full - 1.0;
    if (v < -full) v = -full;
    return static_cast<int32_t>(v);
}

}  // namespace

CWaveFileWriter::~CWaveFileWriter() { Abort(); }

bool CWaveFileWriter::Open(const std::string& path, int sampleRate, int bits, std::string& error) {
    Abort();
    if (!IsSupportedBits(bits)) {
        error = "unsupported sample format: " + std::to_string(bits) + " bits";
        return false;
    }
    m_strPath = path;
    m_nSampleRate = sampleRate;
    m_nBits = bits;
    m_nFrames = 0;
    const std::string temporary = GetTemporaryPath(path);
    bool opened = false;
    {
        CSignalCleanup::CHold hold;
        // Exclusive and never through a link: what is there already is not ours to write.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = temporary + ": " +
                    (errno == EEXIST ? std::string("already exists (a render in progress, or one that was killed, left "
                                                   "it; remove it and render again)")
                                     : std::string(std::strerror(errno)));
            return false;
        }
        m_strTemporaryPath = temporary;
        m_pFile = fdopen(fd, "wb");
        if (m_pFile == nullptr) {
            error = temporary + ": " + std::strerror(errno);
            close(fd);
        } else if (!CSignalCleanup::Arm(temporary.c_str())) {
            error = temporary + ": the path is too long";
        } else {
            opened = true;
        }
    }
    if (!opened) {
        Abort();
        return false;
    }
    // The header is written now with empty sizes and again by Finish with the real ones.
    return WriteHeader(error);
}

bool CWaveFileWriter::WriteHeader(std::string& error) {
    const bool isFloat = m_nBits == 32;
    const uint32_t blockAlign = 2u * static_cast<uint32_t>(m_nBits / 8);
    const uint64_t dataBytes = GetDataBytes(m_nFrames, m_nBits);
    // Float data carries the extended format chunk (size 18) and a "fact" chunk with the frames.
    const uint32_t formatSize = isFloat ? 18 : 16;
    const uint32_t headerSize = 12 + 8 + formatSize + (isFloat ? 12 : 0) + 8;
    uint8_t header[64] = {};
    uint8_t* p = header;
    std::memcpy(p, "RIFF", 4);
    PutLittleEndian(p + 4, static_cast<uint32_t>(headerSize - 8 + dataBytes), 4);
    std::memcpy(p + 8, "WAVE", 4);
    p += 12;
    std::memcpy(p, "fmt ", 4);
    PutLittleEndian(p + 4, formatSize, 4);
    PutLittleEndian(p + 8, isFloat ? 3 : 1, 2);
    PutLittleEndian(p + 10, 2, 2);
    PutLittleEndian(p + 12, static_cast<uint32_t>(m_nSampleRate), 4);
    PutLittleEndian(p + 16, static_cast<uint32_t>(m_nSampleRate) * blockAlign, 4);
    PutLittleEndian(p + 20, blockAlign, 2);
    PutLittleEndian(p + 22, static_cast<uint32_t>(m_nBits), 2);
    p += 8 + formatSize;  // an extension size of 0 for float
    if (isFloat) {
        std::memcpy(p, "fact", 4);
        PutLittleEndian(p + 4, 4, 4);
        PutLittleEndian(p + 8, static_cast<uint32_t>(m_nFrames), 4);
        p += 12;
    }
    std::memcpy(p, "data", 4);
    PutLittleEndian(p + 4, static_cast<uint32_t>(dataBytes), 4);
    if (std::fseek(m_pFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, headerSize, m_pFile) != headerSize) {
        error = m_strTemporaryPath + ": cannot write the header";
        return false;
    }
    return true;
}

bool CWaveFileWriter::Write(const float* left, const float* right, int frames, std::string& error) {
    if (m_pFile == nullptr) {
        error = "the output file is not open";
        return false;
    }
    if (GetDataBytes(m_nFrames + static_cast<uint64_t>(frames), m_nBits) > kMaxDataBytes) {
        error = m_strPath + ": the audio is too long for a WAV file";
        return false;
    }
    uint8_t buffer[4096 * 8];
    const int bytesPerSample = m_nBits / 8;
    const int framesPerPass = static_cast<int>(sizeof buffer) / (2 * bytesPerSample);
    for (int done = 0; done < frames;) {
        const int n = frames - done < framesPerPass ? frames - done : framesPerPass;
        uint8_t* p = buffer;
        for (int i = 0; i < n; ++i) {
            for (float sample : {left[done + i], right[done + i]}) {
                if (m_nBits == 32) {
                    uint32_t bits;
                    std::memcpy(&bits, &sample, 4);
                    PutLittleEndian(p, bits, 4);
                } else {
                    PutLittleEndian(p, static_cast<uint32_t>(ToInteger(sample, m_nBits)), bytesPerSample);
                }
                p += bytesPerSample;
            }
        }
        const size_t bytes = static_cast<size_t>(p - buffer);
        if (std::fwrite(buffer, 1, bytes, m_pFile) != bytes) {
            error = m_strTemporaryPath + ": write error (" + std::strerror(errno) + ")";
            return false;
        }
        done += n;
    }
    m_nFrames += static_cast<uint64_t>(frames);
    return true;
}

bool CWaveFileWriter::Finish(std::string& error) {
    if (m_pFile == nullptr) {
        error = "the output file is not open";
        return false;
    }
    bool ok = WriteHeader(error);
    if (ok && std::fflush(m_pFile) != 0) {
        error = m_strTemporaryPath + ": write error (" + std::strerror(errno) + ")";
        ok = false;
    }
    const int closed = std::fclose(m_pFile);
    m_pFile = nullptr;
    if (ok && closed != 0) {
        error = m_strTemporaryPath + ": write error (" + std::strerror(errno) + ")";
        ok = false;
    }
    CSignalCleanup::CHold hold;
    if (ok && std::rename(m_strTemporaryPath.c_str(), m_strPath.c_str()) != 0) {
        error = m_strPath + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(m_strTemporaryPath.c_str());
    m_strTemporaryPath.clear();
    CSignalCleanup::Disarm();
    return ok;
}

void CWaveFileWriter::Abort() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTemporaryPath.empty()) {
        CSignalCleanup::CHold hold;
        std::remove(m_strTemporaryPath.c_str());
        m_strTemporaryPath.clear();
        CSignalCleanup::Disarm();
    }
}
