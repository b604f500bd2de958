// The oscillator's common read, one level held over the block, written once for the SSE2 base and for a file built for AVX2.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/FourPointRead.h"

// Internal linkage on purpose, as with the ladder's lanes: each file that includes this compiles
// its own copy for its own instruction set.
namespace {

// (1 - p) a + p c, lane by lane (or of one float).
template <typename V>
inline V Between(V p, V a, V c) {
    return (V(1.0f) - p) * a + p * c;
}

// A read from four points around the step, each point a value and the next level's difference
// blended by beta between the levels, at t (0 to 1) between the middle two: the cubic that leaves
// the fewest images of a table whose partials stay below a quarter of its points (a polynomial
// fitted for twice-oversampled data, in its form about the middle of the two points). Its images
// of partial n of a level of L points lie near 70 dB down where n / L is a fifth (a two-point
// read's lie 24 dB down there), so a bright wave's strong upper partials no longer fold back
// between the harmonics. points holds the eight columns of points k - 1 to k + 2 (value,
// difference each), t the fraction past point k: a lane's read from eight columns, or one read
// from its eight floats.
template <typename V>
inline V FourPoints(const V* points, V t, V beta) {
    const V y0 = points[0] + beta * points[1];
    const V y1 = points[2] + beta * points[3];
    const V y2 = points[4] + beta * points[5];
    const V y3 = points[6] + beta * points[7];
    const V z = t - V(0.5f);
    const V even1 = y2 + y1, odd1 = y2 - y1, even2 = y3 + y0, odd2 = y3 - y0;
    using fourpointread::kMiddle, fourpointread::kOuter;
    const V c0 = even1 * V(kMiddle[0]) + even2 * V(kOuter[0]);
    const V c1 = odd1 * V(kMiddle[1]) + odd2 * V(kOuter[1]);
    const V c2 = even1 * V(kMiddle[2]) + even2 * V(kOuter[2]);
    const V c3 = odd1 * V(kMiddle[3]) + odd2 * V(kOuter[3]);
    return ((c3 * z + c2) * z + c1) * z + c0;
}

// Loads the eight columns of the four points each row starts at.
template <typename V, typename Moves>
inline void LoadFourPoints(const float* const* rows, V* points) {
    Moves::LoadRows(rows, 0, points);
    Moves::LoadRows(rows, 4, points + 4);
}

// Steps q on, V::kLanes at a time, while a whole vector's worth is left: each step's four
// values loaded whole and turned into columns, then the levels' blend and the blend between the
// points. The levels' blend is beta for every step, or, with kMoving, betas[q] for step q.
// Returns the first step not read.
template <typename V, typename Moves, bool kMoving = false>
inline int32_t ReadHeldLanes(const float* base, const int32_t* offsets, const float* weights, float beta,
                             float* __restrict out, int32_t q, int32_t n, const float* betas = nullptr) {
    constexpr int W = V::kLanes;
    const V held(beta);
    for (; q + W <= n; q += W) {
        const float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = base + offsets[q + l];
        V points[8];
        LoadFourPoints<V, Moves>(rows, points);
        FourPoints(points, V::Lanes(weights + q), kMoving ? V::Lanes(betas + q) : held).Store(out + q);
    }
    return q;
}

// One step's read from its four points from p (pair k - 1 on), at t past point k and beta
// between the levels.
inline float HeldPoint(const float* p, float t, float beta) { return FourPoints(p, t, beta); }

// Where a read at cycle fraction u (the phase's top kPointBits bits) of a level of length points
// finds its points: x = length u, point k = x >> kPointBits, t the rest of x. No level holds more
// than CWaveTableManager::kMaxLevelLength points, so x stays within 32 bits.
constexpr int kPointBits = std::bit_width(COscillatorKernels::kPhaseMask) - COscillatorKernels::kReadShift;
constexpr uint32_t kPointMask = (1u << kPointBits) - 1u;
constexpr float kPointScale = 1.0f / static_cast<float>(1u << kPointBits);
static_assert(static_cast<uint64_t>(CWaveTableManager::kMaxLevelLength) << kPointBits <= (uint64_t{1} << 32));
inline uint32_t PointOf(uint32_t x) { return x >> kPointBits; }
inline float PointFraction(uint32_t x) {
    return static_cast<float>(static_cast<int32_t>(x & kPointMask)) * kPointScale;
}
// The float offset of pair k - 1, whose four pairs a read takes (each level has a copy of its
// last pair before its first).
inline int32_t FirstPairOf(uint32_t x) { return 2 * static_cast<int32_t>(PointOf(x)) - 2; }
// A 16.16 level's blend towards the next level.
inline float LevelBlend(int32_t level) { return static_cast<float>(level & 0xFFFF) * (1.0f / 65536.0f); }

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
            static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]), LevelBlend(level)};
}

// The common case in passes: point indexes and weights for the whole block (vector code), then
// the steps' four points and the levels' blend a vector at a time (as the targets have no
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
        const uint32_t x = length * (phases[q] >> COscillatorKernels::kReadShift);
        offsets[q] = FirstPairOf(x);
        weights[q] = PointFraction(x);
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
        const uint32_t x = static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]) *
                           (phases[q] >> COscillatorKernels::kReadShift);
        offsets[q] = CWaveTableManager::sWaveformStarts[j] + FirstPairOf(x);
        weights[q] = PointFraction(x);
        betas[q] = LevelBlend(at);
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
    for (; q + W <= n; q += W) {
        const float* rows[W];
        V read[2];
        const V w = V::Lanes(weights + q);
        const V b = V::Lanes(betas + q);
        for (int side = 0; side < 2; ++side) {
            for (int l = 0; l < W; ++l) rows[l] = frames[frame[q + l] + side] + offsets[q + l];
            V points[8];
            LoadFourPoints<V, Moves>(rows, points);
            read[side] = FourPoints(points, w, b);
        }
        Between(V::Lanes(blends + q), read[0], read[1]).Store(out + q);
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
        out[q] = Between(blends[q], a, c);
    }
}

}  // namespace
