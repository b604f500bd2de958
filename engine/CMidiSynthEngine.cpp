// The process-wide synthesizer engine: its folders and files, its configuration, tuning scales,
// preset vocabulary and shared tables.
#include "engine/CMidiSynthEngine.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/CScalaTuneDefinition.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyStringList.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CSettings.h"
#include "foundation/CSortable.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/CUIHelpers.h"

CSettings* CMidiSynthEngine::m_pSettings = nullptr;
char CMidiSynthEngine::m_strRootFolder[512] = "";
char CMidiSynthEngine::AllDocumentsFolder[512] = "";
char CMidiSynthEngine::UserDocumentsFolder[512] = "";
char CMidiSynthEngine::m_strDefaultPreset[256] = "";
int CMidiSynthEngine::m_nMouseXController = 29;
int CMidiSynthEngine::m_nMouseYController = 30;

namespace {

// The device platform behind GetMaxPolyphony; -1 until first asked.
std::atomic<int> g_nCachedPlatform{-1};

// A folder that a platform query writes into a buffer.
std::string QueryFolder(void (*query)(char*, int)) {
    char folder[512];
    folder[0] = '\0';
    query(folder, sizeof(folder));
    return folder;
}

// The value of a setting that overrides a location, or null when it is absent or "Default".
const char* LocationOverride(const char* key) {
    if (CMidiSynthEngine::m_pSettings == nullptr) return nullptr;
    const char* value = CMidiSynthEngine::m_pSettings->GetSetting(key);
    if (value == nullptr || strcmp(value, "Default") == 0) return nullptr;
    return value;
}

}  // namespace

CMidiSynthEngine::CMidiSynthEngine()
    : m_nA4ReferenceFrequency(440),
      m_nMidiProgramsOption(1),
      m_nEngineBufferSize(2),
      m_nOfflineEngineBufferSize(2),
      m_nEngineQuality(0),
      m_nOfflineEngineQuality(0),
      m_nHardwareBufferSize(512),
      m_nHardwareSampleRate(44100),
      m_nGlobalNumberOfVoices(0),
      m_nGlobalPitchBendRangeUp(0),
      m_nGlobalPitchBendRangeDown(0),
      m_nGlobalScaleIndex(1),
      m_nGlobalScaleRootNote(60),
      m_nGlobalScaleKeyboardMapping(1),
      m_nGlobalKeyboardOctave(2),
      m_nMidiInputChannel(16),
      m_nKeyboardXController(3),
      m_nKeyboardYController(0),
      m_bKeyboardMPEEnabled(true),
      m_bKeyboardVelocitySensitivity(true),
      m_bBackgroundAudioEnabled(true),
      m_bRecordingAudioEnabled(false),
      m_bEnableMidiOutput(false),
      m_bMapCC74ToCC1(true),
      m_bMousewheelReversed(false),
      m_bAntiAliasedDrawing(true),
      m_bHideOlderPresets(false),
      m_bBipolarEasyKnobs(true),
      m_bClearBuffersOnPresetLoad(true),
      m_bArpLockToBeat(false),
      m_bArpShortenFirstStep(false),
      m_nMidiCCFilterSize(9),
      m_nMouseFilterSize(9),
      m_nVersionCheckType(-1),
      m_nVersionCheckIntervalDays(7),
      m_nLastVersionCheckTime(0),
      m_nStartTime(static_cast<int64_t>(time(nullptr))),
      m_nLastCatalogDownloadTime(0),
      m_nLastCrashReportDate(0),
      m_nSettingsVersion(264009),
      m_nLogLevel(4),
      m_nLogStackLevel(3),
      m_bEnableWebServices(true),
      m_bEnableVstPrograms(false),
      m_bModMatrixAutoFiltering(false),
      m_bListboxAutoscroll(false),
      m_bEnableKnobAutoMode(false),
      m_bMouseAsMidiController(false),
      m_fMinFilterResonance(0.5f),
      m_fMaxFilterResonance(100.0f),
      m_nFilterLimiterAttack(0),
      m_nFilterLimiterDecay(64),
      m_fFilterLimiterTreshold(0.5f),
      m_nFilterKeyfollowOffset(32),
      m_fMinEnvelopeDuration(1.0f),
      m_fMaxEnvelopeDuration(11000.0f),
      m_fMaxFilterFrequency(20000.0f),
      // The start-up rate replaces this; until then the default hardware rate stands.
      m_nSampleRate(44100),
      m_pPresetCategories(new CMyStringList()),
      m_pOldPresetCategories(new CMyStringList()),
      m_pPresetAttributes(new CMyStringList()),
      m_pPresetStyles(new CMyStringList()) {
    CStringHelpers::CopyBounded(m_strGlobalScaleName, "Chromatic", sizeof(m_strGlobalScaleName) - 1);
    CStringHelpers::CopyBounded(m_strMidiInputDevices, kAllMidiInputDevices, sizeof(m_strMidiInputDevices) - 1);
    m_strMidiInputDevicesOff[0] = '\0';
    m_bMidiInputDevicesOffChosen = false;
    CStringHelpers::CopyBounded(m_strDefaultInterfaceSkin, "Quorvaline Blue", sizeof(m_strDefaultInterfaceSkin) - 1);
    CStringHelpers::CopyBounded(m_strDefaultPresetAuthor, "AppStore User", sizeof(m_strDefaultPresetAuthor) - 1);
    CStringHelpers::CopyBounded(m_strDistributor, "Dravo", sizeof(m_strDistributor) - 1);
    m_strExpansionsRootFolder[0] = '\0';
    for (int i = 0; i < 8; ++i) {
        m_nNavigationControllerIndex[i] = 101;
        m_nNavigationControllerValue[i] = static_cast<int16_t>(i + 1);
    }
}

