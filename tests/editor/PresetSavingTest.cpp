// The editor's preset saving through the save button and the file dialog: new names, save as,
// overwriting, refused names and failed writes, rename, delete, favourites, the default preset
// and new banks, on the first skin with a library of its own in the user presets folder; and the
// editor's controller links, group edits and save as beside a render that takes controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CImportExport.h"
#include "editor/CPopupMenus.h"
#include "editor/CPresetSaving.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "engine/MidiPacket.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CSettings.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "foundation/SParameterDefinition.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"
#include "support/LibraryServicesFixture.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

enum { kSave = 0, kSaveAs = 1, kRename = 2, kFavourite = 3, kUnfavourite = 4, kDelete = 5, kDefault = 6 };

class PresetSavingTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        StartUnitThenView(controller);
        m_savedLibrary = testsupport::LibraryServicesOf().presets;
        ASSERT_NE(controller.getTopView(), nullptr);
        controller.stopTimer();
        preset = controller.getPreset();
        ASSERT_NE(preset, nullptr);
        char shared[512] = {};
        CEngineGlobals::GetPath(shared, 511, eSettingAppGroupFolder);
        presets = std::string(shared) + "/Presets";
        CFileHelpers::CreateFolder(presets.c_str());
        CFileHelpers::CreateFolder((presets + "/Leads").c_str());
        preset->SetName("Lead");
        ASSERT_TRUE(controller.getSynth()->SavePreset((presets + "/Leads/Lead.tvpr").c_str()));
        library = std::make_unique<CPresetManager>(controller.getEngine());
        library->AddPresetSearchPath(presets.c_str(), true);
        library->RebuildPresetMetadata();
        ASSERT_EQ(library->GetLocalPresets().size(), 1u);
        testsupport::LibraryServicesOf().presets = library.get();
        preset->SetName("Unsaved");
        controller.clearSearchFilters();
        // The editor shows the unsaved preset, which the library does not know.
        controller.onAfterPresetLoaded();
        ASSERT_EQ(controller.currentPresetMetadata(), nullptr);
    }
    void TearDown() override {
        DispatchGlobalQueue::global().waitUntilIdle();
        testsupport::LibraryServicesOf().presets = m_savedLibrary;
        controller.clearSearchFilters();
        EditorFixture::TearDown();
    }

    void Send(int tag, float value = 0.0f) { SendTag(controller, tag, value); }
    UITextboxControl* NameBox() const {
        return dynamic_cast<UITextboxControl*>(controller.boundDialogView("_fileNameTextbox"));
    }
    UIFileFolderListbox* Files() const {
        return dynamic_cast<UIFileFolderListbox*>(controller.boundDialogView("_fileFolderListbox"));
    }
    UIFolderDropdown* Banks() const {
        return dynamic_cast<UIFolderDropdown*>(controller.boundDialogView("_fileFolderDropdown"));
    }
    std::string DialogTitle() const {
        return controller.modalDialog() != nullptr ? controller.modalDialog()->getDialogTitle() : std::string();
    }
    std::string TypedName() const {
        char text[512] = {};
        NameBox()->getCText(text, 511);
        return text;
    }
    // The save button's item, then the dialog's Save with the typed name.
    void SaveThroughDialog(int item, const std::string& name) {
        Send(CommandTag::kSaveMenu, static_cast<float>(item));
        ASSERT_NE(NameBox(), nullptr);
        NameBox()->setCText(name.c_str());
        Send(CommandTag::kAccept);
    }
    static std::string Alert() {
        auto alert = UIAlertController::currentAlert();
        return alert ? alert->title() + ": " + alert->message() : std::string();
    }
    // The alert on screen answered with its one button, so the next one can show.
    static void Dismiss() {
        if (UIAlertController::currentAlert()) UIAlertController::answerCurrentAlert("OK");
    }
    SPresetMetadata* Record(const std::string& path) const { return library->FindLocalPresetByPath(path.c_str()); }
    size_t Records() const { return library->GetLocalPresets().size(); }
    std::string SelectedRow() const {
        auto* list = dynamic_cast<UIPresetListbox*>(controller.getViewWithName("_presetsListbox").get());
        const int row = list != nullptr ? list->getSelectedIndex() : -1;
        return row >= 0 ? list->getItemTextAtIndex(row) : std::string();
    }
    bool Exists(const std::string& path) const { return CFileHelpers::FileExists(path.c_str()); }
    // The names the preset menu's recent presets offer.
    std::vector<std::string> RecentNames() {
        auto* header = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
        std::vector<std::string> names;
        header->populateMenuItems();
        if (UIKWMenu* recent = header->getMenu()->findSubMenu("Recent Presets"))
            for (const SMenuItem& item : recent->menuItems()) names.push_back(item.text);
        return names;
    }
    // The rows of the menu a touch on SAVE opens, closed again by a second touch.
    std::vector<std::string> TouchedSaveRows() {
        auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
        save->touchesBegan({}, nullptr);
        std::vector<std::string> rows;
        if (controller.getCurrentMenu() == save->getMenu())
            for (const SMenuItem& item : save->getMenu()->menuItems())
                if (item.type == SMenuItem::kItem) rows.push_back(item.text);
        save->touchesBegan({}, nullptr);
        return rows;
    }

    BaseViewController controller;
    CComplexMidiSynthPreset* preset = nullptr;
    std::unique_ptr<CPresetManager> library;
    std::string presets;

private:
    CPresetManager* m_savedLibrary = nullptr;
};

