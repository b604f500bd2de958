// The preset name field: its menu with and without the library's lists, the star that marks
// the current preset, the preset choices and commands it reports, a seeded "Load Random", and
// presets dropped on it, whole or damaged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/PresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIDropSession.h"
#include "tests/ui/PresetBrowserTestSupport.h"
#include "ui/views/UIPresetDropdown.h"

namespace {

using Rows = std::vector<std::string>;

// Each test starts with three presets, a dropdown without a current preset, and neither favourites
// nor recent presets.
class PresetDropdownTest : public uitest::PresetBrowserTest {
protected:
    // The files must exist before LoadPresets lists the folder, or Find would have no Alpha, Bravo
    // or Charlie to return. Messages are cleared last, so a test counts only those of its own
    // steps.
    void SetUp() override {
        PresetBrowserTest::SetUp();
        for (const char* name : {"Alpha", "Bravo", "Charlie"}) WritePreset(std::string(name) + ".tvpr");
        library->LoadPresets();
        dropdown = Make();
        CUIHelpers::ClearMessages();
    }
    // The fixture holds its own reference to the dropdown and lets go of it here, ahead of the
    // base class, which destroys the library whose presets the dropdown points at.
    void TearDown() override {
        dropdown.reset();
        PresetBrowserTest::TearDown();
    }
    std::shared_ptr<UIPresetDropdown> Make() {
        auto d = UIBaseView::Create<UIPresetDropdown>(CGRectMake(10, 10, 160, 24), nullptr, nullptr, "PRDD",
                                                      editor.get(), "", uitest::GreyStyle(0.2), Strip(2));
        root->addSubview(d);
        return d;
    }
    // With the control at (10, 10), the window point (15, 15) is (5, 5) inside it, the same spot
    // the star test reads from the rendered picture.
    void TapStar() {
        window->touchDown(1, CGPointMake(15, 15));
        window->touchUp(1, CGPointMake(15, 15));
        Tick(1.0);
    }
    // The point lies inside the control. The main queue is drained before returning, so that work
    // the drop put there is done when the caller looks at the log and the messages.
    bool Drop(const std::vector<uint8_t>& bytes) {
        auto item = std::make_shared<NSItemProvider>();
        item->registerData("com.mirovel.preset", NSItemProvider::Data(bytes.begin(), bytes.end()));
        item->setSuggestedName("Dropped");
        auto session = std::make_shared<UIDropSession>();
        session->addItem(item);
        const bool taken = window->performDrop(session, CGPointMake(100, 20));
        DispatchQueue::main().drain();
        return taken;
    }
    // The second argument is the entry's place in the result, taken from the size before the entry
    // goes in: the first name gets 0, the second 1.
    std::vector<PresetMetadata> Result(const std::vector<std::string>& names) {
        std::vector<PresetMetadata> result;
        for (const std::string& name : names) result.emplace_back(Find(name), static_cast<int>(result.size()));
        return result;
    }

    std::shared_ptr<UIPresetDropdown> dropdown;
};

// These twelve rows are there whatever the library holds; each list that holds presets follows
// them behind a separator of its own.
const Rows kCommands = {"Init Preset",
                        "Load Default",
                        "Load Random",
                        "-",
                        "Download Public Presets from Cloud",
                        "Sync My Presets with Cloud",
                        "-",
                        "Save Midi Log",
                        "-",
                        "Export Midi Mappings",
                        "Import Midi Mappings",
                        "Save Settings"};

TEST_F(PresetDropdownTest, TheMenuEndsWithTheLibrarysListsThatHoldPresets) {
    EXPECT_TRUE(dropdown->isTypeOf("PresetDropdown"));
    EXPECT_TRUE(dropdown->isTypeOf("Control"));
    EXPECT_EQ(dropdown->getPresetName(), "New Preset");
    Tap(*dropdown);
    ASSERT_NE(dropdown->getMenu(), nullptr);
    EXPECT_TRUE(dropdown->getMenu()->isVisible());
    EXPECT_EQ(dropdown->getMenu()->title(), std::optional<std::string>("Load Preset"));
    EXPECT_EQ(Texts(*dropdown->getMenu()), kCommands);
    Tap(*dropdown);
    EXPECT_FALSE(dropdown->getMenu()->isVisible());

    library->AddFavouritePreset(Find("Bravo"));
    library->AddRecentPreset(Find("Charlie"));
    library->AddRecentPreset(Find("Alpha"));
    // Kept until marked for refresh.
    Tap(*dropdown);
    EXPECT_EQ(Texts(*dropdown->getMenu()), kCommands);
    Tap(*dropdown);
    // The mark is set while the menu is closed, and the next opening has to build the rows anew,
    // now with both lists.
    dropdown->setMenuItemNeedsRefresh(true);
    Tap(*dropdown);
    Rows expected = kCommands;
    for (const char* list : {"-", "My Favourites", "-", "Recent Presets"}) expected.push_back(list);
    EXPECT_EQ(Texts(*dropdown->getMenu()), expected);
    UIKWMenu* recent = dropdown->getMenu()->findSubMenu("Recent Presets");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->title(), std::optional<std::string>("Recent Presets"));
    ASSERT_EQ(recent->menuItems().size(), library->GetRecentPresets().size());
    // Row i of the sub-menu must be entry i of the library's own list, with id 1000 + i, so the
    // first two rows carry 1000 and 1001.
    for (size_t i = 0; i < recent->menuItems().size(); ++i) {
        EXPECT_EQ(recent->menuItems()[i].text, library->GetRecentPresets()[i]->m_szName);
        EXPECT_EQ(recent->menuItems()[i].id, 1000 + static_cast<int>(i));
    }
    EXPECT_EQ(Texts(*dropdown->getMenu()->findSubMenu("My Favourites")), Rows{"Bravo"});
    // Favourites count from 2000, which keeps their ids apart from the recent presets as long as
    // those number at most 1000.
    EXPECT_EQ(RowId(*dropdown->getMenu()->findSubMenu("My Favourites"), "Bravo"), 2000);
}

