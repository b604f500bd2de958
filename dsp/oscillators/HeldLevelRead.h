// The oscillator's common read, one level held over the block, written once for the SSE2 base and for a file built for AVX2.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CWaveTableManager.h"

// Internal linkage on purpose, as with the ladder's lanes: each file that includes this compiles
// its own copy for its own instruction set.
namespace {

// Steps q on, V::kLanes at a time, while a whole vector's worth is left: each step's four
// values loaded whole and turned into columns, then the levels' blend and the blend between the
// points. The levels' blend is beta for every step, or, with kMoving, betas[q] for step q.
// Returns the first step not read.
template <typename V, typename Moves, bool kMoving = false>
inline int32_t ReadHeldLanes(const float* base, const int32_t* offsets, const float* weights, float beta,
                             float* __restrict out, int32_t q, int32_t n, const float* betas = nullptr) {
    constexpr int W = V::kLanes;
    const V held(beta);
    const V one(1.0f);
    for (; q + W <= n; q += W) {
        const float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = base + offsets[q + l];
        V points[4];
        Moves::LoadRows(rows, 0, points);
        const V b = kMoving ? V::Lanes(betas + q) : held;
        const V first = points[0] + b * points[1];
        const V second = points[2] + b * points[3];
        const V w = V::Lanes(weights + q);
        ((one - w) * first + w * second).Store(out + q);
    }
    return q;
}

// One step's read from its two points p (each a value and the next level's difference), weighed
// by w between them and beta between the levels.
inline float HeldPoint(const float* p, float w, float beta) {
    const float first = p[0] + beta * p[1];
    const float second = p[2] + beta * p[3];
    return (1.0f - w) * first + w * second;
}

// Where a held level's reads find their points: its first point in the level storage, its
// length and the blend towards the next level.
struct SHeldLevel {
    const float* m_pBase;
    uint32_t m_nLength;
    float m_fBeta;
};

inline SHeldLevel HeldLevelOf(const float* storage, int32_t level) {
    const int32_t j = level >> 16;
    return {storage + CWaveTableManager::sWaveformStarts[j],
            static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]),
            static_cast<float>(level & 0xFFFF) * (1.0f / 65536.0f)};
}

// The common case in passes: point indexes and weights for the whole block (vector code), then
// the steps' two points and the levels' blend a vector at a time (as the targets have no
// gather), eight steps to a vector in a file built for AVX, and the rest one by one. Every lane
// does the scalar expression's operations in its order.
inline void ReadHeldLevel(const float* storage, int32_t level, const uint32_t* __restrict phases, float* __restrict out,
                          int32_t n) {
    const SHeldLevel held = HeldLevelOf(storage, level);
    const uint32_t length = held.m_nLength;
    const float* base = held.m_pBase;
    const float beta = held.m_fBeta;
    alignas(32) int32_t offsets[COscillatorKernels::kMaxFrames];
    alignas(32) float weights[COscillatorKernels::kMaxFrames];
    for (int32_t q = 0; q < n; ++q) {
        const uint32_t x = length * (phases[q] >> 11);
        offsets[q] = 2 * static_cast<int32_t>(x >> 16);
        weights[q] = static_cast<float>(static_cast<int32_t>((x >> 8) & 255u)) * (1.0f / 256.0f);
    }
    int32_t q = 0;
#ifdef __AVX__
    q = ReadHeldLanes<F8, F8Lanes>(base, offsets, weights, beta, out, q, n);
#endif
    q = ReadHeldLanes<F4, F4Lanes>(base, offsets, weights, beta, out, q, n);
    for (; q < n; ++q) out[q] = HeldPoint(base + offsets[q], weights[q], beta);
}

// Each step's point index in the level storage, weight between its points and blend of the
// levels, for a level moving by levelStep a step.
inline void MovingLevelPoints(int32_t level, int32_t levelStep, const uint32_t* __restrict phases, int32_t* offsets,
                              float* weights, float* betas, int32_t n) {
    for (int32_t q = 0; q < n; ++q) {
        const int32_t at = level + q * levelStep;
        const int32_t j = at >> 16;
        const uint32_t x = static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]) * (phases[q] >> 11);
        offsets[q] = CWaveTableManager::sWaveformStarts[j] + 2 * static_cast<int32_t>(x >> 16);
        weights[q] = static_cast<float>(static_cast<int32_t>((x >> 8) & 255u)) * (1.0f / 256.0f);
        betas[q] = static_cast<float>(at & 0xFFFF) * (1.0f / 65536.0f);
    }
}