TEST(PresetSavingNames, SaveAsProposesTheNextNumber) {
    const struct {
        const char* name;
        const char* proposed;
    } cases[] = {{"Bass 2", "Bass 3"}, {"Bass", "Bass 2"}, {"Bass-9", "Bass 10"}, {"Pad 19", "Pad 20"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(CPresetSaving::proposedSaveAsName(c.name), c.proposed) << c.name;
}

TEST_F(PresetSavingTest, ANewPresetIsSavedUnderTheTypedNameWithItsFileTime) {
    Send(CommandTag::kSaveMenu, kSave);
    EXPECT_EQ(DialogTitle(), "Save New Preset");
    EXPECT_EQ(controller.saving().fileDialogType(), 1);
    // The dialog lists the folder it was opened at.
    ASSERT_NE(Files(), nullptr);
    EXPECT_EQ(Files()->getDirectory(), presets);
    NameBox()->setCText("Bass 2");
    Send(CommandTag::kAccept);

    const std::string path = presets + "/Bass 2.tvpr";
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(controller.modalDialog(), nullptr);
    SPresetMetadata* record = Record(path);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nDate, CFileHelpers::GetFileLastWriteTime(path.c_str()));
    EXPECT_STREQ(record->m_szName, "Bass 2");
    EXPECT_EQ(Records(), 2u);
    EXPECT_EQ(controller.currentPresetMetadata(), record);
    EXPECT_STREQ(preset->GetName(), "Bass 2");
    EXPECT_EQ(SelectedRow(), "Bass 2");
    EXPECT_EQ(controller.currentPresetIndex(), static_cast<int32_t>(record->m_nKeyHash));
    EXPECT_EQ(Alert(), "");

    // Save as proposes the next number of the current preset's name.
    Send(CommandTag::kSaveMenu, kSaveAs);
    EXPECT_EQ(DialogTitle(), "Save Preset As");
    EXPECT_EQ(TypedName(), "Bass 3");
    Send(CommandTag::kCancel);
    EXPECT_EQ(controller.modalDialog(), nullptr);
    EXPECT_FALSE(Exists(presets + "/Bass 3.tvpr"));
}

// The preset's texts as a sound of that author and bank carries them.
void SetAuthorAndBank(CComplexMidiSynthPreset& preset, const char* name, const char* author, const char* bank) {
    CComplexMidiSynthPreset::STexts texts;
    texts.name = name;
    texts.id = preset.GetPresetId();
    texts.author = author;
    texts.bank = bank;
    preset.SetPresetTexts(texts);
}

// Save As from a factory preset makes the user's own sound: the user's author, no bank, listed
// among "My Presets"; a copy of one of the user's own keeps what the user gave it.
TEST_F(PresetSavingTest, ACopyOfAFactoryPresetIsTheUsersOwnAndACopyOfTheUsersKeepsItsAuthor) {
    const std::string factory = m_root.File("Factory");
    CFileHelpers::CreateFolder(factory.c_str());
    SetAuthorAndBank(*preset, "Factory Lead", "Sound Team", "Factory Bank");
    ASSERT_TRUE(controller.getSynth()->SavePreset((factory + "/Factory Lead.tvpr").c_str()));
    library->AddPresetSearchPath(factory.c_str(), true);
    library->RebuildPresetMetadata();
    controller.onAfterPresetLoaded();
    ASSERT_NE(controller.currentPresetMetadata(), nullptr);
    ASSERT_EQ(std::string(controller.currentPresetMetadata()->m_szPath), factory + "/Factory Lead.tvpr");

    SaveThroughDialog(kSaveAs, "My Lead");
    SPresetMetadata* copy = Record(presets + "/My Lead.tvpr");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->m_szAuthor, controller.getEngine()->GetDefaultPresetAuthor());
    EXPECT_STREQ(preset->GetPresetAuthor(), controller.getEngine()->GetDefaultPresetAuthor());
    EXPECT_STREQ(preset->GetPresetBank(), "");
    EXPECT_STRNE(copy->m_szBankName, "Factory Bank");
    std::vector<PresetMetadata> mine;
    library->GetPresets(mine, nullptr, nullptr, nullptr, nullptr, "My Presets", nullptr, ePresetDateFilter(0), true);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].metadata(), copy);
    std::vector<PresetMetadata> factoryBank;
    library->GetPresets(factoryBank, nullptr, nullptr, nullptr, nullptr, "Factory Bank", nullptr, ePresetDateFilter(0),
                        true);
    EXPECT_EQ(factoryBank.size(), 1u) << "only the factory preset itself";

    SetAuthorAndBank(*preset, "My Lead", "Jo", "Jo's Sounds");
    Send(CommandTag::kSaveMenu, kSave);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    SaveThroughDialog(kSaveAs, "My Lead 2");
    SPresetMetadata* second = Record(presets + "/My Lead 2.tvpr");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->m_szAuthor, "Jo");
    EXPECT_STREQ(second->m_szBankName, "Jo's Sounds");
}

// A factory preset's file stays as installed wherever the factory folder is one the user may
// write: a folder of their own install, a link into the sources (a build folder's), or a link
// while the library reads the folder it leads to. Save turns into Save As a copy in the user's
// folder, which carries no "Factory" attribute; rename and delete are refused and told.
TEST_F(PresetSavingTest, AFactoryPresetIsNeverWrittenRenamedOrDeletedAndItsCopyIsTheUsersOwn) {
    const struct {
        const char* name;
        bool linked;
        bool libraryReadsTarget;
    } cases[] = {{"a folder the user may write", false, false},
                 {"a link into the sources", true, false},
                 {"a link, the library reading the sources", true, true}};
    CSettings* settings = CEngineGlobals::GetSettings();
    ASSERT_NE(settings, nullptr);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sources = m_root.File("Sources" + std::to_string(++n));
        const std::string link = m_root.File("Installed" + std::to_string(n));
        CFileHelpers::CreateFolder(sources.c_str());
        std::filesystem::create_directory_symlink(sources, link);
        const std::string factory = c.linked ? link : sources;
        settings->SetSetting("Plug-in Presets Folder", factory.c_str());
        const std::string listed = c.libraryReadsTarget ? sources : factory;
        CComplexMidiSynthPreset::STexts texts;
        texts.name = "Factory Lead";
        texts.author = "Sound Team";
        texts.attributes = "Analog%Factory%";
        preset->SetPresetTexts(texts);
        ASSERT_TRUE(controller.getSynth()->SavePreset((factory + "/Factory Lead.tvpr").c_str()));
        const std::string path = listed + "/Factory Lead.tvpr";
        const std::string bytes = testsupport::ReadTextFile(path);
        library->AddPresetSearchPath(listed.c_str(), true);
        library->RebuildPresetMetadata();
        controller.onAfterPresetLoaded();
        SPresetMetadata* record = controller.currentPresetMetadata();
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(std::string(record->m_szPath), path);

        EXPECT_EQ(SaveMenuItems(controller), (std::vector<std::string>{"Save Preset As", "Set as Default Preset"}));
        Send(CommandTag::kSaveMenu, kDelete);
        EXPECT_EQ(Alert(), "Mirovel iOS: Factory presets can not be deleted!");
        Dismiss();
        Send(CommandTag::kSaveMenu, kRename);
        EXPECT_EQ(Alert(), "Mirovel iOS: Factory presets can not be renamed!");
        Dismiss();
        EXPECT_EQ(DialogTitle(), "");
        // Nor does the library, asked directly, nor a save to the factory file's own path.
        EXPECT_EQ(library->DeletePreset(path.c_str()), 0);
        EXPECT_EQ(library->RenamePreset(record, (presets + "/Moved.tvpr").c_str()), 0);
        controller.saving().savePreset(path);
        EXPECT_EQ(DialogTitle(), "Save Preset As");
        Send(CommandTag::kCancel);
        EXPECT_TRUE(UIAlertController::openAlerts().empty());

        // Save opens Save As in the user's folder with a name of its own.
        Send(CommandTag::kSaveMenu, kSave);
        EXPECT_EQ(DialogTitle(), "Save Preset As");
        ASSERT_NE(Files(), nullptr);
        EXPECT_EQ(Files()->getDirectory(), presets);
        EXPECT_EQ(TypedName(), "Factory Lead 2");
        Send(CommandTag::kAccept);
        EXPECT_TRUE(UIAlertController::openAlerts().empty()) << Alert();
        EXPECT_EQ(testsupport::ReadTextFile(path), bytes) << "the factory file is as installed";
        const std::string copyPath = presets + "/Factory Lead 2.tvpr";
        ASSERT_NE(Record(copyPath), nullptr);
        EXPECT_EQ(controller.currentPresetMetadata(), Record(copyPath));
        EXPECT_EQ(SaveMenuItems(controller).front(), "Save Preset") << "the copy is the user's to save over";
        EXPECT_EQ(std::string(preset->GetPresetAttributes()).find("Factory"), std::string::npos);
        // The copy's file, as the library reads it again.
        library->RebuildPresetMetadata();
        const SPresetMetadata* copy = Record(copyPath);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(std::string(copy->m_szAttributes).find("Analog"), std::string::npos) << copy->m_szAttributes;
        EXPECT_EQ(std::string(copy->m_szAttributes).find("Factory"), std::string::npos) << copy->m_szAttributes;
        EXPECT_STRNE(copy->m_szBankName, "Factory Presets");
        EXPECT_TRUE(Exists(path));

        controller.onAfterPresetLoaded();
        std::filesystem::remove(copyPath);
        std::filesystem::remove(path);
        library->RebuildPresetMetadata();
        controller.clearSearchFilters();
    }
    settings->SetSetting("Plug-in Presets Folder", "Default");
}

