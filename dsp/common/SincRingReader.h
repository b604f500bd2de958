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
// Eight reads' sums from their products, the weights times the points, one read a row: turned so
// that lane l adds read l's products in ReadSinc8's order.
[[gnu::always_inline]] inline F8 SumProductRows8(__m256 (&products)[8]) {
    Transpose8(products);
    F8 sum(0.0f);
    for (const __m256 product : products) sum = sum + F8(product);
    return sum;
}

// Eight reads at once, one a lane.
template <int kFractionBits, typename Position>
inline F8 ReadRingSinc8Lanes8(const float* line, int mask, const Position* positions, const float* sinc) {
    __m256 products[8];
    for (int l = 0; l < 8; ++l) {
        const float* points = line + static_cast<int>((positions[l] >> kFractionBits) & mask);
        const float* taps = sinc + ((positions[l] >> (kFractionBits - 8)) & 255) * 8;
        products[l] = _mm256_mul_ps(_mm256_loadu_ps(taps), _mm256_loadu_ps(points));
    }
    return SumProductRows8(products);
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

// The reads of ReadRingSinc8 at as many positions as V has lanes, from first on, each the one
// before plus step. Only the low 32 bits of the positions count (the sample's whole part within
// the mask, below 2^(32 - kFractionBits), and the kernel's phase lie within them), so positions
// of any width step in 32-bit arithmetic; with AVX2 the samples and kernels of all eight are
// worked out a vector at once.
template <int kFractionBits, typename V>
[[gnu::always_inline]] inline V ReadRingSinc8Steps(const float* line, int mask, uint32_t first, uint32_t step,
                                                   const float* sinc) {
#ifdef __AVX2__
    if constexpr (V::kLanes == 8) {
        const __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)),
                                                   _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(step)),
                                                                      _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        // Not negative: unsigned, they index without a widening.
        alignas(32) uint32_t points[8], taps[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(points),
                           _mm256_and_si256(_mm256_srai_epi32(positions, kFractionBits), _mm256_set1_epi32(mask)));
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(taps),
            _mm256_slli_epi32(_mm256_and_si256(_mm256_srai_epi32(positions, kFractionBits - 8), _mm256_set1_epi32(255)),
                              3));
        __m256 products[8];
        for (int l = 0; l < 8; ++l) {
            products[l] = _mm256_mul_ps(_mm256_loadu_ps(sinc + taps[l]), _mm256_loadu_ps(line + points[l]));
        }
        return SumProductRows8(products);
    }
#endif
    int32_t positions[V::kLanes];
    for (int l = 0; l < V::kLanes; ++l, first += step) positions[l] = static_cast<int32_t>(first);
    return ReadRingSinc8Frames<kFractionBits, V>(line, mask, positions, sinc);
}

}  // namespace MIROVEL_SIMD_ISA
