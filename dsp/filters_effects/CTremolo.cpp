// Tremolo insert effect: the left and right levels follow an effect LFO, gliding between blocks.
#include "dsp/filters_effects/CTremolo.h"

#include "dsp/common/StereoCopy.h"
#include "foundation/EffectChunks.h"

CTremolo::CTremolo(int64_t rate, CRenderContext* context, CMidiLayer* layer, SLFOChunk* record,
                   std::unique_ptr<IEffectLFO> lfo)
    : CEffect(context, layer, &record->m_nOff), m_pLFO(std::move(lfo)) {
    m_pLFO->SetChunk(record);
    CEffect::SetSamplingRate(static_cast<int>(rate));
}

CTremolo::~CTremolo() = default;

void CTremolo::SetSamplingRate(int rate) {
    CEffect::SetSamplingRate(rate);
    m_pLFO->SetSamplingRate(rate);
}

void CTremolo::Reset(bool) {
    m_PreviousGain[0].Reset();
    m_PreviousGain[1].Reset();
}

void CTremolo::Rewind() { m_pLFO->Reset(); }

void CTremolo::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    if (PassBypassedBlock(*m_pLFO, IsBypassed(), inL, inR, outL, outR, n)) return;
    float gains[2] = {0.0f, 0.0f};
    m_pLFO->ReSampleStereo(gains);
    const float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    const float frames = static_cast<float>(n);
    for (int side = 0; side < 2; ++side) {
        const CBlockRamp<float>::SSpan gain = m_PreviousGain[side].Advance(gains[side], frames);
        for (int k = 0; k < n; ++k) outs[side][k] = ins[side][k] * gain.At(k);
    }
}
