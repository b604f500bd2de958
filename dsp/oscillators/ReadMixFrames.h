// The oscillator's read-and-mix: a block's steps from phase to stereo mix in registers, written once over the lane types.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/HeldLevelRead.h"

// Internal linkage on purpose, as with the held-level read: each file that includes this compiles
// its own copy for its own instruction set.
namespace {

// The frame (of the W a vector mixes) each lane carries: within each four lanes, lanes 0 and 1
// carry two frames of the vector's first half and lanes 2 and 3 two of its second, so that the
// left and right sides interleaved within each four lanes (InterleaveLow, InterleaveHigh) give the
// first half's frames in order and then the second's. Eight lanes carry frames 0, 1, 4, 5, 2, 3,
// 6, 7; the steps, ramps and gains of a vector follow the lanes' order.
constexpr uint32_t FrameOfLane(uint32_t l, uint32_t w) {
    const uint32_t group = l / 4, place = l % 4;
    return place < 2 ? 2 * group + place : w / 2 + 2 * group + place - 2;
}
constexpr int LaneOfFrame(int f, int w) {
    const int half = f < w / 2 ? 0 : 1, g = f - half * (w / 2);
    return 4 * (g / 2) + 2 * half + g % 2;
}
// LaneOfFrame undoes FrameOfLane at every width.
template <int W>
constexpr bool FrameOrderInverts() {
    for (int l = 0; l < W; ++l) {
        if (LaneOfFrame(static_cast<int>(FrameOfLane(static_cast<uint32_t>(l), W)), W) != l) return false;
    }
    return true;
}
static_assert(FrameOrderInverts<4>() && FrameOrderInverts<8>() && FrameOrderInverts<16>());
static_assert(FrameOfLane(2, 8) == 4 && FrameOfLane(4, 8) == 2 && FrameOfLane(2, 16) == 8 && FrameOfLane(4, 16) == 2);

// A value of each lane's frame s, lane by lane: the frame as an integer and as a float, and the
// triangle number s (s - 1) / 2.
template <class T, int W, class Of>
constexpr std::array<T, W> FrameTable(Of of) {
    std::array<T, W> t{};
    for (uint32_t l = 0; l < W; ++l) t[l] = of(FrameOfLane(l, W));
    return t;
}
template <int W>
inline constexpr auto kFrameLanes = FrameTable<uint32_t, W>([](uint32_t s) { return s; });
template <int W>
inline constexpr auto kFrameFloats = FrameTable<float, W>([](uint32_t s) { return static_cast<float>(s); });
template <int W>
inline constexpr auto kFrameTriangles = FrameTable<uint32_t, W>([](uint32_t s) { return (s * (s - 1u)) >> 1; });

// The steps' phases W at a time as 16-bit cycle fractions, in the lanes' order: lane l carries
// step s = FrameOfLane(l) at phase + s i0 + s (s - 1) / 2 j (wrapping) and moves W steps on by
// W i0 + (W s + W (W - 1) / 2) j, a distance that grows by W x W x j every W steps.
template <class V>
class TPhaseLanes {
    using U = typename SLanesOf<V>::Unsigned;
    static constexpr uint32_t W = V::kLanes;

public:
    TPhaseLanes(uint32_t phase, uint32_t i0, uint32_t j)
        : m_Lanes(U(phase) + U(i0) * U::Lanes(kFrameLanes<W>.data()) + U(j) * U::Lanes(kFrameTriangles<W>.data())),
          m_Distances(U(W * i0 + W * (W - 1u) / 2u * j) + U(W * j) * U::Lanes(kFrameLanes<W>.data())),
          m_Growth(W * W * j) {}
    // The cycle fractions (phase >> kReadShift) of the next W steps.
    U Next() {
        const U u = ShiftRight<COscillatorKernels::kReadShift>(m_Lanes & U(COscillatorKernels::kPhaseMask));
        m_Lanes += m_Distances;
        m_Distances += m_Growth;
        return u;
    }
    // The cycle fraction of the step the next vector's lane 0 carries.
    uint32_t First() const {
        return (m_Lanes.Lane0() & COscillatorKernels::kPhaseMask) >> COscillatorKernels::kReadShift;
    }

private:
    U m_Lanes, m_Distances, m_Growth;
};

// The phase lanes from the step before the block on: the phase one step back and an increment one
// step of its change earlier (wrapping, as the steps' phases do).
template <class V>
inline TPhaseLanes<V> PhasesFromStepBefore(uint32_t phase, int32_t increment, int32_t incrementStep) {
    const uint32_t i0 = static_cast<uint32_t>(increment), j = static_cast<uint32_t>(incrementStep);
    return TPhaseLanes<V>(phase - i0 + j, i0 - j, j);
}

// The points (from the first point of a level of length, in every lane: point k's pair starts at
// float 2 k) and fractions past them of a vector of steps at cycle fractions u, as PointOf and
// PointFraction give them.
template <class V, class U>
inline V PointsAt(U u, U length, U& points) {
    const U x = length * u;
    points = ShiftRight<kPointBits>(x);
    return ToFloat(x & U(kPointMask)) * V(kPointScale);
}

// A vector of steps' reads of a level's storage from base: their four points read at t, each
// point blended towards the next level by beta. The point indexes leave the vector two to a 64-bit
// move, each split by the integer units, which have room for it.
template <class V, class U>
[[gnu::always_inline]] inline V ReadPoints(const float* base, U points, V t, V beta) {
    constexpr int W = V::kLanes;
    uint64_t two[W / 2];
    points.Pairs(two);
    const float* rows[W];
    const float* const before = base - 2;  // pair k - 1 first
    for (int l = 0; l < W; ++l) rows[l] = before + 2 * ((two[l >> 1] >> (32 * (l & 1))) & 0xFFFFFFFFu);
    V columns[8];
    LoadFourPoints<V, typename SLanesOf<V>::Rows>(rows, columns);
    return FourPoints(columns, t, beta);
}

// Where a step at the cycle fraction u reads a level of a length, alone: its first point's place
// in the level and the fraction past its second, as PointsAt's lanes find them.
inline float StepPoints(uint32_t length, uint32_t u, const float* base, const float*& points) {
    const uint32_t x = length * u;
    points = base + FirstPairOf(x);
    return PointFraction(x);
}

// MixStereo's gains for the next W frames, q to q + W - 1 (q = 0, W, 2 W ... in turn, in the
// lanes' order), as the two halves of interleaved left and right. The frame numbers move on by W a
// vector: whole numbers far below 2^24, so each sum is exactly its frame.
template <class V>
class TMixRamps {
    static constexpr int W = V::kLanes;

public:
    TMixRamps(float gainL, float stepL, float gainR, float stepR)
        : m_GainL(gainL), m_StepL(stepL), m_GainR(gainR), m_StepR(stepR), m_Frames(V::Lanes(kFrameFloats<W>.data())) {}
    void Next(V v, V* halves) {
        const V ff = m_Frames;
        m_Frames += V(static_cast<float>(W));
        const V l = (m_GainL + ff * m_StepL) * v;
        const V r = (m_GainR + ff * m_StepR) * v;
        halves[0] = InterleaveLow(l, r);
        halves[1] = InterleaveHigh(l, r);
    }

private:
    V m_GainL, m_StepL, m_GainR, m_StepR, m_Frames;
};

// A 16.16 or 14-bit position from start, moving by step a step, a lane a step in the lanes'
// order, and their fractions scaled by scale.
template <class V>
class TRampLanes {
    using U = typename SLanesOf<V>::Unsigned;
    static constexpr uint32_t W = V::kLanes;

public:
    TRampLanes(int32_t start, int32_t step, uint32_t fraction, float scale)
        : m_Lanes(U(static_cast<uint32_t>(start)) + U(static_cast<uint32_t>(step)) * U::Lanes(kFrameLanes<W>.data())),
          m_Step(W * static_cast<uint32_t>(step)),
          m_Fraction(fraction),
          m_Scale(scale),
          m_nFraction(fraction),
          m_fScale(scale) {}
    V Next() {
        const V f = ToFloat(m_Lanes & m_Fraction) * m_Scale;
        m_Lanes += m_Step;
        return f;
    }
    // The fraction the next vector's lane 0 carries.
    float First() const { return static_cast<float>(static_cast<int32_t>(m_Lanes.Lane0() & m_nFraction)) * m_fScale; }

private:
    U m_Lanes, m_Step, m_Fraction;
    V m_Scale;
    uint32_t m_nFraction;
    float m_fScale;
};

// The block walk (step q plays in frame q + 1, frame 0 the sample held from the last block) with
// each vector read at the steps its frames play, step f - 1 in frame f's lane (read(), from the
// step before the block on), so that no vector of reads moves on by a lane: the first vector's
// frame 0 takes the held sample in place of its read; frames W at a time while they lie inside the
// block, then the rest as one more vector masked to the block (nothing past it is written; its
// lanes past the block read points of the table too, their phases masked, which nothing keeps).
// The last step is held for the next block: from its lane, or, where the block is whole vectors,
// read alone (last(): the step the next vector's lane 0 would carry, as that lane would read it).
template <class V, class Read, class Last>
[[gnu::always_inline]] inline void WalkByFrames(Read read, Last last, TMixRamps<V>& mix, float* out, int32_t n,
                                                bool add, float& held) {
    constexpr int W = V::kLanes;
    const float first = held;
    auto mixFrames = [&](int32_t q, V steps) {
        V halves[2];
        mix.Next(steps, halves);
        float* to = out + 2 * q;
        for (int k = 0; k < 2; ++k) (add ? V::Lanes(to + W * k) + halves[k] : halves[k]).Store(to + W * k);
    };
    int32_t q = 0;
    if (n >= W) {
        mixFrames(0, WithLane0(read(), first));
        for (q = W; q + W <= n; q += W) mixFrames(q, read());
    }
    if (q == n) {
        held = last();
        return;
    }
    V halves[2];
    alignas(64) float v[W];
    const V steps = q == 0 ? WithLane0(read(), first) : read();
    steps.Store(v);
    mix.Next(steps, halves);
    const int32_t values = 2 * (n - q);  // floats of frames q to n - 1
    float* to = out + 2 * q;
    for (int k = 0; k < 2; ++k) {
        const int32_t count = values - W * k;
        StoreFirst(add ? LoadFirst<V>(to + W * k, count) + halves[k] : halves[k], to + W * k, count);
    }
    held = v[LaneOfFrame(n - q, W)];  // step n - 1, in frame n's lane
}

// The read-and-mix of kLevels levels of one table, each held over the block (RenderHeldMixStereo*
// with one level, RenderLevelsMixStereo* with two or three): each vector of steps' phases once,
// then each level's points at them and its read, weighed by its gain where kWeighed, the first
// level's read and then each next one's added, in the order the separate read sums them.
template <class V, int kLevels, bool kWeighed>
[[gnu::always_inline]] inline void LevelsMix(const float* storage, const int32_t* levels, const float* gains,
                                             uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
                                             float* out, int32_t n, float gainL, float stepL, float gainR, float stepR,
                                             bool add) {
    using U = typename SLanesOf<V>::Unsigned;
    SHeldLevel at[kLevels];
    U length[kLevels];
    V beta[kLevels], gain[kLevels];
    for (int i = 0; i < kLevels; ++i) {
        at[i] = HeldLevelOf(storage, levels[i]);
        length[i] = U(at[i].m_nLength);
        beta[i] = V(at[i].m_fBeta);
        gain[i] = V(kWeighed ? gains[i] : 1.0f);
    }
    TPhaseLanes<V> phases = PhasesFromStepBefore<V>(phase, increment, incrementStep);
    TMixRamps<V> mix(gainL, stepL, gainR, stepR);
    auto read = [&] {
        const U u = phases.Next();
        auto level = [&](int i) {
            U pairs;
            const V w = PointsAt<V>(u, length[i], pairs);
            const V r = ReadPoints(at[i].m_pBase, pairs, w, beta[i]);
            return kWeighed ? gain[i] * r : r;
        };
        V sum = level(0);
        for (int i = 1; i < kLevels; ++i) sum = sum + level(i);
        return sum;
    };
    auto last = [&] {
        const uint32_t u = phases.First();
        auto level = [&](int i) {
            const float* points;
            const float w = StepPoints(at[i].m_nLength, u, at[i].m_pBase, points);
            const float r = HeldPoint(points, w, at[i].m_fBeta);
            return kWeighed ? gains[i] * r : r;
        };
        float sum = level(0);
        for (int i = 1; i < kLevels; ++i) sum = sum + level(i);
        return sum;
    };
    WalkByFrames<V>(read, last, mix, out, n, add, held);
}

// The same walk for a wavetable (RenderFramesMixStereo*): each step read from both frames at the
// level's points, the level's blend and the position's from the step before the block on too (a
// level held over the block keeps one blend, the bits its ramp gives every step), then the frames
// blended by the position.
template <class V, bool kMovingLevel>
[[gnu::always_inline]] inline void FramesMixWith(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    using U = typename SLanesOf<V>::Unsigned;
    TPhaseLanes<V> phases = PhasesFromStepBefore<V>(phase, increment, incrementStep);
    const U length(read.m_nLength);
    TMixRamps<V> mix(gainL, stepL, gainR, stepR);
    TRampLanes<V> levels(read.m_nLevel - read.m_nLevelStep, read.m_nLevelStep, 0xFFFF, 1.0f / 65536.0f);
    TRampLanes<V> positions(read.m_nPosition - read.m_nPositionStep, read.m_nPositionStep, 0x3FFF, 1.0f / 16384.0f);
    const float heldBeta = LevelBlend(read.m_nLevel);
    const V heldBetas(heldBeta);
    const float* first = read.m_pFrame[0];
    const float* second = read.m_pFrame[1];
    auto steps = [&] {
        U pairs;
        const V w = PointsAt<V>(phases.Next(), length, pairs);
        const V beta = kMovingLevel ? levels.Next() : heldBetas;
        const V a = ReadPoints(first, pairs, w, beta);
        const V c = ReadPoints(second, pairs, w, beta);
        return Between(positions.Next(), a, c);
    };
    auto last = [&] {
        const float* points;
        const float w = StepPoints(read.m_nLength, phases.First(), first, points);
        const float beta = kMovingLevel ? levels.First() : heldBeta;
        const float a = HeldPoint(points, w, beta);
        const float c = HeldPoint(second + (points - first), w, beta);
        return Between(positions.First(), a, c);
    };
    WalkByFrames<V>(steps, last, mix, out, n, add, held);
}

// The three read-and-mix forms of a file's width V: one held level, two or three weighed levels,
// a wavetable's frames.
template <class V>
[[gnu::always_inline]] inline void HeldMix(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                           int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                           float stepL, float gainR, float stepR, bool add) {
    LevelsMix<V, 1, false>(storage, &level, nullptr, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR,
                           stepR, add);
}

template <class V>
[[gnu::always_inline]] inline void WeighedLevelsMix(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                    int32_t incrementStep, float& held, float* out, int32_t n,
                                                    float gainL, float stepL, float gainR, float stepR, bool add) {
    if (read.m_nLevels == 3)
        LevelsMix<V, 3, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held, out,
                              n, gainL, stepL, gainR, stepR, add);
    else
        LevelsMix<V, 2, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held, out,
                              n, gainL, stepL, gainR, stepR, add);
}

template <class V>
[[gnu::always_inline]] inline void FramesMix(const SFramesRead& read, uint32_t phase, int32_t increment,
                                             int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                             float stepL, float gainR, float stepR, bool add) {
    if (read.m_nLevelStep != 0)
        FramesMixWith<V, true>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
    else
        FramesMixWith<V, false>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

}  // namespace
