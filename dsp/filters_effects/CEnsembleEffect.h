// Ensemble insert effect: two to eight voices read one delay line at staggered, LFO-moved delays, spread in stereo, tone-filtered and mixed with the dry signal.
#pragma once

#include <cstdint>

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"

struct SEnsembleEffectChunk;
struct SEnsembleFrames;

class CEnsembleEffect : public CEffect {
public:
    static constexpr int kMaxVoices = 8;
    // Voice delays reach about 1.21 s (delay 1, spacing 1 and both LFO depths full for the
    // eighth voice); the line holds that at running rates up to about 216 kHz, and longer
    // delays are held at the line's end.
    static constexpr int kLineLength = 262144;
    static constexpr int kGuard = 8;
    // Delays are counted in 1/16384 frames.
    static constexpr int kFractionBits = 14;

    CEnsembleEffect(int rate, CRenderContext* context, CMidiLayer* layer, SEnsembleEffectChunk* record);
    ~CEnsembleEffect() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // The same block a frame at a time: the form ProcessStereo's vectors of frames are held to,
    // bit for bit.
    void ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n);
    // Nothing when the rate is unchanged.
    void SetSamplingRate(int rate) override;
    // Filter states, write position and LFO phases to 0, previous delays to none; clear also
    // zeroes the line.
    void Reset(bool clear) override;
    // The line (1 MB at every rate, which bounds the delays).
    int MemoryFloatsAt(int /*rate*/, int /*factor*/) const override { return kLineLength + kGuard; }
    bool HasMemory() const override { return m_pLine != nullptr; }

    // 2 to 8 for a voices word (words past the seven choices give 8).
    static int VoiceCount(int32_t word);
    // Voice i's pan (0 left, 1 right) for centre C and width W among V voices.
    static float Pan(int i, int voices, float centre, float width);
    // The voices' target delays (1/16384 frames) for LFO values X and Y, limited to the line.
    void VoiceDelays(const float* x, const float* y, int voices, double* delays) const;
    // One block of the block-rate LFO for eight phases (see the source).
    void renderLFO(int* phases, float* values, int voices, float spread, float rate, int n);

    double GetDelayScale() const { return m_dDelayScale; }
    double GetPreviousDelay(int voice) const { return m_PreviousDelay[voice & 7].Previous(); }
    // The longest delay the line serves, in 1/16384 frames.
    static double MaxDelay() { return static_cast<double>(kLineLength - kGuard - 1) * 16384.0; }

private:
    // vectors: frames a vector at a time where the delays allow it.
    void Process(float* inL, float* inR, float* outL, float* outR, int n, bool vectors);
    // ensembleframes::VectorRuns over vectors of eight frames, built apart for AVX2.
    static void EightFrameRuns(const SEnsembleFrames& frames, float (&state)[2][2], int k, int write, int count);
    void LayOutMemory(float* memory, int rate, int factor) override;
    SEnsembleEffectChunk* m_pRecord;
    float* m_pLine = nullptr;
    // The line holds zeros: nothing has written it since it was allocated or cleared, so a clear
    // has nothing to do.
    bool m_bUntouched = false;
    int m_nWrite;
    int m_nPhases[2][kMaxVoices];
    float m_fValues[2][kMaxVoices];
    CBlockRamp<double> m_PreviousDelay[kMaxVoices];
    double m_dDelayScale;
    // [filter][side]
    float m_fFilterState[2][2];
};
