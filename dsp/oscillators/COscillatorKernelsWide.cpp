// The oscillator's held-level read and its read-and-mix for processors with AVX2; this file alone is built for it.
#include <immintrin.h>

#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/HeldLevelRead.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void COscillatorKernels::ReadHeldLevelWide(const float* storage, int32_t level, const uint32_t* phases, float* out,
                                           int32_t n) {
    ReadHeldLevel(storage, level, phases, out, n);
}

void COscillatorKernels::ReadMovingLevelWide(const float* storage, int32_t level, int32_t levelStep,
                                             const uint32_t* phases, float* out, int32_t n) {
    ReadMovingLevel(storage, level, levelStep, phases, out, n);
}

void COscillatorKernels::ReadFramesWide(const float* const* frames, int32_t level, int32_t levelStep, int32_t position,
                                        int32_t positionStep, const uint32_t* phases, float* out, int32_t n) {
    ReadFrames(frames, level, levelStep, position, positionStep, phases, out, n);
}

namespace {

// The frame each lane of the read-and-mix vectors carries (of the vector's eight): frames 0, 1, 4,
// 5 in the low half and 2, 3, 6, 7 in the high, so that their left and right sides interleave
// into frames 0 - 3 and 4 - 7 within the halves. The order is its own inverse: lane l carries
// frame kFrame[l], and frame f lies in lane kFrame[f]. The lanes' steps, ramps and gains follow
// it (the lanes' order).
constexpr int kFrame[8] = {0, 1, 4, 5, 2, 3, 6, 7};
inline __m256i FrameLanes() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }

// Eight steps' phases (q i0 + q (q - 1) / 2 j on, in wrapping lanes in the lanes' order) as
// 16-bit cycle fractions, eight steps at a time; PointsAt then tells where they read a level of a
// length.
class CPhaseLanes {
public:
    CPhaseLanes(uint32_t phase, int32_t increment, int32_t incrementStep) {
        const uint32_t j = static_cast<uint32_t>(incrementStep);
        alignas(32) uint32_t start[8], distance[8];
        PhaseLanes<8>(phase, static_cast<uint32_t>(increment), j, start, distance);
        m_Lanes = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(start)), FrameLanes());
        m_Distances =
            _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(distance)), FrameLanes());
        m_Growth = _mm256_set1_epi32(static_cast<int32_t>(64u * j));
    }
    // The cycle fractions (phase >> 11) of the next eight steps.
    __m256i Next() {
        const __m256i phaseMask = _mm256_set1_epi32(static_cast<int32_t>(COscillatorKernels::kPhaseMask));
        const __m256i u = _mm256_srli_epi32(_mm256_and_si256(m_Lanes, phaseMask), 11);
        m_Lanes = _mm256_add_epi32(m_Lanes, m_Distances);
        m_Distances = _mm256_add_epi32(m_Distances, m_Growth);
        return u;
    }
    // The cycle fraction of the step the next vector's lane 0 carries.
    uint32_t First() const {
        return (static_cast<uint32_t>(_mm256_cvtsi256_si32(m_Lanes)) & COscillatorKernels::kPhaseMask) >> 11;
    }

private:
    __m256i m_Lanes, m_Distances, m_Growth;
};

// The point pairs (from the first point of a level of length, in every lane: pair k starts at
// point 2 k, which an address scales by itself) and weights of eight steps at cycle fractions u.
// A weight r / 256, r = (x >> 8) & 255, is the same float as 256 r / 65536: both exact.
inline __m256 PointsAt(__m256i u, __m256i length, uint32_t* pairs) {
    const __m256i x = _mm256_mullo_epi32(length, u);
    _mm256_store_si256(reinterpret_cast<__m256i*>(pairs), _mm256_srli_epi32(x, 16));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(x, _mm256_set1_epi32(0xFF00))),
                         _mm256_set1_ps(1.0f / 65536.0f));
}

