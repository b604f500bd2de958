// The engine's settings: load rules and clamps, device limits, saved forms, defaults, the user's copy, damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CSettings.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::EngineTest;

class SettingsTest : public EngineTest {
protected:
    // The saved value of a key in the user's file ("<absent>" when the key is not written).
    std::string SavedValue(const std::string& key) {
        std::string file = testsupport::ReadTextFile(UserConfigPath());
        // The line break before the key and the equals sign after it make the match exact. "Engine
        // Quality" does not match inside "Offline Engine Quality=", nor "Global Pitch Bend Range"
        // the line for "Down". An empty value gives "", which differs from "<absent>".
        std::string marker = "\r\n" + key + "=";
        size_t at = file.find(marker);
        if (at == std::string::npos) return "<absent>";
        at += marker.size();
        // On a last line without a line break, find gives npos and the count becomes very large;
        // substr then stops at the end of the text.
        return file.substr(at, file.find("\r\n", at) - at);
    }
};

TEST_F(SettingsTest, LoadRulesAndClamps) {
    platform::SetDeviceModel("iPad");
    // The tune results fit 768 steps to the octave, not 1200: 460 Hz gives 49.3, cut to 49, and
    // 419 is first raised to 420, which gives -51.5, cut to -51. Pitch bend ranges are held one
    // higher than written, because 0 means "Preset"; the range also serves for the downward bend
    // unless that has its own line. The yes/no texts are case-sensitive, while "PRESET" is
    // accepted in capitals.
    const struct {
        const char* line;
        // Some readers pack two getters into one number: days * 10000 + time gives 11234 for 1 day
        // and time 1234. With check type 0 the sum is 0, so the stored time is dropped as well.
        std::function<int(CMidiSynthEngine&)> read;
        int expected;
    } cases[] = {
        {"A4 Reference Frequency=419", [](CMidiSynthEngine& e) { return e.GetA4ReferenceFrequency(); }, 420},
        {"A4 Reference Frequency=461", [](CMidiSynthEngine& e) { return e.GetA4ReferenceFrequency(); }, 460},
        {"A4 Reference Frequency=460", [](CMidiSynthEngine&) { return CMidiSynthEngine::GetGlobalTuneCents(); }, 49},
        {"A4 Reference Frequency=419", [](CMidiSynthEngine&) { return CMidiSynthEngine::GetGlobalTuneCents(); }, -51},
        {"A4 Reference Frequency=440", [](CMidiSynthEngine&) { return CMidiSynthEngine::GetGlobalTuneCents(); }, 0},
        {"Engine Buffer Size=-3", [](CMidiSynthEngine& e) { return e.GetEngineBufferSize(); }, 1},
        {"Engine Buffer Size=7", [](CMidiSynthEngine& e) { return e.GetEngineBufferSize(); }, 4},
        {"Engine Buffer Size=0", [](CMidiSynthEngine& e) { return e.GetEngineBufferSize(); }, 0},
        {"Offline Engine Buffer Size=-1", [](CMidiSynthEngine& e) { return e.GetOfflineEngineBufferSize(); }, 1},
        {"Offline Engine Buffer Size=9", [](CMidiSynthEngine& e) { return e.GetOfflineEngineBufferSize(); }, 4},
        {"Engine Quality=-3", [](CMidiSynthEngine& e) { return e.GetEngineQuality(); }, 0},
        {"Engine Quality=5", [](CMidiSynthEngine& e) { return e.GetEngineQuality(); }, 4},
        {"Offline Engine Quality=-3", [](CMidiSynthEngine& e) { return e.GetOfflineEngineQuality(); }, 0},
        {"Global Scale Root Note=10", [](CMidiSynthEngine& e) { return e.GetGlobalScaleRootNote(); }, 24},
        {"Global Scale Root Note=100", [](CMidiSynthEngine& e) { return e.GetGlobalScaleRootNote(); }, 72},
        {"Global Scale Root Note=", [](CMidiSynthEngine& e) { return e.GetGlobalScaleRootNote(); }, 60},
        {"Global Scale Keyboard Mapping=0", [](CMidiSynthEngine& e) { return e.GetGlobalScaleKeyboardMapping(); }, 0},
        {"Global Pitch Bend Range=12", [](CMidiSynthEngine& e) { return e.GetGlobalPitchBendRangeUp(); }, 13},
        {"Global Pitch Bend Range=12", [](CMidiSynthEngine& e) { return e.GetGlobalPitchBendRangeDown(); }, 13},
        {"Global Pitch Bend Range=preset", [](CMidiSynthEngine& e) { return e.GetGlobalPitchBendRangeUp(); }, 0},
        {"Global Pitch Bend Range=2\r\nGlobal Pitch Bend Range Down=PRESET",
         [](CMidiSynthEngine& e) { return e.GetGlobalPitchBendRangeDown() * 100 + e.GetGlobalPitchBendRangeUp(); }, 3},
        {"Enable MIDI Output=yes", [](CMidiSynthEngine& e) { return int(e.GetMidiOutputEnabled()); }, 0},
        {"Enable Mouse As Midi Controller=yes",
         [](CMidiSynthEngine& e) { return int(e.GetMouseAsMidiControllerEnabled()); }, 0},
        {"Map CC74 to CC1=no", [](CMidiSynthEngine& e) { return int(e.GetMapCC74ToCC1()); }, 0},
        {"Keyboard MPE Enabled=true", [](CMidiSynthEngine& e) { return int(e.GetKeyboardMPEEnabled()); }, 1},
        {"Keyboard MPE Enabled=Yes", [](CMidiSynthEngine& e) { return int(e.GetKeyboardMPEEnabled()); }, 0},
        {"MIDI Programs Options=Use CC32", [](CMidiSynthEngine& e) { return e.GetMidiProgramsOption(); }, 2},
        {"MIDI Programs Options=Disabled", [](CMidiSynthEngine& e) { return e.GetMidiProgramsOption(); }, 0},
        {"MIDI Programs Options=Use CC7", [](CMidiSynthEngine& e) { return e.GetMidiProgramsOption(); }, 1},
        {"Version Check Type=0\r\nLast Version Check Time=1234",
         [](CMidiSynthEngine& e) { return e.GetVersionCheckIntervalDays() * 10000 + e.GetLastVersionCheckTime(); }, 0},
        {"Version Check Type=1\r\nLast Version Check Time=1234",
         [](CMidiSynthEngine& e) { return e.GetVersionCheckIntervalDays() * 10000 + e.GetLastVersionCheckTime(); },
         11234},
        {"Version Check Type=2", [](CMidiSynthEngine& e) { return e.GetVersionCheckIntervalDays(); }, 7},
        {"Version Check Type=5", [](CMidiSynthEngine& e) { return e.GetVersionCheckIntervalDays(); }, 7},
        {"Last Version Number=154003", [](CMidiSynthEngine& e) { return e.GetSettingsVersion(); }, 154003},
        {"Log Level=Error", [](CMidiSynthEngine& e) { return e.GetLogLevel(); }, 3},
        {"Log Level=Message", [](CMidiSynthEngine& e) { return e.GetLogLevel(); }, 0},
        {"Log Level=Verbose", [](CMidiSynthEngine& e) { return e.GetLogLevel(); }, 4},
        {"Next Author Controller Value=64", [](CMidiSynthEngine& e) { return e.GetNavigationControllerValue(7); }, 64},
        {"Engine Quality=abc", [](CMidiSynthEngine& e) { return e.GetEngineQuality(); }, 0},
        // Resonance bounds the filter tables cannot use fall back to their defaults.
        {"Min Filter Resonance=0", [](CMidiSynthEngine& e) { return int(e.GetMinFilterResonance() * 100); }, 50},
        {"Max Filter Resonance=-5", [](CMidiSynthEngine& e) { return int(e.GetMaxFilterResonance()); }, 200},
        {"Min Filter Resonance=1.0", [](CMidiSynthEngine& e) { return int(e.GetMinFilterResonance() * 100); }, 100},
        {"Filter Keyfollow Offset=40", [](CMidiSynthEngine& e) { return e.GetFilterKeyfollowOffset(); }, 40},
    };
    for (const auto& c : cases) {
        // A new engine for each case is needed because a second load into existing settings
        // changes nothing.
        RebuildEngine();
        LoadWith(std::string(c.line) + "\r\n");
        EXPECT_EQ(c.expected, c.read(Engine())) << c.line;
    }
}

