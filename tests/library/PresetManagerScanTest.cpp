// The library's scan: files filtered, bank and category from folders, sorted order, stem keys, online and expansions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

// Writes preset and bank files into folders, lets a preset manager scan them, and checks which
// records result, with what texts, in what order and under what keys. Most tests use the texts
// made here, a category and an author without a bank, so that a bank name in a record can be
// traced to the folders. Files and search paths have to be in place before LoadPresets, which
// reads them and then sorts. The tests of the key map and the sort skip the scan and work on
// records made directly.
SPresetTexts Lead() {
    SPresetTexts t;
    t.categories = "Lead%";
    t.author = "Someone";
    return t;
}

}  // namespace

TEST_F(PresetLibraryTest, ScanFiltersFilesAndTakesBankAndCategoryFromFolders) {
    WritePreset("MyBank/Bass/Deep One.tvpr", Lead());
    WritePreset("MyBank/Soft/Deep One.tvpr", Lead());
    WritePreset("Other/BASS/Low.tvpr", Lead());
    SPresetTexts banked = Lead();
    // A bank named in the file takes precedence: this preset gets neither bank nor category from
    // its folders, although it lies in Bass.
    banked.bank = "Named Bank";
    WritePreset("Other/Bass/Named.tvpr", banked);
    WritePreset("a/b/c/Too Deep.tvpr", Lead());
    WritePreset("a/b/Deep Enough.tvpr", Lead());
    WritePreset("Upper.TVPR", Lead());
    WritePreset("Backup.tvpr.bak", Lead());
    SPresetTexts future = Lead();
    // One above the version 61 that the loaded records carry. A preset of a later version is left
    // out of the list.
    future.version = 62;
    WritePreset("Future.tvpr", future);
    fixtures::WriteBytes(m_library + "/Broken.tvpr", {1, 2, 3, 4});
    // The factory presets folder keeps the file's bank text whatever its folders are called.
    WritePreset(m_resources + "/Presets/Bass/Factory Bass.tvpr", Lead());

    CPresetManager& manager = NewManager();
    manager.AddPresetSearchPath(Path(eSettingPresetsFolder).c_str(), true);
    manager.LoadPresets();

    // Six of the eleven files written are listed. Three folders down is too deep while two is not,
    // the extension must be lower case, and the backup, the later version and the four-byte file
    // are left out.
    EXPECT_EQ(LocalNames(),
              (std::vector<std::string>{"Deep Enough", "Deep One", "Deep One", "Factory Bass", "Low", "Named"}));
    // A folder named exactly like the category Bass adds that category, and the folder above it
    // becomes the bank: MyBank/Bass gives "Lead%Bass%" and "MyBank". Any other innermost folder is
    // itself the bank, as with Soft and b. The match respects case, so BASS is a bank and not a
    // category.
    struct SCase {
        const char* path;
        const char* categories;
        const char* bank;
        bool fromFolders;
    } cases[] = {
        {"MyBank/Bass/Deep One.tvpr", "Lead%Bass%", "MyBank", true},
        {"MyBank/Soft/Deep One.tvpr", "Lead%", "Soft", true},
        {"Other/BASS/Low.tvpr", "Lead%", "BASS", true},
        {"Other/Bass/Named.tvpr", "Lead%", "Named Bank", false},
        {"a/b/Deep Enough.tvpr", "Lead%", "b", true},
    };
    for (const SCase& c : cases) {
        const SPresetMetadata* record = manager.FindLocalPresetByPath((m_library + "/" + c.path).c_str());
        ASSERT_NE(record, nullptr) << c.path;
        EXPECT_STREQ(record->m_szCategories, c.categories) << c.path;
        EXPECT_STREQ(record->m_szBankName, c.bank) << c.path;
        EXPECT_EQ(record->m_bBankFromFolders, c.fromFolders) << c.path;
        EXPECT_TRUE(record->m_bIsLocal);
        EXPECT_EQ(record->m_nChunkVersion, 61);
        EXPECT_STREQ(record->m_szId, "0123456789ABCDEF");
    }
    const SPresetMetadata* factory = Find("Factory Bass");
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->m_szBankName, "");
    EXPECT_FALSE(factory->m_bBankFromFolders);

    // The value lists of the local library, with the pseudo-bank of the user's presets.
    EXPECT_GE(manager.GetBanks(true).IndexOf("MyBank"), 0);
    EXPECT_GE(manager.GetBanks(true).IndexOf("My Presets"), 0);
    EXPECT_GE(manager.GetCategories(true).IndexOf("Bass"), 0);
    EXPECT_GE(manager.GetAuthors(true).IndexOf("Someone"), 0);
    // No online preset was loaded, and the online value lists are kept apart from the local ones.
    EXPECT_EQ(manager.GetCategories(false).Count(), 0);
}

