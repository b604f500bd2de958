// The editor's preset loads (the browser list, the preset menu, previous and next, drops, a new
// preset), the refresh that follows every load, and the browser's filters and search, on the
// first skin with a library of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "foundation/EngineStructures.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "support/LibraryServicesFixture.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITreeView.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

struct SLibraryPreset {
    const char* name;
    const char* categories;
    const char* author;
};

// In the library's name order.
const SLibraryPreset kLibrary[] = {
    {"Bright Keys", "Keys\\Electric%", "Ann"}, {"Deep Bass", "Bass\\Sub%", "Bob"},
    {"Glass Strings", "Synth\\Pad%", "Ann"},   {"Padded Lead", "Lead\\Mono%", "Bob"},
    {"Soft Choir", "Vocal\\Padding%", "Ann"},
};

class PresetLoadingTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        StartUnitThenView(controller);
        // The engine's own library, which it releases when its last unit goes.
        m_savedLibrary = testsupport::LibraryServicesOf().presets;
        ASSERT_NE(controller.getTopView(), nullptr);
        controller.stopTimer();
        preset = controller.getPreset();
        ASSERT_NE(preset, nullptr);
        list = dynamic_cast<UIPresetListbox*>(controller.getViewWithName("_presetsListbox").get());
        ASSERT_NE(list, nullptr);
        folder = m_root.File("Library");
        CFileHelpers::CreateFolder(folder.c_str());
        for (const SLibraryPreset& entry : kLibrary) {
            CComplexMidiSynthPreset::STexts texts;
            texts.name = entry.name;
            texts.categories = entry.categories;
            texts.author = entry.author;
            preset->SetPresetTexts(texts);
            ASSERT_TRUE(controller.getSynth()->SavePreset(File(entry.name).c_str()));
        }
        library = std::make_unique<CPresetManager>(controller.getEngine());
        library->AddPresetSearchPath(folder.c_str(), true);
        // From the folder alone: no cache an earlier engine wrote.
        library->RebuildPresetMetadata();
        ASSERT_EQ(library->GetLocalPresets().size(), std::size(kLibrary));
        testsupport::LibraryServicesOf().presets = library.get();
        preset->SetName("Unsaved");
        controller.clearSearchFilters();
    }
    void TearDown() override {
        DispatchGlobalQueue::global().waitUntilIdle();
        testsupport::LibraryServicesOf().presets = m_savedLibrary;
        // The browser lets go of this library's records before the library goes.
        controller.clearSearchFilters();
        EditorFixture::TearDown();
    }

    std::string File(const std::string& name) const { return folder + "/" + name + ".tvpr"; }

    // The background work, its completion and the preset's notices, then one timer pass.
    void Settle() {
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
        controller.onTimer();
    }
    void Send(int tag, float value = 0.0f) { SendTag(controller, tag, value); }
    void LoadRow(int row) {
        list->setSelectedIndex(row);
        Send(CommandTag::kPresetList);
        Settle();
    }
    void Search(const char* text) {
        dynamic_cast<UITextboxControl*>(controller.getViewWithName("_presetSearchTextbox").get())->setCText(text);
        Send(CommandTag::kSearch);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->numberOfItems(); ++i) rows.emplace_back(list->getItemTextAtIndex(i));
        return rows;
    }
    std::string Name() const { return preset->GetName(); }
    static std::vector<std::string> AlertMessages() { return AlertTexts(); }
    // One finished edit gesture on the master volume, kept in the undo history.
    void Edit() {
        auto knob = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
        const int tag = preset->GetParameterIndex("mvlm");
        controller.removeEditor(knob.get(), knob->getControlTag());
        knob->setControlTag(tag);
        controller.beginEdit(knob.get());
        knob->setControlValue(0.25f);
        controller.onControlValueChanged(knob.get());
        controller.endEdit(knob.get());
        controller.removeEditor(knob.get(), tag);
        ASSERT_TRUE(controller.commandManager().canUndo());
    }
    UIMultiview* Header() const {
        return dynamic_cast<UIMultiview*>(controller.getViewWithName("_multiViewHeader").get());
    }
    std::shared_ptr<DropPresetFile> DropOf(const std::string& name) const {
        std::vector<uint8_t> bytes;
        const std::string text = testsupport::ReadTextFile(File(name));
        bytes.assign(text.begin(), text.end());
        return DropPresetFile::objectWithItemProviderData(bytes, DropPresetFile::kPresetDocumentType);
    }

    BaseViewController controller;
    CComplexMidiSynthPreset* preset = nullptr;
    UIPresetListbox* list = nullptr;
    std::unique_ptr<CPresetManager> library;
    std::string folder;

