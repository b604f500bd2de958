// One voice's module graph: two oscillators, two filters, four envelopes and three LFOs wired by routing mode, with the 25 modulation sources.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/CModulationSource.h"

class CADSREnvelopeGenerator;
class CAdditiveWaveTableSynth;
class CLFO;
class CFilterBatch;
class CSweepingFilter2;

// The graph is itself a module (kind 10). Its render list is built once per note-on by
// MakeConnections, so no routing decision remains on the per-tick path.
class CComplexMidiSynth : public CMIDISynth {
public:
    static constexpr int kNumberOfSources = 25;
    static constexpr int kNumberOfModules = 11;
    static constexpr int kMaxRenderList = 12;
    static constexpr float kNoteOffThreshold = 0.0005f;  // gNoteOffThreshold
    // The drift generators of a graph: its two oscillators' sixteen voices, then its four
    // envelopes.
    static constexpr int kDrifts = 2 * 16 + 4;

    // Modulation source indexes.
    enum {
        kSourcePressure = 0,
        kSourcePitchBend = 1,
        kSourceConstant = 9,
        kSourceVolume = 10,
        kSourceAftertouch = 11,
        kSourceLFO1 = 12,
        kSourceLFO2 = 13,
        kSourceEnvelope1 = 14,
        kSourceAlternating = 18,
        kSourceRandomBipolar = 19,
        kSourceRandom = 20,
        kSourceKeyBipolar = 21,
        kSourceKey = 22,
        kSourceLFO3 = 23,
        kSourceMidiChannel = 24,
    };

    CComplexMidiSynth(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer, short a, short b);
    ~CComplexMidiSynth() override;

    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    void CopyStateFromOtherSynth(CMIDISynth* other) override;
    void SetState(EMidiNoteState state) override;
    void PrepareForPlayback() override;
    // The graph's drift generators start from the seeds of their places, first and on, in the
    // layer's row under the channel's seed: oscillator 1's voices, oscillator 2's, envelopes 1 to 4.
    void SeedDrifts(uint32_t channelSeed, uint32_t first);
    void Reset(bool clear) override;
    void SetLayer(CMidiLayer* layer) override;
    void SetPlaybackRate(long rate) override;
    void UpdateDiscreteParameters() override;

    void MakeConnections();
    void RemoveConnections();
    // One tick into the layer's mix buffer A, written or added.
    void RenderAudio(bool add);
    // RenderAudio in two steps, so that the layer can run several graphs' filters side by side:
    // RenderModules runs the render list, handing the filter blocks to batch when it is not
    // null (false when the graph has ended and there is nothing more to do); FinishRender, after
    // the batch has run, mixes the output and decides the note's end.
    bool RenderModules(CFilterBatch* batch);
    void FinishRender(bool add);
    // The graph's stereo output (frames of left and right) under a gain ramp from start, step a
    // frame, into the layer's mix, added or written, and when measured sum with the squares of
    // what it mixed added frame after frame (else sum as it was): frame by frame (frames from
    // to tick: the reference, and the tail of the vector forms), and its AVX2 form of the same
    // bits (CComplexMidiSynthWide.cpp, the whole tick from a sum of 0, only where the processor
    // has AVX2). The base form runs GraphMixFrames.h's vectors in four lanes.
    static float MixOutput(const float* out, float* mixLeft, float* mixRight, int from, int tick, float start,
                           float step, bool add, bool measure, float sum);
    static float MixOutputWide(const float* out, float* mixLeft, float* mixRight, int tick, float start, float step,
                               bool add, bool measure);
    // True when every filter the graph renders is a model whose block can wait in a batch.
    bool CanBatchFilters() const;
    // Renders into the voice buffer set at set (the layer's first set after MakeConnections).
    // Inline: the layer asks it of every graph every tick, mostly for the set it renders into.
    void UseBufferSet(float* set) {
        if (m_pBufferSet == nullptr || set == nullptr || set == m_pBufferSet) return;
        RebaseBufferSet(set);
    }
    void RenderIdle();
    // True when RenderIdle may be left out: each module of the list that runs at the low rate
    // idles without trace (it has ended, and a note starts it anew from what no idle tick moves).
    // What they last wrote stays in their sources, for readers that need none until a note.
    bool IdlesWithoutWork() const;
    // True when RenderIdle renders something: a module of the list runs at the low rate.
    bool HasIdleWork() const { return m_bOtherIdleModules || (m_nIdleLfos | m_nIdleEnvelopes) != 0; }

    EMidiNoteState GetState() const { return m_eCurrentState; }
    EMidiNoteState GetPreviousNoteState() const { return m_ePreviousNoteState; }
    EMidiNoteState GetLastRenderState() const { return m_eLastRenderState; }
    bool VoiceIsTurnedOff() const { return m_eCurrentState == eMidiNoteEnded; }

    float** GetModulators() { return m_pModulatorTable; }
    CModulationSource* GetModulationSources() { return m_Sources; }
    void SetModulatorValue(int index, float value) { m_fValues[index] = value; }
    float GetModulatorValue(int index) const { return m_fValues[index]; }

    // ---- The voice context ----
    // Fills the graph's record from its layer and channel (the pitch bend of the note's MIDI
    // channel); the graph does so at every note event and every tick, the voice before it hands
    // the graph a message.
    void RefreshVoiceContext();
    // The same before a tick: the whole record after a block start, else what moves per tick.
    void RefreshVoiceContextForTick();

