// Render cost per stereo frame of each zero-delay filter model and of the Butterworth cascades.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CButterworthCascade.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/oscillators/CDownSampler.h"

namespace {

// Frames per block in the filter and cascade runs. A multiple of four, as the cascade's noise is
// sized at one value per four frames.
constexpr int kFrames = 64;

using Routine = void (*)(const SZeroDelayFilterBlock&, bool);
using GroupRoutine = void (*)(const SZeroDelayFilterBlock* const*, const bool*, int);

struct SBenchTables {
    SBenchTables() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
    }
};

// The tables are built on the first call and kept for the whole process. Each benchmark that needs
// them calls this before its timed loop, so building them is never timed.
const SBenchTables& Tables() {
    static SBenchTables tables;
    return tables;
}

// Positive noise far below hearing yet well above the denormal range, the same on every run
// because the generator starts at 1.
std::vector<float> TinyNoise(int count) {
    std::vector<float> v(static_cast<size_t>(count));
    uint32_t x = 1;
    for (float& f : v) {
        x = x * 1234567u + 890123u;
        // The fixed bits set a biased exponent of 60 and a clear sign, the random ones only the
        // top seven mantissa bits, so each value lies from 2^-67 up to just under 2^-66. The first
        // x is 2124690 (0x206B92), which keeps 0x200000 and gives 1.25 * 2^-67, about 8.5e-21.
        const uint32_t bits = (x & 0x7F0000u) | 0x1E000000u;
        std::memcpy(&f, &bits, sizeof f);
    }
    return v;
}

