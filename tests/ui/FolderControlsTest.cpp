// The file dialog's folder list box and folder dropdown: the rows a folder gives under a file
// filter, the placeholders of the folder, the "Banks" menu of sub-folders on the command tag and
// the choice it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"
#include "tests/ui/DropdownTestSupport.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Works on real folders on disk under one temporary root. List and Dropdown build a new control on
// each call and hang it on the root view, so a test can hold several at once. What a tap reports
// is read back from the editor's log.
class FolderControlsTest : public uitest::DropdownTest {
protected:
    void SetUp() override {
        DropdownTest::SetUp();
        // Must come before a path is asked for: the placeholder test creates folders under the
        // shared documents folder, and without this redirect they would land in the real one.
        testsupport::UsePlatformFoldersBelow(platformRoot);
        dialog = platformRoot.File("Dialog");
        // Creates the missing parent too, so the two files below have a folder to go in. Together
        // they give one entry that matches the "tvpr" filter, one that doesn't, and one
        // sub-folder.
        std::filesystem::create_directories(dialog + "/c");
        testsupport::WriteTextFile(dialog + "/a.tvpr", "a");
        testsupport::WriteTextFile(dialog + "/b.txt", "b");
    }
    void TearDown() override {
        DropdownTest::TearDown();
        // The redirect is undone while platformRoot, a member destroyed only after TearDown, still
        // exists, so no later test resolves its folders below this root.
        platform::ResetEnvironmentOverrides();
    }
    // An extension of std::nullopt means no filter. The folder may hold placeholders, which the
    // list expands itself.
    std::shared_ptr<UIFileFolderListbox> List(const std::string& folder, std::optional<std::string> extension) {
        auto list = UIBaseView::Create<UIFileFolderListbox>(
            CGRectMake(0, 0, 200, 100), nullptr, nullptr, nullptr, editor.get(), "", uitest::GreyStyle(0.2),
            uitest::GreyStyle(0.3), uitest::GreyStyle(0.6), nullptr, 16, 2, 8, 0, false, false, true, true, folder,
            std::move(extension));
        root->addSubview(list);
        return list;
    }
    std::shared_ptr<UIFolderDropdown> Dropdown(const std::string& folder) {
        auto dropdown = UIBaseView::Create<UIFolderDropdown>(CGRectMake(10, 300, 120, 24), nullptr, nullptr, "FDFD",
                                                             editor.get(), "", uitest::GreyStyle(0.2), folder);
        root->addSubview(dropdown);
        return dropdown;
    }
    // Joins each row's text and value, so that one comparison checks both: a first row "a.tvpr"
    // with value 0 becomes "a.tvpr=0".
    static std::vector<std::string> Rows(const UIListbox& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.numberOfItems(); ++i) {
            rows.push_back(std::string(list.getItemTextAtIndex(i)) + "=" + std::to_string(list.getItemValueAtIndex(i)));
        }
        return rows;
    }
    // Takes a copy, so the caller's listing order survives. The tests compare sorted names
    // wherever they don't want to depend on the order in which the folder is listed.
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    testsupport::TempFolder platformRoot;
    std::string dialog;
};

TEST_F(FolderControlsTest, TheListShowsTheEntriesTheFilterLetThrough) {
    auto list = List(dialog, std::string("tvpr"));
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"a.tvpr=0"}));
    EXPECT_TRUE(list->isTypeOf("FileFolderListbox"));
    // The type name is matched against the class itself: the answer for the base's name is no,
    // although the object can be passed as a UIListbox.
    EXPECT_FALSE(list->isTypeOf("Listbox"));

    // No filter, or an empty one: every entry, sub-folder included, valued in listing order.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto all = List(dialog, none);
        // Stops the test on a wrong count, since the loop below reads exactly three rows.
        ASSERT_EQ(all->numberOfItems(), 3);
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(all->getItemValueAtIndex(i), i);
            names.push_back(all->getItemTextAtIndex(i));
        }
        EXPECT_EQ(Sorted(names), (std::vector<std::string>{"a.tvpr", "b.txt", "c"}));
    }

    // The extension is compared exactly and after the last dot; the rows follow setDirectory only.
    testsupport::WriteTextFile(dialog + "/A.TVPR", "x");
    testsupport::WriteTextFile(dialog + "/x.y.tvpr", "x");
    // Both new files are on disk by now, yet the list still holds the one row it read when it was
    // built.
    EXPECT_EQ(list->numberOfItems(), 1);
    // Passing the folder already shown still reads it again; an unchanged path is not skipped.
    list->setDirectory(dialog);
    std::vector<std::string> names;
    for (int i = 0; i < list->numberOfItems(); ++i) names.push_back(list->getItemTextAtIndex(i));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"a.tvpr", "x.y.tvpr"}));

    // A folder that cannot be listed empties the list.
    list->setDirectory(dialog + "/missing");
    EXPECT_EQ(list->numberOfItems(), 0);
}

