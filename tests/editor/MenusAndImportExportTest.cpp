// The controller's control and preset-list menus and their commands; files imported and exported
// through the document picker, MIDI-learn files and the MIDI log; the check of user file names.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CImportExport.h"
#include "editor/CPopupMenus.h"
#include "editor/CUserFileName.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "engine/CScalaTuneDefinition.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/SParameterDefinition.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "library/DropPresetFile.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "support/FlushLog.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"

namespace fs = std::filesystem;

namespace {

// ---- User file names ----

TEST(UserFileNameTest, RefusesNamesThatLeaveHideOrBreakTheirFolder) {
    // Two dots in a row are refused even inside a name, as in "x..y", while single dots between
    // letters pass. Bytes above 0x7F, here a UTF-8 letter, are accepted, but 0x7F itself counts as
    // a control character and is refused.
    const struct {
        const char* name;
        bool acceptable;
    } cases[] = {
        {"MyParams1", true},   {"Bass 2.tvpr", true}, {"na\xC3\xAFve.txt", true},
        {"a.b.c", true},       {"", false},           {"a/b", false},
        {"a\\b", false},       {"../x", false},       {"x..y", false},
        {"..", false},         {".hidden", false},    {"tab\tname", false},
        {"line\nfeed", false}, {"del\x7f", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CUserFileName::IsAcceptable(c.name), c.acceptable) << c.name;
}

// The separator counts towards the limit: 500 + 1 + 10 = 511 characters just fit, and one more
// letter makes 512, which is refused.
TEST(UserFileNameTest, APathOverTheLimitIsRefusedRatherThanCut) {
    const std::string folder(500, 'f');
    std::string path = "unchanged";
    EXPECT_TRUE(CUserFileName::JoinPath(folder, std::string(10, 'n'), path));  // 511 characters
    EXPECT_EQ(path.size(), CUserFileName::kMaxPathLength);
    path = "unchanged";
    EXPECT_FALSE(CUserFileName::JoinPath(folder, std::string(11, 'n'), path));
    // A refused name fails the join however short the path is. Both refusals must leave the output
    // string as it was, which is why it was set to a known word before them.
    EXPECT_FALSE(CUserFileName::JoinPath("/tmp", "../etc", path));
    EXPECT_EQ(path, "unchanged");
}

// ---- The controller ----

// Keeps what the imports hand to the waveform registration and gives the browser a list.
class MenusController : public BaseViewController {
public:
    // One call of the registration, with the arguments it got, so that a test can count the calls
    // as well as look at their paths.
    struct SWaveformImport {
        std::vector<std::string> paths;
        std::string sourceFolder;
    };
    std::vector<SWaveformImport> waveformImports;
    // Overrides the registration so that nothing reaches the engine. It reports success, so the
    // import goes on as after a registration that worked.
    bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder, int& index,
                             int& type) override {
        waveformImports.push_back({paths, sourceFolder});
        index = -1;
        type = 6;
        return true;
    }
    std::vector<PresetMetadata> browserList;
    // Hands out the address of the member, so a test fills browserList in place and the controller
    // sees the change at its next call.
    const std::vector<PresetMetadata>* browserPresetsList() const override { return &browserList; }
};

// Runs a started controller with its audio unit and view, and keeps borrowed pointers to its
// preset and engine. Controls are made through Control(), picked files through Picked(), and the
// menus and pickers are then driven by their ids and answers.
class MenusTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // An open picker is shared state outside the fixture; one left by an earlier test would be
        // returned as the current picker here.
        UIDocumentPickerViewController::forgetOpenPickers();
        StartUnitThenView(controller);
        // Stopped so that the controller's periodic work does not run between the steps of a test.
        controller.stopTimer();
        // The preset and the engine are asked for after the start, which creates the audio unit.
        // An ASSERT that fails inside StartUnitThenView returns from that helper alone, so the
        // null checks here are what stops the test.
        preset = controller.getPreset();
        ASSERT_NE(preset, nullptr);
        engine = controller.getEngine();
        ASSERT_NE(engine, nullptr);
        // The mappings are reset both here and in TearDown: the global table is saved to the
        // configuration file, and one left mapping would change the rows of a parameter's menu and
        // the counts the tests expect.
        engine->ClearGlobalMidiMappings();
        preset->InitializeParameterMappings();
        // The folder of the configuration file has to exist before a test can expect the file to
        // be saved into it.
        fs::create_directories(fs::path(ConfigFile()).parent_path());
    }
    void TearDown() override {
        engine->ClearGlobalMidiMappings();
        preset->InitializeParameterMappings();
        UIDocumentPickerViewController::forgetOpenPickers();
        EditorFixture::TearDown();
    }
    // The buffer is zeroed and the length passed is one less than its size, so the last byte stays
    // zero and the text is terminated even when the path fills it.
    static std::string Shared() {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, eSettingAppGroupFolder);
        return path;
    }
    static std::string ConfigFile() {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, eSettingUserConfigFile);
        return path;
    }
    static std::string MidiLearnFolder() { return platform::GetFolder(platform::FolderKind::Documents) + "/MidiLearn"; }
    // A control of the tag, registered as a skin's control would be.
    std::shared_ptr<UIBaseControl> Control(int tag) {
        // The control is built with the controller as its listener, then given its tag and
        // registered under it. Registering hands over a raw pointer, so a shared pointer is also
        // stored in m_Controls to keep the control alive after the test's own variable is gone.
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
        control->setControlTag(tag);
        controller.addEditor(control.get(), tag);
        m_Controls.push_back(control);
        return control;
    }
    // The first parameter the matrix can modulate.
    int ModulatableParameter() const {
        // The search starts at 1 and skips parameters that already have a modulation, because the
        // tests count from none. It returns -1 when nothing fits, and callers assert a result
        // above 0 before using it as an index.
        for (int i = 1; i < ParameterIndex::kMatrixTargets; ++i)
            if (preset->GetModulateableParameter(i) != nullptr &&
                preset->GetModulateableParameter(i)->GetNumberOfModulations() == 0)
                return i;
        return -1;
    }
    // The ids of the menu's items and the texts of its sub-menu entries, in order.
    static std::vector<std::string> Rows(const UIKWMenu& menu) {
        // Items become "id text" and sub-menus "> text", for example "3004 Set to default" and ">
        // Add modulation". Other kinds of entry are left out, so the expected lists need not
        // mention them.
        std::vector<std::string> rows;
        for (const SMenuItem& item : menu.menuItems()) {
            if (item.type == SMenuItem::kItem) rows.push_back(std::to_string(item.id) + " " + item.text);
            if (item.type == SMenuItem::kSubMenu) rows.push_back("> " + item.text);
        }
        return rows;
    }
    // Writes the bytes to a file in the temporary folder and returns its path, as the picker would
    // deliver it. A failed write is reported but does not stop the test, since a function that
    // returns a value cannot use ASSERT.
    std::string Picked(const std::string& name, const std::string& bytes) {
        const std::string path = m_Picked.File(name);
        EXPECT_TRUE(testsupport::WriteTextFile(path, bytes));
        return path;
    }
    // Gives an empty string when no alert is open, so comparing or searching the result simply
    // fails instead of reading a null alert.
    static std::string CurrentAlertMessage() {
        auto alert = UIAlertController::currentAlert();
        return alert ? alert->title() + ": " + alert->message() : std::string();
    }

    MenusController controller;
    CComplexMidiSynthPreset* preset = nullptr;
    CEngineInterface* engine = nullptr;

