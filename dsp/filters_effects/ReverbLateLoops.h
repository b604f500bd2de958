// The reverb's taps, diffusers and late loops, written once over the lane types (four or eight frames or lines a vector) and the way a group of four lines reads its delay memory: one read per line, a gather for the group, or a chunk of frames at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"

// Everything here lives in the namespace of the including file's instruction set, and the base's
// read policy is a type of its file's own, so the file built for AVX2 and the base never share a
// compiled copy. Choose::Run(lines, delays, first, n, combMask, allpassMask, run) calls run with
// an array of kGroups read policies, one for each group of four lines from lines on (line first
// on in delays), over n frames. A read policy gives the four comb and the four allpass outputs at
// a write position, takes the frame's writes (Write), steps the delays to the next frame
// (Advance) and has every write in memory after Finish; it may hold writes back while nothing it
// reads can reach them.
//
// The groups' outputs wait in a span of frames and are added to the outputs after it, lines and
// groups in their order, so every sum is the one a line-by-line pass makes. The chunked loops
// (CChunkedLoops) take every line a chunk of frames at a time instead, V's lanes wide.
inline namespace MIROVEL_SIMD_ISA {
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
            b0[g][pair] = D2::Lanes(damping->m_dB0 + at);
            a1[g][pair] = D2::Lanes(damping->m_dA1 + at);
            state[g][pair] = D2::Lanes(damping->m_dState + at);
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
                F4 f[4] = {F4::Lanes(at), F4::Lanes(at + 4), F4::Lanes(at + 8), F4::Lanes(at + 12)};
                TransposeSquare(f);
                left = (left + f[0]) + f[2];
                right = (right + f[1]) + f[3];
            }
            left.Store(outL + k);
            right.Store(outR + k);
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        reads[g].Finish();
        for (int pair = 0; pair < 2; ++pair) state[g][pair].Store(damping->m_dState + first + 4 * g + 2 * pair);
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

// The group's positions in 32-bit lanes (every delay and step fits: MemoryFitsLanes and the delays'
// range), each read one gather from the first line's memory; the lines lie lineStride floats apart.
// The two points of a read are weighed as the base's scalar read does: a + f (b - a).
class CGatherReads {
public:
    CGatherReads(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
                 int allpassMask)
        : m_pComb(lines[0].m_pComb), m_pAllpass(lines[0].m_pAllpass), m_CombMask(combMask), m_AllpassMask(allpassMask) {
        const int stride = static_cast<int>(lines[1].m_pComb - lines[0].m_pComb);
        m_Offsets = I4::Counting() * I4(stride);
        uint32_t combDelay[4], allpassDelay[4], combStep[4], allpassStep[4];
        for (int l = 0; l < 4; ++l) {
            const int at = first + l;
            m_pCombs[l] = lines[l].m_pComb;
            m_pAllpasses[l] = lines[l].m_pAllpass;
            combDelay[l] = static_cast<uint32_t>(delays.m_nPreviousComb[at]);
            allpassDelay[l] = static_cast<uint32_t>(delays.m_nPreviousAllpass[at]);
            combStep[l] = static_cast<uint32_t>(DelayStep(delays.m_nPreviousComb[at], delays.m_nComb[at], n));
            allpassStep[l] = static_cast<uint32_t>(DelayStep(delays.m_nPreviousAllpass[at], delays.m_nAllpass[at], n));
        }
        m_CombDelays = I4::Lanes(combDelay);
        m_AllpassDelays = I4::Lanes(allpassDelay);
        m_CombSteps = I4::Lanes(combStep);
        m_AllpassSteps = I4::Lanes(allpassStep);
    }
    F4 Comb(int write) const { return Read(m_pComb, m_CombMask, I4(write << 16) - m_CombDelays); }
    F4 Allpass(int write) const { return Read(m_pAllpass, m_AllpassMask, I4(write << 16) - m_AllpassDelays); }
    void Write(int combWrite, int allpassWrite, F4 fed, F4 e) {
        WriteFrame(m_pCombs, m_pAllpasses, combWrite, allpassWrite, fed, e);
    }
    void Advance() {
        m_CombDelays = m_CombDelays + m_CombSteps;
        m_AllpassDelays = m_AllpassDelays + m_AllpassSteps;
    }
    void Finish() {}

private:
    F4 Read(const float* first, I4 mask, I4 positions) const {
        const I4 index = ShiftRight(positions, 16) & mask;
        const I4 next = (index + I4(1)) & mask;
        F4 a, b;
        Gather(first, index + m_Offsets, next + m_Offsets, a, b);
        const F4 f = ToFloat(positions & I4(0xFFFF)) * F4(1.0f / 65536.0f);
        return a + f * (b - a);
    }

