// The MS20 and state-variable zero-delay models.
#include "dsp/common/LadderPrologue.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"

namespace {

using Models = CZeroDelayFilterModels;

enum eMS20Shape { kMS20LPBasic, kMS20LPNormal, kMS20HPBasic, kMS20HPNormal };

template <eMS20Shape Shape, bool Add>
void RenderMS20(const SZeroDelayFilterBlock& b) {
    constexpr bool kHighPass = Shape == kMS20HPBasic || Shape == kMS20HPNormal;
    constexpr bool kNormal = Shape == kMS20LPNormal || Shape == kMS20HPNormal;

    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float Q = (1.0f + 0.1f * (C - 1.0f)) / C;
    const float R = 2.2f * b.m_fResonance;
    const float E = Shape == kMS20HPNormal ? 1.8f : 1.8f - 0.1f * (C - 1.0f);
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    const float d = pro.m_fDrive;
    const float H = pro.m_fDirect;
    const float X = pro.m_fExcess;

    const float* T1 = b.m_pTangent;
    const float* T2 = b.m_pTangent2;
    const float* RS = b.m_pResonanceScaling;
    const float* RX = b.m_pResonanceTable;
    const float* shaper = b.m_pTanHAsym;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    float l1 = b.m_pStateLeft[0], l2 = b.m_pStateLeft[1], l3 = b.m_pStateLeft[2];
    float r1 = b.m_pStateRight[0], r2 = b.m_pStateRight[1], r3 = b.m_pStateRight[2];
    int32_t index = b.m_nCutoffStart;
    float gain = pro.m_fGain;
    const float gainStep = pro.m_fGainStep;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const int q = index >> 9;
        const float k = RX[q] * (H + RS[i] * X);
        const float L = T2[i];
        const float g = T1[i] * L;
        const float invDen = 1.0f / (1.0f - g * k + g * g * k);
        const float W = L * (k - g * k);

        const float xl = in[2 * j] * d + z[2 * j];
        const float xr = in[2 * j + 1] * d + z[2 * j + 1];

        const float m1l = (xl - l1) * g;
        const float m1r = (xr - r1) * g;
        const float lp1l = l1 + m1l;
        const float lp1r = r1 + m1r;
        l1 = m1l + lp1l;
        r1 = m1r + lp1r;

        const float al = kHighPass ? xl - lp1l : lp1l;
        const float ar = kHighPass ? xr - lp1r : lp1r;
        const float ul = (al - l2 * L + l3 * W) * invDen;
        const float ur = (ar - r2 * L + r3 * W) * invDen;

        float yl, yr;
        if constexpr (kNormal) {
            // The table quantises tiny values to 0, so the noise goes in again behind it.
            yl = Q * CZeroDelayFilterModels::TanHLookup(shaper, C * ul) + z[2 * j];
            yr = Q * CZeroDelayFilterModels::TanHLookup(shaper, C * ur) + z[2 * j + 1];
        } else if constexpr (kHighPass) {
            yl = Q * Models::SymmetricCubic(C * ul);
            yr = Q * Models::SymmetricCubic(C * ur);
        } else {
            yl = Q * Models::AsymmetricCubic(C * ul);
            yr = Q * Models::AsymmetricCubic(C * ur);
        }

        const float m3l = (yl - l3) * g;
        const float m3r = (yr - r3) * g;
        const float lp3l = l3 + m3l;
        const float lp3r = r3 + m3r;
        l3 = m3l + lp3l;
        r3 = m3r + lp3r;

        // The high-pass mirrors the low-pass: a high-pass stage on each side of the resonant
        // node, two poles in all.
        const float ol = kHighPass ? yl - lp3l : lp3l;
        const float orr = kHighPass ? yr - lp3r : lp3r;

        l2 += 2.0f * ((lp3l * k - l2) * g);
        r2 += 2.0f * ((lp3r * k - r2) * g);

        WriteLadderFrame<Add>(out, j, gain, ol, orr);
        index += b.m_nCutoffStep;
        gain += gainStep;
    }
    b.m_pStateLeft[0] = l1;
    b.m_pStateLeft[1] = l2;
    b.m_pStateLeft[2] = l3;
    b.m_pStateRight[0] = r1;
    b.m_pStateRight[1] = r2;
    b.m_pStateRight[2] = r3;
}

template <bool Normal, bool Add>
void RenderStateVariable(const SZeroDelayFilterBlock& b) {
    const SStateVariableSetup su = BeginStateVariable(b);
    const float* T1 = b.m_pTangent;
    const float* RS = b.m_pResonanceScaling;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    float l1 = b.m_pStateLeft[0], l2 = b.m_pStateLeft[1];
    float r1 = b.m_pStateRight[0], r2 = b.m_pStateRight[1];
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SStateVariableFrame<float> c = StateVariableCoefficients(
            RX[index >> 9], RS[i], T1[i], static_cast<float>(i), su.H, su.X, su.bandSpread, su.invCb);
        const float yl = StateVariableFrame<Normal>(l1, l2, in[2 * j] * su.d + z[2 * j], c, su.Cb, su.D, su.wl, su.wh,
                                                    su.wb, b.m_pTanH, b.m_pTanHAsym);
        const float yr = StateVariableFrame<Normal>(r1, r2, in[2 * j + 1] * su.d + z[2 * j + 1], c, su.Cb, su.D, su.wl,
                                                    su.wh, su.wb, b.m_pTanH, b.m_pTanHAsym);
        WriteLadderFrame<Add>(out, j, gain, yl, yr);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
    }
    b.m_pStateLeft[0] = l1;
    b.m_pStateLeft[1] = l2;
    b.m_pStateRight[0] = r1;
    b.m_pStateRight[1] = r2;
}

}  // namespace

void CZeroDelayFilterModels::MS20LPBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderMS20<kMS20LPBasic, true>(block) : RenderMS20<kMS20LPBasic, false>(block);
}

void CZeroDelayFilterModels::MS20LPNormal(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderMS20<kMS20LPNormal, true>(block) : RenderMS20<kMS20LPNormal, false>(block);
}

void CZeroDelayFilterModels::MS20HPBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderMS20<kMS20HPBasic, true>(block) : RenderMS20<kMS20HPBasic, false>(block);
}

void CZeroDelayFilterModels::MS20HPNormal(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderMS20<kMS20HPNormal, true>(block) : RenderMS20<kMS20HPNormal, false>(block);
}

void CZeroDelayFilterModels::StateVariableBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderStateVariable<false, true>(block) : RenderStateVariable<false, false>(block);
}

void CZeroDelayFilterModels::StateVariableNormal(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderStateVariable<true, true>(block) : RenderStateVariable<true, false>(block);
}
