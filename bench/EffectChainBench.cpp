// One tick of the layer's output stage alone, with the distortion, and with a chain of five effects: distortion, lo-fi, four-band equaliser, reverb and compressor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/BenchEnvironment.h"
#include "engine/CChannelInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/EngineStructures.h"

namespace {

// Ticks of a chain of the effects in slots (0 for none); range(0): tick length in frames.
void RunChain(benchmark::State& state, const int32_t (&slots)[6]) {
    const int tick = static_cast<int>(state.range(0));
    bench::PrepareEngineTables(44100);
    auto engine = std::make_unique<CMidiSynthEngine>();
    auto channel = NewChannel(engine.get(), 44100, ePluginFormatAudioUnit);
    auto layer = std::make_unique<SComplexMidiSynthLayerChunk>();
    SComplexMidiSynthLayerChunk& r = *layer;
    int length = 0;
    // A slot holds its effect's number times 128, so a value of 128 or more counts as a filled
    // one. The slots 128, 256, 640, 1280, 1408 and 0 give a length of 5, six zeros give 0.
    for (int s = 0; s < 6; ++s) {
        r.m_nEffectSlots[s] = slots[s];
        length += slots[s] >= 128 ? 1 : 0;
    }
    // Every effect gets its settings whatever the slots hold, so the distortion runs with the same
    // values alone and in the chain of five.
    r.m_Distortion.m_Mix.m_nValue = 8000;
    r.m_Distortion.m_Drive.m_nValue = 6000;
    r.m_Distortion.m_EnvelopeAmount.m_nValue = 4000;
    r.m_LoFi.m_Mix.m_nValue = 8000;
    r.m_LoFi.m_Hold.m_nValue = 3000;
    r.m_LoFi.m_BitDepth.m_nValue = 12000;
    r.m_LoFi.m_Cutoff.m_nValue = 12000;
    r.m_EQ4.m_nHighPassOn = 1;
    r.m_EQ4.m_nHighPassSlope = 3 * 128;
    r.m_EQ4.m_nLowPassOn = 1;
    r.m_EQ4.m_nLowPassSlope = 1 * 128;
    r.m_EQ4.m_LowPassCutoff.m_nValue = 14000;
    r.m_EQ4.m_HighPassCutoff.m_nValue = 2000;
    r.m_Reverb.m_Mix.m_nValue = 6000;
    r.m_Reverb.m_Size.m_nValue = 10000;
    r.m_Reverb.m_Decay.m_nValue = 9000;
    r.m_Reverb.m_Balance.m_nValue = 8000;
    r.m_Reverb.m_nDensity = 10000;
    r.m_Reverb.m_nModulationDepth = 6000;
    r.m_Reverb.m_nModulationRate = 40 * 128;
    r.m_Compressor.m_Ratio.m_nValue = 8000;
    r.m_Compressor.m_MakeUpGain.m_nValue = 8192;
    // The chain is handed plain pointers into the channel and the layer. Being declared last of
    // these, it is destroyed first, before what it points to.
    auto chain = std::make_unique<CLayerEffectChain>(44100, channel->GetMidiChannel(), nullptr, layer.get());
    chain->StartPlayback(true);
    std::unique_ptr<float[]> left(new float[static_cast<size_t>(tick)]);
    std::unique_ptr<float[]> right(new float[static_cast<size_t>(tick)]);
    double phase = 0.0;
    for (auto _ : state) {
        float* mixL = chain->GetVoiceMixLeft();
        float* mixR = chain->GetVoiceMixRight();
        // The sine is written inside the timed loop, so its cost is part of every figure and equal
        // at equal tick lengths. The phase runs on from tick to tick, which keeps the tone free of
        // jumps; 0.05 radians a frame is about 351 Hz at 44.1 kHz.
        for (int k = 0; k < tick; ++k) {
            mixL[k] = static_cast<float>(0.5 * std::sin(phase));
            mixR[k] = mixL[k];
            phase += 0.05;
        }
        chain->UpdateChain();
        chain->ProcessFX(left.get(), right.get(), true, false, tick);
        benchmark::DoNotOptimize(left.get());
        benchmark::ClobberMemory();
    }
    // Checked after the loop, so that a chain of another length than the slots ask for is reported
    // as an error and not as a cheaper figure.
    if (chain->GetChainLength() != length) state.SkipWithError("the chain does not hold its effects");
    // Items are frames, so the reported rate is frames per second and compares across tick
    // lengths.
    state.SetItemsProcessed(state.iterations() * tick);
}

void BM_FiveEffectChain(benchmark::State& state) {
    RunChain(state, {1 * 128, 2 * 128, 5 * 128, 10 * 128, 11 * 128, 0});
}

// The output stage alone: the default sound's whole chain.
void BM_OutputStage(benchmark::State& state) { RunChain(state, {0, 0, 0, 0, 0, 0}); }

void BM_Distortion(benchmark::State& state) { RunChain(state, {1 * 128, 0, 0, 0, 0, 0}); }

}  // namespace

BENCHMARK(BM_FiveEffectChain)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_OutputStage)->Arg(64)->Arg(512);
BENCHMARK(BM_Distortion)->Arg(64)->Arg(512);
