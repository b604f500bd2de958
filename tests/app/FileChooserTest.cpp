// Files in and out of the app's window: the drawn chooser over the document picker (its
// folders, the files of the picker's types, Open, Save with a name, Cancel), driven by the app's
// script as a user's taps, the script's own pick, and files dropped on the window going through
// the drop readers (a preset loads, a damaged one is named in an alert, a scale reaches its list).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/CAppScriptRunner.h"
#include "app/CFileChooserPanel.h"
#include "app/CWindowDrop.h"
#include "editor/BaseViewController.h"
#include "editor/CImportExport.h"
#include "editor/CPopupMenus.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CPresetBank.h"
#include "foundation/CUserFile.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UITextField.h"
#include "support/TestPaths.h"
#include "tests/app/AppEditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/UIPresetDropdown.h"

namespace {

CGPoint Centre(const CGRect& r) { return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }

class FileChooserTest : public AppEditorFixture {
protected:
    void SetUp() override {
        AppEditorFixture::SetUp();
        UIDocumentPickerViewController::forgetOpenPickers();
    }
    void releaseViews() override {
        if (m_pPanel) m_pPanel->removeFromSuperview();
        m_pPanel.reset();
        if (m_pWindow) m_pWindow->cancelAllTouches();
        m_pWindow.reset();
        UIDocumentPickerViewController::forgetOpenPickers();
    }
    // The app's window over the editor, as the app opens it.
    BaseViewController& StartWindow(const char* device = "iPhone", double width = 812, double height = 375) {
        platform::SetDeviceModel(device);
        auto& controller = static_cast<BaseViewController&>(Start(width, height));
        m_pWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, width, height));
        m_pWindow->addSubview(controller.view());
        return controller;
    }
    static std::string Shared() {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, eSettingAppGroupFolder);
        return path;
    }
    // The live preset written as a file: a whole preset of the app's own.
    std::string SavePreset(const std::string& path) {
        EXPECT_TRUE(m_pController->getSynth()->SavePreset(path.c_str()));
        return testsupport::ReadTextFile(path);
    }
    // Runs the script as the app's loop does, the panel following the picker each pass; the
    // clock moves on a fiftieth of a second a pass.
    void RunScript(const std::string& script, CAppScriptRunner::SHooks hooks = {}) {
        testsupport::WriteTextFile(m_Files.File("script.txt"), script);
        CAppScriptRunner runner(m_pWindow, m_pController.get(), m_Files.File("script.txt"));
        runner.setHooks(std::move(hooks));
        std::string error;
        ASSERT_TRUE(runner.load(error)) << error;
        for (int pass = 0; pass < 1000 && !runner.finished(); ++pass) {
            runner.input();
            platform::MediaClock::shared().runDue();
            DispatchQueue::main().drain();
            CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
            runner.pass();
            platform::MediaClock::shared().advance(0.02);
        }
        EXPECT_FALSE(runner.failed()) << runner.error();
        CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    }
    // The app's opened files and the window's drops hand banks to the controller, as the app's
    // delegate does: the importer a drop takes is given back.
    static CWindowDrop::BankImporter BanksInto(BaseViewController& controller, AppDelegate& app) {
        const CWindowDrop::BankImporter importBank = [&controller](const std::string& path) {
            return controller.importBankFile(path);
        };
        app.setRootViewController(&controller);
        app.setBankImporter(importBank);
        return importBank;
    }
    // The open alert as "TITLE: MESSAGE", answered.
    static std::string Told() {
        DispatchQueue::main().drain();
        const std::shared_ptr<UIAlertController> alert = UIAlertController::currentAlert();
        const std::string text = alert ? alert->title() + ": " + alert->message() : "no alert";
        UIAlertController::forgetOpenAlerts();
        if (alert) alert->dismissViewControllerAnimated(false, nullptr);
        return text;
    }
    // The bank file at path, opened and then dropped on the window, is refused each time with the
    // alert naming it and why; that alert is given back.
    std::string ExpectOpenedAndDroppedBankRefused(AppDelegate& app, const CWindowDrop::BankImporter& importBank,
                                                  const std::string& path, const std::string& why) {
        const std::string refusal = "Could not add the bank: The file \"" +
                                    std::filesystem::path(path).filename().string() +
                                    "\" is not a preset bank the app reads: " + why + ".";
        EXPECT_FALSE(app.openURL(path));
        EXPECT_EQ(Told(), refusal);
        std::string error;
        EXPECT_TRUE(CWindowDrop::Drop(*m_pWindow, path, CGPointMake(500, 300), {}, error, importBank)) << error;
        EXPECT_EQ(Told(), refusal);
        return refusal;
    }
    // The factory's bank of eight sequences as it ships.
    static std::string FactoryBank() {
        return testsupport::ReadTextFile(testpaths::TestsSourceDir() + "/../resources/Presets/Factory Sequences.tvpb");
    }
    // Every row of the browser by name, sorted.
    static std::vector<std::string> Rows(BaseViewController& controller) {
        std::vector<std::string> names;
        if (const std::vector<PresetMetadata>* list = controller.browserPresetsList())
            for (const PresetMetadata& preset : *list) names.push_back(preset.name());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file below the user's presets folder, sorted.
    static std::vector<std::string> UserFiles() {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Shared() + "/Presets", error))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Tap(const CGRect& r) {
        const CGPoint at = Centre(r);
        return "tap " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    }

    testsupport::TempFolder m_Files;
    std::shared_ptr<UIWindow> m_pWindow;
    std::shared_ptr<CFileChooserPanel> m_pPanel;
};

