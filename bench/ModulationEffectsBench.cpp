// One block of each modulation and time effect: echo, tremolo, chorus, phaser, reverb, ensemble and vocoder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/filters_effects/CChorus.h"
#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/CPhaserEffect.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/CStereoVocoder.h"
#include "dsp/filters_effects/CTremolo.h"
#include "engine/CChannelInterface.h"
#include "engine/CChorusLFO.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CPhaserLFO.h"
#include "engine/CTremoloLFO.h"
#include "foundation/EngineStructures.h"

namespace {

// The engine tables, the channel, the LFOs and the effects are all built for this one rate, so a
// change here moves them together.
constexpr int kRate = 44100;

// The engine, a channel and a layer record with the effects' settings in mid positions.
struct SBenchSetup {
    // The order matters: members are destroyed from the last to the first, so the channel goes
    // before the engine it was made from.
    std::unique_ptr<CMidiSynthEngine> engine;
    std::unique_ptr<CChannelInterface> channel;
    std::unique_ptr<SComplexMidiSynthLayerChunk> layer;

    SBenchSetup() {
        // The tables are prepared for the rate before the engine and the channel are made.
        bench::PrepareEngineTables(kRate);
        engine = std::make_unique<CMidiSynthEngine>();
        channel = NewChannel(engine.get(), kRate, ePluginFormatAudioUnit);
        layer = std::make_unique<SComplexMidiSynthLayerChunk>();
        SComplexMidiSynthLayerChunk& r = *layer;
        // Tremolo and reverb have no settings in this list. The reverb benchmarks write theirs in
        // their own lambdas, and the tremolo runs on the record's initial values.
        r.m_Echo.m_Mix.m_nValue = 8000;
        r.m_Echo.m_LeftTime.m_nValue = 3000;
        r.m_Echo.m_RightTime.m_nValue = 4000;
        r.m_Echo.m_Feedback.m_nValue = 11000;
        r.m_Echo.m_Width.m_nValue = 12000;
        r.m_Echo.m_Centre.m_nValue = 8192;
        r.m_Chorus.m_Mix.m_nValue = 8000;
        r.m_Chorus.m_LeftDelay.m_nValue = 6000;
        r.m_Chorus.m_RightDelay.m_nValue = 7000;
        r.m_Chorus.m_Feedback.m_nValue = 10000;
        r.m_Chorus.m_Width.m_nValue = 16256;
        r.m_Chorus.m_Centre.m_nValue = 8192;
        r.m_Phaser.m_Mix.m_nValue = 8000;
        r.m_Phaser.m_Frequency.m_nValue = 6000;
        r.m_Phaser.m_Spread.m_nValue = 8000;
        r.m_Phaser.m_Feedback.m_nValue = 12000;
        r.m_Phaser.m_nSweepRange = 8000;
        // Choices are stored in steps of 128, so 3 * 128 = 384 is step 3, the setting that
        // BM_Phaser16Stages measures. The ensemble's voices below are written the same way, 6 *
        // 128 = 768.
        r.m_Phaser.m_nStages = 3 * 128;
        r.m_Ensemble.m_Mix.m_nValue = 8000;
        r.m_Ensemble.m_Delay.m_nValue = 3000;
        r.m_Ensemble.m_Spacing.m_nValue = 2000;
        r.m_Ensemble.m_LFO1DelayDepth.m_nValue = 6000;
        r.m_Ensemble.m_LFO1Rate.m_nValue = 6000;
        r.m_Ensemble.m_Width.m_nValue = 16256;
        r.m_Ensemble.m_Centre.m_nValue = 8192;
        r.m_Ensemble.m_nVoices = 6 * 128;
        r.m_Ensemble.m_nFiltersOn = 1;
        r.m_Vocoder.m_Amount.m_nValue = 12000;
        r.m_Vocoder.m_OutputGain.m_nValue = 8192;
        r.m_Vocoder.m_Bandwidth.m_nValue = 8000;
        r.m_Vocoder.m_Shift.m_nValue = 8192;
        // Each band gets the same level, 64 * 128 = 8192, so none is left at zero.
        for (int32_t& level : r.m_Vocoder.m_nBandLevels) level = 64 * 128;
    }
};

// An effect's LFO as the layer's effect chain makes it.
template <typename Lfo>
std::unique_ptr<IEffectLFO> ChainLFO(SBenchSetup& s) {
    // The LFO is given the setup's engine and MIDI channel, so the setup has to outlive the effect
    // that takes the LFO over.
    return std::make_unique<Lfo>(static_cast<long>(kRate), s.engine.get(), s.channel->GetMidiChannel());
}

// Times one effect on a setup of its own. make may first change the layer record and then returns
// a new effect, which this function owns. Because the setup is built afresh for each run, a change
// such as ping-pong never reaches another benchmark.
template <typename Make>
void RunBlocks(benchmark::State& state, Make make) {
    const int block = static_cast<int>(state.range(0));
    SBenchSetup setup;
    // Declared after setup, so the effect is destroyed first, while the record, the render context
    // and the engine it was given still exist.
    std::unique_ptr<CEffect> effect(make(setup));
    effect->PrepareMemory();  // as a slot that selects it would
    effect->Reset(true);
    std::vector<float> inL(static_cast<size_t>(block)), inR(static_cast<size_t>(block));
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    // The input is computed once, outside the timed loop. At 0.05 radians a frame the left side is
    // a sine of about 351 Hz at 44100 Hz, and the right is 1.3 times as high and a little quieter,
    // so the two sides differ.
    for (int k = 0; k < block; ++k) {
        const double phase = 0.05 * k;
        inL[static_cast<size_t>(k)] = static_cast<float>(0.5 * std::sin(phase));
        inR[static_cast<size_t>(k)] = static_cast<float>(0.4 * std::sin(1.3 * phase));
    }
    // The same input block is fed again on each pass and the effect is not reset in between, so
    // its state runs on from block to block.
    for (auto _ : state) {
        effect->ProcessStereo(inL.data(), inR.data(), outL.data(), outR.data(), block);
        // The output is never read, so these two calls keep the compiler from dropping the writes
        // to it.
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    // An item is one stereo frame, which makes the rates for 64 and 512 frames directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_Echo(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CEcho(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Echo);
    });
}

