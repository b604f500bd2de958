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

// One frame of MixStereo.
inline void MixFrame(float* out, int32_t f, float x, float gainL, float stepL, float gainR, float stepR, bool add) {
    const float ff = static_cast<float>(f);
    const float l = (gainL + ff * stepL) * x;
    const float r = (gainR + ff * stepR) * x;
    if (add) {
        out[2 * f] += l;
        out[2 * f + 1] += r;
    } else {
        out[2 * f] = l;
        out[2 * f + 1] = r;
    }
}

}  // namespace

// Step q plays in frame q + 1: frame 0 takes held, and the last step is held for the next block.
// Eight steps at a time go from their phases (q i0 + q (q - 1) / 2 j on, in wrapping lanes) to
// their reads and into frames q + 1 to q + 8, while those frames lie inside the block.
void COscillatorKernels::RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    const int32_t table = level >> 16;
    const uint32_t length = static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[table]);
    const float* base = storage + CWaveTableManager::sWaveformStarts[table];
    const float beta = static_cast<float>(level & 0xFFFF) * (1.0f / 65536.0f);
    const uint32_t i0 = static_cast<uint32_t>(increment);
    const uint32_t j = static_cast<uint32_t>(incrementStep);

    MixFrame(out, 0, held, gainL, stepL, gainR, stepR, add);
    alignas(32) uint32_t start[8], distance[8];
    for (uint32_t l = 0; l < 8; ++l) {
        start[l] = phase + l * i0 + ((l * (l - 1u)) >> 1) * j;
        distance[l] = 8u * i0 + (8u * l + 28u) * j;
    }
    __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(start));
    __m256i distances = _mm256_load_si256(reinterpret_cast<const __m256i*>(distance));
    const __m256i growth = _mm256_set1_epi32(static_cast<int32_t>(64u * j));
    const __m256i phaseMask = _mm256_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m256i lengths = _mm256_set1_epi32(static_cast<int32_t>(length));
    const __m256 betas = _mm256_set1_ps(beta);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 frames = _mm256_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    // Eight steps from the lanes' phases: their reads, and those reads mixed into frames q + 1
    // to q + 8 as the two halves of interleaved left and right.
    auto steps = [&](int32_t q, __m256& a, __m256& b) {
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
        a = _mm256_permute2f128_ps(lo, hi, 0x20);
        b = _mm256_permute2f128_ps(lo, hi, 0x31);
        lanes = _mm256_add_epi32(lanes, distances);
        distances = _mm256_add_epi32(distances, growth);
        return v;
    };
    int32_t q = 0;
    for (; q + 8 <= n - 1; q += 8) {
        __m256 a, b;
        steps(q, a, b);
        float* at = out + 2 * (q + 1);
        if (add) {
            a = _mm256_add_ps(_mm256_loadu_ps(at), a);
            b = _mm256_add_ps(_mm256_loadu_ps(at + 8), b);
        }
        _mm256_storeu_ps(at, a);
        _mm256_storeu_ps(at + 8, b);
    }
    // The last one to eight steps as one more vector: frames q + 1 to n - 1 take all but the last
    // step (masked, so nothing past the block is read or written), which is held. The lanes past
    // the block read points of the table too (their phases are masked), which nothing keeps.
    if (q < n) {
        __m256 a, b;
        alignas(32) float v[8];
        _mm256_store_ps(v, steps(q, a, b));
        const int32_t values = 2 * (n - 1 - q);  // floats of frames q + 1 to n - 1
        const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i maskA = _mm256_cmpgt_epi32(_mm256_set1_epi32(values), index);
        const __m256i maskB = _mm256_cmpgt_epi32(_mm256_set1_epi32(values - 8), index);
        float* at = out + 2 * (q + 1);
        if (add) {
            a = _mm256_add_ps(_mm256_maskload_ps(at, maskA), a);
            b = _mm256_add_ps(_mm256_maskload_ps(at + 8, maskB), b);
        }
        _mm256_maskstore_ps(at, maskA, a);
        _mm256_maskstore_ps(at + 8, maskB, b);
        held = v[n - 1 - q];
    }
}
