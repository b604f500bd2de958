// Stereo phaser insert effect: 4 to 16 first-order allpass stages per channel swept by an effect LFO, with feedback and dry/wet mix.
#pragma once

#include <memory>

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/IEffectLFO.h"

struct SPhaserEffectChunk;

class CPhaserEffect : public CEffect {
public:
    static constexpr int kMaxStages = 16;

    // lfo: the sweep, made by the effect chain.
    CPhaserEffect(int rate, CRenderContext* context, CMidiLayer* layer, SPhaserEffectChunk* record,
                  std::unique_ptr<IEffectLFO> lfo);
    ~CPhaserEffect() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    void SetSamplingRate(int rate) override;
    // Restarts the LFO, clears the stages and feedback memories; the next block uses its
    // coefficients without a glide. The argument is ignored.
    void Reset(bool clear) override;

    // 4, 8, 12 or 16 for a stages word; words past the four choices give 16.
    static int StageCount(int32_t word);
    int GetStages() const { return StageCount(m_nStagesWord); }
    float GetCoefficient(int side, int stage) const { return m_PreviousCoefficient[side & 1][stage & 15].Previous(); }

private:
    SPhaserEffectChunk* m_pRecord;
    std::unique_ptr<IEffectLFO> m_pLFO;
    float m_fState[2][kMaxStages];
    // Allpass coefficients lie in -1..1, so only -1 itself marks "no block yet".
    CBlockRamp<float, true> m_PreviousCoefficient[2][kMaxStages];
    float m_fFeedback[2];
    int32_t m_nStagesWord;
};
