// Abstract base of the layer's insert effects and of the reverb's embedded shelving equaliser.
#pragma once

#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockHandOver.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"

class CMidiLayer;
class CModulateableParameter;

// Every effect reads its settings in place from its own parameter record inside the live
// preset, once per ProcessStereo call, with the channel's modulators. Of the channel it sees
// only the render context (rates, tables, noise, side chain); null stands for no channel. The virtual operations
// keep this order: destructor, ProcessStereo, SetSamplingRate, Rewind, Reset, IsBypassed,
// MemoryFloatsAt, MemoryKeyAt, HasMemory, PassesSilence, PassesSilentTicks, PassSilentTicks,
// LayOutMemory. ProcessStereo, Reset, Rewind, TakeOffered and LeaveMemory run on the render
// thread only: they allocate nothing, take no lock and throw nothing. Small memory comes with the
// constructors; a large delay memory is handed in (TakeOffered).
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
    // Whether the states the effect keeps between blocks hold numbers, asked after each block of
    // an effect whose output cannot show one gone wrong (a follower read through a clamped
    // table): the chain clears an effect whose state or block went wrong. True in the base.
    virtual bool KeepsNumbers() const { return true; }
    // ---- Delay memory ----
    // An effect whose delay memory is large keeps it in one block, made zeroed off the render
    // thread for the rate it runs at and handed to it between blocks (TakeMemory): the effect
    // chain hands it only while a slot selects the effect. Without a block that serves its rate
    // the effect passes its input on. The base keeps none.
    // The floats of that block at a running rate and oversampling factor (0: none), and what
    // tells blocks of those floats laid out alike from others (0 where the floats alone tell).
    virtual int MemoryFloatsAt(int /*rate*/, int /*factor*/) const { return 0; }
    virtual int MemoryKeyAt(int /*rate*/, int /*factor*/) const { return 0; }
    // Whether the block held is the one MemoryFloatsAt(rate, factor) asks for (none, for none).
    bool HoldsMemoryFor(int rate, int factor) const {
        return m_nMemoryFloats == MemoryFloatsAt(rate, factor) && m_nMemoryKey == MemoryKeyAt(rate, factor);
    }
    int GetMemoryFloats() const { return m_nMemoryFloats; }
    int GetMemoryKey() const { return m_nMemoryKey; }
    // Takes the block offered in slot for rate and factor, the block held going into the slot
    // for its maker to free; false, with nothing changed, where none such is offered. Between
    // blocks, under the preset lock; it allocates and frees nothing.
    bool TakeOffered(CBlockHandOver& slot, int rate, int factor);
    // Lets the block held go into slot for its maker to free, the effect keeping none; false, with
    // nothing changed, where the slot holds something else. As TakeOffered.
    bool LeaveMemory(CBlockHandOver& slot);
    // Swaps block (zeroed, MemoryFloatsAt(rate, factor) floats; or empty, to keep none) with the
    // block held, which block then holds: where the caller may allocate and free (off the render
    // thread, with no render beside it).
    void TakeMemory(CAlignedBuffer& block, int rate, int factor);
    // Makes the block for the rate the effect runs at and takes it (off the render thread, for an
    // effect made alone, as tests and benchmarks make one).
    void PrepareMemory();
    // Whether the effect holds the memory its rate needs (true for one that needs none).
    virtual bool HasMemory() const { return true; }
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

    // The lines over the block just taken (null: none), which holds zeros, laid out for rate and
    // factor; the effect's clear has nothing to do until they are written. Nothing in the base.
    virtual void LayOutMemory(float* /*memory*/, int /*rate*/, int /*factor*/) {}

    int32_t m_nOverSampleFactor;
    int32_t m_nSamplingRate;
    float m_fSamplePeriod;
    float m_fPitchOffset;
    CRenderContext* m_pContext;
    CMidiLayer* m_pLayer;
    int32_t* m_pBypass;

private:
    CAlignedBuffer m_Memory;
    int m_nMemoryFloats = 0;
    int m_nMemoryKey = 0;
};
