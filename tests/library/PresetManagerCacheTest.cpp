// The library's cache: its layout, entries taken only while their file is unchanged, rebuilds, old versions, bad files.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <tinyxml2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

// Keeps the order in which the attributes stand in the file, so a comparison checks their sequence
// as well as their names.
std::vector<std::string> AttributeNames(const tinyxml2::XMLElement* element) {
    std::vector<std::string> names;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
}

// Everything but the categories and the bank is fixed. Two presets whose texts differ only in
// categories of equal length, such as "Lead%" and "Keys%", therefore give files of the same size.
SPresetTexts Texts(const std::string& categories, const std::string& bank = "") {
    SPresetTexts t;
    t.categories = categories;
    t.styles = "Warm%";
    t.attributes = "Mono%";
    t.author = "Ann";
    t.company = "Co";
    t.bank = bank;
    return t;
}

// Gives the file other contents of the same size and sets its time back: a change the cache
// cannot see.
void ReplaceUnseen(const std::string& path, const SPresetTexts& texts) {
    // Size and time are read before the write, which changes the time and could change the size.
    const int64_t size = CFileHelpers::GetFileSize(path.c_str());
    const int32_t time = CFileHelpers::GetFileLastWriteTime(path.c_str());
    ASSERT_TRUE(fixtures::WriteBytes(path, presetlibrary::PresetChunk(texts)));
    // The caller must pass texts as long as the old ones. With another size the cache would notice
    // the change and the test would prove nothing.
    ASSERT_EQ(CFileHelpers::GetFileSize(path.c_str()), size);
    // The first value is the access time, the second the modification time. Both are in whole
    // seconds, matching the integer that GetFileLastWriteTime returned.
    struct timeval times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

void SetFileTime(const std::string& path, int32_t time) {
    struct timeval times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

}  // namespace

// Three sources are set up: a file that names its own bank, a file whose bank comes from its
// folder, and a bank file. Loading them also writes the cache, which is then read back as XML and
// as plain text.
TEST_F(PresetLibraryTest, CacheFileLayout) {
    SPresetTexts hashed = Texts("Lead%", "Given");
    hashed.hash = -5;
    const std::string given = WritePreset("Given.tvpr", hashed);
    const std::string folder = WritePreset("FolderBank/Pad/Cloud.tvpr", Texts("Keys%"));
    const std::string bank = WriteBank("Banks/Factory.tvpb", Bank("Factory Presets", {"B1"}));
    NewManager().LoadPresets();

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(CPresetManager::GetPresetMetadataPath().c_str()), tinyxml2::XML_SUCCESS);
    const std::string text = testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath());
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(text.rfind("<TarvexPresets>", 0), 0u) << "no XML declaration";
    const tinyxml2::XMLElement* root = document.RootElement();
    ASSERT_STREQ(root->Name(), "TarvexPresets");
    const tinyxml2::XMLElement* banks = root->FirstChildElement();
    ASSERT_STREQ(banks->Name(), "Banks");
    EXPECT_STREQ(banks->FirstChildElement("Bank")->Attribute("path"), bank.c_str());
    const tinyxml2::XMLElement* presets = banks->NextSiblingElement();
    ASSERT_STREQ(presets->Name(), "Presets");

    std::vector<const tinyxml2::XMLElement*> elements;
    for (auto* e = presets->FirstChildElement("Preset"); e; e = e->NextSiblingElement("Preset")) elements.push_back(e);
    // B1 is missing from the elements because its bank's path under Banks is enough to find it
    // again.
    ASSERT_EQ(elements.size(), 2u) << "bank presets are not written";
    const tinyxml2::XMLElement* cloud = elements[0];
    const tinyxml2::XMLElement* givenElement = elements[1];
    // The list has no root attribute: this library lies outside the user's and the factory's
    // folders, so its paths are stored whole.
    EXPECT_EQ(AttributeNames(cloud),
              (std::vector<std::string>{"id", "name", "path", "attributes", "styles", "categories", "author", "company",
                                        "lastModifiedDate", "fileSize", "chunkVersion", "bank", "presetHash"}));
    EXPECT_STREQ(cloud->Attribute("path"), folder.c_str());
    EXPECT_STREQ(cloud->Attribute("name"), "Cloud");
    // The file says only "Keys%". In FolderBank/Pad/Cloud.tvpr the first folder serves as the bank
    // and the second, Pad, is appended as a category.
    EXPECT_STREQ(cloud->Attribute("categories"), "Keys%Pad%");
    EXPECT_STREQ(cloud->Attribute("bank"), "") << "a folder bank is not stored";
    EXPECT_STREQ(cloud->Attribute("chunkVersion"), "61");
    // The file carried no HASH key, and the attribute is still written, as 0.
    EXPECT_STREQ(cloud->Attribute("presetHash"), "0");
    EXPECT_STREQ(givenElement->Attribute("path"), given.c_str());
    EXPECT_STREQ(givenElement->Attribute("bank"), "Given");
    EXPECT_STREQ(givenElement->Attribute("presetHash"), "-5");
    // Time and size are what the next start compares with the file to decide whether the entry may
    // be used.
    EXPECT_EQ(givenElement->Attribute("lastModifiedDate"),
              std::to_string(CFileHelpers::GetFileLastWriteTime(given.c_str())));
    EXPECT_EQ(givenElement->Attribute("fileSize"), std::to_string(CFileHelpers::GetFileSize(given.c_str())));
}

