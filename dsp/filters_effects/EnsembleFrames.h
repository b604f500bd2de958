// The ensemble's voices read a vector of frames at a time, written once over the vector's width.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/common/SincRingReader.h"
#include "dsp/filters_effects/CEnsembleEffect.h"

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

}  // namespace ensembleframes
}  // namespace MIROVEL_SIMD_ISA
