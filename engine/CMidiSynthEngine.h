// The process-wide synthesizer engine: its folders and files, its configuration, tuning scales, preset vocabulary and shared tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CLargeBlock.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManagerHost.h"
#include "engine/SRefusedScale.h"
#include "engine/eScalaLoadResults.h"
// Singleton and channels
#include "engine/eHostTypes.h"
#include "engine/ePluginFormats.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CLock.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/eSettingTypes.h"

class CSettings;
class CMidiChannel;
class CMyStringList;
class CScalaTuneDefinition;
class IEngineLibrary;
class CSortable;
struct SScalaKeyboardMapping;

class CMidiSynthEngine : public CSynthTables, public CWaveTableManagerHost {
public:
    // "MIDI Input Devices" meaning every source; a new install's value.
    static constexpr const char* kAllMidiInputDevices = "All Sources";
    // What earlier versions stored by default: a device this system never lists, which read as
    // every source switched off.
    static constexpr const char* kOldDefaultMidiInputDevices = "Network Session 1";
    // Sets the constructor defaults only; nothing is read from disk and no folder is touched.
    // Where these differ from the configuration defaults (MIDI input channel 16 against 0,
    // offline engine buffer size 2 against 1, offline quality 0 against 1, keyboard MPE and
    // background audio on against off, maximum filter resonance 100 against 200), the
    // configuration defaults take over once LoadSettings has run; the constructor values only
    // stand for an engine whose start-up ended before the settings were read.
    CMidiSynthEngine();
    ~CMidiSynthEngine();
    CMidiSynthEngine(const CMidiSynthEngine&) = delete;
    CMidiSynthEngine& operator=(const CMidiSynthEngine&) = delete;

    // ---- Locations ----

    // Writes the location of kind into buffer (at most maxLength characters plus the end
    // mark; maxLength must be below 512). Kinds 18, 19, 26 and above 31 leave the buffer
    // unchanged. Nothing is created on disk. Kinds 0, 5, 8 and 20 read the settings.
    static void GetPath(char* buffer, int maxLength, eSettingTypes kind);
    // The user's folders for scales, waveforms and presets and the configuration file whose
    // "Global Scale Definition" picks the scale, as lines of a program's help text.
    static std::string DescribeUserFolders();
    // m_strRootFolder := the folder of the installed resource bundle (empty when missing).
    static void ReadPathsFromFile();

    // ---- Settings ----

    // Opens the configuration once (the app-group copy when it exists, else the installed
    // default), gives every key its default and copies the values into the engine.
    void LoadSettings();
    // Writes the engine's values back and saves the file to the app-group copy. False when
    // there is no settings object or the file cannot be written.
    bool SaveConfig();
    // Saves the preset library's files, the global MIDI mappings and the configuration; parts
    // the start-up did not create are skipped.
    void SaveSettings();

    // The A4 reference in hertz, stored as given; sets the global tuning offset.
    void SetA4ReferenceFrequency(short hertz);
    short GetA4ReferenceFrequency() const { return m_nA4ReferenceFrequency; }

    static void SetDefaultPreset(const char* name);
    // out holds at least 64 bytes.
    static void GetDefaultPreset(char* out);

    // 32, 16 or 8 voices by device platform; the platform is asked once.
    static int GetMaxPolyphony();
    // Forgets the cached platform so that the next GetMaxPolyphony asks again (for tests that
    // change the device model).
    static void ForgetCachedPlatform();

    static CSettings* GetSettings() { return m_pSettings; }
    // What the waveform manager asks: a location (GetPath) and the settings object.
    void GetLocation(char* buffer, int maxLength, eSettingTypes kind) const override {
        GetPath(buffer, maxLength, kind);
    }
    CSettings* GetSettingsFile() const override { return m_pSettings; }

