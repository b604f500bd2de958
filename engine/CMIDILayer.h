// The sound-producing part of a channel: the ring of active notes, voice allocation and stealing, mono, legato and MPE play, and the voices' mix.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockHandOver.h"
#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/CFilterBatch.h"
#include "dsp/voice/SVoiceContext.h"
#include "engine/SChannelVoiceListNode.h"
#include "foundation/SMidiMessage.h"

class CArpeggiator;
class CComplexMidiSynth;
class CMidiChannel;
class CMidiSynthEngine;
class CEffect;
class CLayerEffectChain;
class CLFO;
class CModulateableParameter;
class CSynthVoice;
struct MidiPacket;
struct SComplexMidiSynthLayerChunk;

// Render thread only, under the channel's preset lock (a turn-off from another thread is the
// channel's request, which it serves as an all-notes-off in its next block). Nodes, voices,
// graphs and buffers are created by the constructor: note handling allocates nothing.
//
// Where the preset keeps the layer's settings (the layer head's fields by parameter number):
// 11 a voice-module switch, 12 mono (above 127), 13 routing, 14 filter modelling, 15 noise type,
// 16 and 17 pitch-bend range up and down, 18 glide time (modulatable), 19 all effects off; the
// voice stealing mode and the voice trigger mode are the channel-level parameters 5 and 6.
class CMidiLayer {
public:
    // The controller slots behind the channel's modulation sources 0 to 8 (the layer's and the
    // channel's sources read the same slots).
    static constexpr int kChannelSourceSlots[9] = {129, 128, 1, 2, 4, 7, 10, 11, 74};
    // The channel's internal list holds no more than this.
    static constexpr int kBlockPacketCapacity = 2048;
    // The block's packets, behind the note-offs of the notes the arpeggiator played when it is
    // switched off (at most its 128); where its steps add more, a message that ends notes takes
    // the place of one that does not (CArpeggiator::Place).
    static constexpr int kMessageCapacity = kBlockPacketCapacity + 128;
    static constexpr int kMixBufferSize = 2048;
    static constexpr int kVoiceBufferSize = 2048;
    static constexpr int kNumberOfVoiceBuffers = 11;
    static constexpr int kMaxVoices = 16;
    static constexpr int kNumberOfNodes = 128;
    static constexpr int kMidiChannels = 16;
    static constexpr int kControllerSlots = 130;  // 0..127 controllers, 128 pitch bend, 129 pressure
    static constexpr int kNumberOfSources = 25;

    CMidiLayer(int index, int sampleRate, SComplexMidiSynthLayerChunk* layerChunk, CMidiChannel* channel,
               CMidiSynthEngine* engine);
    ~CMidiLayer();
    CMidiLayer(const CMidiLayer&) = delete;
    CMidiLayer& operator=(const CMidiLayer&) = delete;

