// Render-path costs of the modulatable parameter getters and the stereo mix routine.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CSIMDHelpers.h"
#include "foundation/CModulateableParameter.h"

namespace {

// Times three ways of reading a modulated parameter, with no routings and with up to four, and a
// stereo mix of 64 or 512 frames. SSources supplies 25 source values and the pointer array the
// getters take, and Fill attaches the routings. The pointers aim into the object's own values, so
// a copy would still point at the original.
struct SSources {
    float values[25];
    float* pointers[25];
    SSources() {
        for (int i = 0; i < 25; ++i) {
            values[i] = 0.1f + 0.03f * static_cast<float>(i);
            pointers[i] = &values[i];
        }
    }
};

// A parameter with n routings, alternating additive and scaling, every other one shaped by a curve.
void Fill(CModulateableParameter& p, int n) {
    p.m_nValue = 9000;
    for (int i = 0; i < n; ++i) {
        // Even routings get 8 << 10 = 8192, odd ones their index modulo 16: routing 1 gets 1024,
        // routing 3 gets 3072.
        const int16_t curve = static_cast<int16_t>((i % 2 == 0 ? 8 : i % 16) << 10);
        p.InsertModulation(i, static_cast<int16_t>(6000 + 700 * i), static_cast<int16_t>((i + 1) * 128), 0, curve,
                           i % 2 == 0 ? 128 : 0);
    }
}

void BM_GetValue(benchmark::State& state) {
    CSynthTables::InitializeStaticTables();
    SSources sources;
    CModulateableParameter p;
    Fill(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.GetValue(sources.pointers));
        // Changing a source between reads keeps the result from being computed once and reused.
        // 1e-7 is about seven float steps at the starting 0.13, so the addition is not rounded
        // away.
        sources.values[1] += 1e-7f;
    }
}
BENCHMARK(BM_GetValue)->Arg(0)->Arg(1)->Arg(4);

void BM_GetIntValueClipped(benchmark::State& state) {
    CSynthTables::InitializeStaticTables();
    SSources sources;
    CModulateableParameter p;
    Fill(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.GetIntValueClipped(sources.pointers));
        sources.values[1] += 1e-7f;
    }
}
BENCHMARK(BM_GetIntValueClipped)->Arg(0)->Arg(4);

void BM_GetValueFromTable(benchmark::State& state) {
    CSynthTables::InitializeStaticTables();
    SSources sources;
    CModulateableParameter p;
    Fill(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.GetValue(sources.pointers, CSynthTables::VolumeTable));
        sources.values[1] += 1e-7f;
    }
}
BENCHMARK(BM_GetValueFromTable)->Arg(0)->Arg(4);

void BM_MixInputsIntoOutput(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> inL(frames, 0.25f), inR(frames, -0.25f), outL(frames), outR(frames);
    bool add = false;
    for (auto _ : state) {
        CSIMDHelpers::MixInputsIntoOutput(inL.data(), inR.data(), 0.2f, 0.8f, outL.data(), outR.data(), frames, add);
        benchmark::ClobberMemory();
        // Alternating the flag makes the reported time an average over both modes.
        add = !add;
    }
    // A left and right pair counts as one item.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MixInputsIntoOutput)->Arg(64)->Arg(512);

}  // namespace