TEST_F(SettingsTest, VoicesAreLimitedByTheDevice) {
    // The limit is 5 on the iPad and 3 on the iPhone. A configured 0 stays 0, a negative count
    // becomes 0, and values up to the limit pass unchanged.
    const struct {
        const char* device;
        int configured;
        int expected;
    } cases[] = {
        {"iPad", 9, 5}, {"iPhone", 9, 3}, {"iPad", 0, 0},   {"iPhone", 0, 0},
        {"iPad", 1, 1}, {"iPad", 4, 4},   {"iPhone", 2, 2}, {"iPad", -2, 0},
    };
    for (const auto& c : cases) {
        platform::SetDeviceModel(c.device);
        // The device answer is cached, so it must be dropped after the model changes and before
        // the load; otherwise the limit of an earlier device would still apply.
        CMidiSynthEngine::ForgetCachedPlatform();
        RebuildEngine();
        LoadWith("Global Number of Voices=" + std::to_string(c.configured) + "\r\n");
        EXPECT_EQ(c.expected, Engine().GetGlobalNumberOfVoices()) << c.device << " " << c.configured;
    }
}

TEST_F(SettingsTest, MaxPolyphonyByDeviceIsAskedOnce) {
    platform::SetDeviceModel("iPad Pro");
    CMidiSynthEngine::ForgetCachedPlatform();
    EXPECT_EQ(16, CMidiSynthEngine::GetMaxPolyphony());
    platform::SetDeviceModel("iPhone");
    // Without the call that forgets the cache, a changed device has no effect on the limit.
    EXPECT_EQ(16, CMidiSynthEngine::GetMaxPolyphony());  // cached
    CMidiSynthEngine::ForgetCachedPlatform();
    EXPECT_EQ(8, CMidiSynthEngine::GetMaxPolyphony());
}

