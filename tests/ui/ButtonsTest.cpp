// The seven buttons under a finger: what each does to its value, what it reports to the
// controller and inside which edit, what it shows, and the tab view and dialog it drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CParameterMetadata.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIPushButton.h"
#include "ui/framework/UITristateButton.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/framework/UIViewContainer.h"

namespace {

// Sends touches through a window to seven kinds of button and checks the value, the calls heard by
// the recording editor, the picture drawn and the tab view or dialog that follows. Most tests add
// a button, note the length of the editor's log, touch, and compare what was logged after that
// mark. The editor belongs to the fixture and outlives the window's buttons, which deregister from
// it as they go. The last two tests build their views from text rows, to check how a button finds
// its tab view and which rows are refused.
const CGRect kFrame = CGRectMake(10, 10, 40, 20);
// Lies within kFrame, which spans x 10 to 50 and y 10 to 30, so a touch here reaches whichever
// button a test placed there.
const CGPoint kInside = CGPointMake(20, 20);

class ButtonsTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Log lines name the view by its class, which is what the expected texts in these tests
        // are written against.
        editor.setDescriber([](UIView* v) { return std::string(v->className()); });
    }
    // The controls leave the editor's lists when they go, so they go before it; definitions a
    // test loaded go after it, however it ended.
    void TearDown() override {
        window.reset();
        // The definitions live in a shared singleton, so a test that loaded them has to clear them
        // or the next test would see them too.
        if (m_bLoadedDefinitions) CParameterMetadata::GetInstance()->Clear();
        UiTest::TearDown();
    }
    void LoadDefinitions() {
        // Set before loading, so definitions that were only partly loaded when an assertion failed
        // are still cleared in TearDown.
        m_bLoadedDefinitions = true;
        uitest::LoadInstalledParameterMetadata();
    }
    template <typename T>
    std::shared_ptr<T> Add(std::shared_ptr<T> button) {
        // The window shares ownership, so the button stays alive on screen even when the caller
        // ignores the result; the returned pointer keeps the concrete type for the checks.
        window->addSubview(button);
        return button;
    }
    std::shared_ptr<UIMultiview> Tabs(int pages) {
        // The tab view starts at y 100, below the buttons, so it does not lie under the points the
        // tests touch.
        auto tabs = UIBaseView::Create<UIMultiview>(CGRectMake(0, 100, 100, 50), "mv", &editor);
        for (int i = 0; i < pages; ++i) {
            tabs->addChildView(std::make_shared<UIViewContainer>(CGRectMake(0, 0, 100, 50), nullptr, nullptr, 0, 0));
        }
        window->addSubview(tabs);
        return tabs;
    }
    // What the controller heard since the mark, without the registrations.
    std::vector<std::string> Heard(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < editor.log().size(); ++i) {
            const std::string& line = editor.log()[i];
            // Registrations depend on when controls are made and destroyed and not on the gesture,
            // so lines beginning with either prefix are dropped and the order of the rest is kept.
            if (line.rfind("addEditor", 0) != 0 && line.rfind("removeEditor", 0) != 0) out.push_back(line);
        }
        return out;
    }

    CRecordingEditor editor;

private:
    bool m_bLoadedDefinitions = false;
};

// A strip of `frames` frames of 40 by 20 points, each a flat grey.
UIImageListPtr Strip(int frames) {
    auto c = CGBitmapContextCreate(CGSizeMake(40, 20.0 * frames), 1.0);
    for (int i = 0; i < frames; ++i) {
        // The grey level identifies the frame: frame 0 is black, frame 1 is 0.2 * 255 = 51, frame
        // 2 is 102. Above five the level would pass 1, so strips longer than six frames would no
        // longer have distinct greys.
        CGContextSetRGBFillColor(c.get(), 0.2 * i, 0.2 * i, 0.2 * i, 1);
        CGContextFillRect(c.get(), CGRectMake(0, 20 * i, 40, 20));
    }
    // The strip is made from the bitmap in memory, so these tests need neither a picture file nor
    // a change of the image folder.
    return UIImageList::initWithStrip(std::make_shared<UIImage>(c->target(), 1.0), false, frames);
}

