// What the parameter definitions and the live preset ask of the engine and the channel, answered by whatever the engine registers.
#pragma once

#include <cstdint>
#include <functional>

class CMidiSynthEngine;
class CMidiChannel;
class CSynthVoice;
class CModulationSource;
class CPresetBank;

// The foundation layer sits below the engine, so the live preset and the dynamic value lists
// reach the engine's skins, product tags, noise models, scales, waveforms, settings and the
// channel through this interface. The engine registers its implementation at start-up; until
// then the default answers with empty lists, no resources and neutral values.
//
// Indexes passed to the list getters lie between 0 and the matching count minus 1.
class CPresetEngineServices {
public:
    virtual ~CPresetEngineServices() = default;

    // ---- Sources of the dynamic value lists ----

    // Keyboard scales; scale 0 is the chromatic scale, which the list shows as "Chromatic".
    virtual int GetNumberOfKeyboardScales(CMidiSynthEngine*) { return 0; }
    virtual const char* GetKeyboardScaleName(CMidiSynthEngine*, int) { return ""; }
    virtual const char* GetKeyboardScaleGroup(CMidiSynthEngine*, int) { return ""; }
    // The product catalogue's tags.
    virtual int GetNumberOfProductTags(CMidiSynthEngine*) { return 0; }
    virtual const char* GetProductTag(CMidiSynthEngine*, int) { return ""; }
    // The hiss-noise models (their names).
    virtual int GetNumberOfHissNoiseModels(CMidiSynthEngine*) { return 0; }
    virtual const char* GetHissNoiseModelName(CMidiSynthEngine*, int) { return ""; }
    // The skin list.
    virtual int GetNumberOfSkins(CMidiSynthEngine*) { return 0; }
    virtual const char* GetSkinFullName(CMidiSynthEngine*, int) { return ""; }
    virtual const char* GetSkinName(CMidiSynthEngine*, int) { return ""; }
    virtual int GetSkinScale(CMidiSynthEngine*, int) { return 100; }
    // The Scala scales; LoadScalaScale builds the scale's tables before its name is listed.
    virtual int GetNumberOfScalaScales(CMidiSynthEngine*) { return 0; }
    virtual void LoadScalaScale(CMidiSynthEngine*, int) {}
    virtual const char* GetScalaScaleName(CMidiSynthEngine*, int) { return ""; }
    virtual const char* GetScalaScaleGroup(CMidiSynthEngine*, int) { return ""; }
    // The waveform manager's number of wavetables: the value count of a waveform parameter.
    virtual int GetNumberOfWavetables(CMidiSynthEngine*) { return 0; }

    // ---- What the live preset asks of its channel's engine ----