// The read of one level that moves over the block (by levelStep a step, as a pitch that glides
// or bends moves it across the mip levels), in the same passes: each step's table, point index,
// weight and blend of the levels first, then the reads.
inline void ReadMovingLevel(const float* storage, int32_t level, int32_t levelStep, const uint32_t* __restrict phases,
                            float* __restrict out, int32_t n) {
    alignas(32) int32_t offsets[COscillatorKernels::kMaxFrames];
    alignas(32) float weights[COscillatorKernels::kMaxFrames];
    alignas(32) float betas[COscillatorKernels::kMaxFrames];
    MovingLevelPoints(level, levelStep, phases, offsets, weights, betas, n);
    int32_t q = 0;
#ifdef __AVX__
    q = ReadHeldLanes<F8, F8Lanes, true>(storage, offsets, weights, 0.0f, out, q, n, betas);
#endif
    q = ReadHeldLanes<F4, F4Lanes, true>(storage, offsets, weights, 0.0f, out, q, n, betas);
    for (; q < n; ++q) out[q] = HeldPoint(storage + offsets[q], weights[q], betas[q]);
}

// A wavetable's read of one level (held, or moving by levelStep a step) between two frames, the
// position (14-bit fraction) moving by positionStep a step: both frames read at the level's
// points, then blended by the position, in the same passes as the single table's read.
template <typename V, typename Moves>
inline int32_t ReadFrameLanes(const float* const* frames, const int32_t* frame, const int32_t* offsets,
                              const float* weights, const float* betas, const float* blends, float* __restrict out,
                              int32_t q, int32_t n) {
    constexpr int W = V::kLanes;
    const V one(1.0f);
    for (; q + W <= n; q += W) {
        const float* rows[W];
        V read[2];
        const V w = V::Lanes(weights + q);
        const V b = V::Lanes(betas + q);
        for (int side = 0; side < 2; ++side) {
            for (int l = 0; l < W; ++l) rows[l] = frames[frame[q + l] + side] + offsets[q + l];
            V points[4];
            Moves::LoadRows(rows, 0, points);
            read[side] = (one - w) * (points[0] + b * points[1]) + w * (points[2] + b * points[3]);
        }
        const V p = V::Lanes(blends + q);
        ((one - p) * read[0] + p * read[1]).Store(out + q);
    }
    return q;
}

inline void ReadFrames(const float* const* frames, int32_t level, int32_t levelStep, int32_t position,
                       int32_t positionStep, const uint32_t* __restrict phases, float* __restrict out, int32_t n) {
    alignas(32) int32_t offsets[COscillatorKernels::kMaxFrames];
    alignas(32) int32_t frame[COscillatorKernels::kMaxFrames];
    alignas(32) float weights[COscillatorKernels::kMaxFrames];
    alignas(32) float betas[COscillatorKernels::kMaxFrames];
    alignas(32) float blends[COscillatorKernels::kMaxFrames];
    MovingLevelPoints(level, levelStep, phases, offsets, weights, betas, n);
    for (int32_t q = 0; q < n; ++q) {
        const int32_t p = position + q * positionStep;
        frame[q] = p >> 14;
        blends[q] = static_cast<float>(p & 0x3FFF) * (1.0f / 16384.0f);
    }
    int32_t q = 0;
#ifdef __AVX__
    q = ReadFrameLanes<F8, F8Lanes>(frames, frame, offsets, weights, betas, blends, out, q, n);
#endif
    q = ReadFrameLanes<F4, F4Lanes>(frames, frame, offsets, weights, betas, blends, out, q, n);
    for (; q < n; ++q) {
        const float a = HeldPoint(frames[frame[q]] + offsets[q], weights[q], betas[q]);
        const float c = HeldPoint(frames[frame[q] + 1] + offsets[q], weights[q], betas[q]);
        out[q] = (1.0f - blends[q]) * a + blends[q] * c;
    }
}