CMidiSynthEngine::~CMidiSynthEngine() {
    for (CScalaTuneDefinition* scale : m_ScaleList) delete scale;
    m_ScaleList.clear();
    // The engine owns the configuration object; a later engine opens it again.
    delete m_pSettings;
    m_pSettings = nullptr;
}

// ---- Locations ----

void CMidiSynthEngine::GetPath(char* buffer, int maxLength, eSettingTypes kind) {
    assert(maxLength < 512 && "nMaxLen < 512");
    if (buffer == nullptr || maxLength < 0) return;

    const std::string root = m_strRootFolder;
    std::string path;
    switch (static_cast<int>(kind)) {
        case 0: {
            const char* folder = LocationOverride("Plug-in Presets Folder");
            path = folder ? std::string(folder) : root + "/Presets";
            break;
        }
        case 1: path = root + "/Midi Links Presets"; break;
        case 2: path = root + "/Scales"; break;
        case 3: path = QueryFolder(CFileHelpers::GetPublicDocumentsFolder) + "/Keyboard Shortcut Presets"; break;
        case 4: path = root + "/Easy Parameter Presets"; break;
        case 5: {
            const char* bank = LocationOverride("Midi Program Bank");
            path = bank ? std::string(bank) : root + "/Midi Programs/TarvexDefaultBank.bnk";
            break;
        }
        case 6: path = root + "/Config/MirovelIosConfig.txt"; break;
        case 7: path = std::string(AllDocumentsFolder) + "/Logs/TarvexLog.txt"; break;
        case 8: {
            const char* folder = LocationOverride("Plug-in Presets Folder");
            path = (folder ? std::string(folder) : root) + "/Partial Presets";
            break;
        }
        case 9: path = root + "/Logs/TarvexLastPreset.tvpr"; break;
        case 10: path = root; break;
        case 11: path = root + "/OtherResources"; break;
        case 12: path = root + "/OtherResources/FactoryWaveforms"; break;
        case 13:
        case 16: path = std::string(AllDocumentsFolder) + "/WaveformCache"; break;
        case 14:
        case 17: path = std::string(AllDocumentsFolder) + "/WavetableCache"; break;
        case 15: path = root + "/OtherResources/UserWaveforms"; break;
        case 20: {
            const char* folder = m_pSettings ? m_pSettings->GetSetting("Expansions Root Folder") : nullptr;
            path = folder ? folder : "";
            break;
        }
        case 21: path = QueryFolder(CFileHelpers::GetPublicDocumentsFolder); break;
        case 22: path = QueryFolder(CFileHelpers::GetAppGroupDocumentsFolder); break;
        case 23: path = UserConfigFileIn(UserDocumentsFolder); break;
        case 24: path = QueryFolder(CFileHelpers::GetTempFolder) + "/Downloads"; break;
        case 25:
        case 31: path = QueryFolder(CFileHelpers::GetUserLibraryFolder); break;
        case 27: path = QueryFolder(CFileHelpers::GetAppGroupDocumentsFolder) + "/Partial Presets"; break;
        case 28:
        case 30: path = QueryFolder(CFileHelpers::GetAppGroupDocumentsFolder) + "/CloudSync"; break;
        case 29: path = QueryFolder(CFileHelpers::GetAppGroupDocumentsFolder) + "/OnlineLibrary"; break;
        default: return;  // 18, 19, 26 and above 31: the buffer stays as it was
    }
    CStringHelpers::CopyBounded(buffer, path.c_str(), static_cast<size_t>(maxLength));
}

std::string CMidiSynthEngine::UserConfigFileIn(const char* documents) {
    return std::string(documents) + "/Config/MirovelIosConfig.txt";
}

