// The engine's folder for each kind of file: under its root, from the settings, from the platform, cut to the limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/CEngineGlobals.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::EngineTest;

// The tests ask CEngineGlobals::GetPath for a folder by its kind and compare the answer with a
// path built from one of three stored roots, from a platform query or from a setting. Root, Caches
// and Group read the shared static buffers at the moment of the call, so a test that changes those
// buffers also changes what the helpers return.
class LocationsTest : public EngineTest {
protected:
    std::string Root() const { return CEngineGlobals::m_strRootFolder; }
    std::string Caches() const { return CEngineGlobals::AllDocumentsFolder; }
    std::string Group() const { return CEngineGlobals::UserDocumentsFolder; }
    // Takes any platform query that fills a buffer. The buffer starts empty, so a query that
    // writes nothing gives an empty string.
    static std::string Folder(void (*query)(char*, int)) {
        char folder[512] = "";
        query(folder, sizeof(folder));
        return folder;
    }
};

TEST_F(LocationsTest, EveryKindUnderItsRoot) {
    // Most expected paths below start with the root, so a wrong one ends the test here.
    ASSERT_EQ(Root(), m_resources);
    const std::string library = Folder(CFileHelpers::GetUserLibraryFolder);
    const std::string temp = Folder(CFileHelpers::GetTempFolder);
    // The numbers are the values of eSettingTypes. Several kinds share a folder, such as 13 with
    // 16 and 14 with 17.
    const struct {
        int kind;
        std::string expected;
    } cases[] = {
        {0, Root() + "/Presets"},
        {1, Root() + "/Midi Links Presets"},
        {2, Root() + "/Scales"},
        {3, Caches() + "/Keyboard Shortcut Presets"},
        {4, Root() + "/Easy Parameter Presets"},
        {5, Root() + "/Midi Programs/TarvexDefaultBank.bnk"},
        {6, Root() + "/Config/MirovelIosConfig.txt"},
        {7, Caches() + "/Logs/TarvexLog.txt"},
        {8, Root() + "/Partial Presets"},
        {9, Root() + "/Logs/TarvexLastPreset.tvpr"},
        {10, Root()},
        {11, Root() + "/OtherResources"},
        {12, Root() + "/OtherResources/FactoryWaveforms"},
        {13, Caches() + "/WaveformCache"},
        {14, Caches() + "/WavetableCache"},
        {15, Root() + "/OtherResources/UserWaveforms"},
        {16, Caches() + "/WaveformCache"},
        {17, Caches() + "/WavetableCache"},
        {20, ""},
        {21, Caches()},
        {22, Group()},
        {23, Group() + "/Config/MirovelIosConfig.txt"},
        {24, temp + "/Downloads"},
        {25, library},
        {27, Group() + "/Partial Presets"},
        {28, Group() + "/CloudSync"},
        {29, Group() + "/OnlineLibrary"},
        {30, Group() + "/CloudSync"},
        {31, library},
    };
    for (const auto& c : cases) {
        // The filler shows that kind 20 really writes an empty string and does not just leave the
        // buffer as it was.
        char buffer[512] = "unchanged";
        CEngineGlobals::GetPath(buffer, 511, static_cast<eSettingTypes>(c.kind));
        EXPECT_EQ(c.expected, buffer) << "kind " << c.kind;
    }
}

TEST_F(LocationsTest, UnknownKindsLeaveTheBufferAlone) {
    // These are the numbers the table above leaves out, and values beyond both of its ends.
    for (int kind : {18, 19, 26, 32, 100, -1}) {
        char buffer[512] = "as it was";
        CEngineGlobals::GetPath(buffer, 511, static_cast<eSettingTypes>(kind));
        EXPECT_STREQ("as it was", buffer) << "kind " << kind;
    }
}