TEST_F(FolderControlsTest, PlaceholdersNameTheDocumentsFolders) {
    const std::string app = platform::GetFolder(platform::FolderKind::Documents);
    const std::string shared = UIHelpers::getSharedDocumentsFolder();
    // If both folders were the same, a mix-up of the two placeholders would pass the checks below.
    ASSERT_NE(app, shared);
    EXPECT_EQ(ExpandFolderPlaceholders("$Documents/Presets"), shared + "/Presets");
    EXPECT_EQ(ExpandFolderPlaceholders("$AppDocuments/Presets"), app + "/Presets");
    // Each occurrence is replaced, not just one at the start of the path.
    EXPECT_EQ(ExpandFolderPlaceholders("$Documents/a/$Documents"), shared + "/a/" + shared);
    EXPECT_EQ(ExpandFolderPlaceholders("/plain/Presets"), "/plain/Presets");

    // Has to exist before the dropdown is built, as its folders are checked without a refresh.
    std::filesystem::create_directories(shared + "/Presets/Bass");
    auto dropdown = Dropdown("$Documents/Presets");
    EXPECT_EQ(dropdown->getInitialFolderPath(), shared + "/Presets");
    EXPECT_EQ(dropdown->getFolders(), (std::vector<std::string>{"Bass"}));
    auto list = List("$Documents/Presets", std::nullopt);
    EXPECT_EQ(list->getDirectory(), shared + "/Presets");
}

