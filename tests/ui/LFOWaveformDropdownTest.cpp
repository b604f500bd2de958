// The LFO waveform picker: a horizontal drag turns the phase round a whole cycle per width, a
// vertical drag sets the level within 0 and 1, a tap opens the waveform menu at the current
// waveform, and the marker follows the last voice's LFO.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/UILFOWaveformDropdown.h"

namespace {

// Each test drives the picker through real touches in a window and reads values back by their
// place in the tag list; the editor's log shows when an edit ended.
class LFOWaveformDropdownTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 300));
        editor->setTopView(window.get());
        editor->setWaveformMenuEntries(6, {{"Sine", "", 0}, {"Ramp", "Basic", 4}});
        const char* tags[6] = {"v1w1", "v1md", "v1vl", "v1nv", "v1sh", "v1ph"};
        // A 1-point frame leaves a graph of 100 by 40.
        auto style = uitest::GreyStyle(0.2);
        lfo = UIBaseView::Create<UILFOWaveformDropdown>(CGRectMake(0, 0, 104, 44), nullptr, nullptr, tags, 6,
                                                        editor.get(), "", style);
        window->addSubview(lfo);
    }
    // setControlValue takes no tag, so the parameter has to be selected first.
    void Set(int position, float value) {
        lfo->setControlTag(lfo->getControlTags()[static_cast<size_t>(position)]);
        lfo->setControlValue(value);
    }
    float Value(int position) const { return lfo->getControlValues()[static_cast<size_t>(position)]; }

    std::shared_ptr<UILFOWaveformDropdown> lfo;
};

TEST_F(LFOWaveformDropdownTest, DragsTurnThePhaseRoundAndKeepTheLevelWithinItsRange) {
    Set(UILFOWaveformDropdown::kPhase, 0.2f);
    Set(UILFOWaveformDropdown::kLevel, 0.5f);
    const double width = 104 - 4 * uitest::GreyStyle(0.2)->getLineWidth();
    // The drag starts near the right edge so that moving left by 0.9 of the width, 90 points,
    // still ends inside the view at x = 5.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(95, 20)));
    ASSERT_TRUE(window->touchMove(1, CGPointMake(95 - 0.9 * width, 20)));
    // Dragging left adds to the phase: 0.2 + 0.9 = 1.1, which wraps to 0.1. The opposite direction
    // would give 0.3, and clamping would give 1.
    EXPECT_NEAR(Value(UILFOWaveformDropdown::kPhase), 0.1f, 1e-5);
    // The x stays the same, so only the level moves. 280 points down is seven times the graph's
    // 40, and the level stops at exactly 0 instead of wrapping as the phase does.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(95 - 0.9 * width, 300)));
    EXPECT_EQ(Value(UILFOWaveformDropdown::kLevel), 0.0f);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(95 - 0.9 * width, -300)));
    EXPECT_EQ(Value(UILFOWaveformDropdown::kLevel), 1.0f);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(95 - 0.9 * width, -300)));
    EXPECT_EQ(editor->log().back(), "endEdit: UILFOWaveformDropdown");
}

TEST_F(LFOWaveformDropdownTest, ATapOpensTheMenuAtTheWaveformAndAChoiceIsOneEdit) {
    Set(UILFOWaveformDropdown::kWaveform, 4);
    Tap(CGPointMake(50, 20));
    ASSERT_NE(lfo->getMenu(), nullptr);
    EXPECT_TRUE(lfo->getMenu()->isVisible());
    // The mark is a menu id, not a waveform number: waveform 4 belongs to the second entry, whose
    // id is 1.
    EXPECT_EQ(lfo->markedMenuId(), 1);
    ASSERT_TRUE(lfo->getMenu()->findMenuItemWithId(0, true));
    lfo->updateValueFromMenu(lfo->getMenu());
    EXPECT_EQ(Value(UILFOWaveformDropdown::kWaveform), 0.0f);
    EXPECT_EQ(editor->log().back(), "endEdit: UILFOWaveformDropdown");
}

TEST_F(LFOWaveformDropdownTest, TheMarkerFollowsTheLastVoice) {
    EXPECT_TRUE(lfo->animate());
    // With no voice position set the marker is at -1, yet animate() still returns true.
    EXPECT_EQ(lfo->getRealtimeXPosition(), -1);
    editor->setLastVoiceLfoPosition(0.5f);
    lfo->animate();
    // Half of the 100-point graph. The new position shows only after another animate().
    EXPECT_EQ(lfo->getRealtimeXPosition(), 50);
}

}  // namespace
