// Plays arbitrary bytes as MIDI input to a playing channel: four bytes a message (frame offset,
// status, two data bytes), up to 64 messages a block, and checks that the sound stays finite.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzLiveChannel.h"
#include "tests/engine/MidiPacketFixture.h"

using testpackets::Packet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    FuzzLiveChannel();
    // Each input starts from silence: all sound off and the controllers reset on every channel.
    std::vector<MidiPacket> packets;
    for (uint8_t c = 0; c < 16; ++c) {
        packets.push_back(Packet(static_cast<uint8_t>(0xB0 | c), 120, 0, 0));
        packets.push_back(Packet(static_cast<uint8_t>(0xB0 | c), 121, 0, 0));
    }
    size_t next = 0;
    do {
        for (; next + 4 <= size && packets.size() < 64; next += 4)
            packets.push_back(Packet(data[next + 1], data[next + 2], data[next + 3], data[next] % (kFuzzBlock + 8)));
        // A host hands a block's messages in time order.
        std::stable_sort(packets.begin(), packets.end(),
                         [](const MidiPacket& a, const MidiPacket& b) { return a.sampleOffset < b.sampleOffset; });
        RenderFuzzBlock(packets);
        packets.clear();
    } while (next + 4 <= size);
    // A few blocks more with no input: releases and effect tails stay finite too.
    for (int block = 0; block < 4; ++block) RenderFuzzBlock(packets);
    return 0;
}
