// The echo's stereo frames with its two lines side by side in two lanes, and what a block's frames read.
#pragma once

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/SToneSection.h"

// The write position and the two read positions.
struct SRingCursor {
    int w, p1, p2;
};

// What one block's frames read and where they start; the frames leave the cursor where they end.
struct SEchoFrames {
    const float* noise;
    const float* in[2];
    float* out[2];
    float* line[2];
    int n, ring;
    SRingCursor at;
    SToneSection tone[2];
    float U, dry, g1L, g1R, g2L, g2R;
    float dcB = 0.0f, dcA = 0.0f;
};

inline namespace MIROVEL_SIMD_ISA {
namespace echoframes {

// Stereo mode: the cursor on by a pair of frames, each pair kept inside the ring.
inline void StepPair(SRingCursor& c, int ring) {
    c.w += 2;
    c.p1 += 2;
    c.p2 += 2;
    if (c.w + 1 >= ring) c.w = 0;
    if (c.p1 + 1 >= ring) c.p1 = 0;
    if (c.p2 + 1 >= ring) c.p2 = 0;
}
// Ping-pong: on by a frame.
inline void Step(SRingCursor& c, int ring) {
    if (++c.w >= ring) c.w = 0;
    if (++c.p1 >= ring) c.p1 = 0;
    if (++c.p2 >= ring) c.p2 = 0;
}

// The filter states of both lines side by side: section 1 in one vector, section 2 in the other
// (named, not an array, so that no frame stores them through memory).
inline void LoadLineStates(const float (&fs)[2][2], F4& s0, F4& s1) {
    s0 = LanePair(fs[0][0], fs[1][0]);
    s1 = LanePair(fs[0][1], fs[1][1]);
}
inline void StoreLineStates(F4 s0, F4 s1, float (&fs)[2][2]) {
    fs[0][0] = Lane0(s0);
    fs[1][0] = Lane1(s0);
    fs[0][1] = Lane0(s1);
    fs[1][1] = Lane1(s1);
}

// The outputs of frames k to k + count - 1 from their blocked echo pairs (first line, second
// line) in echoes: each side's dry input plus the two echoes at its gains, four frames a vector.
inline void MixStereoFrames(const SEchoFrames& d, const float* echoes, int k, int count) {
    const F4 dry(d.dry), g1L(d.g1L), g1R(d.g1R), g2L(d.g2L), g2R(d.g2R);
    const float* inL = d.in[0];
    const float* inR = d.in[1];
    float* outL = d.out[0];
    float* outR = d.out[1];
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128 e01 = _mm_load_ps(echoes + 2 * j), e23 = _mm_load_ps(echoes + 2 * j + 4);
        const F4 first(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(2, 0, 2, 0)));
        const F4 second(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(3, 1, 3, 1)));
        const int f = k + j;
        (dry * F4::Lanes(inL + f) + g1L * first + g2L * second).Store(outL + f);
        (dry * F4::Lanes(inR + f) + g1R * first + g2R * second).Store(outR + f);
    }
    const F4 g1 = LanePair(d.g1L, d.g1R), g2 = LanePair(d.g2L, d.g2R);
    for (; j < count; ++j) {
        const int f = k + j;
        const F4 out = dry * LanePair(inL[f], inR[f]) + g1 * F4(echoes[2 * j]) + g2 * F4(echoes[2 * j + 1]);
        outL[f] = Lane0(out);
        outR[f] = Lane1(out);
    }
}

// The same frames with the two lines side by side in lanes 0 and 1: each lane does the scalar
// form's operations in its order, so the bits are the same. The frames that wait on each other
// run first, a run of frames at a time, and leave their blocked echoes for the outputs, which
// then go four frames a vector.
inline void RunStereoLanes(SEchoFrames& d, float (&fs)[2][2], float (&dcState)[2]) {
    constexpr int kRun = 64;  // even, as the frames go in pairs
    const SToneLanes tone[2] = {SToneLanes(d.tone[0]), SToneLanes(d.tone[1])};
    F4 s0, s1;
    LoadLineStates(fs, s0, s1);
    F4 dc = LanePair(dcState[0], dcState[1]);
    const F4 U(d.U), dcA(d.dcA), dcB(d.dcB);
    float* a = d.line[0];
    float* b = d.line[1];
    const float* inL = d.in[0];
    const float* inR = d.in[1];
    SRingCursor c = d.at;
    alignas(16) float echoes[2 * kRun];
    const int frames = d.n & ~1;
    for (int k0 = 0; k0 < frames; k0 += kRun) {
        const int count = frames - k0 < kRun ? frames - k0 : kRun;
        for (int k = 0; k < count; k += 2) {
            const int w = c.w, p1 = c.p1, p2 = c.p2;
            for (int j = 0; j < 2; ++j) {
                const int f = k0 + k + j;
                const F4 z(d.noise[f]);
                const F4 echo = tone[1].Run(tone[0].Run(LanePair(a[p1 + j], b[p2 + j]), z, s0), z, s1);
                const F4 fed = z + U * echo + LanePair(inL[f], inR[f]);
                a[w + j] = Lane0(fed);
                b[w + j] = Lane1(fed);
                const F4 v = echo + dcA * dc + z;
                const F4 e = dcB * (v - dc);
                dc = v;
                _mm_storel_pi(reinterpret_cast<__m64*>(echoes + 2 * (k + j)), e.v);
            }
            StepPair(c, d.ring);
        }
        MixStereoFrames(d, echoes, k0, count);
    }
    StoreLineStates(s0, s1, fs);
    dcState[0] = Lane0(dc);
    dcState[1] = Lane1(dc);
    d.at = c;
}

}  // namespace echoframes
}  // namespace MIROVEL_SIMD_ISA