    // The wiring as MakeConnections left it.
    ERoutingMode GetRoutingMode() const { return m_eRoutingMode; }
    int GetFilterModeling() const { return m_nFilterModeling; }
    // The hiss model index handed to the filters, kept inside the engine's hiss models.
    int GetNoiseType() const { return m_nNoiseType; }
    bool IsFilterGainBypassed(int filter) const { return m_bFilterGainBypassed[filter]; }
    int GetRenderListCount() const { return m_nRenderCount; }
    CMIDISynth* GetRenderListEntry(int i) const { return m_pRenderList[i]; }
    CMIDISynth* GetOutputModule() const { return m_pOutputModule; }
    CMIDISynth* GetOscillator(int i) const;
    CMIDISynth* GetFilter(int i) const;
    CAdditiveWaveTableSynth* GetOscillatorModule(int i) const { return m_pOscillators[i].get(); }
    CSweepingFilter2* GetFilterModule(int i) const { return m_pFilters[i].get(); }
    CADSREnvelopeGenerator* GetEnvelope(int i) const { return m_pEnvelopes[i].get(); }
    CLFO* GetLFO(int i) const { return m_pLFOs[i].get(); }
    bool EnvelopeDecidesEnd(int i) const { return m_bEnvelopeDecides[i] != 0; }
    int GetWindowLength() const { return m_nWindowLength; }
    // The largest level of the window so far, or, once one reached the note-off threshold, that
    // one: the rest of the window is not measured.
    float GetLargestLevel() const { return m_fLargestLevel; }
    float GetGainRampStart() const { return m_fGainRampStart; }
    // Lowers the output to silence over the given number of ticks; the next note-on ends the fade.
    void FadeOut(int ticks) { m_fFadeStep = 1.0f / static_cast<float>(ticks < 1 ? 1 : ticks); }
    bool IsFadedOut() const { return m_fFadeStep > 0.0f && m_fGainRampStart <= 0.0f; }
    bool IsFinished() const { return m_bFinished; }
    // The pan offset the oscillators read; 0.5 before every render.
    float GetPanOffset() const { return m_fPanOffset; }
    int GetGlideSteps() const { return m_nGlideSteps; }

private:
    void Append(CMIDISynth* module);
    // UseBufferSet for another set than the one the modules render into.
    void RebaseBufferSet(float* set);
    void DeliverToModules(uint8_t status, uint8_t velocity);
    void UpdateControllerSources();
    // A chord's graphs and their modules do not stay in the cache from one tick to the next (the
    // effects' delay lines pass through it in between): this starts the loads of every module's
    // state and parameters at once, so that they overlap instead of each waiting in turn when
    // the modules render. No value changes.
    void PrefetchModules() const;
    // One tick of every module of the render list; a fresh start renders the low-rate modules
    // twice.
    template <bool kFreshStart>
    void RenderList();
    void ConfigureFilters();
    // Hands the layer's current tune table to both oscillators.
    void UpdateTuneTable();
    bool DecidingEnvelopesCompleted();

    // Declared before the modules, which read it until they are destroyed.
    SVoiceContext m_Voice;
    uint32_t m_nFilledGeneration = ~0u;  // the layer's generation of the last whole fill
    std::unique_ptr<CLFO> m_pLFOs[3];
    std::unique_ptr<CAdditiveWaveTableSynth> m_pOscillators[2];
    std::unique_ptr<CSweepingFilter2> m_pFilters[2];
    std::unique_ptr<CADSREnvelopeGenerator> m_pEnvelopes[4];
    CMIDISynth* m_pModuleList[kNumberOfModules];
    // The LFOs and envelopes in the render list (a bit each), and whether it holds another
    // control-rate module.
    uint32_t m_nIdleLfos = 0;
    uint32_t m_nIdleEnvelopes = 0;
    bool m_bOtherIdleModules = false;
    CMIDISynth* m_pRenderList[kMaxRenderList];
    int m_nRenderCount;
    // The filters of the render list in its order, as MakeConnections left it: the batch check
    // of every tick reads them without walking the list.
    const CSweepingFilter2* m_pListedFilters[2];
    int m_nListedFilters;
    CMIDISynth* m_pOutputModule;
    ERoutingMode m_eRoutingMode;
    int m_nFilterModeling;
    int m_nNoiseType;
    bool m_bFilterGainBypassed[2];
    uint8_t m_bEnvelopeDecides[2];
    EMidiNoteState m_eLastRenderState;
    EMidiNoteState m_ePreviousNoteState;
    float m_fGainRampStart;
    float m_fFadeStep;  // per tick while fading out, else 0
    float m_fLargestLevel;
    int m_nWindowCountdown;
    int m_nWindowLength;
    bool m_bFinished;
    bool m_bFreshStart;
    float* m_pBufferSet;  // the voice buffer set the wiring points into
    int m_nGlideSteps;
    float m_fAlternatingIncrement;
    float m_fRandomIncrement[2];
    float m_fPanOffset;
    short m_nArgumentA;
    short m_nArgumentB;
    float m_fValues[kNumberOfSources];
    float* m_pModulatorTable[kNumberOfSources];
    CModulationSource m_Sources[kNumberOfSources];
};