    // ---- What the channel calls ----
    // Once per block: a pending turn-off's note-offs, then the block's packets, through the
    // arpeggiator into the message list (time stamps in engine frames from the block start).
    // At most kBlockPacketCapacity of the block's packets are taken. Not from the block's start
    // (the packets after a load inside the render, which cleared the list): the sub-blocks read
    // on from the one they stand at.
    void ProcessMidiMessages(MidiPacket* packets, int count, bool fromBlockStart = true);
    // Once per sub-block: the sub-block's voice messages, the voices, the output into left and
    // right (added with add). True when a note was active.
    bool RenderAudio(float* sideChain, float* left, float* right, bool add);
    // True when a tick without notes leaves the first voice's control-rate modules unrendered:
    // each idles without trace, and nothing reads its sources this tick (every effect passes
    // the noise on, and no LFO of the channel runs).
    bool LeavesFirstVoiceIdle() const;
    // Ticks without notes that left the first voice's modules unrendered, since the layer was made.
    uint64_t GetNumberOfIdleTicksLeftOut() const { return m_nIdleTicksLeftOut; }
    // True when RenderAudio, for any number of ticks in a row, would do nothing but pass the
    // chain's noise on: no note sounds, the block holds no messages, the first voice idles
    // without work and the chain passes quiet ticks.
    bool PassesQuietTicks() const;
    // Does what count such calls of RenderAudio (without add) do, once PassesQuietTicks said true.
    void PassQuietTicks(int count);
    void UpdateDiscreteParameters();
    void AllocateVoices(int first, int count, bool mono, int c);
    void ResetVoices();
    void SetPlaybackRate(int rate);
    // Engine block and tick at the engine rate (a block of 8192 at factor 4 is 32768 frames).
    void SetEngineBufferSize(int block, int tick);
    void StartPlayback(bool clearBuffers, bool prepareVoices);
    // The voices' drift generators start from the seeds of their places in the layer (voice by
    // voice, in the voices' first order) under the channel's random seed, whatever the process
    // made or played before: the layer's are made from the channel's default seed, and a channel
    // starting over seeds them from the unit's. Real-time: it allocates nothing.
    void SeedDrifts(uint32_t channelSeed);
    void Rewind();
    // A load that clears offers a zeroed block of batch buffers before its apply, which a start of
    // playback that clears them swaps in rather than write zeros over half a megabyte, and frees
    // what it swapped out (or takes the offer back) after the apply; off the render thread, one
    // load at a time.
    void OfferClearedBatch() { m_BatchHandOver.Offer(kBatchBuffersSize, 0); }
    void CollectClearedBatch() {
        m_BatchHandOver.Collect();
        m_BatchHandOver.Withdraw();
    }
    // Writes 12 pointers in the effect numbering (entry 0 null).
    void GetEffects(CEffect** list);
    void SetEffectOrderingChanged();
    CLayerEffectChain* GetEffectChain() const { return m_pEffectChain.get(); }
    CArpeggiator* GetArpeggiator() const { return m_pArpeggiator.get(); }
    int GetNumberOfVoices() const { return m_nVoicesInUse; }

    // ---- Voices ----
    void ProcessVoiceMessages(SMidiMessage* list, int count, int& position, int& readIndex);
    void ProcessNoteOnMessage(SMidiMessage& message);
    void ProcessNoteOffMessage(SMidiMessage& message);
    // All notes off (or all sound off, atOnce) at message's tick: every key counts as released,
    // so that no voice hands a note on to a key held before (a mono voice would), each voice
    // still playing is released; atOnce every voice and the effects' tails end at once instead.
    void EndAllNotes(const SMidiMessage& message, bool atOnce);
    // Whether node is the one that stands for a voice in use (the key it plays).
    bool StandsForVoice(const SChannelVoiceListNode* node) const;
    CSynthVoice* AllocateVoice(int channel);
    CSynthVoice* GetVoiceToSteal();
    void MoveVoiceToEnd(CSynthVoice* voice);
    void RemoveVoiceFromList(SChannelVoiceListNode* node);
    int FindActiveNoteListIndex(short note, short channel) const;
    void UpdateMinMaxNotes();
    // The lowest and highest keys held of those that share the channel's voice: in MPE the
    // channel's own, otherwise every channel's (a mono voice is all channels' there).
    void UpdateMinMaxNotesForChannel(int channel);
    void RenderVoices();
    // A voice whose state went wrong (a value not finite, or run away) spoils the mix: such a
    // tick's mix is silence, and the ticks after it look at each voice's output until the mix is
    // sound again, so that the voice gone wrong ends its note there (the others play on) while a
    // sound mix costs one look at the voices.
    void TakeVoiceMix();
    bool ChecksVoices() const { return m_bCheckingVoices; }
    int GetPitchBendSemitones(short channel);

