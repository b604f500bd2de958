// One synthesizer instance: its parameter record and live preset, its layer, queues, meters, block geometry and oversampling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockRamp.h"
#include "dsp/common/COutputCeiling.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/filters_effects/CRMSCalculator.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/voice/IVoiceServices.h"
#include "engine/CChannelInterface.h"
#include "engine/CEventLetGo.h"
#include "engine/CMeterReading.h"
#include "engine/MidiPacket.h"
#include "engine/ePluginFormats.h"
#include "foundation/CMessageQueue.h"
#include "foundation/EngineStructures.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/generated/ParameterNames.h"

class CMidiSynthEngine;
class CMidiLayer;
class CComplexMidiSynthPreset;
class CDownSampler;
class CUpSampler;
class CEffect;
class CLFO;
class CSynthVoice;

// The render thread calls ProcessMidiMessagesAndRenderAudio at most once per host render call.
// The call holds the live preset's lock for its whole length, allocates nothing, does no I/O and
// takes no other lock; every buffer is allocated by the constructor. At its start it applies the
// load another thread handed over (CRenderHandOver), which waits for it meanwhile.
//
// Randomness: the channel owns a 32-bit generator (x := x * 196314165 + 907633515) that stands
// in for the C library's rand() on the render thread. It starts from kDefaultRandomSeed; hosts
// and tests that want a different but repeatable sequence call SetRandomSeed before
// StartPlayback. The process-wide anti-denormal noise is filled from a fixed start value, so
// two channels fed the same input with the same seed render bit-identical output.
class CMidiChannel final : public CRenderContext, public CChannelInterface {
public:
    static constexpr int kLayerBufferSize = 4096;
    static constexpr int kSideChainBufferSize = 32768;
    static constexpr int kCPUHistoryLength = 64;
    static constexpr int kRMSWindowMs = 50;
    // The largest tick (sub-block x factor) the buffers carry, and the largest host block.
    static constexpr int kMaxTickLength = 1024;
    static constexpr int kMaxBlockSize = kSideChainBufferSize / 4;
    // Where the record keeps the preset's own quality and buffer-size choices (parameter
    // indexes of the live preset), read when a setting hands the choice to the preset.
    static constexpr int kPresetQualityParameter = ParameterIndex::kOversampling;
    static constexpr int kPresetBufferSizeParameter = ParameterIndex::kBufferSize;

    CMidiChannel(CMidiSynthEngine* engine, int sampleRate, ePluginFormats format);
    ~CMidiChannel();
    CMidiChannel(const CMidiChannel&) = delete;
    CMidiChannel& operator=(const CMidiChannel&) = delete;

    // ---- Render entry ----

