// Stereo phaser insert effect: 4 to 16 first-order allpass stages per channel swept by an effect LFO, with feedback and dry/wet mix.
#pragma once

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"

class CMidiChannel;
class CPhaserLFO;
struct SPhaserEffectChunk;

class CPhaserEffect : public CEffect {
public:
    static constexpr int kMaxStages = 16;

    CPhaserEffect(int rate, CMidiChannel* channel, CMidiLayer* layer, SPhaserEffectChunk* record);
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
    CPhaserLFO* GetLFO() const { return m_pLFO; }

private:
    SPhaserEffectChunk* m_pRecord;
    CPhaserLFO* m_pLFO;
    float m_fState[2][kMaxStages];
    // Allpass coefficients lie in -1..1, so only -1 itself marks "no block yet".
    CBlockRamp<float, true> m_PreviousCoefficient[2][kMaxStages];
    float m_fFeedback[2];
    int32_t m_nStagesWord;
};
