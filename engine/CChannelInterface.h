// What hosts, the editor, tools, benchmarks and tests ask of a synthesizer channel, without the channel's class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ePluginFormats.h"

class CComplexMidiSynthPreset;
class CMessageQueue;
class CMidiChannel;
class CMidiLayer;
class CMidiSynthEngine;
class CRenderContext;
struct MidiPacket;
struct SRemoteControllers;
struct SComplexMidiSynthChunk;

// The channel answers it (CMidiChannel); each call behaves as the channel's method of that name,
// so a change to the channel's members or buffers rebuilds only the engine and the channel's own
// tests. The render entry and the block geometry are not virtual: they forward to the channel
// with one direct call per host block, so a host's render costs what it did. The channel's class
// is final: the engine's own calls of these methods stay direct and inline.
class CChannelInterface {
public:
    virtual ~CChannelInterface() = default;

    // The events a block serves at most (its internal list); what a block is handed beyond it
    // waits in the channel's held-back list for the next block's start, which holds as many, so
    // that a host that hands each block no more than this loses none to the list's bounds.
    static constexpr int kPacketListCapacity = 2048;

    // ---- Render entry and block geometry (direct calls) ----
    bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* sideChainLeft, float* sideChainRight,
                                           float* outLeft, float* outRight, int frames);
    void CalculateBufferSize(int frames, int* blockSize, int* subBlockSize);
    bool SetEngineBufferSize(short blockSize, short subBlockSize);
    // The largest sub-block CalculateBufferSize gives at the rate, whatever the settings.
    static int LargestSubBlockSize(int sampleRate);

    // The rates, tables, noise and random source the channel's modules read.
    virtual CRenderContext* GetRenderContext() = 0;
    // The channel itself, for the modules that take it (an LFO, a voice's module).
    virtual CMidiChannel* GetMidiChannel() = 0;
    virtual int GetBlockSize() const = 0;

    // ---- Transport and tempo ----
    virtual void SetPlaybackRate(int sampleRate, int quality) = 0;
    virtual void SetRenderingOffline(bool offline) = 0;
    virtual bool IsRenderingOffline() const = 0;
    // A channel whose blocks a device's clock asks for (the app's output) keeps that deadline on
    // whatever thread renders it: a block makes no memory itself, however the system schedules
    // the thread (a desktop's sound server may call the app on one it does not schedule in real
    // time).
    virtual void SetRendersToADevice(bool device) = 0;
    // The frames at the host's rate by which the output stage's filters delay the sound live or
    // offline, at the factor the settings give that mode, rounded: the doubled stage's at the
    // host's rate, the down-sampler's where the channel oversamples (and a side chain's
    // up-sampler one frame more).
    virtual int GetOutputDelay(bool offline, bool sideChain) const = 0;
    virtual void StartPlayback(bool clearEffectBuffers, bool prepareVoices, bool resetControllers) = 0;
    // Before a StartPlayback that starts the channel over (a host's activation, an export), once
    // the unit's seed is the channel's random seed: the drifts (the voices' oscillators' and
    // envelopes', the effects') start from seeds of their places under it and the segment
    // cursors of the noise recordings from their start, whatever the process made or played
    // before.
    virtual void RestartRandomSources() = 0;
    virtual void StopPlayback() = 0;
    // The host runs no block of the channel until it runs the next one (its deactivation, a call
    // it runs no block beside): a load meanwhile applies at once rather than hand its apply to the
    // render's next block, and one that waits for that block stops waiting. StopPlayback says so
    // too. Any thread.
    virtual void PauseBlocks() = 0;
    // The clock (nanoseconds, monotonic) the channel reads its blocks' starts on, and a load's
    // wait for the next block: a host's or a test's in place of the system's. Before the first
    // block.
    virtual void SetClock(void* handle, int64_t (*nanoseconds)(void* handle)) = 0;
    virtual void Rewind() = 0;
    virtual void Reset() = 0;
    // Every sound ends at the next block as at an all-notes-off (controller 123) before the
    // block's own MIDI: the keys held and those the sustain pedal holds count as released, the
    // arpeggiator lets go of its keys, each voice still playing (a mono one too) is released.
    // Any thread; the flag is kept for the callers and changes nothing.
    virtual void TurnOffVoices(bool flag) = 0;
    // The turn-offs the blocks have served so far (render thread): a host that holds a key of its
    // own presses it again after one.
    virtual uint32_t GetTurnOffsServed() const = 0;
    // Whether a note-on for a key the channel holds is dropped: a host that strikes a key again
    // before its note-off (overlapping notes of one pitch) then hears one voice, which the key's
    // one note-off ends. Held is what the block's messages left held where the note-on stands, in
    // the order the channel serves them: after an all-notes-off, a stop, a turn-off, a reset or a
    // start, no key is held, and the key pressed after one plays. Off (as a channel starts), each
    // note-on starts a voice of its own. Set before the channel renders.
    virtual void SetDropsRepeatedNoteOns(bool drops) = 0;
    virtual void SetTempoBPMSongPositionTimeSignature(float tempoBPM, float songPosition, int numerator,
                                                      int denominator) = 0;
    virtual float GetSamplesPerBeat() const = 0;
    virtual int GetTimeSignatureNumerator() const = 0;
    virtual int GetTimeSignatureDenominator() const = 0;
    virtual uint64_t GetNumberOfSteppedQuietTicks() const = 0;

    // ---- Meters ----
    virtual void GetLastPeakValues(float& left, float& right) = 0;
    virtual void GetLastRMSValues(float& left, float& right) = 0;
    virtual float GetAverageCPUPercentage() const = 0;
    virtual int GetNumberOfVoices() const = 0;

    // ---- Editor exchange, parameters and MIDI ----
    virtual void SetEditorAttached(bool attached) = 0;
    virtual bool IsEditorAttached() const = 0;
    virtual void WriteParameterChangeToUserInterfaceQueue(int index, float value) = 0;
    virtual void SetParameterValueAutomated(int index, float value, bool notify) = 0;
    // A host's value of a parameter (its render events and ports, its parameter tree), under the
    // preset lock: a list position or a value set at once, or with glide a value from 0 to 1 that
    // glides there as SetParameterValueAutomated does. A program change the channel took in the
    // block the value came before, or earlier, leaves it in force when its load lands after it.
    virtual void SetHostParameterValue(int index, float value, bool glide) = 0;
    // The sub-blocks an automated value glides over to the value set.
    virtual int GetAutomationSmoothingLength() const = 0;
    // The cell SetParameterValueAutomated lands the parameter on for value, at once or at its
    // glide's end, were it called now; nothing changes. Under the preset lock.
    virtual int32_t GetAutomatedValueEnd(int index, float value) const = 0;
    // Each value still gliding to what was set, written into cells (by internal index, count of
    // them) at the cell its glide lands on; the others left as they are. Under the preset lock.
    virtual void CopyGlideEnds(int32_t* cells, int count) const = 0;
    virtual void ResetControllers() = 0;
    virtual short GetVelocity(short velocity) const = 0;
    virtual bool SendMidiOutputEvents(int* count, MidiPacket* list, int room) = 0;
    virtual void ProcessMidiMessages(MidiPacket* packets, int count) = 0;
    virtual void SetMidiMode(int mode) = 0;
    virtual const MidiPacket* GetInternalPacketList() const = 0;
    virtual int GetNumberOfInternalPackets() const = 0;
    // The controller numbers the remote commands listen to (learnt or the engine's setting), for
    // the lists that let go of values a later one overrides; any thread.
    virtual SRemoteControllers GetRemoteControllers() const = 0;
    virtual void SetLearningTarget(int target, bool global) = 0;
    virtual int GetLearningTarget() const = 0;
    virtual void SetWorkerQueue(CMessageQueue* queue) = 0;
    virtual bool RequestWaveResourceLoad(int kind, int index) = 0;
    virtual void SetEffectOrderingChanged() = 0;

    // ---- Presets and program change ----
    // Each load of the sound takes the channel's load lock, one load at a time in the order they
    // take it; never call one with the preset lock held.
    virtual int LoadPreset(const char* path, int argument) = 0;
    virtual int LoadPreset(const char* name, const char* bankFile, int argument) = 0;
    virtual int LoadPreset(const unsigned char* data, int length) = 0;
    virtual int LoadPreset(short bank, short program) = 0;
    // A library record's preset (its entry of the bank file named, else its own file), shown
    // under shownName once it is in place (null: under the name the load gives it).
    virtual int LoadLibraryPreset(const char* name, const char* path, const char* bankFile, int argument,
                                  const char* shownName) = 0;
    // The preset into a file: it takes the preset lock for the copy of the values, so never with
    // the lock held.
    virtual bool SavePreset(const char* path) = 0;
    // The whole chunk of the preset into chunk (the caller's own copy), with or without the
    // preset lock held.
    virtual bool SavePreset(std::vector<unsigned char>& chunk) = 0;
    // The app-group documents folder + "/LastUsedPreset.tvpr".
    static std::string GetLastUsedPresetPath();
    virtual bool LoadLastUsedPreset() = 0;
    virtual bool SaveLastUsedPreset() = 0;
    // The current preset written as the last-used one at once, on the calling thread (the app's
    // quit, past a queue a task holds); the saves still queued then pass over it. False when it
    // could not be built or written.
    virtual bool WriteLastUsedPresetNow() = 0;
    virtual int ResetToDefaultPreset(bool loadDefault) = 0;
    // Every parameter, controller mapping and modulation to its default, as one load among the
    // others; shape, where given, then sets values over them in the same apply (the music
    // effect's starting sound), allocating nothing.
    virtual void ResetPresetToParameterDefaults(void (*shape)(CComplexMidiSynthPreset& preset) = nullptr) = 0;
    virtual void SetMidiProgram(short program) = 0;
    virtual int LoadProgramChange(short bank, short program) = 0;
    virtual int LoadPostedProgramChange(short bank, short program, uint32_t change) = 0;
    // The worker's job of the effects' delay memory the channel's render asked for: made for what
    // the slots select, and what they let go freed.
    virtual void MakeEffectMemory() = 0;
    // Called by a thread that has just changed the insert slots or the quality (the editor's, a
    // host's; never the render's): what the slots select made on it and offered to the next
    // block, which then plays the change from its first frame.
    virtual void MakeSelectedEffectMemory() = 0;
    virtual int GetMidiProgram() const = 0;
    virtual int GetBankSelectLSB() const = 0;

    // ---- Members ----
    virtual CMidiSynthEngine* GetEngine() const = 0;
    virtual CComplexMidiSynthPreset* GetPreset() const = 0;
    virtual CMidiLayer* GetLayer() const = 0;
    virtual SComplexMidiSynthChunk* GetChunk() = 0;
    virtual CMessageQueue* GetInputMessageQueue() = 0;
    virtual CMessageQueue* GetOutputMessageQueue() = 0;
    virtual ePluginFormats GetPluginFormat() const = 0;
    // The preset lock.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// The interface of a channel (null for null), for code that holds the channel but does not
// include its class.
CChannelInterface* ChannelInterface(CMidiChannel* channel);
// The render context of a channel (null for null), for an engine module that holds the channel
// without its class; a module keeps it from its construction, so its reads stay inline.
CRenderContext* RenderContextOf(CMidiChannel* channel);

// A channel of the engine at the rate, owned by the caller: for tests, benchmarks and tools that
// make channels of their own rather than ask the engine for one.
std::unique_ptr<CChannelInterface> NewChannel(CMidiSynthEngine* engine, int sampleRate, ePluginFormats format);