private:
    // Declared after the controller and therefore destroyed before it: the controls hold a pointer
    // to the controller, which must still exist when they go.
    std::vector<std::shared_ptr<UIBaseControl>> m_Controls;
    testsupport::TempFolder m_Picked;
};

// ---- The control menu ----

TEST_F(MenusTest, AModulationAmountSlotOffersOnlyTheDefaultAndTheMidiItems) {
    auto amount = Control(ParameterIndex::kMatrixAmounts + 4);  // "MMA4"
    ASSERT_TRUE(controller.showPopupMenuForControl(amount.get()));
    auto* menu = dynamic_cast<UIKWMenu*>(controller.getCurrentMenu());
    ASSERT_NE(menu, nullptr);
    // The menu shown by the controller and the one held by popupMenus() are the same object, so
    // the other tests may reach it either way.
    EXPECT_EQ(menu, controller.popupMenus().menu());
    EXPECT_EQ(menu->menuTag(), CommandTag::kPageSelector);
    // The whole list is compared, so an "Add modulation" entry on an amount slot would fail here.
    EXPECT_EQ(Rows(*menu), (std::vector<std::string>{"3004 Set to default", "3001 MIDI Learn (Preset)",
                                                     "3002 MIDI Learn (Global)"}));
    EXPECT_EQ(controller.popupMenus().controlTag(), ParameterIndex::kMatrixAmounts + 4);
}

