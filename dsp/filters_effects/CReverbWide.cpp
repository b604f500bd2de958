// The reverb's late loops with each group's reads gathered in one AVX2 instruction; this file alone is built for AVX2.
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/ReverbLateLoops.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// The two points of a linear read at four 16.16 positions (lane l from line l, offsets[l] floats
// after the first), weighed as the base's scalar read does: a + f (b - a).
inline F4 GatherFractions(const float* first, __m128i offsets, __m128i mask, __m128i positions) {
    const __m128i index = _mm_and_si128(_mm_srai_epi32(positions, 16), mask);
    const __m128i next = _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), mask);
    const __m256i both = _mm256_setr_m128i(_mm_add_epi32(index, offsets), _mm_add_epi32(next, offsets));
    const __m256 points = _mm256_i32gather_ps(first, both, 4);
    const F4 a(_mm256_castps256_ps128(points));
    const F4 b(_mm256_extractf128_ps(points, 1));
    const F4 f = ToFloat(_mm_and_si128(positions, _mm_set1_epi32(0xFFFF))) * F4(1.0f / 65536.0f);
    return a + f * (b - a);
}

// The group's positions in 32-bit lanes (every delay and step fits, PositionsFitLanes), each read
// one gather from the first line's memory; the lines lie lineStride floats apart.
class SGatherReads {
public:
    SGatherReads(const CReverb::SLine* lines, int n, int combMask, int allpassMask)
        : m_pComb(lines[0].m_pComb),
          m_pAllpass(lines[0].m_pAllpass),
          m_CombMask(_mm_set1_epi32(combMask)),
          m_AllpassMask(_mm_set1_epi32(allpassMask)) {
        const int stride = static_cast<int>(lines[1].m_pComb - lines[0].m_pComb);
        m_Offsets = _mm_setr_epi32(0, stride, 2 * stride, 3 * stride);
        int32_t combDelay[4], allpassDelay[4], combStep[4], allpassStep[4];
        for (int l = 0; l < 4; ++l) {
            const CReverb::SLine& line = lines[l];
            combDelay[l] = static_cast<int32_t>(line.m_nPreviousCombDelay);
            allpassDelay[l] = static_cast<int32_t>(line.m_nPreviousAllpassDelay);
            combStep[l] = static_cast<int32_t>((line.m_nCombDelay - line.m_nPreviousCombDelay) / n);
            allpassStep[l] = static_cast<int32_t>((line.m_nAllpassDelay - line.m_nPreviousAllpassDelay) / n);
        }
        m_CombDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combDelay));
        m_AllpassDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassDelay));
        m_CombSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combStep));
        m_AllpassSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassStep));
    }
    F4 Comb(int write) const {
        return GatherFractions(m_pComb, m_Offsets, m_CombMask, _mm_sub_epi32(_mm_set1_epi32(write << 16), m_CombDelays));
    }
    F4 Allpass(int write) const {
        return GatherFractions(m_pAllpass, m_Offsets, m_AllpassMask,
                               _mm_sub_epi32(_mm_set1_epi32(write << 16), m_AllpassDelays));
    }
    void Advance() {
        m_CombDelays = _mm_add_epi32(m_CombDelays, m_CombSteps);
        m_AllpassDelays = _mm_add_epi32(m_AllpassDelays, m_AllpassSteps);
    }

private:
    const float* m_pComb;
    const float* m_pAllpass;
    __m128i m_CombMask, m_AllpassMask, m_Offsets;
    __m128i m_CombDelays, m_AllpassDelays, m_CombSteps, m_AllpassSteps;
};

}  // namespace

void CReverb::DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    RunLateLoops<SGatherReads>(diffused, outL, outR, noise, n);
}
