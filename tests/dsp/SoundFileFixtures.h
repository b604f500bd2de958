// Writes small WAV and AIFF files for the reader and waveform manager tests: chosen sample codes, widths, loops, chunks, truncations.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace soundfiles {

// Builds whole sound files in memory as byte strings, little-endian for WAV and big-endian for
// AIFF. Sample values pass through Encode into a data chunk, which WavBytes joins with the format
// and optional loop chunks and WriteWav puts on disk; AiffBytes does its own encoding and returns
// the bytes. The strings hold zero bytes, so lengths must come from size() and never from a
// terminator.
inline void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
    // Shifting makes the byte order independent of the host: 0x01020304 gives 04 03 02 01.
    for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
inline void Put16BE(std::string& s, uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
}
inline void Put32BE(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
inline std::string Chunk(const char* id, const std::string& body) {
    // Copies exactly four characters, so a shorter id needs its trailing space, as in "fmt ".
    std::string s(id, 4);
    Put32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

// Sample values in -1..1 encoded as little-endian PCM of the given width (tag 3 for floats).
inline std::string Encode(const std::vector<double>& values, int bits, bool isFloat) {
    std::string s;
    for (double v : values) {
        if (isFloat && bits == 32) {
            float f = static_cast<float>(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put32(s, u);
        } else if (isFloat && bits == 64) {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            Put32(s, static_cast<uint32_t>(u));
            Put32(s, static_cast<uint32_t>(u >> 32));
        } else if (bits == 8) {
            // Eight-bit WAV samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1
            // becomes 255.
            s += static_cast<char>(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
        } else {
            // Full scale is symmetric: at 16 bits the scale is 32767, so -1 gives -32767, stored
            // as 01 80, and -32768 does not occur for values in range.
            const double scale = std::ldexp(1.0, bits - 1) - 1.0;
            const int64_t code = std::llround(v * scale);
            for (int k = 0; k < bits / 8; ++k) s += static_cast<char>((code >> (8 * k)) & 0xFF);
        }
    }
    return s;
}

inline std::string FormatChunk(int channels, int bits, uint32_t rate, uint16_t tag) {
    std::string f;
    Put16(f, tag);
    Put16(f, static_cast<uint16_t>(channels));
    Put32(f, rate);
    // Bytes per second are the rate times the frame size: 16-bit stereo at 48000 has 4-byte frames
    // and gives 192000.
    Put32(f, rate * static_cast<uint32_t>(channels * bits / 8));
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, static_cast<uint16_t>(bits));
    return Chunk("fmt ", f);
}

// The fixed part is nine 32-bit words, 36 bytes; a loop adds six more for 60 in all. The loop
// count must agree with the records that follow.
inline std::string SamplerChunk(uint32_t unityNote, uint32_t loopStart, uint32_t loopEnd, bool looped) {
    std::string b;
    for (int k = 0; k < 3; ++k) Put32(b, 0);
    Put32(b, unityNote);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, looped ? 1 : 0);
    Put32(b, 0);
    if (looped) {
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, loopStart);
        Put32(b, loopEnd);
        Put32(b, 0);
        // A play count of zero means the loop repeats without end.
        Put32(b, 0);
    }
    return Chunk("smpl", b);
}

struct WavLayout {
    int channels = 1;
    int bits = 16;
    bool isFloat = false;
    uint32_t rate = 48000;
    // A nonzero tag changes only the header; the samples are still encoded by isFloat and bits, so
    // the two can be made to disagree.
    uint16_t tag = 0;  // 0: 1 for integers, 3 for floats
    bool looped = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    // Appended as it stands, so it must already carry its own ids and sizes.
    std::string extraChunks;  // placed after the data chunk
    bool dataBeforeFormat = false;
};

// The channel count reaches only the header, so the caller supplies the values already interleaved
// in whole frames.
inline std::string WavBytes(const std::vector<double>& interleaved, const WavLayout& layout) {
    const uint16_t tag = layout.tag != 0 ? layout.tag : (layout.isFloat ? 3 : 1);
    const std::string fmt = FormatChunk(layout.channels, layout.bits, layout.rate, tag);
    const std::string data = Chunk("data", Encode(interleaved, layout.bits, layout.isFloat));
    std::string body = "WAVE";
    body += layout.dataBeforeFormat ? data + fmt : fmt + data;
    if (layout.looped) body += SamplerChunk(60, layout.loopStart, layout.loopEnd, true);
    body += layout.extraChunks;
    // The RIFF size covers "WAVE" and all the chunks but not its own 8-byte header.
    return Chunk("RIFF", body);
}

inline std::vector<double> Sine(int frames, int period, double amplitude = 0.8) {
    std::vector<double> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * i / period);
    return v;
}