// One block of a sawtooth through the model with the cutoff sweeping up and down (or held), at
// moderate resonance and saturation: the work of a playing voice filter. With a group routine,
// groupSize such voices (each with its own states and output) run side by side; the figure stays
// per voice and stereo frame.
void RunModel(benchmark::State& state, Routine routine, int subMode, int poles, GroupRoutine group = nullptr,
              int groupSize = 1, bool held = false) {
    Tables();
    constexpr int kVoices = 16;
    // The input is interleaved stereo and shared by all voices. The output has a stretch of 128
    // floats for each of the 16 voices, so no voice writes over another's.
    std::vector<float> in(2 * kFrames), out(2 * kFrames * kVoices);
    for (int j = 0; j < kFrames; ++j) {
        // The sawtooth climbs from -1 to 1 over 37 frames, with both sides alike.
        in[2 * j] = in[2 * j + 1] = static_cast<float>(j % 37) / 18.0f - 1.0f;
    }
    const std::vector<float> noise = TinyNoise(2 * kFrames);
    float left[kVoices][4] = {}, right[kVoices][4] = {};
    // This block serves the single routine directly and is the pattern for the voices' blocks.
    // Whatever the voices share must be set before the loop that copies it; a field set later
    // reaches only the single run.
    SZeroDelayFilterBlock b;
    b.m_pInput = in.data();
    b.m_pOutput = out.data();
    b.m_pDenormalNoise = noise.data();
    b.m_nFrames = kFrames;
    b.m_fGainStart = 1.0f;
    b.m_fResonance = 0.6f;
    b.m_fSaturation = 0.3f;
    b.m_fDrive = 2.0f;
    b.m_nSubMode = subMode;
    b.m_nPoles = poles;
    b.m_pTangent = CSynthTables::ZDFTangentTable.Get() + 3072;
    b.m_pTangent2 = CSynthTables::ZDFTangentTable2.Get() + 3072;
    b.m_pTangentG2 = CSynthTables::ZDFTangentTableG2.Get() + 3072;
    b.m_pTangentG3 = CSynthTables::ZDFTangentTableG3.Get() + 3072;
    b.m_pTangentG4 = CSynthTables::ZDFTangentTableG4.Get() + 3072;
    b.m_pResonanceScaling = CSynthTables::ZDFResonanceScalingTable.Get() + 3456;
    b.m_pResonanceTable = CSynthTables::ResonanceScalingTableOne.Get();
    b.m_pTanH = CSynthTables::TanHTable;
    b.m_pTanHAsym = CSynthTables::TanHTableAsym;
    b.m_pStateLeft = left[0];
    b.m_pStateRight = right[0];
    SZeroDelayFilterBlock blocks[kVoices];
    const SZeroDelayFilterBlock* pointers[kVoices];
    // All false, matching the false that the single routine is given, so both ways of running do
    // the same kind of output.
    const bool adds[kVoices] = {};
    // All 16 blocks are prepared whatever groupSize is; the group routine is told how many of the
    // pointers to use.
    for (int v = 0; v < kVoices; ++v) {
        blocks[v] = b;
        blocks[v].m_pOutput = out.data() + 2 * kFrames * v;
        blocks[v].m_pStateLeft = left[v];
        blocks[v].m_pStateRight = right[v];
        pointers[v] = &blocks[v];
    }
    // A sweep goes from 614400 to 3072000, a step of 2457600 / 64 = 38400 per frame, and the next
    // block steps by -38400. Both differences divide by 64 without remainder, so a block's steps
    // add up to exactly the other end. Held, both ends are 614400 and the step is 0.
    int32_t low = 1200 * 512, high = held ? low : 6000 * 512;
    for (auto _ : state) {
        b.m_nCutoffStart = low;
        b.m_nCutoffStep = (high - low) / kFrames;
        if (group != nullptr) {
            // All 16 blocks are updated even for a smaller group. This small fixed cost is inside
            // the timing and weighs most on a group of one.
            for (SZeroDelayFilterBlock& block : blocks) {
                block.m_nCutoffStart = b.m_nCutoffStart;
                block.m_nCutoffStep = b.m_nCutoffStep;
            }
            group(pointers, adds, groupSize);
        } else {
            routine(b, false);
        }
        // The next block starts at the cutoff where this one ended, so the sweep has no jump while
        // the filter states carry over.
        std::swap(low, high);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const int voices = group != nullptr ? groupSize : 1;
    // Inverted, the counter is the time per iteration divided by this value, which yields
    // nanoseconds. A block of 64 frames that takes 640 ns gives 640e-9 / 64e-9 = 10; with 16
    // voices the same time is divided by 1024 frames and gives 0.625.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames * voices) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LadderBasic(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::LadderBasic, 0, 3); }
void BM_LadderNormal(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::LadderNormal, 0, 3); }
void BM_LadderBasicVoices(benchmark::State& s) {
    // With a group routine given, the single routine is passed but not called, even for a group of
    // one.
    RunModel(s, CZeroDelayFilterModels::LadderBasic, 0, 3, CZeroDelayFilterModels::LadderBasicGroup,
             static_cast<int>(s.range(0)));
}
void BM_LadderNormalVoices(benchmark::State& s) {
    RunModel(s, CZeroDelayFilterModels::LadderNormal, 0, 3, CZeroDelayFilterModels::LadderNormalGroup,
             static_cast<int>(s.range(0)));
}
void BM_DiodeLadderBasic(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3); }
void BM_StateVariableBasic(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::StateVariableBasic, 0, 3); }
void BM_StateVariableNormal(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::StateVariableNormal, 0, 3); }
void BM_StateVariableNormalVoices(benchmark::State& s) {
    // Sub-mode 2 here, while BM_StateVariableNormal runs sub-mode 0. The run with one voice is the
    // baseline in the same sub-mode for the larger groups.
    RunModel(s, CZeroDelayFilterModels::StateVariableNormal, 2, 3, CZeroDelayFilterModels::StateVariableNormalGroup,
             static_cast<int>(s.range(0)));
}
void BM_StateVariableNormalHeldVoices(benchmark::State& s) {
    // The last argument holds the cutoff, so beside the swept run of the same group size this
    // shows what the moving cutoff costs.
    RunModel(s, CZeroDelayFilterModels::StateVariableNormal, 2, 3, CZeroDelayFilterModels::StateVariableNormalGroup,
             static_cast<int>(s.range(0)), true);
}
void BM_LadderNormalHeldVoices(benchmark::State& s) {
    RunModel(s, CZeroDelayFilterModels::LadderNormal, 0, 3, CZeroDelayFilterModels::LadderNormalGroup,
             static_cast<int>(s.range(0)), true);
}
void BM_DiodeLadderBasicVoices(benchmark::State& s) {
    RunModel(s, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, CZeroDelayFilterModels::DiodeLadderBasicGroup,
             static_cast<int>(s.range(0)));
}
void BM_MS20LPNormalVoices(benchmark::State& s) {
    RunModel(s, CZeroDelayFilterModels::MS20LPNormal, 0, 3, CZeroDelayFilterModels::MS20LPNormalGroup,
             static_cast<int>(s.range(0)));
}
void BM_MS20LPBasic(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::MS20LPBasic, 0, 3); }
void BM_MS20LPNormal(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::MS20LPNormal, 0, 3); }
void BM_MS20HPBasic(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::MS20HPBasic, 1, 3); }
void BM_MS20HPNormal(benchmark::State& s) { RunModel(s, CZeroDelayFilterModels::MS20HPNormal, 1, 3); }
BENCHMARK(BM_LadderBasic);
BENCHMARK(BM_LadderNormal);
// The argument is the group size. It may not exceed 16, the number of blocks and pointers that
// RunModel sets up.
BENCHMARK(BM_LadderBasicVoices)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(BM_LadderNormalVoices)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(9)->Arg(16);
BENCHMARK(BM_DiodeLadderBasic);
BENCHMARK(BM_StateVariableBasic);
BENCHMARK(BM_StateVariableNormal);
BENCHMARK(BM_StateVariableNormalVoices)->Arg(1)->Arg(2)->Arg(8)->Arg(9)->Arg(16);
BENCHMARK(BM_StateVariableNormalHeldVoices)->Arg(8)->Arg(16);
BENCHMARK(BM_LadderNormalHeldVoices)->Arg(1)->Arg(2)->Arg(8)->Arg(9)->Arg(16);
BENCHMARK(BM_DiodeLadderBasicVoices)->Arg(1)->Arg(2)->Arg(8)->Arg(9)->Arg(16);
BENCHMARK(BM_MS20LPNormalVoices)->Arg(1)->Arg(2)->Arg(8)->Arg(9)->Arg(16);
BENCHMARK(BM_MS20LPBasic);
BENCHMARK(BM_MS20LPNormal);
BENCHMARK(BM_MS20HPBasic);
BENCHMARK(BM_MS20HPNormal);

