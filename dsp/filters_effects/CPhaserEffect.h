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

    // A block's way through the stages, per side: the coefficient ramps (stage i's coefficient at
    // frame k is from + (k / 2) x slope, the frames of a pair sharing one), the stages' states and
    // the last output, which the first stage feeds back; the run leaves the states and the last
    // output where the block ends.
    struct SStages {
        int count;
        float from[2][kMaxStages], slope[2][kMaxStages];
        float feedback, mix;
        float state[2][kMaxStages];
        float previous[2];
    };
    // The run over a block, left and right side by side in two lanes, each pair's coefficients
    // worked out once for both its frames; with wide, in the AVX2 build of the same stages where
    // the processor has it (the same bits).
    static void RunStages(SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n,
                          bool wide = true);

private:
    // phaserstages::RunStages, built apart for AVX2.
    static void RunStagesWide(SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n);

    SPhaserEffectChunk* m_pRecord;
    std::unique_ptr<IEffectLFO> m_pLFO;
    SStages m_Stages;
    // Allpass coefficients lie in -1..1, so only -1 itself marks "no block yet".
    CBlockRamp<float, true> m_PreviousCoefficient[2][kMaxStages];
    int32_t m_nStagesWord;
};
