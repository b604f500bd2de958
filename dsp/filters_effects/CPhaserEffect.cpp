// Stereo phaser insert effect: 4 to 16 first-order allpass stages per channel swept by an effect LFO, with feedback and dry/wet mix.
#include "dsp/filters_effects/CPhaserEffect.h"

#include <cmath>
#include <cstring>

#include "dsp/common/SimdForms.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/PhaserStages.h"
#include "foundation/EffectChunks.h"

namespace {

constexpr int32_t kFullDepth = CModulateableParameter::kFullScale;

}  // namespace

// The record is kept by pointer and read on every block, so it must outlive the effect. The LFO
// becomes the effect's own and must not be null, as the body uses it at once.
CPhaserEffect::CPhaserEffect(int rate, CRenderContext* context, CMidiLayer* layer, SPhaserEffectChunk* record,
                             std::unique_ptr<IEffectLFO> lfo)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_pLFO(std::move(lfo)),
      m_Stages{},
      m_nStagesWord(record->m_nStages) {
    // These writes go into the caller's record, replacing the waveform and depth it held.
    record->m_LFO.m_nWaveform = 128;
    record->m_LFO.m_Depth.m_nValue = kFullDepth;
    m_pLFO->SetChunk(&record->m_LFO);
    // The LFO always runs at full depth, so its outputs lie between 0 and 1.
    record->m_LFO.m_Depth.m_nValue = kFullDepth;
    // The LFO must already be in place here, since this class's SetSamplingRate passes the rate on
    // to it.
    SetSamplingRate(rate);
    Reset(true);
}

CPhaserEffect::~CPhaserEffect() = default;

void CPhaserEffect::SetSamplingRate(int rate) {
    CEffect::SetSamplingRate(rate);
    m_pLFO->SetSamplingRate(rate);
}

void CPhaserEffect::Reset(bool) {
    m_pLFO->Reset();
    std::memset(m_Stages.state, 0, sizeof(m_Stages.state));
    std::memset(m_Stages.previous, 0, sizeof(m_Stages.previous));
    for (auto& side : m_PreviousCoefficient) {
        for (auto& a : side) a.Reset();
    }
}

int CPhaserEffect::StageCount(int32_t word) {
    // Each 128 steps of the word select the next choice: 0 to 127 give 4 stages, 128 to 255 give
    // 8, and 300 gives 300 >> 7 = 2, so 12. Negative words give 4.
    int choice = word >> 7;
    choice = choice < 0 ? 0 : (choice > 3 ? 3 : choice);
    return 4 * (choice + 1);
}

void CPhaserEffect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    // An empty block must stop here, because the coefficient slope below divides by n.
    if (n <= 0) return;
    const SPhaserEffectChunk& r = *m_pRecord;
    // The depth is written again for every block, so a change made to the record in between does
    // not alter the range of the sweep.
    m_pRecord->m_LFO.m_Depth.m_nValue = kFullDepth;
    m_pLFO->SetPlaybackBufferSize(static_cast<short>(n));
    float o[2] = {0.0f, 0.0f};
    // The LFO is run before the table check, so the sweep also advances over blocks that are
    // passed through.
    m_pLFO->ReSampleStereo(o);
    const float* tangent = m_pContext->GetTangentTable();
    const float* reciprocal = m_pContext->GetTangentTable3();
    if (tangent == nullptr || reciprocal == nullptr) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    float* const* mods = GetModulators();
    const float P = ReadTable(r.m_Frequency, CSynthTables::FilterFrequencyTable.Get());
    const float spread = 768.0f * r.m_Spread.GetValue(mods);
    // A value of 0.5 gives no feedback, while 0 and 1 give -0.98 and 0.98. Allpass stages do not
    // change the level, so a magnitude below 1 lets the loop die away.
    const float F = (r.m_Feedback.GetValueClipped(mods) - 0.5f) * 1.96f;
    const float w = r.m_Mix.GetValueClipped(mods);
    const float R = static_cast<float>(r.m_nSweepRange) / CModulateableParameter::kFullScale * 8192.0f;
    const float M = static_cast<float>(r.m_nSpreadModulation) / CModulateableParameter::kFullScale * 768.0f;
    m_nStagesWord = r.m_nStages;
    const int stages = StageCount(m_nStagesWord);

    // Coefficients move once per pair of frames, hence 2 / n. With n = 16, going from 0.2 to 0.6
    // has a slope of 0.4 * 0.125 = 0.05; the last pair uses 0.55 and the next block starts at 0.6.
    const float pairStep = 2.0f / static_cast<float>(n);
    SStages& chain = m_Stages;
    chain.count = stages;
    chain.feedback = F;
    chain.mix = w;
    for (int side = 0; side < 2; ++side) {
        // Stages beyond the count keep their old states and coefficients, and resume from them if
        // the count rises again.
        for (int i = 0; i < stages; ++i) {
            // Each stage sits a further spread above the one before, and the LFO moves both the
            // base and the spacing. With P = 4000, R = 1000, spread = 100, M = 200 and an LFO
            // value of 0.5, stage 3 lies at 4000 + 500 + 3 * 200 = 5100.
            const float pitch = P + R * o[side] + static_cast<float>(i) * (spread + M * o[side]);
            const int index = ClampPitchIndex(static_cast<int>(pitch));
            const float a = (1.0f - tangent[index]) * reciprocal[index];
            chain.from[side][i] = m_PreviousCoefficient[side][i].Advance(a);
            chain.slope[side][i] = (a - chain.from[side][i]) * pairStep;
        }
    }
    RunStages(chain, inL, inR, outL, outR, n);
    for (int side = 0; side < 2; ++side) {
        float* st = chain.state[side];
        // Decayed states are let go before they turn denormal.
        for (int i = 0; i < stages; ++i) st[i] = std::fabs(st[i]) < 1e-20f ? 0.0f : st[i];
        // The last output is fed back into the first stage, so it needs the same cut as the
        // states. The limit of 1e-20 is far above the smallest normal float, about 1.2e-38, yet
        // far below anything audible.
        float& y = chain.previous[side];
        y = std::fabs(y) < 1e-20f ? 0.0f : y;
    }
}

void CPhaserEffect::RunStages(SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n,
                              bool wide) {
    // The processor check must come before the wide call, as AVX2 instructions fault on a
    // processor without them. Passing wide as false forces the base build.
    if (wide && simdforms::Runs(eKernelFamily::kPhaserStages, eSimdForm::kAvx2)) {
        RunStagesWide(s, inL, inR, outL, outR, n);
    } else {
        phaserstages::RunStages(s, inL, inR, outL, outR, n);
    }
}
