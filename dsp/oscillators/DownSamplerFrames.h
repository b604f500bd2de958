// The down-sampler's four-frame sums, written once over the vector's width (a frame to four lanes), and the last step of an output frame.
#pragma once

#include "dsp/common/Simd.h"

inline namespace MIROVEL_SIMD_ISA {
namespace downsampling {

// A frame's four lanes of products on each side, summed pairwise into its output samples.
inline void FinishFrame(F4 left, F4 right, float* outLeft, float* outRight) {
    alignas(16) float x[4], y[4];
    left.Store(x);
    right.Store(y);
    *outLeft = (x[0] + x[1]) + (x[2] + x[3]);
    *outRight = (y[0] + y[1]) + (y[2] + y[3]);
}

// Four output frames from the histories' windows from left and right on, frame i's ratio i
// samples later: four lanes of products a frame and side, V::kLanes / 4 frames a vector, each
// doing the products and sums of a frame alone in its order (no fused multiply-add), summed
// pairwise at the end.
template <typename V>
inline void SumFourFrames(const float* c, const float* left, const float* right, int ratio, int taps, float* outLeft,
                          float* outRight) {
    constexpr int kFrames = V::kLanes / 4;
    constexpr int kVectors = 4 / kFrames;
    V l[kVectors], r[kVectors];
    for (int h = 0; h < kVectors; ++h) l[h] = r[h] = V(0.0f);
    for (int k = 0; k < taps; k += 4) {
        const V ck = V::RepeatFour(c + k);
        for (int h = 0; h < kVectors; ++h) {
            const int first = kFrames * h * ratio + k;
            l[h] += ck * V::Fours(left + first, ratio);
            r[h] += ck * V::Fours(right + first, ratio);
        }
    }
    for (int h = 0; h < kVectors; ++h)
        for (int q = 0; q < kFrames; ++q)
            FinishFrame(FourAt(l[h], q), FourAt(r[h], q), outLeft + kFrames * h + q, outRight + kFrames * h + q);
}

}  // namespace downsampling
}  // namespace MIROVEL_SIMD_ISA