    const float* m_pComb;
    const float* m_pAllpass;
    float* m_pCombs[4];
    float* m_pAllpasses[4];
    I4 m_CombMask, m_AllpassMask, m_Offsets;
    I4 m_CombDelays, m_AllpassDelays, m_CombSteps, m_AllpassSteps;
};

// A gather a frame, for the blocks the chunks do not fit.
struct SGatheredGroups {
    template <typename Body>
    static void Run(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
                    int allpassMask, Body&& run) {
        static_assert(kGroups == 2, "a policy a group");
        CGatherReads reads[] = {CGatherReads(lines, delays, first, n, combMask, allpassMask),
                                CGatherReads(lines + 4, delays, first + 4, n, combMask, allpassMask)};
        run(reads);
    }
};

// A line's linear reads at V::kLanes consecutive frames. The positions step about one frame a
// frame, so the first points lie within a frame of as many neighbours in memory, and mostly on
// them: two unaligned loads give them where they all do, four loads and two blends where some lie
// a frame off, a gather where the memory wraps or a delay moves faster. The weighing is the scalar
// read's, a + f (b - a). The memory's mask in every lane of mask, and as last.
template <typename V, typename I = typename SLanesOf<V>::Int>
inline V ReadFrames(const float* line, I positions, I mask, int last) {
    constexpr int kLanes = V::kLanes;
    const I index = ShiftRight(positions, 16) & mask;
    const V f = ToFloat(positions & I(0xFFFF)) * V(1.0f / 65536.0f);
    const int first = index.Lane0();
    // How far each frame's point lies from where one frame a frame would put it.
    const I rel = index - (I(first) + I::Counting());
    V a, b;
    if (first + kLanes <= last && AllZero(rel)) {
        a = V::Lanes(line + first);
        b = V::Lanes(line + first + 1);
        return a + f * (b - a);
    }
    const I behind = Equal(rel, I(-1));
    const I ahead = Equal(rel, I(1));
    if (first >= 1 && first + kLanes + 1 <= last && AllSet((behind | ahead) | Equal(rel, I(0)))) {
        const V back = V::Lanes(line + first - 1);
        const V here = V::Lanes(line + first);
        const V next = V::Lanes(line + first + 1);
        const V after = V::Lanes(line + first + 2);
        a = Select(ahead, next, Select(behind, back, here));
        b = Select(ahead, after, Select(behind, here, next));
    } else {
        a = Gather(line, index);
        b = Gather(line, (index + I(1)) & mask);
    }
    return a + f * (b - a);
}

// Every loop a chunk of frames at a time, V::kLanes lines to a vector. A chunk's reads run line by
// line along the frames, the damping states frame by frame across the lines, and the inner
// allpasses, the writes and the outputs line by line along the frames again: each line does the
// base's arithmetic in the base's order, and the outputs take the lines in theirs (the even ones
// to the left, the odd ones to the right). A chunk's reads run before its frames write, which
// changes nothing while every delay is longer than the chunk (the loops' shortest is several
// milliseconds; a shorter one takes the gathers frame by frame, kShortestDelay). The positions are
// the gather's: a write position in 16.16 less a delay that steps each frame.
template <typename V>
class CChunkedLoops {
    using I = typename SLanesOf<V>::Int;
    using D = typename SLanesOf<V>::Double;

public:
    static constexpr int kLanes = V::kLanes;
    // The lines' memory is asked for by the processor's own prefetching: its streams run one cache
    // line on every sixteen frames, and a prefetch instruction for each costs more than it saves.
    static constexpr int kChunk = 64;
    // Frames whose outputs wait in registers at a time.
    static constexpr int kPart = 4 * kLanes;
    static_assert(kChunk % kPart == 0, "chunks go a part at a time");
    static constexpr int kLines = CReverb::kLines;
    static_assert(kLines % kLanes == 0 && kLines % D::kLanes == 0, "lines go a vector at a time");
    static constexpr int kDoubles = kLines / D::kLanes;