    // The settings mirror.
    int GetMidiProgramsOption() const { return m_nMidiProgramsOption; }
    int GetEngineBufferSize() const { return m_nEngineBufferSize; }
    int GetOfflineEngineBufferSize() const { return m_nOfflineEngineBufferSize; }
    int GetEngineQuality() const { return m_nEngineQuality; }
    int GetOfflineEngineQuality() const { return m_nOfflineEngineQuality; }
    int GetHardwareBufferSize() const { return m_nHardwareBufferSize; }
    int GetHardwareSampleRate() const { return m_nHardwareSampleRate; }
    int GetGlobalNumberOfVoices() const { return m_nGlobalNumberOfVoices; }
    // 0 = the preset's range; otherwise the range in semitones + 1.
    int GetGlobalPitchBendRangeUp() const { return m_nGlobalPitchBendRangeUp; }
    int GetGlobalPitchBendRangeDown() const { return m_nGlobalPitchBendRangeDown; }
    const char* GetGlobalScaleName() const { return m_strGlobalScaleName; }
    // Index into the scale list plus one; 0 = the preset's scale.
    int GetGlobalScaleIndex() const { return m_nGlobalScaleIndex; }
    int GetGlobalScaleRootNote() const { return m_nGlobalScaleRootNote; }
    int GetGlobalScaleKeyboardMapping() const { return m_nGlobalScaleKeyboardMapping; }
    int GetGlobalKeyboardOctave() const { return m_nGlobalKeyboardOctave; }
    int GetMidiInputChannel() const { return m_nMidiInputChannel; }
    const char* GetMidiInputDevices() const { return m_strMidiInputDevices; }
    // The MIDI sources the user switched off, each name followed by '%'; null until the user
    // has chosen sources once (a list chosen before that keeps its old meaning).
    const char* GetMidiInputDevicesOff() const {
        return m_bMidiInputDevicesOffChosen ? m_strMidiInputDevicesOff : nullptr;
    }
    int GetKeyboardXController() const { return m_nKeyboardXController; }
    int GetKeyboardYController() const { return m_nKeyboardYController; }
    bool GetKeyboardMPEEnabled() const { return m_bKeyboardMPEEnabled; }
    bool GetKeyboardVelocitySensitivity() const { return m_bKeyboardVelocitySensitivity; }
    bool GetBackgroundAudioEnabled() const { return m_bBackgroundAudioEnabled; }
    bool GetRecordingAudioEnabled() const { return m_bRecordingAudioEnabled; }
    bool GetMidiOutputEnabled() const { return m_bEnableMidiOutput; }
    void SetMidiOutputEnabled(bool enabled) { m_bEnableMidiOutput = enabled; }
    // The settings the editor changes; SaveConfig writes them. Values are stored as given.
    void SetGlobalNumberOfVoices(int voices) { m_nGlobalNumberOfVoices = voices; }
    void SetEngineQuality(int quality) { m_nEngineQuality = quality; }
    void SetEngineBufferSize(int size) { m_nEngineBufferSize = size; }
    void SetOfflineEngineQuality(int quality) { m_nOfflineEngineQuality = quality; }
    void SetOfflineEngineBufferSize(int size) { m_nOfflineEngineBufferSize = size; }
    // Index into the scale list plus one; 0 = the preset's scale.
    // The user's choice: it replaces a configured scale that did not load.
    void SetGlobalScaleIndex(int index) {
        m_nGlobalScaleIndex = index;
        m_bGlobalScaleMissing = false;
    }
    // Whether "Global Scale Definition" names a scale the list does not hold, so that
    // "Chromatic" plays in its place; the setting keeps the name.
    bool IsGlobalScaleMissing() const { return m_bGlobalScaleMissing; }
    void SetGlobalScaleKeyboardMapping(int mapping) { m_nGlobalScaleKeyboardMapping = mapping; }
    void SetGlobalPitchBendRangeUp(int range) { m_nGlobalPitchBendRangeUp = range; }
    void SetGlobalPitchBendRangeDown(int range) { m_nGlobalPitchBendRangeDown = range; }
    void SetMidiCCFilterSize(int size) { m_nMidiCCFilterSize = size; }
    void SetMouseFilterSize(int size) { m_nMouseFilterSize = size; }
    void SetArpLockToBeat(bool on) { m_bArpLockToBeat = on; }
    void SetMapCC74ToCC1(bool on) { m_bMapCC74ToCC1 = on; }
    // At most 255 characters are kept; null keeps the list.
    void SetMidiInputDevices(const char* devices);
    // At most 255 characters are kept; from then on the list counts as chosen.
    void SetMidiInputDevicesOff(const char* devices);
    void SetMidiInputChannel(int channel) { m_nMidiInputChannel = channel; }
    void SetKeyboardMPEEnabled(bool on) { m_bKeyboardMPEEnabled = on; }
    void SetBackgroundAudioEnabled(bool on) { m_bBackgroundAudioEnabled = on; }
    void SetRecordingAudioEnabled(bool on) { m_bRecordingAudioEnabled = on; }
    void SetGlobalKeyboardOctave(int octave) { m_nGlobalKeyboardOctave = octave; }
    void SetKeyboardXController(int controller) { m_nKeyboardXController = controller; }
    void SetKeyboardYController(int controller) { m_nKeyboardYController = controller; }
    void SetKeyboardVelocitySensitivity(bool on) { m_bKeyboardVelocitySensitivity = on; }
    void SetHardwareBufferSize(int frames) { m_nHardwareBufferSize = frames; }
    void SetHardwareSampleRate(int hertz) { m_nHardwareSampleRate = hertz; }
    bool GetMapCC74ToCC1() const { return m_bMapCC74ToCC1; }
    bool GetMousewheelReversed() const { return m_bMousewheelReversed; }
    bool GetAntiAliasedDrawing() const { return m_bAntiAliasedDrawing; }
    bool GetHideOlderPresets() const { return m_bHideOlderPresets; }
    bool GetBipolarEasyKnobs() const { return m_bBipolarEasyKnobs; }
    bool GetClearBuffersOnPresetLoad() const { return m_bClearBuffersOnPresetLoad; }
    bool GetArpLockToBeat() const { return m_bArpLockToBeat; }
    bool GetArpShortenFirstStep() const { return m_bArpShortenFirstStep; }
    int GetMidiCCFilterSize() const { return m_nMidiCCFilterSize; }
    int GetMouseFilterSize() const { return m_nMouseFilterSize; }
    const char* GetDefaultInterfaceSkin() const { return m_strDefaultInterfaceSkin; }
    const char* GetDefaultPresetAuthor() const { return m_strDefaultPresetAuthor; }
    int GetVersionCheckType() const { return m_nVersionCheckType; }
    int GetVersionCheckIntervalDays() const { return m_nVersionCheckIntervalDays; }
    int GetLastVersionCheckTime() const { return m_nLastVersionCheckTime; }
    // The version check's values: its type (0 never, 1 daily, 2 weekly) sets the interval with
    // it; the last check in seconds since 1970 (0 never); the engine's creation time.
    void SetVersionCheckType(int type);
    void SetLastVersionCheckTime(int seconds) { m_nLastVersionCheckTime = seconds; }
    int64_t GetStartTime() const { return m_nStartTime; }
    void SetStartTime(int64_t seconds) { m_nStartTime = seconds; }
    int GetLastCatalogDownloadTime() const { return m_nLastCatalogDownloadTime; }
    int GetLastCrashReportDate() const { return m_nLastCrashReportDate; }
    // "Last Version Number".
    int GetSettingsVersion() const override { return m_nSettingsVersion; }
    void SetSettingsVersion(int version) { m_nSettingsVersion = version; }
    const char* GetExpansionsRootFolder() const override { return m_strExpansionsRootFolder; }
    // Navigation command i (0..7): previous/next preset, instrument, style, author.
    int GetNavigationControllerIndex(int command) const;
    int GetNavigationControllerValue(int command) const;
    // 0 "Message", 1 "Debug", 2 "DebugRealtime", 3 "Error", 4 anything else.
    int GetLogLevel() const { return m_nLogLevel; }
    int GetLogStackLevel() const { return m_nLogStackLevel; }
    bool GetWebServicesEnabled() const { return m_bEnableWebServices; }
    bool GetVstProgramsEnabled() const { return m_bEnableVstPrograms; }
    bool GetModMatrixAutoFiltering() const { return m_bModMatrixAutoFiltering; }
    bool GetListboxAutoscroll() const { return m_bListboxAutoscroll; }
    bool GetKnobAutoModeEnabled() const { return m_bEnableKnobAutoMode; }
    bool GetMouseAsMidiControllerEnabled() const { return m_bMouseAsMidiController; }
    float GetMinFilterResonance() const { return m_fMinFilterResonance; }
    float GetMaxFilterResonance() const { return m_fMaxFilterResonance; }
    int GetFilterLimiterAttack() const { return m_nFilterLimiterAttack; }
    int GetFilterLimiterDecay() const { return m_nFilterLimiterDecay; }
    float GetFilterLimiterTreshold() const { return m_fFilterLimiterTreshold; }
    int GetFilterKeyfollowOffset() const { return m_nFilterKeyfollowOffset; }
    const char* GetDistributor() const { return m_strDistributor; }
    // Fixed values no setting changes.
    float GetMinEnvelopeDuration() const { return m_fMinEnvelopeDuration; }
    float GetMaxEnvelopeDuration() const { return m_fMaxEnvelopeDuration; }
    float GetMaxFilterFrequency() const { return m_fMaxFilterFrequency; }
    // The current sample rate in hertz.
    int GetPlaybackRate() const { return m_nSampleRate; }

