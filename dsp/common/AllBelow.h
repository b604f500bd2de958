// Whether a block holds nothing but values below a level: the test the silence skips share.
#pragma once

#include <cstdint>
#include <cstring>

// Below this a value counts as silence (2^-50, about -300 dB): the anti-denormal noise and
// what decays from it, far below the resolution of any sample format.
constexpr float kSilenceLevel = 8.8817842e-16f;

// True when |x[i]| < level for every i (level positive; NaN never counts as below). Compares
// the magnitudes' bit patterns, which order like the values, so the loop vectorises and never
// multiplies a tiny value into a denormal.
inline bool AllBelow(const float* x, int n, float level) {
    uint32_t limit = 0;
    std::memcpy(&limit, &level, sizeof(limit));
    uint32_t largest = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, x + i, sizeof(bits));
        bits &= 0x7FFFFFFFu;
        largest = bits > largest ? bits : largest;
    }
    return largest < limit;
}
