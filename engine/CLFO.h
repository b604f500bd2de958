// The modulation LFO of voices and channels: one waveform value per tick, tempo sync, random part, steps and its own fade envelope.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/oscillators/CHeldWaveTable.h"
#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/CModulationSource.h"

class CAREnvelopeGenerator;
struct SLFO2Chunk;

// A voice LFO belongs to a voice graph; a channel LFO has none. Trigger types 0 and 1 run at
// channel level and the voice LFOs of the same index copy them; types 2 and 3 run in each voice.
class CLFO : public CMIDISynth, public CModulationSource {
public:
    static constexpr int32_t kPhaseBits = 27;
    static constexpr int32_t kPhaseMask = (1 << kPhaseBits) - 1;

    CLFO(int index, long rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
         CComplexMidiSynth* owner, float* output, int sourceIndex);
    ~CLFO() override;

    // The record of the LFO and of the envelope it ticks (it hides CMIDISynth's, which would
    // leave the envelope on the resting record).
    void AttachVoiceContext(const SVoiceContext* context);

    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    void SetSamplingRate(int rate) override;
    void Reset(bool clear) override;
    void SetSynthParameters(SSynthChunkHeader* parameters) override;
    void SetLayer(CMidiLayer* layer) override;
    void UpdateFunctionPointers() override;
    void AllocateResources() override {}
    void ReleaseResources() override {}

    // The chunk's trigger type (value >> 7).
    int getTriggerType() const;
    void ReSampleLFO();

    int GetIndex() const { return m_nIndex; }
    int32_t GetPhase() const { return m_nPhase; }
    float GetOutputValue() const { return m_pOutput != nullptr ? *m_pOutput : 0.0f; }
    float GetHeldValue() const { return m_fHeldValue; }
    CAREnvelopeGenerator* GetEnvelope() const { return m_pEnvelope.get(); }
    // True when its ticks without a note leave nothing that a reader, the channel or the next
    // note sees: it and its envelope have ended, so that a note starts its phase, random state,
    // held value and envelope anew (a voice's LFO that copies the channel's copies it again).
    bool IdlesWithoutTrace() const;
    void SetRandomState(int32_t state) { m_nRandomState = state; }

    // The frequency in cycles per sample for a rate value (0..16256) of a free-running LFO.
    static float FreeFrequency(int32_t rateValue, float reciprocalSampleRate);

private:
    // Defined in the header so that the tick inlines them from whichever source calls it.
    inline SLFO2Chunk* Chunk() const;
    void CopyChannelLfo();

    int32_t m_nIndex;
    std::unique_ptr<CAREnvelopeGenerator> m_pEnvelope;
    int32_t m_nPhase;
    int32_t m_nRandomState;
    float m_fStepAccumulator;
    float m_fHeldValue;
    float m_fOwnOutput;
    // The free-running frequency and phase step of the last tick, with what they came from.
    bool m_bFreeRateKept = false;
    int32_t m_nKeptRate = 0;
    int m_nKeptTick = 0;
    uint32_t m_nKeptSampleRate = 0;
    float m_fKeptFrequency = 0.0f;
    int32_t m_nKeptIncrement = 0;
    // Its table, held and asked for as an oscillator's are.
    CHeldWaveTable m_Table;
};
