// The process-wide synthesizer engine: its start-up, channels, settings mirror, tuning scales, preset vocabulary, models and shared tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CLargeBlock.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManagerHost.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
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

// Its folders, configuration object and default preset are CEngineGlobals; what its callers ask
// of it is CEngineInterface, whose methods it implements below (documented there).
class CMidiSynthEngine final : public CSynthTables,
                               public CWaveTableManagerHost,
                               public CEngineGlobals,
                               public CEngineInterface {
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

    // ---- Settings ----

    void LoadSettings() override;
    bool SaveConfig() override;
    void SaveSettings() override;

    void SetA4ReferenceFrequency(short hertz) override;
    short GetA4ReferenceFrequency() const override { return m_nA4ReferenceFrequency; }

    // What the waveform manager asks: a location (GetPath) and the settings object.
    void GetLocation(char* buffer, int maxLength, eSettingTypes kind) const override {
        GetPath(buffer, maxLength, kind);
    }
    CSettings* GetSettingsFile() const override { return m_pSettings; }

    int GetMidiProgramsOption() const override { return m_nMidiProgramsOption; }
    int GetEngineBufferSize() const override { return m_nEngineBufferSize; }
    int GetOfflineEngineBufferSize() const override { return m_nOfflineEngineBufferSize; }
    int GetEngineQuality() const override { return m_nEngineQuality; }
    int GetOfflineEngineQuality() const override { return m_nOfflineEngineQuality; }
    int GetHardwareBufferSize() const override { return m_nHardwareBufferSize; }
    int GetHardwareSampleRate() const override { return m_nHardwareSampleRate; }
    int GetGlobalNumberOfVoices() const override { return m_nGlobalNumberOfVoices; }
    int GetGlobalPitchBendRangeUp() const override { return m_nGlobalPitchBendRangeUp; }
    int GetGlobalPitchBendRangeDown() const override { return m_nGlobalPitchBendRangeDown; }
    const char* GetGlobalScaleName() const override { return m_strGlobalScaleName; }
    int GetGlobalScaleIndex() const override { return m_nGlobalScaleIndex; }
    int GetGlobalScaleRootNote() const override { return m_nGlobalScaleRootNote; }
    int GetGlobalScaleKeyboardMapping() const override { return m_nGlobalScaleKeyboardMapping; }
    int GetGlobalKeyboardOctave() const override { return m_nGlobalKeyboardOctave; }
    int GetMidiInputChannel() const override { return m_nMidiInputChannel; }
    const char* GetMidiInputDevices() const override { return m_strMidiInputDevices; }
    const char* GetMidiInputDevicesOff() const override {
        return m_bMidiInputDevicesOffChosen ? m_strMidiInputDevicesOff : nullptr;
    }
    int GetKeyboardXController() const override { return m_nKeyboardXController; }
    int GetKeyboardYController() const override { return m_nKeyboardYController; }
    bool GetKeyboardMPEEnabled() const override { return m_bKeyboardMPEEnabled; }
    bool GetKeyboardVelocitySensitivity() const override { return m_bKeyboardVelocitySensitivity; }
    bool GetBackgroundAudioEnabled() const override { return m_bBackgroundAudioEnabled; }
    bool GetRecordingAudioEnabled() const override { return m_bRecordingAudioEnabled; }
    bool GetMidiOutputEnabled() const override { return m_bEnableMidiOutput; }
    void SetMidiOutputEnabled(bool enabled) override { m_bEnableMidiOutput = enabled; }
    void SetGlobalNumberOfVoices(int voices) override { m_nGlobalNumberOfVoices = voices; }
    void SetEngineQuality(int quality) override { m_nEngineQuality = quality; }
    void SetEngineBufferSize(int size) override { m_nEngineBufferSize = size; }
    void SetOfflineEngineQuality(int quality) override { m_nOfflineEngineQuality = quality; }
    void SetOfflineEngineBufferSize(int size) override { m_nOfflineEngineBufferSize = size; }
    void SetGlobalScaleIndex(int index) override {
        m_nGlobalScaleIndex = index;
        m_bGlobalScaleMissing = false;
    }
    bool IsGlobalScaleMissing() const override { return m_bGlobalScaleMissing; }
    void SetGlobalScaleKeyboardMapping(int mapping) override { m_nGlobalScaleKeyboardMapping = mapping; }
    void SetGlobalPitchBendRangeUp(int range) override { m_nGlobalPitchBendRangeUp = range; }
    void SetGlobalPitchBendRangeDown(int range) override { m_nGlobalPitchBendRangeDown = range; }
    void SetMidiCCFilterSize(int size) override { m_nMidiCCFilterSize = size; }
    void SetMouseFilterSize(int size) override { m_nMouseFilterSize = size; }
    void SetArpLockToBeat(bool on) override { m_bArpLockToBeat = on; }
    void SetMapCC74ToCC1(bool on) override { m_bMapCC74ToCC1 = on; }
    void SetMidiInputDevices(const char* devices) override;
    void SetMidiInputDevicesOff(const char* devices) override;
    void SetMidiInputChannel(int channel) override { m_nMidiInputChannel = channel; }
    void SetKeyboardMPEEnabled(bool on) override { m_bKeyboardMPEEnabled = on; }
    void SetBackgroundAudioEnabled(bool on) override { m_bBackgroundAudioEnabled = on; }
    void SetRecordingAudioEnabled(bool on) override { m_bRecordingAudioEnabled = on; }
    void SetGlobalKeyboardOctave(int octave) override { m_nGlobalKeyboardOctave = octave; }
    void SetKeyboardXController(int controller) override { m_nKeyboardXController = controller; }
    void SetKeyboardYController(int controller) override { m_nKeyboardYController = controller; }
    void SetKeyboardVelocitySensitivity(bool on) override { m_bKeyboardVelocitySensitivity = on; }
    void SetHardwareBufferSize(int frames) override { m_nHardwareBufferSize = frames; }
    void SetHardwareSampleRate(int hertz) override { m_nHardwareSampleRate = hertz; }
    bool GetMapCC74ToCC1() const override { return m_bMapCC74ToCC1; }
    bool GetMousewheelReversed() const override { return m_bMousewheelReversed; }
    bool GetAntiAliasedDrawing() const override { return m_bAntiAliasedDrawing; }
    bool GetHideOlderPresets() const override { return m_bHideOlderPresets; }
    bool GetBipolarEasyKnobs() const override { return m_bBipolarEasyKnobs; }
    bool GetClearBuffersOnPresetLoad() const override { return m_bClearBuffersOnPresetLoad; }
    bool GetArpLockToBeat() const override { return m_bArpLockToBeat; }
    bool GetArpShortenFirstStep() const override { return m_bArpShortenFirstStep; }
    int GetMidiCCFilterSize() const override { return m_nMidiCCFilterSize; }
    int GetMouseFilterSize() const override { return m_nMouseFilterSize; }
    const char* GetDefaultInterfaceSkin() const override { return m_strDefaultInterfaceSkin; }
    const char* GetDefaultPresetAuthor() const override { return m_strDefaultPresetAuthor; }
    int GetVersionCheckType() const override { return m_nVersionCheckType; }
    int GetVersionCheckIntervalDays() const override { return m_nVersionCheckIntervalDays; }
    int GetLastVersionCheckTime() const override { return m_nLastVersionCheckTime; }
    void SetVersionCheckType(int type) override;
    void SetLastVersionCheckTime(int seconds) override { m_nLastVersionCheckTime = seconds; }
    int64_t GetStartTime() const override { return m_nStartTime; }
    void SetStartTime(int64_t seconds) override { m_nStartTime = seconds; }
    int GetLastCatalogDownloadTime() const override { return m_nLastCatalogDownloadTime; }
    int GetLastCrashReportDate() const override { return m_nLastCrashReportDate; }
    int GetSettingsVersion() const override { return m_nSettingsVersion; }
    void SetSettingsVersion(int version) override { m_nSettingsVersion = version; }
    const char* GetExpansionsRootFolder() const override { return m_strExpansionsRootFolder; }
    int GetNavigationControllerIndex(int command) const override;
    int GetNavigationControllerValue(int command) const override;
    int GetLogLevel() const override { return m_nLogLevel; }
    int GetLogStackLevel() const override { return m_nLogStackLevel; }
    bool GetWebServicesEnabled() const override { return m_bEnableWebServices; }
    bool GetVstProgramsEnabled() const override { return m_bEnableVstPrograms; }
    bool GetModMatrixAutoFiltering() const override { return m_bModMatrixAutoFiltering; }
    bool GetListboxAutoscroll() const override { return m_bListboxAutoscroll; }
    bool GetKnobAutoModeEnabled() const override { return m_bEnableKnobAutoMode; }
    bool GetMouseAsMidiControllerEnabled() const override { return m_bMouseAsMidiController; }
    float GetMinFilterResonance() const override { return m_fMinFilterResonance; }
    float GetMaxFilterResonance() const override { return m_fMaxFilterResonance; }
    int GetFilterLimiterAttack() const override { return m_nFilterLimiterAttack; }
    int GetFilterLimiterDecay() const override { return m_nFilterLimiterDecay; }
    float GetFilterLimiterTreshold() const override { return m_fFilterLimiterTreshold; }
    int GetFilterKeyfollowOffset() const override { return m_nFilterKeyfollowOffset; }
    const char* GetDistributor() const override { return m_strDistributor; }
    float GetMinEnvelopeDuration() const override { return m_fMinEnvelopeDuration; }
    float GetMaxEnvelopeDuration() const override { return m_fMaxEnvelopeDuration; }
    float GetMaxFilterFrequency() const override { return m_fMaxFilterFrequency; }
    int GetPlaybackRate() const override { return m_nSampleRate; }

    // ---- Microtuning ----

    CScalaTuneDefinition* LoadScalaTuneDefinition(const char* path, const char* category,
                                                  eScalaLoadResults* result = nullptr) override;
    // Reads a keyboard-mapping file into a new record, or null with the reason in *result.
    // Entries are checked against a scale's degree count by LoadScalaTuneDefinition.
    static SScalaKeyboardMapping* LoadScalaKeyboardMapping(const char* path, eScalaLoadResults* result = nullptr);
    void LoadScalaTuneDefinitions() override;
    const std::vector<SRefusedScale>& GetRefusedScales() const override { return m_RefusedScales; }
    std::vector<std::string> GetScaleWarnings() const override;
    std::vector<std::string> GetStartUpWarnings() const override;
    int GetScaleIndex(const char* name) const override;
    bool ImportScales(const std::vector<std::string>& files, const char* sourceRoot, const char* scalesFolder,
                      int& firstIndex, std::vector<SRefusedScale>* refused = nullptr) override;
    int GetNumberOfScales() const override { return static_cast<int>(m_ScaleList.size()); }
    CScalaTuneDefinition* GetScale(int index) const override;
    CScalaTuneDefinition* GetGlobalScale() const override;
    void SetGlobalScaleRootNote(int rootNote) override;

    // ---- Preset categories, attributes and styles ----

    void LoadNKSCategories() override;
    void MapPresetCategoryToNKS(char* category, char* attributes, int chunkVersion, int maxLength) override;
    bool AddPresetAttribute(const char* name) override;
    bool AddPresetStyle(const char* name) override;
    CMyStringList* GetPresetCategories() const override { return m_pPresetCategories.get(); }
    CMyStringList* GetOldPresetCategories() const override { return m_pOldPresetCategories.get(); }
    CMyStringList* GetPresetAttributes() const override { return m_pPresetAttributes.get(); }
    CMyStringList* GetPresetStyles() const override { return m_pPresetStyles.get(); }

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

    bool LoadNoiseModels() override;
    bool LoadNoiseModels(const char* path) override;
    // Each appends one analog envelope model; start-up calls them in this order.
    void LoadSubphattyEnvelope();
    void LoadProphet6Envelope();
    void LoadOberheim6Envelope();
    // Resamples n points to count points with smoothing over window points.
    static void InterpolateValues(const float* values, int n, float* out, int count, int window);
    struct SNoiseModel* GetNoiseModel(int index) override;
    struct SNoiseModel* GetHissNoiseModel(int index) override;
    int GetNumberOfNoiseModels() const override { return static_cast<int>(m_noiseModels.size()); }
    int GetNumberOfHissNoiseModels() const override { return static_cast<int>(m_hissNoiseModels.size()); }
    struct SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index) override;
    int GetNumberOfAnalogEnvelopeModels() const override { return static_cast<int>(m_analogEnvelopeModels.size()); }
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
    // The start-up run by the first GetInstance, in its fixed order: folders, migrations, skin
    // list, settings and scales, web service, static tables, catalogue, waveform manager,
    // models, parameter definitions, global MIDI mappings, preset library, rate tables, the
    // worker, the preset scan and a save of the settings. It ends early, with a message, when
    // the definitions are missing or do not load, or the host numbers or the factory presets are
    // missing; silently when there are no installed resources. A cache or log folder it cannot
    // make is told (platform::TellUnmadeFolder) and the start-up goes on without it.
    void StartUp(eHostTypes hostType, short versionMajor, short versionMinor, ePlatformTypes platform, int sampleRate);

    // ---- Start-up operations ----

    // A start-up message: a fixed text followed by a path, at most 255 characters in all.
    static void ShowStartUpMessage(const char* text, const char* path);

    // Leaves the user's banks and archives in the app-group "Presets" folder, which the library
    // lists, and brings back into it those that earlier starts moved into the cache folder's
    // "Presets" (a bank the user has put there since stays; one of other contents but the same
    // name comes back under a free name), then removes that folder when it is empty.
    static void MovePresetBanksToPublicDocumentsFolder();
    // Brings the public online library's files that earlier starts moved into the public
    // documents folder back into the library's folder (kind 29), where the mirror and the
    // preset manager look; a file already there stays, and the library's folder is never the
    // source.
    static void MoveOnlineLibraryToPublicDocumentsFolder();
    int GetNumberOfExpansionFolders() const override { return static_cast<int>(m_ExpansionFolders.size()); }
    const char* GetExpansionFolder(int index) const override;

    CMidiChannel* NewEffect(ePluginFormats format) override;
    void SetPlaybackRate(int sampleRate) override;
    void RemoveMidiChannel(CMidiChannel* channel) override;
    int GetNumberOfChannels() const override { return static_cast<int>(m_Channels.size()); }
    CMidiChannel* GetChannel(int index) const override;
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
    CTarvexWorkerThread* GetWorkerThread() override { return &m_WorkerThread; }

    // The library the engine runs with (null for none): its start-up asks it to make the web
    // service, the catalogue, the waveform manager and the preset library in that order, and its
    // teardown to free them.
    IEngineLibrary* Library() const override { return m_pLibrary.get(); }
    CWaveTableManager* GetWaveTables() const override { return m_pWaveTables; }
    void SetWaveTables(CWaveTableManager* manager) override { m_pWaveTables = manager; }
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

    int LoadGlobalMidiMappings() override;
    void AddGlobalMidiMapping(int parameterIndex, int controller, int channel) override;
    void RemoveGlobalMidiMapping(int parameterIndex) override;
    void SaveGlobalMidiMappings() override;
    void ClearGlobalMidiMappings() override;
    const char* GetMidiParamsStr() override;
    int GetNumberOfGlobalMidiMappings() const override {
        return m_nNumberOfGlobalMidiMappings.load(std::memory_order_acquire);
    }
    bool GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter, int16_t* channel) const override;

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