TEST_F(FileChooserTest, TheDrawnChooserImportsAPresetByTheScript) {
    BaseViewController& controller = StartWindow();
    const std::string outside = m_Files.File("outside");
    std::filesystem::create_directories(outside + "/More");
    const std::string bytes = SavePreset(outside + "/Night Lead.tvpr");
    testsupport::WriteTextFile(outside + "/notes.txt", "not a preset");

    controller.importPresets();
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    EXPECT_EQ(m_pWindow->subviews().back(), m_pPanel) << "over the editor";
    EXPECT_FALSE(m_pPanel->nameField()) << "an import names nothing";
    ASSERT_TRUE(m_pPanel->openFolder(outside));
    // Folders first, then only the files of the picker's type.
    std::vector<std::string> names;
    for (const CFileChooserPanel::SEntry& entry : m_pPanel->entries()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "More", "Night Lead.tvpr"}));

    // A tap into a folder and back up, then the preset and Open, as a user's taps.
    RunScript(Tap(m_pPanel->rowFrame(1)) + Tap(m_pPanel->rowFrame(0)) + Tap(m_pPanel->rowFrame(2)) +
              Tap(m_pPanel->confirmButton()));
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_FALSE(m_pPanel) << "the chooser leaves with its picker";
    EXPECT_EQ(testsupport::ReadTextFile(Shared() + "/Presets/Night Lead.tvpr"), bytes);
    EXPECT_EQ(CFileChooserPanel::StartFolder(), std::filesystem::weakly_canonical(outside).string())
        << "the next chooser opens where this one was answered";

    // Cancel answers nothing; the script's pick answers without the chooser's taps.
    controller.importPresets();
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    RunScript(Tap(m_pPanel->cancelButton()));
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Shared() + "/Presets/Night Lead 2.tvpr"));
    controller.importPresets();
    RunScript("pick \"outside/Night Lead.tvpr\"\n");
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_EQ(testsupport::ReadTextFile(Shared() + "/Presets/Night Lead 2.tvpr"), bytes)
        << "an import beside a preset of that name takes a name of its own";
}

// The control of the tag that a user sees in the window (none of a hidden page), or null.
UIBaseControl* ShownControl(UIView& view, int tag) {
    if (view.isHidden()) return nullptr;
    if (auto* control = dynamic_cast<UIBaseControl*>(&view); control != nullptr && control->getControlTag() == tag)
        return control;
    for (const UIViewPtr& sub : view.subviews())
        if (UIBaseControl* found = ShownControl(*sub, tag)) return found;
    return nullptr;
}

