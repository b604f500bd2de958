// Writes a stereo WAV file (16- or 24-bit integer, or 32-bit float) under a temporary name and puts
// it in place only when complete, or streams it into a pipe or device.
#include "tools/render/CWaveFileWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/render/CSignalCleanup.h"

namespace {

// Packs stereo float frames into WAV data and sends them to an output that is either a temporary
// file to be renamed or a stream. The calls go in order: open, then writes, then finish or abort,
// and destruction aborts whatever is unfinished. The frame count kept by the writes ties the steps
// together: it fills the final header of a file, and for a stream it is held against the length
// announced at the start. The signal cleanup is armed and disarmed in step with the temporary
// file.
void PutLittleEndian(uint8_t* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A sample scaled to a signed integer of bits bits, rounded and clipped.
int32_t ToInteger(float sample, int bits) {
    const double full = static_cast<double>(1u << (bits - 1));
    double v = std::nearbyint(static_cast<double>(sample) * full);
    // NaN would pass both clips below, and converting it to an integer is undefined.
    if (!(v == v)) v = 0.0;  // NaN
    // The positive side has one step less: at 16 bits 1.0 scales to 32768 and is clipped to 32767,
    // while -1.0 fits as -32768.
    if (v > full - 1.0) v = full - 1.0;
    if (v < -full) v = -full;
    return static_cast<int32_t>(v);
}

}  // namespace

CWaveFileWriter::~CWaveFileWriter() { Abort(); }

const std::string& CWaveFileWriter::WrittenName() const {
    return m_Output.IsStream() || m_Output.GetTemporaryPath().empty() ? m_strPath : m_Output.GetTemporaryPath();
}

bool CWaveFileWriter::Open(const std::string& path, int sampleRate, int bits, uint64_t frames, std::string& error) {
    // An unfinished earlier output is given up first, even when the new request is then refused.
    Abort();
    if (!IsSupportedBits(bits)) {
        error = "unsupported sample format: " + std::to_string(bits) + " bits";
        return false;
    }
    if (GetDataBytes(frames, bits) > kMaxDataBytes) {
        error = path + ": the audio is too long for a WAV file";
        return false;
    }
    m_strPath = path;
    m_nSampleRate = sampleRate;
    m_nBits = bits;
    m_nFrames = 0;
    m_nDeclaredFrames = frames;
    {
        // One hold spans creating the temporary file and arming its path, so that the two belong
        // together.
        CSignalCleanup::CHold hold;
        if (!m_Output.Open(path, CFileReplacement::eOthers::WriteInto, error)) return false;
        // Set before the header is written: if that fails, Abort or the destructor still removes
        // the output.
        m_bOpen = true;
        if (!m_Output.IsStream() && !CSignalCleanup::Arm(m_Output.GetTemporaryPath().c_str())) {
            error = m_Output.GetTemporaryPath() + ": the path is too long";
            m_Output.Abort();
            m_bOpen = false;
            return false;
        }
    }
    // A file's header is written now with empty sizes and again by Finish with the real ones; a
    // stream's once, now, with the sizes of the whole render.
    return WriteHeader(m_Output.IsStream() ? frames : 0, error);
}

bool CWaveFileWriter::WriteHeader(uint64_t frames, std::string& error) {
    const bool isFloat = m_nBits == 32;
    const uint32_t blockAlign = 2u * static_cast<uint32_t>(m_nBits / 8);
    const uint64_t dataBytes = GetDataBytes(frames, m_nBits);
    // Float data carries the extended format chunk (size 18) and a "fact" chunk with the frames.
    const uint32_t formatSize = isFloat ? 18 : 16;
    // 44 bytes for the integer formats and 58 for float, so the 64-byte buffer holds either.
    const uint32_t headerSize = 12 + 8 + formatSize + (isFloat ? 12 : 0) + 8;
    uint8_t header[64] = {};
    uint8_t* p = header;
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 100 frames at 16 bits give 36 + 400 = 436.
    // The 64 bytes that kMaxDataBytes leaves free keep this sum within 32 bits.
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
        PutLittleEndian(p + 8, static_cast<uint32_t>(frames), 4);
        p += 12;
    }
    std::memcpy(p, "data", 4);
    PutLittleEndian(p + 4, static_cast<uint32_t>(dataBytes), 4);
    FILE* file = m_Output.File();
    // Going back to the start is for files only. The header's length depends on the bit depth
    // alone, so the second writing covers the first exactly and touches no samples.
    if ((!m_Output.IsStream() && std::fseek(file, 0, SEEK_SET) != 0) ||
        std::fwrite(header, 1, headerSize, file) != headerSize) {
        error = WrittenName() + ": cannot write the header";
        return false;
    }
    return true;
}