    // Renders one host block of frames. A frame count other than the block size writes frames
    // zeros to both outputs and returns false. Null side-chain inputs read as silence.
    bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* sideChainLeft, float* sideChainRight,
                                           float* outLeft, float* outRight, int frames);
    // One sub-block; called by the render entry only.
    void RenderAudio(int subBlock, float* sideChainLeft, float* sideChainRight, float* outLeft, float* outRight,
                     bool add);
    // A run of quiet sub-blocks inside a host block (no note, message, controller ramp or
    // running LFO; every effect passing the noise on; the down-sampler writing zeros) is
    // stepped over at once, with the output and state of its sub-blocks one by one. Off, every
    // sub-block is rendered; for tests that hold the two to each other.
    // Off, the first voice's control-rate modules render in every tick without notes too.
    void SetQuietTickStepping(bool on) { m_bQuietTickStepping = on; }
    // True when the layer may leave an idle voice's modules unrendered: stepping is on and none
    // of the channel's LFOs runs (they may read the first voice's sources).
    bool LeavesIdleVoicesIdle() const;
    // Sub-blocks stepped over that way since the channel was made.
    uint64_t GetNumberOfSteppedQuietTicks() const override { return m_nSteppedQuietTicks; }

    // ---- Block geometry ----

    // The block and sub-block for a host frame count: the sub-block from the settings (or the
    // preset), doubled above 48 kHz; the block is frames raised to whole sub-blocks.
    void CalculateBufferSize(int frames, int* blockSize, int* subBlockSize);
    // True when the sizes are in force afterwards. Sizes the buffers cannot carry (a block above
    // kMaxBlockSize, a sub-block that does not divide the block or whose tick at factor 4 would
    // exceed kMaxTickLength) are refused with false and nothing changes.
    bool SetEngineBufferSize(short blockSize, short subBlockSize);
    int GetBlockSize() const override { return m_nBlockSize; }
    int GetNumberOfSubBlocks() const { return m_nNumberOfSubBlocks; }
    float GetReciprocalTick() const { return m_fReciprocalTick; }
    bool GetBlockMatches() const { return m_bBlockMatches; }

    // quality -1 keeps the factor; below 2 means 1; 3 or more gives 2 above 48 kHz; the factor
    // is at most 4.
    void SetPlaybackRate(int sampleRate, int quality) override;
    // Once per block before the MIDI: the oversampling from the settings (or the preset), the
    // layer's voices and the layer's own discrete parameters.
    void UpdateDiscreteChannelParameters();
    void UpdateLayerVoices(bool force);
    // The quality UpdateDiscreteChannelParameters hands SetPlaybackRate live or offline: 1 to 4
    // from the settings (or the preset's cell, where the settings leave it to the preset).
    int QualityFor(bool offline) const;
    int QualityFor(bool offline, int32_t presetQualityCell) const;
    // The factor SetPlaybackRate takes for a quality at the rate: 1 to 4, at most 2 above 48 kHz.
    static int FactorFor(int quality, int sampleRate);
    // The down-sampler's length at a factor above 1.
    static constexpr int DownSamplerLength(int factor) { return factor == 2 ? 64 : 128; }

    // Offline rendering: the offline settings choose the sub-block and the oversampling.
    void SetRenderingOffline(bool offline) override { m_bRenderingOffline = offline; }
    bool IsRenderingOffline() const override { return m_bRenderingOffline; }
    void SetRendersToADevice(bool device) override { m_bRendersToADevice = device; }
    int GetOutputDelay(bool offline, bool sideChain) const override;

    // ---- Transport ----

    void StartPlayback(bool clearEffectBuffers, bool prepareVoices, bool resetControllers) override;
    void RestartRandomSources() override;
    void StopPlayback() override;
    void PauseBlocks() override;
    void SetClock(void* handle, int64_t (*nanoseconds)(void* handle)) override;
    void Rewind() override;
    void Reset() override;
    void TurnOffVoices(bool flag) override;
    uint32_t GetTurnOffsServed() const override { return m_nTurnOffsServed; }
    void SetDropsRepeatedNoteOns(bool drops) override { m_bDropsRepeatedNoteOns = drops; }
    bool IsPlaying() const { return m_bPlaying; }

    // A tempo of 0 or below keeps the tempo; song position and time signature are always stored.
    // Under the preset lock (taken here unless the caller holds it), as every host call that
    // writes what the block and a load's apply read: the transport, the block's geometry and rate,
    // a rewind or a start, the block's MIDI out; a load on another thread reads them only under it.
    void SetTempoBPMSongPositionTimeSignature(float tempoBPM, float songPosition, int numerator,
                                              int denominator) override;
    float GetSamplesPerBeat() const override { return m_fSamplesPerBeat[1].load(std::memory_order_relaxed); }
    float GetSongPosition() const { return m_fSongPosition; }
    int GetTimeSignatureNumerator() const override { return m_nTimeSignatureNumerator; }
    int GetTimeSignatureDenominator() const override { return m_nTimeSignatureDenominator; }

    // ---- Meters ----

    // Both peaks since the last read; they are set to 0.
    void GetLastPeakValues(float& left, float& right) override;
    // The largest 10 x RMS of each side since the last read; they are set to 0.
    void GetLastRMSValues(float& left, float& right) override;
    // Mean CPU load of the last 64 blocks in percent, at most 100, to one decimal place.
    float GetAverageCPUPercentage() const override;

    // ---- Side chain and filter support ----

    bool HasSideChainInput() const { return m_bSideChainPresent; }
    float GetSideChainMono() const { return m_fSideChainMono; }
    // Entries 1 to 3: the side-chain input, the layer's voice mix, the layer output (the last
    // tick's final pair between ticks, the voice mix while the effect chain runs; entries 2 and 3
    // stay as they are while there is no layer).
    void GetSideChainInputs(float** lefts, float** rights) const override;
    // Writes the noise of the block's side-chain ticks, drawn but left unwritten while no side
    // chain is connected; whoever reads the side chain (GetSideChainInputs, the voices) calls
    // it first.
    void CompleteSideChainNoise() const;

    // ---- Randomness (the generator itself is the render context's) ----

    // The seed of the per-note random values, drawn from the channel's generator by StartPlayback.
    uint32_t GetNoteRandomSeed() const { return m_nNoteRandomSeed; }

    // ---- Editor exchange ----

    // Without an attached editor nothing is written to the output queue.
    void SetEditorAttached(bool attached) override { m_bEditorAttached = attached; }
    bool IsEditorAttached() const override { return m_bEditorAttached; }
    // A type 9 notice; a negative value reports the live preset's current value.
    void WriteParameterChangeToUserInterfaceQueue(int index, float value) override;
    void SendChangedControllersAndParametersToUserInterface();
    // Copies the block's note, controller, channel-pressure and pitch-bend messages of the
    // layer to the output queue as type 11.
    void SendVoiceMidiMessagesToUserInterface();

    // ---- Block MIDI ----

    // Drains the input queue (type 9: a parameter value; type 11: a keyboard note appended with
    // the offset of the block's last packet) and hands the block's packets to the layer through
    // the internal packet list. Packets beyond its capacity are dropped.
    void ProcessMidiMessages(MidiPacket* packets, int count) override;
    const MidiPacket* GetInternalPacketList() const override { return m_pPacketList; }
    int GetNumberOfInternalPackets() const override { return m_nNumberOfPackets; }
    // Every controller slot to its default, both change lists emptied, every modulatable
    // parameter's automation ramp to rest.
    void ResetControllers() override;
    // One sub-block of the non-voice messages (controllers, pitch bend, pressure, program,
    // start and stop) of the internal list.
    void ProcessNonVoiceMessages(MidiPacket* list, int& count, int& position, int& readIndex);
    // One smoothing step of every listed controller and automation ramp.
    void UpdateControllerAndParameterChanges();
    // number 0..127, 128 pitch bend, 129 pressure; value 0..16256 (pitch bend -16384..16382).
    void SetControllerValue(int number, bool unused, bool immediate, short channel, short value);
    // Host automation; an index outside the record's parameters changes nothing.
    void SetParameterValueAutomated(int index, float value, bool notify) override;
    void SetHostParameterValue(int index, float value, bool glide) override;
    int32_t GetAutomatedValueEnd(int index, float value) const override;
    void CopyGlideEnds(int32_t* cells, int count) const override;
    void ResetMPEControllersForChannel(int channel);
    // How far an automated value moves the parameter, in cells; and whether the change is set at
    // once rather than glided (too small to glide, or no room left in the list of glides).
    static float AutomationDistance(const CModulateableParameter& parameter, float value);
    bool IsAutomationSetAtOnce(const CModulateableParameter& parameter, float distance) const;
    // Every running automation ramp ends at once where it was going.
    void EndAutomationRamps();
    // Inline: every graph's tick reads nine of them.
    float GetMidiModulationSource(int slot, int channel) const {
        if (slot < 0 || slot >= kSlotsPerChannel) return 0.0f;
        const int c = channel < 0 || channel >= kMidiChannels ? 0 : channel;
        float v = m_fControllerValues[c * kSlotsPerChannel + slot];
        if (m_nMidiMode == 17 && c != 0) {
            v += m_fControllerValues[slot];
            if (v > 1.0f) v = 1.0f;
        }
        return v;
    }
    // GetMidiModulationSource of count slots of one channel, in one call.
    void GetMidiModulationSources(const int* slots, int count, int channel, float* values) const;
    // Stores a value at once (no smoothing); for modules and tests that set a source directly.
    void SetMidiModulationSource(int slot, int channel, float value);
    float GetControllerIncrement(int slot, int channel) const;
    int GetControllerSteps(int slot, int channel) const;
    int GetNumberOfChangedControllers() const { return m_nNumberOfChangedControllers; }
    int GetNumberOfAutomations() const { return m_nNumberOfAutomations; }
    short GetVelocity(short velocity) const override;
    // The input mode: 0 to 15 every MIDI channel as it comes (the app's filter passes one), 16
    // omni (every channel folded into the first), 17 MPE (a member channel's keys and controllers
    // its own, over the first channel's).
    int GetMidiMode() const { return m_nMidiMode; }
    // Until the next block, which takes the mode from the "MIDI Input Channel" setting; a change
    // ends every note, as TakeMidiMode says.
    void SetMidiMode(int mode) override { TakeMidiMode(mode); }
    int GetControllerSmoothingLength() const { return m_nControllerSmoothingLength; }
    int GetAutomationSmoothingLength() const override { return m_nAutomationSmoothingLength; }
    int GetPitchBendUpSemitones() const;
    int GetPitchBendDownSemitones() const;
    bool GetSustainPedal() const { return m_bSustainPedal; }
    int GetNumberOfHeldKeys() const { return m_nNumberOfHeldKeys; }
    int GetNumberOfSustainedKeys() const { return m_nNumberOfSustainedKeys; }
    float GetHeldCount(int subBlock) const;
    // MIDI output for the host: the layer's messages of the block as packets (at most room).
    // Only messages with a status byte (0x80 and above) are handed out.
    bool SendMidiOutputEvents(int* count, MidiPacket* list, int room) override;

    // ---- MIDI learn and remote commands ----
    // target >= 0 a parameter, <= -2 the remote command -2 - target, -1 none. Written by the
    // editor's learn menu; the render thread completes it.
    void SetLearningTarget(int target, bool global) override;
    int GetLearningTarget() const override { return m_nLearningTarget; }
    // The engine's worker queue, where a global learn posts the save of the mappings; without
    // one nothing is saved (the render thread never writes files).
    void SetWorkerQueue(CMessageQueue* queue) override {
        // A change posted to the queue before is that queue's: no load waits for it on this one.
        m_nLastPostedLoad.store(0, std::memory_order_release);
        FinishEffectMemoryJob();
        m_pWorkerQueue = queue;
    }
    CMessageQueue* GetWorkerQueue() const { return m_pWorkerQueue; }
    // Asks the engine's worker to load a waveform (kind 6) or wavetable (kind 8) chosen outside
    // a preset load; callable from the render thread. False when there is no worker or its
    // queue is full. While rendering offline it returns once the worker has loaded it (false
    // when no worker serves the queue).
    bool RequestWaveResourceLoad(int kind, int index) override;
    // What the voice modules change of the channel: its noise cursor and seed, wave loads and the
    // engine's noise recordings.
    IVoiceServices* GetVoiceServices() { return &m_VoiceServices; }
    int GetLastControllerNumber() const { return m_nLastControllerNumber; }
    int GetLastControllerValue() const { return m_nLastControllerValue; }
    // The remote-command pairs as learnt on this channel (-1 = the engine's setting).
    int GetRemoteControllerIndex(int command) const;
    int GetRemoteControllerValue(int command) const;
    SRemoteControllers GetRemoteControllers() const override;

    // ---- Presets and program change ----
    // Whole presets enter through the channel's codec; the live preset parses them unlocked, and
    // the copy into the live cells and the restart of playback are done by the live render at
    // its next block's start (under the preset lock briefly by the load itself where no block
    // comes, inside an offline render where it stands). A failed load leaves the current preset
    // as it was. Every load (a program change on
    // the worker or inside an offline render, a host's restore, the editor's, the last-used
    // preset, the default) holds the preset's load lock from its parse to its apply, taken
    // before the preset lock, so that the loads of the sound run one at a time in the order they
    // take it and the codec, the staging area and the staged texts are one load's at a time. A
    // save copies the sound under the preset lock and builds its chunk in a codec of its own.

    // 0; -1 the file does not exist, -2 it is not a full preset of this product (a partial
    // preset included), another negative code from the codec or the live preset.
    int LoadPreset(const char* path, int argument) override;
    // A preset by name inside a bank file: 0 or the live preset's negative code.
    int LoadPreset(const char* name, const char* bankFile, int argument) override;
    // A whole chunk in memory (the host's saved state): 0; -1 maker, -2 product, -3 chunk type,
    // -4 chunk id; -5 fewer bytes than a header, -2 a stated size outside the bytes given;
    // other codes from the codec or the live preset. Failures show "Error occurred while
    // loading preset: " and the reason.
    int LoadPreset(const unsigned char* data, int length) override;
    // The preset the MIDI banks assign to (bank, program); 0 when none is assigned (or there is
    // no preset library), else the load's result.
    int LoadPreset(short bank, short program) override;
    int LoadLibraryPreset(const char* name, const char* path, const char* bankFile, int argument,
                          const char* shownName) override;
    // The program change job of the worker: program is what SetMidiProgram posted, the program
    // number plus 128 x the bank-select LSB; banks of up to 128 programs take it modulo 128.
    int LoadProgramChange(short bank, short program) override;
    // The worker's job of a live program change SetMidiProgram posted: LoadProgramChange, in its
    // place among the loads (the loads asked on other threads after it was posted wait for it);
    // change is the channel's number for it (see m_nChangesSettled): a load asked later that
    // took its place leaves nothing to load.
    int LoadPostedProgramChange(short bank, short program, uint32_t change) override;
    // A load of the sound the preset makes itself (a partial preset), run in its place among the
    // channel's loads, as they run: after the live program changes the channel took before it
    // (posted, held back or merged), the load lock held; the last of them that has not landed yet
    // is loaded first, in this turn, so that the load lands on its sound.
    void RunInLoadTurn(void (*load)(void* context), void* context);
    // The worker's job of the delay memory the render asked for (FitEffectMemory).
    void MakeEffectMemory() override;
    // A thread that has just changed the slots or the quality (the editor's, a host's; never the
    // render's): what the live slots select made here and offered to the next block.
    void MakeSelectedEffectMemory() override;
    // Writes the current preset to a file through a temporary file; false when it could not be
    // written completely (the old file is then untouched).
    bool SavePreset(const char* path) override;
    // The whole chunk, built from the values copied under the preset lock in a codec of the save's
    // own; false (chunk emptied) when it cannot be built.
    bool SavePreset(std::vector<unsigned char>& chunk) override;
    // ---- The app's last-used preset ----
    // True when the load failed: a missing file, or one that is not a full preset of this
    // product or does not load whole.
    bool LoadLastUsedPreset() override;
    // Takes the current preset now and writes it from the process's serial queue, under a
    // temporary name that is then renamed, so that saves from several threads land whole and in
    // order. False when the preset could not be built.
    bool SaveLastUsedPreset() override;
    // Takes the current preset and writes it on the calling thread, one writer at a time with
    // the queued saves, which pass over it once it is written (a sound taken earlier never
    // replaces it).
    bool WriteLastUsedPresetNow() override;
    // With loadDefault, the engine's default preset from the library (0 and nothing changed when
    // the library has no such preset); otherwise, or when that load fails, every parameter to
    // its default with the default controllers and modulations. 0 or the failed load's result.
    int ResetToDefaultPreset(bool loadDefault) override;
    void ResetPresetToParameterDefaults(void (*shape)(CComplexMidiSynthPreset& preset) = nullptr) override;
    // True for a preset file of this product; partial is set for a partial preset.
    static bool IsChunkTypeValid(const char* path, bool* partial);
    // A program change from MIDI: offline it loads at once, and the block's events after it are
    // handed on anew from its frame; else the engine's worker loads it, and the events after it
    // wait (HoldsBackEvents) until its sound is in place.
    void SetMidiProgram(short program) override;
    // Live, the events that follow a program change the worker is loading, the on-screen
    // keyboard's notes among them, wait in their order in a list of this many; the block whose
    // start applies the load (or the first after the worker's job) serves them at its start,
    // before its own. What a block's internal list
    // cannot take (the served events and the block's own beyond kPacketListCapacity) waits in
    // the same list, in order, for the next block's start, so that no event the channel took is
    // dropped. Where the list is full, the controller values a later value of the same
    // controller overrides go first (served together, they would not be heard); a hold that
    // still fills it is served in the sound before the change (which the load then ends), in
    // order: at the block's start when the block's events would not fit behind it, else where it
    // fills; beyond what the blocks can serve (a flood), the oldest controller values go, then
    // the oldest note-ons. A note-off, the pedal's release or an all-notes-off is never let go:
    // with nothing else to let go of, it asks for a turn-off at the next block's start instead.
    // A change the worker's queue refuses holds nothing back past the block. A host's start over
    // drops what waits; a turn-off asked meanwhile drops the waiting note-ons. Changes that came
    // faster than the loads, waiting when the sound before them lands, load as one, the last of
    // them in its bank, and what came between them waits for its sound; the notes struck last
    // before a change that the list serves keep the time they had before it, which waits that
    // long (on the blocks' frames) before it loads and ends them.
    static constexpr int kHeldBackCapacity = 2048;
    bool HoldsBackEvents() const { return m_bHoldingBack || m_bHoldingForTime; }
    int GetNumberOfHeldBackEvents() const { return m_nNumberOfHeldBack; }
    int GetMidiProgram() const override { return m_nProgram; }
    int GetBankSelectMSB() const { return m_nBankSelectMSB; }
    int GetBankSelectLSB() const override { return m_nBankSelectLSB; }

    // ---- Channel services of the voices ----
    float** GetChannelModulators() { return m_pChannelModulators; }
    CLFO* GetLfo(int n) const { return n >= 0 && n < 3 ? m_pLfos[n].get() : nullptr; }
    void SetFirstOnVoice(CSynthVoice* voice);
    CSynthVoice* GetFirstOnVoice() const { return m_pFirstOnVoice; }
    // The editor reads the last voice while the render thread moves it.
    void SetLastVoice(CSynthVoice* voice) { m_pLastVoice.store(voice, std::memory_order_release); }
    CSynthVoice* GetLastVoice() const { return m_pLastVoice.load(std::memory_order_acquire); }

    // ---- Members ----

    CRenderContext* GetRenderContext() override { return this; }
    CMidiChannel* GetMidiChannel() override { return this; }
    CMidiSynthEngine* GetEngine() const override { return m_pEngine; }
    CComplexMidiSynthPreset* GetPreset() const override { return m_pPreset.get(); }
    CMidiLayer* GetLayer() const override { return m_pLayer.get(); }
    SComplexMidiSynthChunk* GetChunk() override { return &m_Record; }
    KWChunkDataParser* GetChunkDataParser() { return &m_ChunkDataParser; }
    CMessageQueue* GetInputMessageQueue() override { return &m_InputQueue; }
    CMessageQueue* GetOutputMessageQueue() override { return &m_OutputQueue; }
    CDownSampler* GetDownSampler() const { return m_pDownSampler.get(); }
    ePluginFormats GetPluginFormat() const override { return m_PluginFormat; }
    int GetInstanceNumber() const { return m_nInstanceNumber; }
    void Lock() override;
    void Unlock() override;
    // The voices playing when the last render ended: safe to read from any thread.
    int GetNumberOfVoices() const override;
    void SetEffectOrderingChanged() override;
    CEffect* const* GetEffects() const { return m_pEffects; }