// As a user reaches it: the browser, its "settings" button, the menu's "Import presets", and the
// chooser over the window.
TEST_F(FileChooserTest, TheBrowsersSettingsButtonOpensTheMenuWhoseImportShowsTheChooser) {
    BaseViewController& controller = StartWindow("iPad", 1024, 768);
    UIBaseControl* browse = ShownControl(*m_pWindow, CommandTag::kBrowse);
    ASSERT_NE(browse, nullptr);
    RunScript(Tap(browse->convertRect(browse->bounds(), nullptr)) + "tick 0.5\n");
    UIBaseControl* settings = ShownControl(*m_pWindow, CommandTag::kListMenu);
    ASSERT_NE(settings, nullptr) << "the browser shows its settings button";
    RunScript(Tap(settings->convertRect(settings->bounds(), nullptr)) + "tick 0.5\n");
    UIKWMenu* menu = controller.popupMenus().menu();
    ASSERT_NE(menu, nullptr) << "the button opens the preset list's menu";
    ASSERT_TRUE(menu->isVisible());
    const auto import = std::find_if(menu->menuItems().begin(), menu->menuItems().end(),
                                     [](const SMenuItem& item) { return item.text == "Import presets"; });
    ASSERT_NE(import, menu->menuItems().end());
    RunScript(Tap(menu->convertRect(import->rect, nullptr)));
    ASSERT_TRUE(m_pPanel) << "the chooser is shown";
    EXPECT_EQ(m_pPanel->superview(), m_pWindow.get());
    EXPECT_FALSE(m_pPanel->nameField()) << "an import names nothing";
    RunScript(Tap(m_pPanel->cancelButton()));
    EXPECT_FALSE(m_pPanel);
}

TEST_F(FileChooserTest, AnExportIsSavedUnderTheTypedNameInTheChosenFolder) {
    BaseViewController& controller = StartWindow();
    const std::string preset = m_Files.File("Bass.tvpr");
    const std::string bytes = SavePreset(preset);
    const std::string target = m_Files.File("target");
    std::filesystem::create_directories(target + "/Deeper");

    controller.files().exportPreset(preset);
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    ASSERT_TRUE(m_pPanel->nameField());
    EXPECT_EQ(m_pPanel->nameField()->text(), "Bass.tvpr") << "the file's own name to start with";
    ASSERT_TRUE(m_pPanel->openFolder(target));
    std::vector<std::string> names;
    for (const CFileChooserPanel::SEntry& entry : m_pPanel->entries()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "Deeper"})) << "an export chooses a folder";
    m_pPanel->nameField()->setText("Deep Bass.tvpr");
    RunScript(Tap(m_pPanel->rowFrame(1)) + Tap(m_pPanel->confirmButton()));
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Deeper/Deep Bass.tvpr"), bytes);

    // A name that leaves the folder is refused in the chooser, which stays open.
    controller.files().exportPreset(preset);
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    ASSERT_TRUE(m_pPanel->openFolder(target));
    m_pPanel->nameField()->setText("../Bass.tvpr");
    RunScript(Tap(m_pPanel->confirmButton()));
    EXPECT_NE(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_NE(m_pPanel->status().find("no file name"), std::string::npos) << m_pPanel->status();
    EXPECT_FALSE(std::filesystem::exists(m_Files.File("Bass 2.tvpr")));

    // The script's pick answers it with a folder and a name; a folder of an export goes whole.
    RunScript("pick target Copy.tvpr\n");
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Copy.tvpr"), bytes);
    testsupport::WriteTextFile(Shared() + "/Scales/Fine.scl", "Fine\n1\n2/1\n");
    controller.exportScales();
    RunScript("pick target\n");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Scales/Fine.scl"), "Fine\n1\n2/1\n");
}