    // The shortest delay that leaves every read of a chunk written before the chunk's frames write.
    static constexpr int64_t kShortestDelay = int64_t{kChunk + 2} << 16;

    CChunkedLoops(CReverb::SLine* lines, const CReverb::SDelays& delays, CReverb::SDamping* damping, int n)
        : m_pLines(lines), m_pDamping(damping) {
        const CDelaySteps steps(n);
        Ramps(delays.m_nPreviousComb, delays.m_nComb, steps, m_Delay[0], m_Step[0]);
        Ramps(delays.m_nPreviousAllpass, delays.m_nAllpass, steps, m_Delay[1], m_Step[1]);
        for (int l = 0; l < kLines; ++l) m_fGain[l] = lines[l].m_fAllpassGain;
        for (int h = 0; h < kDoubles; ++h) {
            m_B0[h] = D::Lanes(damping->m_dB0 + D::kLanes * h);
            m_A1[h] = D::Lanes(damping->m_dA1 + D::kLanes * h);
            m_State[h] = D::Lanes(damping->m_dState + D::kLanes * h);
        }
    }

    // Blocks of whole vectors of frames.
    void Run(const float* diffused, float* outL, float* outR, const float* noise, int n, int combWrite, int combMask,
             int allpassWrite, int allpassMask) {
        SRings rings{I(combMask), I(allpassMask), combWrite, allpassWrite};
        // Whole chunks, then the rest in a half, a quarter, ... of one, as it needs.
        int from = 0;
        for (; n - from >= kChunk; from += kChunk) Chunk<kChunk>(diffused, outL, outR, noise, from, rings);
        Rest<kChunk / 2>(diffused, outL, outR, noise, from, n, rings);
        for (int h = 0; h < kDoubles; ++h) m_State[h].Store(m_pDamping->m_dState + D::kLanes * h);
    }

private:
    // Both memories' masks and where the chunk writes them.
    struct SRings {
        I combMask, allpassMask;
        int combWrite, allpassWrite;
    };

    template <int kCount>
    void Rest(const float* diffused, float* outL, float* outR, const float* noise, int& from, int n, SRings& rings) {
        if (n - from >= kCount) {
            Chunk<kCount>(diffused, outL, outR, noise, from, rings);
            from += kCount;
        }
        if constexpr (kCount > kLanes) Rest<kCount / 2>(diffused, outL, outR, noise, from, n, rings);
    }

    // Every line's delay in one of its memories where the block starts (the positions' 32-bit
    // lanes) and its step a frame, as steps gives it. The chunks take only delays from
    // kShortestDelay to below 2^31, so each delay's low half is its lane and every move fits 32
    // bits; where the block is a power of two long, a vector of lines' steps is shifted at once.
    static void Ramps(const int64_t* previous, const int64_t* delays, const CDelaySteps& steps, uint32_t* starts,
                      uint32_t* stepsAFrame) {
        if (!steps.Shifts()) {
            for (int l = 0; l < kLines; ++l) {
                starts[l] = static_cast<uint32_t>(previous[l]);
                stepsAFrame[l] = static_cast<uint32_t>(steps(previous[l], delays[l]));
            }
            return;
        }
        const int shift = steps.Shift();
        const I round(steps.Frames() - 1);
        for (int l = 0; l < kLines; l += kLanes) {
            const I from = I::LowHalves(previous + l), span = I::LowHalves(delays + l) - from;
            // Toward zero, as the division truncates: a move back takes the block less one frame
            // on before the shift.
            ShiftRight(span + (ShiftRight(span, 31) & round), shift).Store(stepsAFrame + l);
            from.Store(starts + l);
        }
    }

