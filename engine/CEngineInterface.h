// What hosts, the editor, the library, tools and tests ask of the engine (its settings, scales, preset vocabulary, models, channels and global MIDI mappings), without the engine's class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/SRefusedScale.h"
#include "engine/ePluginFormats.h"
#include "engine/eScalaLoadResults.h"

class CMidiChannel;
class CMidiSynthEngine;
class CMyStringList;
class CScalaTuneDefinition;
class CTarvexWorkerThread;
class CWaveTableManager;
class IEngineLibrary;
struct SAnalogEnvelopeModel;
struct SNoiseModel;

// The engine answers it (CMidiSynthEngine); each call behaves as the engine's method of that
// name, so a change to the engine's members rebuilds the engine and its own tests, not its
// callers. The engine's class is final: the engine's own calls of these methods stay direct and
// inline.
class CEngineInterface {
public:
    virtual ~CEngineInterface() = default;

    // The engine of the process (CMidiSynthEngine::m_pInstance), null while there is none.
    static CEngineInterface* Instance();

    // ---- Settings ----

    // Opens the configuration once (the app-group copy when it exists, else the installed
    // default), gives every key its default and copies the values into the engine.
    virtual void LoadSettings() = 0;
    // Writes the engine's values back and saves the file to the app-group copy. False when
    // there is no settings object or the file cannot be written.
    virtual bool SaveConfig() = 0;
    // Saves the preset library's files, the global MIDI mappings and the configuration; parts
    // the start-up did not create are skipped.
    virtual void SaveSettings() = 0;

    // The A4 reference in hertz, stored as given; sets the global tuning offset.
    virtual void SetA4ReferenceFrequency(short hertz) = 0;
    virtual short GetA4ReferenceFrequency() const = 0;