// An export onto a file of the same name asks first, in the window's chooser and in the script's
// pick alike: "Cancel" leaves the file and the chooser open, "Replace" copies over it.
TEST_F(FileChooserTest, AnExportOntoAFileOfTheSameNameAsksBeforeReplacingIt) {
    BaseViewController& controller = StartWindow();
    const std::string preset = m_Files.File("Bass.tvpr");
    const std::string bytes = SavePreset(preset);
    const std::string target = m_Files.File("target");
    std::filesystem::create_directories(target);
    testsupport::WriteTextFile(target + "/Bass.tvpr", "theirs");
    const auto question = [] {
        const auto alert = UIAlertController::currentAlert();
        return alert ? alert->title() + " " + alert->message() : std::string();
    };

    controller.files().exportPreset(preset);
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    ASSERT_TRUE(m_pPanel->openFolder(target));
    RunScript(Tap(m_pPanel->confirmButton()));
    EXPECT_EQ(question(), "Replace? \"Bass.tvpr\" is already in " + target + ". Do you want to replace it?");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Bass.tvpr"), "theirs");
    RunScript("answer Cancel\n");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Bass.tvpr"), "theirs");
    ASSERT_NE(UIDocumentPickerViewController::currentPicker(), nullptr) << "the chooser stays open";
    CFileChooserPanel::Follow(*m_pWindow, m_pPanel);
    ASSERT_TRUE(m_pPanel);
    RunScript(Tap(m_pPanel->confirmButton()) + "answer Replace\n");
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Bass.tvpr"), bytes);

    // The script's pick asks the same; a name that is free goes at once.
    testsupport::WriteTextFile(target + "/Bass.tvpr", "theirs");
    controller.files().exportPreset(preset);
    RunScript("pick target\n");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Bass.tvpr"), "theirs");
    EXPECT_EQ(question().rfind("Replace? ", 0), 0u) << question();
    RunScript("answer Replace\n");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Bass.tvpr"), bytes);
    controller.files().exportPreset(preset);
    RunScript("pick target Other.tvpr\n");
    EXPECT_EQ(question(), "");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/Other.tvpr"), bytes);
}

TEST_F(FileChooserTest, TheScriptsPickAndDropRefuseWhatTheyCannotDo) {
    StartWindow();
    struct SCase {
        const char* line;
        const char* reason;
    };
    const SCase cases[] = {{"pick a.tvpr", "no document picker is open"},
                           {"drop", "expected: drop FILE [X Y]"},
                           {"drop a.tvpr 1", "expected: drop FILE [X Y]"},
                           {"drop a.tvpr", "nothing takes dropped files here"}};
    for (const SCase& c : cases) {
        testsupport::WriteTextFile(m_Files.File("bad.txt"), std::string(c.line) + "\n");
        CAppScriptRunner runner(m_pWindow, m_pController.get(), m_Files.File("bad.txt"));
        std::string error;
        ASSERT_TRUE(runner.load(error));
        while (runner.pass()) {
        }
        EXPECT_TRUE(runner.failed()) << c.line;
        EXPECT_EQ(runner.error(), std::string("1: ") + c.reason) << c.line;
    }
}