TEST_F(PresetSavingTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
    SaveThroughDialog(kSave, "Keys");
    const std::string path = presets + "/Keys.tvpr";
    SPresetMetadata* record = Record(path);
    ASSERT_NE(record, nullptr);
    record->m_nDate = 0;
    const size_t before = Records();

    // "Save Preset" writes the current record's own file, after asking.
    Send(CommandTag::kSaveMenu, kSave);
    EXPECT_EQ(controller.modalDialog(), nullptr);
    EXPECT_EQ(Alert(), "Mirovel iOS: Are you sure you want to overwrite this preset?");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("No"));
    EXPECT_EQ(record->m_nDate, 0);
    Send(CommandTag::kSaveMenu, kSave);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_EQ(record->m_nDate, CFileHelpers::GetFileLastWriteTime(path.c_str()));
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(controller.currentPresetMetadata(), record);

    // A typed name that ends with the extension gets no second one; the same question comes.
    SaveThroughDialog(kSaveAs, "Keys.tvpr");
    EXPECT_EQ(Alert(), "Mirovel iOS: Are you sure you want to overwrite this preset?");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_FALSE(Exists(presets + "/Keys.tvpr.tvpr"));
    EXPECT_EQ(Records(), before);
}

TEST_F(PresetSavingTest, AnEmptyNameKeepsTheDialogOpen) {
    SaveThroughDialog(kSave, "");
    EXPECT_EQ(Alert(), "Mirovel iOS: File name can not be blank!");
    EXPECT_NE(controller.modalDialog(), nullptr);
    EXPECT_EQ(Records(), 1u);
}

TEST_F(PresetSavingTest, NamesThatLeaveTheFolderOrHideTheFileAreRefused) {
    // Long enough with the folder, too long once the extension is added: never cut.
    const std::string tooLong(511 - presets.size() - 1 - 2, 'x');
    for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string("a\\b"),
                                    std::string(".hidden"), std::string("tab\there"), tooLong}) {
        Dismiss();
        SaveThroughDialog(kSave, name);
        EXPECT_NE(Alert().find("can not be used"), std::string::npos) << name;
        EXPECT_NE(controller.modalDialog(), nullptr) << name;
        Send(CommandTag::kCancel);
    }
    EXPECT_EQ(Records(), 1u);
    EXPECT_FALSE(Exists(m_root.File("x.tvpr")));
    EXPECT_FALSE(Exists(presets + "/a/b.tvpr"));
}

TEST_F(PresetSavingTest, AFailedWriteIsToldAndAddsNoRecord) {
    const std::string oldId = preset->GetPresetId();
    controller.saving().savePreset(presets + "/Missing Bank/Lost");
    EXPECT_EQ(Alert(), "Mirovel iOS: Could not save the preset Lost!");
    EXPECT_EQ(Records(), 1u);
    EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
    EXPECT_STREQ(preset->GetName(), "Unsaved");
    EXPECT_EQ(preset->GetPresetId(), oldId);
}

TEST_F(PresetSavingTest, RenameStaysInThePresetsFolderAndRefusesToReplaceAnother) {
    const std::string bank = presets + "/Leads";
    // Make the bank's preset the current one by saving over it.
    controller.saving().savePreset(bank + "/Lead");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    SPresetMetadata* record = controller.currentPresetMetadata();
    ASSERT_NE(record, nullptr);

    Send(CommandTag::kSaveMenu, kRename);
    EXPECT_EQ(DialogTitle(), "Rename Preset As");
    EXPECT_EQ(Files()->getDirectory(), bank);
    ASSERT_TRUE(Banks()->getSelectedFolderName().has_value());
    EXPECT_EQ(*Banks()->getSelectedFolderName(), "Leads");
    EXPECT_EQ(TypedName(), "Lead");
    NameBox()->setCText("Lead Two");
    Send(CommandTag::kAccept);
    EXPECT_EQ(Alert(), "");
    EXPECT_TRUE(Exists(bank + "/Lead Two.tvpr"));
    EXPECT_FALSE(Exists(bank + "/Lead.tvpr"));
    EXPECT_EQ(std::string(record->m_szPath), bank + "/Lead Two.tvpr");
    EXPECT_STREQ(record->m_szName, "Lead Two");
    EXPECT_STREQ(preset->GetName(), "Lead Two");

    // A rename onto another preset's file would lose that file.
    ASSERT_TRUE(controller.getSynth()->SavePreset((bank + "/Other.tvpr").c_str()));
    EXPECT_FALSE(controller.saving().renameCurrentPreset(bank + "/Other"));
    EXPECT_EQ(Alert(), "Mirovel iOS: Could not rename preset file: \n" + bank + "/Lead Two.tvpr");
    EXPECT_TRUE(Exists(bank + "/Lead Two.tvpr"));
    EXPECT_EQ(std::string(record->m_szPath), bank + "/Lead Two.tvpr");
}

TEST_F(PresetSavingTest, ActionsWithoutACurrentPresetOnlyTellWhy) {
    const struct {
        int item;
        const char* message;
    } cases[] = {
        {kRename, "Preset deleted!"}, {kDelete, "Preset deleted!"}, {kDefault, "Please Save the preset first!"}};
    for (const auto& c : cases) {
        Dismiss();
        Send(CommandTag::kSaveMenu, static_cast<float>(c.item));
        EXPECT_EQ(Alert(), std::string("Mirovel iOS: ") + c.message) << c.item;
        EXPECT_EQ(controller.modalDialog(), nullptr);
    }
    Dismiss();
    Send(CommandTag::kSaveMenu, kFavourite);
    EXPECT_EQ(Alert(), "");
    EXPECT_EQ(Records(), 1u);
}

TEST_F(PresetSavingTest, DeleteFavouritesAndDefaultActOnTheCurrentPreset) {
    SaveThroughDialog(kSave, "Pad");
    const std::string path = presets + "/Pad.tvpr";
    SPresetMetadata* record = Record(path);
    ASSERT_NE(record, nullptr);

    Send(CommandTag::kSaveMenu, kFavourite);
    EXPECT_TRUE(record->m_bIsFavourite);
    Send(CommandTag::kSaveMenu, kUnfavourite);
    EXPECT_FALSE(record->m_bIsFavourite);

    Send(CommandTag::kSaveMenu, kDefault);
    char name[64] = {};
    CEngineGlobals::GetDefaultPreset(name);
    EXPECT_STREQ(name, "Pad");

    Send(CommandTag::kSaveMenu, kDelete);
    EXPECT_EQ(Alert(), "Mirovel iOS: Are you sure you want to delete this preset?");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("No"));
    EXPECT_TRUE(Exists(path));
    Send(CommandTag::kSaveMenu, kDelete);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Record(path), nullptr);
    EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
}