    // The settings mirror.
    virtual int GetMidiProgramsOption() const = 0;
    virtual int GetEngineBufferSize() const = 0;
    virtual int GetOfflineEngineBufferSize() const = 0;
    virtual int GetEngineQuality() const = 0;
    virtual int GetOfflineEngineQuality() const = 0;
    virtual int GetHardwareBufferSize() const = 0;
    virtual int GetHardwareSampleRate() const = 0;
    virtual int GetGlobalNumberOfVoices() const = 0;
    // 0 = the preset's range; otherwise the range in semitones + 1.
    virtual int GetGlobalPitchBendRangeUp() const = 0;
    virtual int GetGlobalPitchBendRangeDown() const = 0;
    virtual const char* GetGlobalScaleName() const = 0;
    // Index into the scale list plus one; 0 = the preset's scale.
    virtual int GetGlobalScaleIndex() const = 0;
    virtual int GetGlobalScaleRootNote() const = 0;
    virtual int GetGlobalScaleKeyboardMapping() const = 0;
    virtual int GetGlobalKeyboardOctave() const = 0;
    virtual int GetMidiInputChannel() const = 0;
    virtual const char* GetMidiInputDevices() const = 0;
    // The MIDI sources the user switched off, each name followed by '%'; null until the user
    // has chosen sources once (a list chosen before that keeps its old meaning).
    virtual const char* GetMidiInputDevicesOff() const = 0;
    virtual int GetKeyboardXController() const = 0;
    virtual int GetKeyboardYController() const = 0;
    virtual bool GetKeyboardMPEEnabled() const = 0;
    virtual bool GetKeyboardVelocitySensitivity() const = 0;
    virtual bool GetBackgroundAudioEnabled() const = 0;
    virtual bool GetRecordingAudioEnabled() const = 0;
    virtual bool GetMidiOutputEnabled() const = 0;
    virtual void SetMidiOutputEnabled(bool enabled) = 0;
    // The settings the editor changes; SaveConfig writes them. Values are stored as given.
    virtual void SetGlobalNumberOfVoices(int voices) = 0;
    virtual void SetEngineQuality(int quality) = 0;
    virtual void SetEngineBufferSize(int size) = 0;
    virtual void SetOfflineEngineQuality(int quality) = 0;
    virtual void SetOfflineEngineBufferSize(int size) = 0;
    // Index into the scale list plus one; 0 = the preset's scale.
    // The user's choice: it replaces a configured scale that did not load.
    virtual void SetGlobalScaleIndex(int index) = 0;
    // Whether "Global Scale Definition" names a scale the list does not hold, so that
    // "Chromatic" plays in its place; the setting keeps the name.
    virtual bool IsGlobalScaleMissing() const = 0;
    virtual void SetGlobalScaleKeyboardMapping(int mapping) = 0;
    virtual void SetGlobalPitchBendRangeUp(int range) = 0;
    virtual void SetGlobalPitchBendRangeDown(int range) = 0;
    virtual void SetMidiCCFilterSize(int size) = 0;
    virtual void SetMouseFilterSize(int size) = 0;
    virtual void SetArpLockToBeat(bool on) = 0;
    virtual void SetMapCC74ToCC1(bool on) = 0;
    // At most 255 characters are kept; null keeps the list.
    virtual void SetMidiInputDevices(const char* devices) = 0;
    // At most 255 characters are kept; from then on the list counts as chosen.
    virtual void SetMidiInputDevicesOff(const char* devices) = 0;
    virtual void SetMidiInputChannel(int channel) = 0;
    virtual void SetKeyboardMPEEnabled(bool on) = 0;
    virtual void SetBackgroundAudioEnabled(bool on) = 0;
    virtual void SetRecordingAudioEnabled(bool on) = 0;
    virtual void SetGlobalKeyboardOctave(int octave) = 0;
    virtual void SetKeyboardXController(int controller) = 0;
    virtual void SetKeyboardYController(int controller) = 0;
    virtual void SetKeyboardVelocitySensitivity(bool on) = 0;
    virtual void SetHardwareBufferSize(int frames) = 0;
    virtual void SetHardwareSampleRate(int hertz) = 0;
    virtual bool GetMapCC74ToCC1() const = 0;
    virtual bool GetMousewheelReversed() const = 0;
    virtual bool GetAntiAliasedDrawing() const = 0;
    virtual bool GetHideOlderPresets() const = 0;
    virtual bool GetBipolarEasyKnobs() const = 0;
    virtual bool GetClearBuffersOnPresetLoad() const = 0;
    virtual bool GetArpLockToBeat() const = 0;
    virtual bool GetArpShortenFirstStep() const = 0;
    virtual int GetMidiCCFilterSize() const = 0;
    virtual int GetMouseFilterSize() const = 0;
    virtual const char* GetDefaultInterfaceSkin() const = 0;
    virtual const char* GetDefaultPresetAuthor() const = 0;
    virtual int GetVersionCheckType() const = 0;
    virtual int GetVersionCheckIntervalDays() const = 0;
    virtual int GetLastVersionCheckTime() const = 0;
    // The version check's values: its type (0 never, 1 daily, 2 weekly) sets the interval with
    // it; the last check in seconds since 1970 (0 never); the engine's creation time.
    virtual void SetVersionCheckType(int type) = 0;
    virtual void SetLastVersionCheckTime(int seconds) = 0;
    virtual int64_t GetStartTime() const = 0;
    virtual void SetStartTime(int64_t seconds) = 0;
    virtual int GetLastCatalogDownloadTime() const = 0;
    virtual int GetLastCrashReportDate() const = 0;
    // "Last Version Number".
    virtual int GetSettingsVersion() const = 0;
    virtual void SetSettingsVersion(int version) = 0;
    virtual const char* GetExpansionsRootFolder() const = 0;
    // Navigation command i (0..7): previous/next preset, instrument, style, author.
    virtual int GetNavigationControllerIndex(int command) const = 0;
    virtual int GetNavigationControllerValue(int command) const = 0;
    // 0 "Message", 1 "Debug", 2 "DebugRealtime", 3 "Error", 4 anything else.
    virtual int GetLogLevel() const = 0;
    virtual int GetLogStackLevel() const = 0;
    virtual bool GetWebServicesEnabled() const = 0;
    virtual bool GetVstProgramsEnabled() const = 0;
    virtual bool GetModMatrixAutoFiltering() const = 0;
    virtual bool GetListboxAutoscroll() const = 0;
    virtual bool GetKnobAutoModeEnabled() const = 0;
    virtual bool GetMouseAsMidiControllerEnabled() const = 0;
    virtual float GetMinFilterResonance() const = 0;
    virtual float GetMaxFilterResonance() const = 0;
    virtual int GetFilterLimiterAttack() const = 0;
    virtual int GetFilterLimiterDecay() const = 0;
    virtual float GetFilterLimiterTreshold() const = 0;
    virtual int GetFilterKeyfollowOffset() const = 0;
    virtual const char* GetDistributor() const = 0;
    // Fixed values no setting changes.
    virtual float GetMinEnvelopeDuration() const = 0;
    virtual float GetMaxEnvelopeDuration() const = 0;
    virtual float GetMaxFilterFrequency() const = 0;
    // The current sample rate in hertz.
    virtual int GetPlaybackRate() const = 0;

