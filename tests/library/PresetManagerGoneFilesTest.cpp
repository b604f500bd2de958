// Preset files that go behind the library's back and come back: a user's file taken back by its
// own record once it stands again (restored, or moved into another bank folder), only what the
// scan would list counting, only the folders that changed listed; a factory sound never forgotten.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/AUAudioUnitPreset.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace fs = std::filesystem;

namespace {

SPresetTexts Texts(const char* id, const char* categories = "Pad%") {
    SPresetTexts texts;
    texts.id = id;
    texts.categories = categories;
    texts.author = "Tester";
    return texts;
}

bool Holds(const std::vector<SPresetMetadata*>& list, const SPresetMetadata* record) {
    return std::find(list.begin(), list.end(), record) != list.end();
}

// A user's library of three bank folders: "Bank A/Pad.tvpr" (a favourite, recently loaded and
// MIDI program 0 of bank 0), "Bank A/Other.tvpr" and "Bank B/Lead.tvpr", read by a new manager;
// MakeLibrary starts it afresh for each case.
class GoneFilesTest : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        MakeLibrary();
    }
    void MakeLibrary(const std::string& factory = std::string()) {
        m_pManager.reset();
        for (const std::string& folder : {m_library, m_root.File("Backup"), factory}) {
            if (folder.empty()) continue;
            fs::remove_all(folder);
            CFileHelpers::CreateFolder(folder.c_str());
        }
        m_pad = WritePreset("Bank A/Pad.tvpr", Texts("PAD-ID"));
        WritePreset("Bank A/Other.tvpr", Texts("OTHER-ID"));
        WritePreset("Bank B/Lead.tvpr", Texts("LEAD-ID", "Lead%"));
        m_backup = m_root.File("Backup/Pad.tvpr");
        CPresetManager& manager = NewManager();
        if (!factory.empty()) {
            WriteFactory(factory);
            manager.AddPresetSearchPath(factory.c_str(), true);
        }
        manager.LoadPresets();
        m_record = manager.FindLocalPresetByPath(m_pad.c_str());
        ASSERT_NE(m_record, nullptr);
        manager.AddFavouritePreset(m_record);
        manager.AddRecentPreset(m_record);
        manager.SetProgramInMidiBank(0, 0, m_record);
    }
    // Three factory sounds of the unit's factory list; Beta alone of its category.
    void WriteFactory(const std::string& factory) {
        SPresetTexts texts = Texts("FACTORY-ID", "Organ%");
        texts.bank = "Factory Presets";
        WritePreset(factory + "/Bass/Alpha.tvpr", texts);
        WritePreset(factory + "/Keys/Gamma.tvpr", texts);
        texts.categories = "Brass%";
        WritePreset(factory + "/Bass/Beta.tvpr", texts);
    }
    void MoveTo(const std::string& from, const std::string& to) {
        CFileHelpers::CreateFolder(fs::path(to).parent_path().c_str());
        fs::rename(from, to);
    }
    std::string Library(const std::string& relative) const { return m_library + "/" + relative; }
    // Every folder of the library, and the library itself, changed an hour ago.
    void AgeFolders() {
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(m_library, old);
        for (const auto& entry : fs::recursive_directory_iterator(m_library))
            if (entry.is_directory()) fs::last_write_time(entry.path(), old);
    }

    std::string m_pad, m_backup;
    SPresetMetadata* m_record = nullptr;
};

}  // namespace

