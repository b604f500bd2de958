// Imports arbitrary bytes as a MIDI-learn file into a playing channel, as the editor does, then
// moves every mapped controller and checks that the sound stays finite.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzLiveChannel.h"
#include "editor/MidiLearnText.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/generated/ParameterNames.h"
#include "tests/engine/MidiPacketFixture.h"

using testpackets::Packet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    CChannelInterface& channel = FuzzLiveChannel();
    CEngineInterface& engine = *EngineInterface(&FuzzLiveEngine());
    std::vector<SMidiLearnMapping> mappings;
    if (!ParseMidiLearnText(std::string(reinterpret_cast<const char*>(data), size), mappings)) return 0;
    for (const SMidiLearnMapping& m : mappings) {
        if (m.parameter < 0 || m.parameter >= ParameterIndex::kNumberOfVisible || m.controller < 1 ||
            m.controller > 131 || m.channel < 0 || m.channel > 15)
            std::abort();
    }
    // The import's own step: the old global mappings leave, the new ones come in.
    (void)ReplaceGlobalMidiMappings(engine, LivePresetInterface(channel.GetPreset()), mappings);
    for (int i = 0; i < engine.GetNumberOfGlobalMidiMappings(); ++i) {
        int16_t controller = 0, parameter = -1, midiChannel = 0;
        if (!engine.GetGlobalMidiMapping(i, &controller, &parameter, &midiChannel)) std::abort();
    }
    if (engine.GetNumberOfGlobalMidiMappings() > static_cast<int>(mappings.size())) std::abort();
    // A note, then each mapping's controller to its ends, a block at a time.
    std::vector<MidiPacket> packets = {Packet(0xB0, 120, 0, 0), Packet(0x90, 60, 100, 1)};
    for (size_t i = 0; i <= mappings.size() && i < 64; ++i) {
        if (i < mappings.size()) {
            const uint8_t status = static_cast<uint8_t>(0xB0 | mappings[i].channel);
            const uint8_t controller = static_cast<uint8_t>(mappings[i].controller & 0x7F);
            packets.push_back(Packet(status, controller, 127, 2));
            packets.push_back(Packet(status, controller, 0, 30));
        }
        RenderFuzzBlock(packets);
        packets.clear();
    }
    return 0;
}