bool CWaveFileWriter::Write(const float* left, const float* right, int frames, std::string& error) {
    if (m_Output.File() == nullptr) {
        error = "the output file is not open";
        return false;
    }
    if (GetDataBytes(m_nFrames + static_cast<uint64_t>(frames), m_nBits) > kMaxDataBytes) {
        error = m_strPath + ": the audio is too long for a WAV file";
        return false;
    }
    // Refuses the whole call before any of it goes out, since the announced length can no longer
    // be changed.
    if (m_Output.IsStream() && m_nFrames + static_cast<uint64_t>(frames) > m_nDeclaredFrames) {
        error = m_strPath + ": more frames than the stream's header announced";
        return false;
    }
    uint8_t buffer[4096 * 8];
    const int bytesPerSample = m_nBits / 8;
    // Rounds down to whole frames: at 24 bits 32768 / 6 gives 5461 frames, or 32766 bytes.
    const int framesPerPass = static_cast<int>(sizeof buffer) / (2 * bytesPerSample);
    for (int done = 0; done < frames;) {
        const int n = frames - done < framesPerPass ? frames - done : framesPerPass;
        uint8_t* p = buffer;
        for (int i = 0; i < n; ++i) {
            for (float sample : {left[done + i], right[done + i]}) {
                if (m_nBits == 32) {
                    uint32_t bits;
                    // Float samples go out bit for bit, with no clipping, so peaks above 1.0
                    // survive.
                    std::memcpy(&bits, &sample, 4);
                    PutLittleEndian(p, bits, 4);
                } else {
                    // The cast keeps the two's complement pattern and the low bytes are stored: -2
                    // at 24 bits becomes FE FF FF.
                    PutLittleEndian(p, static_cast<uint32_t>(ToInteger(sample, m_nBits)), bytesPerSample);
                }
                p += bytesPerSample;
            }
        }
        const size_t bytes = static_cast<size_t>(p - buffer);
        if (std::fwrite(buffer, 1, bytes, m_Output.File()) != bytes) {
            error = WrittenName() + ": write error (" + std::strerror(errno) + ")";
            return false;
        }
        done += n;
    }
    // Counted only after every pass succeeded, so a failed call adds nothing even if some of its
    // bytes went out.
    m_nFrames += static_cast<uint64_t>(frames);
    return true;
}

// Past the open check, the writer is closed on success and failure alike, so a failed finish
// cannot be tried again.
bool CWaveFileWriter::Finish(std::string& error) {
    if (m_Output.File() == nullptr) {
        error = "the output file is not open";
        return false;
    }
    bool ok = true;
    // A stream's header has already gone out and cannot be corrected, so a short render is an
    // error.
    if (m_Output.IsStream() && m_nFrames != m_nDeclaredFrames) {
        error = m_strPath + ": the stream ended after " + std::to_string(m_nFrames) + " of the " +
                std::to_string(m_nDeclaredFrames) + " frames its header announced";
        ok = false;
    }
    if (ok && !m_Output.IsStream()) ok = WriteHeader(m_nFrames, error);
    CSignalCleanup::CHold hold;
    if (ok) ok = m_Output.Commit(error);
    // Runs after either outcome; after a failure it discards the temporary file. Disarming comes
    // last, so the path stays registered until the output is dealt with.
    m_Output.Abort();
    CSignalCleanup::Disarm();
    m_bOpen = false;
    return ok;
}

void CWaveFileWriter::Abort() {
    // Makes the call harmless when nothing is open, as in the destructor after Finish or in the
    // first Open.
    if (!m_bOpen) return;
    CSignalCleanup::CHold hold;
    m_Output.Abort();
    CSignalCleanup::Disarm();
    m_bOpen = false;
}
