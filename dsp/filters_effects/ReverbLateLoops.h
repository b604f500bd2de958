// The reverb's late loops, written once over the way a group of four lines reads its delay memory: one read per line, or one gather for the group.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"

// The loops' read policy is a type of the including file's own (internal linkage), so the file
// built for AVX2 and the base never share a compiled copy. A policy is made for a group of four
// lines over n frames and gives the four comb and the four allpass outputs at a write position,
// then steps the delays to the next frame.
template <typename Reads>
void CReverb::RunLateLoops(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    const int combMask = m_nCombMask;
    const int allpassMask = m_nLineAllpassMask;
    for (int first = 0; first < kLines; first += 4) {
        SLine* lines = &m_Lines[first];
        Reads reads(lines, n, combMask, allpassMask);
        float* comb[4];
        float* allpass[4];
        float gaps[4];
        for (int l = 0; l < 4; ++l) {
            comb[l] = lines[l].m_pComb;
            allpass[l] = lines[l].m_pAllpass;
            gaps[l] = lines[l].m_fAllpassGain;
        }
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
            const F4 c = reads.Comb(combWrite);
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
            const F4 q = reads.Allpass(allpassWrite);
            const F4 e = damped + F4(diffused[k]) - gap * q + z4;
            const F4 fed = z4 + gap * e + q;
            float es[4], feds[4];
            e.Store(es);
            fed.Store(feds);
            for (int l = 0; l < 4; ++l) {
                allpass[l][allpassWrite] = es[l];
                comb[l][combWrite] = feds[l];
            }
            reads.Advance();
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