private:
    // Calls each(index, parameter) for every parameter whose automation ramp runs.
    template <typename Each>
    void ForEachAutomationRamp(Each each) const;
    // A preset file; a file's own name becomes the preset's unless nameFromFile is false, and
    // shownName, where given, in place of either.
    int LoadPresetFile(const char* path, int argument, bool nameFromFile, const char* shownName = nullptr);
    // A bank file's entry, shown under shownName where given.
    int LoadBankEntry(const char* name, const char* bankFile, int argument, const char* shownName);
    void RecalculateDcBlocker();
    void PositionFilterTables(int factor);
    // A cell of the live preset, read under the preset lock (taken unless this thread holds it):
    // a load's apply writes the cells under it.
    int ReadPresetParameter(int index) const;
    // The live preset to lock for a host's call beside its blocks, or null where this thread
    // holds the preset lock already (the block, a load inside it, a load's apply).
    CComplexMidiSynthPreset* PresetLockUnlessHeld() const;
    void PrepareSideChain(float* sideChainLeft, float* sideChainRight);
    // True when sub-blocks first up to the block's last but one would each be quiet: each would
    // render nothing but zeros through the down-sampler's quiet path, and none would change
    // what the next one reads.
    bool PassesQuietTicks(int first) const;
    // Does what RenderAudio and the meters do for count such sub-blocks, writing count
    // sub-blocks of zeros at left and right. The block's last sub-block is rendered after them.
    void PassQuietTicks(int count, float* left, float* right);

    CMidiSynthEngine* m_pEngine;
    ePluginFormats m_PluginFormat;
    int m_nInstanceNumber;

    KWChunkDataParser m_ChunkDataParser;
    SComplexMidiSynthChunk m_Record;
    std::unique_ptr<CComplexMidiSynthPreset> m_pPreset;
    std::unique_ptr<CMidiLayer> m_pLayer;
    CEffect* m_pEffects[12];

    CMessageQueue m_OutputQueue;
    CMessageQueue m_InputQueue;

    // Block geometry.
    int m_nBlockSize;
    int m_nNumberOfSubBlocks;
    float m_fReciprocalTick;

    // Buffers; each raw pointer is the allocation to free.
    float* m_pLayerOutput;
    float* m_pOverSampledOutput;
    float* m_pSideChainBufferLeft;
    float* m_pSideChainBufferRight;
    MidiPacket* m_pPacketList;
    int m_nNumberOfPackets;
    CAlignedBuffer m_LayerOutputMemory;
    CAlignedBuffer m_OverSampledOutputMemory;
    CAlignedBuffer m_SideChainLeftMemory;
    CAlignedBuffer m_SideChainRightMemory;
    CAlignedBuffer m_PacketListMemory;

    bool m_bSideChainPresent;
    float m_fSideChainMono;
    float* m_pOutputLeft;
    float* m_pOutputRight;

    std::unique_ptr<CDownSampler> m_pDownSampler;
    std::unique_ptr<CUpSampler> m_pUpSamplerLeft;
    std::unique_ptr<CUpSampler> m_pUpSamplerRight;

    uint32_t m_nNoteRandomSeed;
    // The channel's segment cursor of each noise model (below 0: at the model's start crossing),
    // which its players move on and a start over puts back; a model outside the places takes the
    // stray one.
    int32_t m_nNoiseCursors[SNoiseModel::kMaxModels];
    int32_t m_nStrayNoiseCursor;
    void ResetNoiseCursors();

    // Meters.
    CRMSCalculator m_RMSLeft;
    CRMSCalculator m_RMSRight;
    int m_nRMSWindowMs;
    // Read by the editor's timer while the render thread writes them.
    CMeterReading m_PeakLeft;
    CMeterReading m_PeakRight;
    CMeterReading m_RMSLevelLeft;
    CMeterReading m_RMSLevelRight;
    std::atomic<float> m_fCPUHistory[kCPUHistoryLength];
    // The voices playing at the end of the last render, for readers on other threads.
    std::atomic<int> m_nVoicesPlaying{0};
    int m_nCPUHistoryIndex;
    // Fixed: the editor's timer reads it while a load on a worker starts the playback again.
    const int m_nCPUHistoryLength;

    // Tempo and transport. The editor's timer reads the samples per beat while a block sets them.
    std::atomic<float> m_fSamplesPerBeat[2];
    float m_fSongPosition;
    int32_t m_nTimeSignatureNumerator;
    int32_t m_nTimeSignatureDenominator;
    bool m_bPlaying;
    // A turn-off asked from any thread (the editor's panic, the host resetting or stopping the
    // channel), which the next block serves as an all-notes-off before its own MIDI; and how
    // many the blocks have served. A stop within a block's MIDI is served where it stands.
    std::atomic<bool> m_bTurnOffPending;
    uint32_t m_nTurnOffsServed = 0;
    // The input mode changed since the last block's MIDI; set and served on the render thread.
    bool m_bMidiModeChanged = false;

    // Master gain.
    CBlockRamp<float> m_PreviousMasterGain;
    // Keeps the output under full scale however many voices add up.
    COutputCeiling m_OutputCeiling;

    // Voices of the layer, as last allocated.
    int m_nLastNumberOfVoices;
    bool m_bLastMono;