    // ---- What the voices read ----
    int GetLayerIndex() const { return m_nIndex; }
    SComplexMidiSynthLayerChunk* GetLayerChunk() const { return m_pLayerChunk; }
    float* GetVoiceBuffer(int n) const { return m_pVoiceBuffers + kVoiceBufferSize * n; }
    // Voices whose filters can wait render in groups of up to sixteen, each group's filters side
    // by side (on by default; off renders every voice in one go, for comparison).
    void SetVoiceBatching(bool on) { m_bVoiceBatching = on; }
    bool GetVoiceBatching() const { return m_bVoiceBatching; }
    bool GetMonoSwitch() const { return m_bMono; }
    EVoiceTriggerMode GetVoiceTriggerMode() const { return static_cast<EVoiceTriggerMode>(m_nVoiceTriggerMode); }
    int GetVoiceStealingMode() const { return m_nVoiceStealingMode; }
    bool GetVoiceTriggerFlag() const { return m_bVoiceTriggerFlag; }
    bool GetLayerSwitch11() const { return m_bLayerSwitch11; }
    bool GetLayerSwitchRecord() const { return m_bLayerSwitchRecord; }
    int GetCoarseTuning() const { return m_nCoarseTuning; }
    // The instrument's transpose and master fine tune together, in 1/2048 semitone.
    int32_t GetTuningOffset() const { return m_nTuningOffset; }
    static int32_t TuningOffset(int32_t transposeWord, int32_t fineTuneWord);
    // 128 note pitches in 1/128 semitone, chosen by UpdateDiscreteParameters; null (equal
    // temperament) until a loaded scale is available.
    const int32_t* GetTuneTable() const { return m_pTuneTable; }
    bool GetKeepArpeggiatorNotes() const { return m_bKeepArpeggiatorNotes; }
    CModulateableParameter* GetPortamentoLengthParameter() const;
    // The portamento the filters read at note-on: on for a mono layer; its length in ticks.
    bool GetPortamentoSwitch() const { return m_bMono; }
    int GetPortamentoLength() const { return m_nGlideLength; }
    float GetReciprocalPortamentoLength() const { return m_fReciprocalGlideLength; }
    // The layer's random state (one per layer), advanced by the modules that draw from it.
    uint32_t& GetRandomState() { return m_nRandomState; }
    // One step of the per-note random generator (two per note-on).
    uint32_t AdvanceNoteRandom() {
        m_nNoteRandomState = NextSeed(m_nNoteRandomState);
        return m_nNoteRandomState;
    }
    void SetNoteRandomState(uint32_t seed) { m_nNoteRandomState = seed; }
    float GetAlternatingSign() const { return m_fAlternatingSign; }
    ERoutingMode GetRoutingMode() const;
    int GetFilterModeling() const;
    int GetNoiseType() const;
    // How many modulation entries of the preset use a source (0 without a preset).
    int GetSourceUsage(int source) const;

    // ---- The voice modules' records ----
    // Fills what a voice module reads of the channel and the layer at this moment, with the pitch
    // bend of midiChannel; the sources, the services' owner and the pan are the graph's to set.
    void FillVoiceContext(SVoiceContext& context, short midiChannel);
    // Only what moves from tick to tick: the running counter, the tick, the side chain and the
    // pitch bend.
    // The rest changes at block starts alone, each of which counts one generation.
    void FillVoiceContextTick(SVoiceContext& context, short midiChannel);
    uint32_t GetVoiceContextGeneration() const { return m_nContextGeneration; }
    // The record of the modules that have no graph (the channel's LFOs, a module tested alone):
    // the channel's sources, filled again by RefreshModuleContext (once per block, after the
    // layer's discrete parameters, and at such a module's note events).
    SVoiceContext* GetModuleContext() { return &m_ModuleContext; }
    void RefreshModuleContext();

    // ---- Channel services the voices reach through the layer ----
    // They are the channel's (its controllers, LFOs, MIDI mode and voice table); a layer
    // without a channel answers from its own resting values.
    // The channel-level modulator table: controllers of MIDI channel 0, the constant and the
    // first-on voice's sources 10 to 24.
    float** GetChannelModulators();
    CLFO* GetChannelLfo(int n) const { return n >= 0 && n < 3 ? m_pChannelLfos[n] : nullptr; }
    // The three as the sources a voice's record points at (see SVoiceContext::m_pChannelLfos).
    const CModulationSource* const* GetChannelLfoSources() const { return m_pChannelLfoSources; }
    void SetChannelLfo(int n, CLFO* lfo);
    // The controller value of a slot (0..127, 128 pitch bend, 129 pressure) of a MIDI channel;
    // in MPE mode a member channel adds the master channel's value (at most 1).
    float GetMidiModulationSource(int slot, int channel) const;
    // The same of count slots of one channel, in one call (a graph reads its nine every tick).
    void GetMidiModulationSources(const int* slots, int count, int channel, float* values) const;
    void SetMidiModulationSource(int slot, int channel, float value);
    // The channel's input mode (CMidiChannel::GetMidiMode), or a layer's own without a channel.
    int GetMidiMode() const;
    void SetMidiMode(int mode);
    void ResetMPEControllersForChannel(int channel);
    int GetControllerSmoothingLength() const;
    void SetFirstOnVoice(CSynthVoice* voice);
    CSynthVoice* GetFirstOnVoice() const;
    void SetLastVoice(CSynthVoice* voice);
    CSynthVoice* GetLastVoice() const;

