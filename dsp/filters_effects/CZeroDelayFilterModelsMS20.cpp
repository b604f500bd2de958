// The MS20 and state-variable zero-delay models, one block at a time (their frames are the side-by-side routines' own).
#include "dsp/common/LadderPrologue.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"

namespace {

using Models = CZeroDelayFilterModels;

template <eMS20Shape Shape, bool Add>
void RenderMS20(const SZeroDelayFilterBlock& b) {
    const SMS20Setup su = BeginMS20<Shape>(b);
    const float* T1 = b.m_pTangent;
    const float* T2 = b.m_pTangent2;
    const float* RS = b.m_pResonanceScaling;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    float l1 = b.m_pStateLeft[0], l2 = b.m_pStateLeft[1], l3 = b.m_pStateLeft[2];
    float r1 = b.m_pStateRight[0], r2 = b.m_pStateRight[1], r3 = b.m_pStateRight[2];
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SMS20Frame<float> c = MS20Coefficients(RX[index >> 9], RS[i], T1[i], T2[i], su.H, su.X);
        const float yl =
            MS20Frame<Shape>(l1, l2, l3, in[2 * j] * su.d + z[2 * j], z[2 * j], c, su.C, su.Q, b.m_pTanHAsym);
        const float yr = MS20Frame<Shape>(r1, r2, r3, in[2 * j + 1] * su.d + z[2 * j + 1], z[2 * j + 1], c, su.C, su.Q,
                                          b.m_pTanHAsym);
        WriteLadderFrame<Add>(out, j, gain, yl, yr);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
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
