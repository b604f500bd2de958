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

// The walk's eight-lane vector.
struct SMixLanes {
    using Vector = __m256;
    static constexpr int kSteps = 8;
    static __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, __m256 x) { _mm256_storeu_ps(p, x); }
    static __m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
    // Lanes 0 .. count - 1.
    static __m256i FirstOf(int32_t count) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static __m256 MaskedLoad(const float* p, __m256i mask) { return _mm256_maskload_ps(p, mask); }
    static void MaskedStore(float* p, __m256i mask, __m256 x) { _mm256_maskstore_ps(p, mask, x); }
};

}  // namespace

// Step q plays in frame q + 1: frame 0 takes held, and the last step is held for the next block.
// Eight steps at a time go from their phases (q i0 + q (q - 1) / 2 j on, in wrapping lanes) to
// their reads and into frames q + 1 to q + 8, while those frames lie inside the block.
void COscillatorKernels::RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    const SHeldLevel at = HeldLevelOf(storage, level);
    const float* base = at.m_pBase;
    const uint32_t j = static_cast<uint32_t>(incrementStep);

    MixFrame(out, 0, held, gainL, stepL, gainR, stepR, add);
    alignas(32) uint32_t start[8], distance[8];
    PhaseLanes<8>(phase, static_cast<uint32_t>(increment), j, start, distance);
    __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(start));
    __m256i distances = _mm256_load_si256(reinterpret_cast<const __m256i*>(distance));
    const __m256i growth = _mm256_set1_epi32(static_cast<int32_t>(64u * j));
    const __m256i phaseMask = _mm256_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m256i lengths = _mm256_set1_epi32(static_cast<int32_t>(at.m_nLength));
    const __m256 betas = _mm256_set1_ps(at.m_fBeta);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 frames = _mm256_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    // Eight steps from the lanes' phases: their reads, and those reads mixed into frames q + 1
    // to q + 8 as the two halves of interleaved left and right.
    auto steps = [&](int32_t q, __m256* halves) {
        const __m256i x = _mm256_mullo_epi32(lengths, _mm256_srli_epi32(_mm256_and_si256(lanes, phaseMask), 11));
        alignas(32) int32_t offsets[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), _mm256_slli_epi32(_mm256_srli_epi32(x, 16), 1));
        const __m256 w =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(x, 8), _mm256_set1_epi32(255))),
                          _mm256_set1_ps(1.0f / 256.0f));
        const float* rows[8];
        for (int l = 0; l < 8; ++l) rows[l] = base + offsets[l];
        F8 points[4];
        F8Lanes::LoadRows(rows, 0, points);
        const __m256 first = _mm256_add_ps(points[0].v, _mm256_mul_ps(betas, points[1].v));
        const __m256 second = _mm256_add_ps(points[2].v, _mm256_mul_ps(betas, points[3].v));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, w), first), _mm256_mul_ps(w, second));
        const __m256 ff = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(q)), frames);
        const __m256 l =
            _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(gainL), _mm256_mul_ps(ff, _mm256_set1_ps(stepL))), v);
        const __m256 r =
            _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(gainR), _mm256_mul_ps(ff, _mm256_set1_ps(stepR))), v);
        const __m256 lo = _mm256_unpacklo_ps(l, r);
        const __m256 hi = _mm256_unpackhi_ps(l, r);
        halves[0] = _mm256_permute2f128_ps(lo, hi, 0x20);
        halves[1] = _mm256_permute2f128_ps(lo, hi, 0x31);
        lanes = _mm256_add_epi32(lanes, distances);
        distances = _mm256_add_epi32(distances, growth);
        return v;
    };
    WalkHeldMix<SMixLanes>(steps, out, n, add, held);
}