TEST_F(SettingsTest, A4ReferenceSetterIsNotClamped) {
    // Loading limits this value to 420 through 460, but the setter takes what it is given. One
    // octave up gives 767, and one octave down the same with a minus sign, since the fraction is
    // cut towards zero.
    Engine().SetA4ReferenceFrequency(880);
    EXPECT_EQ(880, Engine().GetA4ReferenceFrequency());
    EXPECT_EQ(767, CMidiSynthEngine::GetGlobalTuneCents());
    Engine().SetA4ReferenceFrequency(220);
    EXPECT_EQ(-767, CMidiSynthEngine::GetGlobalTuneCents());
    // Zero has no logarithm; the tuning is then 0 instead of an undefined result.
    Engine().SetA4ReferenceFrequency(0);
    EXPECT_EQ(0, CMidiSynthEngine::GetGlobalTuneCents());
}

TEST_F(SettingsTest, SavedFormsOfConvertedValues) {
    // Several of these are held in another form and must be turned back on saving: the range "12"
    // is held as 13 and written as "12". Clamped or renamed values are saved in their new form, so
    // 300 becomes "420" and the level "Message" becomes "All".
    LoadWith(
        "Global Pitch Bend Range=12\r\n"
        "Global Pitch Bend Range Down=preset\r\n"
        "MIDI Programs Options=Use CC32\r\n"
        "Enable MIDI Output=yes\r\n"
        "Default Interface Skin=Quorvaline Skin\r\n"
        "A4 Reference Frequency=300\r\n"
        "Log Level=Message\r\n"
        "MIDI Input Devices=Network Session 1,USB Keys\r\n"
        "Global Scale Definition=Preset\r\n");
    EXPECT_STREQ("Quorvaline Blue", Engine().GetDefaultInterfaceSkin());
    EXPECT_STREQ("Network Session 1,USB Keys", Engine().GetMidiInputDevices());
    // Loading "yes" leaves MIDI output off, so it takes the setter to get "yes" into the saved
    // file.
    Engine().SetMidiOutputEnabled(true);
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_EQ("12", SavedValue("Global Pitch Bend Range"));
    EXPECT_EQ("Preset", SavedValue("Global Pitch Bend Range Down"));
    EXPECT_EQ("Use CC32", SavedValue("MIDI Programs Options"));
    EXPECT_EQ("yes", SavedValue("Enable MIDI Output"));
    EXPECT_EQ("Quorvaline Blue", SavedValue("Default Interface Skin"));
    EXPECT_EQ("420", SavedValue("A4 Reference Frequency"));
    EXPECT_EQ("All", SavedValue("Log Level"));
    EXPECT_EQ("Network Session 1,USB Keys", SavedValue("MIDI Input Devices"));
    EXPECT_EQ("Preset", SavedValue("Global Scale Definition"));

    // Reading the saved file back gives the same values; MIDI output starts off again.
    RebuildEngine();
    Engine().LoadSettings();
    EXPECT_EQ(13, Engine().GetGlobalPitchBendRangeUp());
    EXPECT_EQ(0, Engine().GetGlobalPitchBendRangeDown());
    EXPECT_EQ(2, Engine().GetMidiProgramsOption());
    EXPECT_EQ(0, Engine().GetLogLevel());
    // The file just read says "yes", yet the output stays off until it is switched on again.
    EXPECT_FALSE(Engine().GetMidiOutputEnabled());
    EXPECT_STREQ("Network Session 1,USB Keys", Engine().GetMidiInputDevices());
}