// However the current preset's file goes (SAVE's Delete, another editor of the process deleting
// it, the user deleting it outside the app and a scan of the folders noticing, or, where the
// library learns nothing of it, a second editor of another process over the same folders deleting
// it or another program removing it), the header and SAVE's menu no longer offer it after the
// editor's next pass a second on or at the first touch of SAVE, whichever comes first: the sound
// plays on with its own texts, named as a new sound, SAVE offers what it offers a sound of no
// file, and the preset menu's recent presets leave it out. A scan that finds the file keeps it
// offered, by the record the scan made.
TEST_F(PresetSavingTest, AFileThatGoesIsNoLongerOfferedByTheHeaderOrSave) {
    auto* header = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
    ASSERT_TRUE(header != nullptr && save != nullptr);
    const std::string path = presets + "/Pad.tvpr";
    const struct {
        const char* way;
        std::function<void()> go;
        bool gone;
    } ways[] = {
        {"SAVE's Delete, answered Yes",
         [&] {
             Send(CommandTag::kSaveMenu, kDelete);
             EXPECT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
         },
         true},
        {"SAVE's Delete of a file deleted outside the app",
         [&] {
             std::filesystem::remove(path);
             Send(CommandTag::kSaveMenu, kDelete);
             EXPECT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
             EXPECT_EQ(Alert(), "");
         },
         true},
        {"another editor's deletion", [&] { library->DeletePreset(path.c_str()); }, true},
        {"a deletion outside the app, then a scan",
         [&] {
             std::filesystem::remove(path);
             library->RebuildPresetMetadata();
         },
         true},
        {"another process's editor's deletion",
         [&] {
             CPresetManager other(controller.getEngine());
             other.AddPresetSearchPath(presets.c_str(), true);
             other.RebuildPresetMetadata();
             EXPECT_EQ(other.DeletePreset(path.c_str()), 1);
         },
         true},
        {"a deletion outside the app", [&] { std::filesystem::remove(path); }, true},
        {"a scan that finds the file", [&] { library->RebuildPresetMetadata(); }, false},
    };
    for (const bool byTouch : {false, true}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + (byTouch ? ", then SAVE touched" : ", then the editor's next pass"));
            // The file a case before kept is deleted as the user deletes it.
            if (Exists(path)) {
                Send(CommandTag::kSaveMenu, kDelete);
                ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
            }
            ASSERT_EQ(controller.currentPresetMetadata(), nullptr);
            SaveThroughDialog(kSave, "Pad");
            ASSERT_NE(Record(path), nullptr);
            // Loaded from the list once: it is among the recent presets.
            library->AddRecentPreset(Record(path));
            header->setMenuItemNeedsRefresh(true);
            ASSERT_EQ(header->getPresetName(), "Pad");
            ASSERT_EQ(RecentNames(), std::vector<std::string>{"Pad"});
            // With the upload's and the export's rows where the preset has what the public library
            // takes.
            const std::vector<std::string> offered = SaveMenuItems(controller);
            ASSERT_EQ(std::vector<std::string>(offered.begin(), offered.begin() + 4),
                      (std::vector<std::string>{"Save Preset", "Save Preset As", "Rename Pad", "Delete Pad"}));
            w.go();
            std::vector<std::string> rows;
            if (byTouch) {
                rows = TouchedSaveRows();
            } else {
                platform::MediaClock::shared().advance(1.0);
                controller.onTimer();
                rows = SaveMenuItems(controller);
            }
            EXPECT_STREQ(preset->GetName(), "Pad") << "the sound keeps its texts";
            if (w.gone) {
                EXPECT_FALSE(Exists(path));
                EXPECT_EQ(rows, (std::vector<std::string>{"Save Preset As", "Set as Default Preset"}));
                EXPECT_EQ(header->getPresetName(), "New Preset");
                EXPECT_EQ(header->getCurrentPreset(), nullptr);
                EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
                EXPECT_EQ(Record(path), nullptr);
                EXPECT_TRUE(RecentNames().empty());
            } else {
                EXPECT_EQ(rows, offered);
                EXPECT_EQ(header->getPresetName(), "Pad");
                EXPECT_EQ(header->getCurrentPreset(), Record(path));
                EXPECT_EQ(controller.currentPresetMetadata(), Record(path));
                EXPECT_EQ(RecentNames(), std::vector<std::string>{"Pad"});
            }
        }
    }
}

// A preset file that went behind the editor's back and then stands again, restored at its path
// or moved into another bank folder (one that was there, or a new one), is offered again by the
// editor's next pass a second on or at the first touch of SAVE: in the browser's list, and, while
// the sound playing is still the one the header named, by the header (its name and record), SAVE
// (its rows for a preset file, acting on the file where it stands now) and the recent presets. A
// new preset made meanwhile keeps its own name: the file comes back into the list alone.
TEST_F(PresetSavingTest, AFileThatComesBackIsOfferedAgainByTheHeaderSaveAndTheBrowser) {
    auto* header = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
    auto* list = dynamic_cast<UIPresetListbox*>(controller.getViewWithName("_presetsListbox").get());
    ASSERT_TRUE(header != nullptr && save != nullptr && list != nullptr);
    const std::string path = presets + "/Pad.tvpr";
    const std::string backup = m_root.File("Pad.tvpr");
    const struct {
        const char* way;
        std::string at;
        bool newPresetMeanwhile;
    } ways[] = {
        {"restored at its path", path, false},
        {"moved into another bank folder", presets + "/Leads/Pad.tvpr", false},
        {"moved into a new bank folder", presets + "/Pads/Pad.tvpr", false},
        {"restored after a new preset was made", path, true},
    };
    const auto listed = [&] {
        std::vector<std::string> rows;
        for (int i = 0; i < list->numberOfItems(); ++i) rows.emplace_back(list->getItemTextAtIndex(i));
        return std::find(rows.begin(), rows.end(), "Pad") != rows.end();
    };
    const auto pass = [&] {
        platform::MediaClock::shared().advance(1.0);
        controller.onTimer();
    };
    for (const bool byTouch : {false, true}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + (byTouch ? ", then SAVE touched" : ", then the editor's next pass"));
            // No Pad of a case before.
            for (const auto& other : ways) std::filesystem::remove(other.at);
            library->RebuildPresetMetadata();
            pass();
            SaveThroughDialog(kSave, "Pad");
            ASSERT_NE(Record(path), nullptr);
            library->AddRecentPreset(Record(path));
            header->setMenuItemNeedsRefresh(true);
            pass();
            ASSERT_EQ(header->getPresetName(), "Pad");
            ASSERT_TRUE(listed());
            const std::vector<std::string> offered = SaveMenuItems(controller);
            ASSERT_EQ(std::vector<std::string>(offered.begin(), offered.begin() + 4),
                      (std::vector<std::string>{"Save Preset", "Save Preset As", "Rename Pad", "Delete Pad"}));

            std::filesystem::rename(path, backup);
            pass();
            ASSERT_EQ(header->getPresetName(), "New Preset");
            ASSERT_FALSE(listed());
            if (w.newPresetMeanwhile) {
                Send(CommandTag::kPresetMenu, -1.0f);
                DispatchGlobalQueue::global().waitUntilIdle();
                DispatchQueue::main().drain();
                ASSERT_STREQ(preset->GetName(), "New Preset");
            }
            std::filesystem::create_directories(std::filesystem::path(w.at).parent_path());
            std::filesystem::rename(backup, w.at);
            std::vector<std::string> rows;
            if (byTouch) {
                rows = TouchedSaveRows();
            } else {
                pass();
                rows = SaveMenuItems(controller);
            }
            EXPECT_TRUE(listed());
            SPresetMetadata* back = Record(w.at);
            ASSERT_NE(back, nullptr);
            // Its bank among the browser's banks, a new bank folder's too.
            if (auto* banks = dynamic_cast<UIListbox*>(controller.getViewWithName("_bankNameFilterListbox").get())) {
                std::vector<std::string> names;
                for (int i = 0; i < banks->numberOfItems(); ++i) names.emplace_back(banks->getItemTextAtIndex(i));
                EXPECT_NE(std::find(names.begin(), names.end(), back->m_szBankName), names.end()) << back->m_szBankName;
            } else {
                ADD_FAILURE() << "no bank filter";
            }
            if (w.newPresetMeanwhile) {
                EXPECT_EQ(rows, (std::vector<std::string>{"Save Preset As", "Set as Default Preset"}));
                EXPECT_EQ(header->getPresetName(), "New Preset");
                EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
                continue;
            }
            EXPECT_EQ(rows, offered);
            EXPECT_EQ(header->getPresetName(), "Pad");
            EXPECT_EQ(header->getCurrentPreset(), back);
            EXPECT_EQ(controller.currentPresetMetadata(), back);
            EXPECT_EQ(controller.currentPresetIndex(), static_cast<int32_t>(back->m_nKeyHash));
            EXPECT_EQ(SelectedRow(), "Pad");
            EXPECT_EQ(RecentNames(), std::vector<std::string>{"Pad"});
            EXPECT_STREQ(preset->GetName(), "Pad");
            // SAVE acts on the file where it stands now.
            Send(CommandTag::kSaveMenu, kDelete);
            ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
            EXPECT_FALSE(Exists(w.at));
            EXPECT_EQ(controller.currentPresetMetadata(), nullptr);
        }
    }
}