// Eight steps' reads of a level's storage from base: their two points blended by w, each point
// blended towards the next level by beta. The pairs leave the vector two to a 64-bit move (four
// moves, not eight), each split by the integer units, which have room for it.
inline __m256 ReadPoints(const float* base, const uint32_t* pairs, __m256 w, __m256 beta) {
    const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs));
    const __m128i low = _mm256_castsi256_si128(k), high = _mm256_extracti128_si256(k, 1);
    const uint64_t two[4] = {
        static_cast<uint64_t>(_mm_cvtsi128_si64(low)), static_cast<uint64_t>(_mm_extract_epi64(low, 1)),
        static_cast<uint64_t>(_mm_cvtsi128_si64(high)), static_cast<uint64_t>(_mm_extract_epi64(high, 1))};
    const float* rows[8];
    for (int l = 0; l < 8; ++l) rows[l] = base + 2 * ((two[l >> 1] >> (32 * (l & 1))) & 0xFFFFFFFFu);
    F8 points[4];
    F8Lanes::LoadRows(rows, 0, points);
    const __m256 first = _mm256_add_ps(points[0].v, _mm256_mul_ps(beta, points[1].v));
    const __m256 second = _mm256_add_ps(points[2].v, _mm256_mul_ps(beta, points[3].v));
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), w), first), _mm256_mul_ps(w, second));
}

// MixStereo's gains for the next eight frames, q to q + 7 (q = 0, 8, 16 ... in turn, in the
// lanes' order), as the two halves of interleaved left and right: the low
// lanes' sides give frames q to q + 3, the high lanes' the rest. The frame numbers move on by
// eight a vector: whole numbers far below 2^24, so each sum is exactly its frame.
class CMixRamps {
public:
    CMixRamps(float gainL, float stepL, float gainR, float stepR)
        : m_GainL(_mm256_set1_ps(gainL)),
          m_StepL(_mm256_set1_ps(stepL)),
          m_GainR(_mm256_set1_ps(gainR)),
          m_StepR(_mm256_set1_ps(stepR)),
          m_Frames(_mm256_cvtepi32_ps(FrameLanes())) {}
    void Next(__m256 v, __m256* halves) {
        const __m256 ff = m_Frames;
        m_Frames = _mm256_add_ps(m_Frames, _mm256_set1_ps(8.0f));
        const __m256 l = _mm256_mul_ps(_mm256_add_ps(m_GainL, _mm256_mul_ps(ff, m_StepL)), v);
        const __m256 r = _mm256_mul_ps(_mm256_add_ps(m_GainR, _mm256_mul_ps(ff, m_StepR)), v);
        halves[0] = _mm256_unpacklo_ps(l, r);
        halves[1] = _mm256_unpackhi_ps(l, r);
    }

private:
    __m256 m_GainL, m_StepL, m_GainR, m_StepR, m_Frames;
};

// Eight lanes of a 16.16 or 14-bit position from start, moving by step a step (in the lanes'
// order), and their fractions scaled by scale.
class CRampLanes {
public:
    CRampLanes(int32_t start, int32_t step, int32_t fraction, float scale)
        : m_Lanes(
              _mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(_mm256_set1_epi32(step), FrameLanes()))),
          m_Step(_mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(step)))),
          m_Fraction(_mm256_set1_epi32(fraction)),
          m_Scale(_mm256_set1_ps(scale)) {}
    __m256 Next() {
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(m_Lanes, m_Fraction)), m_Scale);
        m_Lanes = _mm256_add_epi32(m_Lanes, m_Step);
        return f;
    }
    // The fraction the next vector's lane 0 carries.
    float First() const {
        return _mm256_cvtss_f32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(m_Lanes, m_Fraction)), m_Scale));
    }

private:
    __m256i m_Lanes, m_Step, m_Fraction;
    __m256 m_Scale;
};

// Lanes 0 .. count - 1.
inline __m256i FirstOf(int32_t count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// (1 - p) a + p c.
inline __m256 Blend(__m256 p, __m256 a, __m256 c) {
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), p), a), _mm256_mul_ps(p, c));
}