UIStylePtr Style(double r, double g, double b) {
    // The colour passed in fills the button's background; tests read it near a corner, away from
    // the black or white text, to see which style was used.
    return std::make_shared<UIStyle>("DejaVu Sans", 0, 10, 1, 1.0f, UIColor::colorWithRed(r, g, b, 1),
                                     UIColor::colorWithRed(0, 0, 0, 1), UIColor::colorWithRed(1, 1, 1, 1), nullptr,
                                     nullptr, nullptr, 0, false, false, false, 1);
}

TEST_F(ButtonsTest, TwoStateSwitchesOnOnlyFromItsOffValueAndDrivesItsTabView) {
    auto button = Add(UIBaseView::Create<UITwoStateButton>(kFrame, Strip(2), nullptr, nullptr, &editor, ""));
    struct Step {
        float before;
        float after;
    } steps[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.4f, 0.0f}};
    // The third step starts at 0.4, neither off nor on, and goes to 0: any value other than
    // exactly the off value is switched off.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.before);
        button->setControlValue(s.before);
        const size_t mark = editor.log().size();
        ASSERT_TRUE(window->touchDown(1, kInside));
        ASSERT_TRUE(window->touchUp(1, kInside));
        EXPECT_FLOAT_EQ(button->getControlValue(), s.after);
        char value[32];
        // Printed with %g to match the log, where 1.0 appears as "1".
        std::snprintf(value, sizeof value, "%g", s.after);
        EXPECT_EQ(Heard(mark),
                  (std::vector<std::string>{"beginEdit: UITwoStateButton",
                                            "onControlValueChanged: UITwoStateButton " + std::string(value),
                                            "endEdit: UITwoStateButton"}));
    }
    // The inspected frame is the one last drawn, so a rendering has to come before it is read.
    uitest::Render(*button, 1.0);
    EXPECT_EQ(button->inspectedImageFrame(), 0);
    button->setControlValue(1.0f);
    uitest::Render(*button, 1.0);
    EXPECT_EQ(button->inspectedImageFrame(), 1);

    // Values 3 and 7 stand for pages 0 and 1.
    auto tabs = Tabs(2);
    auto paged = Add(UIBaseView::Create<UITwoStateButton>(CGRectMake(100, 10, 40, 20), nullptr, nullptr, nullptr,
                                                          &editor, "", 3.0f, 7.0f, tabs.get()));
    // Setting the value is enough to turn the page; no touch and no edit is needed. The tab view
    // thus also follows values that arrive from elsewhere.
    paged->setControlValue(7.0f);
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
    paged->setControlValue(3.0f);
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    // The type name it answers to is its own, and it does not answer to the general "Control",
    // which matters to code that picks views by type name.
    EXPECT_TRUE(paged->isTypeOf("OnOffButton"));
    EXPECT_FALSE(paged->isTypeOf("Control"));
}

TEST_F(ButtonsTest, GroupButtonTakesItsValueOnATapAndATwoFrameStripShowsNoText) {
    auto tabs = Tabs(3);
    // The button stands for value 2 and page 2, the last argument. The red style is for the
    // released state and the blue one for the selected state.
    auto second = Add(UIBaseView::Create<UIGroupButton>(kFrame, Strip(2), nullptr, nullptr, &editor, "", 2.0f,
                                                        Style(1, 0, 0), Style(0, 0, 1), "Two", tabs.get(), 2));
    const size_t mark = editor.log().size();
    Tap(kInside);
    EXPECT_FLOAT_EQ(second->getControlValue(), 2.0f);
    EXPECT_EQ(Heard(mark),
              (std::vector<std::string>{"beginEdit: UIGroupButton", "onControlValueChanged: UIGroupButton 2",
                                        "endEdit: UIGroupButton"}));
    EXPECT_EQ(tabs->getSelectedIndex(), 2);
    EXPECT_EQ(second->getButtonText(), "Two");

    // Two frames: the strip alone shows the state, even with a text and both styles.
    CGImageRef selected = uitest::Render(*second, 1.0);
    EXPECT_EQ(second->inspectedImageFrame(), 1);
    // Sampled in the middle, where the text and the blue background would be: grey 51 is frame 1
    // of the strip and shows that neither style was painted.
    EXPECT_TRUE(uitest::IsColor(selected->pixelAt(20, 10), 51, 51, 51));
    // Any value other than the button's own 2 means released, so 0 brings back frame 0, which is
    // black.
    second->setControlValue(0.0f);
    CGImageRef released = uitest::Render(*second, 1.0);
    EXPECT_EQ(second->inspectedImageFrame(), 0);
    EXPECT_TRUE(uitest::IsColor(released->pixelAt(20, 10), 0, 0, 0));

    // Three frames: frame 0 under the text, in the on style while selected.
    auto texted = Add(UIBaseView::Create<UIGroupButton>(CGRectMake(100, 10, 40, 20), Strip(3), nullptr, nullptr,
                                                        &editor, "", 1.0f, Style(1, 0, 0), Style(0, 0, 1), "One"));
    texted->setControlValue(1.0f);
    CGImageRef on = uitest::Render(*texted, 1.0);
    EXPECT_EQ(texted->inspectedImageFrame(), 0);
    // Blue is the background of the on style. Frame 0 of the strip is black, so the colour can
    // only come from the style painted over it.
    EXPECT_TRUE(uitest::IsColor(on->pixelAt(2, 2), 0, 0, 255));
}