    template <int kCount>
    void Chunk(const float* diffused, float* outL, float* outR, const float* noise, int from, SRings& rings) {
        const int combWrite = rings.combWrite, allpassWrite = rings.allpassWrite;
        const int combMask = rings.combMask.Lane0();
        const int allpassMask = rings.allpassMask.Lane0();
        alignas(32) uint32_t combStarts[kLines], allpassStarts[kLines];
        const uint32_t combLoads = Starts<kCount>(combWrite, m_Delay[0], m_Step[0], rings.combMask, combStarts);
        const uint32_t allpassLoads =
            Starts<kCount>(allpassWrite, m_Delay[1], m_Step[1], rings.allpassMask, allpassStarts);
        const CReverb::SLine* lines = m_pLines;
        for (int l = 0; l < kLines; ++l) {
            Fill<kCount>(lines[l].m_pComb, combStarts[l], m_Step[0][l], (combLoads >> l) & 1u, rings.combMask,
                         m_Comb[l]);
            Fill<kCount>(lines[l].m_pAllpass, allpassStarts[l], m_Step[1][l], (allpassLoads >> l) & 1u,
                         rings.allpassMask, m_Allpass[l]);
        }
        // The comb reads frame by frame across the lines, damped there, and back line by line.
        Transpose(m_Comb[0], kChunk, kLines, kCount, m_Frames[0], kLines);
        Damp<kCount>(noise + from);
        Transpose(m_Frames[0], kLines, kCount, kLines, m_Damped[0], kChunk);
        // Where neither ring wraps within the chunk the writes go straight into the lines;
        // else they take the reads' place and are stored frame by frame.
        if (combWrite + kCount <= combMask + 1 && allpassWrite + kCount <= allpassMask + 1) {
            Feed<kCount>(diffused + from, outL + from, outR + from, noise + from, [&](int l) {
                return std::pair{lines[l].m_pComb + combWrite, lines[l].m_pAllpass + allpassWrite};
            });
        } else {
            Feed<kCount>(diffused + from, outL + from, outR + from, noise + from, [&](int l) {
                return std::pair{&m_Comb[l][0], &m_Allpass[l][0]};
            });
            for (int l = 0; l < kLines; ++l) {
                Store(lines[l].m_pComb, combWrite, combMask, m_Comb[l], kCount);
                Store(lines[l].m_pAllpass, allpassWrite, allpassMask, m_Allpass[l], kCount);
            }
        }
        rings.combWrite = (combWrite + kCount) & combMask;
        rings.allpassWrite = (allpassWrite + kCount) & allpassMask;
    }

    // The inner allpasses and the writes of kCount frames, line by line, and the damped outputs
    // into the sides, each frame's lines in their order; to(l) gives where line l's comb and
    // allpass writes go. The frames go kPart at a time, so that their outputs stay in registers.
    template <int kCount, typename To>
    void Feed(const float* diffused, float* outL, float* outR, const float* noise, To&& to) {
        constexpr int kVectors = (kCount < kPart ? kCount : kPart) / kLanes;
        for (int part = 0; part < kCount; part += kLanes * kVectors) {
            V left[kVectors], right[kVectors];
            for (int j = 0; j < kVectors; ++j) {
                left[j] = V::Lanes(outL + part + kLanes * j);
                right[j] = V::Lanes(outR + part + kLanes * j);
            }
            // The even lines to the left, the odd ones to the right.
            for (int l = 0; l < kLines; l += 2) {
                FeedLine<kVectors>(diffused, noise, l, part, to, left);
                FeedLine<kVectors>(diffused, noise, l + 1, part, to, right);
            }
            for (int j = 0; j < kVectors; ++j) {
                left[j].Store(outL + part + kLanes * j);
                right[j].Store(outR + part + kLanes * j);
            }
        }
    }
    template <int kVectors, typename To>
    [[gnu::always_inline]] void FeedLine(const float* diffused, const float* noise, int l, int part, To& to, V* side) {
        const auto [combs, allpasses] = to(l);
        float* const comb = combs + part;
        float* const allpass = allpasses + part;
        diffused += part;
        noise += part;
        const V g(m_fGain[l]);
        for (int j = 0; j < kVectors; ++j) {
            const V x = V::Lanes(diffused + kLanes * j), z = V::Lanes(noise + kLanes * j);
            const V d = V::Lanes(m_Damped[l] + part + kLanes * j), q = V::Lanes(m_Allpass[l] + part + kLanes * j);
            const V e = d + x - g * q + z;
            (z + g * e + q).Store(comb + kLanes * j);
            e.Store(allpass + kLanes * j);
            side[j] = side[j] + d;
        }
    }

