// Presets deleted, renamed and updated after the scan, whichever key their records carry; failures change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "foundation/CFileHelpers.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

// A library loaded from two presets, and one preset saved by the editor after the load (filed
// under the key of its full path).
class EditsTest : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        m_scanned = WritePreset("Folder/Scanned.tvpr");
        m_twin = WritePreset("Twin/Scanned.tvpr");
        NewManager().LoadPresets();
        m_saved = WritePreset("Folder/Saved.tvpr");
        Manager().AddPreset(61, 0, true, m_saved.c_str(), "", 0, "Lead%", "", "", "", "", "");
        Manager().SortPresets();
    }
    std::string m_scanned, m_twin, m_saved;
};

}  // namespace

TEST_F(EditsTest, DeleteFindsPresetsWhicheverKeyTheyCarry) {
    CPresetManager& manager = Manager();
    for (const std::string* path : {&m_saved, &m_scanned}) {
        SPresetMetadata* record = manager.FindLocalPresetByPath(path->c_str());
        ASSERT_NE(record, nullptr) << *path;
        manager.SetProgramInMidiBank(0, 0, record);
        ASSERT_EQ(manager.DeletePreset(path->c_str()), 1) << *path;
        EXPECT_FALSE(CFileHelpers::FileExists(path->c_str()));
        EXPECT_EQ(manager.FindLocalPresetByPath(path->c_str()), nullptr);
        // The MIDI bank entry still reads a valid record.
        EXPECT_EQ(std::string(manager.GetProgramInMidiBank(0, 0)->m_szPath), *path);
    }
    // The preset of the same name in the other folder is still there and still found by its stem.
    ASSERT_EQ(manager.GetLocalPresets().size(), 1u);
    EXPECT_EQ(std::string(manager.GetLocalPresets()[0]->m_szPath), m_twin);
    EXPECT_EQ(manager.FindPresetByHash(Hash("scanned"), true), manager.GetLocalPresets()[0]);
    EXPECT_TRUE(CFileHelpers::FileExists(m_twin.c_str()));
    EXPECT_EQ(manager.GetLocalPresets()[0]->m_nIndex, 0);
    EXPECT_EQ(manager.DeletePreset((m_library + "/Folder/Never.tvpr").c_str()), 0);
    EXPECT_EQ(manager.DeletePreset(nullptr), 0);
}

// A deletion the system refuses changes nothing; a file deleted outside the app already leaves the
// list as one deleted here does, and its record leads nowhere then.
TEST_F(EditsTest, DeleteOfAFileTheSystemRefusesChangesNothingAndOfOneGoneListsItNoLonger) {
    CPresetManager& manager = Manager();
    // A file nobody may delete, listed as the editor lists a preset it saved.
    const char* kept = "/proc/self/status";
    manager.AddPreset(61, 0, true, kept, "", 0, "Lead%", "", "", "", "", "");
    const uint64_t changes = manager.GetListChanges();
    EXPECT_EQ(manager.DeletePreset(kept), 0);
    EXPECT_NE(manager.FindLocalPresetByPath(kept), nullptr);
    EXPECT_EQ(manager.GetListChanges(), changes);

    SPresetMetadata* gone = manager.FindLocalPresetByPath(m_scanned.c_str());
    CFileHelpers::DeleteExistingFile(m_scanned.c_str());
    EXPECT_EQ(manager.DeletePreset(m_scanned.c_str()), 1);
    EXPECT_EQ(manager.FindLocalPresetByPath(m_scanned.c_str()), nullptr);
    EXPECT_EQ(manager.FindListedPreset(gone), nullptr);
    EXPECT_NE(manager.GetListChanges(), changes);
}