// The old default names a device this system never lists: stored before any choice of the
// user's, it means every source; once the switched-off list is stored, both are kept as written.
TEST_F(SettingsTest, MidiInputDevicesOfTheOldDefaultMeanEverySourceUntilTheUserChose) {
    // A null off means that the file has no switched-off list, and an empty string that the list
    // is stored but empty. The engine has to keep the two apart, since the second counts as a
    // choice by the user.
    struct SCase {
        const char* lines;
        const char* devices;
        const char* off;
    } cases[] = {
        {"MIDI Input Devices=Network Session 1\r\n", "All Sources", nullptr},
        {"MIDI Input Devices=Keys%\r\n", "Keys%", nullptr},
        {"MIDI Input Devices=Network Session 1\r\nMIDI Input Devices Off=Pads%\r\n", "Network Session 1", "Pads%"},
        {"MIDI Input Devices=Keys%\r\nMIDI Input Devices Off=\r\n", "Keys%", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.lines);
        RebuildEngine();
        LoadWith(c.lines);
        EXPECT_STREQ(c.devices, Engine().GetMidiInputDevices());
        if (c.off == nullptr) {
            EXPECT_EQ(nullptr, Engine().GetMidiInputDevicesOff());
        } else {
            // The assert comes first so that a null pointer is reported as such before the texts
            // are compared.
            ASSERT_NE(nullptr, Engine().GetMidiInputDevicesOff());
            EXPECT_STREQ(c.off, Engine().GetMidiInputDevicesOff());
        }
    }
    // A choice is saved with its switched-off list and read back as it was.
    Engine().SetMidiInputDevices("Keys%");
    Engine().SetMidiInputDevicesOff("");
    ASSERT_TRUE(Engine().SaveConfig());
    // The key is written with nothing after it; "<absent>" here would turn the choice back into
    // the state before one was made.
    EXPECT_EQ("", SavedValue("MIDI Input Devices Off"));
    RebuildEngine();
    Engine().LoadSettings();
    ASSERT_NE(nullptr, Engine().GetMidiInputDevicesOff());
    EXPECT_STREQ("", Engine().GetMidiInputDevicesOff());
    EXPECT_STREQ("Keys%", Engine().GetMidiInputDevices());
}

