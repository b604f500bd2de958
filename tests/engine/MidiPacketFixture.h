// MIDI packets as a host hands them to a channel, for tests and fuzz targets.
#pragma once

#include <cstdint>

#include "engine/MidiPacket.h"

namespace testpackets {

inline MidiPacket Packet(uint8_t status, uint8_t d1, uint8_t d2, uint32_t offset = 0) {
    MidiPacket p{};
    p.sampleOffset = offset;
    p.status = status;
    p.data1 = d1;
    p.data2 = d2;
    return p;
}

}  // namespace testpackets
