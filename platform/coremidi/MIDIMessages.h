// The bytes of a packet cut into the single messages a device port takes, running status written out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/coremidi/CoreMIDI.h"

namespace platform::coremidi {

// The length of the message that starts with status (0: up to the end of exclusive).
inline size_t MessageLength(uint8_t status) {
    if (status < 0xC0) return 3;
    if (status < 0xE0) return 2;
    if (status < 0xF0) return 3;
    switch (status) {
        case 0xF0: return 0;
        case 0xF1:
        case 0xF3: return 2;
        case 0xF2: return 3;
        default: return 1;
    }
}

// Calls emit(bytes, length) for each whole message of the packet's bytes; data bytes under a
// running status become messages with the status written out, stray ones are skipped.
template <typename Emit>
void ForEachMessage(const Byte* bytes, size_t count, Emit emit) {
    uint8_t running = 0;
    size_t i = 0;
    while (i < count) {
        uint8_t first = bytes[i];
        if (first < 0x80) {
            if (running == 0) {
                ++i;
                continue;
            }
            uint8_t message[3] = {running, first, 0};
            size_t length = MessageLength(running);
            size_t have = std::min(length - 1, count - i);
            for (size_t k = 1; k < have; ++k) message[1 + k] = bytes[i + k];
            if (have == length - 1) emit(message, length);
            i += have;
            continue;
        }
        size_t length = MessageLength(first);
        if (length == 0) {
            size_t end = i + 1;
            while (end < count && bytes[end] != 0xF7) ++end;
            length = std::min(end + 1, count) - i;
        }
        length = std::min(length, count - i);
        emit(bytes + i, length);
        if (first < 0xF0)
            running = first;
        else if (first < 0xF8)
            running = 0;
        i += length;
    }
}

}  // namespace platform::coremidi