    // The position of the first scale of that name in the engine's list; 0 when none.
    virtual int GetScaleIndex(CMidiChannel*, const char*) { return 0; }
    // Loads the scale at index and copies its name (at most 63 characters) into name; false
    // with name unchanged when there is no such scale.
    virtual bool LoadPresetScale(CMidiChannel*, int, char*) { return false; }
    // Wave resources of waveform parameters: kind 6 a single-cycle waveform, 8 a wavetable.
    virtual void ReleaseWaveResource(CMidiChannel*, int /*kind*/, int /*index*/) {}
    virtual void LoadWaveResource(CMidiChannel*, int /*kind*/, int /*index*/) {}
    // Runs a load's staging under the lock of the channel's wave manager (unless the calling
    // thread holds it already), as the channel's preset loads stage: the wave lists stay as they
    // are while the staging resolves and loads its waves, and one load stages at a time. Never
    // under the preset lock, which the manager's lock comes after.
    virtual void StageWaveResources(CMidiChannel*, const std::function<void()>& stage) { stage(); }
    // Runs a load of the channel's sound that the preset makes itself (a partial preset) in its
    // turn among the channel's loads: after the live program changes posted before it have landed,
    // with the preset's load lock taken (unless the calling thread holds it already), as the
    // channel's own loads run. The default runs it at once; the load takes the load lock itself.
    virtual void RunInLoadTurn(CMidiChannel*, const std::function<void()>& load) { load(); }
    // A wave choice's reference moved, on any thread that changes the cells (the render thread's
    // controllers among them): one taken on the resource wave number toNumber of kind toKind plays,
    // its load asked of the engine's worker where it is not loaded, and the one held on resource
    // fromResource of fromKind (-1: none) given back. The resource now held, -1 for none. The
    // default takes the new reference as a load does.
    virtual int MoveWaveResource(CMidiChannel* channel, int fromKind, int fromResource, int toKind, int toNumber) {
        const bool table = toKind == 6 || toKind == 8;
        if (table) LoadWaveResource(channel, toKind, toNumber);
        if (fromResource >= 0) ReleaseWaveResource(channel, fromKind, fromResource);
        return table ? toNumber : -1;
    }
    // How many waves a wave number of kind chooses among (wavetables for kind 8, single cycles for
    // the others), which a controller's value spreads over.
    virtual int GetNumberOfWaveResources(CMidiChannel*, int /*kind*/) { return 0; }
    // "Engine Quality", "Engine Buffer Size", "Offline Engine Quality", "Offline Engine Buffer
    // Size" for setting 0 to 3.
    virtual int GetEngineSetting(CMidiChannel*, int) { return 0; }
    // The rate at which the channel's durations count, in hertz.
    virtual int GetSampleRate(CMidiChannel*) { return 44100; }
    // The envelope durations (a value table with slopes) and the delays (128 values + 128
    // slopes) in samples at that rate: the tables the channel plays from at its own rate, not
    // the ones another channel's host last published. The default answers the published ones.
    virtual const float* GetEnvelopeDurations(CMidiChannel*);
    virtual const int32_t* GetDelays(CMidiChannel*);
    // The number of steps of the channel's automation ramps.
    virtual int GetAutomationRampLength(CMidiChannel*) { return 0; }
    // The channel's last played voice and one of its modulation sources; null when none.
    virtual CSynthVoice* GetLastVoice(CMidiChannel*) { return nullptr; }
    virtual CModulationSource* GetModulationSource(CSynthVoice*, int) { return nullptr; }
    // The editor's view of the last played voice, safe off the render thread: the outputs of
    // its first `count` modulation sources as its last block published them, and the output
    // range of one source. False when the channel has no last voice.
    virtual bool GetLastVoiceModulators(CMidiChannel*, float* /*values*/, int /*count*/) { return false; }
    virtual bool GetLastVoiceSourceRange(CMidiChannel*, int /*index*/, float* /*minimum*/, float* /*maximum*/) {
        return false;
    }
    // The position of source `index` when it is an envelope: section plus fraction (0 attack,
    // 1 decay, 2 release, 3 finished). False without a last voice or for another source.
    virtual bool GetLastVoiceSourcePosition(CMidiChannel*, int /*index*/, float* /*position*/) { return false; }

    // ---- What preset loading and saving ask of the engine ----

    // Wave resources of kind 6 (single-cycle waveform) or 8 (wavetable) found by their stored
    // "category\name" text or their 64-bit checksum; -1 when unknown.
    virtual int GetWaveResourceIndexByName(CMidiChannel*, int /*kind*/, const char*) { return -1; }
    virtual int GetWaveResourceIndexByChecksum(CMidiChannel*, int /*kind*/, long long, int /*version*/) { return -1; }
    // The checksum and "category\name" text (at most size - 1 characters) of a resource;
    // false (outputs 0 and empty) when there is no such resource.
    virtual bool GetWaveResourceInfo(CMidiChannel*, int /*kind*/, int /*index*/, long long* checksum, char* name,
                                     int size) {
        *checksum = 0;
        if (size > 0) name[0] = '\0';
        return false;
    }
    // The frame number (from 1) of single-cycle table `index` when it is a frame of a wavetable,
    // with that wavetable's name (at most size - 1 characters); 0 for any other table.
    virtual int GetWaveFrameOf(CMidiChannel*, int /*index*/, char* wavetable, int size) {
        if (size > 0) wavetable[0] = '\0';
        return 0;
    }
    // The installed bank of that path; null when not installed.
    virtual CPresetBank* GetPresetBank(const char*) { return nullptr; }
    // The engine's global MIDI mappings: entries 0 to count - 1 (a parameter of -1 is unused).
    virtual int GetNumberOfGlobalMidiMappings() { return 0; }
    virtual bool GetGlobalMidiMapping(int, int16_t* /*controller*/, int16_t* /*parameter*/, int16_t* /*channel*/) {
        return false;
    }
    // The category and attribute texts brought to the engine's external category scheme.
    virtual void MapPresetCategory(CMidiChannel*, char* /*category*/, char* /*attributes*/, int /*version*/,
                                   int /*maxLength*/) {}
    // The user's e-mail address setting; empty when not set.
    virtual const char* GetUserEmailAddress() { return ""; }
    // The most voices a layer may play; the default answers for the current device platform.
    virtual int GetMaxPolyphony();
    // 32, 16 or 8 voices for a device platform (an ePlatformTypes value).
    static int MaxPolyphonyOfPlatform(int platform);

    // The registered implementation, or the default one. The registered object must outlive
    // every preset and value list; registration happens at start-up, before any preset exists.
    static CPresetEngineServices* Get();
    // Null restores the default.
    static void Register(CPresetEngineServices* services);
};