// A second editor of the process over the same library (a host's second instance) lists a file
// that went, or came back, as the first editor's look found it, at its next pass.
TEST_F(PresetSavingTest, ASecondEditorsBrowserFollowsAFileThatGoesAndComesBack) {
    BaseViewController other;
    StartUnitThenView(other);
    other.stopTimer();
    other.clearSearchFilters();
    auto* list = dynamic_cast<UIPresetListbox*>(other.getViewWithName("_presetsListbox").get());
    ASSERT_NE(list, nullptr);
    const auto listed = [&] {
        for (int i = 0; i < list->numberOfItems(); ++i)
            if (std::string(list->getItemTextAtIndex(i)) == "Pad") return true;
        return false;
    };
    SaveThroughDialog(kSave, "Pad");
    const std::string path = presets + "/Pad.tvpr";
    ASSERT_NE(Record(path), nullptr);
    // The second editor's own looks come at t and t + 1; the first editor's at t + 0.3 and t + 1.3,
    // each followed by a pass of the second that only follows the library.
    const auto pass = [](BaseViewController& editor, double after) {
        platform::MediaClock::shared().advance(after);
        editor.onTimer();
    };
    pass(other, 0.0);
    other.clearSearchFilters();
    ASSERT_TRUE(listed());
    std::filesystem::rename(path, m_root.File("Pad.tvpr"));
    pass(controller, 0.3);
    ASSERT_EQ(Record(path), nullptr);
    pass(other, 0.0);
    EXPECT_FALSE(listed());
    pass(other, 0.7);
    std::filesystem::rename(m_root.File("Pad.tvpr"), path);
    pass(controller, 0.3);
    ASSERT_NE(Record(path), nullptr);
    pass(other, 0.0);
    EXPECT_TRUE(listed());
    other.clearSearchFilters();
}

TEST_F(PresetSavingTest, ANewBankIsCreatedChosenAndSavedInto) {
    Send(CommandTag::kSaveMenu, kSave);
    Send(CommandTag::kNewBank);
    auto alert = UIAlertController::currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Create New Bank");
    ASSERT_EQ(alert->textFields().size(), 1u);
    alert->textFields()[0]->setText("Strings");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    const std::string bank = presets + "/Strings";
    EXPECT_TRUE(Exists(bank));
    EXPECT_EQ(Files()->getDirectory(), bank);
    ASSERT_TRUE(Banks()->getSelectedFolderName().has_value());
    EXPECT_EQ(*Banks()->getSelectedFolderName(), "Strings");

    for (const char* refused : {"../Escaped", "a/b", "", ".hidden"}) {
        Dismiss();
        EXPECT_FALSE(controller.saving().createFileDialogBank(refused)) << refused;
        EXPECT_NE(Alert().find("can not be used"), std::string::npos) << refused;
    }
    EXPECT_FALSE(Exists(m_root.File("Escaped")));
    EXPECT_FALSE(Exists(presets + "/../Escaped"));
    Dismiss();

    NameBox()->setCText("Violin");
    Send(CommandTag::kAccept);
    EXPECT_TRUE(Exists(bank + "/Violin.tvpr"));
    EXPECT_NE(Record(bank + "/Violin.tvpr"), nullptr);
}

TEST_F(PresetSavingTest, AFileChosenInABankIsOverwrittenAfterTheQuestion) {
    Send(CommandTag::kSaveMenu, kSave);
    Banks()->setSelectedFolderName("Leads");
    Send(CommandTag::kFolder);
    EXPECT_EQ(Files()->getDirectory(), presets + "/Leads");
    ASSERT_EQ(Files()->numberOfItems(), 1);
    Files()->setSelectedIndex(0);
    Send(CommandTag::kFiles);
    EXPECT_EQ(TypedName(), Files()->getItemTextAtIndex(0));
    Send(CommandTag::kAccept);
    EXPECT_EQ(controller.modalDialog(), nullptr);
    EXPECT_EQ(Alert(), "Mirovel iOS: Are you sure you want to overwrite this preset?");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    const std::string path = presets + "/Leads/Lead.tvpr";
    EXPECT_EQ(Records(), 1u);
    ASSERT_NE(Record(path), nullptr);
    EXPECT_EQ(controller.currentPresetMetadata(), Record(path));
    EXPECT_EQ(Record(path)->m_nDate, CFileHelpers::GetFileLastWriteTime(path.c_str()));
}

TEST_F(PresetSavingTest, TheEditorsTextsGoIntoTheSavedPreset) {
    auto Box = [this](const char* name) {
        auto box = UIBaseView::Create<UITextboxControl>(CGRectMake(0, 0, 100, 20), &controller, "", name, nullptr);
        controller.addView(box, name);
        return box;
    };
    auto author = Box("_authorNameTextbox");
    auto bank = Box("_bankNameTextbox");
    auto company = Box("_companyNameTextbox");
    // An empty author becomes the default author, in the box too.
    author->setCText("");
    bank->setCText("Mine");
    company->setCText("Home");
    SaveThroughDialog(kSave, "Anonymous");
    const std::string fallback = controller.getEngine()->GetDefaultPresetAuthor();
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(preset->GetPresetAuthor(), fallback);
    char shown[64] = {};
    author->getCText(shown, 63);
    EXPECT_EQ(shown, fallback);
    SPresetMetadata* record = Record(presets + "/Anonymous.tvpr");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_szAuthor, fallback);
    EXPECT_STREQ(record->m_szCompany, "Home");
    EXPECT_STREQ(preset->GetPresetBank(), "Mine");

    author->setCText("Ann");
    SaveThroughDialog(kSaveAs, "Signed");
    EXPECT_STREQ(preset->GetPresetAuthor(), "Ann");
    ASSERT_NE(Record(presets + "/Signed.tvpr"), nullptr);
    EXPECT_STREQ(Record(presets + "/Signed.tvpr")->m_szAuthor, "Ann");
    controller.removeView("_authorNameTextbox");
    controller.removeView("_bankNameTextbox");
    controller.removeView("_companyNameTextbox");
}

// ---- A sound loaded while the user is asked ----

// The user's preset "ARP Multisaw 2" on screen with an edit of theirs, and "Church Organ", another
// sound of the library on MIDI program 5, which arrives while a question or the file dialog is
// open: as a file handed to the app, or by a program change the engine's worker loads.
class SaveUnderALoadTest : public PresetSavingTest {
protected:
    static constexpr float kSavedLevel = 0.2f;
    static constexpr float kEditedLevel = 0.35f;
    static constexpr float kOrganLevel = 0.8f;
    static constexpr short kOrganProgram = 5;