TEST_F(SettingsTest, RenamedSkinInsideALongerName) {
    // The old name is replaced wherever it stands in the text and the rest is kept. The second
    // case shows that the whole old name must match, not just the word "Skin".
    LoadWith("Default Interface Skin=Quorvaline Skin Large\r\n");
    EXPECT_STREQ("Quorvaline Blue Large", Engine().GetDefaultInterfaceSkin());
    RebuildEngine();
    LoadWith("Default Interface Skin=Other Skin\r\n");
    EXPECT_STREQ("Other Skin", Engine().GetDefaultInterfaceSkin());
}

TEST_F(SettingsTest, LastVersionNumberDefaultsAndIsSaved) {
    Engine().LoadSettings();
    EXPECT_EQ(264009, Engine().GetSettingsVersion());
    // A number below the default shows that the saved value is read back and not raised to the
    // default.
    Engine().SetSettingsVersion(154004);
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_EQ("154004", SavedValue("Last Version Number"));
    RebuildEngine();
    Engine().LoadSettings();
    EXPECT_EQ(154004, Engine().GetSettingsVersion());
}

TEST_F(SettingsTest, ConstructorDefaultsGiveWayToSettingDefaults) {
    // Until settings are loaded, the getters return what the constructor set. Several of these
    // differ from the defaults of the settings, such as channel 16 against 0 and highest resonance
    // 100 against 200, so code that runs before the load sees other values.
    EXPECT_EQ(16, Engine().GetMidiInputChannel());
    EXPECT_EQ(2, Engine().GetOfflineEngineBufferSize());
    EXPECT_EQ(0, Engine().GetOfflineEngineQuality());
    EXPECT_TRUE(Engine().GetKeyboardMPEEnabled());
    EXPECT_TRUE(Engine().GetBackgroundAudioEnabled());
    EXPECT_FLOAT_EQ(100.0f, Engine().GetMaxFilterResonance());
    // The settings object does not exist before the first load, so callers of the static getter
    // must expect null until then.
    EXPECT_EQ(nullptr, CMidiSynthEngine::GetSettings());

    Engine().LoadSettings();
    EXPECT_EQ(0, Engine().GetMidiInputChannel());
    EXPECT_EQ(1, Engine().GetOfflineEngineBufferSize());
    EXPECT_EQ(1, Engine().GetOfflineEngineQuality());
    EXPECT_FALSE(Engine().GetKeyboardMPEEnabled());
    EXPECT_FALSE(Engine().GetBackgroundAudioEnabled());
    EXPECT_FLOAT_EQ(200.0f, Engine().GetMaxFilterResonance());
    EXPECT_FLOAT_EQ(0.5f, Engine().GetMinFilterResonance());
    EXPECT_EQ(32, Engine().GetFilterKeyfollowOffset());
    EXPECT_EQ(440, Engine().GetA4ReferenceFrequency());
    EXPECT_EQ(1, Engine().GetMidiProgramsOption());
    EXPECT_EQ(2, Engine().GetEngineBufferSize());
    EXPECT_EQ(512, Engine().GetHardwareBufferSize());
    EXPECT_EQ(44100, Engine().GetHardwareSampleRate());
    EXPECT_EQ(60, Engine().GetGlobalScaleRootNote());
    EXPECT_EQ(1, Engine().GetGlobalScaleKeyboardMapping());
    EXPECT_STREQ("Chromatic", Engine().GetGlobalScaleName());
    EXPECT_STREQ("All Sources", Engine().GetMidiInputDevices());
    EXPECT_EQ(nullptr, Engine().GetMidiInputDevicesOff());
    EXPECT_STREQ("AppStore User", Engine().GetDefaultPresetAuthor());
    EXPECT_STREQ("Dravo", Engine().GetDistributor());
    EXPECT_EQ(3, Engine().GetKeyboardXController());
    EXPECT_EQ(4, Engine().GetLogLevel());
    EXPECT_EQ(-1, Engine().GetVersionCheckType());
    EXPECT_EQ(29, CMidiSynthEngine::m_nMouseXController);
    EXPECT_EQ(30, CMidiSynthEngine::m_nMouseYController);
    for (int i = 0; i < 8; ++i) {
        // All eight navigation actions share controller index 101 and are told apart by their
        // values, 1 to 8.
        EXPECT_EQ(101, Engine().GetNavigationControllerIndex(i));
        EXPECT_EQ(i + 1, Engine().GetNavigationControllerValue(i));
    }
    // The preset name is copied into the caller's array; 63 characters and the terminator fill it.
    char preset[64];
    CMidiSynthEngine::GetDefaultPreset(preset);
    EXPECT_STREQ("ARP Multisaw", preset);
}