TEST_F(PresetLibraryTest, AfterTheLoadStemKeysFindPresetsAndFullPathsDoNot) {
    const std::string path = WritePreset("MyBank/Bass/Deep One.tvpr", Lead());
    WritePreset("Pads/Warm.tvpr", Lead());
    CPresetManager& manager = NewManager();
    manager.LoadPresets();

    const SPresetMetadata* deep = Find("Deep One");
    ASSERT_NE(deep, nullptr);
    // The load replaces the key made from the full path with one made from the stem, so the path
    // no longer finds the record. Letter case plays no part, as "deep one" finds "Deep One". The
    // last argument chooses the list, and the online list does not hold this preset.
    EXPECT_EQ(manager.FindPresetByHash(Hash("deep one"), true), deep);
    EXPECT_EQ(manager.FindPresetByHash(Hash(path), true), nullptr);
    EXPECT_EQ(manager.FindPresetByHash(Hash("deep one"), false), nullptr);
    // Stem keys of relative and bank paths.
    EXPECT_EQ(CPresetManager::GetStemKey("/x/y/Deep One.tvpr"), "Deep One");
    // In these examples the key is what stands before the first slash joined to the file name
    // without its extension. Here that is "Presets" and "Pad ": the blank after the slash goes,
    // the one before the extension stays. An absolute path has nothing before its first slash, and
    // a bank path keeps the preset's name and the "@".
    EXPECT_EQ(CPresetManager::GetStemKey("Presets/ Pad .tvpr"), "PresetsPad ");
    EXPECT_EQ(CPresetManager::GetStemKey("Lead 1@/banks/Factory.tvpb"), "Lead 1@Factory");
    EXPECT_EQ(CPresetManager::GetStemKey("Loose"), "Loose");
    // The indexes are positions after the sort.
    for (size_t i = 0; i < manager.GetLocalPresets().size(); ++i)
        EXPECT_EQ(manager.GetLocalPresets()[i]->m_nIndex, static_cast<int>(i));
}

TEST_F(PresetLibraryTest, ScanOrderIsTheSortedOrderOfTheFolders) {
    // Two banks of the same file name: the first one met (in byte order of the folders) is loaded.
    fixtures::BankImage first = Bank("Shared", {"From A"});
    fixtures::BankImage second = Bank("Shared", {"From B"});
    // Folder b is written first, so that the order of creation cannot be what makes a/Same.tvpb
    // win.
    WriteBank("b/Same.tvpb", second);
    WriteBank("a/Same.tvpb", first);
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    EXPECT_NE(Find("From A"), nullptr);
    EXPECT_EQ(Find("From B"), nullptr);
    EXPECT_EQ(manager.GetNumberOfBanks(), 1);
    // The path of the bank that was not loaded leads to the loaded one, since banks are told apart
    // by file name and not by folder.
    EXPECT_EQ(manager.GetBank((m_library + "/b/Same.tvpb").c_str()),
              manager.GetBank((m_library + "/a/Same.tvpb").c_str()));
}

TEST_F(PresetLibraryTest, OnlineSearchPathsFillTheOnlineList) {
    const std::string online = Path(eSettingOnlineLibraryFolder) + "/Presets";
    WritePreset(online + "/Lead/Web Lead.tvpr", Lead());
    CPresetManager& manager = NewManager(false);
    manager.LoadPresets();
    EXPECT_EQ(manager.GetNumberOfOnlinePresets(), 1);
    const SPresetMetadata* web = Find("Web Lead", false);
    ASSERT_NE(web, nullptr);
    EXPECT_FALSE(web->m_bIsLocal);
    // The same name is not found in the local list: each record belongs to one list only.
    EXPECT_EQ(Find("Web Lead", true), nullptr);
    EXPECT_GE(manager.GetCategories(false).IndexOf("Lead"), 0);
    // Online records keep the key of their full path.
    EXPECT_EQ(manager.FindPresetByHash(Hash(web->m_szPath), false), web);
}