TEST_F(PresetDropdownTest, TheStarMarksTheCurrentPresetAndWithoutOneTheMenuOpens) {
    TapStar();
    ASSERT_NE(dropdown->getMenu(), nullptr) << "no current preset: the menu opens";
    EXPECT_TRUE(dropdown->getMenu()->isVisible());
    // Closes the menu again, so that the check after the next star tap shows that the star did not
    // open it.
    Tap(*dropdown);

    dropdown->setCurrentPreset(Find("Bravo"));
    EXPECT_EQ(dropdown->getPresetName(), "Bravo");
    TapStar();
    EXPECT_FALSE(dropdown->getMenu()->isVisible());
    // With a current preset one tap on the star changes the record's flag, rewrites the favourites
    // file with one name per line, and tells the editor who made the change.
    EXPECT_TRUE(Find("Bravo")->m_bIsFavourite);
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()), "Bravo\n");
    EXPECT_EQ(editor->log().back(), "onPresetMetadataChanged:ByControl: Bravo UIPresetDropdown");
    // The star strip's frame 1 (grey 20) where frame 0 (black) was.
    CGImageRef picture = uitest::Render(*dropdown, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(5, 5), 20, 20, 20));

    TapStar();
    EXPECT_FALSE(Find("Bravo")->m_bIsFavourite);
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()), "");
    picture = uitest::Render(*dropdown, 1.0);
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(5, 5), 0, 0, 0));
}

TEST_F(PresetDropdownTest, ChoicesReportThePresetsIndexAndCommandsGoToTheEditor) {
    // The recent preset goes in before the first opening, because the menu keeps the rows it was
    // built with.
    library->AddRecentPreset(Find("Charlie"));
    Tap(*dropdown);
    UIKWMenu& menu = *dropdown->getMenu();

    // Init asks for none; a default that is not in the library too.
    Choose(*dropdown, menu, UIPresetDropdown::kInitPreset);
    EXPECT_EQ(editor->log().back(), "onControlValueChanged: UIPresetDropdown -1");
    editor->setDefaultPreset("Missing");
    Choose(*dropdown, menu, UIPresetDropdown::kLoadDefault);
    EXPECT_EQ(editor->log().back(), "onControlValueChanged: UIPresetDropdown -1");
    EXPECT_EQ(dropdown->getPresetName(), "New Preset");
    editor->setDefaultPreset("Bravo");
    Choose(*dropdown, menu, UIPresetDropdown::kLoadDefault);
    EXPECT_EQ(dropdown->getCurrentPreset(), Find("Bravo"));
    EXPECT_EQ(editor->log().back(),
              "onControlValueChanged: UIPresetDropdown " + std::to_string(Find("Bravo")->m_nIndex));

    // A recent preset is loaded by its index in the library, which is no menu id.
    Find("Charlie")->m_nIndex = 9;
    // The 9 was written straight into Charlie's record and matches neither the row's id nor a
    // position among three presets, so a report of 9 can only come from the record.
    Choose(*dropdown, menu, UIPresetDropdown::kRecentPresets);
    EXPECT_EQ(dropdown->getPresetName(), "Charlie");
    EXPECT_EQ(editor->log().back(), "onControlValueChanged: UIPresetDropdown 9");
    EXPECT_TRUE(menu.isVisible()) << "the editor closes the menu once the preset has loaded";

    const std::vector<std::pair<int, std::string>> commands = {
        {UIPresetDropdown::kSyncWithCloud, "syncUserFilesWithCloud"},
        {UIPresetDropdown::kDownloadPublicPresets, "downloadOnlineLibraryFromCloud"},
        {UIPresetDropdown::kSaveMidiLog, "saveMidiLog"},
        {UIPresetDropdown::kExportMidiMappings, "exportMidiLearnFile"},
        {UIPresetDropdown::kImportMidiMappings, "importMidiLearnFile"}};
    for (const auto& [id, line] : commands) {
        Choose(*dropdown, menu, id);
        EXPECT_EQ(editor->log().back(), line);
    }
    Choose(*dropdown, menu, UIPresetDropdown::kSaveSettings);
    // The entry looked at is the last but one, since saving the settings logs something more after
    // it.
    EXPECT_EQ(LogFrom(editor->log().size() - 2)[0], "SaveSettings");
    EXPECT_FALSE(menu.isVisible()) << "saving the settings closes the menu";
}

