// Favourites, recent presets and templates, and user preset folders: their files, long names, restarts and rebuilds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

// The 38 characters and the appended "m" make 39, the length at which names are cut in the
// favourites file, so this is the longest name saved whole.
const std::string kLong39 = std::string("Exactly Thirty Nine Characters Long Na").append("m");

}  // namespace

TEST_F(PresetLibraryTest, FavouritesFileLinesAndNames) {
    ASSERT_EQ(kLong39.size(), 39u);
    const std::string fifty = kLong39 + "0123456789";
    WritePreset("Pad One.tvpr");
    WritePreset("Windows.tvpr");
    WritePreset(kLong39 + ".tvpr");
    WritePreset(kLong39 + "-and-more.tvpr");
    WritePreset("Not Favourite.tvpr");
    // The carriage return after "Windows" is dropped, "Pad One\Factory" counts up to its
    // backslash, and the long line counts up to its 39th character. "Gone", the empty line and "x"
    // lead to no preset, which leaves three favourites.
    testsupport::WriteTextFile(CPresetManager::GetFavouritePresetsPath(),
                               "Windows\r\nPad One\\Factory\n" + fifty + "\nGone\n\nx\n");

    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    EXPECT_TRUE(Find("Windows")->m_bIsFavourite);
    EXPECT_TRUE(Find("Pad One")->m_bIsFavourite);
    // The 50-character line names the preset whose name is its first 39 characters, not the
    // longer one that begins with them.
    EXPECT_TRUE(Find(kLong39)->m_bIsFavourite);
    EXPECT_FALSE(Find(kLong39 + "-and-more")->m_bIsFavourite);
    EXPECT_FALSE(Find("Not Favourite")->m_bIsFavourite);
    EXPECT_EQ(manager.GetNumberOfFavouritePresets(), 3) << "names not in the library are dropped";
    std::vector<std::string> favourites;
    for (const SPresetMetadata* r : manager.GetFavouritePresets()) favourites.push_back(r->m_szName);
    // Listed by name, although the file had "Windows" first and the long name last.
    EXPECT_EQ(favourites, (std::vector<std::string>{kLong39, "Pad One", "Windows"}));
    EXPECT_GE(manager.GetBanks(true).IndexOf("My Favourites"), 0);
    EXPECT_GE(manager.GetBanks(false).IndexOf("My Favourites"), 0);

    // Saving keeps the order of the lines read, not the listed order, and writes bare names with
    // plain "\n" ends; names that were dropped on loading get no line.
    ASSERT_EQ(manager.SaveFavouritePresets(), 1);
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()),
              "Windows\nPad One\n" + kLong39 + "\n");
}

TEST_F(PresetLibraryTest, LongFavouriteNamesSurviveARestart) {
    const std::string longName = kLong39 + " and some more";
    WritePreset(longName + ".tvpr");
    WritePreset("Other.tvpr");
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    manager.AddFavouritePreset(Find(longName));
    ASSERT_EQ(manager.SaveFavouritePresets(), 1);
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()), kLong39 + "\n");

    // The new manager has just the cut line to go by. No preset here has exactly those 39
    // characters as its name, so the line must lead to the longer name that begins with them.
    NewManager().LoadPresets();
    EXPECT_TRUE(Find(longName)->m_bIsFavourite);
    EXPECT_GE(Manager().GetFavouriteNames().IndexOf(longName.c_str()), 0);
    // The full name is back in memory and is cut the same way again, so a further restart begins
    // from the same file.
    ASSERT_EQ(Manager().SaveFavouritePresets(), 1);
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()), kLong39 + "\n");
}

TEST_F(PresetLibraryTest, RemovingTheOnlyFavouriteLeavesAnEmptyFile) {
    WritePreset("Star.tvpr");
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    manager.AddFavouritePreset(Find("Star"));
    manager.SaveFavouritePresets();
    manager.RemoveFavouritePreset(Find("Star"));
    EXPECT_FALSE(Find("Star")->m_bIsFavourite);
    // Saving with no favourite left must still overwrite the file; otherwise the old "Star" line
    // would mark the preset again at the next load.
    manager.SaveFavouritePresets();
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()), "");
    NewManager().LoadPresets();
    EXPECT_FALSE(Find("Star")->m_bIsFavourite);
    EXPECT_TRUE(Manager().GetFavouritePresets().empty());
    manager.AddFavouritePreset(nullptr);
}

TEST_F(PresetLibraryTest, FavouritesMarkTheAttributesOfPresetsFiledLater) {
    WritePreset("Star.tvpr");
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    manager.AddFavouritePreset(Find("Star"));
    // Favourites are matched by name: this record has another path but is also called "Star", so
    // it is marked as it is filed, with "Favourite%" appended to the attributes given. With none
    // given, as below, the mark stands alone.
    SPresetMetadata* saved =
        manager.AddPreset(61, 0, true, (m_library + "/Again/Star.tvpr").c_str(), "", 0, "", "", "Mono%", "", "", "");
    EXPECT_STREQ(saved->m_szAttributes, "Mono%Favourite%");
    SPresetMetadata* bare =
        manager.AddPreset(61, 0, true, (m_library + "/Bare/Star.tvpr").c_str(), "", 0, "", "", "", "", "", "");
    EXPECT_STREQ(bare->m_szAttributes, "Favourite%");
}

