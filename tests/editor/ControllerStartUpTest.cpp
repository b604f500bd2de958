// The editor controller's state after initialize, its start-up in either order, the preset's
// notices, registries and binding, edits through the editor lists, layout, alerts and the busy
// indicator.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMessageQueue.h"
#include "foundation/SMessageQueueSlot.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILineHolding.h"
#include "ui/framework/UIStyle.h"
#include "ui/views/UIModulationSourceButton.h"

namespace {

// A multi-line label as far as the credits need one.
class LinesView : public UIBaseView, public UILineHolding {
public:
    // The name given to the base is the one the controller looks for. It then rewrites the text
    // through UILineHolding, so the class has to be both a view and a holder of lines.
    LinesView(UIEditorInterface* editor, std::vector<std::string> lines)
        : UIBaseView(CGRectMake(0, 0, 100, 40), nullptr, editor, "_creditsLabel"), m_Lines(std::move(lines)) {}
    std::vector<std::string> getLines() const override { return m_Lines; }
    void setLines(const std::vector<std::string>& lines) override { m_Lines = lines; }

private:
    std::vector<std::string> m_Lines;
};

// A skin whose views are made by the test: a control of tag 5, another of tag 5, and the
// credits label when there are lines for it.
class TestSkin : public UISkin {
public:
    // The lines are read when the views are made, from wherever credits points then.
    TestSkin(UIEditorInterface* editor, const SSkinEntry& entry, const std::vector<std::string>* const* credits)
        : UISkin(editor, SSkinInfo{entry.name, entry.width, entry.height, false, false, true, ""}),
          m_pCredits(credits) {}
    std::shared_ptr<UIFrame> createView(std::string& error) override {
        std::shared_ptr<UIFrame> root = UISkin::createView(error);
        if (!root) return root;
        // Added each time the views are built, because a skin switch empties the registries. The
        // switch test finds the colour again only through this line.
        _controller->addLook("color", "HighlightColor", UIColor::colorWithRed(1, 0, 0, 1));
        for (const char* name : {"_first", "_second"}) {
            // Both controls keep the tag they are made with, so they land in the same editor list.
            // The switch test reads the two of them from list 0.
            root->addSubview(UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr,
                                                               _controller, name));
        }
        // Looks through two pointers at the moment of building: a null credits means no label at
        // all, while an empty list of lines still makes one. The label gets its own copy of the
        // lines.
        if (*m_pCredits != nullptr) root->addSubview(UIBaseView::Create<LinesView>(_controller, **m_pCredits));
        return root;
    }

private:
    const std::vector<std::string>* const* m_pCredits;
};

// Counts how often a skin is built and lets a test choose the credits, with the start-up itself
// left to the base class.
class TestController : public BaseViewController {
public:
    TestController() { createSkins(); }
    int built = 0;
    const std::vector<std::string>* credits = nullptr;

protected:
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        // Passes the address of the member and not its value. The skins are made in the
        // constructor, when credits is still null, and a test that sets it later is still heard.
        return std::make_unique<TestSkin>(this, entry, &credits);
    }
    void createCurrentSkin() override {
        // Counted before the base does its work, so an attempt that ends without a skin would
        // count too.
        ++built;
        BaseViewController::createCurrentSkin();
    }
};

using StartUpTest = EditorFixture;

TEST_F(StartUpTest, InitializeLeavesAnEmptyEditorAndTheMidiLearnFolder) {
    BaseViewController controller;
    // -1 stands for no skin chosen, as it does for the preset further down. Index 0 would be a
    // real skin.
    EXPECT_EQ(controller.getCurrentSkinIndex(), -1);
    for (const std::string* filter : {&controller.browser().categoryFilter(), &controller.browser().styleFilter(),
                                      &controller.browser().attributesFilter(), &controller.browser().authorFilter(),
                                      &controller.browser().bankFilter()}) {
        EXPECT_EQ(*filter, "(All)");
    }
    EXPECT_EQ(controller.browser().nameFilter(), "");
    EXPECT_TRUE(controller.browser().localFilter());
    EXPECT_EQ(controller.currentPresetIndex(), -1);
    // The lists all exist from the start, even though they are empty, so a control can be added
    // under any valid tag without a check for a missing list. Indexes outside the range give null.
    for (int tag = 0; tag < BaseViewController::kNumberOfEditorLists; ++tag) {
        ASSERT_NE(controller.editorList(tag), nullptr);
        EXPECT_TRUE(controller.editorList(tag)->empty()) << tag;
    }
    EXPECT_EQ(controller.editorList(1024), nullptr);
    EXPECT_EQ(controller.editorList(-1), nullptr);
    // The folder is made by the controller's construction alone; nothing else has been called on
    // it here.
    EXPECT_TRUE(std::filesystem::is_directory(platform::GetFolder(platform::FolderKind::Documents) + "/MidiLearn"));
    // Asked for before any call of view(), since the other tests show that view() is what brings
    // the view into being.
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_FALSE(controller.isTimerRunning());
    EXPECT_EQ(controller.getTopView(), nullptr);
}

