// A stereo pair of first-order shelving filters, a low shelf followed by a high shelf, embedded in the reverb.
#pragma once

#include "dsp/filters_effects/CEffect.h"

struct SEQ2EffectChunk;

// Not one of the numbered insert effects: the reverb owns two over the equaliser records inside
// its own record. Band 0 of the record is the low shelf, band 1 the high shelf; their type
// words are not read.
class CEQ2Effect : public CEffect {
public:
    CEQ2Effect(int rate, CRenderContext* context, CMidiLayer* layer, SEQ2EffectChunk* record);
    ~CEQ2Effect() override;

    // Writes the shelved input to the outputs.
    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // Clears the four internal values; the argument is ignored.
    void Reset(bool clear) override;
    // Adds the shelved input to what the outputs already hold.
    virtual void ProcessStereoAddOutput(float* inL, float* inR, float* outL, float* outR, int n);

private:
    void Process(float* inL, float* inR, float* outL, float* outR, int n, bool add);

    SEQ2EffectChunk* m_pRecord;
    float m_fLowState[2];
    float m_fHighState[2];
};
