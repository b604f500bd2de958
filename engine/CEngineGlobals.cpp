// The engine's process-wide values: its folders and locations, the configuration object, the
// default preset and the device's polyphony.
#include "engine/CEngineGlobals.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/CUIHelpers.h"

// Holds the storage behind the engine's static values and turns a location kind into a path.
// GetPath starts from one of three root buffers or from a folder asked of the platform, lets a
// setting replace some locations, builds the result as a string and copies it bounded to the
// caller. The roots start empty, so ReadPathsFromFile has to run before the kinds under
// m_strRootFolder give more than a bare tail such as "/Scales". The default preset name and the
// cached device platform are kept apart from the paths.
CSettings* CEngineGlobals::m_pSettings = nullptr;
char CEngineGlobals::m_strRootFolder[512] = "";
char CEngineGlobals::AllDocumentsFolder[512] = "";
char CEngineGlobals::UserDocumentsFolder[512] = "";
char CEngineGlobals::m_strDefaultPreset[256] = "";
int CEngineGlobals::m_nMouseXController = 29;
int CEngineGlobals::m_nMouseYController = 30;
int16_t CEngineGlobals::m_nBeatsPerMinuteTempo = 0;

namespace {

// The device platform behind GetMaxPolyphony; -1 until first asked.
std::atomic<int> g_nCachedPlatform{-1};

// A folder that a platform query writes into a buffer.
std::string QueryFolder(void (*query)(char*, int)) {
    char folder[512];
    // A query that writes nothing then yields an empty string instead of uninitialised bytes.
    folder[0] = '\0';
    query(folder, sizeof(folder));
    return folder;
}

// The value of a setting that overrides a location, or null when it is absent or "Default".
const char* LocationOverride(const char* key) {
    // Without a settings object the built-in locations still work.
    if (CEngineGlobals::m_pSettings == nullptr) return nullptr;
    const char* value = CEngineGlobals::m_pSettings->GetSetting(key);
    // The match is exact and case-sensitive; an empty value is not "Default" and counts as an
    // override.
    if (value == nullptr || strcmp(value, "Default") == 0) return nullptr;
    return value;
}

}  // namespace

// ---- Locations ----

void CEngineGlobals::GetPath(char* buffer, int maxLength, eSettingTypes kind) {
    // 511 is the largest length that passes, which leaves room for the end mark in a 512-byte
    // buffer.
    assert(maxLength < 512 && "nMaxLen < 512");
    if (buffer == nullptr || maxLength < 0) return;

    const std::string root = m_strRootFolder;
    std::string path;
    switch (static_cast<int>(kind)) {
        case 0: {
            // The override replaces the whole path here, "/Presets" included.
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
            // The same setting as kind 0, but here it replaces only the root: with the value "/X",
            // kind 0 gives "/X" and this kind "/X/Partial Presets".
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
            // Read without LocationOverride, since there is no built-in folder to fall back to: an
            // absent setting gives an empty path, which is still copied out, and "Default" would
            // come back as plain text.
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
        // Returning, not breaking, skips the copy below, which would otherwise overwrite the
        // buffer with an empty path.
        default: return;  // 18, 19, 26 and above 31: the buffer stays as it was
    }
    CStringHelpers::CopyBounded(buffer, path.c_str(), static_cast<size_t>(maxLength));
}

std::string CEngineGlobals::GetPath(eSettingTypes kind) {
    // Starts empty because GetPath leaves the buffer alone for kinds it does not know.
    char buffer[512] = "";
    GetPath(buffer, 511, kind);
    return buffer;
}

// Shared by kind 23 and the help text, so that both name the same file.
std::string CEngineGlobals::UserConfigFileIn(const char* documents) {
    return std::string(documents) + "/Config/MirovelIosConfig.txt";
}

std::string CEngineGlobals::DescribeUserFolders() {
    char group[512] = "";
    GetPath(group, 511, eSettingAppGroupFolder);
    // Before the start-up names the user's documents folder it is the app group's, which the
    // start-up takes.
    const std::string config = UserConfigFileIn(UserDocumentsFolder[0] != '\0' ? UserDocumentsFolder : group);
    // The three folder lines use the app group's folder even when UserDocumentsFolder is set: with
    // "/G" and "/U" the text shows "/G/Scales" but "/U/Config/MirovelIosConfig.txt".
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

// Asks the platform helper for the folder and reads no file itself. The local buffer limits the
// root to 255 characters, and a failed query clears an earlier root.
void CEngineGlobals::ReadPathsFromFile() {
    char folder[256];
    if (CUIHelpers::GetDllPath(folder, sizeof(folder)))
        CStringHelpers::CopyBounded(m_strRootFolder, folder, sizeof(m_strRootFolder) - 1);
    else
        m_strRootFolder[0] = '\0';
}

// Keeps at most 63 characters although the array is larger, matching the 64 bytes that callers of
// GetDefaultPreset provide; raise both limits together. Null clears the name.
void CEngineGlobals::SetDefaultPreset(const char* name) { snprintf(m_strDefaultPreset, 64, "%s", name ? name : ""); }

void CEngineGlobals::GetDefaultPreset(char* out) {
    if (out == nullptr) return;
    CStringHelpers::CopyBounded(out, m_strDefaultPreset, 63);
}

// Caches the platform, not the voice count, which is looked up on each call. There is no lock:
// threads that both find -1 each ask the platform and store their answer.
int CEngineGlobals::GetMaxPolyphony() {
    int platform = g_nCachedPlatform.load(std::memory_order_acquire);
    if (platform < 0) {
        platform = static_cast<int>(CCommonHelpers::GetOSPlatform());
        g_nCachedPlatform.store(platform, std::memory_order_release);
    }
    return CPresetEngineServices::MaxPolyphonyOfPlatform(platform);
}

void CEngineGlobals::ForgetCachedPlatform() { g_nCachedPlatform.store(-1, std::memory_order_release); }