    // Every line's first read position over a chunk of kCount frames from write position write
    // on, (write << 16) less its delay, in starts, and its delay stepped on over the chunk; the
    // lines whose reads take two loads a vector of frames (Fill) in the bits returned. Where no
    // frame's fraction leaves its 16 bits, the first points lie one frame a frame from the first
    // frame's on, and they must end before the memory does. The last frame's fraction fits 32
    // bits: every delay lies from kShortestDelay to below 2^31, so a block moves it by less than
    // 2^31, and a chunk's frames after its first, fewer than the block's (a vector's or more), by
    // less than 7/8 of that, far more than 16 bits from the limit.
    template <int kCount>
    static uint32_t Starts(int write, uint32_t* delays, const uint32_t* steps, I mask, uint32_t* starts) {
        static_assert((kCount & (kCount - 1)) == 0, "a chunk steps its delays on by a shift");
        static_assert(kLines <= 32, "a bit a line");
        const I at(static_cast<int32_t>(static_cast<uint32_t>(write) << 16));
        const I fractionBits(0xFFFF);
        const I end(mask.Lane0() + 1 - kCount);
        uint32_t loads = 0;
        for (int l = 0; l < kLines; l += kLanes) {
            const I delay = I::Lanes(delays + l);
            const I step = I::Lanes(steps + l);
            const I start = at - delay;
            const I lastFraction = (start & fractionBits) - step * I(kCount - 1);
            // From 0 to 0xFFFF, and first + kCount up to the mask.
            const I whole = Equal(AndNot(fractionBits, lastFraction), I(0));
            const I inside = Greater(end, ShiftRight(start, 16) & mask);
            loads |= static_cast<uint32_t>(LaneBits(whole & inside)) << l;
            start.Store(starts + l);
            (delay + ShiftLeft(step, std::countr_zero(unsigned{kCount}))).Store(delays + l);
        }
        return loads;
    }

    // A line's reads over kCount frames (whole vectors) from its first read position start on
    // (Starts), two loads a vector of frames where twoLoads says so. Positions wrap in 32 bits as
    // the gather's do, and the memory's mask leaves the same index.
    template <int kCount>
    static void Fill(const float* memory, uint32_t start, uint32_t step, uint32_t twoLoads, I mask, float* values) {
        const int last = mask.Lane0();
        // The delay's step at each frame of a vector, and over a vector.
        const I steps(static_cast<int32_t>(step));
        const I frameSteps = I::Counting() * steps;
        const I vectorSteps = ShiftLeft(steps, std::countr_zero(unsigned{kLanes}));
        if (twoLoads != 0) {
            // ReadFrames' first case: the fractions, the position's low bits, step on by
            // themselves.
            const int first = (static_cast<int32_t>(start) >> 16) & last;
            const int32_t fraction = static_cast<int32_t>(start & 0xFFFFu);
            I fractions = I(fraction) - frameSteps;
#pragma GCC unroll 8
            for (int j = 0; j < kCount; j += kLanes) {
                const V f = ToFloat(fractions) * V(1.0f / 65536.0f);
                const V a = V::Lanes(memory + first + j);
                const V b = V::Lanes(memory + first + j + 1);
                (a + f * (b - a)).Store(values + j);
                fractions = fractions - vectorSteps;
            }
        } else {
            // Frame f's position, (write + f) << 16 less delay + f step: each vector of frames
            // adds the same, as every sum wraps in 32 bits.
            I positions = (I(static_cast<int32_t>(start)) + ShiftLeft(I::Counting(), 16)) - frameSteps;
            const I onward = I(kLanes << 16) - vectorSteps;
            for (int j = 0; j < kCount; j += kLanes) {
                ReadFrames<V>(memory, positions, mask, last).Store(values + j);
                positions = positions + onward;
            }
        }
    }

