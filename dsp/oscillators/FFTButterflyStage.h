// One butterfly stage of the radix-2 transform, written once over the width of its vectors.
#pragma once

#include "dsp/oscillators/SComplexNumber.h"

// Lanes::kPairs butterflies at a time, each lane computing what the scalar expressions compute,
// in their order: the sums and differences, then the products with the twiddle and their sum,
// where a subtraction is the addition of the negated product. Lanes is a type of the including
// file's own (internal linkage), so files built for different instruction sets never share a
// compiled copy: its vectors V (F4 or F8) hold packed pairs, and it makes the sign of the second
// product in each pair ((+, -) forward, (-, +) inverse), the twiddles at k, k + 1, ... of a
// stage of groups groups (every groups-th of the table), and their real and imaginary parts in
// both places of a pair, the second times the sign; and swaps each pair's parts. Stage s splits
// the length points into groups of 2^-s of them, each at least 2 kPairs points.
template <typename Lanes>
void RunButterflyStage(const SComplexNumber* twiddles, SComplexNumber* data, int length, int s, bool forward) {
    static_assert(sizeof(SComplexNumber) == 2 * sizeof(float), "complex numbers are packed pairs");
    const auto sign = Lanes::Sign(forward);
    const int groups = 1 << s;
    const int span = length >> s;
    const int half = span / 2;
    for (int g = 0; g < groups; ++g) {
        float* x = &data[g * span].re;
        float* y = x + 2 * half;
        for (int k = 0; k < half; k += Lanes::kPairs) {
            using V = typename Lanes::V;
            const V a = V::Lanes(x + 2 * k);
            const V b = V::Lanes(y + 2 * k);
            const V w = Lanes::Twiddles(twiddles, k, groups);
            const V d = a - b;
            (a + b).Store(x + 2 * k);
            (d * Lanes::Reals(w) + Lanes::SwapParts(d) * Lanes::SignedImaginaries(w, sign)).Store(y + 2 * k);
        }
    }
}
