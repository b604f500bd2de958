// Writes a stereo WAV file (16- or 24-bit integer, or 32-bit float) under a temporary name and puts it in place only when complete, or streams it into a pipe or device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/CFileReplacement.h"

// Where the path names nothing or a regular file (or a link to one), the file is written under a
// temporary name of its own beside it and renamed over it by Finish (CFileReplacement); Abort
// (and the destructor of an unfinished writer) removes the temporary file, so a failed render
// leaves no output file and never replaces an older one. While the temporary file exists, an
// interrupting signal removes it (see CSignalCleanup). A named pipe or a device at the path (the
// reading end of a pipe into another program, /dev/stdout, /dev/null) is written into as a
// stream and never replaced: its header carries the sizes of the frames the writer was opened
// for, since a stream cannot be sought back in, and Finish fails when fewer were written. A path
// that names an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is streamed into the
// same way through the descriptor, at its position, whatever it leads to: a file the shell
// appends the render to keeps what it held, the WAV follows it whole (its header where it
// starts, holding the final sizes) and what the shell writes after comes after.
class CWaveFileWriter {
public:
    // The largest data size a RIFF file can carry.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;

    CWaveFileWriter() = default;
    ~CWaveFileWriter();
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // bits is 16, 24 or 32 (float); frames is the length the render writes (a stream's header
    // holds it). False with a message when the file cannot be created, or a folder is there.
    bool Open(const std::string& path, int sampleRate, int bits, uint64_t frames, std::string& error);
    // Appends frames of both channels; integer formats round and clip to full scale. A stream
    // takes no more than the frames it was opened for.
    bool Write(const float* left, const float* right, int frames, std::string& error);
    // Completes the header, flushes, closes and renames. False (and no output file) on any
    // failure.
    bool Finish(std::string& error);
    void Abort();

    static bool IsSupportedBits(int bits) { return bits == 16 || bits == 24 || bits == 32; }
    static uint64_t GetDataBytes(uint64_t frames, int bits) { return frames * 2u * static_cast<uint64_t>(bits / 8); }
    uint64_t GetFramesWritten() const { return m_nFrames; }
    // Writing into a pipe or a device rather than a file of its own.
    bool IsStream() const { return m_Output.IsStream(); }

private:
    bool WriteHeader(uint64_t frames, std::string& error);
    // What the messages call the file being written.
    const std::string& WrittenName() const;

    CFileReplacement m_Output;
    std::string m_strPath;
    int m_nSampleRate = 0;
    int m_nBits = 32;
    uint64_t m_nFrames = 0;
    uint64_t m_nDeclaredFrames = 0;
    bool m_bOpen = false;
};
