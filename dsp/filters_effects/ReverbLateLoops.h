// The reverb's late loops, written once over the way a group of four lines reads and writes its delay memory: one read per line, or one gather for the group, or a chunk of frames at a time.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"

// The loops' policies are types of the including file's own (internal linkage), so the file built
// for AVX2 and the base never share a compiled copy. Choose::Run(lines, delays, first, n, combMask,
// allpassMask, run) calls run with an array of kGroups read policies, one for each group of four
// lines from lines on (line first on in delays), over n frames. A read policy gives the four comb and the four allpass outputs at a
// write position, takes the frame's writes (Write), steps the delays to the next frame (Advance)
// and has every write in memory after Finish; it may hold writes back while nothing it reads can
// reach them.
//
// The groups' outputs wait in a span of frames and are added to the outputs after it, lines and
// groups in their order, so every sum is the one a line-by-line pass makes.
namespace reverbloops {

// A delay's step a frame over a block of n frames, (delay - previous) / n truncated as a division
// is: a shift where n is a power of two, as the engine's blocks are, which gives the same quotient
// without the division's wait. The block's shift is found once for all its lines.
class CDelaySteps {
public:
    explicit CDelaySteps(int n)
        : m_nFrames(n),
          m_bShifts(n > 0 && (n & (n - 1)) == 0),
          m_nShift(m_bShifts ? std::countr_zero(static_cast<unsigned>(n)) : 0) {}
    int64_t operator()(int64_t previous, int64_t delay) const {
        const int64_t span = delay - previous;
        if (!m_bShifts) return span / m_nFrames;
        return (span + ((span >> 63) & (m_nFrames - 1))) >> m_nShift;
    }
    // Whether the block is a power of two frames long, and the shift that divides by it.
    bool Shifts() const { return m_bShifts; }
    int Shift() const { return m_nShift; }
    int Frames() const { return m_nFrames; }

private:
    int m_nFrames;
    bool m_bShifts;
    int m_nShift;
};

inline int64_t DelayStep(int64_t previous, int64_t delay, int n) { return CDelaySteps(n)(previous, delay); }

// Frames whose outputs wait at a time (the stack holds them for every group).
constexpr int kSpan = 64;

// A frame's writes stored at once, line by line.
inline void WriteFrame(float* const* comb, float* const* allpass, int combWrite, int allpassWrite, F4 fed, F4 e) {
    float es[4], feds[4];
    e.Store(es);
    fed.Store(feds);
    for (int l = 0; l < 4; ++l) {
        allpass[l][allpassWrite] = es[l];
        comb[l][combWrite] = feds[l];
    }
}

// Two groups of four lines side by side, frame by frame: each line's damping state is a chain
// from frame to frame, and two chains at once keep the processor busy while each waits.
constexpr int kGroups = 2;

// The lines from first on, their damping in damping's lanes from first on.
template <typename Reads>
void RunGroups(CReverb::SLine* lines, CReverb::SDamping* damping, int first, Reads* reads, const float* diffused,
               float* outL, float* outR, const float* noise, int n, int combWrite, int combMask, int allpassWrite,
               int allpassMask) {
    D2 b0[kGroups][2], a1[kGroups][2], state[kGroups][2];
    F4 gap[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const CReverb::SLine* group = lines + first + 4 * g;
        for (int pair = 0; pair < 2; ++pair) {
            const int at = first + 4 * g + 2 * pair;
            b0[g][pair] = D2(_mm_load_pd(damping->m_dB0 + at));
            a1[g][pair] = D2(_mm_load_pd(damping->m_dA1 + at));
            state[g][pair] = D2(_mm_load_pd(damping->m_dState + at));
        }
        gap[g] = F4::Lanes(group[0].m_fAllpassGain, group[1].m_fAllpassGain, group[2].m_fAllpassGain,
                           group[3].m_fAllpassGain);
    }
    alignas(16) float damped[kGroups][4 * kSpan];
    for (int from = 0; from < n; from += kSpan) {
        const int to = n - from < kSpan ? n : from + kSpan;
        for (int k = from; k < to; ++k) {
            const float z = noise[k];
            const F4 z4(z);
            const D2 zd(static_cast<double>(z));
            const F4 x(diffused[k]);
            // Unrolled, so that every state stays in a register.
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                const F4 c = reads[g].Comb(combWrite);
                const D2 next[2] = {a1[g][0] * state[g][0] + b0[g][0] * D2::Widen(c) + zd,
                                    a1[g][1] * state[g][1] + b0[g][1] * D2::Widen(UpperHalf(c)) + zd};
                const F4 d = JoinLowHalves((state[g][0] + next[0]).Narrow(), (state[g][1] + next[1]).Narrow());
                d.Store(damped[g] + 4 * (k - from));
                const F4 q = reads[g].Allpass(allpassWrite);
                const F4 e = d + x - gap[g] * q + z4;
                reads[g].Write(combWrite, allpassWrite, z4 + gap[g] * e + q, e);
                reads[g].Advance();
                state[g][0] = next[0];
                state[g][1] = next[1];
            }
            combWrite = (combWrite + 1) & combMask;
            allpassWrite = (allpassWrite + 1) & allpassMask;
        }
        // The lines alternate between the left and the right output, and the groups add theirs in
        // turn; blocks are whole groups of four frames.
        for (int k = from; k < to; k += 4) {
            F4 left = F4::Lanes(outL + k), right = F4::Lanes(outR + k);
            for (int g = 0; g < kGroups; ++g) {
                const float* at = damped[g] + 4 * (k - from);
                __m128 f0 = _mm_load_ps(at), f1 = _mm_load_ps(at + 4), f2 = _mm_load_ps(at + 8),
                       f3 = _mm_load_ps(at + 12);
                Transpose4(f0, f1, f2, f3);
                left = (left + F4(f0)) + F4(f2);
                right = (right + F4(f1)) + F4(f3);
            }
            left.Store(outL + k);
            right.Store(outR + k);
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        reads[g].Finish();
        for (int pair = 0; pair < 2; ++pair)
            _mm_store_pd(damping->m_dState + first + 4 * g + 2 * pair, state[g][pair].v);
    }
}

// The taps over V::kLanes frames, each of their reads in one piece of the ring: at[0] is where
// the direct sound is read, at[1 + j] early tap j, at[kEarlyTaps + 1] the late tap. The outputs
// take the direct sound at gain direct and the early taps at theirs, in their order; the late
// input the late tap at the last gain, with the noise.
template <typename V>
inline void ReadTapFrames(const float* ringL, const float* ringR, const int* at, float direct, const float* gains,
                          const float* noise, float* outL, float* outR, float* lateL, float* lateR) {
    const V directGain(direct);
    V left = V::Lanes(ringL + at[0]) * directGain;
    V right = V::Lanes(ringR + at[0]) * directGain;
    for (int j = 0; j < CReverb::kEarlyTaps; ++j) {
        const V gain(gains[j]);
        left = left + V::Lanes(ringL + at[1 + j]) * gain;
        right = right + V::Lanes(ringR + at[1 + j]) * gain;
    }
    left.Store(outL);
    right.Store(outR);
    const V z = V::Lanes(noise), lateGain(gains[CReverb::kEarlyTaps]);
    const int late = at[CReverb::kEarlyTaps + 1];
    (V::Lanes(ringL + late) * lateGain + z).Store(lateL);
    (V::Lanes(ringR + late) * lateGain + z).Store(lateR);
}

// V::kLanes frames of a diffuser from write position write on, the next write position returned:
// a vector where the delay is at least as long (its reads are all written before) and neither
// place wraps, frame by frame otherwise. Each frame's arithmetic is the same either way.
template <typename V>
inline void DiffuseVector(const float* from, float* to, V gain, const float* noise, float* diffused) {
    const V d = V::Lanes(from);
    const V v = V::Lanes(noise) + V::Lanes(diffused) - gain * d;
    v.Store(to);
    (gain * v + d).Store(diffused);
}

template <typename V>
inline int DiffuseFrames(float* buffer, int mask, int delay, int write, float g, const float* noise, float* diffused) {
    constexpr int kLanes = V::kLanes;
    const int read = (write - delay) & mask;
    if (delay >= kLanes && read + kLanes <= mask + 1 && write + kLanes <= mask + 1) {
        DiffuseVector(buffer + read, buffer + write, V(g), noise, diffused);
        return (write + kLanes) & mask;
    }
    for (int j = 0; j < kLanes; ++j) {
        const float d = buffer[(write - delay) & mask];
        const float v = noise[j] + diffused[j] - g * d;
        buffer[write] = v;
        diffused[j] = g * v + d;
        write = (write + 1) & mask;
    }
    return write;
}

}  // namespace reverbloops

template <typename Choose>
void CReverb::RunLateLoops(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    static_assert(kLines % (4 * reverbloops::kGroups) == 0, "lines go eight at a time");
    const int combMask = m_nCombMask;
    const int allpassMask = m_nLineAllpassMask;
    for (int first = 0; first < kLines; first += 4 * reverbloops::kGroups) {
        Choose::Run(&m_Lines[first], m_Delays, first, n, combMask, allpassMask, [&](auto* reads) {
            reverbloops::RunGroups(m_Lines, &m_Damping, first, reads, diffused, outL, outR, noise, n,
                                   m_nCombWritePosition, combMask, m_nLineAllpassWritePosition, allpassMask);
        });
    }
    MoveLinesOn(n);
}
