// The ensemble's frames a vector at a time, written once over the vector's width.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/common/SincRingReader.h"
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/SToneSection.h"

// What a block's vectors of frames read and write: the line, the inputs and outputs, the noise,
// the voices' delays (moved on as the frames go), steps and pans, the kernel table, the tone
// sections and the wet share.
struct SEnsembleFrames {
    float* line;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    const float* noise;
    int64_t* delay;
    const int64_t* step;
    const float* pan;
    int voices;
    const float* sinc;
    SToneSection tone[2];
    float wet;
};

inline namespace MIROVEL_SIMD_ISA {
namespace ensembleframes {

// The wet sums of V::kLanes frames from write on, a frame in each lane: every voice's read at its
// delay, stepping each frame, panned to both sides and added voice by voice as a frame alone
// adds them. The caller moves the delays on.
template <typename V>
inline void WetFrames(const float* line, int write, const int64_t* delay, const int64_t* step, const float* pan,
                      int voices, const float* sinc, float* wetL, float* wetR) {
    constexpr int kBits = CEnsembleEffect::kFractionBits;
    constexpr int kMask = CEnsembleEffect::kLineLength - 1;
    const int64_t base = static_cast<int64_t>(write) << kBits;
    V wet[2] = {V(0.0f), V(0.0f)};
    for (int v = 0; v < voices; ++v) {
        // Frame j reads at (write + j) x 2^kBits - (delay + j x step): the frame before's read
        // plus 2^kBits - step, of which the read takes the low 32 bits.
        const auto first = static_cast<uint32_t>(base - delay[v]);
        const auto next = static_cast<uint32_t>((int64_t{1} << kBits) - step[v]);
        const V sum = ReadRingSinc8Steps<kBits, V>(line, kMask, first, next, sinc);
        wet[0] = wet[0] + V(1.0f - pan[v]) * sum;
        wet[1] = wet[1] + V(pan[v]) * sum;
    }
    wet[0].Store(wetL);
    wet[1].Store(wetR);
}

// count vectors of V::kLanes frames from frame k and write on: the voices' wet sums, the tone
// sections left and right side by side in lanes 0 and 1 (each lane a side's own operations, the
// states [section][side] kept in vectors over the run), the frames' mono input into the line and
// their outputs, four frames a vector. No frame may wrap the line or write its guard copies.
template <typename V>
inline void VectorRuns(const SEnsembleFrames& b, float (&state)[2][2], int k, int write, int count) {
    const SToneLanes tone[2] = {SToneLanes(b.tone[0]), SToneLanes(b.tone[1])};
    F4 s0 = LanePair(state[0][0], state[0][1]);
    F4 s1 = LanePair(state[1][0], state[1][1]);
    const F4 wetShare(b.wet), dryShare(1.0f - b.wet);
    constexpr int kLanes = V::kLanes;
    for (int i = 0; i < count; ++i, k += kLanes, write += kLanes) {
        alignas(32) float wets[2][kLanes];
        WetFrames<V>(b.line, write, b.delay, b.step, b.pan, b.voices, b.sinc, wets[0], wets[1]);
        for (int v = 0; v < b.voices; ++v) b.delay[v] += kLanes * b.step[v];
        // The tone sections' pairs (left, right), then the line and the outputs.
        alignas(16) float tones[2 * kLanes];
        for (int j = 0; j < kLanes; ++j) {
            const F4 z(b.noise[k + j]);
            const F4 f = tone[1].Run(tone[0].Run(LanePair(wets[0][j], wets[1][j]), z, s0), z, s1);
            _mm_storel_pi(reinterpret_cast<__m64*>(tones + 2 * j), f.v);
        }
        for (int j = 0; j < kLanes; j += 4) {
            const F4 left = F4::Lanes(b.inL + k + j), right = F4::Lanes(b.inR + k + j);
            (F4(0.5f) * (left + right)).Store(b.line + write + j);
            const __m128 f01 = _mm_load_ps(tones + 2 * j), f23 = _mm_load_ps(tones + 2 * j + 4);
            (wetShare * F4(_mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0))) + dryShare * left).Store(b.outL + k + j);
            (wetShare * F4(_mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1))) + dryShare * right).Store(b.outR + k + j);
        }
    }
    state[0][0] = Lane0(s0);
    state[0][1] = Lane1(s0);
    state[1][0] = Lane0(s1);
    state[1][1] = Lane1(s1);
}

}  // namespace ensembleframes
}  // namespace MIROVEL_SIMD_ISA