TEST_F(StartUpTest, UnitThenViewBuildsOneSkinFromTheViewsTask) {
    TestController controller;
    ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(Instrument(), nullptr));
    DispatchQueue::main().drain();  // the factory's task finds no view and does nothing
    EXPECT_EQ(controller.built, 0);
    EXPECT_FALSE(controller.isPresetClient());
    // The call of view() loads the view, and with a unit present that posts the task which builds
    // the skin. The size has to be set before the drain, because the task picks the skin by it.
    controller.view()->setFrame(CGRectMake(0, 0, 1024, 335));
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.built, 1);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 0);
    EXPECT_TRUE(controller.isPresetClient());
    EXPECT_TRUE(controller.isTimerRunning());
    EXPECT_TRUE(controller.getSynth()->IsEditorAttached());
    ASSERT_NE(controller.getTopView(), nullptr);
    EXPECT_EQ(controller.getTopView()->superview(), controller.view().get());
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), 1.0f);
    // A second, identical layout pass builds nothing.
    controller.view()->setNeedsLayout();
    // The layout call is made directly. With the same size the same skin fits, so the views and
    // the state of their controls are kept.
    controller.viewDidLayoutSubviews();
    EXPECT_EQ(controller.built, 1);
}

TEST_F(StartUpTest, ViewThenUnitBuildsTheSkinThroughTheFactorysTask) {
    TestController controller;
    controller.view()->setFrame(CGRectMake(0, 0, 1024, 335));
    DispatchQueue::main().drain();  // without a unit, loading the view schedules nothing
    EXPECT_EQ(controller.built, 0);
    // The view is already there, so this time it is the factory's task that finds both halves and
    // builds. The client and the skin end up as in the other order.
    ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(Instrument(), nullptr));
    EXPECT_EQ(controller.built, 0);  // not inside the factory
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.built, 1);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 0);
    EXPECT_TRUE(controller.isPresetClient());
}

TEST_F(StartUpTest, TheLayoutPassPicksTheSkinThatFitsAndScalesItIntoTheCorner) {
    // Set before the controller exists, so that its start and its first layout already see the
    // large screen.
    platform::SetMainScreenBounds(1366, 1024);
    TestController controller;
    StartUnitThenView(controller, 1366, 600);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 5);  // 1366 by 604
    EXPECT_EQ(controller.built, 2);                  // skin 0 first, then the one that fits
    // The height is the tighter side: 600 / 604 is about 0.9934, while the width of 1366 would fit
    // at 1. Taking the smaller factor keeps the whole skin inside the view.
    EXPECT_NEAR(controller.getScaleFactor(), 600.0 / 604.0, 1e-4);
    const CGRect frame = controller.getTopView()->frame();
    EXPECT_EQ(frame.origin.x, 0.0);
    EXPECT_EQ(frame.origin.y, 0.0);
    // The frame is the scaled one: 604 x 0.9934 is the 600 of the view. The origin at 0, 0 shows
    // that scaling leaves the root in the corner.
    EXPECT_NEAR(frame.size.height, 600.0, 1e-3);
    // A view of no height changes nothing.
    controller.view()->setFrame(CGRectMake(0, 0, 1366, 0));
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.getCurrentSkinIndex(), 5);
}

// A program without one class of the table's list: the list leaves that row out and the fit rule
// picks among the others.
class MissingSkinController : public BaseViewController {
public:
    MissingSkinController() { createSkins(); }

protected:
    // A null skin stands for a class that is not there. All other entries go to the base, so the
    // rest of the list is made as usual.
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        return entry.name == "MrvIPadBlueAU2" ? nullptr : BaseViewController::makeSkin(entry);
    }
};