    // ---- Microtuning ----

    // Reads one ".scl" file (and the keyboard-mapping file beside it); the new definition, or
    // null with the reason in *result when the file cannot be read or is malformed.
    CScalaTuneDefinition* LoadScalaTuneDefinition(const char* path, const char* category,
                                                  eScalaLoadResults* result = nullptr);
    // Reads a keyboard-mapping file into a new record, or null with the reason in *result.
    // Entries are checked against a scale's degree count by LoadScalaTuneDefinition.
    static SScalaKeyboardMapping* LoadScalaKeyboardMapping(const char* path, eScalaLoadResults* result = nullptr);
    // Loads the installed and the user's scales and selects the global scale. Files it refuses
    // are listed (GetRefusedScales) and told in one message.
    void LoadScalaTuneDefinitions();
    // The scale files the last start-up loading refused.
    const std::vector<SRefusedScale>& GetRefusedScales() const { return m_RefusedScales; }
    // One line per refused file: its name and why it was refused.
    static std::string DescribeRefusedScales(const std::vector<SRefusedScale>& refused);
    // What a program started without a window tells of the scales: each refused file (its path
    // and why) and a global scale setting that names no loaded scale; one warning a line.
    std::vector<std::string> GetScaleWarnings() const;
    // The same with the sound files the waveform manager refused: all a program started
    // without a window tells of the engine's start.
    std::vector<std::string> GetStartUpWarnings() const;
    // Index of the first scale with that name (ignoring case); 0 when none.
    int GetScaleIndex(const char* name) const;
    // Copies the files into scalesFolder below their path relative to sourceRoot, loads the new
    // scales and reports the first imported one's list index (-1 when none). True when the
    // file list was not empty. The scales it could not load go to refused, when given.
    bool ImportScales(const std::vector<std::string>& files, const char* sourceRoot, const char* scalesFolder,
                      int& firstIndex, std::vector<SRefusedScale>* refused = nullptr);
    int GetNumberOfScales() const { return static_cast<int>(m_ScaleList.size()); }
    // The scale at a list position, or null outside the list.
    CScalaTuneDefinition* GetScale(int index) const;
    // The global scale, or null when the preset's scale is used or the list is empty.
    CScalaTuneDefinition* GetGlobalScale() const;
    // Stores the root note and rebuilds every scale's tables for it.
    void SetGlobalScaleRootNote(int rootNote);

