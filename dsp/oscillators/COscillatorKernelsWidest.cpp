// The oscillator's read-and-mix of a held level sixteen steps to a vector; this file alone is built for AVX-512.
// GCC 12's AVX-512 shifts and conversions start from a register it deems uninitialised (their
// unmasked forms leave no lane of it), which -Wmaybe-uninitialized reports in every caller, and
// -Wuninitialized where the caller reads a ramp once before its loop.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/HeldLevelRead.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

namespace {

// Sixteen steps' phases (q i0 + q (q - 1) / 2 j on, in wrapping lanes) as 16-bit cycle
// fractions, sixteen steps at a time; PointsAt then tells where they read a level of a length.
class CPhaseLanes {
public:
    CPhaseLanes(uint32_t phase, int32_t increment, int32_t incrementStep) {
        const uint32_t j = static_cast<uint32_t>(incrementStep);
        alignas(64) uint32_t start[16], distance[16];
        PhaseLanes<16>(phase, static_cast<uint32_t>(increment), j, start, distance);
        m_Lanes = _mm512_load_si512(start);
        m_Distances = _mm512_load_si512(distance);
        m_Growth = _mm512_set1_epi32(static_cast<int32_t>(256u * j));
    }
    // The cycle fractions (phase >> 11) of the next sixteen steps.
    __m512i Next() {
        const __m512i phaseMask = _mm512_set1_epi32(static_cast<int32_t>(COscillatorKernels::kPhaseMask));
        const __m512i u = _mm512_srli_epi32(_mm512_and_si512(m_Lanes, phaseMask), 11);
        m_Lanes = _mm512_add_epi32(m_Lanes, m_Distances);
        m_Distances = _mm512_add_epi32(m_Distances, m_Growth);
        return u;
    }

private:
    __m512i m_Lanes, m_Distances, m_Growth;
};

// The point offsets (from the first point of a level of length, in every lane) and weights of
// sixteen steps at cycle fractions u.
inline __m512 PointsAt(__m512i u, __m512i length, uint32_t* offsets) {
    const __m512i x = _mm512_mullo_epi32(length, u);
    _mm512_store_si512(offsets, _mm512_slli_epi32(_mm512_srli_epi32(x, 16), 1));
    return _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(x, 8), _mm512_set1_epi32(255))),
                         _mm512_set1_ps(1.0f / 256.0f));
}

// Sixteen steps' reads of a level's storage from base: their two points blended by w, each
// point blended towards the next level by beta.
inline __m512 ReadPoints(const float* base, const uint32_t* offsets, __m512 w, __m512 beta) {
    __m512 points[4];
    for (int k = 0; k < 4; ++k) {
        // Quarter c of row k: the four values of step 4c + k (zero-extended, so that no lane
        // starts undefined).
        __m512 x = _mm512_zextps128_ps512(_mm_loadu_ps(base + offsets[k]));
        x = _mm512_insertf32x4(x, _mm_loadu_ps(base + offsets[k + 4]), 1);
        x = _mm512_insertf32x4(x, _mm_loadu_ps(base + offsets[k + 8]), 2);
        points[k] = _mm512_insertf32x4(x, _mm_loadu_ps(base + offsets[k + 12]), 3);
    }
    Transpose4(points[0], points[1], points[2], points[3]);
    const __m512 first = _mm512_add_ps(points[0], _mm512_mul_ps(beta, points[1]));
    const __m512 second = _mm512_add_ps(points[2], _mm512_mul_ps(beta, points[3]));
    return _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(1.0f), w), first), _mm512_mul_ps(w, second));
}

// MixStereo's gains for the next sixteen frames, q to q + 15 (q = 0, 16, 32 ... in turn), as the
// two halves of interleaved left and right; the frame numbers move on by sixteen a vector,
// exactly, as the AVX2 form's do by eight.
class CMixRamps {
public:
    CMixRamps(float gainL, float stepL, float gainR, float stepR)
        : m_GainL(_mm512_set1_ps(gainL)),
          m_StepL(_mm512_set1_ps(stepL)),
          m_GainR(_mm512_set1_ps(gainR)),
          m_StepR(_mm512_set1_ps(stepR)),
          m_Frames(_mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f,
                                  13.0f, 14.0f, 15.0f)) {}
    void Next(__m512 v, __m512* halves) {
        // Frames 0 - 7 and 8 - 15 of the interleaved pair from the per-quarter unpacks.
        const __m512i firstHalf = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
        const __m512i secondHalf = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        const __m512 ff = m_Frames;
        m_Frames = _mm512_add_ps(m_Frames, _mm512_set1_ps(16.0f));
        const __m512 l = _mm512_mul_ps(_mm512_add_ps(m_GainL, _mm512_mul_ps(ff, m_StepL)), v);
        const __m512 r = _mm512_mul_ps(_mm512_add_ps(m_GainR, _mm512_mul_ps(ff, m_StepR)), v);
        const __m512 lo = _mm512_unpacklo_ps(l, r);
        const __m512 hi = _mm512_unpackhi_ps(l, r);
        halves[0] = _mm512_permutex2var_ps(lo, firstHalf, hi);
        halves[1] = _mm512_permutex2var_ps(lo, secondHalf, hi);
    }

