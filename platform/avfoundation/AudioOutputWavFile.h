// A stereo 32-bit float WAV file written as a take plays: frames are appended as they come, and the header always describes a whole number of frames that are in the file (RF64 once the take passes what 32-bit sizes hold).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/CFileReplacement.h"

// The file is written at its path from the start, and its header is rewritten in place as the
// take grows (at least every kHeaderRefreshSeconds of audio), so a take whose process is killed
// or crashes still opens with all but its last moments. The header is 80 bytes from the start:
// a 28-byte chunk after "WAVE" is kept free (a JUNK chunk) so that a take past 4 GB turns it
// into the 64-bit size chunk (ds64) in place, without moving the samples. A write that fails (a
// full disk, a file-size limit) ends the take with what fitted: the file is cut to its last
// whole frame and its header made to match. A path that names an open descriptor of the
// process's (/dev/stdout into a file the shell appends to) takes the take at the descriptor's
// position: what the file held before stays as it was, the header is rewritten where the take
// started, and what is written into the descriptor after the take comes after it.
class AudioOutputWavFile {
public:
    static constexpr size_t kHeaderBytes = 80;
    static constexpr uint32_t kBytesPerFrame = 8;
    // The most sample bytes a plain RIFF header describes: its size field counts the header's
    // 72 bytes after the first 8 as well.
    static constexpr uint64_t kMaxRiffDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
    // The most audio the header lags behind the frames appended.
    static constexpr double kHeaderRefreshSeconds = 0.25;

    AudioOutputWavFile() = default;
    AudioOutputWavFile(const AudioOutputWavFile&) = delete;
    AudioOutputWavFile& operator=(const AudioOutputWavFile&) = delete;
    ~AudioOutputWavFile() { close(nullptr); }

    // The header of a take of frames frames at rate: RIFF while the sizes fit 32 bits, RF64 past them.
    static std::array<unsigned char, kHeaderBytes> Header(uint64_t frames, uint32_t rate);

    // Creates the file (or empties a regular file there) with an empty take's header; false
    // with the reason in error (and no file left behind). Anything at the path that is not a
    // regular file, and a read-only file, is refused and left as it is
    // (CFileReplacement::OpenInPlace); a regular file behind an open descriptor the path names
    // is written into at the descriptor's position.
    bool open(const std::string& path, uint32_t rate, std::string* error);
    // Appends frames from the two channels and brings the header up to date when it is due;
    // false with the reason in error, the file then closed with what fitted.
    bool append(const float* left, const float* right, uint32_t frames, std::string* error);
    // Writes the header for the frames appended and closes the file (nothing when none is open).
    bool close(std::string* error);
    bool isOpen() const { return m_File.file >= 0; }
    // Where the take's header starts in the file (0 but in a descriptor's file).
    uint64_t start() const { return m_nStart; }
    // The whole frames in the file.
    uint64_t frames() const { return m_nFrames; }
    // The frames the header on disk describes.
    uint64_t headerFrames() const { return m_nHeaderFrames; }

private:
    bool writeHeader();
    // Keeps what fitted after a failed write, then closes; always false.
    bool fail(int code, std::string* error);

    std::string m_Path;
    CFileReplacement::SInPlace m_File;
    uint64_t m_nStart = 0;
    uint32_t m_nRate = 0;
    uint64_t m_nFrames = 0;
    uint64_t m_nHeaderFrames = 0;
    // Bytes of a frame written only in part by the last write.
    uint64_t m_nPartialBytes = 0;
    std::vector<float> m_Interleaved;
};