TEST_F(FolderControlsTest, TheBanksMenuOnTheCommandTagOffersSubFoldersAndReportsTheChoice) {
    const std::string banks = platformRoot.File("Banks");
    std::filesystem::create_directories(banks + "/Bass");
    std::filesystem::create_directories(banks + "/Lead");
    // A plain file beside the sub-folders, which must not become a row: the menu is expected to
    // have two.
    testsupport::WriteTextFile(banks + "/x.tvpr", "x");
    auto dropdown = Dropdown(banks);
    EXPECT_TRUE(dropdown->isTypeOf("FolderDropdown"));
    EXPECT_FALSE(dropdown->isTypeOf("Dropdown"));
    // The command tag has no value list; the menu opens all the same.
    EXPECT_TRUE(dropdown->getValueList() == nullptr || dropdown->getValueList()->GetNumberOfElements() == 0);
    Tap(*dropdown);
    UIKWMenu* menu = dropdown->getMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->title(), std::optional<std::string>("Banks"));
    ASSERT_EQ(menu->menuItems().size(), 2u);
    std::vector<std::string> rows;
    // In listing order, each valued by its position.
    for (size_t i = 0; i < menu->menuItems().size(); ++i) {
        const SMenuItem& item = menu->menuItems()[i];
        EXPECT_EQ(item.type, SMenuItem::kItem);
        EXPECT_EQ(item.id, static_cast<int>(i));
        EXPECT_EQ(item.text, dropdown->getFolders()[i]);
        rows.push_back(item.text);
    }
    EXPECT_EQ(Sorted(rows), (std::vector<std::string>{"Bass", "Lead"}));

    // Marks the end of the log, so that entries written while the menu opened are not counted as
    // part of the choice.
    const size_t before = editor->log().size();
    // The choice closes the menu, which the dropdown lets go.
    const int lead = RowId(*menu, "Lead");
    TapRow(*menu, "Lead");
    EXPECT_EQ(dropdown->getSelectedFolderName(), std::optional<std::string>("Lead"));
    // The control value is the row's position itself, not scaled to 0..1: the second row gives 1,
    // a third would give 2.
    EXPECT_EQ(dropdown->getControlValue(), static_cast<float>(lead));
    EXPECT_EQ(dropdown->getSelectedFolderPath(), std::optional<std::string>(banks + "/Lead"));
    const std::vector<std::string> log = LogFrom(before);
    // Counts the entries that start with the prefix; rfind with position 0 can match only at the
    // start of the string.
    auto count = [&log](const char* prefix) {
        return std::count_if(log.begin(), log.end(),
                             [prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("onControlValueChanged:"), 1);
    // The choice arrives as a bare value change, with no edit opened around it.
    EXPECT_EQ(count("beginEdit:"), 0);

    // Refreshing lists the folders again and clears the choice: only the background is drawn.
    std::filesystem::create_directories(banks + "/Pads");
    dropdown->refreshMenuItems();
    EXPECT_EQ(dropdown->getMenu(), nullptr);
    EXPECT_EQ(dropdown->getFolders().size(), 3u);
    // Lead still exists on disk, so the choice is dropped by the refresh itself and not because
    // its folder went away.
    EXPECT_EQ(dropdown->getSelectedFolderPath(), std::nullopt);
    CGImageRef picture = uitest::Render(*dropdown, 1.0);
    ASSERT_NE(picture, nullptr);
    // At scale 1 the view is 120 by 24 pixels. The background grey of 0.2 gives 0.2 x 255 = 51 in
    // each channel, so a single pixel of leftover text would turn this false.
    bool onlyBackground = true;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            onlyBackground = onlyBackground && uitest::IsColor(picture->pixelAt(x, y), 51, 51, 51);
    EXPECT_TRUE(onlyBackground);
}

// Whichever folder the dialog shows (by name, leaving the value where it stood) and wherever the
// value stands, the menu marks the folder shown, and a row's first tap chooses its folder and
// reports it once: the folder shown's again too.
TEST_F(FolderControlsTest, EveryRowChoosesItsFolderAtItsFirstTapWhicheverFolderIsShown) {
    const std::string banks = platformRoot.File("Banks");
    for (const char* name : {"Bass", "Lead", "Pads"}) std::filesystem::create_directories(banks + "/" + name);
    // This dropdown serves only to learn the listing order, which the values 0 to 2 below refer
    // to.
    const std::vector<std::string> folders = Dropdown(banks)->getFolders();
    ASSERT_EQ(folders.size(), 3u);
    // No folder shown, then each of the three: 4 cases, times 3 values, times 3 tapped rows, makes
    // 36 rounds.
    std::vector<std::optional<std::string>> shown = {std::nullopt};
    shown.insert(shown.end(), folders.begin(), folders.end());
    for (const std::optional<std::string>& folder : shown)
        for (int value = 0; value < 3; ++value)
            for (const std::string& tapped : folders) {
                SCOPED_TRACE(folder.value_or("none") + " shown, value " + std::to_string(value) + ", " + tapped +
                             " tapped");
                auto dropdown = Dropdown(banks);
                dropdown->setControlValue(static_cast<float>(value));
                // Name and value are set separately and may disagree, for instance value 0 with
                // the third folder shown.
                dropdown->setSelectedFolderName(folder);
                Tap(*dropdown);
                UIKWMenu* menu = dropdown->getMenu();
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(menu->isVisible());
                const SMenuItem* marked = menu->selectedItem();
                // The mark follows the name and not the value: with no folder shown no row is
                // marked, even though the value points at one.
                EXPECT_EQ(marked ? std::optional<std::string>(marked->text) : std::nullopt, folder);
                const size_t before = editor->log().size();
                TapRow(*menu, tapped);
                EXPECT_EQ(dropdown->getSelectedFolderName(), std::optional<std::string>(tapped));
                // The choice closes the menu, which the dropdown lets go.
                const UIKWMenu* open = dropdown->getMenu();
                EXPECT_TRUE(open == nullptr || !open->isVisible());
                const std::vector<std::string> log = LogFrom(before);
                // Exactly one report even if the tapped row is already both shown and the current
                // value, where a plain comparison of old and new value would see no change.
                EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                        [](const std::string& l) { return l.rfind("onControlValueChanged:", 0) == 0; }),
                          1);
                // Each round puts its dropdown at the same place, so the old one has to go before
                // the next is tapped.
                dropdown->removeFromSuperview();
            }
}

TEST_F(FolderControlsTest, AnEmptyFolderGivesAnEmptyRangeAndAHoldChangesNothing) {
    const std::string empty = platformRoot.File("Empty");
    std::filesystem::create_directories(empty);
    auto dropdown = Dropdown(empty);
    dropdown->setControlValue(0.0f);
    // With no folders there is no row for the drag to move to, so the value must stay at 0.
    HoldAndDrag(*dropdown, -60);
    EXPECT_EQ(dropdown->getControlValue(), 0.0f);
    // Builds the menu without a tap. An empty folder still gives a menu object, only one without
    // rows.
    dropdown->populateFolderMenu();
    ASSERT_NE(dropdown->getMenu(), nullptr);
    EXPECT_TRUE(dropdown->getMenu()->menuItems().empty());
    // A missing folder is no different.
    auto missing = Dropdown(empty + "/none");
    EXPECT_TRUE(missing->getFolders().empty());
}

}  // namespace
