// The editor's preset loads (the browser list, the preset menu, previous and next, drops, a new
// preset), the refresh that follows every load, and the browser's filters and search, on the
// first skin with a library of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "engine/MidiPacket.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLock.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CRenderHandOver.h"
#include "foundation/CSettings.h"
#include "foundation/EngineStructures.h"
#include "foundation/PresetContainerFixtures.h"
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
#include "ui/views/UIPresetEditButton.h"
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

// A listed preset whose file is missing (as a factory sound's stays listed once its file went)
// is told by its name and its file's path however it is chosen, and the sound playing, the name
// the header shows and SAVE's commands stay as they were.
TEST_F(PresetLoadingTest, AChoiceOfAPresetWhoseFileIsMissingNamesTheFileAndKeepsTheSound) {
    auto* menu = dynamic_cast<UIPresetDropdown*>(controller.getViewWithName("_presetNameDropdown").get());
    ASSERT_NE(menu, nullptr);
    const std::string gone = File("Deep Bass");
    const std::string kept = m_root.File("Deep Bass.tvpr");
    std::filesystem::copy_file(gone, kept);
    const struct {
        const char* way;
        std::function<void()> choose;
    } ways[] = {
        {"its row", [&] { LoadRow(1); }},
        {"next",
         [&] {
             Send(CommandTag::kNextPreset);
             Settle();
         }},
        {"the preset menu",
         [&] {
             menu->setCurrentPreset(library->FindPresetByName("Deep Bass", true));
             Send(CommandTag::kPresetMenu, 3.0f);
             Settle();
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        if (UIAlertController::currentAlert()) UIAlertController::answerCurrentAlert("OK");
        std::filesystem::copy_file(kept, gone, std::filesystem::copy_options::overwrite_existing);
        library->RebuildPresetMetadata();
        controller.clearSearchFilters();
        LoadRow(0);
        ASSERT_EQ(Name(), "Bright Keys");
        const std::vector<std::string> offered = SaveMenuItems(controller);
        std::filesystem::remove(gone);
        w.choose();
        EXPECT_EQ(AlertMessages(), std::vector<std::string>{"Error: Could not open the preset \"Deep Bass\": its file "
                                                            "is missing:\n" +
                                                            gone + "\nThe sound playing stays."});
        EXPECT_EQ(Name(), "Bright Keys");
        EXPECT_EQ(menu->getPresetName(), "Bright Keys");
        EXPECT_EQ(SaveMenuItems(controller), offered);
        EXPECT_FALSE(controller.isPresetChanging());
        EXPECT_EQ(controller.busyIndicator(), nullptr);
    }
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

// ---- Partial presets ----

// The clock the channel reads its blocks' starts and a load's wait for the next block on: it
// stands where the test puts it.
struct STestClock {
    static int64_t Read(void* handle) { return static_cast<STestClock*>(handle)->now.load(); }
    std::atomic<int64_t> now{int64_t{1000} * 1000 * 1000};
};

// A task that holds the global queue until the test opens it (at the latest as it goes).
class CQueueGate {
public:
    CQueueGate() : m_pState(std::make_shared<SState>()) {
        DispatchGlobalQueue::global().async([state = m_pState] {
            std::unique_lock<std::mutex> lock(state->lock);
            state->opened.wait(lock, [&] { return state->open; });
        });
    }
    ~CQueueGate() { Open(); }
    CQueueGate(const CQueueGate&) = delete;
    CQueueGate& operator=(const CQueueGate&) = delete;
    void Open() {
        const std::lock_guard<std::mutex> lock(m_pState->lock);
        m_pState->open = true;
        m_pState->opened.notify_all();
    }

private:
    struct SState {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<SState> m_pState;
};

// Oscillator 1's partial preset chosen from its edit button while the host renders live (the
// blocks' clock standing, so that a wait for the next block lasts until the test runs one) and a
// program change the render posted waits for the worker. The choice returns having handed the
// load on, and nothing more: no block has run, no apply waits for one, the sound is as it was and
// the busy indicator is up. The load lands after the change, in the blocks the test then runs as
// applies wait for them: the sound ends as the change's with the partial preset's level, and once
// the completion has run the editor shows that level and the busy indicator has gone.
TEST_F(PresetLoadingTest, APartialPresetChoiceReturnsAtOnceAndLandsAfterTheChangePostedBeforeIt) {
    constexpr float kPartialLevel = 0.25f;
    constexpr uint8_t kProgram = 5;
    CChannelInterface* synth = controller.getSynth();
    const int level = preset->GetParameterIndex("o1vl");
    ASSERT_GE(level, 0);
    ASSERT_GT(std::fabs(preset->GetParameterFloatValue(level) - kPartialLevel), 0.1f) << "the library's level";
    library->SetProgramInMidiBank(0, kProgram, library->FindPresetByName("Deep Bass", true));
    CChunkInstance* group = preset->GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    testsupport::TempFolder partials;
    const std::string groupFolder = partials.File(group->GetChunkDefinition()->GetPath());
    std::filesystem::create_directories(groupFolder);
    ASSERT_TRUE(
        fixtures::WriteBytes(groupFolder + "/Bright.tvpp",
                             fixtures::OscillatorLevelPartial(static_cast<int16_t>(kPartialLevel * 16384), "Bright")));
    library->AddPartialPresetsUnderDirectory(partials.Path().c_str());
    auto edit = UIBaseView::Create<UIPresetEditButton>(CGRectMake(0, 0, 60, 20), nullptr, "o1", &controller, nullptr);
    edit->populateMenuItems();
    UIKWMenu* menu = edit->getMenu()->findSubMenu("Load Preset");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->findMenuItemWithId(UIPresetEditButton::kPartialPreset, false));
    // The level's control, as the skin's knob shows it.
    auto shown = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
    controller.removeEditor(shown.get(), shown->getControlTag());
    shown->setControlTag(level);
    controller.addEditor(shown.get(), level);

    STestClock clock;
    CMessageQueue loads;
    loads.SetServed(true);
    synth->SetClock(&clock, STestClock::Read);
    synth->SetWorkerQueue(&loads);
    const struct SDetach {
        CChannelInterface* synth;
        ~SDetach() {
            synth->PauseBlocks();
            synth->SetWorkerQueue(nullptr);
            synth->SetClock(nullptr, nullptr);
        }
    } detach{synth};
    const int frames = synth->GetBlockSize();
    const int64_t period = int64_t{frames} * 1000000000 / 44100;
    std::vector<float> left(static_cast<size_t>(frames)), right(left.size());
    const auto block = [&](std::vector<MidiPacket> packets) {
        clock.now += period;
        ASSERT_TRUE(synth->ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()), nullptr,
                                                             nullptr, left.data(), right.data(), frames));
    };
    MidiPacket change{};
    change.status = 0xC0;
    change.data1 = kProgram;
    block({change});
    const uint32_t changes = preset->GetSoundChangeCount();
    const float before = preset->GetParameterFloatValue(level);

    // The editor's thread makes the choice; the test plays the host beside it.
    auto gate = std::make_unique<CQueueGate>();
    std::atomic<bool> returned{false};
    std::thread editor([&] {
        edit->updateValueFromMenu(menu);
        returned = true;
    });
    const auto waitFor = [](const std::function<bool()>& ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    };
    waitFor([&] { return returned.load() || preset->HandOver().IsHandedOver(); });
    const bool waitedForABlock = !returned.load();
    // A choice that waits for the next block has it, so that the test goes on.
    while (!returned.load()) {
        if (preset->HandOver().IsHandedOver()) block({});
        std::this_thread::yield();
    }
    editor.join();
    EXPECT_FALSE(waitedForABlock) << "the editor's thread waited for the host's next block";
    EXPECT_FALSE(preset->HandOver().IsHandedOver());
    EXPECT_EQ(preset->GetSoundChangeCount(), changes);
    EXPECT_EQ(preset->GetParameterFloatValue(level), before);
    EXPECT_EQ(Name(), "Unsaved");
    EXPECT_NE(controller.busyIndicator(), nullptr);

    // The worker's job, and the blocks each apply waits for.
    gate->Open();
    std::atomic<bool> served{false};
    std::thread worker([&] {
        while (SMessageQueueSlot* slot = loads.ReadNextMessage()) {
            if (slot->type == eUIMessageProgramChange)
                synth->LoadPostedProgramChange(slot->payload.programChange.bank, slot->payload.programChange.program,
                                               slot->payload.programChange.change);
            loads.FinishMessage();
        }
        served = true;
    });
    // The sound after each block that changed it, read under the preset lock.
    std::vector<std::pair<std::string, float>> applied;
    uint32_t seen = changes;
    waitFor([&] {
        if (preset->HandOver().IsHandedOver()) {
            block({});
            const CLockScope<CChannelInterface> lock(synth);
            if (preset->GetSoundChangeCount() != seen) {
                seen = preset->GetSoundChangeCount();
                applied.emplace_back(Name(), preset->GetParameterFloatValue(level));
            }
        }
        return served.load() && DispatchGlobalQueue::global().waitUntilIdle(0.001);
    });
    worker.join();
    DispatchGlobalQueue::global().waitUntilIdle();
    ASSERT_EQ(applied.size(), 2u) << "the change's apply and the partial preset's, each in a block";
    EXPECT_EQ(applied[0].first, "Deep Bass");
    EXPECT_NEAR(applied[0].second, before, 0.01f) << "the partial preset landed before the change";
    EXPECT_EQ(applied[1].first, "Deep Bass");
    EXPECT_NEAR(applied[1].second, kPartialLevel, 0.01f);
    EXPECT_EQ(preset->GetSoundChangeCount(), changes + 2);
    EXPECT_NE(controller.busyIndicator(), nullptr) << "gone before the completion";

    DispatchQueue::main().drain();
    EXPECT_EQ(controller.busyIndicator(), nullptr);
    EXPECT_NEAR(shown->getControlValue(), kPartialLevel, 0.01f);
    EXPECT_TRUE(AlertMessages().empty());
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