public:
    static constexpr int kMidiChannels = 16;
    static constexpr int kSlotsPerChannel = 132;
    static constexpr int kNumberOfSlots = kMidiChannels * kSlotsPerChannel;
    static constexpr int kChangedListCapacity = 128;
    static constexpr int kAutomationListCapacity = 64;
    // Room for every key of every MIDI channel: where the host's repeats are dropped no key is
    // listed twice, so the list is never full when a key is struck again, and its repeat is seen.
    static constexpr int kKeyListCapacity = kMidiChannels * 128;
    static constexpr int kMaxSubBlocks = 1024;
    static constexpr int kNumberOfSources = 25;

private:
    void InitializeChannelModulators();
    void AppendPacket(const MidiPacket& packet);
    // Ends every sound as an all-notes-off at that offset of the block does, in order with the
    // block's packets; false when nothing could sound (nothing is added then).
    bool EndEverySound(uint32_t offset, int subBlock);
    // A pending turn-off, or a change of the input mode since the last block's MIDI, as an
    // all-notes-off at the block's start.
    void ServeTurnOff();
    // The input mode set or read from the setting. Another than the one before ends every note
    // the channel holds at the start of the next block's MIDI, as the mode messages (CC 124 to
    // 127) end them: a key held in the mode before would meet its note-off in another form
    // (folded into the first channel in omni, or no longer folded), or not at all where the
    // app's filter no longer passes its channel. What comes after plays in the new mode.
    void TakeMidiMode(int mode);
    // Asks for a turn-off from any thread.
    void AskTurnOff();
    void HandleBlockPacket(MidiPacket& packet, int subBlock);
    // A packet of the block's input: held back behind a program change the worker is loading,
    // behind events that wait already or where the internal list has no room for what it hands
    // on, or handled; a live program change starts holding back what follows it.
    // stamp: the frame the packet came at on the blocks' clock (StampOf), kept while it waits;
    // arriving: the packet comes from the host or the editor for the first time (not served
    // again from the held-back list), and is received (ReceivePacket) once kept.
    void TakeBlockPacket(MidiPacket& packet, int subBlock, uint32_t stamp, bool arriving);
    // A packet the channel keeps, as it first comes: a program change gets its number among the
    // changes received (in its word2), and the last one that has a sound in the MIDI banks, in
    // the bank the selects before it choose, is told to the loads of other threads.
    void ReceivePacket(MidiPacket& packet);
    // The program change of the internal list with its number (0: none), at its sub-block.
    void TakeMidiProgram(short program, uint32_t change);
    // The packet handed on at its place in the internal list; a live program change starts
    // holding back what follows it.
    void ServeBlockPacket(MidiPacket& packet, int subBlock);
    // The packet put at the held-back list's end with the frame it came at, room made where it
    // is full.
    void HoldBack(const MidiPacket& packet, uint32_t stamp);
    // The frame a packet of this block's input comes at on the blocks' clock.
    uint32_t StampOf(const MidiPacket& packet) const;
    // Whether the internal list has room for what the packet hands on (a pedal's release its
    // sustained keys' note-offs, a stop its all-notes-off too).
    bool FitsInBlock(const MidiPacket& packet) const;
    // The held-back event at place index of the ring, and the first one taken off.
    MidiPacket& HeldBackAt(int index) { return m_HeldBack[(m_nFirstHeldBack + index) & (kHeldBackCapacity - 1)]; }
    void DropFirstHeldBack();
    // Where the list is full with packet to hold back: true once there is room for it (or it
    // was served), false when it is let go (see kHeldBackCapacity).
    bool MakeRoomToHoldBack(const MidiPacket& packet, uint32_t offset);
    // Drops the held-back controller values a later one of the same controller overrides (that
    // of packet too, which comes after them); the number dropped.
    int DropOverriddenValues(const MidiPacket& packet);
    // The held-back list closed up over what the let-go's second pass keeps; the number let go.
    int KeepHeldBack(CEventLetGo& letGo);
    // Lets go of what the list and packet behind it may give up (CEventLetGo), a few more places
    // than the packet needs; whether the packet stays.
    bool LetGoOfHeldBack(const MidiPacket& packet);
    // The hold ends where it stands: the note-ons a turn-off asked meanwhile ends are dropped.
    void EndHoldingBack();
    // What waits, handed on from the front at offset (the input's place) while the internal
    // list has room and no change holds back anew.
    void ServeHeldBackFromFront(uint32_t offset);
    // At a block's start: the events held back, at the block's first frame in their order, once
    // the change they wait for has its sound (or the list would overflow with incoming more);
    // true when the hold goes on.
    bool ServeHeldBackEvents(int incoming);
    bool WaitsForProgramChange(int incoming) const;
    // The whole list moved to the block's served input, in order: where changes that would hold
    // back wait behind each other, the last of them (its bank selected before it) takes the
    // first's place and the ones between go; where notes come before the first, it and what
    // follows hold back again from the served input's place m_nHoldFromServed until the frame
    // it falls due: as long after this block's start as it came after the last of those notes.
    void ReleaseHeldBack();
    // Whether a program change to program in the bank (MSB, LSB) has a sound in the MIDI banks
    // (or the library cannot tell).
    bool AssignsProgram(uint8_t program, int16_t bankMSB, int16_t bankLSB) const;
    // Whether such a change holds back what follows it: live, with a worker that serves its queue.
    bool HoldsBackFor(uint8_t program, int16_t bankMSB, int16_t bankLSB) const;
    // The sub-block an offset of the block (in oversampled frames) falls in.
    int SubBlockOf(uint32_t offset) const;
    // The queue a live program change is posted to: the channel's own, or the engine's worker's.
    CMessageQueue* ProgramChangeQueue() const;
    // The block's input at index: the held-back events served at its start, then the host's.
    MidiPacket& BlockInput(int index);
    // After the nth program change of the list the voices read: the one the held-back events wait
    // for takes its place in the worker queue's order; after one that loaded inside the render,
    // the block's events after it are handed to the new sound from where they stand.
    void AfterProgramChange(int nth, int subBlock);
    // The block's MIDI from the input's packet first: the held keys, the internal list, the
    // layer's messages; the layer reads on from its tick when fromBlockStart is false.
    void HandBlockInputOn(int first, bool fromBlockStart);
    // CC 126 and 127: the voice mode set at once, the layer's voices in that mode from here.
    void SwitchVoiceMode(bool mono);
    // The place of the key (note, MIDI channel) in the list of held keys, -1 when it is not held.
    int FindHeldKey(int16_t note, int channel) const;
    void SetHeldCountFrom(int subBlock, float count);
    void HandleController(int channel, int number, int value);
    void CompleteLearning(int channel);
    // The staged load applied and playback restarted (steps shared by loads), with the name given
    // (null: the one the load read), its texts marked written: by the live render at its next
    // block's start, else under the preset lock here (held already by a load inside the render).
    void ApplyLoadedPreset(const char* name = nullptr);
    // That apply under the preset lock; on the render, false with nothing changed where the load
    // did not make ready what it takes. posted: the worker's job of a program change this channel
    // posted, whose held-back events the blocks serve from here.
    bool PutLoadInPlace(const char* name, bool clearBuffers, bool posted, bool onRender);
    // The program change the held-back events wait for has its sound in place (the worker's job
    // in progress is the channel's and every message before it is done): the blocks serve them
    // from here on.
    void MarkHeldChangeLoaded();
    // A load's hold of the preset's load lock (none where the thread holds it already: a load
    // inside another). A load inside an offline render holds the preset lock: it lets that go
    // while it waits for the live program changes it posted before to land and for the load
    // lock, then takes the preset lock again. A load asked of the channel (a restore, a whole
    // preset, the defaults, a partial preset) comes after every program change the channel took
    // before it was asked, held back in its list or merged in a burst too: a whole load that
    // applies takes their place, and a partial preset loads the last of them first.
    class CLoadTurn;
    // ---- Loads in the order asked ----
    // Whether the program change numbered change has landed or a load asked after it took its
    // place (never for number 0); settling marks every change up to it so (under the load lock).
    bool IsSettled(uint32_t change) const;
    void Settle(uint32_t change);
    // The load of the program change numbered change in its turn: nothing where it is settled,
    // else its sound, with the host's values since it kept (ApplyHostValuesAfter), and it is
    // settled.
    int LoadChange(uint32_t change, short bank, short program);
    // ---- A host's values around a program change ----
    // At the end of a block's MIDI: the values the host set before the block are marked to stay
    // after every program change received up to now.
    void MarkHostValuesReceived();
    // In a change's apply, under the preset lock: the host's values set in the block the change
    // came in or after it, set again over the change's sound.
    void ApplyHostValuesAfter(uint32_t change);
    // A library record's own file, or its entry of a bank file.
    int LoadLibraryRecord(const char* name, const char* path, const char* bankFile, int argument,
                          const char* shownName);
    // ---- The effects' delay memory (CLayerEffectChain) ----
    // Before a load's apply, outside the preset lock: the memory the staged sound's slots select
    // at the rate it runs at, offered for the apply to take (with clear, a zeroed block for every
    // effect it selects and for the layer's batch buffers, so that the clear takes zeros rather
    // than write them). After the apply: what it let go freed, what it did not take withdrawn,
    // and what the applied sound still lacks offered for the next block.
    void OfferLoadMemory(bool clear);
    void CollectLoadMemory();
    // The preset lock's holder between blocks: the chain's memory fitted to the slots at the rate
    // the applied sound runs at (in an apply, which lets go at once what the slots no longer
    // select) or the block runs at (which keeps it a while), taking with fresh every block offered
    // for a selected effect. What a block lacks or let go is made and freed at once on a thread
    // with no deadline to keep: offline, off the render's thread (a loader's applying where no
    // live render runs), or on a render thread the system does not schedule in real time;
    // elsewhere the worker is asked, once until it has served.
    void FitEffectMemory(bool afterApply, bool fresh, bool inBlock, bool onRender);
    // Waits for the memory job the render asked of the worker's queue, which names the channel,
    // before the channel goes or takes another queue.
    void FinishEffectMemoryJob();
    // Marks, under the preset lock (held already by a load inside the render), that a load is
    // writing the preset's texts outside it, or that a load that failed has stopped.
    void MarkTextsLoading(bool loading);
    static void ReportLoadFailure(const char* reason);

    // Controller slots (slot = MIDI channel x 132 + number).
    float m_fControllerValues[kNumberOfSlots] = {};
    float m_fControllerIncrements[kNumberOfSlots] = {};
    int16_t m_nControllerSteps[kNumberOfSlots] = {};
    int32_t m_nControllerPositions[kNumberOfSlots] = {};
    uint8_t m_nControllerJump[kNumberOfSlots] = {};
    int16_t m_nChangedControllers[kChangedListCapacity] = {};
    int m_nNumberOfChangedControllers = 0;
    int16_t m_nAutomationIndexes[128] = {};
    uint8_t m_nAutomationNotify[kAutomationListCapacity] = {};
    int m_nNumberOfAutomations = 0;
    bool m_bControllersChanged = false;
    int m_nControllerSmoothingLength = 1;
    float m_fControllerSmoothingReciprocal = 1.0f;
    int m_nAutomationSmoothingLength = 1;
    float m_fAutomationSmoothingReciprocal = 1.0f;

    // Keys held and keys released under the sustain pedal (note, MIDI channel).
    int16_t m_nHeldNotes[kKeyListCapacity] = {};
    int16_t m_nHeldChannels[kKeyListCapacity] = {};
    int m_nNumberOfHeldKeys = 0;
    int16_t m_nSustainedNotes[kKeyListCapacity] = {};
    int16_t m_nSustainedChannels[kKeyListCapacity] = {};
    int m_nNumberOfSustainedKeys = 0;
    bool m_bSustainPedal = false;
    bool m_bDropsRepeatedNoteOns = false;
    float m_fHeldCounts[kMaxSubBlocks] = {};
    float m_fPreviousHeldCount = 0.0f;

    // The non-voice pass over the internal list.
    int m_nNonVoiceCount = 0;
    int m_nNonVoiceReadIndex = 0;
    int m_nNonVoicePosition = 0;

    // Learn and remote commands.
    // The learn fields: set by the editor on the main thread, read and completed by the render thread.
    std::atomic<int16_t> m_nLastControllerNumber{0};
    std::atomic<int16_t> m_nLastControllerValue{0};
    std::atomic<bool> m_bLearnGlobally{false};
    CMessageQueue* m_pWorkerQueue = nullptr;
    // Learnt on the render thread; the lists that let go of values read them on theirs.
    std::atomic<int16_t> m_nRemoteIndex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<int16_t> m_nRemoteValue[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

    // The channel-level modulator table: controllers of MIDI channel 0, the constant and the
    // first-on voice's sources 10 to 24.
    float* m_pChannelModulators[kNumberOfSources] = {};
    float m_fConstantOne = 1.0f;
    float m_fNoVoiceValues[kNumberOfSources] = {};
    CSynthVoice* m_pFirstOnVoice = nullptr;
    std::atomic<CSynthVoice*> m_pLastVoice{nullptr};
    std::unique_ptr<CLFO> m_pLfos[3];
    float m_fLfoOutputs[3] = {};

    int32_t m_nMidiMode;
    int16_t m_nBankSelectMSB;
    int16_t m_nBankSelectLSB;
    int16_t m_nProgram;
    std::atomic<int32_t> m_nLearningTarget;
    // The whole loads applied (under the preset lock, by any thread), which an offline render
    // compares around its load of a program change: the voices and the block's keys went with
    // any, its own or one it waited for.
    uint32_t m_nLoadsApplied = 0;
    // Set when a program change loaded inside the render was followed by a new sound in place.
    bool m_bLoadedInsideRender = false;
    // The worker queue's place of the last live program change posted (written by the render
    // thread), which every later load of another thread lets land first; 0 for none.
    std::atomic<uint64_t> m_nLastPostedLoad{0};
    // The program changes the channel received, numbered in their order (render thread; never 0
    // for one), with the bank the selects received so far choose; the last one that loads a
    // sound, as the number, the bank MSB and the program (SetMidiProgram's) in one word for the
    // loads of other threads (0: none); and the number up to which the changes have landed or
    // had a later load take their place, written under the load lock.
    uint32_t m_nChangesReceived = 0;
    int16_t m_nReceivedBankMSB = 0;
    int16_t m_nReceivedBankLSB = 0;
    std::atomic<uint64_t> m_nLastLoadingChange{0};
    std::atomic<uint32_t> m_nChangesSettled{0};
    // The load in its turn (under the load lock): the change its apply settles, a whole load's
    // (the last change it comes after), and the change whose own load it is, whose apply keeps
    // the host's values after it; 0 for none.
    uint32_t m_nLoadSupersedes = 0;
    uint32_t m_nLoadOfChange = 0;
    // The host's values of the visible parameters (SetHostParameterValue), under the preset
    // lock: the value, and whether it glided there; for each, whether it waits for its block's
    // MIDI or is marked, and then the number of the first change received after its block (it
    // stays after the changes numbered below it); the ones waiting, listed. Read only where
    // marked, so that their pages cost a channel nothing until a host sets a value.
    static constexpr int kHostValueCount = ParameterIndex::kNumberOfVisible;
    static constexpr uint8_t kHostValueWaiting = 1, kHostValueMarked = 2, kHostValueGlided = 4;
    float m_HostValues[kHostValueCount];
    uint32_t m_HostValueBefore[kHostValueCount];
    uint8_t m_HostValueStates[kHostValueCount] = {};
    int16_t m_WaitingHostValues[kHostValueCount];
    int m_nWaitingHostValues = 0;

    // The block's input: the held-back events served at its start (kept at the front of the
    // held-back list), then the host's packets of the call; the program changes of the
    // internal list served so far.
    MidiPacket* m_pHostPackets = nullptr;
    int m_nNumberOfHostPackets = 0;
    int m_nNumberOfServedHeldBack = 0;
    int m_nInputListStart = 0;
    int m_nProgramChangesServed = 0;
    int m_nProgramChangesTaken = 0;
    int m_nHeldChangeIndex = 0;
    bool m_bPostedChange = false;
    uint64_t m_nPostedChangeSequence = 0;
    int16_t m_nTakenBankMSB = 0;
    int16_t m_nTakenBankLSB = 0;
    // Events held back to a later block (render thread only): behind a live program change, or
    // beyond what a block's internal list takes; a ring from m_nFirstHeldBack in their order. The
    // ones a block serves at its start move to the served list, which the block reads by index.
    // The change's place in the worker queue's order once posted, and the turn-offs asked when
    // the events began to wait.
    static_assert((kHeldBackCapacity & (kHeldBackCapacity - 1)) == 0, "the held-back ring wraps by a mask");
    // A held-back packet's sampleOffset holds the frame it came at on the blocks' clock; the
    // served ones keep theirs beside them, for what holds back again.
    // Read only below their counts, and left unwritten until then, so that their pages cost a
    // channel nothing until its events first wait.
    MidiPacket m_HeldBack[kHeldBackCapacity];
    MidiPacket m_ServedHeldBack[kHeldBackCapacity];
    uint32_t m_ServedHeldBackStamps[kHeldBackCapacity];
    int m_nFirstHeldBack = 0;
    int m_nNumberOfHeldBack = 0;
    // What waited when the block's input began to be taken (a restart after a load inside the
    // render takes the input after the change again).
    int m_nHeldBackAtInputStart = 0;
    // Where the list is full: no two values of one controller wait since the last look for them
    // (a block looks this many times at most), nothing waits that could be let go of.
    static constexpr int kOverrideLooksPerBlock = 8;
    int m_nOverrideLooksLeft = kOverrideLooksPerBlock;
    // What a full list lets go of, and how many places beyond the need it frees at once.
    std::unique_ptr<CEventLetGo> m_pHeldBackLetGo = std::make_unique<CEventLetGo>();
    static constexpr int kHeldBackLetGoAtOnce = kHeldBackCapacity / 8;
    bool m_bHeldBackValuesDistinct = true;
    bool m_bHeldBackHasNoneToLetGo = true;
    bool m_bHoldingBack = false;
    // A change served notes came before waits, at the list's front, until m_nHoldUntilFrame;
    // from the served input's place m_nHoldFromServed on (-1: none) the block holds back again.
    bool m_bHoldingForTime = false;
    uint32_t m_nHoldUntilFrame = 0;
    int m_nHoldFromServed = -1;
    // The blocks' clock: the live block's first frame, and the next block's.
    uint32_t m_nBlockFrame = 0;
    uint32_t m_nNextBlockFrame = 0;
    bool m_bHeldChangePosted = false;
    // Set by the apply of the change the hold waits for (under the preset lock).
    bool m_bHeldChangeLoaded = false;
    uint64_t m_nHeldChangeSequence = 0;
    uint32_t m_nHeldTurnOffs = 0;
    std::atomic<uint32_t> m_nTurnOffsAsked{0};

    // Flags.
    // Set by the editor on the main thread, read by the render thread.
    std::atomic<bool> m_bEditorAttached;
    // Set by a host (on its render thread too), read by the render and a load's thread.
    std::atomic<bool> m_bRenderingOffline;
    std::atomic<bool> m_bRendersToADevice{false};
    // Set by a sub-block whose output the down-sampler wrote as zeros without filtering.
    bool m_bLastTickSilent = false;
    // Set by a sub-block whose output is known to lie below the level meter's silence.
    bool m_bLastTickBelowMeter = false;
    bool m_bQuietTickStepping = true;
    // The noise cursor before the block's side-chain draws while their noise is unwritten, or -1.
    mutable int m_nSideChainNoiseCursor = -1;
    uint64_t m_nSteppedQuietTicks = 0;
    bool m_bBlockMatches;
    // Set by the editor's thread, taken up by the render thread.
    std::atomic<bool> m_bEffectOrderChanged;
    // A block renders (under the preset lock): what changes then may not allocate.
    bool m_bInBlock = false;
    // The worker is asked for delay memory and has not started on it yet; the last such job.
    std::atomic<bool> m_bEffectMemoryAsked{false};
    std::atomic<uint64_t> m_nEffectMemoryJob{0};

    // The channel's side of IVoiceServices, a member of its own behind the others so that the
    // channel's fields keep their places.
    class CVoiceServices final : public IVoiceServices {
    public:
        explicit CVoiceServices(CMidiChannel& channel) : m_Channel(channel) {}
        const float* NextDenormalNoise(int step) override;
        uint32_t NextRandomSeed() override;
        bool RequestWaveResourceLoad(int kind, int index) override;
        int CountNoiseModels(bool hiss) const override;
        SNoiseModel* GetNoiseModel(int index, bool hiss) override;
        int32_t& NoiseCursor(const SNoiseModel& model) override;
        const SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index) const override;
        short ShapeVelocity(short velocity) const override { return m_Channel.GetVelocity(velocity); }

    private:
        CMidiChannel& m_Channel;
    };
    CVoiceServices m_VoiceServices{*this};
};