// The AVX2 read-and-mix forms' block walk (WalkHeldMix's bits) with each vector read at the steps
// its frames play, step f - 1 in frame f's lane (read(), from the step before the block on), so
// that no vector of reads moves on by a step: the first vector's frame 0 takes the held sample in
// place of its read, and the last step, which a block of whole vectors reads in none of them, is
// read alone (last(): the step the next vector's lane 0 would carry, as that lane would read it)
// for the next block.
template <class Read, class Last>
[[gnu::always_inline]] inline void WalkByFrames(Read read, Last last, CMixRamps& mix, float* out, int32_t n, bool add,
                                                float& held) {
    const __m256 first = _mm256_set1_ps(held);
    auto mixFrames = [&](int32_t q, __m256 steps) {
        __m256 halves[2];
        mix.Next(steps, halves);
        float* to = out + 2 * q;
        for (int k = 0; k < 2; ++k)
            _mm256_storeu_ps(to + 8 * k, add ? _mm256_add_ps(_mm256_loadu_ps(to + 8 * k), halves[k]) : halves[k]);
    };
    int32_t q = 0;
    if (n >= 8) {
        mixFrames(0, _mm256_blend_ps(read(), first, 0x01));
        for (q = 8; q + 8 <= n; q += 8) mixFrames(q, read());
    }
    if (q == n) {
        held = last();
        return;
    }
    __m256 halves[2];
    alignas(32) float v[8];
    const __m256 steps = q == 0 ? _mm256_blend_ps(read(), first, 0x01) : read();
    _mm256_store_ps(v, steps);
    mix.Next(steps, halves);
    const int32_t values = 2 * (n - q);  // floats of frames q to n - 1
    float* to = out + 2 * q;
    for (int k = 0; k < 2; ++k) {
        const __m256i mask = FirstOf(values - 8 * k);
        _mm256_maskstore_ps(to + 8 * k, mask,
                            add ? _mm256_add_ps(_mm256_maskload_ps(to + 8 * k, mask), halves[k]) : halves[k]);
    }
    held = v[kFrame[n - q]];  // step n - 1, in frame n's lane
}

// The phase lanes from the step before the block on: the phase one step back and an increment one
// step of its change earlier (wrapping, as the steps' phases do).
inline CPhaseLanes PhasesFromStepBefore(uint32_t phase, int32_t increment, int32_t incrementStep) {
    const uint32_t i0 = static_cast<uint32_t>(increment), j = static_cast<uint32_t>(incrementStep);
    return CPhaseLanes(phase - i0 + j, static_cast<int32_t>(i0 - j), incrementStep);
}

// Where a step at the cycle fraction u reads a level of a length, alone: its points' place in the
// level and their weight, as PointsAt's lanes find them.
inline float StepPoints(uint32_t length, uint32_t u, const float* base, const float*& points) {
    const uint32_t x = length * u;
    points = base + 2 * (x >> 16);
    return static_cast<float>(static_cast<int32_t>((x >> 8) & 255u)) * (1.0f / 256.0f);
}

// LevelsMix's bits (one level, or two or three weighed by their gains) by WalkByFrames.
template <int kLevels, bool kWeighed>
[[gnu::always_inline]] inline void LevelsMixByFrames(const float* storage, const int32_t* levels, const float* gains,
                                                     uint32_t phase, int32_t increment, int32_t incrementStep,
                                                     float& held, float* out, int32_t n, float gainL, float stepL,
                                                     float gainR, float stepR, bool add) {
    SHeldLevel at[kLevels];
    __m256i length[kLevels];
    __m256 beta[kLevels], gain[kLevels];
    for (int i = 0; i < kLevels; ++i) {
        at[i] = HeldLevelOf(storage, levels[i]);
        length[i] = _mm256_set1_epi32(static_cast<int32_t>(at[i].m_nLength));
        beta[i] = _mm256_set1_ps(at[i].m_fBeta);
        gain[i] = _mm256_set1_ps(kWeighed ? gains[i] : 1.0f);
    }
    CPhaseLanes phases = PhasesFromStepBefore(phase, increment, incrementStep);
    CMixRamps mix(gainL, stepL, gainR, stepR);
    auto read = [&] {
        const __m256i u = phases.Next();
        auto level = [&](int i) {
            alignas(32) uint32_t pairs[8];
            const __m256 w = PointsAt(u, length[i], pairs);
            const __m256 r = ReadPoints(at[i].m_pBase, pairs, w, beta[i]);
            return kWeighed ? _mm256_mul_ps(gain[i], r) : r;
        };
        __m256 sum = level(0);
        for (int i = 1; i < kLevels; ++i) sum = _mm256_add_ps(sum, level(i));
        return sum;
    };
    auto last = [&] {
        const uint32_t u = phases.First();
        auto level = [&](int i) {
            const float* points;
            const float w =
                StepPoints(static_cast<uint32_t>(_mm256_cvtsi256_si32(length[i])), u, at[i].m_pBase, points);
            const float r = HeldPoint(points, w, _mm256_cvtss_f32(beta[i]));
            return kWeighed ? _mm256_cvtss_f32(gain[i]) * r : r;
        };
        float sum = level(0);
        for (int i = 1; i < kLevels; ++i) sum = sum + level(i);
        return sum;
    };
    WalkByFrames(read, last, mix, out, n, add, held);
}