TEST_F(StartUpTest, ATableRowWhoseClassTheProgramLacksIsLeftOutOfTheList) {
    MissingSkinController controller;
    // The row is left out and no null is kept in its place, so the loop after this can use each
    // pointer without a check.
    ASSERT_EQ(controller.skins().size(), 6u);
    for (const auto& skin : controller.skins()) EXPECT_NE(skin->name(), "MrvIPadBlueAU2");
    ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(Instrument(), nullptr));
    controller.view()->setFrame(CGRectMake(0, 0, 1024, 700));
    DispatchQueue::main().drain();
    ASSERT_NE(controller.getCurrentSkin(), nullptr);
    // The fit rule works on the list as it is, with the gap closed, and still finds a skin for
    // 1024 by 700.
    EXPECT_EQ(controller.getCurrentSkin()->name(), "MrvIPadBlueAU");
}

// A skin whose rows cannot be read.
class BrokenSkinController : public BaseViewController {
public:
    BrokenSkinController() { createSkins(); }

protected:
    // The path leads nowhere, so reading the rows fails for each skin, whichever one the fit rule
    // picks.
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        return std::make_unique<UISkin>(
            this, SSkinInfo{entry.name, entry.width, entry.height, false, false, true, "/no/such/folder/skin.rows"});
    }
};

TEST_F(StartUpTest, ASkinWhoseRowsDoNotReadShowsNothingAndSaysWhy) {
    BrokenSkinController controller;
    ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(Instrument(), nullptr));
    controller.view()->setFrame(CGRectMake(0, 0, 1024, 335));
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.getTopView(), nullptr);
    EXPECT_EQ(controller.getCurrentSkin(), nullptr);
    // The timer starts only with a skin in place. There would be no views for a pass to fill.
    EXPECT_FALSE(controller.isTimerRunning());
    EXPECT_GT(CUIHelpers::GetMessageCount(), 0);
    // The message names the file that could not be read, so the user can tell which skin is at
    // fault.
    EXPECT_NE(CUIHelpers::GetLastMessageText().find("skin.rows"), std::string::npos);
    controller.view()->setFrame(CGRectMake(0, 0, 1024, 600));
    DispatchQueue::main().drain();  // a later layout pass finds no root to scale
    EXPECT_EQ(controller.getTopView(), nullptr);
}

TEST_F(StartUpTest, PresetNoticesArePostedAndStopWithTheController) {
    // Held by pointer so that the test can destroy the controller halfway and go on using the
    // unit.
    auto controller = std::make_unique<TestController>();
    StartUnitThenView(*controller);
    CLivePresetInterface* preset = LivePresetInterface(controller->getPreset());
    ASSERT_NE(preset, nullptr);
    // This share keeps the unit alive after the controller is gone. The preset and the channel are
    // still used after the reset, so they rely on it.
    std::shared_ptr<MirovelAUv3AudioUnit> unit = controller->audioUnit();
    CChannelInterface* synth = controller->getSynth();
    // Posted to the unit's board, with nothing queued on the main thread; taken by the
    // controller's next take.
    preset->SetParameterFloatValue(3, 0.25f, true);
    EXPECT_EQ(DispatchQueue::main().pendingCount(), 0u);
    EXPECT_EQ(controller->parameterNoticeQueue().ReadNextMessage(), nullptr);  // posted, not taken
    // Moves the notices from the unit's board into the controller's own queue. Until then a change
    // is only noted, which is why the queue read before this call was empty.
    controller->takePresetNotices();
    SMessageQueueSlot* notice = controller->parameterNoticeQueue().ReadNextMessage();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->type, eUIMessageParameterUpdate);
    EXPECT_EQ(notice->payload.parameterUpdate.parameterIndex, 3);
    // The board passes on an index, as the Take call below shows, and the queue's message carries
    // the value with it.
    EXPECT_FLOAT_EQ(notice->payload.parameterUpdate.value, 0.25f);
    // A notice posted while the controller exists waits on the unit's board after it has gone.
    preset->SetParameterFloatValue(4, 0.5f, true);
    controller.reset();
    // The controller has left as the client, and switched the feed to the editor off.
    preset->SetParameterFloatValue(5, 0.5f, true);
    std::vector<int> waiting;
    // Take hands each waiting parameter to the middle function. The others have nothing to do in
    // this test. Parameter 5 was changed after the controller had left, so only 4 is here.
    unit->editorNotices().Take([] {}, [&waiting](int index) { waiting.push_back(index); }, [] {});
    EXPECT_EQ(waiting, std::vector<int>{4});
    EXPECT_EQ(DispatchQueue::main().pendingCount(), 0u);
    // The destructor undoes what start-up did: the channel no longer feeds an editor, and the unit
    // forgets its view controller and keeps no pointer to a dead object.
    EXPECT_FALSE(synth->IsEditorAttached());
    EXPECT_EQ(unit->viewController(), nullptr);
}

