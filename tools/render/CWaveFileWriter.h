// Writes a stereo WAV file (16- or 24-bit integer, or 32-bit float) under a temporary name and puts it in place only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The file is written as path + ".tmp", beside it, and renamed to path by Finish; Abort (and
// the destructor of an unfinished writer) removes the temporary file, so a failed render leaves
// no output file and never replaces an older one. The temporary file is created afresh: an
// existing file or link of that name is left as it is and the open fails. While it exists, an
// interrupting signal removes it (see CSignalCleanup).
class CWaveFileWriter {
public:
    // The largest data size a RIFF file can carry.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;

    CWaveFileWriter() = default;
    ~CWaveFileWriter();
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // bits is 16, 24 or 32 (float). False with a message when the file cannot be created.
    bool Open(const std::string& path, int sampleRate, int bits, std::string& error);
    // Appends frames of both channels; integer formats round and clip to full scale.
    bool Write(const float* left, const float* right, int frames, std::string& error);
    // Completes the header, flushes, closes and renames. False (and no output file) on any
    // failure.
    bool Finish(std::string& error);
    void Abort();

    static std::string GetTemporaryPath(const std::string& path) { return path + ".tmp"; }
    static bool IsSupportedBits(int bits) { return bits == 16 || bits == 24 || bits == 32; }
    static uint64_t GetDataBytes(uint64_t frames, int bits) { return frames * 2u * static_cast<uint64_t>(bits / 8); }
    uint64_t GetFramesWritten() const { return m_nFrames; }

private:
    bool WriteHeader(std::string& error);

    FILE* m_pFile = nullptr;
    std::string m_strPath;
    std::string m_strTemporaryPath;
    int m_nSampleRate = 0;
    int m_nBits = 32;
    uint64_t m_nFrames = 0;
};
