// The cycle resampler's sums a vector of outputs at a time, written once over the vector's width.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"

inline namespace MIROVEL_SIMD_ISA {
namespace resampling {

// Outputs from the first on, V::kLanes at a time (one lane an output), position stepped as a
// single output steps it, and how many it wrote (whole vectors) returned. The taps go sixteen to
// a group, each group's reads in one piece of the cycle (its start wrapped around the cycle's
// end). A vector of each output's products along the taps is turned so that each lane holds one
// output's: the lane adds its taps one after another, as an output alone does.
// V::kLanes taps of every output from tap g + j on (output q's from starts[q] and rows[q]), added
// tap by tap.
template <typename V>
[[gnu::always_inline]] inline void AddTaps(V& sum, const float* input, const int64_t* starts, const float* const* rows,
                                           int g, int j) {
    constexpr int kLanes = V::kLanes;
    V products[kLanes];
#pragma GCC unroll 8
    for (int q = 0; q < kLanes; ++q) products[q] = V::Lanes(input + starts[q] + j) * V::Lanes(rows[q] + g + j);
    TransposeSquare(products);
#pragma GCC unroll 8
    for (int t = 0; t < kLanes; ++t) sum = sum + products[t];
}

// kWholeGroups: the taps are whole groups (a form of its own, that keeps its starts in registers).
template <typename V, bool kWholeGroups>
int32_t SumOutputsOf(const float* input, float* output, int64_t length, int32_t outLength, int32_t stride,
                     const float* table, int32_t taps, int64_t step, int64_t end, int64_t& position) {
    constexpr int kLanes = V::kLanes;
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
        V sum(0.0f);
        for (int g = 0; g < taps; g += kGroup) {
            if (g > 0) {
#pragma GCC unroll 8
                for (int64_t& start : starts)
                    start = start + kGroup >= length ? start + kGroup - length : start + kGroup;
            }
            if constexpr (kWholeGroups) {
#pragma GCC unroll 2
                for (int j = 0; j < kGroup; j += kLanes) AddTaps(sum, input, starts, rows, g, j);
            } else {
                // A vector of taps at a time, and those of the last group short of a vector one
                // by one.
                const int count = taps - g < kGroup ? taps - g : kGroup;
                int j = 0;
                for (; j + kLanes <= count; j += kLanes) AddTaps(sum, input, starts, rows, g, j);
                if (j < count) {
                    alignas(32) float sums[kLanes];
                    sum.Store(sums);
                    for (int q = 0; q < kLanes; ++q)
                        for (int t = j; t < count; ++t) sums[q] += input[starts[q] + t] * rows[q][g + t];
                    sum = V::Lanes(sums);
                }
            }
        }
        alignas(32) float sums[kLanes];
        sum.Store(sums);
        for (int q = 0; q < kLanes; ++q) output[static_cast<int64_t>(k + q) * stride] = sums[q];
    }
    return k;
}

template <typename V>
int32_t SumOutputs(const float* input, float* output, int64_t length, int32_t outLength, int32_t stride,
                   const float* table, int32_t taps, int64_t step, int64_t end, int64_t& position) {
    return taps % 16 == 0
               ? SumOutputsOf<V, true>(input, output, length, outLength, stride, table, taps, step, end, position)
               : SumOutputsOf<V, false>(input, output, length, outLength, stride, table, taps, step, end, position);
}

}  // namespace resampling
}  // namespace MIROVEL_SIMD_ISA
