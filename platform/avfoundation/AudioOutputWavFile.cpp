// A stereo 32-bit float WAV file written as a take plays: frames are appended as they come, and the
// header always describes a whole number of frames that are in the file (RF64 once the take passes
// what 32-bit sizes hold).
#include "platform/avfoundation/AudioOutputWavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

// Writes all of size bytes at the file's end; the bytes written before a failure are counted in
// written. 0 or the failure's code.
int WriteAll(int file, const void* data, size_t size, size_t& written) {
    const auto* at = static_cast<const unsigned char*>(data);
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(file, at + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress and no error: the system has no room for more.
        if (n == 0) return ENOSPC;
        written += static_cast<size_t>(n);
    }
    return 0;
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

bool AudioOutputWavFile::writeHeader() {
    const auto header = Header(m_nFrames, m_nRate);
    // The header's bytes were written when the file was made, so rewriting them takes no room.
    const ssize_t written = ::pwrite(m_File.rewrite, header.data(), header.size(), static_cast<off_t>(m_nStart));
    if (written != static_cast<ssize_t>(header.size())) {
        if (written >= 0) errno = ENOSPC;
        return false;
    }
    m_nHeaderFrames = m_nFrames;
    return true;
}

bool AudioOutputWavFile::open(const std::string& path, uint32_t rate, std::string* error) {
    close(nullptr);
    m_Path = path;
    m_nRate = rate;
    m_nFrames = 0;
    m_nHeaderFrames = 0;
    m_nPartialBytes = 0;
    m_nStart = 0;
    m_Interleaved.assign(size_t{kWavFileChunkFrames} * 2, 0.0f);
    // A take goes to a regular file only (its header is rewritten in place as it grows): a named
    // pipe or a device at the path is refused and left as it is, and a descriptor's file is
    // written into where the descriptor stands.
    std::string reason;
    if (!CFileReplacement::OpenInPlace(path, 0644, m_File, reason)) {
        if (error != nullptr) *error = "could not create " + reason;
        return false;
    }
    const auto header = Header(0, rate);
    // A descriptor's file may hold text before the take: the take starts where its header
    // lands (for a descriptor that appends, the file's end at that write).
    size_t written = 0;
    const int code = WriteAll(m_File.file, header.data(), header.size(), written);
    const off_t after = ::lseek(m_File.file, 0, SEEK_CUR);
    if (code == 0 && after >= static_cast<off_t>(header.size())) {
        m_nStart = static_cast<uint64_t>(after) - header.size();
        return true;
    }
    // Not even the header fitted: there is no take to keep. A file of the take's own goes; in a
    // descriptor's file only the part of a header written is cut off, where nothing followed it.
    struct stat info {};
    if (m_File.descriptor && written > 0 && ::fstat(m_File.file, &info) == 0 && info.st_size == after)
        static_cast<void>(::ftruncate(m_File.file, after - static_cast<off_t>(written)));
    if (!m_File.descriptor) ::unlink(m_File.target.c_str());
    std::string closing;
    CFileReplacement::CloseInPlace(m_File, closing);
    if (error != nullptr) *error = "could not write " + path + ": " + std::strerror(code != 0 ? code : ESPIPE);
    return false;
}

bool AudioOutputWavFile::append(const float* left, const float* right, uint32_t frames, std::string* error) {
    if (m_File.file < 0) return false;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = std::min(frames - done, kWavFileChunkFrames);
        for (uint32_t i = 0; i < count; ++i) {
            m_Interleaved[2 * i] = left[done + i];
            m_Interleaved[2 * i + 1] = right[done + i];
        }
        size_t written = 0;
        const int code = WriteAll(m_File.file, m_Interleaved.data(), size_t{count} * kBytesPerFrame, written);
        m_nFrames += written / kBytesPerFrame;
        m_nPartialBytes = written % kBytesPerFrame;
        if (code != 0) return fail(code, error);
        done += count;
    }
    const auto due = static_cast<uint64_t>(std::ceil(kHeaderRefreshSeconds * m_nRate));
    if (m_nFrames - m_nHeaderFrames >= std::max<uint64_t>(due, 1) && !writeHeader()) return fail(errno, error);
    return true;
}

bool AudioOutputWavFile::fail(int code, std::string* error) {
    std::string reason = std::string("could not write ") + m_Path + ": " + std::strerror(code);
    // A frame written in part is cut off, so that the header describes whole frames only;
    // shortening a file takes no room, even on a full disk. In a descriptor's file, only where
    // nothing was written after the take's last bytes.
    const auto whole = static_cast<off_t>(m_nStart + kHeaderBytes + m_nFrames * kBytesPerFrame);
    struct stat info {};
    const bool ours = !m_File.descriptor ||
                      (::fstat(m_File.file, &info) == 0 && info.st_size == whole + static_cast<off_t>(m_nPartialBytes));
    if (m_nPartialBytes != 0 && ours && ::ftruncate(m_File.file, whole) != 0)
        reason += std::string("; could not cut it to its last whole frame: ") + std::strerror(errno);
    m_nPartialBytes = 0;
    std::string closing;
    if (!close(&closing)) reason += "; " + closing;
    if (error != nullptr) *error = reason;
    return false;
}

bool AudioOutputWavFile::close(std::string* error) {
    if (m_File.file < 0) return true;
    const bool header = writeHeader();
    const int headerCode = errno;
    std::string closing;
    const bool closed = CFileReplacement::CloseInPlace(m_File, closing);
    if (header && closed) return true;
    if (error != nullptr)
        *error = "could not write the header of " + m_Path + ": " + (header ? closing : std::strerror(headerCode));
    return false;
}