TEST_F(ButtonsTest, TristateStepsDownAndUpDownWrapsRoundItsRange) {
    auto tristate = Add(UIBaseView::Create<UITristateButton>(kFrame, Strip(3), nullptr, nullptr, &editor, "", nullptr,
                                                             nullptr, nullptr, "a", "b", "c"));
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window->touchDown(1, kInside));
        ASSERT_TRUE(window->touchUp(1, kInside));
        seen.push_back(tristate->getControlValue());
    }
    // The button starts at 0 and each tap goes one down, so the first tap wraps to 2 and the third
    // is back at 0.
    EXPECT_EQ(seen, (std::vector<float>{2.0f, 1.0f, 0.0f}));
    // A value outside the three states is replaced by 0 and not limited to the nearest one, which
    // would have been 2.
    tristate->setControlValue(5.0f);
    EXPECT_FLOAT_EQ(tristate->getControlValue(), 0.0f);
    tristate->setControlValue(2.0f);
    uitest::Render(*tristate, 1.0);
    EXPECT_EQ(tristate->inspectedImageFrame(), 2);

    auto down = Add(
        UIBaseView::Create<UIUpDownButton>(CGRectMake(100, 10, 40, 20), Strip(2), nullptr, nullptr, &editor, "", -1));
    // Without a parameter behind it the button falls back to the range 0 to 1.
    EXPECT_EQ(down->getMaxValue(), 1);
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        const size_t mark = editor.log().size();
        ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 20)));
        EXPECT_TRUE(down->getPressed());
        // A short hold still counts as a tap; the one second hold further down does not.
        Tick(0.05);
        ASSERT_TRUE(window->touchUp(1, CGPointMake(110, 20)));
        EXPECT_FALSE(down->getPressed());
        seen.push_back(down->getControlValue());
        // Begin, change and end: each step is a complete edit of its own.
        EXPECT_EQ(Heard(mark).size(), 3u);
    }
    // With step -1, going below 0 wraps to the maximum of 1, so the values alternate.
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
    // Held too long for a tap: pressed while down, no step.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 20)));
    // Drawn while the finger is down: the second frame shows the pressed state, not the value,
    // which is still 0.
    uitest::Render(*down, 1.0);
    EXPECT_EQ(down->inspectedImageFrame(), 1);
    Tick(1.0);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(110, 20)));
    // The value is the 0 left by the fourth tap. Releasing after a long hold clears the pressed
    // state without making a step.
    EXPECT_FLOAT_EQ(down->getControlValue(), 0.0f);
    EXPECT_FALSE(down->getPressed());
}

// The range of a step button over a discrete parameter is its value list.
TEST_F(ButtonsTest, UpDownButtonOverAListedParameterStepsThroughTheList) {
    LoadDefinitions();
    // A fatal assertion inside a helper leaves only the helper, so the test has to stop itself
    // when loading failed.
    if (HasFatalFailure()) return;
    {
        uitest::TestPreset preset;
        // The inner scope destroys the buttons, the editor and the preset before TearDown clears
        // the definitions they were made from.
        preset.create();
        CRecordingEditor withPreset(preset.get());
        // The arpeggiator's mode lists ten modes.
        auto up = UIBaseView::Create<UIUpDownButton>(kFrame, nullptr, nullptr, "armd", &withPreset, "", 1);
        ASSERT_GE(up->getControlTag(), 0);
        // Ten entries are numbered 0 to 9, so the maximum is one less than the length of the list.
        EXPECT_EQ(up->getMaxValue(), 9);
        up->setControlValue(9.0f);
        // Calls the tap handler directly. These buttons are not in the window, so no touch could
        // reach them.
        up->handleSingleTap(kInside);
        EXPECT_FLOAT_EQ(up->getControlValue(), 0.0f);
        // So does an editor command with a list: the page selector's 21 pages.
        auto page = UIBaseView::Create<UIUpDownButton>(kFrame, nullptr, nullptr, "CPAG", &withPreset, "", -1);
        EXPECT_EQ(page->getMaxValue(), 20);
        // The button starts at 0, so a single step down wraps to the last page, 20.
        page->handleSingleTap(kInside);
        EXPECT_FLOAT_EQ(page->getControlValue(), 20.0f);
    }
}