    // ---- Preset categories, attributes and styles ----

    void LoadNKSCategories();
    // Converts a preset's category text in place (category holds maxLength characters, as
    // does attributes) and appends the attributes the conversion implies.
    void MapPresetCategoryToNKS(char* category, char* attributes, int chunkVersion, int maxLength);
    bool AddPresetAttribute(const char* name);
    bool AddPresetStyle(const char* name);
    CMyStringList* GetPresetCategories() const { return m_pPresetCategories.get(); }
    CMyStringList* GetOldPresetCategories() const { return m_pOldPresetCategories.get(); }
    CMyStringList* GetPresetAttributes() const { return m_pPresetAttributes.get(); }
    CMyStringList* GetPresetStyles() const { return m_pPresetStyles.get(); }

    // ---- Process-wide values ----

    // The configuration file object; owned by the engine.
    static CSettings* m_pSettings;
    // The three location roots: resource bundle, cache folder, app-group container.
    static char m_strRootFolder[512];
    static char AllDocumentsFolder[512];
    static char UserDocumentsFolder[512];
    static char m_strDefaultPreset[256];
    // "Mouse X Controller" and "Mouse Y Controller".
    static int m_nMouseXController;
    static int m_nMouseYController;

    // ==== Process-wide DSP tables ====
    // Declared in CSynthTables; these rebuild the rate-dependent tables for this engine's rate
    // and filter settings, in this order; CalculateEnvelopeDurations returns the longest
    // envelope duration in samples.
    using CSynthTables::CalculateEnvelopeDurations;
    using CSynthTables::CalculateFilterTables;
    float CalculateEnvelopeDurations();
    void CalculateFilterTables();
    // ==== end of process-wide DSP tables ====

