// Waveshaping distortion insert effect: tone filters, envelope bias, drive, a drawn 512-segment curve, DC blocker and dry/wet mix.
#pragma once

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"

struct SDistortionEffectChunk;
struct SDistortionFrames;

class CDistortionEffect : public CEffect {
public:
    CDistortionEffect(int rate, CRenderContext* context, CMidiLayer* layer, SDistortionEffectChunk* record);
    ~CDistortionEffect() override;

    // Left and right run side by side in two lanes.
    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // The same block one side after the other, frame by frame: the form ProcessStereo is held to,
    // bit for bit.
    void ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n);
    // Clears the four tone filters, the envelope and the previous mix shares (the DC blocker
    // keeps its state); the argument is ignored.
    void Reset(bool clear) override;
    // The envelope follows the tone filters before the curve every frame, whose clamp hides
    // what they hold: a value not finite in either shows in the envelope.
    bool KeepsNumbers() const override;

    float GetEnvelope() const { return m_fEnvelope; }

    // The index into the envelope coefficient table of an attack or release word: its low 16
    // bits as a signed number shifted right by 7, kept inside the table's 128 entries.
    static int EnvelopeCoefficientIndex(int32_t word);

private:
    void Process(float* inL, float* inR, float* outL, float* outR, int n, bool lanes);
    // distortionframes::RunFramesLanes, built apart for AVX2.
    static float RunLanesWide(const SDistortionFrames& d, float* const* ins, float* const* outs, int n,
                              float (&filters)[4][2], float (&dcState)[2], float e);

    SDistortionEffectChunk* m_pRecord;
    // [filter][side]: pre 1, pre 2, post 1, post 2.
    float m_fFilterState[4][2];
    float m_fDcState[2];
    float m_fEnvelope;
    CBlockRamp<float> m_PreviousWet;
    CBlockRamp<float> m_PreviousDry;
};