// An editor command or global setting past the preset's parameters steps through its value list
// as well: the six pages of the short editor's page command, the eight keyboard octaves, each
// wrapping at both ends; a command without a list keeps the range 0 to 1.
TEST_F(ButtonsTest, UpDownButtonOverAListedCommandStepsThroughItsList) {
    LoadDefinitions();
    if (HasFatalFailure()) return;
    {
        uitest::TestPreset preset;
        preset.create();
        CRecordingEditor withPreset(preset.get());
        struct Case {
            const char* tag;
            int max;
        };
        // The maximum is the list length less one, 5 for six pages and 7 for eight octaves; the
        // last tag has no list and keeps 1.
        for (const Case& c : std::vector<Case>{{"CPAP", 5}, {"KYBO", 7}, {"PNEX", 1}}) {
            SCOPED_TRACE(c.tag);
            auto up = UIBaseView::Create<UIUpDownButton>(kFrame, nullptr, nullptr, c.tag, &withPreset, "", 1);
            auto down = UIBaseView::Create<UIUpDownButton>(kFrame, nullptr, nullptr, c.tag, &withPreset, "", -1);
            // Confirms that the tag resolved to an index past the preset's own parameters.
            // Otherwise the case would repeat the test above.
            ASSERT_GE(up->getControlTag(), 879);
            EXPECT_EQ(up->getMaxValue(), c.max);
            EXPECT_EQ(down->getMaxValue(), c.max);
            // The untouched button stands at 0, so one step down has to land on the maximum; the
            // other button is set to the maximum to check the wrap upwards.
            down->handleSingleTap(kInside);
            EXPECT_FLOAT_EQ(down->getControlValue(), static_cast<float>(c.max));
            up->setControlValue(static_cast<float>(c.max));
            up->handleSingleTap(kInside);
            EXPECT_FLOAT_EQ(up->getControlValue(), 0.0f);
        }
    }
}

TEST_F(ButtonsTest, PushButtonReportsThePressAloneAndIgnoresTouchesWhileDisabled) {
    // The styles are the normal one in red, the pressed one in green and, after the text, the
    // disabled one in blue, so one pixel tells which state was drawn.
    auto push = Add(UIBaseView::Create<UIPushButton>(kFrame, nullptr, nullptr, nullptr, &editor, "", Style(1, 0, 0),
                                                     Style(0, 1, 0), "Go", Style(0, 0, 1)));
    size_t mark = editor.log().size();
    ASSERT_TRUE(window->touchDown(1, kInside));
    EXPECT_TRUE(push->getPressed());
    EXPECT_FLOAT_EQ(push->getControlValue(), 1.0f);
    // Rendered between touch down and touch up, since the pressed style is gone once the finger
    // lifts.
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*push, 1.0)->pixelAt(2, 2), 0, 255, 0));
    ASSERT_TRUE(window->touchUp(1, kInside));
    EXPECT_FALSE(push->getPressed());
    EXPECT_FLOAT_EQ(push->getControlValue(), 0.0f);
    // Only the press is reported. The return to 0 on release is silent, and no begin or end
    // surrounds the report as it does with the other buttons.
    EXPECT_EQ(Heard(mark), (std::vector<std::string>{"onControlValueChanged: UIPushButton 1"}));
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*push, 1.0)->pixelAt(2, 2), 255, 0, 0));

    // A finger the system takes away releases it too.
    ASSERT_TRUE(window->touchDown(1, kInside));
    // A cancelled touch gets no touch up, so the button has to reset its pressed state and value
    // here too, or it would stay down.
    ASSERT_TRUE(window->touchCancel(1));
    EXPECT_FALSE(push->getPressed());
    EXPECT_FLOAT_EQ(push->getControlValue(), 0.0f);

    const int redraws = push->redrawCount();
    push->setDisabled(true);
    // The disabled look differs from the normal one, so the change must ask for a redraw by
    // itself; no touch follows to cause one.
    EXPECT_GT(push->redrawCount(), redraws);
    mark = editor.log().size();
    // The window still reports the touch as handled; what must be missing is the report to the
    // editor and the pressed state.
    ASSERT_TRUE(window->touchDown(1, kInside));
    ASSERT_TRUE(window->touchUp(1, kInside));
    EXPECT_TRUE(Heard(mark).empty());
    EXPECT_FALSE(push->getPressed());
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*push, 1.0)->pixelAt(2, 2), 0, 0, 255));
}