private:
    CPresetManager* m_savedLibrary = nullptr;
};

// ---- Previous and next ----

TEST_F(PresetLoadingTest, NextAndPreviousWrapAroundTheList) {
    ASSERT_EQ(Rows().size(), std::size(kLibrary));
    // Not in the list: next takes the first, previous the last.
    Send(CommandTag::kNextPreset);
    Settle();
    EXPECT_EQ(Name(), "Bright Keys");
    EXPECT_EQ(controller.findCurrentPresetIndex(), 0);
    Send(CommandTag::kPreviousPreset);
    Settle();
    EXPECT_EQ(Name(), "Soft Choir");
    Send(CommandTag::kNextPreset);
    Settle();
    EXPECT_EQ(Name(), "Bright Keys");
    Send(CommandTag::kNextPreset);
    Settle();
    EXPECT_EQ(Name(), "Deep Bass");
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(controller.currentPresetMetadata(), library->FindPresetByName("Deep Bass", true));
    EXPECT_FALSE(controller.isPresetChanging());
    EXPECT_EQ(controller.busyIndicator(), nullptr);
    EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(PresetLoadingTest, ALoadsCompletionRunsAfterThePresetsNotices) {
    // Once the load has run, its notices wait on the unit's board and its completion on the main
    // queue, which takes them first; run one by one, the busy indicator goes only after the
    // preset's loaded notice let the buttons go.
    for (int tag : {CommandTag::kNextPreset, CommandTag::kPresetList}) {
        SCOPED_TRACE(tag);
        list->setSelectedIndex(3);
        Send(tag);
        ASSERT_NE(controller.busyIndicator(), nullptr);
        ASSERT_TRUE(controller.isPresetChanging());
        DispatchGlobalQueue::global().waitUntilIdle();
        const size_t queued = DispatchQueue::main().pendingCount();
        ASSERT_GE(queued, 1u);
        size_t ran = 0;
        while (controller.busyIndicator() != nullptr && DispatchQueue::main().drain(1) == 1) ++ran;
        EXPECT_EQ(controller.busyIndicator(), nullptr);
        EXPECT_FALSE(controller.isPresetChanging());
        // The completion was the last of what the load posted.
        EXPECT_EQ(ran, queued);
        Settle();
    }
    EXPECT_EQ(Name(), "Padded Lead");
    EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(PresetLoadingTest, AnEmptyListLoadsNothingAndShowsNothing) {
    Search("no such preset");
    ASSERT_TRUE(Rows().empty());
    for (int tag : {CommandTag::kNextPreset, CommandTag::kPreviousPreset, CommandTag::kPresetList}) {
        Send(tag);
        EXPECT_EQ(controller.busyIndicator(), nullptr);
        Settle();
        EXPECT_EQ(Name(), "Unsaved");
        // The buttons take the next tap.
        EXPECT_FALSE(controller.isPresetChanging());
    }
    EXPECT_TRUE(AlertMessages().empty());
}

// ---- The list, the menu and failures ----

TEST_F(PresetLoadingTest, AListRowLoadsItsRecordAndSelectsIt) {
    LoadRow(2);
    EXPECT_EQ(Name(), "Glass Strings");
    SPresetMetadata* record = library->FindPresetByName("Glass Strings", true);
    EXPECT_EQ(controller.currentPresetMetadata(), record);
    EXPECT_EQ(controller.currentPresetIndex(), static_cast<int32_t>(record->m_nKeyHash));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    ASSERT_FALSE(library->GetRecentPresets().empty());
    EXPECT_EQ(library->GetRecentPresets().back(), record);
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    EXPECT_EQ(menu->getCurrentPreset(), record);
    EXPECT_EQ(dynamic_cast<UITextboxControl*>(controller.getViewWithName("_presetSearchTextbox").get())->getText(), "");
}

TEST_F(PresetLoadingTest, ADamagedFileIsToldAndPreviousAndNextWorkAtOnce) {
    LoadRow(0);
    // The file goes bad after the library read it.
    testsupport::WriteTextFile(File("Deep Bass"), "not a preset at all");
    LoadRow(1);
    EXPECT_EQ(Name(), "Bright Keys");
    EXPECT_EQ(AlertMessages(), std::vector<std::string>{"Error: Could not open the preset!"});
    EXPECT_FALSE(controller.isPresetChanging());
    EXPECT_EQ(controller.busyIndicator(), nullptr);
    UIAlertController::forgetOpenAlerts();
    // The failed record is current: next goes on from it, previous comes back before it.
    Send(CommandTag::kNextPreset);
    Settle();
    EXPECT_EQ(Name(), "Glass Strings");
    LoadRow(1);
    UIAlertController::forgetOpenAlerts();
    Send(CommandTag::kPreviousPreset);
    Settle();
    EXPECT_EQ(Name(), "Bright Keys");
    EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(PresetLoadingTest, ARowWhoseRecordIsGoneIsToldAndTheListStaysUsable) {
    list->updateItemAtIndex(3, "Padded Lead", 12345);
    LoadRow(3);
    EXPECT_EQ(Name(), "Unsaved");
    EXPECT_EQ(AlertMessages(), std::vector<std::string>{"Error: Could not open the preset!"});
    EXPECT_FALSE(controller.isPresetChanging());
    LoadRow(4);
    EXPECT_EQ(Name(), "Soft Choir");
}

TEST_F(PresetLoadingTest, TheMenuLoadsItsCurrentPreset) {
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    ASSERT_NE(menu, nullptr);
    menu->setCurrentPreset(library->FindPresetByName("Padded Lead", true));
    Send(CommandTag::kPresetMenu, 3.0f);
    Settle();
    EXPECT_EQ(Name(), "Padded Lead");
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_TRUE(AlertMessages().empty());
}

// ---- New presets and drops ----

TEST_F(PresetLoadingTest, ANewPresetStartsFromTheDefaults) {
    const int volume = preset->GetParameterIndex("mvlm");
    preset->SetParameterFloatValue(volume, 0.123f, false);
    preset->ResetModulations(true);
    const SModulationMatrixRow defaultRow = preset->GetChunk()->m_ModulationMatrix[0];
    preset->ResetModulations(false);
    LoadRow(1);
    Send(CommandTag::kPresetMenu, -1.0f);
    Settle();
    EXPECT_EQ(Name(), "New Preset");
    EXPECT_STREQ(preset->GetPresetAttributes(), "Mirovel%");
    EXPECT_STREQ(preset->GetScaleName(), "Chromatic");
    EXPECT_STREQ(preset->GetPresetAuthor(), controller.getEngine()->GetDefaultPresetAuthor());
    EXPECT_STREQ(preset->GetPresetCategory(0), "");
    EXPECT_STREQ(preset->GetPresetCopyright(), "");
    EXPECT_EQ(std::string(preset->GetPresetId()).size(), 16u);
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(volume), preset->GetParameterDefaultFloatValue(volume));
    EXPECT_EQ(std::memcmp(&preset->GetChunk()->m_ModulationMatrix[0], &defaultRow, sizeof(defaultRow)), 0);
    EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
    EXPECT_EQ(controller.currentPresetIndex(), -1);
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    EXPECT_EQ(menu->getPresetName(), "New Preset");
    EXPECT_EQ(controller.busyIndicator(), nullptr);
}

TEST_F(PresetLoadingTest, TheEffectUnitsNewPresetSetsItsTwoRoutingParameters) {
    BaseViewController effect;
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicEffect;
    ASSERT_TRUE(effect.createAudioUnitWithComponentDescription(description, nullptr));
    DispatchQueue::main().drain();
    CComplexMidiSynthPreset* live = effect.getPreset();
    live->SetParameterFloatValue(331, 0.0f, false);
    live->SetParameterFloatValue(371, 0.0f, false);
    effect.initPreset();
    DispatchGlobalQueue::global().waitUntilIdle();
    DispatchQueue::main().drain();
    EXPECT_FLOAT_EQ(live->GetParameterFloatValue(331), 9.0f);
    EXPECT_FLOAT_EQ(live->GetParameterFloatValue(371), 10.0f);
    EXPECT_STREQ(live->GetName(), "New Preset");
}

TEST_F(PresetLoadingTest, EachDropLoadsTheBytesItBrought) {
    std::shared_ptr<DropPresetFile> first = DropOf("Deep Bass");
    std::shared_ptr<DropPresetFile> second = DropOf("Soft Choir");
    controller.loadDroppedPreset(first);
    controller.loadDroppedPreset(second);
    // The documents go before their loads run.
    first.reset();
    second.reset();
    Settle();
    EXPECT_EQ(Name(), "Soft Choir");
    // The refresh finds the library's record of that name.
    EXPECT_EQ(controller.currentPresetMetadata(), library->FindPresetByName("Soft Choir", true));
    EXPECT_EQ(controller.busyIndicator(), nullptr);
}

// A file that is no whole preset changes nothing of the sound, and the alert names it; the header
// keeps the preset's name and the save button its commands, for a preset of the library as for
// one the library does not know.
TEST_F(PresetLoadingTest, ADamagedFileKeepsTheSoundItsNameAndTheSaveCommandsAndTheAlertNamesIt) {
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(save, nullptr);
    const std::vector<uint8_t> whole = DropOf("Soft Choir")->getData();
    ASSERT_GT(whole.size(), 64u);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    std::vector<uint8_t> noise(whole.size(), 0x5a);
    std::vector<uint8_t> foreign = whole;
    foreign[8] ^= 0xff;
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "a preset of the library" : "a preset the library does not know");
        controller.loadDroppedPreset(DropOf("Deep Bass"));
        Settle();
        ASSERT_EQ(Name(), "Deep Bass");
        if (!known) {
            preset->SetName("Deep Bass Edit");
            controller.onAfterPresetLoaded();
        }
        SPresetMetadata* const record = controller.currentPresetMetadata();
        ASSERT_EQ(record, known ? library->FindPresetByName("Deep Bass", true) : nullptr);
        const std::string shown = menu->getPresetName();
        EXPECT_EQ(shown, known ? "Deep Bass" : "Deep Bass Edit");
        const std::vector<std::string> items = SaveMenuItems(controller);
        EXPECT_EQ(items.front(), known ? "Save Preset" : "Save Preset As");
        const float before = preset->GetParameterFloatValue(331);
        for (const auto& bytes : {cut, noise, foreign}) {
            controller.loadDroppedPreset(
                DropPresetFile::objectWithItemProviderData(bytes, DropPresetFile::kPresetDocumentType),
                "Broken Choir.tvpr");
            Settle();
            EXPECT_EQ(Name(), shown) << bytes.size();
            EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(331), before);
            EXPECT_EQ(controller.currentPresetMetadata(), record);
            EXPECT_EQ(menu->getCurrentPreset(), record);
            EXPECT_EQ(menu->getPresetName(), shown) << bytes.size();
            EXPECT_EQ(save->getCurrentPreset(), record);
            EXPECT_EQ(SaveMenuItems(controller), items) << bytes.size();
            EXPECT_EQ(AlertMessages(), std::vector<std::string>{"Error: The file \"Broken Choir.tvpr\" is damaged or "
                                                                "holds no preset; the current sound stays."})
                << bytes.size();
            EXPECT_EQ(controller.busyIndicator(), nullptr);
            UIAlertController::answerCurrentAlert("OK");
        }
    }
}

