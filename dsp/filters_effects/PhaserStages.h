// The phaser's stages with left and right side by side in two lanes, laid out in full for each stage count.
#pragma once

#include "dsp/filters_effects/CPhaserEffect.h"
#include "dsp/filters_effects/SToneSection.h"

inline namespace MIROVEL_SIMD_ISA {
namespace phaserstages {

// The run with left and right side by side in lanes 0 and 1, each lane the side's own
// operations in their order (so the bits of a side run alone), over kStages stages (at most
// kMaxStages; 0 takes the count, at least 1, from the record). The states, coefficients and ramps stay in
// vectors a pair of sides wide, so that a frame loads and stores only its samples.
template <int kStages>
inline void RunStageLanes(CPhaserEffect::SStages& s, const float* inL, const float* inR, float* outL, float* outR,
                          int n) {
    constexpr int kMax = CPhaserEffect::kMaxStages;
    const int stages = kStages > 0 ? kStages : (s.count < 1 ? 1 : (s.count > kMax ? kMax : s.count));
    F4 st[kMax], from[kMax], slope[kMax], a[kMax];
    if constexpr (kStages == 0) {
        for (F4& x : a) x = F4(0.0f);
    }
    for (int i = 0; i < stages; ++i) {
        st[i] = LanePair(s.state[0][i], s.state[1][i]);
        from[i] = LanePair(s.from[0][i], s.from[1][i]);
        slope[i] = LanePair(s.slope[0][i], s.slope[1][i]);
    }
    F4 previous = LanePair(s.previous[0], s.previous[1]);
    const F4 F(s.feedback), w(s.mix), dry(1.0f - s.mix);
    const auto frame = [&](int k) {
        const F4 in = LanePair(inL[k], inR[k]);
        F4 v = in + a[0] * st[0];
        F4 y = a[0] * v - st[0] + F * previous;
        st[0] = v;
#pragma GCC unroll 16
        for (int i = 1; i < stages; ++i) {
            v = y + a[i] * st[i];
            y = a[i] * v - st[i];
            st[i] = v;
        }
        previous = y;
        const F4 out = dry * in + w * y;
        outL[k] = Lane0(out);
        outR[k] = Lane1(out);
    };
    // The frames of a pair share their coefficients, worked out once for both.
    const auto coefficients = [&](int k) {
        const F4 j(static_cast<float>(k >> 1));
#pragma GCC unroll 16
        for (int i = 0; i < stages; ++i) a[i] = from[i] + j * slope[i];
    };
    int k = 0;
    for (; k + 1 < n; k += 2) {
        coefficients(k);
        frame(k);
        frame(k + 1);
    }
    if (k < n) {
        coefficients(k);
        frame(k);
    }
    for (int i = 0; i < stages; ++i) {
        s.state[0][i] = Lane0(st[i]);
        s.state[1][i] = Lane1(st[i]);
    }
    s.previous[0] = Lane0(previous);
    s.previous[1] = Lane1(previous);
}

// CPhaserEffect::RunStages in this file's instruction set.
inline void RunStages(CPhaserEffect::SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n) {
    // The stage counts a stages word gives, each with its loops laid out in full.
    switch (s.count) {
        case 4: RunStageLanes<4>(s, inL, inR, outL, outR, n); break;
        case 8: RunStageLanes<8>(s, inL, inR, outL, outR, n); break;
        case 12: RunStageLanes<12>(s, inL, inR, outL, outR, n); break;
        case 16: RunStageLanes<16>(s, inL, inR, outL, outR, n); break;
        default: RunStageLanes<0>(s, inL, inR, outL, outR, n); break;
    }
}

}  // namespace phaserstages
}  // namespace MIROVEL_SIMD_ISA