TEST_F(StartUpTest, ATaskPostedForAControllerThatIsGoneDoesNothing) {
    bool ran = false;
    {
        BaseViewController controller;
        // Queued but not run: the controller is destroyed at the closing brace with the task still
        // waiting.
        controller.postToMain([&ran](BaseViewController&) { ran = true; });
    }
    // A guard that compared addresses alone could take this object for the old one and run the
    // task on it.
    BaseViewController other;  // may take the same address
    DispatchQueue::main().drain();
    EXPECT_FALSE(ran);
}

TEST_F(StartUpTest, RegistriesReplaceByNameAndAnswerNothingForUnknownNames) {
    BaseViewController controller;
    const UIColorPtr first = UIColor::colorWithRed(1, 0, 0, 1);
    const UIColorPtr second = UIColor::colorWithRed(0, 1, 0, 1);
    controller.addColor(first, "HighlightColor");
    controller.addColor(second, "HighlightColor");
    // Compares the pointers, so the answer must be the second object itself and not merely a
    // colour that looks the same.
    EXPECT_EQ(controller.getColorWithName("HighlightColor"), second);
    EXPECT_EQ(controller.getColorWithName("NoSuchColor"), nullptr);
    // A look is found by kind and name together, so a colour does not answer for a style of the
    // same name.
    EXPECT_FALSE(controller.getLook("style", "HighlightColor").has_value());  // kinds stand apart
    // A look of another type under a colour's name is no colour.
    controller.addLook("color", "Odd", std::string("red"));
    EXPECT_EQ(controller.getColorWithName("Odd"), nullptr);
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    controller.addView(a, "_view");
    controller.addView(b, "_view");
    // The second view under a name takes the place of the first. One removal then clears the name,
    // and the earlier view does not come back.
    EXPECT_EQ(controller.getViewWithName("_view"), b);
    controller.removeView("_view");
    EXPECT_EQ(controller.getViewWithName("_view"), nullptr);
    EXPECT_EQ(controller.getViewWithName("_nothing"), nullptr);
}

TEST_F(StartUpTest, AModulationSourceButtonListensUntilItLeaves) {
    BaseViewController controller;
    {
        // Made on the stack so that the closing brace destroys it. The constructor enters the
        // button in the list and the destructor takes it out, with no call from the test.
        UIModulationSourceButton button(CGRectMake(0, 0, 40, 20), nullptr, nullptr, "", &controller, "", nullptr,
                                        nullptr, nullptr, "LFO 1", 1);
        ASSERT_EQ(controller.modulationSourceListeners().size(), 1u);
        EXPECT_EQ(controller.modulationSourceListeners()[0], &button);
    }
    // A button gone from the list is never called when the selected source changes.
    EXPECT_TRUE(controller.modulationSourceListeners().empty());
}

TEST_F(StartUpTest, TheCreditsLabelsFirstTwoLinesBecomeTheNameAndVersion) {
    // The first two lines are replaced and the third stays. With one line or none, the list grows
    // until both the name and the version have a place.
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {{"Old", "Older", "Thanks to all"}, {"Mirovel", "v1.5.4-12883", "Thanks to all"}},
        {{"One"}, {"Mirovel", "v1.5.4-12883"}},
        {{}, {"Mirovel", "v1.5.4-12883"}},
    };
    for (const auto& c : cases) {
        TestController controller;
        // Must be set before the start, because the views and the label are made during it. The
        // pointer leads to the table above, which outlives the controller.
        controller.credits = &c.lines;
        StartUnitThenView(controller);
        UIViewPtr label = controller.getViewWithName("_creditsLabel");
        ASSERT_TRUE(label);
        EXPECT_EQ(dynamic_cast<LinesView*>(label.get())->getLines(), c.expected);
    }
    // Without the label nothing is made, and the skin still builds.
    TestController without;
    StartUnitThenView(without);
    EXPECT_EQ(without.getViewWithName("_creditsLabel"), nullptr);
    EXPECT_EQ(without.getCurrentSkinIndex(), 0);
}

