// The small stereo LFO of the tremolo, chorus and phaser: one left/right pair of values per block.
#pragma once

#include <cstdint>

#include "dsp/filters_effects/IEffectLFO.h"

class CMidiSynthEngine;
class CMidiChannel;
class CRenderContext;
struct SLFOChunk;

// The variants differ only in their constructors. Evaluated once per block from the waveform
// manager's LFO shapes and the engine's tables.
class CBaseLFO : public IEffectLFO {
public:
    static constexpr int kNumberOfShapes = 4;

    CBaseLFO(long rate, CMidiSynthEngine* engine, CMidiChannel* channel, float depthScale, float outputOffset,
             float waveOffset, int defaultWaveform);

    void SetChunk(SLFOChunk* chunk) final;
    void SetSamplingRate(long rate) final;
    void SetPlaybackBufferSize(short frames) final { m_nBlockSize = frames; }
    void Reset() final;
    // out[0] left, out[1] right; the phases advance by one block.
    void ReSampleStereo(float* out) final;
    // Advances the phases by one block without output.
    void ReSampleStereo() final;

    int64_t GetLeftPhase() const { return m_nPhaseLeft; }
    int64_t GetRightPhase() const { return m_nPhaseRight; }
    SLFOChunk* GetChunk() const { return m_pChunk; }

private:
    // The shape's length (a power of two) and samples for the chunk's waveform, or the
    // variant's default shape.
    bool GetShape(bool fromChunk, int& length, const float*& samples) const;
    // The left increment per block in phase units; the right one in *right.
    double Increments(int length, double* right) const;
    float Value(const float* samples, int length, int64_t phase, float depth) const;
    float* const* Modulators() const;

    float m_fDepthScale;
    SLFOChunk* m_pChunk;
    int64_t m_nBlockSize;
    int32_t m_nResetField;
    int64_t m_nPhaseLeft;
    int64_t m_nPhaseRight;
    float m_fOutputOffset;
    float m_fWaveOffset;
    int64_t m_nSampleRate;
    float m_fReciprocalSampleRate;
    int32_t m_nConstant;
    int32_t m_nDefaultWaveform;
    // The channel's render context, for its tempo and its modulator table; null without one.
    const CRenderContext* m_pContext;
};