// With nothing to list, the Banks element is left out altogether, while Presets is still written,
// but empty.
TEST_F(PresetLibraryTest, CacheWithoutBanksOrPresets) {
    NewManager(false).LoadPresets();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(CPresetManager::GetPresetMetadataPath().c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    EXPECT_EQ(root->FirstChildElement("Banks"), nullptr);
    ASSERT_NE(root->FirstChildElement("Presets"), nullptr);
    EXPECT_EQ(root->FirstChildElement("Presets")->FirstChildElement(), nullptr);
}

// Two starts over one folder. The first fills the cache, then the files are changed in different
// ways, and the second must reread those whose size or time differs and take the rest from the
// cache. Where the cached and the new categories differ, they tell which source a record came
// from.
TEST_F(PresetLibraryTest, ACachedEntryIsTakenOnlyWhileItsFileIsTheOneItWasReadFrom) {
    const std::string resized = WritePreset("Folder/Resized.tvpr", Texts("Lead%"));
    const std::string touched = WritePreset("Folder/Touched.tvpr", Texts("Lead%"));
    const std::string unseen = WritePreset("Folder/Unseen.tvpr", Texts("Lead%"));
    const std::string going = WritePreset("Folder/Going.tvpr", Texts("Lead%"));
    // This file stays untouched, so its hash and bank show that both values survive being written
    // to the cache and read back.
    SPresetTexts hashed = Texts("Lead%", "Mine");
    hashed.hash = -5;
    WritePreset("Folder/Hashed.tvpr", hashed);
    // Sets a time well in the past, so that a later rewrite is certain to give another one, even
    // within the same second as the first load.
    SetFileTime(touched, 1500000000);
    NewManager().LoadPresets();

    // Replaced outside the app after the cache was written: another size, or the same size
    // at another time; one change keeps both (only a rebuild sees it); one deleted, one new.
    WritePreset("Folder/Resized.tvpr", Texts("Pad%Bass%Keys%"));
    // "Keys%" is as long as "Lead%", so the size stays equal and the time alone gives the change
    // away.
    WritePreset("Folder/Touched.tvpr", Texts("Keys%"));
    ASSERT_NE(CFileHelpers::GetFileLastWriteTime(touched.c_str()), 1500000000);
    ReplaceUnseen(unseen, Texts("Keys%"));
    CFileHelpers::DeleteExistingFile(going.c_str());
    WritePreset("Folder/New.tvpr", Texts("Keys%"));

    // A new manager has no records in memory, so what it lists must come from the cache file or
    // from the scan.
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    // The new text is 14 characters instead of 5, so the size differs. Reading the file also turns
    // the plain category "Bass" into "Bass\Synth" and leaves Pad and Keys as they are.
    EXPECT_STREQ(Find("Resized")->m_szCategories, "Pad%Bass\\Synth%Keys%") << "as the file now says";
    EXPECT_STREQ(Find("Touched")->m_szCategories, "Keys%");
    // The file itself now says "Keys%"; seeing "Lead%" proves that the entry came from the cache.
    EXPECT_STREQ(Find("Unseen")->m_szCategories, "Lead%") << "the cached metadata of the same file is kept";
    // The cache holds an empty bank for this preset, so the name has to be worked out from the
    // path on loading.
    EXPECT_STREQ(Find("Unseen")->m_szBankName, "Folder") << "the folder bank is derived again";
    EXPECT_TRUE(Find("Unseen")->m_bBankFromFolders);
    EXPECT_EQ(Find("Going"), nullptr);
    EXPECT_STREQ(Find("New")->m_szCategories, "Keys%");
    EXPECT_EQ(Find("Hashed")->m_nPresetHash, -5);
    EXPECT_STREQ(Find("Hashed")->m_szBankName, "Mine");
    // The second load wrote the cache again, without the entry of the deleted file.
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath()).find("Going.tvpr"), std::string::npos);
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"Hashed", "New", "Resized", "Touched", "Unseen"}));

    // A rebuild passes over the cached entries and reads the files, so the change hidden by equal
    // size and time shows at last.
    manager.RebuildPresetMetadata();
    EXPECT_STREQ(Find("Unseen")->m_szCategories, "Keys%");
}

