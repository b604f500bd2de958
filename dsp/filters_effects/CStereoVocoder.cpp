// Stereo 16-band vocoder insert effect: the layer signal is the carrier, a chosen side-chain source the modulator.
#include "dsp/filters_effects/CStereoVocoder.h"

#include "dsp/core/CRenderContext.h"
#include "dsp/filters_effects/CVocoder.h"
#include "foundation/EffectChunks.h"

CStereoVocoder::CStereoVocoder(int rate, CRenderContext* context, CMidiLayer* layer, SVocoderChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record), m_pVocoder{} {
    for (CVocoder*& vocoder : m_pVocoder) {
        vocoder = new CVocoder(rate, context);
        vocoder->SetChunk(record);
    }
    CEffect::SetSamplingRate(rate);
}

CStereoVocoder::~CStereoVocoder() {
    for (CVocoder* vocoder : m_pVocoder) delete vocoder;
}

void CStereoVocoder::SetSamplingRate(int rate) {
    CEffect::SetSamplingRate(rate);
    for (CVocoder* vocoder : m_pVocoder) vocoder->SetSamplingRate(rate);
}

void CStereoVocoder::Reset(bool) {
    for (CVocoder* vocoder : m_pVocoder) vocoder->Reset();
}

void CStereoVocoder::Rewind() { Reset(true); }

int CStereoVocoder::SourceIndex(int32_t word) {
    const int source = word >> 7;
    return source < 0 || source >= kSources ? 0 : source;
}

void CStereoVocoder::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    float* lefts[kSources] = {inL, nullptr, nullptr, nullptr};
    float* rights[kSources] = {inR, nullptr, nullptr, nullptr};
    const int source = SourceIndex(m_pRecord->m_nModulatorSource);
    // The voice-mix and output entries come from the layer; without one only the effect's own
    // input and the host side chain exist.
    if (source != 0) {
        m_pContext->GetSideChainInputs(lefts, rights);
    }
    float* modulators[2] = {lefts[source], rights[source]};
    if (modulators[0] == nullptr || modulators[1] == nullptr) {
        modulators[0] = inL;
        modulators[1] = inR;
    }
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    for (int side = 0; side < 2; ++side) {
        CVocoder& vocoder = *m_pVocoder[side];
        vocoder.SetBufferSize(n);
        vocoder.SetSynthInput(ins[side]);
        vocoder.SetVoiceInput(modulators[side]);
        vocoder.Vocode(ins[side], outs[side]);
    }
}