// ---- The refresh after every load ----

class EveryLoadTest : public PresetLoadingTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The load of the parameter's kind, as its control starts it.
    void StartLoad() {
        const std::string kind = GetParam();
        if (kind == "list") {
            list->setSelectedIndex(2);
            Send(CommandTag::kPresetList);
        } else if (kind == "menu") {
            dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get())
                ->setCurrentPreset(library->FindPresetByName("Deep Bass", true));
            Send(CommandTag::kPresetMenu, 1.0f);
        } else if (kind == "next") {
            Send(CommandTag::kNextPreset);
        } else if (kind == "previous") {
            Send(CommandTag::kPreviousPreset);
        } else if (kind == "drop") {
            controller.loadDroppedPreset(DropOf("Padded Lead"));
        } else {
            Send(CommandTag::kPresetMenu, -1.0f);
        }
    }
};

TEST_P(EveryLoadTest, ClearsTheUndoHistoryAndShowsTheHeadersFirstPage) {
    Edit();
    ASSERT_NE(Header(), nullptr);
    Header()->setSelectedIndex(1);
    StartLoad();
    Settle();
    EXPECT_NE(Name(), "Unsaved");
    EXPECT_FALSE(controller.commandManager().canUndo());
    EXPECT_EQ(Header()->getSelectedIndex(), 0);
    auto* undo = dynamic_cast<UIBaseControl*>(controller.getViewWithName("_undoButton").get());
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->getControlValue(), 0.0f);
}