TEST_F(PresetLibraryTest, OneKeyMapServesBothListsWithoutReadingPastEither) {
    CPresetManager& manager = NewManager(false);
    // A local and an online record entered under the same key: the map keeps the later one,
    // whose index belongs to the online list.
    for (int i = 0; i < 3; ++i)
        manager.AddPreset(61, 0, true, ("/l/Local " + std::to_string(i) + ".tvpr").c_str(), "", 0, "", "", "", "", "",
                          "");
    // The local record gets index 3, after the three above, and the online one index 0. The map
    // entry then says 0, which in the local list is "Local 0", so a lookup has to check the key of
    // the record it reaches and search on if it differs.
    SPresetMetadata* local = manager.AddPreset(61, 0, true, "Shared", "", 0, "", "", "", "", "", "");
    SPresetMetadata* online = manager.AddPreset(61, 0, false, "Shared", "", 0, "", "", "", "", "", "");
    ASSERT_EQ(online->m_nIndex, 0);
    EXPECT_EQ(manager.FindPresetByHash(Hash("Shared"), true), local);
    EXPECT_EQ(manager.FindPresetByHash(Hash("Shared"), false), online);
    // An index beyond the online list is never read.
    EXPECT_EQ(manager.FindPresetByHash(Hash("/l/Local 2.tvpr"), false), nullptr);
    EXPECT_EQ(manager.FindPresetByHash(Hash("/l/Local 2.tvpr"), true)->m_nIndex, 2);
    // Keys given zero- or sign-extended find the same record.
    const uint32_t key = local->m_nKeyHash;
    // If the top bit of the key is set, the signed cast makes the 64-bit value negative while the
    // unsigned one stays positive. Only the low 32 bits may count.
    EXPECT_EQ(manager.FindPresetByHash(static_cast<long long>(static_cast<int32_t>(key)), true), local);
    EXPECT_EQ(manager.FindPresetByHash(static_cast<long long>(key), true), local);
}

