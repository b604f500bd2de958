// Cost of one oscillator module tick per render family with eight unison voices and the sub-oscillator on.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/SMidiMessage.h"

namespace {

// What the runs share: the engine with its wavetables attached, and one channel. The members
// depend on each other, so the destructor takes them down by hand in a fixed order.
struct SModuleRig {
    std::filesystem::path m_Root;
    std::unique_ptr<CMidiSynthEngine> m_pEngine;
    std::unique_ptr<CWaveTableManager> m_pManager;
    std::unique_ptr<CMidiChannel> m_pChannel;

    SModuleRig() {
        // The folders are redirected before the engine and the wavetable manager are made.
        m_Root = bench::PointFoldersAtTemp("mirovel-bench-oscillator-module");
        bench::PrepareEngineTables(44100);
        m_pEngine = std::make_unique<CMidiSynthEngine>();
        m_pManager = std::make_unique<CWaveTableManager>(m_pEngine.get());
        m_pEngine->SetWaveTables(m_pManager.get());
        m_pChannel = std::make_unique<CMidiChannel>(m_pEngine.get(), 44100, ePluginFormatAudioUnit);
        m_pChannel->SetEngineBufferSize(512, 64);
    }
    ~SModuleRig() {
        // The channel goes first because it was made from the engine. The engine then lets go of
        // the wavetables before their manager is freed, and the manager goes before the engine it
        // was built over.
        m_pChannel.reset();
        m_pEngine->SetWaveTables(nullptr);
        m_pManager.reset();
        m_pEngine.reset();
        bench::RemoveTempFolders(m_Root);
    }
};

// Built on the first call and kept until the program exits, so the setup cost is paid once and
// falls outside the timed loops.
SModuleRig& Rig() {
    static SModuleRig rig;
    return rig;
}

// range(0): modulation type (0 mix, 3 phase, 4 frequency); range(1): algorithm (0 plain,
// 5 three levels, 15 pulse, 7 bend). Items are samples x unison voices.
void BM_OscillatorModuleTick(benchmark::State& state) {
    SModuleRig& rig = Rig();
    CMidiChannel* channel = rig.m_pChannel.get();
    // This record belongs to the shared channel and keeps its values between runs, so each run
    // writes the modulation type and the algorithm again.
    SAdditiveWaveTableChunk& c = channel->GetChunk()->m_Layer.m_Oscillators[0];
    c.m_nWaveType = 3 << 7;
    // Choices sit above the low seven bits and count from zero: 7 << 7 = 896 is step 7, eight
    // voices.
    c.m_nUnisonVoices = 7 << 7;
    c.m_Volume.m_nValue = 12800;
    c.m_CoarseTune.m_nValue = 8192;
    c.m_FineTune.m_nValue = 8192;
    c.m_KeyTrackCentre.m_nValue = 7680;
    c.m_KeyTrackAmount.m_nValue = 16256;
    c.m_Tone.m_nValue = 12000;
    c.m_Phase.m_nValue = 5000;
    c.m_Detune.m_nValue = 3000;
    c.m_DriftAmount.m_nValue = 4000;
    c.m_DriftSpeed.m_nValue = 8192;
    c.m_UnisonWidth.m_nValue = 12000;
    c.m_SideVoiceVolume.m_nValue = 12000;
    c.m_SubVolume.m_nValue = 8000;
    c.m_SubSemitones.m_nValue = 8192;
    c.m_nModulationType = static_cast<int32_t>(state.range(0)) << 7;
    c.m_nAlgorithm = static_cast<int32_t>(state.range(1)) << 7;
    auto osc =
        std::make_unique<CAdditiveWaveTableSynth>(44100, rig.m_pEngine.get(), channel, channel->GetLayer(), nullptr);
    // Without a graph the oscillator reads the layer's record, filled once: nothing changes.
    channel->GetLayer()->RefreshModuleContext();
    osc->AttachVoiceContext(channel->GetLayer()->GetModuleContext());
    osc->SetSynthParameters(&c.m_Header);
    std::vector<float> out(2 * CAdditiveWaveTableSynth::kBufferFrames);
    osc->SetOutputBuffer(out.data(), false);
    SMidiMessage m{};
    // A note-on for key 57 at velocity 100. No note-off follows, so the key stays held through the
    // timed loop.
    m.status = 0x90;
    m.data.voice.NoteNumber = 57;
    m.data.voice.NoteVelocity = 100;
    osc->ProcessMidiMessage(m);
    // The settings stay fixed during the run, so these updates are done once here and the loop
    // times the rendering alone.
    osc->UpdateDiscreteParameters();
    osc->UpdateFunctionPointers();
    for (auto _ : state) {
        osc->ReSampleSynth();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * channel->GetBufferSize() * osc->GetLastWaveIndex());
}
// The first three pairs vary the modulation with the plain algorithm, the last three vary the
// algorithm without modulation. Each can thus be compared with {0, 0}, from which it differs in
// one choice at most.
BENCHMARK(BM_OscillatorModuleTick)->Args({0, 0})->Args({3, 0})->Args({4, 0})->Args({0, 5})->Args({0, 15})->Args({0, 7});

}  // namespace