    // ---- Microtuning ----

    // Reads one ".scl" file (and the keyboard-mapping file beside it); the new definition, or
    // null with the reason in *result when the file cannot be read or is malformed.
    virtual CScalaTuneDefinition* LoadScalaTuneDefinition(const char* path, const char* category,
                                                          eScalaLoadResults* result = nullptr) = 0;
    // Loads the installed and the user's scales and selects the global scale. Files it refuses
    // are listed (GetRefusedScales) and told in one message.
    virtual void LoadScalaTuneDefinitions() = 0;
    // The scale files the last start-up loading refused.
    virtual const std::vector<SRefusedScale>& GetRefusedScales() const = 0;
    // One line per refused file: its name and why it was refused.
    static std::string DescribeRefusedScales(const std::vector<SRefusedScale>& refused);
    // What a program started without a window tells of the scales: each refused file (its path
    // and why) and a global scale setting that names no loaded scale; one warning a line.
    virtual std::vector<std::string> GetScaleWarnings() const = 0;
    // The same with the sound files the waveform manager refused: all a program started
    // without a window tells of the engine's start.
    virtual std::vector<std::string> GetStartUpWarnings() const = 0;
    // Index of the first scale with that name (ignoring case); 0 when none.
    virtual int GetScaleIndex(const char* name) const = 0;
    // Copies the files into scalesFolder below their path relative to sourceRoot, loads the new
    // scales and reports the first imported one's list index (-1 when none). True when the
    // file list was not empty. The scales it could not load go to refused, when given.
    virtual bool ImportScales(const std::vector<std::string>& files, const char* sourceRoot, const char* scalesFolder,
                              int& firstIndex, std::vector<SRefusedScale>* refused = nullptr) = 0;
    virtual int GetNumberOfScales() const = 0;
    // The scale at a list position, or null outside the list.
    virtual CScalaTuneDefinition* GetScale(int index) const = 0;
    // The global scale, or null when the preset's scale is used or the list is empty.
    virtual CScalaTuneDefinition* GetGlobalScale() const = 0;
    // Stores the root note and rebuilds every scale's tables for it.
    virtual void SetGlobalScaleRootNote(int rootNote) = 0;

    // ---- Preset categories, attributes and styles ----

    virtual void LoadNKSCategories() = 0;
    // Converts a preset's category text in place (category holds maxLength characters, as
    // does attributes) and appends the attributes the conversion implies.
    virtual void MapPresetCategoryToNKS(char* category, char* attributes, int chunkVersion, int maxLength) = 0;
    virtual bool AddPresetAttribute(const char* name) = 0;
    virtual bool AddPresetStyle(const char* name) = 0;
    virtual CMyStringList* GetPresetCategories() const = 0;
    virtual CMyStringList* GetOldPresetCategories() const = 0;
    virtual CMyStringList* GetPresetAttributes() const = 0;
    virtual CMyStringList* GetPresetStyles() const = 0;

    // ---- Noise and analog envelope models ----