    void SetUp() override {
        PresetSavingTest::SetUp();
        level = preset->GetParameterIndex("o1vl");
        ASSERT_GE(level, 0);
        mine = presets + "/ARP Multisaw 2.tvpr";
        organ = presets + "/Church Organ.tvpr";
        Write(organ, "Church Organ", kOrganLevel);
        Write(mine, "ARP Multisaw 2", kSavedLevel);
        mineBytes = testsupport::ReadTextFile(mine);
        library->RebuildPresetMetadata();
        ASSERT_NE(Record(organ), nullptr);
        library->SetProgramInMidiBank(0, kOrganProgram, Record(organ));
        // The user's preset loaded as the browser loads it, then edited.
        ASSERT_EQ(controller.getSynth()->LoadPreset(mine.c_str(), -1), 0);
        Settle();
        ASSERT_EQ(controller.currentPresetMetadata(), Record(mine));
        preset->SetParameterFloatValue(level, kEditedLevel, false);
    }

    void Write(const std::string& path, const char* name, float value) {
        preset->SetName(name);
        preset->SetParameterFloatValue(level, value, false);
        ASSERT_TRUE(controller.getSynth()->SavePreset(path.c_str()));
    }
    // The background work, its completion and the preset's notices, then one timer pass.
    void Settle() {
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
        controller.onTimer();
    }
    // Church Organ arrives as a file handed to the app (a second start hands it to the first).
    void HandIn() {
        const std::string text = testsupport::ReadTextFile(organ);
        controller.loadDroppedPreset(
            DropPresetFile::objectWithItemProviderData(std::vector<uint8_t>(text.begin(), text.end()),
                                                       DropPresetFile::kPresetDocumentType),
            "Church Organ.tvpr");
        Settle();
    }
    // Church Organ arrives by a program change: the render posts it, the worker loads it; the
    // editor shows it at its next pass, unless the test holds that pass back.
    void ProgramChange(bool pass = true) {
        CChannelInterface* synth = controller.getSynth();
        CTarvexWorkerThread worker;
        synth->SetWorkerQueue(worker.GetMessageQueue());
        std::vector<float> left(static_cast<size_t>(synth->GetBlockSize())), right(left.size());
        MidiPacket packet{};
        packet.status = 0xC0;
        packet.data1 = kOrganProgram;
        synth->ProcessMidiMessagesAndRenderAudio(&packet, 1, nullptr, nullptr, left.data(), right.data(),
                                                 synth->GetBlockSize());
        worker.SetSleepFunction([](void*, const timespec&) {}, nullptr);
        worker.GetMessageQueue()->WriteMessage(eUIMessageQuitWorker);
        worker.Run();
        synth->SetWorkerQueue(nullptr);
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
        // The editor hears of the load; a timer pass shows it.
        controller.takePresetNotices();
        if (pass) controller.onTimer();
    }
    // The name and the level a file holds, as a load of its bytes reads them; the live sound is
    // put back after.
    std::pair<std::string, float> Holds(const std::string& path) {
        CChannelInterface* synth = controller.getSynth();
        std::vector<unsigned char> live;
        EXPECT_TRUE(synth->SavePreset(live));
        const std::string bytes = testsupport::ReadTextFile(path);
        std::pair<std::string, float> held{"(no preset)", -1.0f};
        if (synth->LoadPreset(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) ==
            0)
            held = {preset->GetName(), preset->GetParameterFloatValue(level)};
        synth->LoadPreset(live.data(), static_cast<int>(live.size()));
        return held;
    }

    int level = -1;
    std::string mine, organ, mineBytes;
};

TEST_F(SaveUnderALoadTest, ASoundLoadedWhileTheUserIsAskedIsToldAndNothingIsWritten) {
    const struct {
        const char* asked;
        int item;
        // The file the answer would have written (besides the user's own), and the alert.
        const char* unwritten;
        const char* alert;
    } ways[] = {
        {"the overwrite question", kSave, "ARP Multisaw 2.tvpr",
         "Sound Changed: Another sound was loaded while the question was open: nothing was saved under \"ARP "
         "Multisaw 2\"."},
        {"the Save As dialog", kSaveAs, "ARP Multisaw 3.tvpr",
         "Sound Changed: Another sound was loaded while the dialog was open: nothing was saved under \"ARP "
         "Multisaw 3\"."},
        {"the rename dialog", kRename, "ARP Renamed.tvpr",
         "Sound Changed: Another sound was loaded while the dialog was open: nothing was renamed."},
    };
    const struct {
        const char* name;
        bool programChange;
    } loads[] = {{"a file handed to the app", false}, {"a program change", true}};
    for (const auto& way : ways) {
        for (const auto& load : loads) {
            SCOPED_TRACE(std::string(way.asked) + ", " + load.name);
            ASSERT_EQ(controller.getSynth()->LoadPreset(mine.c_str(), -1), 0);
            Settle();
            ASSERT_EQ(controller.currentPresetMetadata(), Record(mine));
            preset->SetParameterFloatValue(level, kEditedLevel, false);
            const size_t records = Records();

            Send(CommandTag::kSaveMenu, static_cast<float>(way.item));
            if (way.item == kSave) {
                ASSERT_EQ(Alert(), "Mirovel iOS: Are you sure you want to overwrite this preset?");
            } else {
                ASSERT_NE(NameBox(), nullptr);
                if (way.item == kSaveAs) {
                    EXPECT_EQ(TypedName(), "ARP Multisaw 3");
                } else {
                    NameBox()->setCText("ARP Renamed");
                }
            }
            if (load.programChange)
                ProgramChange();
            else
                HandIn();
            ASSERT_STREQ(preset->GetName(), "Church Organ");
            ASSERT_EQ(controller.currentPresetMetadata(), Record(organ));
            if (way.item == kSave)
                ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
            else
                Send(CommandTag::kAccept);

            EXPECT_EQ(Alert(), way.alert);
            EXPECT_EQ(controller.modalDialog(), nullptr);
            EXPECT_FALSE(way.item != kSave && Exists(presets + "/" + way.unwritten)) << way.unwritten;
            EXPECT_EQ(Records(), records);
            // The loaded sound stays on screen as it came, with its own record.
            EXPECT_STREQ(preset->GetName(), "Church Organ");
            EXPECT_NEAR(preset->GetParameterFloatValue(level), kOrganLevel, 0.01f);
            ASSERT_NE(Record(organ), nullptr) << "Church Organ's file stays where it was";
            EXPECT_EQ(controller.currentPresetMetadata(), Record(organ));
            // The user's file holds their earlier version, byte for byte.
            EXPECT_TRUE(testsupport::ReadTextFile(mine) == mineBytes);
            const auto [name, held] = Holds(mine);
            EXPECT_EQ(name, "ARP Multisaw 2");
            EXPECT_NEAR(held, kSavedLevel, 0.01f);
            EXPECT_NEAR(Holds(organ).second, kOrganLevel, 0.01f);
            Dismiss();
        }
    }
}

// A load applied and heard of, which the editor's next pass has not shown yet, is not written
// under the name the screen still shows.
TEST_F(SaveUnderALoadTest, ALoadNotYetShownWhenTheUserAsksIsNotSavedUnderTheShownName) {
    ProgramChange(false);
    ASSERT_EQ(controller.currentPresetMetadata(), Record(mine)) << "the screen shows the user's preset";
    Send(CommandTag::kSaveMenu, kSave);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_EQ(Alert(),
              "Sound Changed: Another sound was loaded while the question was open: nothing was saved "
              "under \"ARP Multisaw 2\".");
    EXPECT_TRUE(testsupport::ReadTextFile(mine) == mineBytes);
    Dismiss();
    controller.onTimer();
    EXPECT_EQ(controller.currentPresetMetadata(), Record(organ));
}

