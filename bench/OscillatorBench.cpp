// Cost of the oscillator's sample loops per render family: one unison voice's block (phases, two-point reads, gain and pan stage).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"
#include "engine/CMidiSynthEngine.h"

namespace {

// The built-in waveforms of a manager over an engine whose folders live in a temporary folder.
struct SWaveforms {
    std::filesystem::path m_Root;
    std::unique_ptr<CMidiSynthEngine> m_pEngine;
    std::unique_ptr<CWaveTableManager> m_pManager;

    SWaveforms() {
        m_Root = bench::PointFoldersAtTemp("mirovel-bench-oscillator");
        CMidiSynthEngine::InitializeStaticTables();
        m_pEngine = std::make_unique<CMidiSynthEngine>();
        m_pManager = std::make_unique<CWaveTableManager>(m_pEngine.get());
    }
    ~SWaveforms() {
        m_pManager.reset();
        m_pEngine.reset();
        bench::RemoveTempFolders(m_Root);
    }
};

SWaveforms& Waveforms() {
    static SWaveforms waveforms;
    return waveforms;
}

constexpr int kBlock = 64;

// One voice of a sawtooth at note 57 (220 Hz) for a tick of 64 frames; range(0) is the
// family: 0 plain, 1 frequency modulation, 2 phase modulation, 3 wavetable (two frames
// crossfaded, position moving), 4 pulse, 5 three levels moving.
void BM_OscillatorVoice(benchmark::State& state) {
    const int family = static_cast<int>(state.range(0));
    CWaveTableManager& manager = *Waveforms().m_pManager;
    const CPeriodicWaveTable* saw = manager.GetWavetable(3);
    const float* frames[3] = {manager.GetWavetable(0)->m_pLevels, saw->m_pLevels, saw->m_pLevels};
    std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames);
    std::vector<float> samples(kBlock + 1), out(2 * kBlock), sub(kBlock);
    for (int f = 0; f < kBlock; ++f) sub[static_cast<size_t>(f)] = 1.0f + 0.5f * std::sin(0.1f * f);
    const float s = 220.0f * 2048.0f / 44100.0f;
    const float e = saw->m_fInverseInterval * 17.31234f * std::log(s);
    int runtime = 0, l1 = 0, l2 = 0, l3 = 0, wave = 3;
    float g1 = 1, g2 = 1, g3 = 1;
    const int algorithm = family == 4 ? 15 : (family == 5 ? 5 : 0);
    CDSPHelpers::GetAlgorithmDetails(3, wave, algorithm, 0.8f, 0.4f, e, runtime, l1, l2, l3, g1, g2, g3, 0.0f);
    uint32_t phase = 0;
    int flip = 0;
    for (auto _ : state) {
        SOscillatorReadBlock b;
        b.m_nCount = kBlock;
        b.m_nRampLength = kBlock;
        b.m_nPhase = phase;
        b.m_nIncrement = static_cast<int32_t>(s * 65536.0f);
        b.m_nIncrementStep = 3;
        b.m_nRuntime = runtime;
        b.m_nLevel[0] = l1;
        b.m_nLevel[1] = l2;
        b.m_nLevel[2] = l3;
        b.m_fGain[0] = g1;
        b.m_fGain[1] = g2;
        b.m_fGain[2] = g3;
        b.m_nPulseOffset0 = b.m_nPulseOffset1 = 1 << 25;
        b.m_pLevels = saw->m_pLevels;
        if (family == 5) {
            b.m_nPrevLevel[1] = l2 + (flip ? 4096 : -4096);
            b.m_nPrevLevel[2] = l3 + 2048;
        }
        if (family == 1) {
            b.m_nModulation = 1;
            b.m_pModulation = sub.data();
            b.m_fIncrement0 = b.m_fIncrement1 = s * 65536.0f;
        } else if (family == 2) {
            b.m_nModulation = 2;
            b.m_pModulation = sub.data();
        } else if (family == 3) {
            b.m_pFrameLevels = frames;
            b.m_nPosition0 = flip ? 4000 : 12000;
            b.m_nPosition1 = flip ? 12000 : 4000;
        }
        samples[0] = samples[kBlock];
        COscillatorKernels::RenderSamples(b, phases.data(), samples.data() + 1);
        COscillatorKernels::MixStereo(out.data(), samples.data(), kBlock, 0.3f, 0.001f, 0.7f, -0.001f, true);
        phase = b.m_nPhase;
        flip ^= 1;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_OscillatorVoice)->DenseRange(0, 5);

// The unison voices' common block: a held level read and mixed into the stereo target in one
// pass (RenderMixStereo), range(0) voices of a sawtooth a little apart, as a pad's unison plays;
// range(1) 1 takes the widest form this build and processor run, 0 the AVX2 one; range(2) 1 reads a wavetable's two frames
// instead, the position moving between them as a wavetable pad's LFO moves it, 2 and 3 two and three held levels
// of the table, as the tone-difference and three-level algorithms read them.
void BM_OscillatorHeldMix(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const simdforms::CScopedForm inForce(state.range(1) != 0 ? simdforms::MachineForm() : eSimdForm::kAvx2);
    const int read = static_cast<int>(state.range(2));
    const bool wavetable = read == 1;
    const int algorithm = read == 2 ? 1 : (read == 3 ? 5 : 0);
    CWaveTableManager& manager = *Waveforms().m_pManager;
    const CPeriodicWaveTable* saw = manager.GetWavetable(3);
    const float* frames[2] = {manager.GetWavetable(0)->m_pLevels, saw->m_pLevels};
    int flip = 0;
    std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames + 1);
    std::vector<float> samples(COscillatorKernels::kMaxFrames + 1), out(2 * kBlock), held(voices);
    std::vector<uint32_t> phase(voices);
    int32_t level = 0, runtime = 0, l1 = 0, l3 = 0;
    float g1 = 1, g2 = 1, g3 = 1;
    {
        const float s = 220.0f * 2048.0f / 44100.0f;
        const float e = saw->m_fInverseInterval * 17.31234f * std::log(s);
        int wave = 3;
        CDSPHelpers::GetAlgorithmDetails(3, wave, algorithm, 0.8f, 0.4f, e, runtime, l1, level, l3, g1, g2, g3, 0.0f);
    }
    for (auto _ : state) {
        for (int v = 0; v < voices; ++v) {
            SOscillatorReadBlock b;
            b.m_nCount = kBlock;
            b.m_nRampLength = kBlock;
            b.m_nPhase = phase[static_cast<size_t>(v)];
            b.m_nIncrement = static_cast<int32_t>((220.0f + 0.7f * v) * 2048.0f / 44100.0f * 65536.0f);
            b.m_nRuntime = runtime;
            b.m_nLevel[0] = l1;
            b.m_nLevel[1] = level;
            b.m_nLevel[2] = l3;
            b.m_fGain[0] = g1;
            b.m_fGain[1] = g2;
            b.m_fGain[2] = g3;
            b.m_pLevels = saw->m_pLevels;
            if (wavetable) {
                b.m_pFrameLevels = frames;
                b.m_nPosition0 = flip ? 4000 : 4100;
                b.m_nPosition1 = flip ? 4100 : 4000;
            }
            COscillatorKernels::RenderMixStereo(b, phases.data(), samples.data(), held[static_cast<size_t>(v)],
                                                out.data(), kBlock, 0.3f, 0.001f, 0.7f, -0.001f, v > 0);
            phase[static_cast<size_t>(v)] = b.m_nPhase;
        }
        flip ^= 1;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * voices);
}
BENCHMARK(BM_OscillatorHeldMix)->ArgsProduct({{1, 5, 16}, {0, 1}, {0, 1, 2, 3}});

}  // namespace
