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

// The step each lane of the read-and-mix vectors carries: steps 0, 1, 4, 5 in the low half and
// 2, 3, 6, 7 in the high, so that a vector of frames' left and right sides interleave into frames
// 0 - 3 and 4 - 7 within the halves. The order is its own inverse: lane l carries step kStep[l],
// and step s lies in lane kStep[s].
constexpr int kStep[8] = {0, 1, 4, 5, 2, 3, 6, 7};
inline __m256i StepLanes() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }

// Eight steps' phases (q i0 + q (q - 1) / 2 j on, in wrapping lanes, in the lanes' order of
// steps) as 16-bit cycle fractions, eight steps at a time; PointsAt then tells where they read a
// level of a length.
class CPhaseLanes {
public:
    CPhaseLanes(uint32_t phase, int32_t increment, int32_t incrementStep) {
        const uint32_t j = static_cast<uint32_t>(incrementStep);
        alignas(32) uint32_t start[8], distance[8];
        PhaseLanes<8>(phase, static_cast<uint32_t>(increment), j, start, distance);
        m_Lanes = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(start)), StepLanes());
        m_Distances =
            _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(distance)), StepLanes());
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

// MixStereo's gains for the next eight frames, q to q + 7 (q = 0, 8, 16 ... in turn, each lane's
// frame in the lanes' order of steps), as the two halves of interleaved left and right: the low
// lanes' sides give frames q to q + 3, the high lanes' the rest. The frame numbers move on by
// eight a vector: whole numbers far below 2^24, so each sum is exactly its frame.
class CMixRamps {
public:
    CMixRamps(float gainL, float stepL, float gainR, float stepR)
        : m_GainL(_mm256_set1_ps(gainL)),
          m_StepL(_mm256_set1_ps(stepL)),
          m_GainR(_mm256_set1_ps(gainR)),
          m_StepR(_mm256_set1_ps(stepR)),
          m_Frames(_mm256_cvtepi32_ps(StepLanes())) {}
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
// order of steps), and their fractions scaled by scale.
class CRampLanes {
public:
    CRampLanes(int32_t start, int32_t step, int32_t fraction, float scale)
        : m_Lanes(_mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(_mm256_set1_epi32(step), StepLanes()))),
          m_Step(_mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(step)))),
          m_Fraction(_mm256_set1_epi32(fraction)),
          m_Scale(_mm256_set1_ps(scale)) {}
    __m256 Next() {
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(m_Lanes, m_Fraction)), m_Scale);
        m_Lanes = _mm256_add_epi32(m_Lanes, m_Step);
        return f;
    }

private:
    __m256i m_Lanes, m_Step, m_Fraction;
    __m256 m_Scale;
};

// The read-and-mix walks' eight-lane vector.
struct SMixLanes {
    using Vector = __m256;
    static constexpr int kSteps = 8;
    static __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, __m256 x) { _mm256_storeu_ps(p, x); }
    static __m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
    static __m256 Mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
    // Lanes 0 .. count - 1.
    static __m256i FirstOf(int32_t count) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static __m256 MaskedLoad(const float* p, __m256i mask) { return _mm256_maskload_ps(p, mask); }
    static void MaskedStore(float* p, __m256i mask, __m256 x) { _mm256_maskstore_ps(p, mask, x); }
    // Steps 0 .. 6 of v on to the next step's lane, step 0's lane from carry's lane 0; carry then
    // holds v's step 7 there.
    static __m256 ShiftIn(__m256 v, __m256& carry) {
        const __m256 up = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 0, 5, 2, 1, 4, 3, 6));
        const __m256 x = _mm256_blend_ps(up, carry, 0x01);
        carry = up;
        return x;
    }
    static float Carried(__m256 carry) { return _mm256_cvtss_f32(carry); }
    static int LaneOf(int step) { return kStep[step]; }
    using Phases = CPhaseLanes;
    static __m256i Length(uint32_t length) { return _mm256_set1_epi32(static_cast<int32_t>(length)); }
    static __m256 Points(__m256i u, __m256i length, uint32_t* pairs) { return PointsAt(u, length, pairs); }
    using Mix = CMixRamps;
    using Ramp = CRampLanes;
    static __m256 Broadcast(float x) { return _mm256_set1_ps(x); }
    static __m256 Read(const float* base, const uint32_t* pairs, __m256 w, __m256 beta) {
        return ReadPoints(base, pairs, w, beta);
    }
    // (1 - p) a + p c.
    static __m256 Blend(__m256 p, __m256 a, __m256 c) {
        return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), p), a), _mm256_mul_ps(p, c));
    }
};

// A held level's read-and-mix (HeldMix's bits) that reads each vector at the steps its frames
// play, step f - 1 in frame f's lane, so that no vector of reads moves on by a step: the first
// vector's frame 0 takes the held sample in place of its read (of the step before the block),
// and the last step, which a block of whole vectors reads in none of them, is read alone, as its
// lane would read it, for the next block.
inline void HeldMixByFrames(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                            int32_t incrementStep, float& held, float* out, int32_t n, float gainL, float stepL,
                            float gainR, float stepR, bool add) {
    const SHeldLevel at = HeldLevelOf(storage, level);
    const __m256i length = SMixLanes::Length(at.m_nLength);
    const __m256 beta = _mm256_set1_ps(at.m_fBeta);
    // Step s - 1 from the step before the block on: the phase one step back, and an increment
    // one step of its change earlier (wrapping, as the steps' phases do).
    const uint32_t i0 = static_cast<uint32_t>(increment), j = static_cast<uint32_t>(incrementStep);
    CPhaseLanes phases(phase - i0 + j, static_cast<int32_t>(i0 - j), incrementStep);
    CMixRamps mix(gainL, stepL, gainR, stepR);
    const __m256 first = _mm256_set1_ps(held);
    auto read = [&] {
        alignas(32) uint32_t pairs[8];
        const __m256 w = PointsAt(phases.Next(), length, pairs);
        return ReadPoints(at.m_pBase, pairs, w, beta);
    };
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
        // Step n - 1 from its lane's phase, length and blend, as the lane would read it.
        const uint32_t x = static_cast<uint32_t>(_mm256_cvtsi256_si32(length)) * phases.First();
        const float w = static_cast<float>(static_cast<int32_t>((x >> 8) & 255u)) * (1.0f / 256.0f);
        held = HeldPoint(at.m_pBase + 2 * (x >> 16), w, _mm256_cvtss_f32(beta));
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
        const __m256i mask = SMixLanes::FirstOf(values - 8 * k);
        _mm256_maskstore_ps(to + 8 * k, mask,
                            add ? _mm256_add_ps(_mm256_maskload_ps(to + 8 * k, mask), halves[k]) : halves[k]);
    }
    held = v[kStep[n - q]];  // step n - 1, in frame n's lane
}

}  // namespace

// Step q plays in frame q + 1: frame 0 takes held, and the last step is held for the next block;
// each vector of eight frames reads the steps they play (HeldMixByFrames).
void COscillatorKernels::RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    HeldMixByFrames(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderFramesMixStereoWide(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    FramesMix<SMixLanes>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderLevelsMixStereoWide(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    WeighedLevelsMix<SMixLanes>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}
