// Stereo 16-band vocoder insert effect: the layer signal is the carrier, a chosen side-chain source the modulator.
#pragma once

#include "dsp/filters_effects/CEffect.h"

class CVocoder;
struct SVocoderChunk;

class CStereoVocoder : public CEffect {
public:
    // Modulator sources: the effect's own input, the host's side chain, the layer's voice mix,
    // the layer's output.
    static constexpr int kSources = 4;

    CStereoVocoder(int rate, CRenderContext* context, CMidiLayer* layer, SVocoderChunk* record);
    ~CStereoVocoder() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    void SetSamplingRate(int rate) override;
    // Clears both vocoders' states; the argument is ignored.
    void Reset(bool clear) override;
    void Rewind() override;

    // 0 to 3 for a source word (words past the four choices use the effect's own input).
    static int SourceIndex(int32_t word);
    CVocoder* GetVocoder(int side) const { return m_pVocoder[side & 1]; }

private:
    SVocoderChunk* m_pRecord;
    CVocoder* m_pVocoder[2];
};