// Needs a file system that tells upper and lower case apart, or Pad.tvpr and pad.tvpr would be one
// file. The lowercased name hash is the same for all three, so a shared key must not make the
// manager drop one or list one twice.
TEST_F(PresetLibraryTest, NamesThatDifferOnlyInLetterCaseAreEachListedOnce) {
    WritePreset("Pad.tvpr", Texts("Pad%"));
    WritePreset("pad.tvpr", Texts("Keys%"));
    WritePreset("Sub/PAD.tvpr", Texts("Lead%"));
    NewManager().LoadPresets();
    ASSERT_EQ(LocalNames().size(), 3u);
    // From the cache, then the scan, and again after a rebuild.
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    std::vector<std::string> paths;
    for (const SPresetMetadata* record : manager.GetLocalPresets()) paths.push_back(record->m_szPath);
    // Sorting makes the check independent of the list order. Comparison is by byte, with capitals
    // before small letters: Pad, then Sub/PAD, then pad.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{m_library + "/Pad.tvpr", m_library + "/Sub/PAD.tvpr",
                                               m_library + "/pad.tvpr"}));
    manager.RebuildPresetMetadata();
    EXPECT_EQ(manager.GetLocalPresets().size(), 3u);
    // This start reads the cache that the rebuild left, so a duplicate or a loss written there
    // would show here.
    NewManager().LoadPresets();
    EXPECT_EQ(Manager().GetLocalPresets().size(), 3u);
}

TEST_F(PresetLibraryTest, ForcedRebuildIgnoresTheCacheOnce) {
    const std::string changing = WritePreset("Changing.tvpr", Texts("Lead%"));
    NewManager().LoadPresets();
    // Without the setting the next start would keep "Lead%", because size and time still match the
    // cached entry.
    ReplaceUnseen(changing, Texts("Keys%"));
    CEngineGlobals::GetSettings()->SetSetting("Force Rebuilding of Presets", 1);
    NewManager().LoadPresets();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Keys%");
    // Loading puts the setting back to 0, so the start after this one may use the cache again.
    EXPECT_EQ(CEngineGlobals::GetSettings()->GetSettingInt("Force Rebuilding of Presets"), 0);
}

TEST_F(PresetLibraryTest, CacheOfAnOlderEngineVersionIsNotRead) {
    const std::string changing = WritePreset("Changing.tvpr", Texts("Lead%"));
    NewManager().LoadPresets();
    ReplaceUnseen(changing, Texts("Keys%"));
    // Must come before the next load, which decides then whether to read the cache. The file's
    // size and time still match, so "Keys%" can appear only if the cached entry was passed over.
    Interface()->SetSettingsVersion(154003);
    NewManager().LoadPresets();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Keys%");
}