// The phase lanes of a read-and-mix form W steps to a vector: lane l starts at step l's phase
// (phase + l i0 + l (l - 1) / 2 j, wrapping) and moves W steps on by distance[l], a distance
// that grows by W x W x j every W steps.
template <uint32_t W>
inline void PhaseLanes(uint32_t phase, uint32_t i0, uint32_t j, uint32_t* start, uint32_t* distance) {
    for (uint32_t l = 0; l < W; ++l) {
        start[l] = phase + l * i0 + ((l * (l - 1u)) >> 1) * j;
        distance[l] = W * i0 + (W * l + W * (W - 1u) / 2u) * j;
    }
}

// The block walk of the read-and-mix forms (step q plays in frame q + 1, frame 0 the sample held
// from the last block), the AVX-512 form's (the AVX2 form reads each vector at the steps its
// frames play instead, which spares the move by a lane its eight lanes make slowly): Lanes::kSteps frames a vector while they lie inside the block, then the
// rest as one more vector masked to the block (nothing past it is read or written). Each vector
// of reads, steps q on (read(q), called for q = 0, W, 2 W ... in turn, so that it may keep its
// lanes moving from one call to the next), moves up one lane (Lanes::ShiftIn), the lane it
// pushes out carried into the next vector's first (the held sample into the first's); mix
// (Lanes::Mix) turns the vector for frames q on into two vectors of interleaved left and right.
// The last step is held for the next block. The lanes past the block read points of the table
// too (their phases are masked), which nothing keeps. Lanes has the vector's loads, stores,
// addition, masks and broadcast, the shift and Carried (the value a carry holds).
template <class Lanes, class Read>
inline void WalkHeldMix(Read read, typename Lanes::Mix& mix, float* out, int32_t n, bool add, float& held) {
    constexpr int W = Lanes::kSteps;
    using V = typename Lanes::Vector;
    V carry = Lanes::Broadcast(held);
    int32_t q = 0;
    for (; q + W <= n; q += W) {
        V halves[2];
        mix.Next(Lanes::ShiftIn(read(q), carry), halves);
        float* at = out + 2 * q;
        for (int k = 0; k < 2; ++k) {
            const V x = add ? Lanes::Add(Lanes::Load(at + k * W), halves[k]) : halves[k];
            Lanes::Store(at + k * W, x);
        }
    }
    if (q == n) {
        held = Lanes::Carried(carry);
        return;
    }
    V halves[2];
    alignas(64) float v[W];
    const V steps = read(q);
    Lanes::Store(v, steps);
    mix.Next(Lanes::ShiftIn(steps, carry), halves);
    const int32_t values = 2 * (n - q);  // floats of frames q to n - 1
    float* at = out + 2 * q;
    for (int k = 0; k < 2; ++k) {
        const auto mask = Lanes::FirstOf(values - k * W);
        const V x = add ? Lanes::Add(Lanes::MaskedLoad(at + k * W, mask), halves[k]) : halves[k];
        Lanes::MaskedStore(at + k * W, mask, x);
    }
    held = v[n - 1 - q];
}

// The read-and-mix of kLevels levels of one table, each held over the block, for a file's vector
// form Lanes (RenderHeldMixStereo* with one level, RenderLevelsMixStereo* with two or three): each
// vector of steps' phases once, then each level's points at them and its read, weighed by its gain
// where kWeighed, the first level's read and then each next one's added, in the order the
// separate read sums them. Besides what WalkHeldMix needs, Lanes::Phases (the steps' phase lanes
// as a vector of cycle fractions), Length (a level's length in every lane) and Points (where a
// vector of fractions reads a level of a length: the point offsets from the level's first point,
// unsigned so that an address needs no sign extension, and their weights), Lanes::Mix
// (MixStereo's gains for the next vector of frames, q on in the walk's order, as their two halves
// of interleaved left and right), Broadcast, Mul and Read (a vector of steps' reads from a level's
// storage: two points blended by their weights, each blended towards the next level by beta).
template <class Lanes, int kLevels, bool kWeighed>
[[gnu::always_inline]] inline void LevelsMix(const float* storage, const int32_t* levels, const float* gains,
                                             uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
                                             float* out, int32_t n, float gainL, float stepL, float gainR, float stepR,
                                             bool add) {
    using V = typename Lanes::Vector;
    SHeldLevel at[kLevels];
    decltype(Lanes::Length(0u)) length[kLevels];
    V beta[kLevels], gain[kLevels];
    for (int i = 0; i < kLevels; ++i) {
        at[i] = HeldLevelOf(storage, levels[i]);
        length[i] = Lanes::Length(at[i].m_nLength);
        beta[i] = Lanes::Broadcast(at[i].m_fBeta);
        gain[i] = Lanes::Broadcast(kWeighed ? gains[i] : 1.0f);
    }
    typename Lanes::Phases phases(phase, increment, incrementStep);
    typename Lanes::Mix mix(gainL, stepL, gainR, stepR);
    auto read = [&](int32_t) {
        const auto u = phases.Next();
        auto level = [&](int i) {
            alignas(64) uint32_t offsets[Lanes::kSteps];
            const V w = Lanes::Points(u, length[i], offsets);
            const V r = Lanes::Read(at[i].m_pBase, offsets, w, beta[i]);
            return kWeighed ? Lanes::Mul(gain[i], r) : r;
        };
        V sum = level(0);
        for (int i = 1; i < kLevels; ++i) sum = Lanes::Add(sum, level(i));
        return sum;
    };
    WalkHeldMix<Lanes>(read, mix, out, n, add, held);
}