// FramesMixWith's bits by WalkByFrames: the level's and the position's ramps from the step before
// the block on too.
template <bool kMovingLevel>
[[gnu::always_inline]] inline void FramesMixByFrames(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                     int32_t incrementStep, float& held, float* out, int32_t n,
                                                     float gainL, float stepL, float gainR, float stepR, bool add) {
    CPhaseLanes phases = PhasesFromStepBefore(phase, increment, incrementStep);
    const __m256i length = _mm256_set1_epi32(static_cast<int32_t>(read.m_nLength));
    CMixRamps mix(gainL, stepL, gainR, stepR);
    CRampLanes levels(read.m_nLevel - read.m_nLevelStep, read.m_nLevelStep, 0xFFFF, 1.0f / 65536.0f);
    CRampLanes positions(read.m_nPosition - read.m_nPositionStep, read.m_nPositionStep, 0x3FFF, 1.0f / 16384.0f);
    // A held level keeps one blend, the bits its ramp gives every step.
    const float heldBeta = static_cast<float>(read.m_nLevel & 0xFFFF) * (1.0f / 65536.0f);
    const __m256 heldBetas = _mm256_set1_ps(heldBeta);
    const float* first = read.m_pFrame[0];
    const float* second = read.m_pFrame[1];
    auto steps = [&] {
        alignas(32) uint32_t pairs[8];
        const __m256 w = PointsAt(phases.Next(), length, pairs);
        const __m256 beta = kMovingLevel ? levels.Next() : heldBetas;
        const __m256 a = ReadPoints(first, pairs, w, beta);
        const __m256 c = ReadPoints(second, pairs, w, beta);
        return Blend(positions.Next(), a, c);
    };
    auto last = [&] {
        const uint32_t at = static_cast<uint32_t>(_mm256_cvtsi256_si32(length));
        const float* points;
        const float w = StepPoints(at, phases.First(), first, points);
        const float beta = kMovingLevel ? levels.First() : heldBeta;
        const float a = HeldPoint(points, w, beta);
        const float c = HeldPoint(second + (points - first), w, beta);
        const float p = positions.First();
        return (1.0f - p) * a + p * c;
    };
    WalkByFrames(steps, last, mix, out, n, add, held);
}

}  // namespace

// Step q plays in frame q + 1: frame 0 takes held, and the last step is held for the next block;
// each vector of eight frames reads the steps they play (WalkByFrames).
void COscillatorKernels::RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    LevelsMixByFrames<1, false>(storage, &level, nullptr, phase, increment, incrementStep, held, out, n, gainL, stepL,
                                gainR, stepR, add);
}

void COscillatorKernels::RenderFramesMixStereoWide(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    if (read.m_nLevelStep != 0)
        FramesMixByFrames<true>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
    else
        FramesMixByFrames<false>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderLevelsMixStereoWide(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    if (read.m_nLevels == 3)
        LevelsMixByFrames<3, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held,
                                   out, n, gainL, stepL, gainR, stepR, add);
    else
        LevelsMixByFrames<2, true>(read.m_pStorage, read.m_nLevel, read.m_fGain, phase, increment, incrementStep, held,
                                   out, n, gainL, stepL, gainR, stepR, add);
}