TEST_F(SettingsTest, NoFileAnywhereThenTheFirstSaveCreatesTheUserCopy) {
    Engine().LoadSettings();
    CSettings* settings = CMidiSynthEngine::GetSettings();
    ASSERT_NE(nullptr, settings);
    EXPECT_STREQ("Tarvex General Settings", settings->GetType());
    EXPECT_STREQ("Exponential", settings->GetSetting("Filter Table"));
    // The second argument picks one value of a setting that holds several; in the file they are
    // joined by commas, as the F2 line below shows.
    EXPECT_STREQ("Program Change", settings->GetSetting("Shift-F11", 0));
    EXPECT_STREQ("20", settings->GetSetting("Shift-F11", 1));
    EXPECT_STREQ("0.50", settings->GetSetting("Min Filter Resonance"));
    // Loading with no file builds the defaults in memory and leaves the disk as it was.
    EXPECT_FALSE(CFileHelpers::FileExists(UserConfigPath().c_str()));

    ASSERT_TRUE(Engine().SaveConfig());
    std::string file = testsupport::ReadTextFile(UserConfigPath());
    // Position 0 means that the type and version lines must open the file; merely containing them
    // is not enough.
    EXPECT_EQ(0u, file.find("Type=Tarvex General Settings\r\nVersion=1.0\r\n"));
    EXPECT_EQ("Program Change,1,0", SavedValue("F2"));
    EXPECT_EQ("Attack,o1va,o2va,o3va,o1fa,o2fa,o3fa,f1fa,f2fa,f3fa", SavedValue("Easy 5"));
    EXPECT_EQ("ARP Multisaw", SavedValue("Default Preset"));
    EXPECT_EQ("440", SavedValue("A4 Reference Frequency"));
    EXPECT_EQ("Preset", SavedValue("Global Pitch Bend Range"));
    EXPECT_EQ("Chromatic", SavedValue("Global Scale Definition"));
    EXPECT_EQ("no", SavedValue("Keyboard MPE Enabled"));
    EXPECT_EQ("101", SavedValue("Previous Preset Controller Index"));
    // Level 4, the default, is written as "None".
    EXPECT_EQ("None", SavedValue("Log Level"));
}

TEST_F(SettingsTest, InstalledDefaultIsReadUntilTheUserCopyExists) {
    testsupport::WriteTextFile(InstalledConfigPath(),
                               "Type=Tarvex General Settings\r\nVersion=1.0\r\nHardware Sample Rate=48000\r\n");
    Engine().LoadSettings();
    EXPECT_EQ(48000, Engine().GetHardwareSampleRate());
    ASSERT_TRUE(Engine().SaveConfig());

    // The installed default is never written; the user's copy now wins.
    EXPECT_EQ(std::string::npos, testsupport::ReadTextFile(InstalledConfigPath()).find("Engine Quality"));
    // The user's file now differs from the installed one in the same key, so 96000 can only come
    // from the user's copy.
    WriteUserConfig("Hardware Sample Rate=96000\r\n");
    RebuildEngine();
    Engine().LoadSettings();
    EXPECT_EQ(96000, Engine().GetHardwareSampleRate());
}