template <class Lanes>
inline void HeldMix(const float* storage, int32_t level, uint32_t phase, int32_t increment, int32_t incrementStep,
                    float& held, float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    LevelsMix<Lanes, 1, false>(storage, &level, nullptr, phase, increment, incrementStep, held, out, n, gainL, stepL,
                               gainR, stepR, add);
}

// Two or three levels (SLevelsRead), weighed by their gains.
template <class Lanes>
inline void WeighedLevelsMix(const SLevelsRead& read, uint32_t phase, int32_t increment, int32_t incrementStep,
                             float& held, float* out, int32_t n, float gainL, float stepL, float gainR, float stepR,
                             bool add) {
    if (read.m_nLevels == 3)
        LevelsMix<Lanes, 3, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held,
                                  out, n, gainL, stepL, gainR, stepR, add);
    else
        LevelsMix<Lanes, 2, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held,
                                  out, n, gainL, stepL, gainR, stepR, add);
}

// The same walk for a wavetable (RenderFramesMixStereo*): each step read from both frames at the
// level's points, the level's blend and the position's moving a step (Lanes::Ramp: a vector of
// a moving position's fractions; a level held over the block keeps one blend, the bits its ramp
// would give every step), then the frames blended by the position (Lanes::Blend).
template <class Lanes, bool kMovingLevel>
inline void FramesMixWith(const SFramesRead& read, uint32_t phase, int32_t increment, int32_t incrementStep,
                          float& held, float* out, int32_t n, float gainL, float stepL, float gainR, float stepR,
                          bool add) {
    typename Lanes::Phases phases(phase, increment, incrementStep);
    const auto length = Lanes::Length(read.m_nLength);
    typename Lanes::Mix mix(gainL, stepL, gainR, stepR);
    typename Lanes::Ramp levels(read.m_nLevel, read.m_nLevelStep, 0xFFFF, 1.0f / 65536.0f);
    typename Lanes::Ramp positions(read.m_nPosition, read.m_nPositionStep, 0x3FFF, 1.0f / 16384.0f);
    const typename Lanes::Vector heldBeta = kMovingLevel ? Lanes::Broadcast(0.0f) : levels.Next();
    const float* first = read.m_pFrame[0];
    const float* second = read.m_pFrame[1];
    auto steps = [&](int32_t) {
        alignas(64) uint32_t offsets[Lanes::kSteps];
        const typename Lanes::Vector w = Lanes::Points(phases.Next(), length, offsets);
        const typename Lanes::Vector beta = kMovingLevel ? levels.Next() : heldBeta;
        const typename Lanes::Vector a = Lanes::Read(first, offsets, w, beta);
        const typename Lanes::Vector c = Lanes::Read(second, offsets, w, beta);
        return Lanes::Blend(positions.Next(), a, c);
    };
    WalkHeldMix<Lanes>(steps, mix, out, n, add, held);
}

template <class Lanes>
inline void FramesMix(const SFramesRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
                      float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    if (read.m_nLevelStep != 0)
        FramesMixWith<Lanes, true>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR,
                                   add);
    else
        FramesMixWith<Lanes, false>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR,
                                    add);
}

}  // namespace