TEST_F(MenusTest, AMappedParameterOffersToRemoveItsLinkWhichAlsoLeavesTheGlobalTable) {
    const int parameter = ModulatableParameter();
    ASSERT_GT(parameter, 0);
    // The same link is put into the engine's global table and into the live preset. Mind the
    // argument order: the global call takes the parameter first and then the controller, the
    // preset's call the controller first and then the parameter.
    engine->AddGlobalMidiMapping(parameter, 74, 0);
    preset->AddControllerParameterMapping(74, static_cast<int16_t>(parameter), 0);
    auto knob = Control(parameter);
    ASSERT_TRUE(controller.showPopupMenuForControl(knob.get()));
    const std::vector<std::string> rows = Rows(*controller.popupMenus().menu());
    // The count is asserted before the rows are indexed. It also shows that the removal entry
    // takes the place of the two MIDI Learn entries an unmapped parameter has.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "3004 Set to default");
    EXPECT_EQ(rows[1], "> Add modulation");  // no modulation yet: no remove entries
    EXPECT_EQ(rows[2], "3003 Remove MIDI Link with CC 74");
    EXPECT_EQ(controller.popupMenus().menu()->title(), std::string(preset->GetParameterName(parameter)));

    // Removed first, so that finding the file after the command proves that the command saved it.
    fs::remove(ConfigFile());
    controller.onMenuSelected(CommandTag::kPageSelector, 3003);
    int16_t controllerNumber = -1, channel = 0, position = -1;
    // The return value is the number of mappings found for the parameter; the three output
    // arguments are needed for the call but not looked at.
    EXPECT_EQ(preset->GetControllerMappingForParameter(parameter, controllerNumber, channel, position), 0);
    EXPECT_EQ(engine->GetNumberOfGlobalMidiMappings(), 0);
    EXPECT_TRUE(fs::exists(ConfigFile()));  // the configuration was saved
}

TEST_F(MenusTest, SetToDefaultIsOneUndoableEditThatTheHostHears) {
    const int parameter = ModulatableParameter();
    ASSERT_GT(parameter, 0);
    const float defaultValue = preset->GetParameterDefaultFloatValue(parameter);
    // Picks a value well away from the default, so that the reset is visible: a default of 0.7
    // gives 0.1, and a default of 0.5 gives 0.9.
    const float edited = defaultValue > 0.5f ? 0.1f : 0.9f;
    preset->SetParameterFloatValue(parameter, edited, false);
    auto knob = Control(parameter);
    // A second control with the same tag. The menu is opened on the first one, so a changed value
    // here shows that the command also updates other controls of the parameter.
    auto copy = Control(parameter);
    knob->setControlValue(edited);
    ASSERT_TRUE(controller.showPopupMenuForControl(knob.get()));
    controller.onMenuSelected(CommandTag::kPageSelector, 3004);
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(parameter), defaultValue);
    EXPECT_FLOAT_EQ(copy->getControlValue(), defaultValue);
    // No control may be left as the one being edited: the command has to end the edit it began.
    EXPECT_EQ(controller.getEditControl(), nullptr);
    ASSERT_TRUE(controller.commandManager().canUndo());
    // A single undo must bring back the edited value, so the reset may not be recorded as several
    // steps.
    controller.undoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(parameter), edited);
}

TEST_F(MenusTest, AddingAndRemovingAModulationFromTheMenu) {
    const int parameter = ModulatableParameter();
    ASSERT_GT(parameter, 0);
    auto knob = Control(parameter);
    ASSERT_TRUE(controller.showPopupMenuForControl(knob.get()));
    // The ids of the add entries are 1000 plus the index of the source, so 1013 adds source 13.
    controller.onMenuSelected(CommandTag::kPageSelector, 1000 + 13);  // LFO 1
    CModulateableParameter* record = preset->GetModulateableParameter(parameter);
    ASSERT_EQ(record->GetNumberOfModulations(), 1);
    // A modulation stores its source index above the low seven bits: 13 is kept as 13 * 128 =
    // 1664, and shifting right by 7 gives 13 again.
    EXPECT_EQ(record->GetModulationSource(0) >> 7, 13);

    // The menu now offers the removal and no longer offers LFO 1.
    ASSERT_TRUE(controller.showPopupMenuForControl(knob.get()));
    // The sub-menus are looked up anew after the second opening, because the entries depend on the
    // modulations the parameter has at that time.
    UIKWMenu* add = controller.popupMenus().menu()->findSubMenu("Add modulation");
    UIKWMenu* remove = controller.popupMenus().menu()->findSubMenu("Remove modulation");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    const UIKWMenu* lfos = add->findSubMenu("LFOs");
    ASSERT_NE(lfos, nullptr);
    // Sources 14 and 24 remain, offered as 1014 and 1024; source 13 is left out because it already
    // modulates this parameter.
    EXPECT_EQ(Rows(*lfos), (std::vector<std::string>{"1014 LFO 2", "1024 LFO 3"}));
    // The ids of the remove entries are 2000 plus the position of the modulation in the
    // parameter's record, not the source index: the first one is 2000 whatever its source is.
    EXPECT_EQ(Rows(*remove), (std::vector<std::string>{"2000 LFO 1"}));
    EXPECT_TRUE(controller.popupMenus().menu()->findMenuItemWithId(3000, false));

    controller.onMenuSelected(CommandTag::kPageSelector, 2000);
    EXPECT_EQ(record->GetNumberOfModulations(), 0);
    controller.onMenuSelected(CommandTag::kPageSelector, 2000);  // nothing left to remove: nothing happens
    EXPECT_EQ(record->GetNumberOfModulations(), 0);
}

