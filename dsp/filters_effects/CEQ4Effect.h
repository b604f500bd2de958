// Four-band equaliser insert effect: optional steep high-pass and low-pass, a low shelf, two peaks and a high shelf with gliding coefficients.
#pragma once

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"

struct SEQ4EffectChunk;

// With both the high-pass and the low-pass on, the effect uses its input buffers as scratch:
// they hold the high-passed and low-passed signal after the call.
class CEQ4Effect : public CEffect {
public:
    static constexpr int kCoefficients = 10;

    CEQ4Effect(int rate, CRenderContext* context, CMidiLayer* layer, SEQ4EffectChunk* record);
    ~CEQ4Effect() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // Applies the next coefficients and cutoffs at once and clears every band and cascade
    // state; the argument is ignored.
    void Reset(bool clear) override;

    // The cascade length of a slope word, kept inside 1..4.
    static int SectionCount(int32_t word);

private:
    SEQ4EffectChunk* m_pRecord;
    CAlignedBuffer m_Scratch;
    float* m_pScratchL;
    float* m_pScratchR;
    // [side]: low shelf, peak 1 (two), peak 2 (two), high shelf.
    float m_fLowShelf[2];
    float m_fPeak1[2][2];
    float m_fPeak2[2][2];
    float m_fHighShelf[2];
    double m_dHighPass[6][4];
    float m_fLowPass[6][4];
    // Low shelf p, k; high shelf p, k; peak 1 a1, a2, k; peak 2 a1, a2, k.
    float m_fPrevious[kCoefficients];
    CBlockRamp<float> m_PreviousLowPassCutoff;
    CBlockRamp<float> m_PreviousHighPassCutoff;
    bool m_bRestart;
};