TEST_F(StartUpTest, AChangeReachesTheTagsOtherControlsAndTheParameterAndHighTagsAreRefused) {
    TestController controller;
    StartUnitThenView(controller);
    auto* first = dynamic_cast<UIBaseControl*>(controller.getViewWithName("_first").get());
    auto* second = dynamic_cast<UIBaseControl*>(controller.getViewWithName("_second").get());
    ASSERT_TRUE(first && second);
    const int tag = first->getControlTag();
    ASSERT_EQ(controller.editorList(tag)->editors().size(), 2u);
    // Setting the value tells nobody. The other control and the preset hear of it only through
    // onControlValueChanged, which passes it to the rest of the tag's list.
    first->setControlValue(0.75f);
    const int redraws = second->redrawCount();
    controller.onControlValueChanged(first);
    EXPECT_FLOAT_EQ(second->getControlValue(), 0.75f);
    EXPECT_GT(second->redrawCount(), redraws);
    // The preset may keep the value in its own form, so a difference of up to a thousandth is
    // accepted.
    EXPECT_NEAR(LivePresetInterface(controller.getPreset())->GetParameterFloatValue(tag), 0.75f, 1e-3f);
    // Tags beyond the 1024 lists, and negative ones, are refused.
    controller.addEditor(first, 1024);
    controller.addEditor(first, -1);
    controller.removeEditor(first, 5000);
    first->setControlTag(2000);
    controller.onControlValueChanged(first);  // nothing to dispatch to, and no crash
    // 1023 is the last valid tag, one below the 1024 that was refused above.
    controller.addEditor(first, 1023);
    EXPECT_TRUE(controller.editorList(1023)->contains(first));
    // Adding a control twice keeps a single entry, so a change is not passed to it twice.
    controller.addEditor(first, 1023);
    EXPECT_EQ(controller.editorList(1023)->editors().size(), 1u);
    // The edit gesture's control.
    controller.beginEdit(first);
    EXPECT_EQ(controller.getEditControl(), first);
    // Only the control that began the edit can end it. A late end from another control leaves the
    // gesture open, and cancelEdit by its owner closes it.
    controller.endEdit(second);
    EXPECT_EQ(controller.getEditControl(), first);
    controller.cancelEdit(first);
    EXPECT_EQ(controller.getEditControl(), nullptr);
}

TEST_F(StartUpTest, ASkinSwitchEmptiesTheListsAndRegistriesAndRebuilds) {
    TestController controller;
    StartUnitThenView(controller);
    // Held on purpose: while this pointer lives, no new view can be given the same address, so the
    // comparisons after the switch mean what they say.
    UIViewPtr oldFirst = controller.getViewWithName("_first");
    controller.setCurrentSkinIndex(1);
    EXPECT_EQ(controller.built, 2);
    EXPECT_NE(controller.getViewWithName("_first"), oldFirst);
    // The lists keep bare pointers. An entry left from the old skin would point at a view that is
    // normally gone by then.
    EXPECT_FALSE(controller.editorList(0)->contains(oldFirst.get()));
    // Two again and not four: the old pair has left the list and the new skin's pair has come in.
    EXPECT_EQ(controller.editorList(0)->editors().size(), 2u);
    EXPECT_EQ(oldFirst->superview(), nullptr);
    EXPECT_TRUE(controller.getColorWithName("HighlightColor"));
}

