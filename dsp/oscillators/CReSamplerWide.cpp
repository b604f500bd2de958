// The cycle resampler's sums eight outputs at a time, one AVX2 lane an output; this file alone is built for AVX2.
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/CReSampler.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

// Eight outputs' products of eight taps, output by output along the taps, then turned so that
// each lane holds one output's: the lane adds its taps one after another, as the base does.
int32_t CReSampler::SumEights(const float* input, float* output, int64_t length, int32_t outLength, int32_t stride,
                              const float* table, int32_t taps, int64_t step, int64_t end, int64_t& position) {
    constexpr int kLanes = 8;
    constexpr int kGroup = 16;
    int32_t k = 0;
    for (; k + kLanes <= outLength; k += kLanes) {
        const float* rows[kLanes];
        int64_t starts[kLanes];
#pragma GCC unroll 8
        for (int q = 0; q < kLanes; ++q) {
            starts[q] = position >> 16;
            rows[q] = table + ((position >> 8) & 255) * taps;
            position += step;
            if (position > end) position -= end;
        }
        __m256 sum = _mm256_setzero_ps();
        for (int g = 0; g < taps; g += kGroup) {
            if (g > 0) {
#pragma GCC unroll 8
                for (int64_t& start : starts)
                    start = start + kGroup >= length ? start + kGroup - length : start + kGroup;
            }
#pragma GCC unroll 2
            for (int j = 0; j < kGroup; j += kLanes) {
                __m256 products[kLanes];
#pragma GCC unroll 8
                for (int q = 0; q < kLanes; ++q)
                    products[q] =
                        _mm256_mul_ps(_mm256_loadu_ps(input + starts[q] + j), _mm256_loadu_ps(rows[q] + g + j));
                Transpose8(products);
#pragma GCC unroll 8
                for (int t = 0; t < kLanes; ++t) sum = _mm256_add_ps(sum, products[t]);
            }
        }
        alignas(32) float sums[kLanes];
        _mm256_store_ps(sums, sum);
        for (int q = 0; q < kLanes; ++q) output[static_cast<int64_t>(k + q) * stride] = sums[q];
    }
    return k;
}