    // Square blocks of a table of rows × columns (whole vectors), each row stride floats after the
    // last, into the table of columns × rows, toStride floats apart.
    static void Transpose(const float* from, int stride, int rows, int columns, float* to, int toStride) {
        for (int r = 0; r < rows; r += kLanes) {
            for (int c = 0; c < columns; c += kLanes) {
                V block[kLanes];
                for (int i = 0; i < kLanes; ++i) block[i] = V::Lanes(from + (r + i) * stride + c);
                TransposeSquare(block);
                for (int i = 0; i < kLanes; ++i) block[i].Store(to + (c + i) * toStride + r);
            }
        }
    }

    // Each line's damping state, a chain from frame to frame in double precision: the comb reads
    // become the damped outputs in place, two frames a pass.
    template <int kCount>
    void Damp(const float* noise) {
        D state[kDoubles];
#pragma GCC unroll 12
        for (int h = 0; h < kDoubles; ++h) state[h] = m_State[h];
#pragma GCC unroll 2
        for (int k = 0; k < kCount; ++k) {
            const D zd(static_cast<double>(noise[k]));
            float* frame = m_Frames[k];
#pragma GCC unroll 12
            for (int h = 0; h < kDoubles; ++h) {
                const D next = m_A1[h] * state[h] + m_B0[h] * D::WidenFloats(frame + D::kLanes * h) + zd;
                (state[h] + next).NarrowInto(frame + D::kLanes * h);
                state[h] = next;
            }
        }
#pragma GCC unroll 12
        for (int h = 0; h < kDoubles; ++h) m_State[h] = state[h];
    }

    // count frames of a line's writes from position start on, across the ring's end.
    static void Store(float* memory, int start, int mask, const float* values, int count) {
        for (int j = 0; j < count; ++j) memory[(start + j) & mask] = values[j];
    }

    CReverb::SLine* m_pLines;
    CReverb::SDamping* m_pDamping;
    // Each line's comb and allpass delays, at the next chunk's first frame, and their steps a frame.
    alignas(32) uint32_t m_Delay[2][kLines];
    alignas(32) uint32_t m_Step[2][kLines];
    float m_fGain[kLines];
    D m_A1[kDoubles], m_B0[kDoubles], m_State[kDoubles];
    // A chunk's reads, line by line; then the writes that take their place.
    alignas(32) float m_Comb[kLines][kChunk];
    alignas(32) float m_Allpass[kLines][kChunk];
    // The comb reads frame by frame, then the damped outputs; and those line by line.
    alignas(32) float m_Frames[kChunk][kLines];
    alignas(32) float m_Damped[kLines][kChunk];
};

// The shortest and the longest of every line's delays at both ends of the block.
inline void DelayRange(const CReverb::SDelays& delays, int64_t* shortest, int64_t* longest) {
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (const int64_t* each : {delays.m_nPreviousComb, delays.m_nComb, delays.m_nPreviousAllpass, delays.m_nAllpass})
        for (int l = 0; l < CReverb::kLines; ++l) {
            low = std::min(low, each[l]);
            high = std::max(high, each[l]);
        }
    *shortest = low;
    *longest = high;
}

}  // namespace reverbloops
}  // namespace MIROVEL_SIMD_ISA

template <typename V>
void CReverb::ReadTapsIn(float* outL, float* outR, const float* noise, float direct, const float* gains, int n) {
    constexpr int kLanes = V::kLanes;
    const int size = m_nRingMask + 1;
    // Up to where the first of the block's reads reaches the ring's end, every read moves on by
    // the frames from its place at the block's start.
    int first[kEarlyTaps + 2];
    TapPlaces(0, first);
    int room = size;
    for (const int place : first) room = std::min(room, size - place);
    int k = 0;
    for (; k + kLanes <= n && k + kLanes <= room; k += kLanes)
        reverbloops::ReadTapFrames<V>(m_pRingL + k, m_pRingR + k, first, direct, gains, noise + k, outL + k, outR + k,
                                      m_pLateL + k, m_pLateR + k);
    for (; k + kLanes <= n; k += kLanes) {
        int at[kEarlyTaps + 2];
        TapPlaces(k, at);
        bool whole = true;
        for (const int place : at) whole = whole && place + kLanes <= size;
        if (whole) {
            reverbloops::ReadTapFrames<V>(m_pRingL, m_pRingR, at, direct, gains, noise + k, outL + k, outR + k,
                                          m_pLateL + k, m_pLateR + k);
            continue;
        }
        // A read that wraps inside the vector's frames: each four of them lie in one piece (every
        // place and delay is a multiple of four).
        for (int four = k; four < k + kLanes; four += 4) {
            TapPlaces(four, at);
            reverbloops::ReadTapFrames<F4>(m_pRingL, m_pRingR, at, direct, gains, noise + four, outL + four,
                                           outR + four, m_pLateL + four, m_pLateR + four);
        }
    }
    for (; k < n; k += 4) {
        int at[kEarlyTaps + 2];
        TapPlaces(k, at);
        reverbloops::ReadTapFrames<F4>(m_pRingL, m_pRingR, at, direct, gains, noise + k, outL + k, outR + k,
                                       m_pLateL + k, m_pLateR + k);
    }
}