// However the file stands again, at the next look its own record is listed again for it, read
// afresh (its folder's bank, its texts), with its favourite mark, among the recent presets, as the
// MIDI program it was and under its key; whether the file moved before or after the look that
// missed it. What the scan would not list, or another preset of the same name, leaves it gone.
TEST_F(GoneFilesTest, APresetFileThatComesBackIsListedAgainByItsOwnRecord) {
    const struct {
        const char* way;
        std::function<void()> back;
        const char* at;  // relative to the library; empty: it stays gone
        const char* bank;
        const char* categories;
        bool beforeTheLook;  // the file stood anew before the look that missed it
    } cases[] = {
        {"restored at its path", [&] { fs::copy_file(m_backup, m_pad); }, "Bank A/Pad.tvpr", "Bank A", "Pad%", false},
        {"restored from an older backup", [&] { WritePreset(m_pad, Texts("PAD-ID", "Keys%")); }, "Bank A/Pad.tvpr",
         "Bank A", "Keys%", false},
        {"moved into another bank folder", [&] { MoveTo(m_backup, Library("Bank B/Pad.tvpr")); }, "Bank B/Pad.tvpr",
         "Bank B", "Pad%", false},
        {"moved into another bank folder before the look", [&] { MoveTo(m_backup, Library("Bank B/Pad.tvpr")); },
         "Bank B/Pad.tvpr", "Bank B", "Pad%", true},
        {"moved into a new bank folder", [&] { MoveTo(m_backup, Library("Bank C/Pad.tvpr")); }, "Bank C/Pad.tvpr",
         "Bank C", "Pad%", false},
        {"moved two folders down", [&] { MoveTo(m_backup, Library("Bank B/Soft/Pad.tvpr")); }, "Bank B/Soft/Pad.tvpr",
         "Soft", "Pad%", false},
        {"moved deeper than the scan reads", [&] { MoveTo(m_backup, Library("Bank B/Soft/Deep/Pad.tvpr")); }, "",
         nullptr, nullptr, false},
        {"another preset of its name in another bank", [&] { WritePreset("Bank B/Pad.tvpr", Texts("SOMEONE-ELSES")); },
         "", nullptr, nullptr, false},
        {"a folder at its path", [&] { CFileHelpers::CreateFolder(m_pad.c_str()); }, "", nullptr, nullptr, false},
        {"a damaged file at its path",
         [&] {
             fixtures::WriteBytes(m_pad, {1, 2, 3, 4});
         },
         "", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        MakeLibrary();
        CPresetManager& manager = Manager();
        MoveTo(m_pad, m_backup);
        if (c.beforeTheLook) c.back();
        ASSERT_EQ(manager.ForgetGonePreset(m_pad.c_str()), 1);
        EXPECT_EQ(manager.FindListedPreset(m_record), nullptr);
        EXPECT_FALSE(Holds(manager.GetRecentPresets(), m_record));
        if (!c.beforeTheLook) {
            EXPECT_EQ(manager.TakeBackReturnedPresets(), 0) << "nothing stands anew yet";
            c.back();
        }
        const uint64_t changes = manager.GetListChanges();
        const bool back = c.at[0] != '\0';
        EXPECT_EQ(manager.TakeBackReturnedPresets(), back ? 1 : 0);
        EXPECT_EQ(manager.GetListChanges() != changes, back);
        if (!back) {
            EXPECT_EQ(manager.FindListedPreset(m_record), nullptr);
            EXPECT_FALSE(Holds(manager.GetRecentPresets(), m_record));
            EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
            continue;
        }
        const std::string at = Library(c.at);
        EXPECT_EQ(manager.FindListedPreset(m_record), m_record);
        EXPECT_EQ(manager.FindLocalPresetByPath(at.c_str()), m_record);
        EXPECT_EQ(manager.FindPresetByHash(m_record->m_nKeyHash, true), m_record);
        EXPECT_EQ(std::string(m_record->m_szPath), at);
        EXPECT_STREQ(m_record->m_szName, "Pad");
        EXPECT_STREQ(m_record->m_szBankName, c.bank);
        EXPECT_STREQ(m_record->m_szCategories, c.categories);
        EXPECT_STREQ(m_record->m_szAuthor, "Tester");
        EXPECT_TRUE(m_record->m_bIsFavourite);
        EXPECT_TRUE(Holds(manager.GetFavouritePresets(), m_record));
        EXPECT_EQ(manager.GetRecentPresets(), std::vector<SPresetMetadata*>{m_record});
        EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), m_record);
        EXPECT_TRUE(manager.MayLoadProgramChange(0, 0));
        EXPECT_NE(manager.GetBanks(true).IndexOf(c.bank), -1);
        EXPECT_EQ(LocalNames(), (std::vector<std::string>{"Lead", "Other", "Pad"}));
        // Taken back once.
        EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
        EXPECT_EQ(manager.GetLocalPresets().size(), 3u);
    }
}

// A scan of the folders while the file is away (a sync's, an import's) leaves it out as before,
// and the file is taken back once it stands again, the MIDI program the scan could not link
// playing it again.
TEST_F(GoneFilesTest, AFileAScanMissedComesBackAtTheNextLook) {
    CPresetManager& manager = Manager();
    ASSERT_TRUE(manager.SaveMidiBanks());
    MoveTo(m_pad, m_backup);
    manager.RebuildPresetMetadata();
    EXPECT_EQ(manager.FindListedPreset(m_record), nullptr);
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), nullptr);
    EXPECT_FALSE(manager.MayLoadProgramChange(0, 0));
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
    MoveTo(m_backup, Library("Bank B/Pad.tvpr"));
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 1);
    EXPECT_EQ(manager.FindListedPreset(m_record), m_record);
    EXPECT_EQ(std::string(m_record->m_szPath), Library("Bank B/Pad.tvpr"));
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), m_record);
    EXPECT_TRUE(manager.MayLoadProgramChange(0, 0));
    // A scan that finds the file again lists a record of its own for it, which the one kept
    // leads to.
    MoveTo(Library("Bank B/Pad.tvpr"), m_backup);
    manager.RebuildPresetMetadata();
    EXPECT_EQ(manager.FindListedPreset(m_record), nullptr);
    MoveTo(m_backup, Library("Bank B/Pad.tvpr"));
    manager.RebuildPresetMetadata();
    SPresetMetadata* scanned = manager.FindLocalPresetByPath(Library("Bank B/Pad.tvpr").c_str());
    ASSERT_NE(scanned, nullptr);
    EXPECT_NE(scanned, m_record);
    EXPECT_EQ(manager.FindListedPreset(m_record), scanned);
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
    EXPECT_EQ(manager.GetLocalPresets().size(), 3u);
}