// A delete answered after a load removes the file it asked about; the loaded sound stays the
// current preset, with its record.
TEST_F(SaveUnderALoadTest, ADeleteAfterALoadRemovesTheFileAskedAboutAndKeepsTheLoadedSound) {
    Send(CommandTag::kSaveMenu, kDelete);
    ASSERT_EQ(Alert(), "Mirovel iOS: Are you sure you want to delete this preset?");
    HandIn();
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_FALSE(Exists(mine));
    EXPECT_TRUE(Exists(organ));
    EXPECT_EQ(Record(mine), nullptr);
    ASSERT_NE(Record(organ), nullptr);
    EXPECT_EQ(controller.currentPresetMetadata(), Record(organ));
    EXPECT_EQ(SaveMenuItems(controller).front(), "Save Preset");
}

// The user's own edits before asking are what is saved, a group reset among them (which counts as
// a change of the sound, as a load does) even before the editor has shown it.
TEST_F(SaveUnderALoadTest, TheUsersOwnEditsBeforeAskingAreSaved) {
    auto edit = UIBaseView::Create<UIPresetEditButton>(CGRectMake(0, 0, 60, 20), nullptr, "o1", &controller, nullptr);
    const uint32_t before = preset->GetSoundChangeCount();
    edit->populateMenuItems();
    ASSERT_TRUE(edit->getMenu()->findMenuItemWithId(UIPresetEditButton::kReset, false));
    edit->updateValueFromMenu(edit->getMenu());
    ASSERT_NE(preset->GetSoundChangeCount(), before);
    preset->SetParameterFloatValue(level, kEditedLevel, false);

    Send(CommandTag::kSaveMenu, kSave);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_EQ(Alert(), "");
    const auto [name, held] = Holds(mine);
    EXPECT_EQ(name, "ARP Multisaw 2");
    EXPECT_NEAR(held, kEditedLevel, 0.01f);

    // Save As through the dialog, with no load meanwhile, writes the proposed name.
    preset->SetParameterFloatValue(level, kOrganLevel / 2, false);
    Send(CommandTag::kSaveMenu, kSaveAs);
    ASSERT_EQ(TypedName(), "ARP Multisaw 3");
    Send(CommandTag::kAccept);
    EXPECT_EQ(Alert(), "");
    EXPECT_NEAR(Holds(presets + "/ARP Multisaw 3.tvpr").second, kOrganLevel / 2, 0.01f);
}

// A partial preset of the user's chosen from a group's edit menu, loaded off the editor's thread
// with the busy indicator up until its completion: one that cannot be loaded is told by name and
// changes nothing, so that the next Save Preset As saves the sound on screen and a tap on the
// preset list loads; one that loads changes the group, which the editor shows by the time the
// busy indicator goes.
TEST_F(SaveUnderALoadTest, APartialPresetThatDoesNotLoadIsToldAndLeavesTheSavesAndTheListWorking) {
    constexpr float kPartialLevel = 0.6f;
    CChunkInstance* group = preset->GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    const fixtures::Bytes good =
        fixtures::OscillatorLevelPartial(static_cast<int16_t>(kPartialLevel * 16384), "Bright");
    // Files of another instance of the kind and of another kind of group: none of their entries
    // is a setting of oscillator 1.
    const auto of = [](std::vector<std::pair<const char*, int16_t>> entries) {
        KWChunkDataParser other;
        other.AddInt16("VERS", 61);
        other.AddInt16("GRPn", 1);
        other.AddChar("GRP0", "x");
        for (const auto& [key, value] : entries) other.AddInt16(key, value);
        return fixtures::SerializeChunk(other, "Other", MakeFourCC("tvpp"));
    };
    fixtures::Bytes noise(3000);
    uint32_t seed = 117;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::string whole = testsupport::ReadTextFile(mine);
    const struct {
        const char* name;
        fixtures::Bytes bytes;
        bool loads;
    } files[] = {
        {"Noise", noise, false},
        {"Whole Preset", fixtures::Bytes(whole.begin(), whole.end()), false},
        {"Empty", {}, false},
        {"Header Only", fixtures::Bytes(good.begin(), good.begin() + 56), false},
        {"Oscillator 2 Level", of({{"xo2vl", 9000}, {"xo2ct", 3000}}), false},
        {"LFO 1 Speed", of({{"xv1fq", 9000}, {"xv1vl", 3000}}), false},
        {"Bright", good, true},
    };
    testsupport::TempFolder partials;
    const std::string folder = partials.File(group->GetChunkDefinition()->GetPath());
    std::filesystem::create_directories(folder);
    for (const auto& file : files)
        ASSERT_TRUE(fixtures::WriteBytes(folder + "/" + file.name + ".tvpp", file.bytes)) << file.name;
    library->AddPartialPresetsUnderDirectory(partials.Path().c_str());
    auto edit = UIBaseView::Create<UIPresetEditButton>(CGRectMake(0, 0, 60, 20), nullptr, "o1", &controller, nullptr);
    // A control of the level, as the skin's knob shows it.
    auto shown = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
    controller.removeEditor(shown.get(), shown->getControlTag());
    shown->setControlTag(level);
    controller.addEditor(shown.get(), level);
    auto* list = dynamic_cast<UIPresetListbox*>(controller.getViewWithName("_presetsListbox").get());
    ASSERT_NE(list, nullptr);
    const auto values = [&] {
        std::vector<float> all;
        for (int i = 0; i < CComplexMidiSynthPreset::kNumberOfVisibleParameters; ++i)
            all.push_back(preset->GetParameterFloatValue(i));
        return all;
    };

    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_EQ(controller.getSynth()->LoadPreset(mine.c_str(), -1), 0);
        Settle();
        preset->SetParameterFloatValue(level, kEditedLevel, false);
        const std::vector<float> before = values();
        const uint32_t changes = preset->GetSoundChangeCount();
        const float shownBefore = shown->getControlValue();

        edit->populateMenuItems();
        UIKWMenu* menu = edit->getMenu()->findSubMenu("Load Preset");
        ASSERT_NE(menu, nullptr);
        const auto row = std::find_if(menu->menuItems().begin(), menu->menuItems().end(),
                                      [&](const SMenuItem& item) { return item.text == file.name; });
        ASSERT_NE(row, menu->menuItems().end());
        ASSERT_TRUE(menu->findMenuItemWithId(row->id, false));
        edit->updateValueFromMenu(menu);
        EXPECT_NE(controller.busyIndicator(), nullptr);
        DispatchGlobalQueue::global().waitUntilIdle();
        if (file.loads) {
            EXPECT_NEAR(preset->GetParameterFloatValue(level), kPartialLevel, 0.01f);
        } else {
            EXPECT_EQ(values(), before);
            EXPECT_EQ(preset->GetSoundChangeCount(), changes);
        }
        EXPECT_NE(controller.busyIndicator(), nullptr) << "gone before the completion";
        EXPECT_FALSE(controller.isPresetChanging());
        Settle();
        EXPECT_EQ(controller.busyIndicator(), nullptr);
        EXPECT_NEAR(shown->getControlValue(), file.loads ? kPartialLevel : shownBefore, 0.01f);
        EXPECT_EQ(Alert(), file.loads ? std::string()
                                      : "Partial Preset Not Loaded: The partial preset \"" + std::string(file.name) +
                                            "\" is damaged or holds no settings of " + edit->groupFullName() +
                                            "; the current sound stays.");
        Dismiss();
        EXPECT_FALSE(controller.presetLoadingStarted());
        EXPECT_FALSE(controller.isPresetChanging());
        EXPECT_STREQ(preset->GetName(), "ARP Multisaw 2");
        EXPECT_EQ(controller.currentPresetMetadata(), Record(mine));
        const float onScreen = file.loads ? kPartialLevel : kEditedLevel;

        const std::string saved = "After " + std::string(file.name);
        SaveThroughDialog(kSaveAs, saved);
        EXPECT_EQ(Alert(), "");
        Dismiss();
        const auto [name, held] = Holds(presets + "/" + saved + ".tvpr");
        EXPECT_EQ(name, saved);
        EXPECT_NEAR(held, onScreen, 0.01f);

        list->setSelectedIndex(list->getItemIndexByValue(static_cast<int32_t>(Record(organ)->m_nKeyHash)));
        Send(CommandTag::kPresetList);
        Settle();
        EXPECT_STREQ(preset->GetName(), "Church Organ");
        EXPECT_NEAR(preset->GetParameterFloatValue(level), kOrganLevel, 0.01f);
        EXPECT_EQ(controller.currentPresetMetadata(), Record(organ));
        EXPECT_EQ(Alert(), "");
        Dismiss();
    }
}

