// The largest magnitude of a block of samples, four lanes at a time: what the channel's meters and its output ceiling read of each sub-block.
#pragma once

#include <cmath>

#include "dsp/common/Simd.h"

// The largest of peak and the magnitudes of n values, as `if (|x| > peak) peak = |x|` in order
// gives it (a NaN never wins).
inline float BlockPeak(const float* x, int n, float peak) {
    F4 lanes(peak);
    int k = 0;
    for (; k + 4 <= n; k += 4) lanes = Max(Abs(F4::Lanes(x + k)), lanes);
    float part[4];
    lanes.Store(part);
    for (const float p : part) peak = p > peak ? p : peak;
    for (; k < n; ++k) {
        const float v = std::fabs(x[k]);
        if (v > peak) peak = v;
    }
    return peak;
}