// The busy indicator goes once the loaded sound shows: the refresh has run by then, so a menu the
// user opens on what it leaves stays open through the timer's next passes.
TEST_P(EveryLoadTest, ShowsTheSoundBeforeTheBusyIndicatorGoesAndLeavesWhatIsOpenedThen) {
    Edit();
    StartLoad();
    ASSERT_NE(controller.busyIndicator(), nullptr);
    DispatchGlobalQueue::global().waitUntilIdle();
    DispatchQueue::main().drain();
    ASSERT_EQ(controller.busyIndicator(), nullptr);
    EXPECT_NE(Name(), "Unsaved");
    EXPECT_FALSE(controller.commandManager().canUndo()) << "the refresh has run";
    EXPECT_EQ(dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get())->getPresetName(),
              Name());
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
    ASSERT_NE(save, nullptr);
    save->populateMenuItems();
    controller.showMenu(save->getMenu(), -1);
    for (int pass = 0; pass < 3; ++pass) controller.onTimer();
    EXPECT_EQ(controller.getCurrentMenu(), save->getMenu());
    EXPECT_TRUE(save->getMenu()->isVisible());
    controller.hideMenu(save->getMenu());
}

INSTANTIATE_TEST_SUITE_P(Loads, EveryLoadTest, ::testing::Values("list", "menu", "next", "previous", "drop", "new"));

