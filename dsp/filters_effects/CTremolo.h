// Tremolo insert effect: the left and right levels follow an effect LFO, gliding between blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/IEffectLFO.h"

struct SLFOChunk;

class CTremolo : public CEffect {
public:
    // lfo: the levels' sweep, made by the effect chain.
    CTremolo(int64_t rate, CRenderContext* context, CMidiLayer* layer, SLFOChunk* record,
             std::unique_ptr<IEffectLFO> lfo);
    ~CTremolo() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    void SetSamplingRate(int rate) override;
    // The next block starts at the LFO's value without a glide; the argument is ignored.
    void Reset(bool clear) override;
    // Restarts the LFO's phase.
    void Rewind() override;

    float GetPreviousGain(int side) const { return m_PreviousGain[side & 1].Previous(); }

private:
    std::unique_ptr<IEffectLFO> m_pLFO;
    CBlockRamp<float> m_PreviousGain[2];
};