// Feeds a handwritten cache to LoadPresetMetadata alone, without the scan that LoadPresets adds,
// so the list shows just what the reader accepts. Neither the root's name nor the preset elements'
// names matter to it: the root is Whatever, and C is taken from an element called P.
TEST_F(PresetLibraryTest, CacheReaderDefaultsAndBrokenFiles) {
    const std::string a = WritePreset("A.tvpr", Texts("Pad%"));
    const std::string b = WritePreset("B.tvpr", Texts("Pad%"));
    const std::string c = WritePreset("C.tvpr", Texts("Pad%"));
    const std::string cache = CPresetManager::GetPresetMetadataPath();
    // Builds the two attributes from the file as it is now, so an entry using them counts as
    // unchanged.
    const auto fileOf = [](const std::string& path) {
        return "lastModifiedDate=\"" + std::to_string(CFileHelpers::GetFileLastWriteTime(path.c_str())) +
               "\" fileSize=\"" + std::to_string(CFileHelpers::GetFileSize(path.c_str())) + "\"";
    };
    const std::string fileOfA = fileOf(a);
    // Entries without the time and size of their file, or with others, are the scan's to read.
    testsupport::WriteTextFile(cache,
                               "<Whatever><Banks><Bank path=\"/no/such.tvpb\"/><Bank/></Banks><Presets>"
                               "<Preset path=\"" +
                                   a + "\" categories=\"Lead%\" " + fileOfA +
                                   "/>"
                                   "<Preset path=\"" +
                                   a + "\" categories=\"Keys%\" " + fileOfA +
                                   "/>"
                                   "<Preset path=\"/gone/C.tvpr\"/><Preset/>"
                                   "<Preset path=\"" +
                                   a +
                                   "\" categories=\"Bass%\"/>"
                                   "<P path=\"" +
                                   b +
                                   "\" lastModifiedDate=\"77\" fileSize=\"1\"/>"
                                   "<P path=\"" +
                                   c + "\" " + fileOf(c) +
                                   " chunkVersion=\"99999999999\"/>"
                                   "</Presets></Whatever>");
    CPresetManager& manager = NewManager(false);
    // Returns 1 although several entries were passed over; unusable entries do not make the whole
    // cache fail. B is not listed, since time 77 and size 1 are not its file's.
    EXPECT_EQ(manager.LoadPresetMetadata(), 1);
    ASSERT_EQ(manager.GetLocalPresets().size(), 2u);
    const SPresetMetadata* first = manager.GetLocalPresets()[0];
    // A has two entries with matching time and size; the first wins and "Keys%" is ignored. The
    // third, "Bass%", lacks both values.
    EXPECT_STREQ(first->m_szCategories, "Lead%");
    // The entry has no chunkVersion and no presetHash, so the defaults 60 and 0 apply.
    EXPECT_EQ(first->m_nChunkVersion, 60);
    EXPECT_EQ(first->m_nPresetHash, 0);
    EXPECT_EQ(first->m_nDate, CFileHelpers::GetFileLastWriteTime(a.c_str()));
    EXPECT_STREQ(manager.GetLocalPresets()[1]->m_szPath, c.c_str());
    // 99999999999 does not fit in 32 bits and is held at the largest value, 2147483647, rather
    // than wrapping round.
    EXPECT_EQ(manager.GetLocalPresets()[1]->m_nChunkVersion, INT32_MAX);
    // One Bank element names a file that does not exist and the other has no path; neither adds a
    // bank.
    EXPECT_EQ(manager.GetNumberOfBanks(), 0);

    // The elements are never closed, so the XML does not parse and the result is 0, the same as
    // for a missing cache file below.
    testsupport::WriteTextFile(cache, "<TarvexPresets><Presets>");
    EXPECT_EQ(NewManager(false).LoadPresetMetadata(), 0);
    CFileHelpers::DeleteExistingFile(cache.c_str());
    EXPECT_EQ(NewManager(false).LoadPresetMetadata(), 0);
}