private:
    __m512 m_GainL, m_StepL, m_GainR, m_StepR, m_Frames;
};

// Sixteen lanes of a 16.16 or 14-bit position from start, moving by step a step, and their
// fractions scaled by scale.
class CRampLanes {
public:
    CRampLanes(int32_t start, int32_t step, int32_t fraction, float scale)
        : m_Lanes(_mm512_add_epi32(
              _mm512_set1_epi32(start),
              _mm512_mullo_epi32(_mm512_set1_epi32(step),
                                 _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)))),
          m_Step(_mm512_set1_epi32(static_cast<int32_t>(16u * static_cast<uint32_t>(step)))),
          m_Fraction(_mm512_set1_epi32(fraction)),
          m_Scale(_mm512_set1_ps(scale)) {}
    __m512 Next() {
        const __m512 f = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(m_Lanes, m_Fraction)), m_Scale);
        m_Lanes = _mm512_add_epi32(m_Lanes, m_Step);
        return f;
    }

private:
    __m512i m_Lanes, m_Step, m_Fraction;
    __m512 m_Scale;
};

// The read-and-mix walks' sixteen-lane vector.
struct SMixLanes {
    using Vector = __m512;
    static constexpr int kSteps = 16;
    static __m512 Load(const float* p) { return _mm512_loadu_ps(p); }
    static void Store(float* p, __m512 x) { _mm512_storeu_ps(p, x); }
    static __m512 Add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
    static __m512 Mul(__m512 a, __m512 b) { return _mm512_mul_ps(a, b); }
    // Lanes 0 .. count - 1.
    static __mmask16 FirstOf(int32_t count) {
        return count >= 16 ? __mmask16(0xFFFF) : (count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1u));
    }
    static __m512 MaskedLoad(const float* p, __mmask16 mask) { return _mm512_maskz_loadu_ps(mask, p); }
    static void MaskedStore(float* p, __mmask16 mask, __m512 x) { _mm512_mask_storeu_ps(p, mask, x); }
    // Lanes 0 .. 14 of v up one lane, lane 0 from carry's lane 15; carry then holds v.
    static __m512 ShiftIn(__m512 v, __m512& carry) {
        const __m512 x =
            _mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(v), _mm512_castps_si512(carry), 15));
        carry = v;
        return x;
    }
    static float Carried(__m512 carry) { return _mm512_cvtss_f32(_mm512_permutexvar_ps(_mm512_set1_epi32(15), carry)); }
    using Phases = CPhaseLanes;
    static __m512i Length(uint32_t length) { return _mm512_set1_epi32(static_cast<int32_t>(length)); }
    static __m512 Points(__m512i u, __m512i length, uint32_t* offsets) { return PointsAt(u, length, offsets); }
    using Mix = CMixRamps;
    using Ramp = CRampLanes;
    static __m512 Broadcast(float x) { return _mm512_set1_ps(x); }
    static __m512 Read(const float* base, const uint32_t* offsets, __m512 w, __m512 beta) {
        return ReadPoints(base, offsets, w, beta);
    }
    // (1 - p) a + p c.
    static __m512 Blend(__m512 p, __m512 a, __m512 c) {
        return _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(1.0f), p), a), _mm512_mul_ps(p, c));
    }
};

}  // namespace

// As the AVX2 forms, sixteen steps to a vector; every lane does the scalar expression's operations
// in its order.
void COscillatorKernels::RenderHeldMixStereoWidest(const float* storage, int32_t level, uint32_t phase,
                                                   int32_t increment, int32_t incrementStep, float& held, float* out,
                                                   int32_t n, float gainL, float stepL, float gainR, float stepR,
                                                   bool add) {
    HeldMix<SMixLanes>(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderFramesMixStereoWidest(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                     int32_t incrementStep, float& held, float* out, int32_t n,
                                                     float gainL, float stepL, float gainR, float stepR, bool add) {
    FramesMix<SMixLanes>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderLevelsMixStereoWidest(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                     int32_t incrementStep, float& held, float* out, int32_t n,
                                                     float gainL, float stepL, float gainR, float stepR, bool add) {
    WeighedLevelsMix<SMixLanes>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}