    // ==== Waveforms and noise models ====

    // Lists that own their records (noise models, analog envelope models).
    class CNoiseModelList : public std::vector<struct SNoiseModel*> {
    public:
        CNoiseModelList() = default;
        ~CNoiseModelList();
        CNoiseModelList(const CNoiseModelList&) = delete;
        CNoiseModelList& operator=(const CNoiseModelList&) = delete;
    };
    class CAnalogEnvelopeModelList : public std::vector<struct SAnalogEnvelopeModel*> {
    public:
        CAnalogEnvelopeModelList() = default;
        ~CAnalogEnvelopeModelList();
        CAnalogEnvelopeModelList(const CAnalogEnvelopeModelList&) = delete;
        CAnalogEnvelopeModelList& operator=(const CAnalogEnvelopeModelList&) = delete;
    };

    // Builds the eight noise models and the six hiss models from the recorded signals in
    // GetPath(kind 11) + "/NoiseModels.dat" (the "Off" hiss model is generated). False when
    // that file is missing or malformed: the recorded models then play a generated quiet
    // noise of their stated lengths, so every model stays valid.
    bool LoadNoiseModels();
    bool LoadNoiseModels(const char* path);
    // Each appends one analog envelope model; start-up calls them in this order.
    void LoadSubphattyEnvelope();
    void LoadProphet6Envelope();
    void LoadOberheim6Envelope();
    // Resamples n points to count points with smoothing over window points.
    static void InterpolateValues(const float* values, int n, float* out, int count, int window);
    // The model at an index; an index outside the list stops the program.
    struct SNoiseModel* GetNoiseModel(int index);
    struct SNoiseModel* GetHissNoiseModel(int index);
    int GetNumberOfNoiseModels() const { return static_cast<int>(m_noiseModels.size()); }
    int GetNumberOfHissNoiseModels() const { return static_cast<int>(m_hissNoiseModels.size()); }
    // The analog envelope model at an index, or null outside the list.
    struct SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index);
    int GetNumberOfAnalogEnvelopeModels() const { return static_cast<int>(m_analogEnvelopeModels.size()); }
    // The user's name that user waveform categories carry: the setting "User Name" (empty
    // when not set).
    const char* GetUserName() const override;

    // The models' signals, one block for each load; the lists' models point into them.
    std::vector<CLargeBlock::Ptr> m_NoiseSignals;
    CNoiseModelList m_noiseModels;
    CNoiseModelList m_hissNoiseModels;
    CAnalogEnvelopeModelList m_analogEnvelopeModels;
    // ==== end of waveforms and noise models ====

    // ==== Singleton and channels ====
    // The one engine of the process. The first call builds it over library (the owner's
    // services, which the start-up makes and the teardown frees; null for none) and runs the
    // start-up; later calls ignore their arguments. Every call is counted and nothing decrements
    // the count. Not synchronised: the first call must finish before another thread calls it.
    static CMidiSynthEngine* GetInstance(eHostTypes hostType, short versionMajor, short versionMinor,
                                         ePlatformTypes platform, int sampleRate,
                                         std::shared_ptr<IEngineLibrary> library);
    // The app's teardown: deletes the singleton whatever its count (the extension never does).
    static void DeleteInstance();
    // The app's final release: the worker ends, the settings are saved, then DeleteInstance.
    static void ReleaseInstance();
    // The tempo the engine was built with (120); the app's editor starts from it.
    static int16_t GetBeatsPerMinuteTempo() { return m_nBeatsPerMinuteTempo; }
    // The start-up run by the first GetInstance, in its fixed order: folders, migrations, skin
    // list, settings and scales, web service, static tables, catalogue, waveform manager,
    // models, parameter definitions, global MIDI mappings, preset library, rate tables, the
    // worker, the preset scan and a save of the settings. It ends early, with a message, when
    // a cache folder cannot be made, the definitions are missing or do not load, or the host
    // numbers or the factory presets are missing; silently when there are no installed resources.
    void StartUp(eHostTypes hostType, short versionMajor, short versionMinor, ePlatformTypes platform, int sampleRate);

    // ---- Start-up operations ----

    // A start-up message: a fixed text followed by a path, at most 255 characters in all.
    static void ShowStartUpMessage(const char* text, const char* path);

    // Moves the user's bank and archive files from the app-group "Presets" folder to the cache
    // folder's "Presets", once (nothing happens when that folder exists).
    static void MovePresetBanksToPublicDocumentsFolder();
    // Brings the public online library's files that earlier starts moved into the public
    // documents folder back into the library's folder (kind 29), where the mirror and the
    // preset manager look; a file already there stays, and the library's folder is never the
    // source.
    static void MoveOnlineLibraryToPublicDocumentsFolder();
    // The sub-folders of the expansions root folder, read at start-up.
    int GetNumberOfExpansionFolders() const { return static_cast<int>(m_ExpansionFolders.size()); }
    const char* GetExpansionFolder(int index) const;

    // Creates a channel at the current sample rate under the engine lock, hands it the worker's
    // queue and keeps it. Null when the parameter definitions are not loaded: a channel's live
    // preset is built over them.
    CMidiChannel* NewEffect(ePluginFormats format);
    // Stores a new rate, rebuilds the rate tables and tells every channel (with quality -1).
    // Nothing happens for the current rate. Takes no lock.
    void SetPlaybackRate(int sampleRate);
    // Under the engine lock: removes the channel from the list, keeping the others' order, and
    // deletes it; a channel not in the list is left alone. It first waits for the worker to
    // finish the jobs written so far (its program changes among them).
    void RemoveMidiChannel(CMidiChannel* channel);
    int GetNumberOfChannels() const { return static_cast<int>(m_Channels.size()); }
    CMidiChannel* GetChannel(int index) const;
    void LockEngine() { m_EngineLock.Lock(); }
    void UnlockEngine() { m_EngineLock.Unlock(); }

    static CMidiSynthEngine* m_pInstance;
    static std::atomic<int> m_nReferences;
    static eHostTypes m_HostType;
    static ePlatformTypes m_HostPlatform;
    static int16_t m_HostVersionMajor;
    static int16_t m_HostVersionMinor;
    // Seconds since the epoch when the engine was built.
    static int32_t m_RandomSeed;
    static int CPUHasSIMDSupport;
    static int16_t m_nBeatsPerMinuteTempo;

    // The channels in creation order; the list owns them.
    class CChannelList : public std::vector<CMidiChannel*> {
    public:
        CChannelList() = default;
        ~CChannelList();
        CChannelList(const CChannelList&) = delete;
        CChannelList& operator=(const CChannelList&) = delete;
    };
    CLock m_EngineLock;
    CChannelList m_Channels;
    // The engine's worker: program-change loads, MIDI-learn saves and the unload of released
    // wave data. Constructed with the engine, started by the start-up.
    CTarvexWorkerThread m_WorkerThread;
    CTarvexWorkerThread* GetWorkerThread() { return &m_WorkerThread; }

    // The library the engine runs with (null for none): its start-up asks it to make the web
    // service, the catalogue, the waveform manager and the preset library in that order, and its
    // teardown to free them.
    IEngineLibrary* Library() const { return m_pLibrary.get(); }
    // The waveform manager the library made for this engine (null before the start-up makes it
    // and after the teardown frees it); each channel made afterwards plays it and hands it to
    // its modules and effects. An engine built without the start-up (a test's) is handed one
    // here, which must outlive the channels made with it.
    CWaveTableManager* GetWaveTables() const { return m_pWaveTables; }
    void SetWaveTables(CWaveTableManager* manager) { m_pWaveTables = manager; }
    const std::shared_ptr<IEngineLibrary>& LibraryOwner() const { return m_pLibrary; }
    // An engine built without the start-up (a test's) takes its library here.
    void SetLibrary(std::shared_ptr<IEngineLibrary> library) { m_pLibrary = std::move(library); }
    // ==== end of singleton and channels ====

    // ==== Global MIDI mappings ====
    // Controller bindings that outlive the preset: at most kMaxGlobalMidiMappings entries in
    // insertion order, no two sharing parameter and MIDI channel, stored in the configuration
    // under "Global Midi Mapping 00" to "Global Midi Mapping 31" as "<parameter id>,<controller>,
    // <channel>" (the parameter's identifier in the master chunk).
    static constexpr int kMaxGlobalMidiMappings = 32;
    static constexpr int kMidiParamsStrSize = 8192;

    // Reads the keys into the table, from 00 on, up to the first key without a parameter or a
    // controller; keys naming an unknown parameter or a controller of 0 or below are skipped.
    // The table is not emptied first. Returns the number of entries afterwards.
    int LoadGlobalMidiMappings();
    // With a full table nothing changes; an entry of the same parameter and channel takes the
    // new controller; otherwise the binding is appended. Safe on the render thread (no
    // allocation, no lock): readers on other threads see an entry only once it is complete.
    void AddGlobalMidiMapping(int parameterIndex, int controller, int channel);
    // Removes the first entry of that parameter; the later entries move up one place.
    void RemoveGlobalMidiMapping(int parameterIndex);
    // Replaces the 32 keys in the settings object by one key per entry (the file is written by
    // SaveConfig).
    void SaveGlobalMidiMappings();
    // Removes the 32 keys and empties the table.
    void ClearGlobalMidiMappings();
    // One "<key>:<value>\n" line per entry; lines that would not fit in the 8192-byte text are
    // left out whole, so the text always ends with a complete line.
    const char* GetMidiParamsStr();
    int GetNumberOfGlobalMidiMappings() const { return m_nNumberOfGlobalMidiMappings.load(std::memory_order_acquire); }
    // False (outputs untouched) outside 0..count - 1.
    bool GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter, int16_t* channel) const;

    // The worker's jobs of the engine (program-change loads, the save after a global MIDI learn,
    // the unload of released wave data), registered with CWorkerJobHandlers; start-up calls it
    // before the worker starts. The jobs act on m_pInstance.
    static void RegisterJobHandlers();
    // ==== end of global MIDI mappings ====

