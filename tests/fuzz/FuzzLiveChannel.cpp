// A playing channel for the fuzz targets that drive one: an engine with its tables, models and
// waveform manager in the scratch folders, and one started channel.
#include "FuzzLiveChannel.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "FuzzEngineFolders.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CChannelInterface.h"
#include "engine/CEnginePresetServices.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"

namespace {

// Holds one engine, its waveform manager, the preset services and one channel, built together by
// Synth() on first use and kept for the whole process. Both accessors go through Synth(), and
// RenderFuzzBlock drives the channel they share. One input therefore plays into the channel as the
// inputs before it left it.
struct SFuzzSynth {
    std::unique_ptr<CMidiSynthEngine> engine;
    std::unique_ptr<CWaveTableManager> waveforms;
    CEnginePresetServices services;
    std::unique_ptr<CChannelInterface> channel;
};

// The object is never deleted, so its address stays valid and no engine destructor runs at exit.
// Any setup step that is checked and fails aborts the process, so callers never get a half-built
// channel.
SFuzzSynth& Synth() {
    static SFuzzSynth* synth = nullptr;
    if (synth != nullptr) return *synth;
    synth = new SFuzzSynth();
    SetUpFuzzEngineFolders();

    synth->engine = std::make_unique<CMidiSynthEngine>();
    CMidiSynthEngine& engine = *synth->engine;
    CMidiSynthEngine::InitializeStaticTables();
    CMidiSynthEngine::CalculateEnvelopeDurations(kFuzzRate, 1.0f, 11000.0f);
    CMidiSynthEngine::CalculateFilterTables(kFuzzRate, 20000.0f, 0.5f, 200.0f, 32);
    engine.LoadSubphattyEnvelope();
    engine.LoadProphet6Envelope();
    engine.LoadOberheim6Envelope();
    char cache[512] = "";
    // The cache folder is created before the waveform manager is constructed.
    CMidiSynthEngine::GetPath(cache, 511, eSettingCacheFolder);
    CFileHelpers::CreateFolder(cache);
    synth->waveforms = std::make_unique<CWaveTableManager>(&engine);
    engine.SetWaveTables(synth->waveforms.get());
    if (CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
            MIROVEL_SOURCE_DIR "/resources/OtherResources/ParameterMetadata.xml", nullptr) != 1) {
        std::abort();
    }
    CComplexMidiSynthPreset::InitializeParameterMetadata();
    synth->services.SetEngine(&engine);
    // Registered by address, which holds because the synth outlives every caller.
    CPresetEngineServices::Register(&synth->services);

    synth->channel = NewChannel(&engine, kFuzzRate, ePluginFormatAudioUnit);
    // A fixed seed gives each process the same random start, which helps a failing input to fail
    // again.
    synth->channel->GetRenderContext()->SetRandomSeed(12345u);
    synth->channel->StartPlayback(true, true, true);
    if (!synth->channel->SetEngineBufferSize(kFuzzBlock, kFuzzBlock)) std::abort();
    return *synth;
}

}  // namespace

CChannelInterface& FuzzLiveChannel() { return *Synth().channel; }

CMidiSynthEngine& FuzzLiveEngine() { return *Synth().engine; }

void RenderFuzzBlock(std::vector<MidiPacket>& packets) {
    float left[kFuzzBlock], right[kFuzzBlock];
    // An empty vector is passed as null with a count of 0.
    if (!FuzzLiveChannel().ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                             static_cast<int>(packets.size()), nullptr, nullptr, left,
                                                             right, kFuzzBlock))
        std::abort();
    // isfinite is false for NaN and for both infinities, so a single bad sample in either channel
    // stops the process.
    for (int i = 0; i < kFuzzBlock; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
}