void BM_EchoPingPong(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        // Set before the constructor runs, so the effect starts out with ping-pong on.
        s.layer->m_Echo.m_nPingPong = 1;
        return new CEcho(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Echo);
    });
}

void BM_Tremolo(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CTremolo(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Tremolo,
                            ChainLFO<CTremoloLFO>(s));
    });
}

void BM_Chorus(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CChorus(CChorus::kDefaultLength, kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Chorus,
                           ChainLFO<CChorusLFO>(s));
    });
}

void BM_Reverb(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        // The shared setup leaves the reverb's mix alone, so it is raised here before the reverb
        // is made.
        s.layer->m_Reverb.m_Mix.m_nValue = 8000;
        return new CReverb(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Reverb);
    });
}

// The pads' hall: a 4 s decay keeps the late network at its full length.
void BM_ReverbLongDecay(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        s.layer->m_Reverb.m_Mix.m_nValue = 8000;
        s.layer->m_Reverb.m_Decay.m_nValue = 13020;
        return new CReverb(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Reverb);
    });
}

void BM_Phaser16Stages(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CPhaserEffect(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Phaser,
                                 ChainLFO<CPhaserLFO>(s));
    });
}

void BM_EnsembleEightVoices(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CEnsembleEffect(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Ensemble);
    });
}

void BM_Vocoder(benchmark::State& state) {
    RunBlocks(state, [](SBenchSetup& s) {
        return new CStereoVocoder(kRate, s.channel->GetRenderContext(), nullptr, &s.layer->m_Vocoder);
    });
}

}  // namespace

// A block of 512 frames does the work of eight blocks of 64 in one call, so a lower item rate at
// 64 shows the cost that each call adds.
BENCHMARK(BM_Echo)->Arg(64)->Arg(512);
BENCHMARK(BM_EchoPingPong)->Arg(64)->Arg(512);
BENCHMARK(BM_Tremolo)->Arg(64)->Arg(512);
BENCHMARK(BM_Chorus)->Arg(64)->Arg(512);
BENCHMARK(BM_Phaser16Stages)->Arg(64)->Arg(512);
BENCHMARK(BM_Reverb)->Arg(64)->Arg(512);
BENCHMARK(BM_ReverbLongDecay)->Arg(64);
BENCHMARK(BM_EnsembleEightVoices)->Arg(64)->Arg(512);
BENCHMARK(BM_Vocoder)->Arg(64)->Arg(512);