TEST_F(ButtonsTest, PopupDialogButtonOpensAModelessDialogThenClosesItAndAModalOneEveryTime) {
    auto dialog = std::make_shared<UIView>(CGRectMake(0, 100, 50, 50));
    window->addSubview(dialog);
    // Gives the recording editor a view to hand out when a dialog named "Settings" is requested.
    editor.setDialog("Settings", dialog.get());
    struct Case {
        bool modal;
        std::vector<std::string> heard;
        bool pressedAfter;
    } cases[] = {
        {false, {"showDialog: Settings 5,-1 modeless UIPopupDialogButton NO", "closeDialog: UIView"}, false},
        {true,
         {"showDialog: Settings 5,-1 modal UIPopupDialogButton NO",
          "showDialog: Settings 5,-1 modal UIPopupDialogButton NO"},
         true},
    };
    // Two touches per case. Modeless, the first opens and the second closes, which leaves the
    // button released. Modal, both touches ask for the dialog and the button stays pressed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modal);
        auto button = Add(UIBaseView::Create<UIPopupDialogButton>(kFrame, nullptr, &editor, "", "", "Settings", 5, -1,
                                                                  "Set", Style(0, 0, 1), Style(1, 0, 0), c.modal));
        EXPECT_EQ(button->getControlTag(), 0);
        const size_t mark = editor.log().size();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(window->touchDown(1, kInside));
            ASSERT_TRUE(window->touchUp(1, kInside));
            // Looked at after the first touch only, because in the modeless case the second touch
            // closes the dialog.
            if (i == 0) {
                EXPECT_EQ(button->getDialog(), dialog.get());
            }
        }
        EXPECT_EQ(Heard(mark), c.heard);
        EXPECT_EQ(button->getPressed(), c.pressedAfter);
        EXPECT_TRUE(button->isTypeOf("PopupDialogButton"));
        // Both cases place their button at the same frame, so the old one has to leave before the
        // next is added there.
        button->removeFromSuperview();
    }

    // A dialog closed by its own box: the next touch opens it again.
    auto button = Add(UIBaseView::Create<UIPopupDialogButton>(kFrame, nullptr, &editor, "", "", "Settings", -1, -1,
                                                              "Set", Style(0, 0, 1), Style(1, 0, 0), false));
    ASSERT_TRUE(window->touchDown(1, kInside));
    ASSERT_TRUE(window->touchUp(1, kInside));
    // Takes the dialog off the screen without telling the button, as its own close box would.
    dialog->removeFromSuperview();
    const size_t mark = editor.log().size();
    ASSERT_TRUE(window->touchDown(1, kInside));
    ASSERT_TRUE(window->touchUp(1, kInside));
    // A single show and no close first: the button goes by whether the dialog is still on screen
    // and not by having opened it before.
    EXPECT_EQ(Heard(mark), (std::vector<std::string>{"showDialog: Settings -1,-1 modeless UIPopupDialogButton NO"}));
    EXPECT_TRUE(button->getPressed());
}