// The cascades with a gliding cutoff (coefficients per group of four), by section count.
template <bool HighPass>
void BM_Butterworth(benchmark::State& state) {
    Tables();
    const int sections = static_cast<int>(state.range(0));
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int j = 0; j < kFrames; ++j) {
        inL[j] = inR[j] = static_cast<float>(j % 37) / 18.0f - 1.0f;
    }
    // 16 values for 64 frames, one for each group of four.
    std::vector<float> noise = TinyNoise(kFrames / 4);
    float* table = CSynthTables::TangentTable.Get() + 1536;
    // The high-pass takes its states in double precision and the low-pass in single. Only the set
    // that matches the template argument is used, and it lives across iterations, so the cascade
    // is not restarted with each block.
    double dn[8][4] = {};
    float fn[8][4] = {};
    float from = 2000.0f, to = 5000.0f;
    for (auto _ : state) {
        // Decided at compile time, so the timed loop holds a single call and no branch on the
        // filter type.
        if constexpr (HighPass) {
            CButterworthCascade::BiquadFilterHP(inL.data(), inR.data(), outL.data(), outR.data(), noise.data(), kFrames,
                                                sections, from, to, table, dn[0], dn[1], dn[2], dn[3], dn[4], dn[5]);
        } else {
            CButterworthCascade::BiquadFilterLP(inL.data(), inR.data(), outL.data(), outR.data(), noise.data(), kFrames,
                                                sections, from, to, table, fn[0], fn[1], fn[2], fn[3], fn[4], fn[5]);
        }
        // The glide turns round with each block, 2000 to 5000 and then back, so the cutoff is
        // continuous from block to block.
        std::swap(from, to);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// DenseRange includes both ends: one, two, three and four sections.
BENCHMARK(BM_Butterworth<false>)->Name("BM_ButterworthLP")->DenseRange(1, 4);
BENCHMARK(BM_Butterworth<true>)->Name("BM_ButterworthHP")->DenseRange(1, 4);

// The offline path's down-sampler on a loud block of 512 oversampled frames, by ratio (its
// window is 64 taps at 2 and 128 at 3 and 4).
void BM_DownSampler(benchmark::State& state) {
    const int ratio = static_cast<int>(state.range(0));
    CDownSampler d(nullptr, 2, 2048, 32);
    d.SetDownSampleRatio(ratio, ratio == 2 ? 64 : 128);
    d.Reset();
    constexpr int kIn = 512;
    std::vector<float> inL(kIn), inR(kIn), outL(kIn), outR(kIn);
    for (int j = 0; j < kIn; ++j) inL[j] = inR[j] = static_cast<float>(j % 37) / 18.0f - 1.0f;
    for (auto _ : state) {
        // Only whole groups of ratio frames go in. At 3, 512 % 3 = 2 frames are left off and 510
        // give 170 output frames; at 2 and 4 all 512 are used.
        d.Downsample(inL.data(), inR.data(), outL.data(), outR.data(), kIn - kIn % ratio);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    // The cost is per output frame, not per oversampled one: 256 a block at ratio 2, 170 at 3 and
    // 128 at 4. The integer division matches the trimmed input above.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kIn / ratio) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DownSampler)->DenseRange(2, 4);

}  // namespace
