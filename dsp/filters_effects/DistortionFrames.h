// The distortion's frames with left and right side by side in two lanes, and what a block's frames read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/SToneSection.h"

// What one block's frames read: the tone sections (pre 1, pre 2, post 1, post 2) and the rest of
// the settings taken once per block.
struct SDistortionFrames {
    const float* noise;
    SToneSection tone[4];
    // attackRest and releaseRest: 1 - attack and 1 - release.
    float drive, amount, attack, release, attackRest, releaseRest, b, c;
    const float* curve;
    float wetStart, dryStart, wetChange, dryChange, frames;
};

inline namespace MIROVEL_SIMD_ISA {
namespace distortionframes {

// The envelope's next value for the rectified input of a frame.
inline float FollowEnvelope(const SDistortionFrames& d, float e, float envelopeIn) {
    if (e < envelopeIn) {
        e = d.attack * e + d.attackRest * envelopeIn;
    } else {
        e = d.release * e + d.releaseRest * envelopeIn;
    }
    // A decayed bias is let go before it turns denormal.
    return e < 1e-30f ? 0.0f : e;
}

// The wet shares of the output mix at frame k: lane 0 the wet share, lane 1 the dry share (as
// the scalar form's sums give them).
inline F4 Shares(const SDistortionFrames& d, F4 frame) {
    return LanePair(d.wetStart, d.dryStart) + frame * LanePair(d.wetChange, d.dryChange) / F4(d.frames);
}

// The output mix of frames k to k + count - 1 from their wet pairs (left, right) in wet: each
// side's wet times the wet share plus its input times the dry share, four frames a vector.
inline void MixFrames(const SDistortionFrames& d, const float* wet, const float* inL, const float* inR, float* outL,
                      float* outR, int k, int count) {
    const F4 wetStart(d.wetStart), dryStart(d.dryStart), wetChange(d.wetChange), dryChange(d.dryChange);
    const F4 frames(d.frames), four(4.0f);
    F4 at = F4(static_cast<float>(k)) + F4::Lanes(0.0f, 1.0f, 2.0f, 3.0f);  // exact below 2^24
    int j = 0;
    for (; j + 4 <= count; j += 4, at += four) {
        const __m128 w01 = _mm_load_ps(wet + 2 * j), w23 = _mm_load_ps(wet + 2 * j + 4);
        const F4 wetL(_mm_shuffle_ps(w01, w23, _MM_SHUFFLE(2, 0, 2, 0)));
        const F4 wetR(_mm_shuffle_ps(w01, w23, _MM_SHUFFLE(3, 1, 3, 1)));
        const F4 wetShare = wetStart + at * wetChange / frames;
        const F4 dryShare = dryStart + at * dryChange / frames;
        const int f = k + j;
        (wetL * wetShare + F4::Lanes(inL + f) * dryShare).Store(outL + f);
        (wetR * wetShare + F4::Lanes(inR + f) * dryShare).Store(outR + f);
    }
    for (; j < count; ++j) {
        const int f = k + j;
        const F4 shares = Shares(d, F4(static_cast<float>(f)));
        const F4 out = LanePair(wet[2 * j], wet[2 * j + 1]) * BroadcastLane0(shares) +
                       LanePair(inL[f], inR[f]) * BroadcastLane1(shares);
        outL[f] = Lane0(out);
        outR[f] = Lane1(out);
    }
}

// The same frames with left and right side by side in lanes 0 and 1: each lane does the scalar
// form's operations in its order, so the bits are the same. The frames that wait on each other
// run first, a run of frames at a time, and leave their wet pairs for the output mix, which
// then goes four frames a vector.
inline float RunFramesLanes(const SDistortionFrames& d, float* const* ins, float* const* outs, int n,
                            float (&filters)[4][2], float (&dcState)[2], float e) {
    constexpr int kRun = 64;
    const SToneLanes tone[4] = {SToneLanes(d.tone[0]), SToneLanes(d.tone[1]), SToneLanes(d.tone[2]),
                                SToneLanes(d.tone[3])};
    // Named, not an array, so that no frame stores them through memory.
    F4 s0 = LanePair(filters[0][0], filters[0][1]), s1 = LanePair(filters[1][0], filters[1][1]);
    F4 s2 = LanePair(filters[2][0], filters[2][1]), s3 = LanePair(filters[3][0], filters[3][1]);
    F4 dc = LanePair(dcState[0], dcState[1]);
    const F4 drive(d.drive), one(1.0f), scale(1048576.0f), zero(0.0f), top(2097151.0f), steps(4095.0f);
    const F4 c(d.c), b(d.b);
    const __m128i fraction = _mm_set1_epi32(4095);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const float* curve = d.curve;
    const float* const inL = ins[0];
    const float* const inR = ins[1];
    alignas(16) float wet[2 * kRun];
    for (int k0 = 0; k0 < n; k0 += kRun) {
        const int count = n - k0 < kRun ? n - k0 : kRun;
        for (int j = 0; j < count; ++j) {
            const int k = k0 + j;
            const F4 z(d.noise[k]);
            const F4 u = tone[1].Run(tone[0].Run(LanePair(inL[k], inR[k]), z, s0), z, s1);
            // The magnitudes, the sign bits cleared by a mask the and can read from memory.
            const F4 rectified(_mm_and_ps(u.v, magnitude));
            const float sum = _mm_cvtss_f32(_mm_add_ss(rectified.v, _mm_shuffle_ps(rectified.v, rectified.v, 1)));
            e = FollowEnvelope(d, e, 0.5f * d.amount * sum);
            // Max before Min: NaN lands on the low end, as in the scalar clamp.
            const F4 q = Min(Max(((u + F4(e)) * drive + one) * scale, zero), top);
            const __m128i qi = TruncateToInt(q);
            const __m128i segment = _mm_srai_epi32(qi, 12);
            const F4 f = ToFloat(_mm_and_si128(qi, fraction));
            // The segments are not negative: unsigned, they index the curve without a widening.
            const size_t j0 = static_cast<uint32_t>(_mm_cvtsi128_si32(segment));
            const size_t j1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(segment, 1)));
            const __m128 pair0 = _mm_loadl_pi(zero.v, reinterpret_cast<const __m64*>(curve + 2 * j0));
            const __m128 pair1 = _mm_loadl_pi(zero.v, reinterpret_cast<const __m64*>(curve + 2 * j1));
            // Lanes 0 and 1 the segments' starts times 4095 - f, lanes 2 and 3 their ends times f.
            const F4 products = F4(_mm_unpacklo_ps(pair0, pair1)) * JoinLowHalves(steps - f, f);
            const F4 y = products + UpperHalf(products);
            const F4 v = y + c * dc + z;
            const F4 blocked = b * (v - dc);
            dc = v;
            const F4 wetPair = tone[3].Run(tone[2].Run(blocked, z, s2), z, s3);
            _mm_storel_pi(reinterpret_cast<__m64*>(wet + 2 * j), wetPair.v);
        }
        MixFrames(d, wet, inL, inR, outs[0], outs[1], k0, count);
    }
    const F4 states[4] = {s0, s1, s2, s3};
    for (int i = 0; i < 4; ++i) {
        filters[i][0] = Lane0(states[i]);
        filters[i][1] = Lane1(states[i]);
    }
    dcState[0] = Lane0(dc);
    dcState[1] = Lane1(dc);
    return e;
}

}  // namespace distortionframes
}  // namespace MIROVEL_SIMD_ISA