// A file gone behind the library's back (deleted, or a link at its name that leads nowhere now)
// leaves the list with nothing else touched; a file still there, a bank's preset (named by its
// bank's path, no file of its own) and a path never listed stay as they are.
TEST_F(EditsTest, AGonePresetFileIsForgottenAndNothingElseIs) {
    CPresetManager& manager = Manager();
    const std::string bank = WriteBank("Folder/Bank.tvpb", Bank("Bank", {"Lead 1"}));
    ASSERT_NE(manager.GetBank(bank.c_str()), nullptr);
    const std::string entry = "Lead 1@" + bank;
    ASSERT_NE(manager.FindLocalPresetByPath(entry.c_str()), nullptr);
    const std::string dangling = m_library + "/Folder/Linked.tvpr";
    const std::string target = m_library + "/Elsewhere.tvpr";
    WritePreset(target);
    std::filesystem::create_symlink(target, dangling);
    manager.AddPreset(61, 0, true, dangling.c_str(), "", 0, "Lead%", "", "", "", "", "");
    CFileHelpers::DeleteExistingFile(target.c_str());
    CFileHelpers::DeleteExistingFile(m_scanned.c_str());
    const struct {
        std::string path;
        int forgotten;
    } cases[] = {
        {m_scanned, 1}, {dangling, 1}, {m_twin, 0}, {entry, 0}, {m_library + "/Folder/Never.tvpr", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SPresetMetadata* record = manager.FindLocalPresetByPath(c.path.c_str());
        const uint64_t changes = manager.GetListChanges();
        EXPECT_EQ(manager.ForgetGonePreset(c.path.c_str()), c.forgotten);
        EXPECT_EQ(manager.GetListChanges() != changes, c.forgotten == 1);
        EXPECT_EQ(manager.FindLocalPresetByPath(c.path.c_str()), c.forgotten == 1 ? nullptr : record);
        if (record != nullptr) {
            EXPECT_EQ(manager.FindListedPreset(record), c.forgotten == 1 ? nullptr : record);
        }
    }
    EXPECT_TRUE(CFileHelpers::FileExists(m_twin.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling)) << "the user's link stays where it is";
    EXPECT_TRUE(CFileHelpers::FileExists(bank.c_str()));
}

// After a scan of the folders a record kept from before leads to the one listed now for its
// file, or to none for a file the scan no longer found; so do the recent presets.
TEST_F(EditsTest, ARecordKeptFromBeforeAScanLeadsToTheOneListedNow) {
    CPresetManager& manager = Manager();
    SPresetMetadata* twin = manager.FindLocalPresetByPath(m_twin.c_str());
    SPresetMetadata* scanned = manager.FindLocalPresetByPath(m_scanned.c_str());
    ASSERT_TRUE(twin != nullptr && scanned != nullptr);
    EXPECT_EQ(manager.FindListedPreset(twin), twin);
    manager.AddRecentPreset(scanned);
    manager.AddRecentPreset(twin);
    const uint64_t changes = manager.GetListChanges();
    CFileHelpers::DeleteExistingFile(m_scanned.c_str());
    manager.RebuildPresetMetadata();
    EXPECT_NE(manager.GetListChanges(), changes);
    SPresetMetadata* now = manager.FindListedPreset(twin);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, twin);
    EXPECT_EQ(std::string(now->m_szPath), m_twin);
    EXPECT_EQ(manager.FindListedPreset(scanned), nullptr);
    EXPECT_EQ(manager.GetRecentPresets(), std::vector<SPresetMetadata*>{now});
}

TEST_F(EditsTest, RenameMovesTheFileAndReKeysTheRecord) {
    CPresetManager& manager = Manager();
    for (const std::string* path : {&m_scanned, &m_saved}) {
        SPresetMetadata* record = manager.FindLocalPresetByPath(path->c_str());
        ASSERT_NE(record, nullptr);
        const std::string name = std::string("Renamed ") + record->m_szName;
        const std::string target = m_library + "/Folder/" + name + ".tvpr";
        ASSERT_EQ(manager.RenamePreset(record, target.c_str()), 1);
        EXPECT_EQ(std::string(record->m_szName), name);
        EXPECT_EQ(std::string(record->m_szPath), target);
        EXPECT_TRUE(CFileHelpers::FileExists(target.c_str()));
        EXPECT_FALSE(CFileHelpers::FileExists(path->c_str()));
        EXPECT_EQ(manager.FindPresetByHash(Hash(name), true), record);
        EXPECT_EQ(manager.FindLocalPresetByPath(target.c_str()), record);
    }
    // The twin keeps its stem key, which the renamed preset shared.
    SPresetMetadata* twin = manager.FindLocalPresetByPath(m_twin.c_str());
    EXPECT_EQ(manager.FindPresetByHash(Hash("Scanned"), true), twin);
    // Failures leave everything as it was.
    EXPECT_EQ(manager.RenamePreset(twin, (m_root.File("no/such/folder") + "/x.tvpr").c_str()), 0);
    EXPECT_EQ(std::string(twin->m_szPath), m_twin);
    EXPECT_EQ(manager.RenamePreset(nullptr, "/x.tvpr"), 0);
    EXPECT_EQ(manager.RenamePreset(twin, std::string(600, 'x').c_str()), 0);
}

