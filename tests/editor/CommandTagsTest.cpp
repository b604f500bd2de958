// The editor's command tags: the busy guard of the preset-changing taps, the guard against a
// load that throws, and what the settings and MIDI banks tags reach.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CMidiBanksDialog.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/CommandTags.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIListbox.h"

namespace {

// Counts the loads the tags start; a load told to throw does so.
class LoadCountingController : public BaseViewController {
public:
    std::map<std::string, int> loads;
    std::vector<int> list;
    bool throwing = false;

    void loadPresetFromPresetListbox(int row) override {
        list.push_back(row);
        count("list");
    }
    void loadPresetFromPresetDropdown() override { count("menu"); }
    void loadPrevPreset() override { count("previous"); }
    void loadNextPreset() override { count("next"); }

private:
    void count(const std::string& load) {
        ++loads[load];
        // As the loads do, the busy indicator shows before the step that throws.
        showBusyIndicator();
        if (throwing) throw std::runtime_error("unreadable");
    }
};

class CommandTagsTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        StartUnitThenView(controller);
        controller.stopTimer();
    }
    void Send(int tag, float value = 0.0f) { SendTag(controller, tag, value); }
    static std::vector<std::string> Alerts() { return AlertTexts(); }

    LoadCountingController controller;
};

TEST_F(CommandTagsTest, NextTwiceFastStartsOneLoadUntilThePresetIsLoaded) {
    Send(CommandTag::kNextPreset);
    Send(CommandTag::kNextPreset);
    // While the load runs, the list and previous are ignored as well.
    Send(CommandTag::kPreviousPreset);
    Send(CommandTag::kPresetList);
    EXPECT_EQ(controller.loads, (std::map<std::string, int>{{"next", 1}}));
    EXPECT_TRUE(controller.isPresetChanging());
    // The preset menu has no busy guard.
    Send(CommandTag::kPresetMenu, 2.0f);
    EXPECT_EQ(controller.loads["menu"], 1);

    controller.synthPresetLoaded();
    DispatchQueue::main().drain();
    controller.onTimer();
    ASSERT_FALSE(controller.isPresetChanging());
    Send(CommandTag::kNextPreset);
    EXPECT_EQ(controller.loads["next"], 2);
}

TEST_F(CommandTagsTest, ALoadThatThrowsIsToldOnceAndTheButtonsWorkAtOnce) {
    controller.throwing = true;
    const struct {
        int tag;
        float value;
        const char* load;
    } cases[] = {{CommandTag::kPresetList, 0.0f, "list"},
                 {CommandTag::kPreviousPreset, 0.0f, "previous"},
                 {CommandTag::kNextPreset, 0.0f, "next"},
                 {CommandTag::kPresetMenu, -0.5f, "menu"}};
    for (const auto& c : cases) {
        Send(c.tag, c.value);
        EXPECT_EQ(controller.loads[c.load], 1) << c.load;
        EXPECT_FALSE(controller.isPresetChanging()) << c.load;
        EXPECT_EQ(controller.busyIndicator(), nullptr) << c.load;
        // Told from the main queue, not while the control is still reporting.
        EXPECT_TRUE(Alerts().empty()) << c.load;
        DispatchQueue::main().drain();
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Error: Could not open the preset!"}) << c.load;
        ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK"));
        // The next tap is taken.
        Send(c.tag, c.value);
        EXPECT_EQ(controller.loads[c.load], 2) << c.load;
        DispatchQueue::main().drain();
        ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    }
}

TEST_F(CommandTagsTest, TheMenuValueMinusOneStartsANewPresetInsteadOfALoad) {
    CLivePresetInterface* preset = LivePresetInterface(controller.getPreset());
    ASSERT_NE(preset, nullptr);
    preset->SetName("Edited");
    Send(CommandTag::kPresetMenu, -1.0f);
    DispatchGlobalQueue::global().waitUntilIdle();
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.loads.count("menu"), 0u);
    EXPECT_NE(std::string(preset->GetName()), "Edited");
}

TEST_F(CommandTagsTest, SettingsAndTheOwnScaleReachTheEngineAndThePreset) {
    CEngineInterface* engine = controller.getEngine();
    ASSERT_NE(engine, nullptr);
    const int voices = engine->GetGlobalNumberOfVoices() == 16 ? 32 : 16;
    Send(CommandTag::kGlobalPolyphony, static_cast<float>(voices));
    EXPECT_EQ(engine->GetGlobalNumberOfVoices(), voices);
    Send(CommandTag::kPresetScale, 2.7f);  // toward zero
    EXPECT_EQ(LivePresetInterface(controller.getPreset())->GetPresetScale(), 2);
}

TEST_F(CommandTagsTest, TheBankAndProgramListsPassTheirSelection) {
    ASSERT_NE(controller.showDialog("MIDIBanksDialog", nullptr, CGPointMake(-1, -1), true, nullptr, false), nullptr);
    auto* banks = dynamic_cast<UIListbox*>(controller.getViewWithName("_midiBanksListbox").get());
    auto* programs = dynamic_cast<UIListbox*>(controller.getViewWithName("_midiProgramsListbox").get());
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(programs, nullptr);
    banks->setSelectedIndex(12);
    Send(CommandTag::kMIDIBanks);
    EXPECT_EQ(controller.midiBanks().currentBank(), 12);
    programs->setSelectedIndex(40);
    Send(CommandTag::kMIDIPrograms);
    EXPECT_EQ(controller.midiBanks().currentProgram(), 40);
    // Nothing selected: -1 is passed on, a bank outside the table is not taken.
    programs->clearSelectedIndex();
    Send(CommandTag::kMIDIPrograms);
    EXPECT_EQ(controller.midiBanks().currentProgram(), -1);
    banks->clearSelectedIndex();
    Send(CommandTag::kMIDIBanks);
    EXPECT_EQ(controller.midiBanks().currentBank(), 12);
}

}  // namespace