std::string CMidiSynthEngine::DescribeUserFolders() {
    char group[512] = "";
    GetPath(group, 511, eSettingAppGroupFolder);
    // Before the start-up names the user's documents folder it is the app group's, which the
    // start-up takes.
    const std::string config = UserConfigFileIn(UserDocumentsFolder[0] != '\0' ? UserDocumentsFolder : group);
    const std::string root = group;
    return "Your own files go in the user folders (made at the first start):\n"
           "  scales     " +
           root +
           "/Scales\n"
           "             Scala scales NAME.scl, each with an optional keyboard mapping NAME.kbm\n"
           "             beside it, loaded after the installed scales\n"
           "  waveforms  " +
           root +
           "/Waveforms\n"
           "             single-cycle waveforms as WAV files\n"
           "  presets    " +
           root +
           "/Presets\n"
           "             preset files (NAME.tvpr), listed with the factory library\n"
           "The scale that plays, in offline renders too, is the one the setting\n"
           "\"Global Scale Definition\" names (a scale file's name without \".scl\"; \"Chromatic\" by\n"
           "default), beside \"Global Scale Root Note\" and \"Global Scale Keyboard Mapping\", in\n"
           "  " +
           config +
           "\n"
           "A scale file that is refused is told with its reason.\n";
}

void CMidiSynthEngine::ReadPathsFromFile() {
    char folder[256];
    if (CUIHelpers::GetDllPath(folder, sizeof(folder)))
        CStringHelpers::CopyBounded(m_strRootFolder, folder, sizeof(m_strRootFolder) - 1);
    else
        m_strRootFolder[0] = '\0';
}

// ---- Small accessors tied to settings ----

void CMidiSynthEngine::SetA4ReferenceFrequency(short hertz) {
    m_nA4ReferenceFrequency = hertz;
    // 768 tuning units per octave; the divisor is ln 2 as the stored files were made with it.
    // A reference of 0 Hz or less has no logarithm and leaves the tuning untouched by it.
    if (hertz > 0)
        m_globalTuneCents = static_cast<int32_t>(768.0 * std::log(hertz / 440.0) / 0.6931471824645996);
    else
        m_globalTuneCents = 0;
}

void CMidiSynthEngine::SetVersionCheckType(int type) {
    m_nVersionCheckType = type;
    m_nVersionCheckIntervalDays = type == 1 ? 1 : (type == 0 ? 0 : 7);
}

void CMidiSynthEngine::SetMidiInputDevices(const char* devices) {
    if (devices != nullptr)
        CStringHelpers::CopyBounded(m_strMidiInputDevices, devices, sizeof(m_strMidiInputDevices) - 1);
}

void CMidiSynthEngine::SetMidiInputDevicesOff(const char* devices) {
    CStringHelpers::CopyBounded(m_strMidiInputDevicesOff, devices != nullptr ? devices : "",
                                sizeof(m_strMidiInputDevicesOff) - 1);
    m_bMidiInputDevicesOffChosen = true;
}

void CMidiSynthEngine::SetDefaultPreset(const char* name) { snprintf(m_strDefaultPreset, 64, "%s", name ? name : ""); }

void CMidiSynthEngine::GetDefaultPreset(char* out) {
    if (out == nullptr) return;
    CStringHelpers::CopyBounded(out, m_strDefaultPreset, 63);
}

int CMidiSynthEngine::GetMaxPolyphony() {
    int platform = g_nCachedPlatform.load(std::memory_order_acquire);
    if (platform < 0) {
        platform = static_cast<int>(CCommonHelpers::GetOSPlatform());
        g_nCachedPlatform.store(platform, std::memory_order_release);
    }
    return CPresetEngineServices::MaxPolyphonyOfPlatform(platform);
}

void CMidiSynthEngine::ForgetCachedPlatform() { g_nCachedPlatform.store(-1, std::memory_order_release); }

int CMidiSynthEngine::GetNavigationControllerIndex(int command) const {
    return (command >= 0 && command < 8) ? m_nNavigationControllerIndex[command] : 0;
}

int CMidiSynthEngine::GetNavigationControllerValue(int command) const {
    return (command >= 0 && command < 8) ? m_nNavigationControllerValue[command] : 0;
}

float CMidiSynthEngine::CalculateEnvelopeDurations() {
    return CalculateEnvelopeDurations(GetPlaybackRate(), GetMinEnvelopeDuration(), GetMaxEnvelopeDuration());
}

void CMidiSynthEngine::CalculateFilterTables() {
    CalculateFilterTables(GetPlaybackRate(), GetMaxFilterFrequency(), GetMinFilterResonance(), GetMaxFilterResonance(),
                          GetFilterKeyfollowOffset());
}