// ---- Beside the render ----

// The host renders on a thread of its own, each block with one controller message (which the
// render looks up among the controller links, and binds when the editor asked it to learn one),
// and now and then copies the sound as a plug-in's save does, under the preset lock. Meanwhile the
// editor learns links through a knob's menu and a dropdown's, removes each through the same menus
// while the render binds the other, imports a MIDI-learn file, copies, pastes and resets a group through its edit button and saves
// the preset as a new file. The ThreadSanitizer build sees each read and write of the editor beside
// the render's and the save's; every learned link shows in the menus, and one plays through MIDI.
TEST_F(PresetSavingTest, LinksGroupEditsAndSaveAsBesideARenderTakingControllers) {
    CChannelInterface* synth = controller.getSynth();
    const int level = preset->GetParameterIndex("o1vl");
    ASSERT_GE(level, 0);
    const SParameterDefinition* stealing =
        CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(ParameterIndex::kVoiceStealing);
    ASSERT_NE(stealing, nullptr);
    auto knob = UIBaseView::Create<UIKnobControl>(CGRectMake(0, 0, 40, 40), nullptr, nullptr, "o1vl", &controller, "",
                                                  false, 100.0f);
    auto dropdown = UIBaseView::Create<UIDropdown>(CGRectMake(0, 40, 80, 20), nullptr, nullptr, stealing->id,
                                                   &controller, "", nullptr);
    auto edit = UIBaseView::Create<UIPresetEditButton>(CGRectMake(0, 60, 60, 20), nullptr, "o1", &controller, nullptr);
    ASSERT_NE(edit->getParameterGroup(), nullptr);
    testsupport::TempFolder picked;
    const std::string learned = picked.File("learned.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(learned, "Tarvex Midi Learn\nGlobal Midi Mapping 00: o1vl,22,0\n"));

    const int frames = synth->GetBlockSize();
    ASSERT_GT(frames, 0);
    std::atomic<int> controllerNumber{20};
    std::atomic<int> blocks{0};
    std::atomic<bool> editing{true};
    std::thread host([&] {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        auto saved = std::make_unique<CComplexMidiSynthPreset::SSavedValues>();
        for (int block = 0; editing.load() || block < 8; ++block) {
            MidiPacket packet{};
            packet.status = 0xB0;
            packet.data1 = static_cast<uint8_t>(controllerNumber.load());
            packet.data2 = block % 2 == 0 ? 30 : 100;
            synth->ProcessMidiMessagesAndRenderAudio(&packet, 1, nullptr, nullptr, left.data(), right.data(), frames);
            if (block % 4 == 3) {
                const CLockScope<CChannelInterface> lock(synth);
                preset->CopySavedValues(*saved);
            }
            blocks.fetch_add(1);
        }
    });
    // Two more blocks with the controller: a learn asked for before them is complete.
    auto afterTwoBlocks = [&] {
        for (const int until = blocks.load() + 2; blocks.load() < until;) std::this_thread::yield();
    };
    // The controller every block sends from now on.
    auto send = [&](int number) {
        controllerNumber.store(number);
        afterTwoBlocks();
    };
    auto knobMenu = [&] {
        std::vector<std::string> rows;
        if (!controller.showPopupMenuForControl(knob.get())) return rows;
        for (const SMenuItem& item : controller.popupMenus().menu()->menuItems())
            if (item.type == SMenuItem::kItem) rows.push_back(item.text);
        return rows;
    };
    // Whether the dropdown's menu, built afresh, offers the item; chosen, when it does.
    auto dropdownOffers = [&](int id) {
        dropdown->clearMenu();
        dropdown->populateMenuItems();
        return dropdown->getMenu()->findMenuItemWithId(id, false);
    };
    auto dropdownChoice = [&](int id) {
        if (!dropdownOffers(id)) return false;
        dropdown->updateValueFromMenu(dropdown->getMenu());
        return true;
    };
    auto editChoice = [&](int id) {
        edit->populateMenuItems();
        ASSERT_TRUE(edit->getMenu()->findMenuItemWithId(id, false));
        edit->updateValueFromMenu(edit->getMenu());
    };
    auto offersRemoval = [](const std::vector<std::string>& rows, int number) {
        return std::find(rows.begin(), rows.end(), "Remove MIDI Link with CC " + std::to_string(number)) != rows.end();
    };

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        send(20);
        ASSERT_FALSE(offersRemoval(knobMenu(), 20));
        controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kLearnInPreset);
        afterTwoBlocks();
        EXPECT_TRUE(offersRemoval(knobMenu(), 20));

        // Each link goes while the render binds the other one.
        send(21);
        ASSERT_TRUE(dropdownChoice(UIDropdown::kLearnForPreset));
        controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kRemoveMidiLink);
        afterTwoBlocks();
        EXPECT_FALSE(offersRemoval(knobMenu(), 20));
        send(20);
        controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kLearnInPreset);
        EXPECT_TRUE(dropdownChoice(UIDropdown::kRemoveMidiLink)) << "the dropdown's link to CC 21";
        afterTwoBlocks();
        EXPECT_TRUE(offersRemoval(knobMenu(), 20));
        EXPECT_TRUE(dropdownOffers(UIDropdown::kLearnForPreset)) << "the dropdown's link went";
        controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kRemoveMidiLink);

        // The imported link moves the group's level while the group is edited.
        ASSERT_TRUE(controller.files().importMidiLearnFileAtPath(learned));
        send(22);
        editChoice(UIPresetEditButton::kCopy);
        editChoice(UIPresetEditButton::kPaste);
        editChoice(UIPresetEditButton::kReset);
        SaveThroughDialog(kSaveAs, "Beside " + std::to_string(round));
        EXPECT_NE(Record(presets + "/Beside " + std::to_string(round) + ".tvpr"), nullptr);
        // The import's link goes, as the knob's did.
        knobMenu();
        controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kRemoveMidiLink);
    }
    editing.store(false);
    host.join();

    // A link learned through the knob's menu plays: the level follows the controller.
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    auto play = [&](int value, int count) {
        for (int i = 0; i < count; ++i) {
            MidiPacket packet{};
            packet.status = 0xB0;
            packet.data1 = 23;
            packet.data2 = static_cast<uint8_t>(value);
            synth->ProcessMidiMessagesAndRenderAudio(&packet, 1, nullptr, nullptr, left.data(), right.data(), frames);
        }
    };
    knobMenu();
    controller.onMenuSelected(CommandTag::kPageSelector, CPopupMenus::kLearnInPreset);
    play(64, 1);
    EXPECT_TRUE(offersRemoval(knobMenu(), 23));
    play(127, 32);
    EXPECT_GT(preset->GetParameterFloatValue(level), 0.95f);
    play(0, 32);
    EXPECT_LT(preset->GetParameterFloatValue(level), 0.05f);
}

}  // namespace
