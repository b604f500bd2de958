// One butterfly stage of the radix-2 transform, written once over the width of its vectors.
#pragma once

#include "dsp/common/Simd.h"
#include "dsp/oscillators/SComplexNumber.h"

inline namespace MIROVEL_SIMD_ISA {

// V::kLanes / 2 butterflies at a time, each lane computing what the scalar expressions compute,
// in their order: the sums and differences, then the products with the twiddle and their sum,
// where a subtraction is the addition of the negated product. A vector holds packed pairs; the
// second product in each pair takes the sign (+, -) forward, (-, +) inverse. The twiddles of a
// stage of groups groups are every groups-th of the table. Stage s splits the length points into
// groups of 2^-s of them, each at least V::kLanes points.
template <typename V>
void RunButterflyStage(const SComplexNumber* twiddles, SComplexNumber* data, int length, int s, bool forward) {
    static_assert(sizeof(SComplexNumber) == 2 * sizeof(float), "complex numbers are packed pairs");
    constexpr int kPairs = V::kLanes / 2;
    alignas(16) static constexpr float kForward[4] = {0.0f, -0.0f, 0.0f, -0.0f};
    alignas(16) static constexpr float kInverse[4] = {-0.0f, 0.0f, -0.0f, 0.0f};
    const V sign = V::RepeatFour(forward ? kForward : kInverse);
    const int groups = 1 << s;
    const int span = length >> s;
    const int half = span / 2;
    for (int g = 0; g < groups; ++g) {
        float* x = &data[g * span].re;
        float* y = x + 2 * half;
        for (int k = 0; k < half; k += kPairs) {
            const V a = V::Lanes(x + 2 * k);
            const V b = V::Lanes(y + 2 * k);
            const V w = V::Pairs(&twiddles[k * groups].re, 2 * groups);
            const V d = a - b;
            (a + b).Store(x + 2 * k);
            (d * DuplicateFirsts(w) + SwapPairs(d) * FlipSigns(DuplicateSeconds(w), sign)).Store(y + 2 * k);
        }
    }
}

}  // namespace MIROVEL_SIMD_ISA