TEST_F(LocationsTest, KindsThatAskThePlatformEachTimeDoNotUseTheStoredRoots) {
    // Before start-up the stored cache and app-group roots are empty.
    CEngineGlobals::AllDocumentsFolder[0] = '\0';
    CEngineGlobals::UserDocumentsFolder[0] = '\0';
    for (int kind : {7, 13, 14, 16, 17, 23}) {
        std::string path = Path(static_cast<eSettingTypes>(kind));
        EXPECT_EQ('/', path[0]) << "kind " << kind;
        // The path must lie outside the test's own folder, where the fixture's roots are.
        EXPECT_EQ(std::string::npos, path.find(m_root.Path())) << "kind " << kind;
    }
    EXPECT_EQ(Folder(CFileHelpers::GetPublicDocumentsFolder), Path(eSettingCacheFolder));
    // Had the cleared buffer been used, the result would be just /CloudSync.
    EXPECT_EQ(Folder(CFileHelpers::GetAppGroupDocumentsFolder) + "/CloudSync", Path(eSettingCloudSyncFolder));
}

// Only the exact word Default selects the built-in folders; default in lower case is taken as a
// folder name. The partial presets lie beside Presets in the built-in case, but inside the folder
// when one is set.
TEST_F(LocationsTest, PresetFolderSettingOverridesKindsZeroAndEight) {
    const struct {
        std::string value;
        std::string presets;
        std::string partial;
    } cases[] = {
        {"Default", Root() + "/Presets", Root() + "/Partial Presets"},
        {"default", "default", "default/Partial Presets"},
        {"/my/presets", "/my/presets", "/my/presets/Partial Presets"},
    };
    for (const auto& c : cases) {
        // Each value is loaded into a new engine, so the previous case's setting does not carry
        // over.
        RebuildEngine();
        LoadWith("Plug-in Presets Folder=" + c.value + "\r\n");
        EXPECT_EQ(c.presets, Path(eSettingPresetsFolder)) << c.value;
        EXPECT_EQ(c.partial, Path(eSettingPartialPresetsFolder)) << c.value;
    }
}

TEST_F(LocationsTest, MidiProgramBankAndExpansionsFolderComeFromSettings) {
    // Both values come back as written, with no root put in front.
    LoadWith("Midi Program Bank=/banks/Mine.bnk\r\nExpansions Root Folder=" + m_root.Path() + "\r\n");
    EXPECT_EQ("/banks/Mine.bnk", Path(eSettingMidiProgramBankFile));
    EXPECT_EQ(m_root.Path(), Path(eSettingExpansionsRootFolder));
}

TEST_F(LocationsTest, LongResultIsCutToTheLimit) {
    std::string longFolder = "/" + std::string(300, 'p');
    LoadWith("Plug-in Presets Folder=" + longFolder + "\r\n");
    char buffer[256];
    // With no zero byte in the buffer beforehand, the length of 255 proves that GetPath wrote the
    // terminator itself.
    memset(buffer, 'X', sizeof(buffer));
    CEngineGlobals::GetPath(buffer, 255, eSettingPartialPresetsFolder);
    EXPECT_EQ(255u, strlen(buffer));
    // The folder alone is 301 characters, so the cut falls inside it and the added /Partial
    // Presets is lost entirely.
    EXPECT_EQ(longFolder.substr(0, 255), buffer);

    // A limit of 3 needs four bytes: three characters and the terminator.
    char tiny[4];
    CEngineGlobals::GetPath(tiny, 3, eSettingResourceFolder);
    EXPECT_EQ(Root().substr(0, 3), tiny);
}

TEST_F(LocationsTest, MissingResourceBundleLeavesAnEmptyRoot) {
    platform::SetResourceBundleFolder(m_root.File("does-not-exist"));
    CEngineGlobals::ReadPathsFromFile();
    EXPECT_STREQ("", CEngineGlobals::m_strRootFolder);
    // The subfolder is still appended to the empty root, which gives a path from the top of the
    // file system.
    EXPECT_EQ("/Scales", Path(eSettingScalesFolder));
}

}  // namespace
