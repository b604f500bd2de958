// Builds standard MIDI files byte by byte for the render tool's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace midifixtures {

using Bytes = std::vector<uint8_t>;

// Takes ints so that hex values and characters can be mixed; only the low eight bits of each are
// kept.
inline void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

// Writes the lowest bytes of the value, highest first: 480 in two bytes is 01 E0. Higher bits are
// dropped.
inline void AppendBigEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A variable-length quantity: seven bits a byte, with the high bit set on all but the last. The
// groups come out lowest first and are written in reverse, so 480 gives 0x60 and 0x03 and is
// written as 83 60.
inline void AppendQuantity(Bytes& out, uint32_t value) {
    // Five groups of seven bits are enough for any 32-bit value.
    uint8_t bytes[5];
    int n = 0;
    // The body runs at least once, so 0 still yields its single byte.
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

inline Bytes Header(int format, int tracks, int division) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    AppendBigEndian(out, static_cast<uint32_t>(format), 2);
    AppendBigEndian(out, static_cast<uint32_t>(tracks), 2);
    AppendBigEndian(out, static_cast<uint32_t>(division), 2);
    return out;
}

// A track chunk around the given event bytes (end of track appended when asked).
inline Bytes Track(const Bytes& events, bool endOfTrack = true) {
    Bytes body = events;
    if (endOfTrack) Append(body, {0x00, 0xFF, 0x2F, 0x00});
    Bytes out = {'M', 'T', 'r', 'k'};
    // Measured after the end of track is added, so the length covers it.
    AppendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The track count in the header is not compared with the tracks given, which lets tests build
// files where the two disagree.
inline Bytes File(Bytes header, std::initializer_list<Bytes> tracks) {
    for (const Bytes& t : tracks) header.insert(header.end(), t.begin(), t.end());
    return header;
}

// Delta time, then the bytes of one event.
inline void Event(Bytes& out, uint32_t delta, std::initializer_list<int> bytes) {
    AppendQuantity(out, delta);
    Append(out, bytes);
}

inline void Tempo(Bytes& out, uint32_t delta, uint32_t microsecondsPerQuarter) {
    AppendQuantity(out, delta);
    Append(out, {0xFF, 0x51, 0x03});
    // Three bytes, matching the length 0x03 above: 1000000 becomes 0F 42 40.
    AppendBigEndian(out, microsecondsPerQuarter, 3);
}

}  // namespace midifixtures
