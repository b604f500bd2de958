// The reverb's late loops with each group's reads gathered in one AVX2 instruction; this file alone is built for AVX2.
#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// The two points of a linear read at four 16.16 positions (lane l from line l, lineStride floats
// after the one before), weighed as the base's scalar read does: a + f (b - a).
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

}  // namespace

void CReverb::DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    const int combMask = m_nCombMask;
    const int allpassMask = m_nLineAllpassMask;
    const int stride = static_cast<int>(m_Lines[1].m_pComb - m_Lines[0].m_pComb);
    const __m128i offsets = _mm_setr_epi32(0, stride, 2 * stride, 3 * stride);
    const __m128i combMask4 = _mm_set1_epi32(combMask);
    const __m128i allpassMask4 = _mm_set1_epi32(allpassMask);
    for (int first = 0; first < kLines; first += 4) {
        SLine* lines = &m_Lines[first];
        float* comb[4];
        float* allpass[4];
        int32_t combDelay[4], allpassDelay[4], combStep[4], allpassStep[4];
        float gaps[4];
        for (int l = 0; l < 4; ++l) {
            const SLine& line = lines[l];
            comb[l] = line.m_pComb;
            allpass[l] = line.m_pAllpass;
            // Every delay and step fits 32 bits (PositionsFitLanes), so the sums are the base's.
            combDelay[l] = static_cast<int32_t>(line.m_nPreviousCombDelay);
            allpassDelay[l] = static_cast<int32_t>(line.m_nPreviousAllpassDelay);
            combStep[l] = static_cast<int32_t>((line.m_nCombDelay - line.m_nPreviousCombDelay) / n);
            allpassStep[l] = static_cast<int32_t>((line.m_nAllpassDelay - line.m_nPreviousAllpassDelay) / n);
            gaps[l] = line.m_fAllpassGain;
        }
        __m128i combDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combDelay));
        __m128i allpassDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassDelay));
        const __m128i combSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combStep));
        const __m128i allpassSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassStep));
        const D2 b0[2] = {D2::Lanes(lines[0].m_dB0, lines[1].m_dB0), D2::Lanes(lines[2].m_dB0, lines[3].m_dB0)};
        const D2 a1[2] = {D2::Lanes(lines[0].m_fA1, lines[1].m_fA1), D2::Lanes(lines[2].m_fA1, lines[3].m_fA1)};
        D2 state[2] = {D2::Lanes(lines[0].m_dState, lines[1].m_dState),
                       D2::Lanes(lines[2].m_dState, lines[3].m_dState)};
        const F4 gap = F4::Lanes(gaps);
        int combWrite = m_nCombWritePosition;
        int allpassWrite = m_nLineAllpassWritePosition;
        for (int k = 0; k < n; ++k) {
            const float z = noise[k];
            const F4 z4(z);
            const D2 zd(static_cast<double>(z));
            const F4 c = GatherFractions(comb[0], offsets, combMask4,
                                         _mm_sub_epi32(_mm_set1_epi32(combWrite << 16), combDelays));
            const D2 next[2] = {a1[0] * state[0] + b0[0] * D2::Widen(c) + zd,
                                a1[1] * state[1] + b0[1] * D2::Widen(UpperHalf(c)) + zd};
            const F4 damped = JoinLowHalves((state[0] + next[0]).Narrow(), (state[1] + next[1]).Narrow());
            float d[4];
            damped.Store(d);
            float left = outL[k];
            float right = outR[k];
            left += d[0];
            right += d[1];
            left += d[2];
            right += d[3];
            outL[k] = left;
            outR[k] = right;
            const F4 q = GatherFractions(allpass[0], offsets, allpassMask4,
                                         _mm_sub_epi32(_mm_set1_epi32(allpassWrite << 16), allpassDelays));
            const F4 e = damped + F4(diffused[k]) - gap * q + z4;
            const F4 fed = z4 + gap * e + q;
            float es[4], feds[4];
            e.Store(es);
            fed.Store(feds);
            for (int l = 0; l < 4; ++l) {
                allpass[l][allpassWrite] = es[l];
                comb[l][combWrite] = feds[l];
            }
            combDelays = _mm_add_epi32(combDelays, combSteps);
            allpassDelays = _mm_add_epi32(allpassDelays, allpassSteps);
            state[0] = next[0];
            state[1] = next[1];
            combWrite = (combWrite + 1) & combMask;
            allpassWrite = (allpassWrite + 1) & allpassMask;
        }
        lines[0].m_dState = state[0].Lane0();
        lines[1].m_dState = state[0].Lane1();
        lines[2].m_dState = state[1].Lane0();
        lines[3].m_dState = state[1].Lane1();
        for (int l = 0; l < 4; ++l) {
            lines[l].m_nPreviousCombDelay = lines[l].m_nCombDelay;
            lines[l].m_nPreviousAllpassDelay = lines[l].m_nAllpassDelay;
        }
    }
    m_nCombWritePosition = (m_nCombWritePosition + n) & combMask;
    m_nLineAllpassWritePosition = (m_nLineAllpassWritePosition + n) & allpassMask;
}
