// Abstract base of the layer's insert effects and of the reverb's embedded shelving equaliser.
#pragma once

#include <cstdint>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"

class CMidiLayer;
class CModulateableParameter;

// Every effect reads its settings in place from its own parameter record inside the live
// preset, once per ProcessStereo call, with the channel's modulators. Of the channel it sees
// only the render context (rates, tables, noise, side chain); null stands for no channel. The virtual operations
// keep this order: destructor, ProcessStereo, SetSamplingRate, Rewind, Reset, IsBypassed,
// PrepareMemory, HasMemory, ZeroSpares, PassesSilence, PassesSilentTicks, PassSilentTicks.
// ProcessStereo, Reset and Rewind run on the render thread only: they allocate nothing, take
// no lock and throw nothing. Delay memory is allocated by the constructors or PrepareMemory.
class CEffect {
public:
    // The largest block an effect is handed (engine sub-block times oversampling).
    static constexpr int kMaxBlockSize = 2048;
    // The pitch-index range of the engine's tangent tables that effects read.
    static constexpr int kMaxPitchIndex = 8190;

    // bypassWord is the record's bypass word (the first int after its 16-byte header).
    CEffect(CRenderContext* context, CMidiLayer* layer, int32_t* bypassWord);
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Renders n frames from the inputs into the outputs; the four buffers are distinct.
    virtual void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) = 0;
    // Stores the rate and its inverse, reads the context's oversampling factor and computes the
    // pitch offset. Overrides call this first.
    virtual void SetSamplingRate(int rate);
    // Restarts modulation; nothing in the base.
    virtual void Rewind() {}
    virtual void Reset(bool clear) = 0;
    // A unit starting over, before the start's Reset: the effect's random sources start from
    // seeds of their own under the channel's random seed, whatever the effect played before.
    // Nothing in the base.
    virtual void RestartRandomSources(uint32_t channelSeed) { (void)channelSeed; }
    // True when the record's bypass word is not 0.
    virtual bool IsBypassed() const { return m_pBypass != nullptr && *m_pBypass != 0; }
    // Effects whose delay memory is large allocate it here (the effect chain's, when it is made),
    // rather than when they are created; never on the render thread. Until then such an effect
    // passes its input on. Nothing in the base, whose memory comes with the constructor.
    virtual void PrepareMemory() {}
    virtual bool HasMemory() const { return true; }
    // Zeroes the memory a clear swapped out for its zeroed twin (CZeroedSpare), so that the next
    // clear swaps again; outside the preset lock and off the render thread. Nothing in the base.
    virtual void ZeroSpares() {}
    // In place of ProcessStereo, for an input of n frames known to lie below kSilenceLevel: an
    // effect that would pass it on unchanged moves its state on as ProcessStereo would and
    // returns true, its output being its input; otherwise it changes nothing and returns false,
    // as the base does.
    virtual bool PassesSilence(int /*n*/) { return false; }
    // True when every one of any number of PassesSilence(n) calls in a row, with nothing else
    // changing the effect in between, would return true; such calls leave this answer as it is.
    // False in the base.
    virtual bool PassesSilentTicks(int /*n*/) const { return false; }
    // Does what count calls of PassesSilence(n) do, noise drawn included, once PassesSilentTicks
    // said true, for calls between which the effect's record and the channel's sources stay as
    // they are. Nothing in the base.
    virtual void PassSilentTicks(int /*n*/, int /*count*/) {}

    int GetOverSampleFactor() const { return m_nOverSampleFactor; }
    int GetSamplingRate() const { return m_nSamplingRate; }
    float GetPitchOffset() const { return m_fPitchOffset; }

    // The context's modulator table; a table of sources that stay at 0 while the context offers
    // none.
    static float* const* GetChannelModulators(CRenderContext* context);

    // (|v| + (v < 8190 ? v - 8190 : 8190 - v) + 8190) / 2: v clamped to 0..8190.
    static int ClampPitchIndex(int v) {
        const int a = v < 0 ? -v : v;
        return (a + (v < kMaxPitchIndex ? v - kMaxPitchIndex : kMaxPitchIndex - v) + kMaxPitchIndex) / 2;
    }

protected:
    float* const* GetModulators() const { return GetChannelModulators(m_pContext); }
    // The parameter looked up in one of the engine's 128-value tables that are followed by
    // their per-step slopes.
    float ReadTable(const CModulateableParameter& parameter, const float* table) const;
    // The parameter looked up in a table of 128 values without slopes: the neighbouring values
    // are interpolated in 1/128 steps (interpolate false: the entry of the step, no blend).
    float ReadTable128(const CModulateableParameter& parameter, const float* table, bool interpolate) const;
    // A frequency parameter's pitch index for CSynthTables::TangentTable: the value of
    // FilterFrequencyTable minus the pitch offset, clamped to 0..8190.
    int ReadPitchIndex(const CModulateableParameter& frequency) const;
    // The same without the pitch offset, for the channel's moved tangent table.
    int ReadChannelPitchIndex(const CModulateableParameter& frequency) const;
    // Advances the context's shared noise cursor by 2n and returns the noise from it on (at
    // least 2n values).
    const float* AdvanceNoise(int n) { return m_pContext->AdvanceDenormalNoise(2 * n); }
    // What count calls of AdvanceNoise(n) do to the cursor.
    void SkipNoise(int n, int count) { m_pContext->SkipDenormalNoise(2 * n, count); }

    int32_t m_nOverSampleFactor;
    int32_t m_nSamplingRate;
    float m_fSamplePeriod;
    float m_fPitchOffset;
    CRenderContext* m_pContext;
    CMidiLayer* m_pLayer;
    int32_t* m_pBypass;
};