TEST_F(StartUpTest, MenusShowOneAtATimeAndTheLearnRowsReachTheChannel) {
    TestController controller;
    StartUnitThenView(controller);
    // The menus draw with these looks, so each of the five styles is filled in through its address
    // before a menu is made.
    SMenuLooks looks;
    for (UIStylePtr* style : {&looks.backgroundStyle, &looks.menuItemStyle, &looks.selectedMenuItemStyle,
                              &looks.menuLabelStyle, &looks.scrollbarStyle})
        *style = std::make_shared<UIStyle>("DejaVu Sans", 0, 10, 0, 1.0f, UIColor::grayColor(), UIColor::whiteColor(),
                                           UIColor::blackColor(), nullptr, nullptr, nullptr, 0, false, false, false, 1);
    looks.lineHeight = 20;
    looks.scrollbarWidth = 8;
    auto first = UIKWMenu::initWithTag(1, nullptr, &controller, looks, std::nullopt);
    auto second = UIKWMenu::initWithTag(2, nullptr, &controller, looks, std::nullopt);
    for (auto* menu : {first.get(), second.get()}) menu->addMenuItem("One", 1);
    controller.showMenu(first.get(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(controller.getCurrentMenu(), first.get());
    // Showing a menu hides the one that is open, without a hideMenu call from the test, so there
    // is only ever one current menu.
    controller.showMenu(second.get(), -1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(controller.getCurrentMenu(), second.get());
    controller.hideMenu(second.get());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(controller.getCurrentMenu(), nullptr);

    controller.learnMidiController(5, false);
    // The learn request goes past the controller to the channel, which now waits for a controller
    // to bind to parameter 5.
    EXPECT_EQ(controller.getSynth()->GetLearningTarget(), 5);
}

TEST_F(StartUpTest, MidiFromTheKeyboardGoesIntoTheChannelsInputQueue) {
    TestController controller;
    StartUnitThenView(controller);
    const uint8_t noteOn[3] = {0x90, 60, 100};
    controller.onMidiMessageReceivedFromUI(noteOn);
    // A null message is ignored. The queue holds one message in the end, so nothing was written
    // for it.
    controller.onMidiMessageReceivedFromUI(nullptr);
    // No audio block is rendered here, so the note still waits in the queue where the next block
    // would pick it up.
    SMessageQueueSlot* slot = controller.getSynth()->GetInputMessageQueue()->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageMidi);
    EXPECT_EQ(slot->payload.midi.status, 0x90);
    EXPECT_EQ(slot->payload.midi.data.voice.NoteNumber, 60);
    EXPECT_EQ(slot->payload.midi.data.voice.NoteVelocity, 100);
    EXPECT_EQ(controller.getSynth()->GetInputMessageQueue()->ReadNextMessage(), nullptr);
}

TEST_F(StartUpTest, AlertsOfEachButtonKindRunTheHandlerOfTheButtonAnswered) {
    const struct {
        int kind;
        std::vector<std::string> buttons;
        const char* answer;
        const char* ran;
        // The buttons Return and Escape answer by on a desktop's window ("" for none).
        const char* byReturn;
        const char* byEscape;
    } cases[] = {
        {1, {"OK", "Cancel"}, "Cancel", "no", "OK", "Cancel"},
        {3, {"Yes", "No", "Cancel"}, "Cancel", "cancel", "Yes", "Cancel"},
        {3, {"Yes", "No", "Cancel"}, "Yes", "yes", "Yes", "Cancel"},
        // A question whose Yes deletes: a stray Return answers nothing.
        {4, {"Yes", "No"}, "No", "no", "", "No"},
        {0, {"OK"}, "OK", "yes", "OK", "OK"},
        {2, {"OK"}, "OK", "yes", "OK", "OK"},
    };
    BaseViewController controller;
    for (const auto& c : cases) {
        std::string ran;
        // The functions hold a reference to this round's ran, which is fine because each alert is
        // answered before the round ends.
        controller.displayAlertWithTitle(
            "Mirovel iOS", "Overwrite?", c.kind, [&] { ran = "yes"; }, [&] { ran = "no"; }, [&] { ran = "cancel"; });
        auto alert = UIAlertController::currentAlert();
        ASSERT_TRUE(alert) << c.kind;
        EXPECT_EQ(alert->title(), "Mirovel iOS");
        std::vector<std::string> titles;
        for (const auto& action : alert->actions()) titles.push_back(action->title());
        // The order counts as well as the words: the actions stand in the order in which the
        // buttons are listed.
        EXPECT_EQ(titles, c.buttons) << c.kind;
        // Built over the same alert only to ask which action each key stands for. It is not shown
        // and answers nothing.
        const CAlertPanel panel(CGRectMake(0, 0, 667, 375), alert);
        // A negative index means that the key has no button, which the table writes as an empty
        // string. For the deleting question this is what Return gives.
        const auto titleOf = [&alert](int action) {
            return action >= 0 ? alert->actions()[static_cast<size_t>(action)]->title() : std::string();
        };
        EXPECT_EQ(titleOf(panel.defaultAction()), c.byReturn) << c.kind;
        EXPECT_EQ(titleOf(panel.cancelAction()), c.byEscape) << c.kind;
        EXPECT_EQ(ran, "");
        ASSERT_TRUE(UIAlertController::answerCurrentAlert(c.answer));
        // With two buttons the second runs the second function, so Cancel of kind 1 gives "no".
        // Kind 3 has a button for each of the three functions, and there Cancel runs the third.
        EXPECT_EQ(ran, c.ran) << c.kind;
    }
    // Absent handlers are fine; the simple alert is presented from the main queue.
    controller.displaySimpleAlert("Error", "Could not open the preset!");
    EXPECT_FALSE(UIAlertController::currentAlert());
    DispatchQueue::main().drain();
    ASSERT_TRUE(UIAlertController::currentAlert());
    EXPECT_EQ(UIAlertController::currentAlert()->message(), "Could not open the preset!");
    EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    // An alert whose news is over goes unanswered, and only that one: the controller presents
    // the next.
    controller.displaySimpleAlert("The audio output has stopped", "the server stopped");
    // The title is what identifies the alert. This one does not match, so the alert about the
    // audio output stays open.
    controller.dismissSimpleAlert("Error");
    DispatchQueue::main().drain();
    ASSERT_TRUE(UIAlertController::currentAlert());
    controller.dismissSimpleAlert("The audio output has stopped");
    DispatchQueue::main().drain();
    EXPECT_TRUE(UIAlertController::openAlerts().empty());
    EXPECT_FALSE(controller.presentedViewController());
    // A new alert can be presented after one was withdrawn. If the controller still counted the
    // old one as presented, this one would not appear.
    controller.displaySimpleAlert("Error", "Could not open the preset!");
    DispatchQueue::main().drain();
    ASSERT_TRUE(UIAlertController::currentAlert());
    EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
}

TEST_F(StartUpTest, AnAlertLeftOpenGoesWithTheController) {
    bool ran = false;
    {
        BaseViewController controller;
        // The flag lives outside the block because the alert's function refers to it and could be
        // called after the controller has gone. The last two functions are empty, which is
        // allowed.
        controller.displayAlertWithTitle("t", "m", 0, [&] { ran = true; }, {}, {});
        EXPECT_TRUE(UIAlertController::currentAlert());
    }
    // There is nothing left to answer, so the call reports false and the function never runs.
    EXPECT_FALSE(UIAlertController::answerCurrentAlert("OK"));
    EXPECT_FALSE(ran);
}

TEST_F(StartUpTest, TheBusyIndicatorNeverStacksAndOneHideRemovesIt) {
    TestController controller;
    StartUnitThenView(controller);
    UIView* top = controller.getTopView();
    // Counted before, so the test needs no knowledge of how many views the skin has put under the
    // root.
    const size_t before = top->subviews().size();
    controller.showBusyIndicator();
    controller.showBusyIndicator();
    // The second call finds an indicator and adds none. There is no count of calls either, so a
    // single hide is enough however often it was shown.
    EXPECT_EQ(top->subviews().size(), before + 1);
    UIActivityIndicatorView* indicator = controller.busyIndicator();
    ASSERT_NE(indicator, nullptr);
    // The last subview is drawn above the others, so the indicator must be at the end to stay
    // visible.
    EXPECT_EQ(top->subviews().back().get(), indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->bounds().size.width, 64.0);
    EXPECT_EQ(indicator->center().x, top->center().x);
    controller.hideBusyIndicator();
    EXPECT_EQ(controller.busyIndicator(), nullptr);
    EXPECT_EQ(top->subviews().size(), before);
    controller.hideBusyIndicator();  // nothing shown: nothing happens
}

// A view that stays animated for a number of ticks.
class TickingView : public UIBaseView {
public:
    explicit TickingView(int ticks) : UIBaseView(CGRectMake(0, 0, 1, 1), nullptr, nullptr), m_nLeft(ticks) {}
    int steps = 0;
    bool animate() override {
        ++steps;
        // Counts down before it compares. With 2 ticks, the first call leaves 1 and returns true,
        // the second leaves 0 and returns false, so the view is stepped exactly twice.
        return --m_nLeft > 0;
    }

private:
    int m_nLeft;
};

TEST_F(StartUpTest, TheTimerStepsTheAnimatedViewsAndDropsThoseThatEnd) {
    TestController controller;
    StartUnitThenView(controller);
    auto shortOne = std::make_shared<TickingView>(2);
    auto longOne = std::make_shared<TickingView>(100);
    // The controller is given bare pointers, so the test keeps both views alive through its own.
    controller.addAnimatedControl(shortOne.get());
    controller.addAnimatedControl(longOne.get());
    controller.removeAnimatedControl(nullptr);  // not listed: nothing changes
    // Here the timer really runs, driven by the clock: half a second at 30 passes per second makes
    // 15 steps for the long view. The short one ends itself after its 2.
    platform::MediaClock::shared().advance(0.5);
    EXPECT_EQ(shortOne->steps, 2);
    EXPECT_EQ(longOne->steps, 15);
    EXPECT_EQ(controller.animatedViews(), std::vector<UIView*>{longOne.get()});
    controller.removeAnimatedControl(longOne.get());
    // The clock goes on as before, but the view is off the list, so its count stays at 15.
    platform::MediaClock::shared().advance(0.5);
    EXPECT_EQ(longOne->steps, 15);
}

// A view that animates through its controller until it is stopped.
class FlingingView : public UIBaseView {
public:
    // Some views start animating as they are made, before anything owns them.
    explicit FlingingView(UIEditorInterface* editor, bool fromTheStart = false)
        : UIBaseView(CGRectMake(0, 0, 10, 10), nullptr, editor) {
        if (fromTheStart) startAnimation();
    }
    // Never ends by itself, so a view of this class can leave the list only by being stopped or
    // released, which is what the test is about.
    bool animate() override { return true; }
};

// What leaves the screen while it animates leaves the tick: a menu hidden, a dialog closed (with
// what animates inside it); and a view its owner lets go while it is still listed is dropped by
// the next tick, never stepped.
TEST_F(StartUpTest, WhatClosesOrGoesWhileItAnimatesLeavesTheTick) {
    TestController controller;
    StartUnitThenView(controller);
    SMenuLooks looks;
    looks.lineHeight = 20;
    auto menu = UIKWMenu::initWithTag(1, nullptr, &controller, looks, std::nullopt);
    menu->addMenuItem("One", 1);
    controller.showMenu(menu.get(), 1);
    menu->startAnimation();
    auto dialog = std::make_shared<UIDialogContainer>(CGRectMake(0, 0, 200, 100), nullptr, nullptr, SDialogLook{},
                                                      &controller, false);
    dialog->setDialogId("AboutDialog");
    auto list = UIBaseView::Create<FlingingView>(&controller);
    // The list goes inside the dialog and animates on its own account, so closing the dialog has
    // to reach its subviews and not just the dialog.
    dialog->addSubview(list);
    dialog->showDialogAtPoint(CGPointMake(10, 10));
    list->startAnimation();
    auto released = UIBaseView::Create<FlingingView>(&controller);
    released->startAnimation();
    auto made = UIBaseView::Create<FlingingView>(&controller, true);
    // The four are the menu, the list inside the dialog, and the two loose views. The view that
    // started in its own constructor is counted like the others.
    ASSERT_EQ(controller.animatedViews().size(), 4u);

    controller.hideMenu(menu.get());
    controller.closeDialog(dialog.get());
    EXPECT_FALSE(menu->getAnimating());
    EXPECT_FALSE(list->getAnimating());
    // The two loose views are left, in the order in which they were added; nothing has closed
    // them.
    EXPECT_EQ(controller.animatedViews(), (std::vector<UIView*>{released.get(), made.get()}));
    // Lets go of the views without stopping them first. The test holds the only owning pointers,
    // so both are destroyed here.
    released.reset();
    made.reset();
    // The list already reads empty before the clock moves, so views that are gone are not handed
    // out.
    EXPECT_TRUE(controller.animatedViews().empty());
    // A tenth of a second is three passes. They must get by without touching the two destroyed
    // views.
    platform::MediaClock::shared().advance(0.1);
    EXPECT_TRUE(controller.animatedViews().empty());
}

}  // namespace
