// One of the layer's note slots: two module graphs, so that a note can finish its release while the next one sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/voice/EMidiNoteState.h"
#include "foundation/SMidiMessage.h"

class CComplexMidiSynth;
class CMidiChannel;
class CMidiLayer;
class CMidiSynthEngine;
class CModulationSource;

class CSynthVoice {
public:
    // Mode 1: only the current graph renders; mode 2: the other graph is still releasing.
    static constexpr int kModeSingle = 1;
    static constexpr int kModeBoth = 2;

    CSynthVoice(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer, short a, short b);
    ~CSynthVoice();
    CSynthVoice(const CSynthVoice&) = delete;
    CSynthVoice& operator=(const CSynthVoice&) = delete;

    void ProcessMidiMessage(SMidiMessage& message);
    void RenderAudio(bool add);
    // True when no note is waiting and the filters of the graphs that render the tick (the
    // current one, and the other while it still releases) can wait in a batch: the layer then
    // renders each graph in two steps.
    bool CanBatchFilters() const;
    // The graphs a batched tick renders, in their order: the current one, then, while it still
    // releases, the other, which adds to the mix. Returns their number (1 or 2).
    int GetBatchGraphs(CComplexMidiSynth** graphs) const;
    // What follows the other graph's tick: the voice becomes one graph's once it has ended.
    void EndOtherGraph();
    // Both graphs render into the voice buffer set at set.
    void UseBufferSet(float* set);
    void RenderIdle();
    bool IdlesWithoutWork() const;
    bool HasIdleWork() const;
    void Reset(bool clear);
    // Ends both graphs' sound at once (all sound off): the voice renders nothing after it.
    void Silence();
    void UpdateDiscreteParameters();
    void SetPlaybackRate(int rate);
    void PrepareForPlayback();
    // The drift generators of both graphs (kDrifts, graph 1's first) start from the seeds of
    // their places, first and on, in the layer's row under the channel's seed.
    static constexpr int kDrifts = 2 * 36;
    void SeedDrifts(uint32_t channelSeed, uint32_t first);

    EMidiNoteState GetCurrentState() const;
    short GetCurrentNote() const;
    short GetChannel() const;
    EMidiNoteState GetState() const;
    bool VoiceIsTurnedOff() const;
    float** GetModulators();
    CModulationSource* GetModulationSources();

    // The outputs of the modulation sources as the last rendered block left them, published
    // for the editor, which shows them while the render thread keeps writing the live ones.
    static constexpr int kNumberOfModulators = 25;
    float GetPublishedModulator(int index) const {
        return m_fPublishedModulators[index].load(std::memory_order_relaxed);
    }
    // Copies the live outputs to the published ones; the layer calls it for a voice whose
    // block it finished in a batch.
    void PublishModulators();
    // The position of envelope i (0 to 3) as the last block left it: section plus fraction,
    // 0 attack, 1 decay, 2 release, 3 finished.
    static constexpr int kNumberOfEnvelopes = 4;
    float GetPublishedEnvelopePosition(int index) const {
        return m_fPublishedEnvelopePositions[index].load(std::memory_order_relaxed);
    }
    // The output range of a source; fixed when the voice is made.
    bool GetModulatorRange(int index, float& minimum, float& maximum) const;

    CComplexMidiSynth* GetGraph(int i) const { return m_pGraphs[i].get(); }
    CComplexMidiSynth* GetCurrentGraph() const { return m_pGraphs[m_nCurrent].get(); }
    int GetCurrentGraphIndex() const { return m_nCurrent; }
    int GetMode() const { return m_nMode; }

    // Whether a note-on waits for the graph it will play on to fade out.
    bool HasPendingNoteOn() const { return m_bPendingNoteOn; }

private:
    // How long a graph that still sounds fades out before it takes a new note.
    static constexpr float kFadeSeconds = 0.003f;

    void DeliverPendingNoteOn();

    std::unique_ptr<CComplexMidiSynth> m_pGraphs[2];
    CMidiChannel* m_pChannel;
    CMidiLayer* m_pLayer;
    int m_nCurrent;
    int m_nMode;
    int m_nSampleRate;
    // A note-on for a voice whose both graphs sound: it plays once the current graph has faded.
    SMidiMessage m_PendingNoteOn;
    bool m_bPendingNoteOn;
    bool m_bPendingCopy;  // the handed-over graph was playing: the new note takes its state
    std::atomic<float> m_fPublishedModulators[kNumberOfModulators] = {};
    std::atomic<float> m_fPublishedEnvelopePositions[kNumberOfEnvelopes] = {};
};