    // ---- State ----
    float* GetVoiceMixLeft() const { return m_pMixLeft; }
    float* GetVoiceMixRight() const { return m_pMixRight; }
    // The layer's output: the pair that holds the last tick's final signal between ticks, the
    // voice mix while the effect chain runs.
    float* GetOutputLeft() const { return m_pOutputLeft; }
    float* GetOutputRight() const { return m_pOutputRight; }
    // The noise the last tick's chain gave as its output, both sides, without writing it; null
    // when the output was written.
    const float* GetQuietOutput() const;
    // Fills the voice mix a quiet tick left unwritten, for a reader between ticks.
    void CompletePendingMix();
    const SMidiMessage* GetMessages() const { return m_Messages; }
    int GetNumberOfMessages() const { return m_nNumberOfMessages; }
    int GetSampleRate() const { return m_nSampleRate; }
    int GetEngineBlockLength() const { return m_nBlockLength; }
    int GetTickLength() const { return m_nTickLength; }
    int GetNumberOfVoicesAllocated() const { return m_nPolyphony; }
    int GetNumberOfActiveNotes() const { return m_nNumberOfVoices; }
    CSynthVoice* GetVoice(int position) const { return m_pVoices[position]; }
    SChannelVoiceListNode* GetVoiceNode(int position) const { return m_pVoiceNodes[position]; }
    SChannelVoiceListNode* GetHead() const { return m_pHead; }
    SChannelVoiceListNode* GetTail() const { return m_pTail; }
    SChannelVoiceListNode* GetNode(int index) { return &m_Nodes[index]; }
    SChannelVoiceListNode* GetLowestNode(int channel) const { return m_pLowestNode[channel & 15]; }
    SChannelVoiceListNode* GetHighestNode(int channel) const { return m_pHighestNode[channel & 15]; }
    CSynthVoice* GetFirstHoldingVoice() const { return m_pFirstHoldingVoice; }
    int GetNoteOnCounter() const { return m_nNoteOnCounter; }

private:
    void ResetNodes(int16_t channel);
    void ProcessFX(float* left, float* right, bool notesActive, bool add);
    // The global scale's table (the chromatic one for a preset's scale), and the keys its
    // keyboard mapping leaves silent (null: none).
    const int32_t* SelectTuneTable(const uint8_t** silentKeys) const;
    int PositionOf(const CSynthVoice* voice) const;
    // Removes the node when it is still in the list and played by voice (nodes are reused in
    // ring order, so a stale pointer may name another note by now).
    void RemoveNodeOfVoice(SChannelVoiceListNode* node, const CSynthVoice* voice);

    int m_nIndex;
    CMidiSynthEngine* m_pEngine;
    CMidiChannel* m_pChannel;
    SComplexMidiSynthLayerChunk* m_pLayerChunk;
    int m_nSampleRate;
    int m_nBlockLength;
    int m_nTickLength;
    float m_fReciprocalTick;

    std::unique_ptr<CSynthVoice> m_pOwnedVoices[kMaxVoices];
    CSynthVoice* m_pVoices[kMaxVoices];
    SChannelVoiceListNode* m_pVoiceNodes[kMaxVoices];
    int16_t m_nVoicesInUse;
    int16_t m_nPolyphony;
    SChannelVoiceListNode m_Nodes[kNumberOfNodes];
    SChannelVoiceListNode* m_pHead;
    SChannelVoiceListNode* m_pTail;
    int16_t m_nNumberOfVoices;  // active notes
    SChannelVoiceListNode* m_pLowestNode[kMidiChannels];
    SChannelVoiceListNode* m_pHighestNode[kMidiChannels];
    CSynthVoice* m_pLowestVoice;
    CSynthVoice* m_pHighestVoice;
    CSynthVoice* m_pFirstHoldingVoice;

