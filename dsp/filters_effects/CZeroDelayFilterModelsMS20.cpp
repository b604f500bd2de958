// The MS20 and state-variable zero-delay models, one block at a time (their frames are the side-by-side routines' own).
#include "dsp/common/LadderPrologue.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"

namespace {

using Models = CZeroDelayFilterModels;

// Both render their left and right side by side (see LoadFramePair).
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

    F4 s[3];
    LoadStatePairs(b, s);
    const F4 C(su.C), Q(su.Q), d(su.d), H(su.H), X(su.X);
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SMS20Frame<F4> c = MS20Coefficients(F4(RX[index >> 9]), F4(RS[i]), F4(T1[i]), F4(T2[i]), H, X);
        const F4 zj = LoadFramePair(z + 2 * j);
        const F4 y = MS20Frame<Shape, TableLoads>(s[0], s[1], s[2], LoadFramePair(in + 2 * j) * d + zj, zj, c, C, Q,
                                                  b.m_pTanHAsym);
        WriteFramePair<Add>(out + 2 * j, F4(gain), y);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
    }
    StoreStatePairs(b, s);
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

    F4 s[2];
    LoadStatePairs(b, s);
    const F4 d(su.d), H(su.H), X(su.X), bandSpread(su.bandSpread), invCb(su.invCb);
    const F4 Cb(su.Cb), D(su.D), wl(su.wl), wh(su.wh), wb(su.wb);
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SStateVariableFrame<F4> c = StateVariableCoefficients(F4(RX[index >> 9]), F4(RS[i]), F4(T1[i]),
                                                                    F4(static_cast<float>(i)), H, X, bandSpread, invCb);
        const F4 y = StateVariableFrame<Normal, false, TableLoads>(
            s[0], s[1], LoadFramePair(in + 2 * j) * d + LoadFramePair(z + 2 * j), c, Cb, D, wl, wh, wb, b.m_pTanH,
            b.m_pTanHAsym);
        WriteFramePair<Add>(out + 2 * j, F4(gain), y);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
    }
    StoreStatePairs(b, s);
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