// Only the folders whose change time moved since the look before are listed: a file put into a
// folder whose time stands is not found until the folder's time moves; but a folder changed a
// moment before a look is listed again at the next, since a change within the same step of the
// file system's clock leaves its time as it was.
TEST_F(GoneFilesTest, ALookListsOnlyTheFoldersThatChanged) {
    CPresetManager& manager = Manager();
    MoveTo(m_pad, m_backup);
    AgeFolders();
    const auto aged = fs::last_write_time(Library("Bank B"));
    ASSERT_EQ(manager.ForgetGonePreset(m_pad.c_str()), 1);
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
    MoveTo(m_backup, Library("Bank B/Pad.tvpr"));
    fs::last_write_time(Library("Bank B"), aged);
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 0) << "Bank B was listed again though it did not change";
    EXPECT_EQ(manager.FindListedPreset(m_record), nullptr);
    fs::last_write_time(Library("Bank B"), fs::file_time_type::clock::now());
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 1);
    EXPECT_EQ(std::string(m_record->m_szPath), Library("Bank B/Pad.tvpr"));

    // Gone again, and back in Bank A within the step of the clock the look before saw there (a
    // time not yet past, however long the machine takes between the two looks).
    MoveTo(Library("Bank B/Pad.tvpr"), m_backup);
    const auto now = fs::file_time_type::clock::now() + std::chrono::minutes(1);
    fs::last_write_time(Library("Bank A"), now);
    ASSERT_EQ(manager.ForgetGonePreset(Library("Bank B/Pad.tvpr").c_str()), 1);
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
    MoveTo(m_backup, m_pad);
    fs::last_write_time(Library("Bank A"), now);
    EXPECT_EQ(manager.TakeBackReturnedPresets(), 1);
    EXPECT_EQ(std::string(m_record->m_szPath), m_pad);
}

// A factory sound is the program's own: whatever becomes of its file and whichever look or scan
// misses it, it stays listed by its record, in the unit's factory list at its number, and among
// the recent presets; a file of the user's that goes the same way leaves the library.
TEST_F(GoneFilesTest, AFactorySoundWhoseFileGoesStaysOffered) {
    const std::string factory = Path(eSettingPresetsFolder);
    const struct {
        const char* way;
        std::function<void(const std::string&)> go;
        bool byScan;
    } ways[] = {
        {"removed, the editor's look", [](const std::string& path) { fs::remove(path); }, false},
        {"removed, a scan", [](const std::string& path) { fs::remove(path); }, true},
        {"renamed beside, the editor's look", [](const std::string& path) { fs::rename(path, path + ".moved"); },
         false},
        {"a link there that leads nowhere, a scan",
         [&](const std::string& path) {
             fs::remove(path);
             fs::create_symlink(m_root.File("nowhere.tvpr"), path);
         },
         true},
    };
    for (const auto& w : ways) {
        for (const bool ofTheFactory : {true, false}) {
            SCOPED_TRACE(std::string(w.way) + (ofTheFactory ? ", a factory sound" : ", a user's preset"));
            MakeLibrary(factory);
            CPresetManager& manager = Manager();
            const std::string path = ofTheFactory ? factory + "/Bass/Beta.tvpr" : m_pad;
            SPresetMetadata* record = manager.FindLocalPresetByPath(path.c_str());
            ASSERT_NE(record, nullptr);
            manager.AddRecentPreset(record);
            const std::string categories = record->m_szCategories;
            const std::vector<AUAudioUnitPreset> before = manager.GetAudioUnitFactoryPresets();
            ASSERT_EQ(before.size(), 3u);
            w.go(path);
            if (w.byScan)
                manager.RebuildPresetMetadata();
            else
                EXPECT_EQ(manager.ForgetGonePreset(path.c_str()), ofTheFactory ? 0 : 1);
            EXPECT_EQ(manager.TakeBackReturnedPresets(), 0);
            SPresetMetadata* listed = manager.FindLocalPresetByPath(path.c_str());
            if (!ofTheFactory) {
                EXPECT_EQ(listed, nullptr);
                EXPECT_EQ(manager.FindListedPreset(record), nullptr);
                EXPECT_FALSE(Holds(manager.GetRecentPresets(), record));
                continue;
            }
            EXPECT_EQ(listed, record);
            EXPECT_EQ(manager.FindListedPreset(record), record);
            EXPECT_STREQ(record->m_szBankName, "Factory Presets");
            EXPECT_EQ(record->m_szCategories, categories);
            EXPECT_NE(manager.GetCategories(true).IndexOf("Brass"), -1);
            const std::vector<AUAudioUnitPreset> after = manager.GetAudioUnitFactoryPresets();
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].number, before[i].number);
                EXPECT_EQ(after[i].name, before[i].name);
            }
            EXPECT_TRUE(Holds(manager.GetRecentPresets(), record));
        }
    }
}