// Two copies of the program (or a moved install) on one user's folders share one index. Each
// lists its own factory presets once, never another copy's: the index names the factory's and
// the user's files relative to their folders, and an index an earlier build wrote with absolute
// paths is still read, without another copy's factory files.
class TwoCopiesTest : public PresetLibraryTest {
protected:
    // An installed resource tree at folder: its definitions, two factory presets and a bank.
    void Install(const std::string& folder) {
        ASSERT_TRUE(testsupport::WriteTextFile(folder + "/OtherResources/ParameterMetadata.xml", "<definitions/>"));
        // Both copies get presets of the same names, so an entry taken from the wrong copy shows
        // up as a repeated name or a foreign path.
        WritePreset(folder + "/Presets/Bass/Acid.tvpr", Texts("Bass%", "Factory Presets"));
        WritePreset(folder + "/Presets/Lead/Sharp.tvpr", Texts("Lead%", "Factory Presets"));
        WriteBank(folder + "/Presets/Factory Sequences.tvpb", Bank("Factory Sequences", {"Arp One"}));
    }
    // A start of the copy at folder: its factory folder and the user's join the library.
    CPresetManager& StartCopy(const std::string& folder) {
        // The bundle folder is set and the paths are read before the manager exists, so that
        // factory entries in the shared index resolve against this copy while it loads.
        platform::SetResourceBundleFolder(folder);
        CEngineGlobals::ReadPathsFromFile();
        CPresetManager& manager = NewManager(false);
        // Only the factory folder is added here; presets in the user's folder are listed without
        // the test adding it.
        manager.AddPresetSearchPath((folder + "/Presets").c_str(), true);
        manager.LoadPresets();
        return manager;
    }
    std::vector<std::string> SortedNames() {
        // Sorts a copy and keeps duplicates, so a preset listed twice makes the comparison fail.
        std::vector<std::string> names = LocalNames();
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether every listed file and bank lies in the copy at folder or the user's folder.
    ::testing::AssertionResult AllFrom(const std::string& folder) {
        for (const SPresetMetadata* record : Manager().GetLocalPresets()) {
            // The path of a bank preset starts with its name, as in "Arp One@" followed by the
            // bank's path, so the bank file is checked instead.
            const std::string path = record->m_szBankFile[0] != '\0' ? record->m_szBankFile : record->m_szPath;
            // The added slash keeps a sibling folder whose name merely begins the same way from
            // matching.
            if (path.rfind(folder + "/", 0) != 0 && path.rfind(AppGroup() + "/", 0) != 0)
                return ::testing::AssertionFailure() << path;
        }
        return ::testing::AssertionSuccess();
    }
};

// Three starts share one index: the first copy writes it, the second reads and rewrites it, then
// the first reads what the second left. Any entry tied to the other copy would show as a double
// name or a path outside the running copy.
TEST_F(TwoCopiesTest, EachCopyListsItsOwnFactoryPresetsOnce) {
    const std::string first = m_root.File("First/share/mirovel");
    const std::string second = m_root.File("Moved/share/mirovel");
    Install(first);
    Install(second);
    WritePreset(AppGroup() + "/Presets/Mine.tvpr", Texts("Pad%"));
    const std::vector<std::string> once = {"Acid", "Arp One", "Mine", "Sharp"};

    StartCopy(first);
    EXPECT_EQ(SortedNames(), once);
    StartCopy(second);
    EXPECT_EQ(SortedNames(), once) << "one factory list";
    EXPECT_TRUE(AllFrom(second));
    StartCopy(first);
    EXPECT_EQ(SortedNames(), once);
    EXPECT_TRUE(AllFrom(first));

    // The index names the user's and the factory's files relative to their folders.
    const std::string index = testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath());
    // The two roots differ in depth: user paths start below the documents folder and so include
    // "Presets/", while factory paths start inside the copy's Presets folder and do not.
    EXPECT_NE(index.find("root=\"user\" path=\"Presets/Mine.tvpr\""), std::string::npos) << index;
    EXPECT_NE(index.find("root=\"factory\" path=\"Bass/Acid.tvpr\""), std::string::npos) << index;
    EXPECT_NE(index.find("root=\"factory\" path=\"Factory Sequences.tvpb\""), std::string::npos) << index;
    // The first copy ran last and wrote this index, yet its own folder appears nowhere in it.
    EXPECT_EQ(index.find(first), std::string::npos) << index;
}

