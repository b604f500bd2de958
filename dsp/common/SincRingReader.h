// A fractional read from a delay line through an 8-tap interpolation kernel.
#pragma once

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

// Four reads at once, one a lane: lane l reads from points[l] through the 8 weights at taps[l],
// with ReadSinc8's sums.
inline F4 ReadSinc8Lanes(const float* const* points, const float* const* taps) {
    F4 t[8], x[8];
    LoadRows(taps[0], taps[1], taps[2], taps[3], t);
    LoadRows(taps[0] + 4, taps[1] + 4, taps[2] + 4, taps[3] + 4, t + 4);
    LoadRows(points[0], points[1], points[2], points[3], x);
    LoadRows(points[0] + 4, points[1] + 4, points[2] + 4, points[3] + 4, x + 4);
    F4 sum(0.0f);
    for (int j = 0; j < 8; ++j) sum = sum + t[j] * x[j];
    return sum;
}

// The reads of ReadRingSinc8 at four positions, one a lane.
template <int kFractionBits, typename Position>
inline F4 ReadRingSinc8Lanes(const float* line, int mask, const Position* positions, const float* sinc) {
    const float* points[4];
    const float* taps[4];
    for (int l = 0; l < 4; ++l) {
        points[l] = line + static_cast<int>((positions[l] >> kFractionBits) & mask);
        taps[l] = sinc + ((positions[l] >> (kFractionBits - 8)) & 255) * 8;
    }
    return ReadSinc8Lanes(points, taps);
}

#ifdef __AVX__
// Eight reads at once, one a lane: each lane's products, the weights times the points, turned so
// that the lane adds them in ReadSinc8's order.
template <int kFractionBits, typename Position>
inline F8 ReadRingSinc8Lanes8(const float* line, int mask, const Position* positions, const float* sinc) {
    __m256 products[8];
    for (int l = 0; l < 8; ++l) {
        const float* points = line + static_cast<int>((positions[l] >> kFractionBits) & mask);
        const float* taps = sinc + ((positions[l] >> (kFractionBits - 8)) & 255) * 8;
        products[l] = _mm256_mul_ps(_mm256_loadu_ps(taps), _mm256_loadu_ps(points));
    }
    Transpose8(products);
    F8 sum(0.0f);
    for (const __m256 product : products) sum = sum + F8(product);
    return sum;
}
#endif

// ReadRingSinc8Lanes at as many positions as V has lanes (F4, or F8 where the file is built for
// AVX).
template <int kFractionBits, typename V, typename Position>
inline V ReadRingSinc8Frames(const float* line, int mask, const Position* positions, const float* sinc) {
    if constexpr (V::kLanes == 4) {
        return ReadRingSinc8Lanes<kFractionBits>(line, mask, positions, sinc);
    } else {
        return ReadRingSinc8Lanes8<kFractionBits>(line, mask, positions, sinc);
    }
}

}  // namespace MIROVEL_SIMD_ISA