TEST_F(SettingsTest, LoadHappensOnceWhileTheSettingsObjectExists) {
    LoadWith("Hardware Buffer Size=256\r\n");
    // The file changes behind the running engine. The second load finds the settings object in
    // place and keeps 256, so a changed file takes effect only with a new engine.
    WriteUserConfig("Hardware Buffer Size=128\r\n");
    Engine().LoadSettings();
    EXPECT_EQ(256, Engine().GetHardwareBufferSize());
}

TEST_F(SettingsTest, DamagedFileGivesEveryDefault) {
    // The first 5000 bytes have no line end, which makes one very long line. The lines after it
    // have empty keys, a comment mark or no equals sign, so none of them sets a value.
    std::string junk(5000, '\x01');
    junk += "\n=\n==\n'comment\nno equals sign\n";
    testsupport::WriteTextFile(UserConfigPath(), junk);
    Engine().LoadSettings();
    EXPECT_EQ(440, Engine().GetA4ReferenceFrequency());
    EXPECT_EQ(44100, Engine().GetHardwareSampleRate());
    EXPECT_STREQ("Quorvaline Blue", Engine().GetDefaultInterfaceSkin());
}

TEST_F(SettingsTest, LongTextsAreCutToTheirMembers) {
    LoadWith("Default Preset Author=" + std::string(100, 'a') + "\r\nDistributor=" + std::string(100, 'd') +
             "\r\nDefault Preset=" + std::string(300, 'p') + "\r\nGlobal Scale Definition=" + std::string(100, 's') +
             "\r\n");
    // Texts are cut without an error: 31 characters for the author and 63 for the distributor, the
    // scale name and the default preset.
    EXPECT_EQ(std::string(31, 'a'), Engine().GetDefaultPresetAuthor());
    EXPECT_EQ(std::string(63, 'd'), Engine().GetDistributor());
    EXPECT_EQ(std::string(63, 's'), Engine().GetGlobalScaleName());
    char preset[64];
    CMidiSynthEngine::GetDefaultPreset(preset);
    EXPECT_EQ(std::string(63, 'p'), preset);
    // The setter cuts at the same 63 characters as the load, so the 64-byte array above is large
    // enough in both cases.
    CMidiSynthEngine::SetDefaultPreset(std::string(80, 'q').c_str());
    CMidiSynthEngine::GetDefaultPreset(preset);
    EXPECT_EQ(std::string(63, 'q'), preset);
}

TEST_F(SettingsTest, ExpansionsFolderFallsBackToTheLibraryAndIsStored) {
    // The folder named here does not exist. The engine then takes "Presets" in the user's library,
    // creates it if needed, and stores that path so that later lookups give the same folder.
    LoadWith("Expansions Root Folder=" + m_root.File("missing") + "\r\n");
    char library[512] = "";
    CFileHelpers::GetUserLibraryFolder(library, sizeof(library));
    std::string expected = std::string(library) + "/Presets";
    EXPECT_EQ(expected, Engine().GetExpansionsRootFolder());
    EXPECT_TRUE(CFileHelpers::DirectoryExists(expected.c_str()));
    EXPECT_EQ(expected, Path(eSettingExpansionsRootFolder));

    RebuildEngine();
    // A folder that exists is used as written.
    LoadWith("Expansions Root Folder=" + m_root.Path() + "\r\n");
    EXPECT_EQ(m_root.Path(), Engine().GetExpansionsRootFolder());
}

// The engine has loaded nothing here, so there is no settings object to write, and the save
// reports failure.
TEST_F(SettingsTest, SaveWithoutSettingsObjectFails) { EXPECT_FALSE(Engine().SaveConfig()); }

}  // namespace