private:
    // The app's teardown of what the start-up created: stops the worker, has the library free
    // the web service (joining its worker), deletes the channels, has the library free the
    // preset library, the catalogue and the waveform manager, and drops the definitions this
    // engine loaded.
    void ReleaseComponents();
    void ApplySettingDefaults();
    void ReadSettingsIntoMembers();
    // Loads the folder's scales into the list; the files refused go to refused.
    void ReadScaleFiles(const char* folder, bool sortFiles, std::vector<SRefusedScale>& refused);
    // The user's configuration file below a documents folder.
    static std::string UserConfigFileIn(const char* documents);
    std::string CategoryForScale(const char* file, const char* scalesFolder) const;

    // Settings mirror (the member each configuration key sets).
    short m_nA4ReferenceFrequency;
    int m_nMidiProgramsOption;
    int m_nEngineBufferSize;
    int m_nOfflineEngineBufferSize;
    int m_nEngineQuality;
    int m_nOfflineEngineQuality;
    int m_nHardwareBufferSize;
    int m_nHardwareSampleRate;
    int m_nGlobalNumberOfVoices;
    int m_nGlobalPitchBendRangeUp;
    int m_nGlobalPitchBendRangeDown;
    char m_strGlobalScaleName[64];
    int m_nGlobalScaleIndex;
    int m_nGlobalScaleRootNote;
    int m_nGlobalScaleKeyboardMapping;
    int m_nGlobalKeyboardOctave;
    int m_nMidiInputChannel;
    char m_strMidiInputDevices[256];
    char m_strMidiInputDevicesOff[256];
    bool m_bMidiInputDevicesOffChosen;
    int m_nKeyboardXController;
    int m_nKeyboardYController;
    bool m_bKeyboardMPEEnabled;
    bool m_bKeyboardVelocitySensitivity;
    bool m_bBackgroundAudioEnabled;
    bool m_bRecordingAudioEnabled;
    bool m_bEnableMidiOutput;
    bool m_bMapCC74ToCC1;
    bool m_bMousewheelReversed;
    bool m_bAntiAliasedDrawing;
    bool m_bHideOlderPresets;
    bool m_bBipolarEasyKnobs;
    bool m_bClearBuffersOnPresetLoad;
    bool m_bArpLockToBeat;
    bool m_bArpShortenFirstStep;
    int m_nMidiCCFilterSize;
    int m_nMouseFilterSize;
    char m_strDefaultInterfaceSkin[128];
    char m_strDefaultPresetAuthor[32];
    int m_nVersionCheckType;
    int m_nVersionCheckIntervalDays;
    int m_nLastVersionCheckTime;
    int64_t m_nStartTime;
    int m_nLastCatalogDownloadTime;
    int m_nLastCrashReportDate;
    int m_nSettingsVersion;
    char m_strExpansionsRootFolder[256];
    int16_t m_nNavigationControllerIndex[8];
    int16_t m_nNavigationControllerValue[8];
    int m_nLogLevel;
    int m_nLogStackLevel;
    bool m_bEnableWebServices;
    bool m_bEnableVstPrograms;
    bool m_bModMatrixAutoFiltering;
    bool m_bListboxAutoscroll;
    bool m_bEnableKnobAutoMode;
    bool m_bMouseAsMidiController;
    float m_fMinFilterResonance;
    float m_fMaxFilterResonance;
    int m_nFilterLimiterAttack;
    int m_nFilterLimiterDecay;
    float m_fFilterLimiterTreshold;
    int m_nFilterKeyfollowOffset;
    char m_strDistributor[64];
    float m_fMinEnvelopeDuration;
    float m_fMaxEnvelopeDuration;
    float m_fMaxFilterFrequency;
    int m_nSampleRate;

    // The library the engine asks for presets, banks, skins and tags; its owner's too.
    std::shared_ptr<IEngineLibrary> m_pLibrary;
    CWaveTableManager* m_pWaveTables = nullptr;
    // Sub-folders of the expansions root folder.
    std::vector<std::string> m_ExpansionFolders;

    // The global MIDI mapping table; the count is published after the entry it makes valid.
    std::atomic<int32_t> m_nNumberOfGlobalMidiMappings{0};
    std::atomic<int16_t> m_nGlobalMidiMappingParameter[kMaxGlobalMidiMappings] = {};
    std::atomic<int16_t> m_nGlobalMidiMappingController[kMaxGlobalMidiMappings] = {};
    std::atomic<int16_t> m_nGlobalMidiMappingChannel[kMaxGlobalMidiMappings] = {};
    static char strmidilearnparameters[kMidiParamsStrSize];
    // visit(key, value) for each entry as stored, numbered from 00; false from visit stops.
    template <typename Visit>
    void ForEachStoredGlobalMidiMapping(Visit visit) const;

    // Loaded Scala scales, in load order; owned.
    std::vector<CScalaTuneDefinition*> m_ScaleList;
    std::vector<SRefusedScale> m_RefusedScales;
    bool m_bGlobalScaleMissing = false;

    // Preset vocabulary.
    std::unique_ptr<CMyStringList> m_pPresetCategories;
    std::unique_ptr<CMyStringList> m_pOldPresetCategories;
    std::unique_ptr<CMyStringList> m_pPresetAttributes;
    std::unique_ptr<CMyStringList> m_pPresetStyles;
};