// A tab view without a view name is driven by buttons that name it as the last tab view made
// before them in their own parent; with none there, the button drives nothing.
TEST_F(ButtonsTest, ButtonsDriveTheUnnamedTabViewMadeBeforeThemInTheirParent) {
    UIViewBuilder builder(&editor);
    std::string error;
    ASSERT_TRUE(
        builder.buildText("style Off \"DejaVu Sans\" 10 0 1 1 3 #202020FF - #FFFFFFFF\n"
                          "UIView 0,0,300,200\n"
                          "  UIMultiview 0,100,100,50 id=\"\"\n"
                          "    UIViewContainer 0,0,100,50\n"
                          "    UIViewContainer 0,0,100,50\n"
                          "  UIMultiview 150,100,100,50 id=\"\"\n"
                          "    UIViewContainer 0,0,100,50\n"
                          "    UIViewContainer 0,0,100,50\n"
                          "  UIGroupButton 10,10,40,20 tag=\"\" value=1 offStyle=Off text=B tabs=^\n"
                          "UIGroupButton 60,10,40,20 tag=\"\" value=1 offStyle=Off text=C tabs=^\n",
                          "rows", *window, error))
        << error;
    // The window owns the built views in row order: the outer view first, then the second group
    // button. The raw pointers below stay valid as long as the window keeps them.
    const auto& area = window->subviews();
    ASSERT_EQ(area.size(), 2u);
    // Children follow their rows as well, two tab views and then the button, which fixes the
    // indexes used here.
    const auto& inside = area[0]->subviews();
    auto* first = dynamic_cast<UIMultiview*>(inside[0].get());
    auto* second = dynamic_cast<UIMultiview*>(inside[1].get());
    auto* button = dynamic_cast<UIGroupButton*>(inside[2].get());
    auto* outside = dynamic_cast<UIGroupButton*>(area[1].get());
    ASSERT_TRUE(first && second && button && outside);
    // Two unnamed tab views come before the button, and the caret picks the nearer one, the
    // second.
    EXPECT_EQ(button->getMultiView(), second);
    // This button's parent is the window. The tab views are one level deeper, inside its sibling,
    // and that level is not searched.
    EXPECT_EQ(outside->getMultiView(), nullptr);
    Tap(CGPointMake(20, 20));
    // The tap gives the button its value 1, which turns the second tab view to page 1, while the
    // first one stays on page 0.
    EXPECT_EQ(second->getSelectedIndex(), 1);
    EXPECT_EQ(first->getSelectedIndex(), 0);
}

TEST_F(ButtonsTest, RowsMakeButtonsWithStylesAndWireThemToTheirTabView) {
    UIViewBuilder builder(&editor);
    std::string error;
    ASSERT_TRUE(
        builder.buildText("style Off \"DejaVu Sans\" 10 0 1 1 3 #202020FF - #FFFFFFFF\n"
                          "style On \"DejaVu Sans\" 10 1 1 1 3 #E0A000FF #000000FF #000000FF\n"
                          "UIMultiview 0,100,100,50 id=mvTest name=_tabs\n"
                          "  UIViewContainer 0,0,100,50\n"
                          "  UIViewContainer 0,0,100,50\n"
                          "UIGroupButton 10,10,40,20 value=1 offStyle=Off onStyle=On text=\"Page 2\" tabs=_tabs\n"
                          "UITristateButton 60,10,40,20 texts=a,b,c firstStyle=Off\n"
                          "UIUpDownButton 110,10,40,20 step=-1 name=_down\n"
                          "UIPopupDialogButton 150,10,40,20 dialog=Settings modal=YES\n",
                          "rows", *window, error))
        << error;
    // The row's name is how the view is found through the editor, and also how the group button's
    // tabs entry refers to it.
    auto tabs = std::dynamic_pointer_cast<UIMultiview>(editor.getViewWithName("_tabs"));
    ASSERT_TRUE(tabs);
    Tap(CGPointMake(20, 20));
    // Pages count from 0, so value 1 selects the second container, which the button's text calls
    // "Page 2".
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
    // The cast also checks the type: the row has to produce a real step button under that name.
    EXPECT_TRUE(std::dynamic_pointer_cast<UIUpDownButton>(editor.getViewWithName("_down")));

    // The reason is a fragment of the message, so the wording around it may change without
    // breaking the test.
    const struct {
        const char* rows;
        const char* reason;
    } refused[] = {
        {"UIUpDownButton 0,0,10,10\n", "needs step="},
        {"UITristateButton 0,0,10,10 texts=a,b\n", "three texts"},
        {"style Bad Sans 10 0 1 1 3 - - white\n", "#RRGGBB[AA]"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.rows);
        // Each row breaks one rule: a step button without its step, two texts where three are
        // needed, and a style whose last colour is a word instead of hex digits. The error text is
        // read only after the build has returned false.
        EXPECT_FALSE(builder.buildText(c.rows, "rows", *window, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