TEST(PresetManagerSortTest, SortsByNameAsTheQuicksortDoes) {
    auto make = [](const std::vector<std::string>& names, std::vector<SPresetMetadata>& storage) {
        // The records get their final number before pointers to them are taken, because growing
        // the vector later would leave the pointers dangling. The caller owns the storage and has
        // to keep it as long as the list.
        storage.assign(names.size(), SPresetMetadata{});
        std::vector<SPresetMetadata*> list;
        for (size_t i = 0; i < names.size(); ++i) {
            strncpy(storage[i].m_szName, names[i].c_str(), 63);
            list.push_back(&storage[i]);
        }
        return list;
    };
    auto names = [](const std::vector<SPresetMetadata*>& list) {
        std::vector<std::string> out;
        for (const SPresetMetadata* r : list) out.push_back(r->m_szName);
        return out;
    };
    // Names are compared by bytes, so capitals come before small letters: "B" sorts ahead of "a".
    // An empty list and a single record have to pass unchanged.
    struct SCase {
        std::vector<std::string> input, sorted;
    } cases[] = {
        {{"A", "B", "C", "D", "Aa"}, {"A", "Aa", "B", "C", "D"}},
        {{"B", "A"}, {"A", "B"}},
        {{"Z", "Y", "X", "W", "V", "U"}, {"U", "V", "W", "X", "Y", "Z"}},
        {{"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
        {{}, {}},
        {{"Only"}, {"Only"}},
    };
    for (const SCase& c : cases) {
        std::vector<SPresetMetadata> storage;
        std::vector<SPresetMetadata*> list = make(c.input, storage);
        CPresetManager::SortPresetMetadata(list, 0, -99999);
        EXPECT_EQ(names(list), c.sorted);
    }
    // Equal names keep the order this sort has always given them (it is not stable), which the
    // library's lists and its cache show: the paths tell the records apart.
    {
        const std::vector<std::string> input = {"Pad", "Bass", "Pad", "Lead", "Bass", "Pad", "Bass", "Lead", "Pad"};
        std::vector<SPresetMetadata> storage;
        std::vector<SPresetMetadata*> list = make(input, storage);
        // The path holds the position in the input, counted from 1, so "Pad3" below is the third
        // name given.
        for (size_t i = 0; i < list.size(); ++i) snprintf(list[i]->m_szPath, sizeof list[i]->m_szPath, "%zu", i + 1);
        CPresetManager::SortPresetMetadata(list, 0, -99999);
        std::vector<std::string> order;
        for (const SPresetMetadata* r : list) order.push_back(std::string(r->m_szName) + r->m_szPath);
        // The four Pads went in as 1, 3, 6, 9 and come out as 3, 6, 9, 1. A stable sort, or any
        // other change of algorithm, would fail here even though the names were in order.
        EXPECT_EQ(order, (std::vector<std::string>{"Bass2", "Bass7", "Bass5", "Lead4", "Lead8", "Pad3", "Pad6", "Pad9",
                                                   "Pad1"}));
    }
    // A long reversed list sorts without deep recursion.
    std::vector<std::string> many;
    // The number is padded with zeros to five digits, so that the order of the text is the order
    // of the numbers: "P00999" comes before "P01000".
    for (int i = 4000; i > 0; --i) {
        char name[16];
        snprintf(name, sizeof name, "P%05d", i);
        many.push_back(name);
    }
    std::vector<SPresetMetadata> storage;
    std::vector<SPresetMetadata*> list = make(many, storage);
    CPresetManager::SortPresetMetadata(list, 0, -99999);
    for (size_t i = 1; i < list.size(); ++i) ASSERT_LT(strcmp(list[i - 1]->m_szName, list[i]->m_szName), 0);
}

TEST_F(PresetLibraryTest, SearchPathsAreKeptOnceAndBounded) {
    CPresetManager& manager = NewManager(false);
    const int initial = manager.GetNumberOfSearchPaths();
    EXPECT_EQ(initial, 2);  // the app group's presets (local) and the online library (online)
    EXPECT_TRUE(manager.IsLocalSearchPath(0));
    EXPECT_FALSE(manager.IsLocalSearchPath(1));
    EXPECT_TRUE(CFileHelpers::DirectoryExists((AppGroup() + "/Presets").c_str()));
    manager.AddPresetSearchPath("/x", true);
    manager.AddPresetSearchPath("/x", false);
    manager.AddPresetSearchPath(nullptr, true);
    // Three calls add one path: the second "/x" is ignored even though it asks for the other list,
    // and so is the null.
    EXPECT_EQ(manager.GetNumberOfSearchPaths(), initial + 1);
    for (int i = 0; i < 100; ++i) manager.AddPresetSearchPath(("/p" + std::to_string(i)).c_str(), true);
    EXPECT_EQ(manager.GetNumberOfSearchPaths(), CPresetManager::kMaxSearchPaths);
    // Unlike the preset search paths, partial ones are not checked for repeats: the same path
    // fills the table up to its limit.
    for (int i = 0; i < 100; ++i) manager.AddPartialPresetSearchPath("/same");
    EXPECT_EQ(manager.GetNumberOfPartialSearchPaths(), CPresetManager::kMaxSearchPaths);
}

TEST_F(PresetLibraryTest, ExpansionsGiveSearchPathsAndPartialSearchPaths) {
    const std::string root = m_root.File("Expansions");
    CFileHelpers::CreateFolder((root + "/One/Presets").c_str());
    CFileHelpers::CreateFolder((root + "/One/Partial Presets").c_str());
    CFileHelpers::CreateFolder((root + "/Two").c_str());
    // The setting has to be there before the manager is created, since its search paths are
    // checked without any load.
    CEngineGlobals::GetSettings()->SetSetting("Expansions Root Folder", root.c_str());
    CPresetManager& manager = NewManager(false);
    // The two expansions come first and the two standard paths after them. One has a Presets
    // folder, which is used; Two has none, so its own folder is searched. Only One has a folder
    // for partial presets.
    ASSERT_EQ(manager.GetNumberOfSearchPaths(), 4);
    EXPECT_EQ(std::string(manager.GetSearchPath(0)), root + "/One/Presets");
    EXPECT_EQ(std::string(manager.GetSearchPath(1)), root + "/Two");
    ASSERT_EQ(manager.GetNumberOfPartialSearchPaths(), 1);
    EXPECT_EQ(std::string(manager.GetPartialSearchPath(0)), root + "/One/Partial Presets");
}
