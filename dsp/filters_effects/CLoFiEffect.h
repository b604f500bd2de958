// Lo-fi insert effect: anti-aliased sample-and-hold, bit-depth quantiser and a resonant low-pass, mixed with the dry signal.
#pragma once

#include "dsp/filters_effects/CEffect.h"

struct SLoFiEffectChunk;

class CLoFiEffect : public CEffect {
public:
    CLoFiEffect(int rate, CRenderContext* context, CMidiLayer* layer, SLoFiEffectChunk* record);
    ~CLoFiEffect() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // Clears the hold phase, the held values and every filter state; the argument is ignored.
    void Reset(bool clear) override;

    // The value the sample-and-hold currently holds on a side (0 left, 1 right).
    float GetHeldValue(int side) const { return m_fHeld[side & 1]; }

private:
    SLoFiEffectChunk* m_pRecord;
    float m_fPhase;
    float m_fHeld[2];
    // [side][stage][past value]
    float m_fPreFilter[2][2][2];
    float m_fLowPass[2][2];
};