// A source list of 18 groups of two sources each, and one ungrouped source first.
TEST(AddModulationMenuTest, GroupsPastSixteenBecomePlainItems) {
    tinyxml2::XMLDocument document;
    std::string xml = "<ValueList id=\"VoiceModulationSources\" index=\"0\"><Value index=\"1\" text=\"Wheel\"/>";
    // Index 1 is taken by the ungrouped source, so group g holds the sources 2 + 2g and 3 + 2g: G0
    // has 2 and 3, G15 has 32 and 33, G17 has 36 and 37. With the first one that makes the 37
    // elements asserted below.
    int value = 2;
    for (int group = 0; group < 18; ++group) {
        for (int i = 0; i < 2; ++i, ++value)
            xml += "<Value index=\"" + std::to_string(value) + "\" text=\"S" + std::to_string(value) + "\" menu=\"G" +
                   std::to_string(group) + "\"/>";
    }
    xml += "</ValueList>";
    ASSERT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    CParameterValueList list(document.FirstChildElement(), nullptr);
    ASSERT_EQ(list.GetNumberOfElements(), 37);
    CModulateableParameter parameter;
    // The source is passed in its stored form, index 3 shifted left by 7, which is how the menu
    // recognises S3 as already in use.
    parameter.InsertModulation(0, 8192, static_cast<int16_t>(3 << 7), 0, 8192, 128);  // S3 modulates already

    std::shared_ptr<UIKWMenu> menu =
        UIKWMenu::initWithTag(CommandTag::kPageSelector, nullptr, nullptr, SMenuLooks(), std::nullopt);
    // The filling is a static function that takes the list and the parameter, so this test needs
    // neither a controller nor an engine.
    CPopupMenus::fillAddModulationMenu(*menu, SMenuLooks(), list, parameter);
    std::vector<std::string> rows;
    for (const SMenuItem& item : menu->menuItems())
        rows.push_back(item.type == SMenuItem::kSubMenu ? "> " + item.text : std::to_string(item.id));
    // One ungrouped item, sixteen sub-menus, and the two sources each of G16 and G17 as plain
    // items. The count is asserted before the fixed positions below are read.
    ASSERT_EQ(rows.size(), 1u + 16u + 4u);
    EXPECT_EQ(rows[0], "1001");
    EXPECT_EQ(rows[1], "> G0");
    EXPECT_EQ(rows[16], "> G15");
    // The sources of G16 and G17 are 34 to 37, so they keep their usual ids of 1000 plus the index
    // although they stand outside a sub-menu.
    EXPECT_EQ((std::vector<std::string>(rows.begin() + 17, rows.end())),
              (std::vector<std::string>{"1034", "1035", "1036", "1037"}));
    EXPECT_EQ(menu->findSubMenu("G0")->menuItems().size(), 1u);  // S2 only: S3 modulates already
}

// ---- The preset list's menu ----

TEST_F(MenusTest, ThePresetListMenuOffersBanksAndImportAndOtherListsHaveNone) {
    // A control with another tag must not open a menu, and since none was opened before, the held
    // menu is still null.
    auto other = Control(CommandTag::kPresetMenu);
    controller.showPopupMenuForListbox(other.get());
    EXPECT_EQ(controller.popupMenus().menu(), nullptr);

    auto list = Control(CommandTag::kListMenu);
    controller.onControlValueChanged(list.get());  // the list asks through the dispatch
    UIKWMenu* menu = controller.popupMenus().menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(controller.getCurrentMenu(), menu);
    const std::vector<std::string> rows = Rows(*menu);
    // Just the first two rows and the last are fixed; rows in between may vary, so the length is
    // checked as a minimum.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front(), "> Filter by Last Modified");
    EXPECT_EQ(rows[1], "> Assign presets to MIDI bank");
    EXPECT_EQ(rows.back(), "963 Import presets");
    // No uploadable preset in an empty browser list: neither upload nor export.
    EXPECT_FALSE(menu->findMenuItemWithId(961, false));
    EXPECT_FALSE(menu->findMenuItemWithId(962, false));
    const UIKWMenu* banks = menu->findSubMenu("Assign presets to MIDI bank");
    ASSERT_NE(banks, nullptr);
    EXPECT_GE(banks->menuItems().size(), 17u);
    // The bank entries sit in the sub-menu with ids that start at 800, apart from the ids of the
    // outer menu.
    EXPECT_EQ(banks->menuItems().front().id, 800);

    // The import command opens the picker; nothing is imported until the picker is answered.
    controller.onMenuSelected(CommandTag::kPageSelector, 963);
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items(), (std::vector<std::string>{DropPresetFile::kPresetDocumentType}));
    EXPECT_TRUE(picker->allowsMultipleSelection());
    controller.onMenuSelected(CommandTag::kPageSelector + 1, 962);  // another menu's tag does nothing
    // Still the same picker: had command 962 run under the foreign tag, an export picker could
    // have taken its place.
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), picker);
}

// ---- Imports ----

