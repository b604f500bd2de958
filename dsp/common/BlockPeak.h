// The largest magnitude of a block of samples, four lanes at a time: what the channel's meters and its output ceiling read of each sub-block, and what tells a stage whose block ran away.
#pragma once

#include <cmath>
#include <limits>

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

// Whether any of n values lies beyond bound in magnitude or is not a number, sixteen values a
// step in four masks of their own, so that the step is not held up by one mask's chain.
inline bool AnyBeyond(const float* x, int n, float bound) {
    const F4 limit(bound);
    F4 beyond[4] = {F4(0.0f), F4(0.0f), F4(0.0f), F4(0.0f)};
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        for (int m = 0; m < 4; ++m) beyond[m] = Either(beyond[m], NotAtMost(Abs(F4::Lanes(x + k + 4 * m)), limit));
    }
    for (; k + 4 <= n; k += 4) beyond[0] = Either(beyond[0], NotAtMost(Abs(F4::Lanes(x + k)), limit));
    bool any = AnyLane(Either(Either(beyond[0], beyond[1]), Either(beyond[2], beyond[3])));
    for (; k < n; ++k) any = any || !(std::fabs(x[k]) <= bound);
    return any;
}

// BlockPeak's value where all n values are finite, and +Inf where one of them is an infinity or
// a NaN: the one read of a block that both the output ceiling and a check of its values take.
inline float CheckedBlockPeak(const float* x, int n, float peak) {
    const F4 largest(std::numeric_limits<float>::max());
    F4 lanes(peak), beyond(0.0f);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const F4 v = Abs(F4::Lanes(x + k));
        lanes = Max(v, lanes);
        beyond = Either(beyond, NotAtMost(v, largest));
    }
    float part[4];
    lanes.Store(part);
    for (const float p : part) peak = p > peak ? p : peak;
    bool numbers = !AnyLane(beyond);
    for (; k < n; ++k) {
        const float v = std::fabs(x[k]);
        numbers = numbers && std::isfinite(v);
        if (v > peak) peak = v;
    }
    return numbers ? peak : std::numeric_limits<float>::infinity();
}

// What no stage of a sound reaches: 96 dB over full scale. A block of a stage that holds a value
// beyond it, or one that is not finite, comes of a state gone wrong (a feedback that ran away, a
// number that overflowed), never of a sound: the stage is cleared and its block silenced.
inline constexpr float kRunawayLevel = 65536.0f;

// Whether n values (both sides of a block interleaved, or one side) or both sides' n frames hold
// a value beyond kRunawayLevel or one that is not finite.
inline bool IsRunawayBlock(const float* x, int n) { return AnyBeyond(x, n, kRunawayLevel); }
inline bool IsRunawayBlock(const float* left, const float* right, int n) {
    return AnyBeyond(left, n, kRunawayLevel) || AnyBeyond(right, n, kRunawayLevel);
}
