// The layer's output stage four frames at a time: the tanh table's reads (at the rate or at twice it), the dither and the DC blocker, written once over the lane types.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "engine/CLayerEffectChain.h"

inline namespace MIROVEL_SIMD_ISA {
namespace layershaping {

// The tanh table read at the sample times the reciprocal (2^20 steps per unit, clamped to the
// table; NaN lands at the low end), interpolated between two entries, times the gain.
inline float Saturate(const float* table, float sample, float g, float h) {
    float x = sample * h * 1048576.0f + 4194304.0f;
    x = x > 0.0f ? (x < 8388607.0f ? x : 8388607.0f) : 0.0f;
    const int i = static_cast<int>(x);
    const int j = i >> 12;
    const float f = static_cast<float>(i & 4095);
    return g * (table[2 * j] * (4095.0f - f) + table[2 * j + 1] * f);
}

// Saturate over a vector of samples, each lane with its gain and reciprocal. The clamp is Max then
// Min, the scalar's two choices (NaN to 0).
template <class V>
inline V SaturateLanes(const float* table, V sample, V g, V h) {
    using I = typename SLanesOf<V>::Int;
    const V x = Min(Max(sample * h * V(1048576.0f) + V(4194304.0f), V(0.0f)), V(8388607.0f));
    const I i = Truncate(x);
    const V f = ToFloat(i & I(4095));
    // 2 j: each lane's pair of entries (the clamp keeps i from 0 to 2^23, so the shift is the
    // scalar's whichever sign it shifts in; unsigned, they index without a widening).
    alignas(32) uint32_t at[V::kLanes];
    ShiftLeft(ShiftRight(i, 12), 1).Store(at);
    V lower, upper;
    GatherPairs(table, at, lower, upper);
    return g * (lower * (V(4095.0f) - f) + upper * f);
}

// Both sides' four frames saturated at the gains g and reciprocals h, in vectors of V: eight
// lanes take the left four and the right four side by side, four lanes one side at a time.
template <class V>
inline void SaturateSides(const float* table, F4& left, F4& right, F4 g, F4 h) {
    F4 y[2] = {left, right};
    const F4 gains[2] = {g, g}, reciprocals[2] = {h, h};
    constexpr int kFours = V::kLanes / 4;
    for (int q = 0; q < 2; q += kFours) {
        SplitFours(SaturateLanes(table, JoinFours<V>(y + q), JoinFours<V>(gains + q), JoinFours<V>(reciprocals + q)),
                   y + q);
    }
    left = y[0];
    right = y[1];
}

// The dither generator's states of four frames in a row, one a lane, moved on four frames at a
// time: x := x * 196314165^4 + 907633515 (196314165^3 + ... + 1), the four steps in one (mod 2^32).
struct SDitherLanes {
    static constexpr uint32_t kFactor4 = kSeedFactor * kSeedFactor * kSeedFactor * kSeedFactor;
    static constexpr uint32_t kIncrement4 =
        kSeedIncrement * (kSeedFactor * kSeedFactor * kSeedFactor + kSeedFactor * kSeedFactor + kSeedFactor + 1u);

    explicit SDitherLanes(uint32_t r) {
        uint32_t x[4];
        for (uint32_t& v : x) {
            v = r;
            r = NextSeed(r);
        }
        states = I4::Lanes(x);
    }
    // The state of the first frame not yet taken.
    uint32_t Next() const { return static_cast<uint32_t>(states.Lane0()); }
    void Step() { states = states * I4(static_cast<int32_t>(kFactor4)) + I4(static_cast<int32_t>(kIncrement4)); }
    I4 states;
};

// The dither of the four frames whose generator states are x: (x mod 32767) 10^-15 for frames 0
// and 1, and 2 and 3. The remainder by 2^15 - 1 adds the 15-bit digits (2^15 is 1 in that
// modulus) twice, which leaves at most 32771, and takes 32767 off what is above 32766.
inline void Dither4(I4 x, D2& d01, D2& d23) {
    const I4 digit(32767);
    I4 s = x;
    s = ShiftRightUnsigned(s, 15) + (s & digit);
    s = ShiftRightUnsigned(s, 15) + (s & digit);
    s = s - (Greater(s, I4(32766)) & digit);
    d01 = LowToDouble(s) * D2(1e-15);
    d23 = HighToDouble(s) * D2(1e-15);
}

// One frame of the DC blocker, in double precision, left and right side by side: y holds the
// frame's two shaped samples in lanes 0 and 1, d the dither in both; the output in lanes 0 and 1.
inline F4 Block(F4 y, D2 d, D2 b, D2 a, D2& state) {
    const D2 next = (D2::Widen(y) + d) + a * state;
    const F4 out = (b * (next - state)).Narrow();
    state = next;
    return out;
}

// The stage's running values over a tick, taken from its record and given back.
struct SShapingRun {
    explicit SShapingRun(const CLayerEffectChain::SShaping& s)
        : b(s.dcB), a(s.dcA), state(D2::Lanes(s.dc[0], s.dc[1])), r(s.dither), g(s.gain), h(s.reciprocal) {}
    void Into(CLayerEffectChain::SShaping& s) const {
        s.dc[0] = state.Lane0();
        s.dc[1] = state.Lane1();
        s.dither = r;
        s.gain = g;
        s.reciprocal = h;
    }
    D2 b, a, state;
    uint32_t r;
    float g, h;
};

// The stage's four-frame run, saturating in vectors of V: with kSaturate, CLayerEffectChain::
// Shape; without, CLayerEffectChain::Finish, which takes the samples into the dither and the DC
// blocker as they are and leaves the ramp where it is (they were saturated at twice the rate).
template <class V, bool kSaturate>
inline void ShapeRun(float* left, float* right, int n, CLayerEffectChain::SShaping& s) {
    [[maybe_unused]] const float* table = CSynthTables::TanHTable;
    SShapingRun run(s);
    if (n < 4) {
        CLayerEffectChain::ShapeFrames(left, right, n, s, kSaturate);
        return;
    }
    SDitherLanes dither(run.r);
    // Four frames from k on at gains gv and reciprocals hv.
    const auto four = [&](int k, [[maybe_unused]] F4 gv, [[maybe_unused]] F4 hv) {
        F4 yL = F4::Lanes(left + k), yR = F4::Lanes(right + k);
        if constexpr (kSaturate) SaturateSides<V>(table, yL, yR, gv, hv);
        D2 d01, d23;
        Dither4(dither.states, d01, d23);
        dither.Step();
        // L0 R0 L1 R1 and L2 R2 L3 R3.
        const F4 y01 = InterleaveLow(yL, yR), y23 = InterleaveHigh(yL, yR);
        const F4 o0 = Block(y01, DuplicateFirsts(d01), run.b, run.a, run.state);
        const F4 o1 = Block(UpperHalf(y01), DuplicateSeconds(d01), run.b, run.a, run.state);
        const F4 o2 = Block(y23, DuplicateFirsts(d23), run.b, run.a, run.state);
        const F4 o3 = Block(UpperHalf(y23), DuplicateSeconds(d23), run.b, run.a, run.state);
        const F4 o01 = JoinLowHalves(o0, o1), o23 = JoinLowHalves(o2, o3);
        Evens(o01, o23).Store(left + k);
        Odds(o01, o23).Store(right + k);
    };
    int k = 0;
    if constexpr (kSaturate) {
        // The ramp's four values from frame k on, as the frame-by-frame sums give them.
        const auto ramp = [&](int at) {
            alignas(16) float gains[4], reciprocals[4];
            for (int q = 0; q < 4; ++q) {
                gains[q] = run.g;
                reciprocals[q] = run.h;
                run.g += s.gainStep;
                run.h += s.reciprocalStep;
            }
            four(at, F4::Lanes(gains), F4::Lanes(reciprocals));
        };
        ramp(0);
        k = 4;
        if (s.gainStep == 0.0f && s.reciprocalStep == 0.0f) {
            // Without steps the ramp's second value is its value from then on: a zero step adds
            // nothing to it (the sum can move only a -0 start, to +0 under a +0 step, which then
            // stays).
            const F4 gv(run.g), hv(run.h);
            for (; k + 4 <= n; k += 4) four(k, gv, hv);
        } else {
            for (; k + 4 <= n; k += 4) ramp(k);
        }
    } else {
        for (; k + 4 <= n; k += 4) four(k, F4(0.0f), F4(0.0f));
    }
    run.r = dither.Next();
    run.Into(s);
    CLayerEffectChain::ShapeFrames(left + k, right + k, n - k, s, kSaturate);
}

// CLayerEffectChain::Shape, saturating in vectors of V.
template <class V>
inline void Shape(float* left, float* right, int n, CLayerEffectChain::SShaping& s) {
    ShapeRun<V, true>(left, right, n, s);
}

// CLayerEffectChain::Finish (V only names the form: nothing is saturated).
template <class V>
inline void Finish(float* left, float* right, int n, CLayerEffectChain::SShaping& s) {
    ShapeRun<V, false>(left, right, n, s);
}

// CLayerEffectChain::SaturatePairs in vectors of V: four frames' eight samples of each side at a
// time, each pair at its frame's gain and reciprocal.
template <class V>
inline void SaturatePairs(float* left, float* right, int n, CLayerEffectChain::SShaping& s) {
    const float* table = CSynthTables::TanHTable;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        alignas(32) float gains[8], reciprocals[8];
        for (int q = 0; q < 4; ++q) {
            gains[2 * q] = gains[2 * q + 1] = s.gain;
            reciprocals[2 * q] = reciprocals[2 * q + 1] = s.reciprocal;
            s.gain += s.gainStep;
            s.reciprocal += s.reciprocalStep;
        }
        for (float* side : {left + 2 * k, right + 2 * k}) {
            for (int at = 0; at < 8; at += V::kLanes)
                SaturateLanes(table, V::Lanes(side + at), V::Lanes(gains + at), V::Lanes(reciprocals + at))
                    .Store(side + at);
        }
    }
    CLayerEffectChain::SaturatePairFrames(left + 2 * k, right + 2 * k, n - k, s);
}

}  // namespace layershaping
}  // namespace MIROVEL_SIMD_ISA
