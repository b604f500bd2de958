// The input of an effect render: a mono or stereo WAV file read whole into two float channels.
#include "tools/render/CWaveFileInput.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "foundation/CUserFile.h"
#include "tools/render/CRenderOptions.h"

namespace {

// Finds the format and the samples of a WAV file by walking its chunks, then turns the sample
// bytes into two float vectors of equal length. The walk fetches bytes through a reader passed to
// it, so the same checks serve an open file and a buffer in memory. Both entry points first drop
// the previous result and convert only when the layout was accepted and the bytes are at hand, so
// a failure leaves no frames and a rate of 0.
uint32_t LittleEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Float samples that are not finite, or too small to be heard, read as 0: the engine gets no
// NaN and no denormal from a file.
float Sanitised(float value) { return std::isfinite(value) && std::fabs(value) >= 1e-30f ? value : 0.0f; }

// Relies on the widths ReadLayout lets through: 1 to 4 bytes for integers, 4 or 8 for float.
// Integers come out from -1 to at most 1, while float samples keep their scale and may lie beyond
// that.
float ReadSample(const uint8_t* p, int bytes, bool isFloat) {
    if (isFloat) {
        if (bytes == 4) {
            const uint32_t bits = LittleEndian(p, 4);
            float f;
            // Copying the bits is the defined way to view them as a float; building them byte by
            // byte first makes the result independent of the host's byte order.
            std::memcpy(&f, &bits, 4);
            return Sanitised(f);
        }
        const uint64_t bits = LittleEndian(p, 4) | (static_cast<uint64_t>(LittleEndian(p + 4, 4)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        // Tested after narrowing, because a double such as 1e-40 is normal as a double but a
        // denormal as a float.
        return Sanitised(static_cast<float>(d));
    }
    if (bytes == 1) return (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit data is unsigned
    // Moves the sample to the top of the word, so its sign lands in bit 31 and one divisor serves
    // 16, 24 and 32 bits. The 16-bit value 0xC000 becomes 0xC0000000, which is -1073741824 and
    // reads as -0.5.
    const uint32_t raw = LittleEndian(p, bytes) << (32 - 8 * bytes);
    return static_cast<float>(static_cast<int32_t>(raw) / 2147483648.0);
}

}  // namespace

template <typename Reader>
bool CWaveFileInput::ReadLayout(Reader read, uint64_t size, const std::string& name, SLayout& layout,
                                std::string& error) {
    uint8_t header[12];
    if (size < 12 || !read(0, header, 12, error) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        error = name + ": not a WAV file (no \"RIFF\"/\"WAVE\" header)";
        return false;
    }
    bool haveFormat = false;
    uint64_t position = 12;
    // position never exceeds size here, so the unsigned subtraction cannot wrap. Fewer than 8
    // bytes at the end cannot hold a chunk header and are ignored.
    while (size - position >= 8) {
        uint8_t chunk[8];
        if (!read(position, chunk, 8, error)) return false;
        const uint32_t length = LittleEndian(chunk + 4, 4);
        position += 8;
        // Compared with what remains of the file, so every later use of this chunk's length stays
        // within it.
        if (length > size - position) {
            error = name + ": the \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" chunk at byte " +
                    std::to_string(position - 8) + " runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat) {
                error = name + ": a second format chunk at byte " + std::to_string(position - 8);
                return false;
            }
            if (length < 16) {
                error = name + ": the format chunk is too short";
                return false;
            }
            uint8_t body[40];
            // A chunk of 16 to 39 bytes gives only the 16 common bytes and leaves the rest of body
            // unset; the extensible branch therefore checks the length before it looks at byte 24.
            if (!read(position, body, length < 40 ? 16 : 40, error)) return false;
            uint32_t tag = LittleEndian(body, 2);
            const int channels = static_cast<int>(LittleEndian(body + 2, 2));
            const uint32_t rate = LittleEndian(body + 4, 4);
            const uint32_t blockAlign = LittleEndian(body + 12, 2);
            const uint32_t bits = LittleEndian(body + 14, 2);
            if (tag == 0xFFFE) {
                if (length < 40) {
                    error = name + ": the extensible format chunk is too short";
                    return false;
                }
                tag = LittleEndian(body + 24, 2);  // the sub-format's first two bytes
            }
            const bool isFloat = tag == 3;
            // Tag 1 is integer PCM and tag 3 is float.
            if ((tag != 1 && tag != 3) || (isFloat && bits != 32 && bits != 64) ||
                (!isFloat && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
                error = name + ": unsupported sample format (format " + std::to_string(tag) + ", " +
                        std::to_string(bits) + " bits); integer PCM of 8, 16, 24 or 32 bits or float of 32 or 64 bits";
                return false;
            }
            if (channels != 1 && channels != 2) {
                error = name + ": " + std::to_string(channels) + " channels; the input must be mono or stereo";
                return false;
            }
            const int bytesPerSample = static_cast<int>(bits / 8);
            // The block size must match the other fields: 24-bit stereo has to declare 6. A rate
            // of 0 is refused here because the length check below divides by it.
            if (blockAlign != static_cast<uint32_t>(bytesPerSample * channels) || rate == 0) {
                error = name + ": the format chunk's block size or rate is inconsistent";
                return false;
            }
            layout.channels = channels;
            layout.bytesPerSample = bytesPerSample;
            layout.isFloat = isFloat;
            layout.rate = rate;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = name + ": the sample data comes before the format chunk";
                return false;
            }
            // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo make
            // 2 frames.
            const uint64_t frames = length / static_cast<uint32_t>(layout.bytesPerSample * layout.channels);
            if (static_cast<double>(frames) > SRenderOptions::kMaxSeconds * layout.rate) {
                error = name + ": the input lasts " + std::to_string(frames / layout.rate) +
                        " seconds, more than the tool's limit of one hour";
                return false;
            }
            // The walk ends at the first "data" chunk; whatever follows it is not examined.
            layout.dataOffset = position;
            layout.dataLength = length;
            return true;
        }
        // A chunk of 5 bytes moves the position by 6. When the last chunk is odd and its padding
        // byte is absent, the position lands one past the end, and the break below keeps the loop
        // condition from wrapping.
        position += length + (length & 1);  // chunks are padded to an even length
        if (position > size) break;
    }
    error = name + (haveFormat ? ": no sample data (\"data\" chunk)" : ": no format chunk");
    return false;
}

// body must hold layout.dataLength bytes, and the layout must come from a successful ReadLayout,
// which ensures that frameBytes is not 0.
void CWaveFileInput::Convert(const uint8_t* body, const SLayout& layout) {
    const size_t frameBytes = static_cast<size_t>(layout.bytesPerSample) * static_cast<size_t>(layout.channels);
    const size_t frames = layout.dataLength / frameBytes;
    m_Left.resize(frames);
    m_Right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = body + i * frameBytes;
        m_Left[i] = ReadSample(frame, layout.bytesPerSample, layout.isFloat);
        m_Right[i] = layout.channels == 2
                         ? ReadSample(frame + layout.bytesPerSample, layout.bytesPerSample, layout.isFloat)
                         : m_Left[i];
    }
    // The header's rate is unsigned 32-bit; capping it keeps the int from turning negative.
    m_nSampleRate = static_cast<int>(layout.rate > 0x7FFFFFFF ? 0x7FFFFFFF : layout.rate);
    m_nChannels = layout.channels;
}

bool CWaveFileInput::LoadFile(const char* path, std::string& error) {
    m_Left.clear();
    m_Right.clear();
    m_nSampleRate = 0;
    m_nChannels = 0;
    uint64_t size = 0;
    const int fd = CUserFile::Open(path, kMaxFileSize, size, error);
    if (fd < 0) return false;
    auto read = [fd, path](uint64_t offset, uint8_t* bytes, size_t length, std::string& message) {
        return CUserFile::ReadAt(fd, offset, bytes, length, path, message);
    };
    SLayout layout;
    std::vector<uint8_t> body;
    bool ok = ReadLayout(read, size, path, layout, error);
    if (ok) {
        // Allocated only after the data length was checked against the file's size, so a false
        // length in the header cannot ask for more than the file holds.
        body.resize(layout.dataLength);
        ok = read(layout.dataOffset, body.data(), body.size(), error);
    }
    // Closed whether or not the reads worked; the conversion needs only the bytes in memory.
    close(fd);
    if (ok) Convert(body.data(), layout);
    return ok;
}

bool CWaveFileInput::Parse(const uint8_t* data, size_t size, const std::string& name, std::string& error) {
    m_Left.clear();
    m_Right.clear();
    m_nSampleRate = 0;
    m_nChannels = 0;
    // Null data counts as empty, which ReadLayout refuses before it reads anything.
    if (data == nullptr) size = 0;
    auto read = [data, size](uint64_t offset, uint8_t* bytes, size_t length, std::string&) {
        // The second test subtracts only once offset is known to be within size, so it cannot
        // wrap.
        if (offset > size || length > size - offset) return false;
        std::memcpy(bytes, data + offset, length);
        return true;
    };
    SLayout layout;
    if (!ReadLayout(read, size, name, layout, error)) return false;
    // Converts straight from the caller's buffer, without a copy; ReadLayout has checked that the
    // samples lie inside it.
    Convert(data + layout.dataOffset, layout);
    return true;
}