TEST_F(PresetLibraryTest, FavouritesFileThatCannotBeOpened) {
    CPresetManager& manager = NewManager(false);
    EXPECT_EQ(manager.LoadFavouritePresets(), 0);
    // The folder keeps the file from being opened for writing, and the save reports this with 0,
    // where a successful one gives 1.
    CFileHelpers::CreateFolder(CPresetManager::GetFavouritePresetsPath().c_str());  // a folder in its place
    EXPECT_EQ(manager.SaveFavouritePresets(), 0);
}

TEST_F(PresetLibraryTest, RecentPresetsAndTemplates) {
    SPresetTexts templ;
    templ.attributes = "Init%Template%";
    WritePreset("A.tvpr");
    WritePreset("B.tvpr", templ);
    WritePreset("C.tvpr");
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    // The list runs from oldest to newest. Adding A, B and A again moves A to the end instead of
    // listing it twice, and null is ignored, which gives B, A.
    manager.AddRecentPreset(Find("A"));
    manager.AddRecentPreset(Find("B"));
    manager.AddRecentPreset(Find("A"));
    manager.AddRecentPreset(nullptr);
    ASSERT_EQ(manager.GetRecentPresets().size(), 2u);
    EXPECT_EQ(manager.GetRecentPresets()[0], Find("B"));
    EXPECT_EQ(manager.GetRecentPresets()[1], Find("A"));
    ASSERT_EQ(manager.GetTemplatePresets().size(), 1u);
    EXPECT_EQ(manager.GetTemplatePresets()[0], Find("B"));
}

TEST_F(PresetLibraryTest, RecordsHeldElsewhereStayValidAcrossARebuild) {
    WritePreset("A.tvpr");
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    SPresetMetadata* old = Find("A");
    manager.AddRecentPreset(old);
    // The recent list still holds the pointer taken before the rebuild, so freeing the replaced
    // record here would leave that list with a dangling pointer.
    manager.RebuildPresetMetadata();
    EXPECT_NE(Find("A"), nullptr);
    // The old record is out of the library but may still be read.
    EXPECT_STREQ(manager.GetRecentPresets()[0]->m_szName, "A");
}

TEST_F(PresetLibraryTest, UserPresetFolders) {
    CPresetManager& manager = NewManager(false);
    for (int i = 1; i <= 9; ++i) manager.AddUserPresetsFolder(("/user/" + std::to_string(i)).c_str());
    EXPECT_EQ(manager.GetNumberOfUserPresetsFolders(), 9);
    // A folder added again trades places with the last one: "/user/3" goes from index 2 to 8 and
    // "/user/9" takes index 2, while the count stays nine.
    manager.AddUserPresetsFolder("/user/3");
    EXPECT_STREQ(manager.GetUserPresetsFolder(8), "/user/3");
    EXPECT_STREQ(manager.GetUserPresetsFolder(2), "/user/9");
    EXPECT_STREQ(manager.GetLastUserPresetsFolder(), "/user/3");
    // Inside the factory presets folder: never kept.
    manager.AddUserPresetsFolder((Path(eSettingPresetsFolder) + "/Sub").c_str());
    EXPECT_EQ(manager.GetNumberOfUserPresetsFolders(), 9);
    // A tenth folder takes the place of the one kept longest.
    manager.AddUserPresetsFolder("/user/new");
    EXPECT_EQ(manager.GetNumberOfUserPresetsFolders(), 9);
    // With "/user/1" dropped, "/user/2" moves down to index 0 and the new folder goes to the end.
    EXPECT_STREQ(manager.GetUserPresetsFolder(0), "/user/2");
    EXPECT_STREQ(manager.GetLastUserPresetsFolder(), "/user/new");
}

TEST_F(PresetLibraryTest, UserPresetFoldersRoundTripThroughTheSettings) {
    CPresetManager& first = NewManager(false);
    EXPECT_EQ(first.GetLastUserPresetsFolder(), nullptr);
    first.AddUserPresetsFolder("/user/a,with comma");
    first.AddUserPresetsFolder("/user/b");
    // The repeat leaves the order b, a. The comma must not be taken for a separator when the list
    // is read back, or one folder would become two.
    first.AddUserPresetsFolder("/user/a,with comma");
    first.SaveUserPresetFolders();
    ASSERT_TRUE(Interface()->SaveConfig());
    // The manager goes before the engine is rebuilt, so `first` must not be used from here on.
    m_pManager.reset();
    RebuildEngine();
    Interface()->LoadSettings();

    CPresetManager& second = NewManager(false);
    // Search paths may exist already, so the loaded folders are looked up from this count on:
    // "/user/b" at before, the folder with the comma at before + 1.
    const int before = second.GetNumberOfSearchPaths();
    second.LoadUserPresetFolders();
    ASSERT_EQ(second.GetNumberOfUserPresetsFolders(), 2);
    EXPECT_STREQ(second.GetUserPresetsFolder(0), "/user/b");
    EXPECT_STREQ(second.GetUserPresetsFolder(1), "/user/a,with comma");
    EXPECT_STREQ(second.GetLastUserPresetsFolder(), "/user/a,with comma");
    ASSERT_EQ(second.GetNumberOfSearchPaths(), before + 2);
    EXPECT_STREQ(second.GetSearchPath(before), "/user/b");
    EXPECT_TRUE(second.IsLocalSearchPath(before + 1));
}