TEST_F(MenusTest, ThreePickedWaveFilesLandInTheSharedFolderAndRegisterOnce) {
    // Opens the picker and returns. The copying and the registration happen inside pickDocuments
    // further down, which plays the user's answer.
    controller.importWaveforms();
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->documentPickerMode(), UIDocumentPickerModeImport);
    EXPECT_EQ(picker->items(), (std::vector<std::string>{"com.microsoft.waveform-audio"}));
    EXPECT_TRUE(picker->allowsMultipleSelection());
    // One of the three is given as a file URL and the others as plain paths; both forms must lead
    // to the same kind of copy.
    const std::vector<std::string> picked = {Picked("a.wav", "RIFFa"), "file://" + Picked("b.wav", "RIFFb"),
                                             Picked("c.wav", "RIFFc")};
    // Started after the picked files are written, so that the calls it records are those of the
    // import.
    testsupport::FlushLog log;
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments(picked));

    const std::string folder = Shared() + "/Waveforms";
    // Each file's bytes before its rename, then the folder once (and the one it was made in, when
    // the import made it), after the last of them.
    std::vector<testsupport::FlushLog::eCall> calls;
    for (const testsupport::FlushLog::SCall& call : log.Calls()) calls.push_back(call.call);
    using eCall = testsupport::FlushLog::eCall;
    // Three files give a flush and a rename each, which makes six calls, and at least one folder
    // flush follows. The minimum of seven also keeps the begin() + 6 below within range.
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(std::vector<eCall>(calls.begin(), calls.begin() + 6),
              (std::vector<eCall>{eCall::File, eCall::Rename, eCall::File, eCall::Rename, eCall::File, eCall::Rename}));
    // A folder flush is what makes the renames last, so it has to come after them; a file flush or
    // a rename among the remaining calls would break that order.
    EXPECT_EQ(std::vector<eCall>(calls.begin() + 6, calls.end()), std::vector<eCall>(calls.size() - 6, eCall::Folder));
    // The path is resolved first, so that a symbolic link in the shared folder's path does not
    // hide the match.
    EXPECT_EQ(log.FolderFlushes(fs::weakly_canonical(folder).string()), 1);
    // Three files, one registration: the import collects the paths and hands them over together
    // after the last copy.
    ASSERT_EQ(controller.waveformImports.size(), 1u);
    EXPECT_EQ(controller.waveformImports[0].paths,
              (std::vector<std::string>{folder + "/a.wav", folder + "/b.wav", folder + "/c.wav"}));
    // The folder reported is the one the copies are in, not the temporary one they were picked
    // from.
    EXPECT_EQ(controller.waveformImports[0].sourceFolder, folder);
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/b.wav"), "RIFFb");
    EXPECT_FALSE(UIAlertController::currentAlert());
}

TEST_F(MenusTest, AFailedWriteIsToldOnceAndLeavesWhatWasThere) {
    const std::string folder = Shared() + "/Waveforms";
    // The name is cleared first, as a folder from an earlier run would keep the file from being
    // written under it.
    fs::remove_all(folder);
    ASSERT_TRUE(testsupport::WriteTextFile(folder, "old"));  // a file where the folder should be
    controller.importWaveforms();
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments({Picked("a.wav", "RIFFa"), Picked("b.wav", "RIFFb")}));
    // Both files fail, yet one alert names both, in the order they were picked.
    EXPECT_EQ(CurrentAlertMessage(), "Mirovel iOS: Could not save \"a.wav\", \"b.wav\"!");
    EXPECT_TRUE(controller.waveformImports.empty());  // nothing written: nothing registered
    EXPECT_EQ(testsupport::ReadTextFile(folder), "old");
    // The shared folder is searched because the Waveforms folder could not be made, so a partial
    // copy left beside it would show up here.
    for (const auto& entry : fs::directory_iterator(Shared()))  // no partial copy is left behind
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
}

TEST_F(MenusTest, PickedFilesWithRefusedNamesAreSkipped) {
    controller.importScales();
    // The refused file comes first, so the second one arriving shows that a refusal skips one file
    // and does not end the import.
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments(
        {Picked(".hidden.scl", "! x"), Picked("ok.scl", "ok\n1\n2/1\n")}));
    EXPECT_EQ(CurrentAlertMessage(), "Mirovel iOS: These file names can not be used: \".hidden.scl\".");
    EXPECT_EQ(testsupport::ReadTextFile(Shared() + "/Scales/ok.scl"), "ok\n1\n2/1\n");
    EXPECT_FALSE(fs::exists(Shared() + "/Scales/.hidden.scl"));
}

