// A stereo 32-bit float WAV file written as a take plays: frames are appended as they come, and the header is finished at the end (RF64 once the take passes what 32-bit sizes hold).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The file is written beside its path (path + ".tmp") and renamed over it when finished, so a
// reader never sees half a take. The header is 80 bytes from the start: a 28-byte chunk after
// "WAVE" is kept free (a JUNK chunk) so that a take past 4 GB turns it into the 64-bit size
// chunk (ds64) in place, without moving the samples.
class AudioOutputWavFile {
public:
    static constexpr size_t kHeaderBytes = 80;
    static constexpr uint32_t kBytesPerFrame = 8;
    // The most sample bytes a plain RIFF header describes: its size field counts the header's
    // 72 bytes after the first 8 as well.
    static constexpr uint64_t kMaxRiffDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

    AudioOutputWavFile() = default;
    AudioOutputWavFile(const AudioOutputWavFile&) = delete;
    AudioOutputWavFile& operator=(const AudioOutputWavFile&) = delete;
    ~AudioOutputWavFile() { abandon(); }

    // The header of a take of frames frames at rate: RIFF while the sizes fit 32 bits, RF64 past them.
    static std::array<unsigned char, kHeaderBytes> Header(uint64_t frames, uint32_t rate);

    // Creates the temporary file with an empty take's header; false with the reason in error.
    bool open(const std::string& path, uint32_t rate, std::string* error);
    // Appends frames from the two channels; false with the reason in error.
    bool append(const float* left, const float* right, uint32_t frames, std::string* error);
    // Hands what was appended to the system.
    bool flush(std::string* error);
    // Writes the header for the frames appended and renames the file over the path.
    bool finish(std::string* error);
    // Closes and removes the temporary file (nothing when none is open).
    void abandon();
    bool isOpen() const { return m_pFile != nullptr; }
    uint64_t frames() const { return m_nFrames; }

private:
    bool fail(const char* what, std::string* error);

    std::string m_Path, m_Temporary;
    FILE* m_pFile = nullptr;
    uint32_t m_nRate = 0;
    uint64_t m_nFrames = 0;
    std::vector<float> m_Interleaved;
};
