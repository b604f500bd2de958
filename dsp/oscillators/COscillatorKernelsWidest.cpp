// The oscillator's read-and-mix of a held level sixteen steps to a vector; this file alone is built for AVX-512.
// GCC 12's AVX-512 shifts and conversions start from a register it deems uninitialised (their
// unmasked forms leave no lane of it), which -Wmaybe-uninitialized reports in every caller.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/HeldLevelRead.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

namespace {

// The walk's sixteen-lane vector.
struct SMixLanes {
    using Vector = __m512;
    static constexpr int kSteps = 16;
    static __m512 Load(const float* p) { return _mm512_loadu_ps(p); }
    static void Store(float* p, __m512 x) { _mm512_storeu_ps(p, x); }
    static __m512 Add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
    // Lanes 0 .. count - 1.
    static __mmask16 FirstOf(int32_t count) {
        return count >= 16 ? __mmask16(0xFFFF) : (count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1u));
    }
    static __m512 MaskedLoad(const float* p, __mmask16 mask) { return _mm512_maskz_loadu_ps(mask, p); }
    static void MaskedStore(float* p, __mmask16 mask, __m512 x) { _mm512_mask_storeu_ps(p, mask, x); }
};

}  // namespace

// As RenderHeldMixStereoWide, sixteen steps to a vector: step q plays in frame q + 1, frame 0
// takes held and the last step is held for the next block; every lane does the scalar
// expression's operations in its order.
void COscillatorKernels::RenderHeldMixStereoWidest(const float* storage, int32_t level, uint32_t phase,
                                                   int32_t increment, int32_t incrementStep, float& held, float* out,
                                                   int32_t n, float gainL, float stepL, float gainR, float stepR,
                                                   bool add) {
    const SHeldLevel at = HeldLevelOf(storage, level);
    const float* base = at.m_pBase;
    const uint32_t j = static_cast<uint32_t>(incrementStep);

    MixFrame(out, 0, held, gainL, stepL, gainR, stepR, add);
    alignas(64) uint32_t start[16], distance[16];
    PhaseLanes<16>(phase, static_cast<uint32_t>(increment), j, start, distance);
    __m512i lanes = _mm512_load_si512(start);
    __m512i distances = _mm512_load_si512(distance);
    const __m512i growth = _mm512_set1_epi32(static_cast<int32_t>(256u * j));
    const __m512i phaseMask = _mm512_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m512i lengths = _mm512_set1_epi32(static_cast<int32_t>(at.m_nLength));
    const __m512 betas = _mm512_set1_ps(at.m_fBeta);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 frames = _mm512_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f,
                                         13.0f, 14.0f, 15.0f, 16.0f);
    const __m512 gainsL = _mm512_set1_ps(gainL), stepsL = _mm512_set1_ps(stepL);
    const __m512 gainsR = _mm512_set1_ps(gainR), stepsR = _mm512_set1_ps(stepR);
    // Frames 0 - 7 and 8 - 15 of the interleaved pair from the per-quarter unpacks.
    const __m512i firstHalf = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const __m512i secondHalf = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    auto steps = [&](int32_t q, __m512* halves) {
        const __m512i x = _mm512_mullo_epi32(lengths, _mm512_srli_epi32(_mm512_and_si512(lanes, phaseMask), 11));
        alignas(64) int32_t offsets[16];
        _mm512_store_si512(offsets, _mm512_slli_epi32(_mm512_srli_epi32(x, 16), 1));
        const __m512 w =
            _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(x, 8), _mm512_set1_epi32(255))),
                          _mm512_set1_ps(1.0f / 256.0f));
        const float* rows[16];
        for (int l = 0; l < 16; ++l) rows[l] = base + offsets[l];
        __m512 points[4];
        for (int k = 0; k < 4; ++k) {
            // Quarter c of row k: the four values of step 4c + k (zero-extended, so that no lane
            // starts undefined).
            __m512 x = _mm512_zextps128_ps512(_mm_loadu_ps(rows[k]));
            x = _mm512_insertf32x4(x, _mm_loadu_ps(rows[k + 4]), 1);
            x = _mm512_insertf32x4(x, _mm_loadu_ps(rows[k + 8]), 2);
            points[k] = _mm512_insertf32x4(x, _mm_loadu_ps(rows[k + 12]), 3);
        }
        Transpose4(points[0], points[1], points[2], points[3]);
        const __m512 first = _mm512_add_ps(points[0], _mm512_mul_ps(betas, points[1]));
        const __m512 second = _mm512_add_ps(points[2], _mm512_mul_ps(betas, points[3]));
        const __m512 v = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(one, w), first), _mm512_mul_ps(w, second));
        const __m512 ff = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(q)), frames);
        const __m512 l = _mm512_mul_ps(_mm512_add_ps(gainsL, _mm512_mul_ps(ff, stepsL)), v);
        const __m512 r = _mm512_mul_ps(_mm512_add_ps(gainsR, _mm512_mul_ps(ff, stepsR)), v);
        const __m512 lo = _mm512_unpacklo_ps(l, r);
        const __m512 hi = _mm512_unpackhi_ps(l, r);
        halves[0] = _mm512_permutex2var_ps(lo, firstHalf, hi);
        halves[1] = _mm512_permutex2var_ps(lo, secondHalf, hi);
        lanes = _mm512_add_epi32(lanes, distances);
        distances = _mm512_add_epi32(distances, growth);
        return v;
    };
    WalkHeldMix<SMixLanes>(steps, out, n, add, held);
}