TEST_F(EditsTest, UpdateReplacesTheMetadataOfPresetsPresentAtTheScanAndSavedAfterIt) {
    CPresetManager& manager = Manager();
    for (const std::string* path : {&m_scanned, &m_saved}) {
        manager.UpdatePreset(61, 1234, path->c_str(), -9, "Pad%", "Warm%", "Poly%", "New Author", "New Co", "New Bank");
        const SPresetMetadata* record = manager.FindLocalPresetByPath(path->c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->m_szCategories, "Pad%") << *path;
        EXPECT_STREQ(record->m_szStyles, "Warm%");
        EXPECT_STREQ(record->m_szAttributes, "Poly%");
        EXPECT_STREQ(record->m_szAuthor, "New Author");
        EXPECT_STREQ(record->m_szCompany, "New Co");
        EXPECT_STREQ(record->m_szBankName, "New Bank");
        EXPECT_FALSE(record->m_bBankFromFolders);
        EXPECT_EQ(record->m_nPresetHash, -9);
        EXPECT_EQ(record->m_nDate, 1234);
    }
    EXPECT_GE(manager.GetAuthors(true).IndexOf("New Author"), 0);
    EXPECT_GE(manager.GetBanks(true).IndexOf("New Bank"), 0);
    EXPECT_GE(manager.GetCategories(true).IndexOf("Pad"), 0);

    // Saved again without a bank text: the folders give the bank again, as the next scan would.
    manager.UpdatePreset(61, 1, m_scanned.c_str(), 0, "Lead%", "", "", "", "", "");
    const SPresetMetadata* scanned = manager.FindLocalPresetByPath(m_scanned.c_str());
    EXPECT_STREQ(scanned->m_szBankName, "Folder");
    EXPECT_TRUE(scanned->m_bBankFromFolders);
    EXPECT_STREQ(scanned->m_szAuthor, "");
    // The cache keeps an update made, as a save makes it, with the file's own time.
    manager.UpdatePreset(61, CFileHelpers::GetFileLastWriteTime(m_saved.c_str()), m_saved.c_str(), -9, "Pad%", "Warm%",
                         "Poly%", "New Author", "New Co", "New Bank");
    manager.SavePresetMetadata();
    NewManager().LoadPresets();
    EXPECT_STREQ(Manager().FindLocalPresetByPath(m_saved.c_str())->m_szCategories, "Pad%");

    const size_t before = Manager().GetLocalPresets().size();
    Manager().UpdatePreset(61, 1, (m_library + "/Unknown.tvpr").c_str(), 0, "Pad%", "", "", "", "", "");
    EXPECT_EQ(Manager().GetLocalPresets().size(), before);
}

TEST_F(EditsTest, SortPresetsKeepsTheStoredKeys) {
    CPresetManager& manager = Manager();
    const SPresetMetadata* saved = manager.FindLocalPresetByPath(m_saved.c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(manager.FindPresetByHash(Hash(m_saved), true), saved) << "filed after the load: full-path key";
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"Saved", "Scanned", "Scanned"}));
    for (size_t i = 0; i < manager.GetLocalPresets().size(); ++i)
        EXPECT_EQ(manager.GetLocalPresets()[i]->m_nIndex, static_cast<int>(i));
}