TEST_F(PresetDropdownTest, LoadRandomDrawsFromTheBrowsersResultBySeed) {
    Tap(*dropdown);
    // An empty result draws nothing.
    const size_t before = editor->log().size();
    Choose(*dropdown, *dropdown->getMenu(), UIPresetDropdown::kLoadRandom);
    EXPECT_EQ(editor->log().size(), before);

    dropdown->setPresetsList(Result({"Charlie"}));
    Choose(*dropdown, *dropdown->getMenu(), UIPresetDropdown::kLoadRandom);
    EXPECT_EQ(dropdown->getCurrentPreset(), Find("Charlie"));
    EXPECT_FALSE(dropdown->getMenu()->isVisible()) << "the editor hides the menu";

    // One seed, one sequence.
    auto other = Make();
    // Both controls get the same result and seed before the first draw. Each draw hides the menu,
    // so the loop taps to open it again. The first control starts with Charlie as its current
    // preset and the second with none, so equal sequences also mean that the current preset does
    // not sway the draw.
    auto draws = [this](UIPresetDropdown& d) {
        d.setPresetsList(Result({"Alpha", "Bravo", "Charlie"}));
        d.setRandomSeed(7);
        std::string names;
        for (int i = 0; i < 12; ++i) {
            Tap(d);
            Choose(d, *d.getMenu(), UIPresetDropdown::kLoadRandom);
            names += d.getPresetName() + " ";
        }
        return names;
    };
    const std::string first = draws(*dropdown);
    EXPECT_EQ(draws(*other), first);
    // The fixed seed keeps these checks from hanging on luck: in a fair draw, twelve rounds miss a
    // given name with a chance of (2/3)^12, about 0.8 percent. Another seed or count has to be
    // tried out first.
    EXPECT_NE(first.find("Alpha"), std::string::npos);
    EXPECT_NE(first.find("Bravo"), std::string::npos);
    EXPECT_NE(first.find("Charlie"), std::string::npos);
}

TEST_F(PresetDropdownTest, ADroppedPresetIsHandedOnAndADamagedOneIsRefused) {
    dropdown->setCurrentPreset(Find("Alpha"));
    const std::vector<uint8_t> whole = presetlibrary::PresetChunk({});
    ASSERT_TRUE(Drop(whole));
    EXPECT_EQ(editor->log().back(), "loadDroppedPreset: " + std::to_string(whole.size()) + " bytes");
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);

    // Cut short, garbled, or no preset at all: a message, and nothing else changes.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);
    std::vector<uint8_t> garbled = whole;
    // XOR with 0xFF flips all eight bits, so this byte surely changes while the size stays right;
    // a check of the length alone would not notice it.
    garbled[SPlugInChunk::kHeaderSize] ^= 0xFF;
    std::vector<uint8_t> tiny = {1, 2, 3};
    for (const std::vector<uint8_t>* bytes : {&cut, &garbled, &tiny}) {
        // Cleared in each round, so the count of 1 is for this drop alone and not a sum over the
        // three.
        CUIHelpers::ClearMessages();
        const size_t before = editor->log().size();
        Drop(*bytes);
        EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
        EXPECT_NE(CUIHelpers::GetLastMessageText().find("damaged"), std::string::npos);
        EXPECT_EQ(editor->log().size(), before);
        EXPECT_EQ(dropdown->getCurrentPreset(), Find("Alpha"));
    }
}

}  // namespace