// A picked scale the engine cannot load is told with its reason and not kept among the user's
// scales; the others are listed, at once in the scale menus too.
TEST_F(MenusTest, AnImportedScaleTheEngineRefusesIsToldWithItsReason) {
    // Counted beforehand, because the number of installed scales is not fixed; the new scale is
    // expected at exactly this index.
    const int before = engine->GetNumberOfScales();
    controller.importScales();
    // In a Scala file a description and the number of degrees come before the degrees: "600.0" has
    // a point and is read as cents, "2/1" as a ratio. The word "half" is neither, so the second
    // file fails at its last degree.
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments(
        {Picked("Fine.scl", "Fine\n2\n600.0\n2/1\n"), Picked("Wrong.scl", "Wrong\n2\n600.0\nhalf\n")}));
    EXPECT_EQ(CurrentAlertMessage(),
              "Mirovel iOS: This scale file was not loaded:\nWrong.scl: a degree is neither cents "
              "(with a point) nor a ratio of positive whole numbers, or is out of range.\n");
    // One more, not two: the refused scale does not take a place. The assertion also covers the
    // index used in the next line.
    ASSERT_EQ(engine->GetNumberOfScales(), before + 1);
    EXPECT_STREQ(engine->GetScale(before)->GetName(), "Fine");
    EXPECT_TRUE(fs::exists(Shared() + "/Scales/Fine.scl"));
    // The refused file must not stay in the user's folder, while the good one from the same
    // selection does.
    EXPECT_FALSE(fs::exists(Shared() + "/Scales/Wrong.scl"));
    const CParameterValueList* global = CParameterMetadata::GetInstance()->GetValueList("GlobalScale");
    ASSERT_NE(global, nullptr);
    // The list has "Preset" at index 0, so scale i stands at i + 1 and the new one, scale number
    // before, at before + 1.
    ASSERT_EQ(global->GetNumberOfElements(), before + 2);  // "Preset", then the scales
    EXPECT_STREQ(global->GetElement(before + 1)->text, "Fine");
}

TEST_F(MenusTest, AnImportedPresetKeepsTheUsersPresetOfTheSameName) {
    const std::string folder = Shared() + "/Presets";
    // Both the plain name and the name with 2 are taken, so the import has to go on counting and
    // write "Bass 3.tvpr". The differing contents show that neither existing file was touched.
    ASSERT_TRUE(testsupport::WriteTextFile(folder + "/Bass.tvpr", "mine"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder + "/Bass 2.tvpr", "mine too"));
    controller.importPresets();
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments({Picked("Bass.tvpr", "theirs")}));
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/Bass.tvpr"), "mine");
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/Bass 2.tvpr"), "mine too");
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/Bass 3.tvpr"), "theirs");
}

TEST_F(MenusTest, TheAnswerToAnExportOrAStrayAnswerImportsAndWritesNothing) {
    // The answer is sent to the handler directly, with no picker opened before, so there is no
    // pending import it could belong to.
    controller.files().documentPickerDidPickDocumentsAtURLs({Picked("a.wav", "RIFFa")});  // no picker asked
    EXPECT_TRUE(controller.waveformImports.empty());
    controller.exportWaveforms();
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->documentPickerMode(), UIDocumentPickerModeExportToService);
    // The export hands over the folder itself as one item, not the files in it.
    EXPECT_EQ(picker->items(), (std::vector<std::string>{Shared() + "/Waveforms"}));
    // The export picker is answered with a wave file. The handler has to remember what it asked
    // for, or this answer would be copied and registered like an import.
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments({Picked("a.wav", "RIFFa")}));
    EXPECT_TRUE(controller.waveformImports.empty());
    EXPECT_FALSE(fs::exists(Shared() + "/Waveforms/a.wav"));
}

TEST_F(MenusTest, ExportingTheBrowsersPresetsLeavesOutThoseInsideBankFiles) {
    // The records are zeroed, so a record whose bank file is not filled in below counts as a
    // preset with a file of its own.
    SPresetMetadata records[3] = {};
    const char* paths[] = {"/p/A.tvpr", "/p/Bank.tvbk", "/p/C.tvpr"};
    for (int i = 0; i < 3; ++i) std::snprintf(records[i].m_szPath, sizeof records[i].m_szPath, "%s", paths[i]);
    // Just the middle record names a bank file. It is that field which marks the preset as part of
    // a bank.
    std::snprintf(records[1].m_szBankFile, sizeof records[1].m_szBankFile, "%s", "Bank.tvbk");
    for (int i = 0; i < 3; ++i) controller.browserList.emplace_back(&records[i], i);
    controller.exportPresets();
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->documentPickerMode(), UIDocumentPickerModeExportToService);
    // The bank's preset drops out and the other two keep their order.
    EXPECT_EQ(picker->items(), (std::vector<std::string>{"/p/A.tvpr", "/p/C.tvpr"}));
    // The entries were made from pointers to the local records, which end with this test while the
    // controller lives until the fixture is destroyed, so the list is emptied first.
    controller.browserList.clear();
}

// ---- MIDI-learn files ----

