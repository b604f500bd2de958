// What a voice module reads of its voice, layer and channel: plain values the module graph fills per note and per tick.
#pragma once

#include <cstdint>

#include "dsp/voice/EMidiNoteState.h"

class CMessageQueue;
class CModulateableParameter;
class CModulationSource;
class CWaveTableManager;
class IVoiceServices;

// How a layer wires its two oscillators and two filters (the layer's routing parameter >> 7).
// Any other value connects no audio path.
enum class ERoutingMode : int32_t {
    kSplit = 0,     // oscillator 1 into filter 1, oscillator 2 into filter 2
    kParallel = 1,  // both oscillators into both filters, side by side
    kSerial = 2,    // both oscillators into filter 1, then filter 2
};

// What a note-on does to a voice that still sounds (the channel's trigger parameter >> 7);
// every value from kLegato on acts as kLegato.
enum class EVoiceTriggerMode : int32_t {
    kRetrigger = 0,  // the sounding note moves to the voice's other graph and releases there
    kRestart = 1,    // the voice's modules restart from where they are, without a reset
    kLegato = 2,     // a held note glides on; only a voice that was not playing restarts
};

// One record per module graph (and one per layer for the channel's own modules), filled by the
// engine side before the modules read it: by the graph at every note event and every tick, by
// the layer for the modules that have no graph (the channel's LFOs, the arpeggiator) at a
// block's start and its MIDI, when the channel's geometry changes and before the channel's LFOs
// hear a note. A module never writes it; what a module
// changes of its channel goes through the services interface, and the layer's random state is
// the one mutable value the record points at.
struct SVoiceContext {
    // ---- The channel's, at this tick ----
    int m_nRunningCounter = 0;
    int m_nTickLength = 0;  // frames of one tick at the engine rate; 0 before the first fill
    int m_nOverSampleFactor = 1;
    float m_fOverSamplePitchOffset = 0.0f;
    // The positioned filter tables (see CRenderContext).
    const float* m_pTangentTable = nullptr;
    const float* m_pZdfTangentTable = nullptr;
    const float* m_pZdfTangentTable2 = nullptr;
    const float* m_pZdfTangentTableG2 = nullptr;
    const float* m_pZdfTangentTableG3 = nullptr;
    const float* m_pZdfTangentTableG4 = nullptr;
    const float* m_pZdfResonanceScalingTable = nullptr;
    // This tick's side-chain input at the engine rate.
    const float* m_pSideChainLeft = nullptr;
    const float* m_pSideChainRight = nullptr;
    // The waveforms and wavetables, and the worker queue that loads one chosen outside a preset.
    CWaveTableManager* m_pWaveTables = nullptr;
    CMessageQueue* m_pWorkerQueue = nullptr;
    int m_nControllerSmoothingLength = 1;
    // The host's transport: samples per beat at the engine rate, beats per second (not per
    // minute), the song position in beats (negative: none), and whether the arpeggiator locks
    // its first step to the beat. A record without a channel holds 120 BPM at 44.1 kHz.
    float m_fSamplesPerBeat = 22050.0f;
    float m_fBeatsPerSecond = 2.0f;
    float m_fSongPosition = 0.0f;
    bool m_bArpLockToBeat = false;

    // ---- The layer's ----
    int16_t m_nLayerIndex = 0;
    ERoutingMode m_eRoutingMode = ERoutingMode::kSplit;
    EVoiceTriggerMode m_eTriggerMode = EVoiceTriggerMode::kRetrigger;
    bool m_bMono = false;
    // The glide: its length in ticks (filters) and its parameter (the modules' note glide).
    int m_nPortamentoLength = 0;
    const CModulateableParameter* m_pPortamentoLength = nullptr;
    // Transpose and master fine tune together, in 1/2048 semitone.
    int32_t m_nTuningOffset = 0;
    // The pitch bend of the voice's MIDI channel in the layer's range, as the layer reckons it.
    int m_nPitchBendSemitones = 0;
    // The layer's random state, which the modules advance; null draws 0.
    uint32_t* m_pRandomState = nullptr;
    // The channel's three LFOs as sources, which a voice's LFO of a channel-wide trigger copies
    // (an entry is null while the channel has none); the layer keeps the entries, so that the
    // record need not be filled again when one changes. Null without a layer.
    const CModulationSource* const* m_pChannelLfos = nullptr;

    // ---- The voice's ----
    // The 25 modulation sources the modules' parameters read: the graph's, or the channel's for
    // a module without a graph.
    float** m_pModulators = nullptr;
    // The pan offset the oscillators add to their pan (0.5 centres).
    float m_fPanOffset = 0.5f;
    // The graph's state at its last tick before the note it plays now (set at each note-on
    // before the modules hear it); ended without a graph.
    EMidiNoteState m_eGraphStateBeforeNote = eMidiNoteEnded;
    // What a module changes of its channel; null without a channel.
    IVoiceServices* m_pServices = nullptr;

    // A record of resting values (no channel, no layer, silent sources) for a module that has
    // not been given one.
    static const SVoiceContext& Detached();
};