    // Builds the eight noise models and the six hiss models from the recorded signals in
    // GetPath(kind 11) + "/NoiseModels.dat" (the "Off" hiss model is generated). False when
    // that file is missing or malformed: the recorded models then play a generated quiet
    // noise of their stated lengths, so every model stays valid.
    virtual bool LoadNoiseModels() = 0;
    virtual bool LoadNoiseModels(const char* path) = 0;
    // The model at an index; an index outside the list stops the program.
    virtual SNoiseModel* GetNoiseModel(int index) = 0;
    virtual SNoiseModel* GetHissNoiseModel(int index) = 0;
    virtual int GetNumberOfNoiseModels() const = 0;
    virtual int GetNumberOfHissNoiseModels() const = 0;
    // The analog envelope model at an index, or null outside the list.
    virtual SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index) = 0;
    virtual int GetNumberOfAnalogEnvelopeModels() const = 0;
    // The user's name that user waveform categories carry: the setting "User Name" (empty
    // when not set).
    virtual const char* GetUserName() const = 0;

    // ---- Channels, the worker and the library ----

    // The sub-folders of the expansions root folder, read at start-up.
    virtual int GetNumberOfExpansionFolders() const = 0;
    virtual const char* GetExpansionFolder(int index) const = 0;
    // Creates a channel at the current sample rate under the engine lock, hands it the worker's
    // queue and keeps it. Null when the parameter definitions are not loaded: a channel's live
    // preset is built over them.
    virtual CMidiChannel* NewEffect(ePluginFormats format) = 0;
    // Stores a new rate, rebuilds the rate tables and tells every channel (with quality -1).
    // Nothing happens for the current rate. Takes no lock.
    virtual void SetPlaybackRate(int sampleRate) = 0;
    // Under the engine lock: removes the channel from the list, keeping the others' order, and
    // deletes it; a channel not in the list is left alone. It first waits for the worker to
    // finish the jobs written so far (its program changes among them).
    virtual void RemoveMidiChannel(CMidiChannel* channel) = 0;
    virtual int GetNumberOfChannels() const = 0;
    virtual CMidiChannel* GetChannel(int index) const = 0;
    // The engine's worker: program-change loads, MIDI-learn saves and the unload of released
    // wave data.
    virtual CTarvexWorkerThread* GetWorkerThread() = 0;
    // The library the engine runs with (null for none).
    virtual IEngineLibrary* Library() const = 0;
    // The waveform manager the library made for this engine (null before the start-up makes it
    // and after the teardown frees it); each channel made afterwards plays it and hands it to
    // its modules and effects. An engine built without the start-up (a test's) is handed one
    // here, which must outlive the channels made with it.
    virtual CWaveTableManager* GetWaveTables() const = 0;
    virtual void SetWaveTables(CWaveTableManager* manager) = 0;

    // ---- Global MIDI mappings ----

    // Reads the keys into the table, from 00 on, up to the first key without a parameter or a
    // controller; keys naming an unknown parameter or a controller of 0 or below are skipped.
    // The table is not emptied first. Returns the number of entries afterwards.
    virtual int LoadGlobalMidiMappings() = 0;
    // With a full table nothing changes; an entry of the same parameter and channel takes the
    // new controller; otherwise the binding is appended. Safe on the render thread (no
    // allocation, no lock): readers on other threads see an entry only once it is complete.
    virtual void AddGlobalMidiMapping(int parameterIndex, int controller, int channel) = 0;
    // Removes the first entry of that parameter; the later entries move up one place.
    virtual void RemoveGlobalMidiMapping(int parameterIndex) = 0;
    // Replaces the 32 keys in the settings object by one key per entry (the file is written by
    // SaveConfig).
    virtual void SaveGlobalMidiMappings() = 0;
    // Removes the 32 keys and empties the table.
    virtual void ClearGlobalMidiMappings() = 0;
    // One "<key>:<value>\n" line per entry; lines that would not fit in the 8192-byte text are
    // left out whole, so the text always ends with a complete line.
    virtual const char* GetMidiParamsStr() = 0;
    virtual int GetNumberOfGlobalMidiMappings() const = 0;
    // False (outputs untouched) outside 0..count - 1.
    virtual bool GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter, int16_t* channel) const = 0;
};

// The interface of an engine (null for null), for code that holds the engine but does not
// include its class.
CEngineInterface* EngineInterface(CMidiSynthEngine* engine);