TEST_F(FileChooserTest, FilesDroppedOnTheWindowGoThroughTheDropReaders) {
    // The iPad's editor, whose play page has the scale menu.
    BaseViewController& controller = StartWindow("iPad", 1024, 768);
    CLivePresetInterface* preset = LivePresetInterface(controller.getPreset());
    ASSERT_NE(preset, nullptr);
    constexpr int kParameter = 1;
    const float saved = preset->GetParameterFloatValue(kParameter);
    SavePreset(m_Files.File("Night Lead.tvpr"));
    testsupport::WriteTextFile(m_Files.File("Broken Lead.tvpr"), std::string(3000, 'x'));
    testsupport::WriteTextFile(m_Files.File("Fifths.scl"), "Fifths\n1\n3/2\n");
    CWindowDrop::PresetLoader load = [&controller](std::shared_ptr<DropPresetFile> file, const std::string& name) {
        controller.loadDroppedPreset(file, name);
    };
    // The readers hand over on the main queue, the load runs on the global one and reports on
    // the main one; the editor's timer shows the loaded preset.
    const auto settle = [&controller] {
        DispatchQueue::main().drain();
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
        controller.onTimer();
    };
    std::string error;

    // A preset loads wherever it lands, through the preset reader.
    preset->SetParameterFloatValue(kParameter, saved == 0.0f ? 1.0f : 0.0f, false);
    ASSERT_TRUE(CWindowDrop::Drop(*m_pWindow, m_Files.File("Night Lead.tvpr"), CGPointMake(-1, -1), load, error));
    settle();
    EXPECT_EQ(LivePresetInterface(controller.getPreset())->GetParameterFloatValue(kParameter), saved);
    EXPECT_EQ(UIAlertController::currentAlert(), nullptr);

    // A damaged one is named in the alert and the sound stays, and so do the header's name and
    // the save button's commands.
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    ASSERT_NE(menu, nullptr);
    const std::string shown = menu->getPresetName();
    SPresetMetadata* const record = controller.currentPresetMetadata();
    EXPECT_NE(shown, "New Preset");
    preset->SetParameterFloatValue(kParameter, saved == 0.0f ? 1.0f : 0.0f, false);
    const float changed = preset->GetParameterFloatValue(kParameter);
    ASSERT_TRUE(CWindowDrop::Drop(*m_pWindow, m_Files.File("Broken Lead.tvpr"), CGPointMake(10, 10), load, error));
    settle();
    ASSERT_NE(UIAlertController::currentAlert(), nullptr);
    EXPECT_NE(UIAlertController::currentAlert()->message().find("\"Broken Lead.tvpr\" is damaged"), std::string::npos)
        << UIAlertController::currentAlert()->message();
    EXPECT_EQ(LivePresetInterface(controller.getPreset())->GetParameterFloatValue(kParameter), changed);
    EXPECT_EQ(menu->getPresetName(), shown);
    EXPECT_EQ(controller.currentPresetMetadata(), record);
    UIAlertController::forgetOpenAlerts();

    // A scale goes to the view that takes scales, saved into the user's scales.
    ASSERT_TRUE(CWindowDrop::Drop(*m_pWindow, m_Files.File("Fifths.scl"), CGPointMake(-1, -1), load, error)) << error;
    settle();
    EXPECT_EQ(testsupport::ReadTextFile(Shared() + "/Scales/Fifths.scl"), "Fifths\n1\n3/2\n");

    // What no view takes, or no file at all, is refused with the reason.
    testsupport::WriteTextFile(m_Files.File("notes.txt"), "text");
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, m_Files.File("notes.txt"), CGPointMake(-1, -1), load, error));
    EXPECT_EQ(error, "no part of the editor takes notes.txt");
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, m_Files.File("missing.tvpr"), CGPointMake(-1, -1), load, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // A file larger than any the readers take is not read (a sparse file: nothing large is written).
    const std::string huge = m_Files.File("Huge Lead.tvpr");
    testsupport::WriteTextFile(huge, "x");
    std::filesystem::resize_file(huge, CUserFile::kMaxPresetBytes + 1);
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, huge, CGPointMake(-1, -1), load, error));
    EXPECT_EQ(error, huge + " is larger than any file of its kind the app reads (1 MB)");
    // A bank goes only to the library's importer.
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, m_Files.File("x.tvpb"), CGPointMake(-1, -1), load, error));
    EXPECT_EQ(error, "no part of the editor takes x.tvpb");
    // Nor is a sound file past the most a waveform holds, nor a named pipe.
    const std::string wave = m_Files.File("Huge.wav");
    testsupport::WriteTextFile(wave, "x");
    std::filesystem::resize_file(wave, CUserFile::kMaxWaveBytes + 1);
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, wave, CGPointMake(-1, -1), load, error));
    EXPECT_EQ(error, wave + " is larger than any file of its kind the app reads (1024 MB)");
    const std::string pipe = m_Files.File("Pipe.scl");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(CWindowDrop::Drop(*m_pWindow, pipe, CGPointMake(-1, -1), load, error));
    EXPECT_EQ(error, "cannot read " + pipe);
}

