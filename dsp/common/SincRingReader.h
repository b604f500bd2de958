// A fractional read from a delay line through an 8-tap interpolation kernel.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"

// In the namespace of the including file's instruction set (Simd.h), as its types are.
inline namespace MIROVEL_SIMD_ISA {

// taps points at the 8 kernel weights for the read's fraction; the line keeps at least 7 guard
// samples past its end (copies of its start), so index + 7 never needs wrapping.
inline float ReadSinc8(const float* line, int index, const float* taps) {
    float sum = 0.0f;
    for (int j = 0; j < 8; ++j) sum += taps[j] * line[index + j];
    return sum;
}

// The read at a fixed-point position (kFractionBits fraction bits) of a power-of-two ring: the
// whole part, wrapped by mask, picks the sample and the top 8 fraction bits pick the kernel of
// the 256-phase table sinc (8 weights per phase).
template <int kFractionBits, typename Position>
inline float ReadRingSinc8(const float* line, int mask, Position position, const float* sinc) {
    static_assert(kFractionBits >= 8, "the kernel phase takes the top 8 fraction bits");
    const int index = static_cast<int>((position >> kFractionBits) & mask);
    return ReadSinc8(line, index, sinc + ((position >> (kFractionBits - 8)) & 255) * 8);
}

// The reads of ReadRingSinc8 at as many positions as V has lanes (F4, or F8 where the file is built
// for AVX2), from first on, each the one before plus step. Only the low 32 bits of the positions
// count (the sample's whole part within the mask, below 2^(32 - kFractionBits), and the kernel's
// phase lie within them), so positions of any width step in 32-bit arithmetic, the samples and
// kernels of all the reads worked out a vector at once. Each read's products, the weights times
// the points, are turned so that lane l adds read l's in ReadSinc8's order.
template <int kFractionBits, typename V>
[[gnu::always_inline]] inline V ReadRingSinc8Steps(const float* line, int mask, uint32_t first, uint32_t step,
                                                   const float* sinc) {
    static_assert(kFractionBits >= 8, "the kernel phase takes the top 8 fraction bits");
    using I = typename SLanesOf<V>::Int;
    constexpr int kLanes = V::kLanes;
    constexpr int kParts = 8 / kLanes;
    const I positions = I(static_cast<int32_t>(first)) + I(static_cast<int32_t>(step)) * I::Counting();
    // Not negative: unsigned, they index without a widening.
    alignas(32) uint32_t points[kLanes], taps[kLanes];
    (ShiftRight(positions, kFractionBits) & I(mask)).Store(points);
    ShiftLeft(ShiftRight(positions, kFractionBits - 8) & I(255), 3).Store(taps);
    V products[kParts][kLanes];
    for (int h = 0; h < kParts; ++h) {
        for (int l = 0; l < kLanes; ++l)
            products[h][l] = V::Lanes(sinc + taps[l] + kLanes * h) * V::Lanes(line + points[l] + kLanes * h);
        TransposeSquare(products[h]);
    }
    V sum(0.0f);
    for (int h = 0; h < kParts; ++h)
        for (int j = 0; j < kLanes; ++j) sum = sum + products[h][j];
    return sum;
}

}  // namespace MIROVEL_SIMD_ISA