TEST_F(TwoCopiesTest, AnIndexOfAbsolutePathsIsReadWithoutAnotherCopysFactoryFiles) {
    const std::string first = m_root.File("First/share/mirovel");
    const std::string second = m_root.File("Second/share/mirovel");
    Install(first);
    Install(second);
    const std::string mine = WritePreset(AppGroup() + "/Presets/Mine.tvpr", Texts("Pad%"));
    // No search path covers this file, so the index entry is the one way it can get into the list.
    const std::string elsewhere = WritePreset(m_root.File("Elsewhere/Kept.tvpr"), Texts("Keys%"));
    // Lies in the user's folder but outside its Presets folder, so the scan does not list it. The
    // three entries that point at it must all be refused: one for the ".." in its path, one for
    // its unknown root, one for its leading slash.
    const std::string outside = WritePreset(AppGroup() + "/Outside.tvpr", Texts("Keys%"));
    // Takes time and size from the real file, so no entry is refused as changed. What happens to
    // it then depends on its root and path alone.
    const auto entry = [](const std::string& attributes, const std::string& file, const char* categories) {
        return "<Preset " + attributes + " categories=\"" + categories + "\" lastModifiedDate=\"" +
               std::to_string(CFileHelpers::GetFileLastWriteTime(file.c_str())) + "\" fileSize=\"" +
               std::to_string(CFileHelpers::GetFileSize(file.c_str())) + "\"/>";
    };
    const auto path = [](const std::string& file) { return "path=\"" + file + "\""; };
    // As an earlier build wrote it for the first copy, with a user's file outside every search
    // path, and entries that name no file of this program's.
    ASSERT_TRUE(testsupport::WriteTextFile(
        CPresetManager::GetPresetMetadataPath(),
        "<TarvexPresets><Banks><Bank " + path(first + "/Presets/Factory Sequences.tvpb") + "/></Banks><Presets>" +
            entry(path(first + "/Presets/Bass/Acid.tvpr"), first + "/Presets/Bass/Acid.tvpr", "Old%") +
            entry(path(mine), mine, "Cached%") + entry(path(elsewhere), elsewhere, "Cached%") +
            entry("root=\"user\" path=\"Presets/../Outside.tvpr\"", outside, "Cached%") +
            entry("root=\"nowhere\" path=\"Outside.tvpr\"", outside, "Cached%") +
            entry("root=\"user\" path=\"/Outside.tvpr\"", outside, "Cached%") + "</Presets></TarvexPresets>"));
    StartCopy(second);
    // Outside is absent, and Acid and Arp One appear once, although the first copy's files still
    // exist and match their entries.
    EXPECT_EQ(SortedNames(), (std::vector<std::string>{"Acid", "Arp One", "Kept", "Mine", "Sharp"}));
    // The file says "Pad%", so "Cached%" can have come from the index alone.
    EXPECT_STREQ(Find("Mine")->m_szCategories, "Cached%") << "the old index is read";
    EXPECT_STREQ(Find("Kept")->m_szCategories, "Cached%");
    EXPECT_STREQ(Find("Acid")->m_szPath, (second + "/Presets/Bass/Acid.tvpr").c_str());
    for (const SPresetMetadata* record : Manager().GetLocalPresets())
        EXPECT_EQ(std::string(record->m_szPath).find(first), std::string::npos) << record->m_szPath;
    // The one bank is the second copy's, found by the scan; the first copy's bank in the index was
    // not loaded.
    EXPECT_EQ(Manager().GetNumberOfBanks(), 1);
    // Written again, the index keeps the file outside the folders by its absolute path.
    const std::string index = testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath());
    EXPECT_NE(index.find(path(elsewhere)), std::string::npos) << index;
}
