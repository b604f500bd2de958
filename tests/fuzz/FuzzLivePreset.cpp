// Loads arbitrary bytes as the host's saved state into a playing channel, renders a block with notes and saves the preset again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzLiveChannel.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "tests/engine/MidiPacketFixture.h"

using testpackets::Packet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CChannelInterface& channel = FuzzLiveChannel();
    channel.LoadPreset(data, static_cast<int>(size));

    // Whatever loaded must be inside the ranges the modules rely on.
    CComplexMidiSynthPreset* preset = channel.GetPreset();
    for (int i = 0; i < CComplexMidiSynthPreset::kNumberOfVisibleParameters; ++i) {
        if (preset->IsParameterDiscrete(i) || preset->GetModulateableParameter(i) == nullptr) continue;
        const int32_t cell = *preset->GetParameterAddress(i);
        if (cell < 0 || cell > 16384) std::abort();
    }

    // All voices off, then a chord, in one block; the sound must stay finite.
    std::vector<MidiPacket> packets = {Packet(0xB0, 123, 0, 0), Packet(0x90, 48, 100, 1), Packet(0x90, 60, 90, 2),
                                       Packet(0x90, 67, 127, 3), Packet(0x80, 60, 0, 40)};
    RenderFuzzBlock(packets);

    std::vector<unsigned char> saved;
    if (!channel.SavePreset(saved) || saved.size() < 56) std::abort();
    return 0;
}