// ---- The browser ----

TEST_F(PresetLoadingTest, ASearchFindsNamePartsAndCategoryEndsWhateverTheFilters) {
    auto* categories = dynamic_cast<UITreeView*>(controller.getViewWithName("_instrumentTypeFilterListbox").get());
    ASSERT_NE(categories, nullptr);
    categories->setSelectedItems("Keys");
    Send(CommandTag::kInstrumentTypeFilter);
    EXPECT_EQ(controller.browser().categoryFilter(), "Keys%");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Bright Keys"});
    Search("pad");
    // "Padded Lead" by its name, "Glass Strings" by "Synth\Pad"; "Vocal\Padding" does not end so.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Glass Strings", "Padded Lead"}));
    EXPECT_EQ(controller.browser().nameFilter(), "pad");
    Send(CommandTag::kClearFilters);
    EXPECT_EQ(Rows().size(), std::size(kLibrary));
    EXPECT_EQ(controller.browser().categoryFilter(), "(All)");
    EXPECT_EQ(dynamic_cast<UITextboxControl*>(controller.getViewWithName("_presetSearchTextbox").get())->getText(), "");
}

TEST_F(PresetLoadingTest, TheFilterListsOfferAllThenTheLibrarysEntries) {
    auto* authors = dynamic_cast<UIListbox*>(controller.getViewWithName("_authorNameFilterListbox").get());
    ASSERT_NE(authors, nullptr);
    ASSERT_EQ(authors->numberOfItems(), 3);
    EXPECT_STREQ(authors->getItemTextAtIndex(0), "(All)");
    EXPECT_EQ(authors->getItemValueAtIndex(0), 0);
    EXPECT_EQ(authors->getSelectedItems(), "(All)%");
    authors->setSelectedItems("Bob");
    Send(CommandTag::kAuthorFilter);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Deep Bass", "Padded Lead"}));
    // A loaded preset marks its entries.
    LoadRow(0);
    EXPECT_EQ(authors->getHighlightList(), "Bob%");
}