inline std::vector<double> Saw(int frames, int period) {
    std::vector<double> v(static_cast<size_t>(frames));
    // Starts each period at -0.9 and stops one step short of 0.9: a period of 4 gives -0.9, -0.45,
    // 0, 0.45. The period must not be zero.
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = 0.9 * (2.0 * (i % period) / period - 1.0);
    return v;
}

inline std::vector<double> Square(int frames, int period) {
    std::vector<double> v(static_cast<size_t>(frames));
    // An odd period has the shorter half high: 5 gives two frames at 0.5 and three at -0.5.
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = (i % period) < period / 2 ? 0.5 : -0.5;
    return v;
}

inline bool WriteWav(const std::string& path, const std::vector<double>& values,
                     const WavLayout& layout = WavLayout()) {
    return testsupport::WriteTextFile(path, WavBytes(values, layout));
}

// An AIFF file of 8 or 16-bit big-endian samples, optionally with a sustain loop from markers.
inline std::string AiffBytes(const std::vector<double>& values, int bits, bool loop, uint32_t start, uint32_t end) {
    std::string comm;
    // One channel, which is why the frame count below equals the number of values.
    Put16BE(comm, 1);
    Put32BE(comm, static_cast<uint32_t>(values.size()));
    Put16BE(comm, static_cast<uint16_t>(bits));
    // The explicit length keeps the zero bytes. Exponent 0x400E less the bias 16383 is 15, which
    // leaves the leading mantissa bits 0xAC44 as the integer 44100.
    comm += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44100 as an 80-bit float
    std::string ssnd;
    // Offset and block size are both zero, so samples begin right after these eight bytes.
    Put32BE(ssnd, 0);
    Put32BE(ssnd, 0);
    for (double v : values) {
        if (bits == 8) {
            // Unlike 8-bit WAV, AIFF stores signed bytes: -1 becomes -127, or 0x81.
            ssnd += static_cast<char>(static_cast<int8_t>(std::lround(v * 127.0)));
        } else {
            Put16BE(ssnd, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
        }
    }
    auto chunkBE = [](const char* id, const std::string& b) {
        std::string s(id, 4);
        Put32BE(s, static_cast<uint32_t>(b.size()));
        // The pad byte keeps the next chunk on an even offset and is not counted in the size
        // written above.
        return s + b + ((b.size() & 1) ? std::string(1, '\0') : std::string());
    };
    std::string body = "AIFF" + chunkBE("COMM", comm);
    if (loop) {
        std::string mark;
        Put16BE(mark, 2);
        // Marker ids 1 and 2 are what the sustain loop in INST refers to, so they must match
        // there.
        Put16BE(mark, 1);
        Put32BE(mark, start);
        mark += std::string(
            "\x02"
            "st\0",
            4);  // a length byte and 2 characters: one pad byte
        Put16BE(mark, 2);
        Put32BE(mark, end);
        // The literal is split because a hex escape takes every hex digit after it: joined up, the
        // "e" of "end" would become part of the escape.
        mark += std::string(
            "\x03"
            "end",
            4);  // a length byte and 3 characters: no pad
        body += chunkBE("MARK", mark);
        // Eight bytes precede the loops; the first is the base note and the others stay zero.
        std::string inst(8, '\0');
        inst[0] = 60;
        Put16BE(inst, 1);  // play mode
        Put16BE(inst, 1);
        Put16BE(inst, 2);
        // The release loop has play mode zero, meaning no loop.
        Put16BE(inst, 0);
        Put16BE(inst, 0);
        Put16BE(inst, 0);
        body += chunkBE("INST", inst);
    }
    body += chunkBE("SSND", ssnd);
    std::string s = "FORM";
    Put32BE(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

}  // namespace soundfiles