template <typename V>
void CReverb::DiffuseIn(const float* lateL, const float* lateR, float* diffused, const float* noise, int n) {
    constexpr int kLanes = V::kLanes;
    const int wide = n - n % kLanes;
    for (int k = 0; k < wide; k += kLanes) (V::Lanes(lateL + k) + V::Lanes(lateR + k)).Store(diffused + k);
    for (int k = wide; k < n; k += 4) (F4::Lanes(lateL + k) + F4::Lanes(lateR + k)).Store(diffused + k);
    // The diffusers one after the other over the block: each reads only its own memory, and a
    // delay of a vector's frames or more reads a vector of frames that are all written before.
    for (int m = 0; m < kAllpasses; ++m) {
        int write = m_nAllpassWritePosition[m];
        // A delay shorter than a vector goes four frames at a time all through.
        const int vectors = m_nDiffuserDelay[m] >= kLanes ? wide : 0;
        // Up to where the read or the write reaches the memory's end, both move on by the frames.
        const int size = m_nAllpassMask + 1, read = (write - m_nDiffuserDelay[m]) & m_nAllpassMask;
        const int room = std::min(size - read, size - write);
        const V gain(m_fAllpassGain[m]);
        int k = 0;
        for (; k < vectors && k + kLanes <= room; k += kLanes)
            reverbloops::DiffuseVector(m_pAllpassBuffers[m] + read + k, m_pAllpassBuffers[m] + write + k, gain,
                                       noise + k, diffused + k);
        write = (write + k) & m_nAllpassMask;
        for (; k < vectors; k += kLanes)
            write = reverbloops::DiffuseFrames<V>(m_pAllpassBuffers[m], m_nAllpassMask, m_nDiffuserDelay[m], write,
                                                  m_fAllpassGain[m], noise + k, diffused + k);
        for (k = vectors; k < n; k += 4)
            write = reverbloops::DiffuseFrames<F4>(m_pAllpassBuffers[m], m_nAllpassMask, m_nDiffuserDelay[m], write,
                                                   m_fAllpassGain[m], noise + k, diffused + k);
        m_nAllpassWritePosition[m] = write;
    }
}

template <typename V>
bool CReverb::LateLoopsIn(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    using CChunks = reverbloops::CChunkedLoops<V>;
    if (!MemoryFitsLanes()) return false;
    int64_t shortest = 0, longest = 0;
    reverbloops::DelayRange(m_Delays, &shortest, &longest);
    // A position is a write position in 16.16 less a delay: both must stay below 2^31.
    constexpr int64_t kLimit = int64_t{1} << 31;
    if (shortest < -1 || longest >= kLimit) return false;
    // The chunks take blocks of whole vectors of frames whose delays, at both ends, are all longer
    // than a chunk.
    if (n % V::kLanes != 0 || shortest < CChunks::kShortestDelay) {
        RunLateLoops<reverbloops::SGatheredGroups>(diffused, outL, outR, noise, n);
        return true;
    }
    CChunks loops(m_Lines, m_Delays, &m_Damping, n);
    loops.Run(diffused, outL, outR, noise, n, m_nCombWritePosition, m_nCombMask, m_nLineAllpassWritePosition,
              m_nLineAllpassMask);
    MoveLinesOn(n);
    return true;
}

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
