// The engine's process-wide values: its folders and locations, the configuration object, the default preset and the device's polyphony.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/eSettingTypes.h"

class CSettings;

// The engine derives it (CMidiSynthEngine::GetPath is this GetPath), so that the library, the
// editor, hosts and tools that only ask for a folder, the settings or the default preset reach
// them without the engine's class.
class CEngineGlobals {
public:
    // ---- Locations ----

    // Writes the location of kind into buffer (at most maxLength characters plus the end
    // mark; maxLength must be below 512). Kinds 18, 19, 26 and above 31 leave the buffer
    // unchanged. Nothing is created on disk. Kinds 0, 5, 8 and 20 read the settings.
    static void GetPath(char* buffer, int maxLength, eSettingTypes kind);
    // The same location as a string (511 characters at most); empty for the kinds above.
    static std::string GetPath(eSettingTypes kind);
    // The user's folders for scales, waveforms and presets and the configuration file whose
    // "Global Scale Definition" picks the scale, as lines of a program's help text.
    static std::string DescribeUserFolders();
    // m_strRootFolder := the folder of the installed resource bundle (empty when missing).
    static void ReadPathsFromFile();

    // ---- Default preset and polyphony ----

    static void SetDefaultPreset(const char* name);
    // out holds at least 64 bytes.
    static void GetDefaultPreset(char* out);

    // 32, 16 or 8 voices by device platform; the platform is asked once.
    static int GetMaxPolyphony();
    // Forgets the cached platform so that the next GetMaxPolyphony asks again (for tests that
    // change the device model).
    static void ForgetCachedPlatform();

    // ---- Process-wide values ----

    static CSettings* GetSettings() { return m_pSettings; }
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
    // The tempo the engine was built with (120); the app's editor starts from it.
    static int16_t GetBeatsPerMinuteTempo() { return m_nBeatsPerMinuteTempo; }
    static int16_t m_nBeatsPerMinuteTempo;

protected:
    // The user's configuration file below a documents folder.
    static std::string UserConfigFileIn(const char* documents);
};