TEST_F(MenusTest, ExportWritesTheHeaderAndTheGlobalMappings) {
    // Parameter 0, controller 7, channel 2.
    engine->AddGlobalMidiMapping(0, 7, 2);
    // The export first asks for a file name in an alert; the file is written when the alert is
    // answered with "Yes".
    controller.exportMidiLearnFile();
    auto alert = UIAlertController::currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Save File");
    ASSERT_EQ(alert->textFields().size(), 1u);
    // The suggested name has no ending. Accepting it as it stands gives "MyParams1.txt", the file
    // read below.
    EXPECT_EQ(alert->textFields()[0]->text(), "MyParams1");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    const std::string text = testsupport::ReadTextFile(MidiLearnFolder() + "/MyParams1.txt");
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // file begins with the header line.
    EXPECT_EQ(text.rfind("Tarvex Midi Learn\n", 0), 0u);
    EXPECT_NE(text.find("Global Midi Mapping 00:"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(UIAlertController::currentAlert());
}

TEST_F(MenusTest, ExportNamesGetTxtUnlessTheyEndWithItAndRefusedNamesWriteNothing) {
    // The ending is compared with its case: "notes.TXT" does not count as ending in .txt and
    // becomes "notes.TXT.txt". The name ".txt" has the ending already but starts with a dot and is
    // refused.
    const struct {
        const char* typed;
        const char* written;  // null: refused with an alert
    } cases[] = {
        {"notes.txt", "notes.txt"},
        {"notes.TXT", "notes.TXT.txt"},
        {"Live set", "Live set.txt"},
        {"", nullptr},
        {"../up", nullptr},
        {"a/b", nullptr},
        {".txt", nullptr},
    };
    for (const auto& c : cases) {
        // The writing is called directly, without the alert that asks for the name, so the return
        // value can be checked for each case.
        EXPECT_EQ(controller.files().writeMidiLearnFile(c.typed), c.written != nullptr) << c.typed;
        if (c.written != nullptr) {
            EXPECT_TRUE(fs::exists(MidiLearnFolder() + "/" + c.written)) << c.typed;
        } else {
            EXPECT_NE(CurrentAlertMessage().find("can not be used"), std::string::npos) << c.typed;
            // The alert is closed before the next case, which would otherwise find the message of
            // this one.
            UIAlertController::answerCurrentAlert("OK");
        }
    }
    // Where "../up" would have landed had its two dots been followed out of the MidiLearn folder.
    EXPECT_FALSE(fs::exists(platform::GetFolder(platform::FolderKind::Documents) + "/up.txt"));
}

TEST_F(MenusTest, AFailedExportIsTold) {
    // The folder is replaced by a file of the same name, so it can neither be made nor written
    // into.
    fs::remove_all(MidiLearnFolder());
    ASSERT_TRUE(testsupport::WriteTextFile(MidiLearnFolder(), "old"));  // a file where the folder should be
    EXPECT_FALSE(controller.files().writeMidiLearnFile("MyParams1"));
    EXPECT_EQ(CurrentAlertMessage(), "Mirovel iOS: Could not save the MIDI mappings file MyParams1.txt!");
    EXPECT_EQ(testsupport::ReadTextFile(MidiLearnFolder()), "old");

    // A named pipe of the name is not a file the export may replace.
    UIAlertController::answerCurrentAlert("OK");
    // The blocking file is cleared away and a real folder made, so that the pipe is the one thing
    // left that can make the export fail.
    fs::remove(MidiLearnFolder());
    fs::create_directories(MidiLearnFolder());
    testsupport::SpecialFile pipe(MidiLearnFolder() + "/Piped.txt", testsupport::eSpecialFile::NamedPipe);
    // A pipe that could not be created would let the export succeed for the wrong reason, so the
    // test stops here and says why.
    ASSERT_TRUE(pipe.Made()) << pipe.Reason();
    EXPECT_FALSE(controller.files().writeMidiLearnFile("Piped"));
    EXPECT_EQ(CurrentAlertMessage(), "Mirovel iOS: Could not save the MIDI mappings file Piped.txt!");
    // The pipe has to survive, with nothing written into it and no temporary file left beside it:
    // the refusal comes before anything is changed.
    EXPECT_TRUE(pipe.StillThere());
    EXPECT_EQ(pipe.Written(), "");
    EXPECT_EQ(testsupport::TemporaryFilesOf(pipe.Path()), std::vector<std::string>{});
}

TEST_F(MenusTest, AHeaderWithATrailingBlankImportsNothing) {
    // An accepted file replaces the global table, as the next test shows, so this mapping of
    // controller 7 still being there proves that the file was turned down. The blank after the
    // last word of the header is enough for that.
    engine->AddGlobalMidiMapping(0, 7, 0);
    const std::string path = Picked("m.txt", "Tarvex Midi Learn \nGlobal Midi Mapping 00:mvlm,9,0\n");
    controller.importMidiLearnFile();
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    // A mapping file replaces the whole table, so the picker takes one file, unlike those for
    // waveforms and presets.
    EXPECT_FALSE(picker->allowsMultipleSelection());
    ASSERT_TRUE(UIDocumentPickerViewController::pickDocuments({path}));
    ASSERT_EQ(engine->GetNumberOfGlobalMidiMappings(), 1);
    int16_t controllerNumber = 0;
    // The outputs are the controller, the parameter and the channel, in that order, not the order
    // in which they are added. Null is passed for the two that are not needed.
    engine->GetGlobalMidiMapping(0, &controllerNumber, nullptr, nullptr);
    EXPECT_EQ(controllerNumber, 7);
    // A file that cannot be opened gives false.
    EXPECT_FALSE(controller.files().importMidiLearnFileAtPath(path + ".missing"));
}

TEST_F(MenusTest, ImportReplacesTheGlobalMappingsSkipsBadLinesAndKeepsThePresetsOwn) {
    const int own = ModulatableParameter();
    ASSERT_GT(own, 0);
    preset->AddControllerParameterMapping(20, static_cast<int16_t>(own), 0);  // the preset's own
    // The old link is put into the engine and the live preset, as a global mapping in use would
    // be. The import has to take it out of both and still leave the preset's own link with
    // controller 20.
    engine->AddGlobalMidiMapping(1, 30, 0);  // an old global one, also in the live preset
    preset->AddControllerParameterMapping(30, 1, 0);
    CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    // The file names its parameters by id, not by index, so the ids of parameters 0 and 1 are
    // taken from the master chunk.
    const std::string id0 = master->GetParameter(0)->id, id1 = master->GetParameter(1)->id;
    // The header ends in CR LF here, which is accepted although a trailing blank is not. The first
    // mapping has blanks around its fields, which must be trimmed; the lines after it each break
    // one rule, until the last, which uses the highest values allowed.
    const std::string text =
        "Tarvex Midi Learn\r\n"
        "Global Midi Mapping 00: " +
        id0 +
        " , 74 , 3 \n"
        "Global Midi Mapping 01:" +
        id1 +
        ",0,0\n"  // controller 0
        "Global Midi Mapping 02:" +
        id1 +
        ",132,0\n"  // controller past 131
        "Global Midi Mapping 03:" +
        id1 +
        ",131,16\n"  // channel past 15
        "Global Midi Mapping 04:noSuchParameter,5,0\n"
        "Global Midi Mapping 05:" +
        id1 +
        ",5\n"  // two fields
        "Something else:" +
        id1 +
        ",6,0\n"
        "Global Midi Mapping 06:" +
        id1 + ",131,15\n";
    ASSERT_TRUE(controller.files().importMidiLearnFileAtPath(Picked("m.txt", text)));
    // Of the eight lines after the header, six are skipped. The two left are those numbered 00 and
    // 06, so a bad line does not stop the reading.
    ASSERT_EQ(engine->GetNumberOfGlobalMidiMappings(), 2);
    int16_t c = 0, p = 0, ch = 0;
    engine->GetGlobalMidiMapping(0, &c, &p, &ch);
    EXPECT_EQ((std::vector<int>{c, p, ch}), (std::vector<int>{74, 0, 3}));
    engine->GetGlobalMidiMapping(1, &c, &p, &ch);
    // The line numbered 06 is stored at index 1: the number in the file does not decide the place
    // in the table. Controller 131 and channel 15 are still within range.
    EXPECT_EQ((std::vector<int>{c, p, ch}), (std::vector<int>{131, 1, 15}));
    int16_t position = 0;
    // One mapping with controller 20, as before the import: it was not in the old global table, so
    // nothing removed it.
    EXPECT_EQ(preset->GetControllerMappingForParameter(own, c, ch, position), 1);
    EXPECT_EQ(c, 20);
    // Exactly one mapping, so the new global table was also put into the live preset and the old
    // link was dropped there, not merely added to.
    ASSERT_EQ(preset->GetControllerMappingForParameter(1, c, ch, position), 1);
    EXPECT_EQ(c, 131);  // the old CC 30 left with the old global table
    EXPECT_TRUE(fs::exists(ConfigFile()));
}

// ---- The MIDI log ----

TEST_F(MenusTest, TwoMidiLogsWithinASecondGetTwoNamesAndAreExported) {
    // Writes the log into the shared folder and opens a picker to export that file; its name can
    // be asked for afterwards.
    controller.saveMidiLog();
    const std::string first = controller.files().midiLogFileName();
    auto picker = UIDocumentPickerViewController::currentPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items(), (std::vector<std::string>{Shared() + "/" + first}));
    // Called again at once, so a name made from the time in seconds alone could repeat and the
    // second log would replace the first.
    controller.saveMidiLog();
    const std::string second = controller.files().midiLogFileName();
    EXPECT_NE(first, second);
    // Both files are looked for after the second save, which shows that the first log is still
    // there.
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(name.rfind("MIDILogAU", 0), 0u) << name;
        EXPECT_TRUE(fs::exists(Shared() + "/" + name)) << name;
    }
    EXPECT_FALSE(UIAlertController::currentAlert());
}

}  // namespace