// A bank file opened with the app or dropped on its window: its presets join the library (the
// browser lists them), copied into the user's presets; the same bank again is not listed twice,
// and a file that is no bank, or too large a one, is refused with its reason and leaves nothing.
TEST_F(FileChooserTest, ABankOpenedOrDroppedJoinsTheLibraryAndARefusedOneIsToldWhy) {
    BaseViewController& controller = StartWindow("iPad", 1024, 768);
    const std::string chunk = SavePreset(m_Files.File("chunk.tvpr"));
    const auto writeBank = [&](const std::string& file, const char* bankName, std::vector<const char*> names) {
        std::vector<SPresetBankEntry> entries(names.size());
        std::memset(entries.data(), 0, sizeof(SPresetBankEntry) * entries.size());
        for (size_t i = 0; i < names.size(); ++i) std::strcpy(entries[i].m_szName, names[i]);
        SPresetBankHeader header;
        std::memset(&header, 0, sizeof header);
        std::strcpy(header.m_szBankName, bankName);
        const std::vector<std::vector<uint8_t>> chunks(names.size(), std::vector<uint8_t>(chunk.begin(), chunk.end()));
        EXPECT_TRUE(CPresetBank::Write(m_Files.File(file).c_str(), header, entries, chunks));
        return m_Files.File(file);
    };
    const std::string opened = writeBank("Night Bank.TVPB", "Night Bank", {"Night One", "Night Two"});
    const std::string dropped = writeBank("Day Bank.tvpb", "Day Bank", {"Day One"});
    testsupport::WriteTextFile(m_Files.File("Broken Bank.tvpb"), std::string(5000, 'x'));
    const std::string huge = m_Files.File("Huge Bank.tvpb");
    testsupport::WriteTextFile(huge, "x");
    std::filesystem::resize_file(huge, CUserFile::kMaxBankBytes + 1);

    AppDelegate app;
    const CWindowDrop::BankImporter importBank = BanksInto(controller, app);
    const auto told = &FileChooserTest::Told;
    const auto listed = [&controller] {
        std::vector<std::string> names;
        if (const std::vector<PresetMetadata>* list = controller.browserPresetsList())
            for (const PresetMetadata& preset : *list)
                if (preset.name().find("Night") == 0 || preset.name().find("Day") == 0) names.push_back(preset.name());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto userBanks = [] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Shared() + "/Presets"))
            if (entry.path().extension() == ".tvpb" || entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    EXPECT_TRUE(app.openURL(opened));
    EXPECT_EQ(told(), "Bank in the library: The library lists the 2 presets of \"Night Bank\" now.");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Night One", "Night Two"}));
    EXPECT_EQ(userBanks(), std::vector<std::string>{"Night Bank.tvpb"}) << "the copy's extension in lower case";
    // The same bank opened again, from where it is or from the library's folder, is listed once.
    EXPECT_TRUE(app.openURL(opened));
    EXPECT_EQ(told(), "Bank in the library: The library lists the presets of \"Night Bank.TVPB\" already.");
    EXPECT_TRUE(app.openURL(Shared() + "/Presets/Night Bank.tvpb"));
    EXPECT_EQ(told(), "Bank in the library: The library lists the presets of \"Night Bank.tvpb\" already.");
    EXPECT_EQ(userBanks(), std::vector<std::string>{"Night Bank.tvpb"});

    std::string error;
    ASSERT_TRUE(CWindowDrop::Drop(*m_pWindow, dropped, CGPointMake(500, 300), {}, error, importBank)) << error;
    EXPECT_EQ(told(), "Bank in the library: The library lists the 1 preset of \"Day Bank\" now.");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Day One", "Night One", "Night Two"}));

    // Refused with the reason, opened or dropped; nothing is left in the library's folder.
    EXPECT_FALSE(app.openURL(m_Files.File("Broken Bank.tvpb")));
    EXPECT_EQ(told(),
              "Could not add the bank: The file \"Broken Bank.tvpb\" is not a preset bank the app reads: it is "
              "damaged or of another kind.");
    EXPECT_TRUE(CWindowDrop::Drop(*m_pWindow, huge, CGPointMake(-1, -1), {}, error, importBank));
    EXPECT_NE(told().find("Could not add the bank: The file \"Huge Bank.tvpb\" cannot be read ("), std::string::npos);
    EXPECT_EQ(userBanks(), (std::vector<std::string>{"Day Bank.tvpb", "Night Bank.tvpb"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Day One", "Night One", "Night Two"}));
}

// A bank cut short (a copy or a download that stopped) is refused with where it ends, opened or
// dropped, before anything is copied: the library lists none of its entries (the factory's bank
// cut short once listed each name twice, the factory's and the copy's, the copy's failing to open).
TEST_F(FileChooserTest, ABankCutShortIsRefusedWithWhereItEndsAndLeavesNothing) {
    BaseViewController& controller = StartWindow("iPad", 1024, 768);
    const std::string whole = FactoryBank();
    ASSERT_GT(whole.size(), 40u * 1024);
    AppDelegate app;
    const CWindowDrop::BankImporter importBank = BanksInto(controller, app);
    const auto rows = [&controller] { return Rows(controller); };
    const auto userFiles = &FileChooserTest::UserFiles;
    const std::vector<std::string> listed = rows();
    ASSERT_EQ(std::count(listed.begin(), listed.end(), "ARP Bounce Square"), 1);
    const std::vector<std::string> files = userFiles();

    const struct {
        const char* what;
        size_t length;
        std::string why;
    } cases[] = {
        {"inside the header", 200, "the file ends inside its header"},
        {"inside the table", 412 + 3 * 3264 + 100,
         "the file ends inside its table of presets: it holds 3 of the 8 entries its header lists"},
        {"inside the second entry's data", 40 * 1024,
         "the file ends inside the data of its preset \"ARP Bounce Square\" (2 of 8)"},
        {"a byte before its end", whole.size() - 1,
         "the file ends inside the data of its preset \"SEQ Gated Pad\" (8 of 8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = m_Files.File("Cut Sequences.tvpb");
        testsupport::WriteTextFile(cut, whole.substr(0, c.length));
        ExpectOpenedAndDroppedBankRefused(app, importBank, cut, c.why);
        EXPECT_EQ(userFiles(), files);
        EXPECT_EQ(rows(), listed);
    }
}

// A bank damaged inside (an entry's data over the header, two entries on the same bytes, an entry
// of length 0) is refused with the entry at fault, opened, dropped or picked among the presets,
// and lists or leaves nothing; a bank padded to 1.5 GiB (sparse) is copied as its own bytes, and a
// checksum that does not match is told beside a bank whose presets all read.
TEST_F(FileChooserTest, ABankDamagedInsideIsRefusedWholeAndAPaddedOneCopiesOnlyItsOwnBytes) {
    BaseViewController& controller = StartWindow("iPad", 1024, 768);
    const std::string whole = FactoryBank();
    ASSERT_EQ(whole.size(), 105692u);
    AppDelegate app;
    const CWindowDrop::BankImporter importBank = BanksInto(controller, app);
    const auto told = &FileChooserTest::Told;
    const auto rows = [&controller] { return Rows(controller); };
    const auto userFiles = &FileChooserTest::UserFiles;
    const std::vector<std::string> listed = rows();
    const std::vector<std::string> files = userFiles();
    // Entry i's data offset and length in the table.
    const auto place = [&](int i, int32_t offset, int32_t length) {
        std::string bytes = whole;
        std::memcpy(bytes.data() + 412 + 3264 * i + 160, &offset, 4);
        std::memcpy(bytes.data() + 412 + 3264 * i + 164, &length, 4);
        return bytes;
    };
    const auto field = [&](int i, int at) {
        int32_t v;
        std::memcpy(&v, whole.data() + 412 + 3264 * i + 160 + at, 4);
        return v;
    };
    const struct {
        const char* what;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"data over the header", place(1, 100, field(1, 4)),
         "the data of its preset \"ARP Bounce Square\" (2 of 8) lies inside the file's header"},
        {"two entries on the same data", place(7, field(0, 0), field(0, 4)),
         "the data of its presets \"ARP Down Glass\" (1 of 8) and \"SEQ Gated Pad\" (8 of 8) overlap"},
        {"an entry of length 0", place(2, field(2, 0), 0), "its preset \"ARP As Played\" (3 of 8) has no data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = m_Files.File("Damaged Sequences.tvpb");
        testsupport::WriteTextFile(damaged, c.bytes);
        const std::string refusal = ExpectOpenedAndDroppedBankRefused(app, importBank, damaged, c.why);
        controller.importPresets();
        RunScript("pick \"" + damaged + "\"\n");
        EXPECT_EQ(told(), refusal);
        EXPECT_EQ(userFiles(), files);
        EXPECT_EQ(rows(), listed);
    }

    // A bank of the app's own padded with zeros to 1.5 GiB: copied as the bank, listed, and the
    // same file again is the bank listed already.
    const std::string chunk = SavePreset(m_Files.File("chunk.tvpr"));
    std::vector<SPresetBankEntry> entries(2);
    std::memset(entries.data(), 0, sizeof(SPresetBankEntry) * entries.size());
    std::strcpy(entries[0].m_szName, "Wide One");
    std::strcpy(entries[1].m_szName, "Wide Two");
    SPresetBankHeader header;
    std::memset(&header, 0, sizeof header);
    std::strcpy(header.m_szBankName, "Wide Bank");
    const std::string padded = m_Files.File("Wide Bank.tvpb");
    ASSERT_TRUE(
        CPresetBank::Write(padded.c_str(), header, entries,
                           std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(chunk.begin(), chunk.end()))));
    const uint64_t bankBytes = std::filesystem::file_size(padded);
    const uint64_t paddedBytes = uint64_t(3) << 29;
    std::filesystem::resize_file(padded, paddedBytes);
    controller.importPresets();
    RunScript("pick \"" + padded + "\"\n");
    EXPECT_EQ(told(),
              "Bank in the library: The library lists the 2 presets of \"Wide Bank\" now. What its file holds "
              "after its last preset (" +
                  std::to_string(paddedBytes - bankBytes) + " bytes) belongs to no preset and was not copied.");
    const std::string copy = Shared() + "/Presets/Wide Bank.tvpb";
    EXPECT_EQ(std::filesystem::file_size(copy), bankBytes);
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_LE(static_cast<uint64_t>(info.st_blocks) * 512, bankBytes + 4096) << "the copy's blocks on disk";
    std::vector<std::string> withCopy = files;
    withCopy.push_back(copy);
    std::sort(withCopy.begin(), withCopy.end());
    EXPECT_EQ(userFiles(), withCopy);
    std::vector<std::string> now = rows();
    EXPECT_EQ(std::count(now.begin(), now.end(), "Wide One"), 1);
    EXPECT_EQ(std::count(now.begin(), now.end(), "Wide Two"), 1);
    EXPECT_TRUE(app.openURL(padded));
    EXPECT_EQ(told(), "Bank in the library: The library lists the presets of \"Wide Bank.tvpb\" already.");
    EXPECT_EQ(userFiles(), withCopy);

    // Another program's checksum: the bank joins, and the mismatch is told.
    std::string summed = testsupport::ReadTextFile(copy);
    summed[8] ^= 0x40;
    std::memcpy(summed.data() + 92, "Summed Bank", 12);
    const std::string other = m_Files.File("Summed Bank.tvpb");
    testsupport::WriteTextFile(other, summed);
    EXPECT_TRUE(app.openURL(other));
    EXPECT_EQ(told(),
              "Bank in the library: The library lists the 2 presets of \"Summed Bank\" now. Its presets all read, but "
              "its checksum does not match its contents: it may have been written by another program.");
    EXPECT_EQ(testsupport::ReadTextFile(Shared() + "/Presets/Summed Bank.tvpb"), summed);
}

}  // namespace
