// Loads arbitrary bytes as the host's saved state into a playing channel, renders a block with notes and saves the preset again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzEngineFolders.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CEnginePresetServices.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/MidiPacket.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "tests/engine/MidiPacketFixture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 64;

using testpackets::Packet;

struct SFuzzSynth {
    std::unique_ptr<CMidiSynthEngine> engine;
    std::unique_ptr<CWaveTableManager> waveforms;
    CEnginePresetServices services;
    std::unique_ptr<CMidiChannel> channel;
};

// An engine with its tables, models and waveform manager in a scratch folder, and one started
// channel, built once per process.
SFuzzSynth& Synth() {
    static SFuzzSynth* synth = nullptr;
    if (synth != nullptr) return *synth;
    synth = new SFuzzSynth();
    SetUpFuzzEngineFolders();

    synth->engine = std::make_unique<CMidiSynthEngine>();
    CMidiSynthEngine& engine = *synth->engine;
    CMidiSynthEngine::InitializeStaticTables();
    CMidiSynthEngine::CalculateEnvelopeDurations(kRate, 1.0f, 11000.0f);
    CMidiSynthEngine::CalculateFilterTables(kRate, 20000.0f, 0.5f, 200.0f, 32);
    engine.LoadSubphattyEnvelope();
    engine.LoadProphet6Envelope();
    engine.LoadOberheim6Envelope();
    char cache[512] = "";
    CMidiSynthEngine::GetPath(cache, 511, eSettingCacheFolder);
    CFileHelpers::CreateFolder(cache);
    synth->waveforms = std::make_unique<CWaveTableManager>(&engine);
    CMidiSynthEngine::m_pWaveTableManager = synth->waveforms.get();
    if (CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
            MIROVEL_SOURCE_DIR "/resources/OtherResources/ParameterMetadata.xml", nullptr) != 1) {
        std::abort();
    }
    CComplexMidiSynthPreset::InitializeParameterMetadata();
    synth->services.SetEngine(&engine);
    CPresetEngineServices::Register(&synth->services);

    synth->channel = std::make_unique<CMidiChannel>(&engine, kRate, ePluginFormatAudioUnit);
    synth->channel->SetRandomSeed(12345u);
    synth->channel->StartPlayback(true, true, true);
    if (!synth->channel->SetEngineBufferSize(kBlock, kBlock)) std::abort();
    return *synth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SFuzzSynth& synth = Synth();
    CMidiChannel& channel = *synth.channel;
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
    float left[kBlock], right[kBlock];
    if (!channel.ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()), nullptr, nullptr,
                                                   left, right, kBlock)) {
        std::abort();
    }
    for (int i = 0; i < kBlock; ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
    }

    unsigned char* saved = nullptr;
    int length = 0;
    if (!channel.SavePreset(&saved, &length) || saved == nullptr || length < 56) std::abort();
    return 0;
}