    bool m_bMono;
    bool m_bKeepArpeggiatorNotes;
    int m_nVoiceStealingMode;
    int m_nVoiceTriggerMode;
    bool m_bVoiceTriggerFlag;
    bool m_bLayerSwitch11;
    bool m_bLayerSwitchRecord;
    int16_t m_nCoarseTuning;
    int32_t m_nTuningOffset;
    int m_nGlideLength;
    float m_fReciprocalGlideLength;
    int m_nNoteOnCounter;
    float m_fAlternatingSign;
    // Set by the editor's thread, taken up by the render thread.
    std::atomic<bool> m_bEffectOrderChanged;
    uint32_t m_nRandomState;
    SVoiceContext m_ModuleContext;
    uint32_t m_nContextGeneration = 0;
    uint32_t m_nNoteRandomState;

    SMidiMessage m_Messages[kMessageCapacity];
    int m_nNumberOfMessages;
    int m_nReadIndex;
    int m_nBlockPosition;

    float* m_pVoiceBuffers;
    CAlignedBuffer m_VoiceBuffersMemory;

    // Voice batching: the graphs of the open group (rendered up to their filters, in order), the
    // voice of each that publishes its modulators after it (none for a graph that releases
    // beside the current one), whether each adds to the mix, and a set of four voice buffers for
    // each (the first is the voice buffers above, the others follow in m_BatchBuffersMemory);
    // the voices whose other graph releases in the group, which may end with it.
    void RenderVoice(CSynthVoice* voice, bool add);
    void FinishVoiceBatch();
    float* VoiceBufferSet(int slot) const;
    static constexpr int kBufferSetSize = 4 * kVoiceBufferSize;
    CFilterBatch m_FilterBatch;
    CAlignedBuffer m_BatchBuffersMemory;
    // The zeroed batch buffers a load offers, which a start of playback that clears them swaps in
    // (each block hands a graph its set anew, so no pointer into the old block outlives it).
    CBlockHandOver m_BatchHandOver;
    static constexpr int kBatchBuffersSize = (CFilterBatch::kVoices - 1) * kBufferSetSize;
    CComplexMidiSynth* m_pBatchedGraphs[CFilterBatch::kVoices] = {};
    CSynthVoice* m_pBatchedVoices[CFilterBatch::kVoices] = {};
    bool m_bBatchedAdd[CFilterBatch::kVoices] = {};
    int m_nBatchedVoices = 0;
    CSynthVoice* m_pReleasingVoices[CFilterBatch::kVoices] = {};
    int m_nReleasingVoices = 0;
    bool m_bVoiceBatching = true;
    bool m_bCheckingVoices = false;
    float* m_pMixLeft;
    float* m_pMixRight;
    float* m_pOutputLeft;
    float* m_pOutputRight;
    CAlignedBuffer m_MixMemory;
    // Created after the mix buffers, whose pair A it takes as its voice mix.
    std::unique_ptr<CLayerEffectChain> m_pEffectChain;
    std::unique_ptr<CArpeggiator> m_pArpeggiator;
    const int32_t* m_pTuneTable;
    const uint8_t* m_pSilentKeys;

    // Channel services (see GetChannelModulators).
    CSynthVoice* m_pFirstOnVoice;
    uint64_t m_nIdleTicksLeftOut = 0;
    CSynthVoice* m_pLastVoice;
    CLFO* m_pChannelLfos[3];
    // The same LFOs as the sources the voices' LFOs copy, which the records point at.
    const CModulationSource* m_pChannelLfoSources[3];
    // The input mode of a layer without a channel; a channel's layer reads the channel's.
    int m_nMidiMode;
    float m_fMidiSources[kMidiChannels][kControllerSlots];
    float m_fConstantOne;
    float m_fNoVoiceValues[kNumberOfSources];
    float* m_pChannelModulators[kNumberOfSources];
};