TEST_F(PresetLoadingTest, AFavouriteMarkedInTheMenuShowsInTheListAndOneInTheListRebuildsTheMenu) {
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    SPresetMetadata* record = library->FindPresetByName("Soft Choir", true);
    library->AddFavouritePreset(record);
    controller.onPresetMetadataChanged(record, menu);
    EXPECT_TRUE(list->isItemFavouriteAtIndex(4));
    EXPECT_FALSE(list->isItemFavouriteAtIndex(3));
    menu->setMenuItemNeedsRefresh(false);
    controller.onPresetMetadataChanged(record, list);
    EXPECT_TRUE(menu->getMenuItemNeedsRefresh());
}

TEST_F(PresetLoadingTest, ANewAttributeIsListedOnceAndKeepsTheSelection) {
    auto attributes = UIBaseView::Create<UIListbox>(CGRectMake(0, 0, 100, 200), nullptr, nullptr, "", &controller,
                                                    "_attributesListbox", nullptr, nullptr, nullptr, nullptr, 20, 2, 10,
                                                    1, true, false);
    auto box =
        UIBaseView::Create<UITextboxControl>(CGRectMake(0, 0, 100, 20), &controller, "", "_attributeTextbox", nullptr);
    controller.addView(attributes, "_attributesListbox");
    controller.addView(box, "_attributeTextbox");
    controller.browser().fillAttributesEditList();
    const int before = attributes->numberOfItems();
    ASSERT_GT(before, 1);
    const std::string kept = attributes->getItemTextAtIndex(1);
    attributes->setItemSelectedAtIndex(1, true);
    for (int twice = 0; twice < 2; ++twice) {
        box->setCText("Glassy");
        controller.addNewPresetAttribute();
    }
    EXPECT_EQ(attributes->numberOfItems(), before + 1);
    EXPECT_GE(attributes->getItemIndexByName("Glassy"), 0);
    EXPECT_EQ(attributes->getSelectedItems(), kept + "%");
    const char* stored = CEngineGlobals::GetSettings()->GetSetting("Preset Attributes New");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(std::string(stored).find("Glassy%"), std::string::npos);
}

// The online download is counted instead of started.
class CountingDownloads : public BaseViewController {
public:
    void downloadOnlineLibraryFromCloud() override { ++downloads; }
    int downloads = 0;
};

TEST_F(PresetLoadingTest, TheOnlineLibraryIsDownloadedOnlyWhileItIsEmpty) {
    CountingDownloads online;
    ASSERT_TRUE(online.createAudioUnitWithComponentDescription(Instrument(), nullptr));
    online.setPresetLocalFilter(true);
    EXPECT_EQ(online.downloads, 0);
    online.setPresetLocalFilter(false);
    EXPECT_EQ(online.downloads, 1);
    EXPECT_FALSE(online.browser().localFilter());
    EXPECT_TRUE(online.browser().results().empty());
    online.setPresetLocalFilter(true);
    EXPECT_EQ(online.browser().results().size(), std::size(kLibrary));
    // With online presets held, switching starts nothing.
    library->AddPreset(0, 0, false, File("Online One").c_str(), "", 0, "", "", "", "", "", "");
    online.setPresetLocalFilter(false);
    online.setPresetLocalFilter(true);
    online.setPresetLocalFilter(false);
    EXPECT_EQ(online.downloads, 1);
    ASSERT_EQ(online.browser().results().size(), 1u);
    EXPECT_EQ(online.browser().results()[0].name(), "Online One");
}

}  // namespace
