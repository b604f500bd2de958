// Skins over the real editor controller and an instrument unit of its own, through the probe:
// the fit rule that picks them, what the controller does with their controls, and what a switch
// of skins leaves of the registries. The other skin tests build a skin over the recording
// controller and stay apart from the editor.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/BaseViewController.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/uikit/UIColor.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIRoutingView.h"

namespace {

// The probe's editor as the controller's own class: these tests reach its undo steps, its
// editor lists, its timer and its skin switch.
BaseViewController* Editor(const CUiProbe& probe) { return static_cast<BaseViewController*>(probe.controller()); }

}  // namespace

namespace mrvipadautest {

using skintest::Walk;

class MrvIPadAUEditor : public skintest::ProbeEditorTest {};

// The editor itself: on an iPad with the metallic art it picks this skin at its design size,
// and turning the inert knobs of the arpeggiator dialog it opened changes nothing and records
// no step to undo.
TEST_F(MrvIPadAUEditor, TheEditorPicksItAndItsInertKnobsRecordNothing) {
    skintest::ExpectMetallicFit("MrvIPadAU", 0, {{1024, 335, true}, {1194, 354, false}},
                                {"{\"class\": \"UIRoutingView\"", "\"name\": \"_presetSearchTextbox\"",
                                 "\"class\": \"UIMultiview\", \"name\": null, \"frame\": [3, 71, 1017, 252]"});
    const std::string json = skintest::EditorDump(1024, 335, 1024, 768, true, [](CUiProbe& probe) {
        BaseViewController* editor = Editor(probe);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->getCurrentSkin()->name(), "MrvIPadAU");
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(probe.RunCommand("show ArpDialog 0 1", out, error)) << error;
        ASSERT_TRUE(probe.RunCommand("tick 1", out, error)) << error;
        std::vector<UIKnobControl*> knobs;
        UIDialogContainer* dialog = nullptr;
        Walk(*probe.root(), [&](UIView& v) {
            if (auto* d = dynamic_cast<UIDialogContainer*>(&v)) dialog = d;
        });
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(dialog->frame(), CGRectMake(0, 1, 1024, 320)));
        knobs = skintest::All<UIKnobControl>(*dialog);
        ASSERT_EQ(knobs.size(), 2u);
        const bool couldUndo = editor->commandManager().canUndo();
        for (UIKnobControl* knob : knobs) {
            knob->beginEdit();
            knob->setControlValue(0.25f);
            editor->onControlValueChanged(knob);
            knob->endEdit();
        }
        EXPECT_EQ(editor->commandManager().canUndo(), couldUndo);
    });
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPadAU\""), std::string::npos);
}

}  // namespace mrvipadautest

namespace mrvipadblueproau4test {

// The skin over the real editor controller and an instrument unit of its own, in a view of its
// design size: what the controller does with the skin's controls.
class MrvIPadBlueProAU4Editor : public testing::Test {
protected:
    void SetUp() override {
        Run("editor 1366 335 1366 1024");
        Run("drain");
        controller = Editor(probe);
        ASSERT_NE(controller, nullptr);
    }
    void Run(const std::string& command) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    CLivePresetInterface* Preset() const { return LivePresetInterface(controller->getPreset()); }
    // Parameters set from elsewhere, as the host sets them; the editor's next timer pass brings
    // the controls along.
    void Set(const std::vector<std::pair<const char*, float>>& values) {
        for (const auto& [tag, value] : values) {
            Preset()->SetParameterFloatValue(Index(tag), value, false);
            controller->synthParameterChanged(Index(tag));
        }
        controller->onTimer();
        Run("drain");
    }
    int Index(const char* tag) const { return Preset()->GetParameterIndex(tag); }
    float Value(const char* tag) const { return Preset()->GetParameterFloatValue(Index(tag)); }
    UIMultiview* Tabs(const char* name) const {
        return dynamic_cast<UIMultiview*>(controller->getViewWithName(name).get());
    }
    // The controls of a tag of a class, in the order they were made.
    template <typename T = UIBaseControl>
    std::vector<T*> Controls(const char* tag) const {
        std::vector<T*> found;
        if (const ParameterEditorList* list = controller->editorList(Index(tag))) {
            for (UIView* view : list->editors()) {
                if (auto* t = dynamic_cast<T*>(view)) found.push_back(t);
            }
        }
        return found;
    }
    // A tap at the centre of a view on screen, then the recognisers and the queue run.
    void Tap(UIView& view) {
        const CGRect frame = view.convertRect(view.bounds(), probe.root());
        Run("tap " + std::to_string(CGRectGetMidX(frame)) + " " + std::to_string(CGRectGetMidY(frame)));
        Run("tick 0.1");
        Run("drain");
    }
    // The header's arrow to the next page, tapped until the main tab view shows that page.
    void ShowPage(int page) {
        UIUpDownButton* next = nullptr;
        for (auto* button : Controls<UIUpDownButton>("CPAP")) {
            if (button->frame().origin.x > 150) next = button;
        }
        ASSERT_NE(next, nullptr);
        for (int i = 0; i < 6 && Tabs("_multiViewMain")->getSelectedIndex() != page; ++i) Tap(*next);
        ASSERT_EQ(Tabs("_multiViewMain")->getSelectedIndex(), page);
    }
    // The "FX" tab of the routing and effects place, tapped on page 1.
    void ShowRack() {
        ShowPage(1);
        UIMultiview* place = Tabs("_multiViewRoutingFxArp");
        ASSERT_NE(place, nullptr);
        for (const auto& view : place->superview()->subviews()) {
            auto* tab = dynamic_cast<UIGroupButton*>(view.get());
            if (tab != nullptr && tab->getButtonText() == "FX") Tap(*tab);
        }
        ASSERT_EQ(place->getSelectedIndex(), 1);
    }

    testsupport::TempFolder folder;
    CUiProbe probe{nullptr, folder.Path()};
    BaseViewController* controller = nullptr;
};

// Beginning to turn a control of a parameter the routing diagram shows brings the diagram
// forward; an effect's knob leaves the rack on screen.
TEST_F(MrvIPadBlueProAU4Editor, AnEditTheDiagramShowsBringsTheRoutingPageForward) {
    ShowRack();
    UIMultiview* place = Tabs("_multiViewRoutingFxArp");
    auto* mix = Controls<UIKnobControl>("ecam").at(0);
    mix->beginEdit();
    EXPECT_EQ(place->getSelectedIndex(), 1);
    mix->endEdit();
    // The oscillator's volume is not the diagram's; the filter's frequency is.
    auto* volume = Controls<UIKnobControl>("o1vl").at(0);
    volume->beginEdit();
    EXPECT_EQ(place->getSelectedIndex(), 1);
    volume->endEdit();
    auto* frequency = Controls<UIKnobControl>("f1cf").at(0);
    frequency->beginEdit();
    EXPECT_EQ(place->getSelectedIndex(), 0);
    frequency->endEdit();
}

// A slot's selector follows the bypass of the effect it holds, as the panel's switch does; an
// empty slot is never lit.
TEST_F(MrvIPadBlueProAU4Editor, ASelectorIsLitWhileItsEffectRuns) {
    Set({{"i1", 1}, {"i2", 0}, {"i3", 10}, {"dtbp", 0}, {"rvbp", 0}});
    auto* distortion = Controls<UIInsertDropdown>("i1").at(0);
    auto* empty = Controls<UIInsertDropdown>("i2").at(0);
    auto* reverb = Controls<UIInsertDropdown>("i3").at(0);
    EXPECT_TRUE(distortion->isActive());
    EXPECT_TRUE(reverb->isActive());
    EXPECT_FALSE(empty->isActive());
    struct Step {
        const char* tag;
        float value;
        bool distortion, reverb;
    };
    for (const Step& s : std::vector<Step>{
             {"dtbp", 1, false, true}, {"rvbp", 1, false, false}, {"dtbp", 0, true, false}, {"rvbp", 0, true, true}}) {
        SCOPED_TRACE(std::string(s.tag) + " " + std::to_string(s.value));
        Set({{s.tag, s.value}});
        EXPECT_EQ(distortion->isActive(), s.distortion);
        EXPECT_EQ(reverb->isActive(), s.reverb);
        EXPECT_FALSE(empty->isActive());
        // The panels' switches, lit at 0, show the same values.
        EXPECT_EQ(Controls<UITwoStateButton>("dtbp").at(0)->getControlValue(), s.distortion ? 0 : 1);
        EXPECT_EQ(Controls<UITwoStateButton>("rvbp").at(0)->getControlValue(), s.reverb ? 0 : 1);
    }
}

// Choosing for slot 2 the chorus that slot 5 holds empties slot 5, whose selector goes dark, and
// shows the chorus panel; an empty first slot shows the empty page.
TEST_F(MrvIPadBlueProAU4Editor, AnEffectChosenTwiceLeavesItsOtherSlotEmpty) {
    Set({{"i1", 0}, {"i2", 0}, {"i3", 0}, {"i4", 0}, {"i6", 0}, {"i5", 8}, {"chbp", 0}});
    ShowRack();
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_NE(effects, nullptr);
    auto* second = Controls<UIInsertDropdown>("i2").at(0);
    auto* fifth = Controls<UIInsertDropdown>("i5").at(0);
    EXPECT_TRUE(fifth->isActive());
    // What a choice from the selector's menu does.
    second->beginEdit();
    second->setControlValue(8);
    controller->onControlValueChanged(second);
    second->endEdit();
    effects->onButtonValueChanged(second);
    Run("drain");
    EXPECT_EQ(Value("i2"), 8);
    EXPECT_EQ(Value("i5"), 0);
    EXPECT_FALSE(fifth->isActive());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(effects->getSelectedIndex(), 8);
    // A tap on the empty first slot shows the empty page.
    Tap(*Controls<UIInsertDropdown>("i1").at(0));
    EXPECT_EQ(effects->getSelectedIndex(), 0);
}

// "Pre" and "Post" switch the distortion's equaliser pages and change nothing; the delay's
// "Pong" flips its parameter and keeps its text.
TEST_F(MrvIPadBlueProAU4Editor, TabsOfAPanelChangeNoParameterAndSwitchesFlipTheirs) {
    Set({{"i1", 1}, {"i2", 7}});
    ShowRack();
    Tap(*Controls<UIInsertDropdown>("i1").at(0));
    UIMultiview* eq = Tabs("_multiViewMVDISTEQ");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->getSelectedIndex(), 0);
    std::vector<UIGroupButton*> tabs;
    for (const auto& view : eq->superview()->subviews()) {
        if (auto* tab = dynamic_cast<UIGroupButton*>(view.get())) tabs.push_back(tab);
    }
    ASSERT_EQ(tabs.size(), 2u);
    const size_t steps = controller->commandManager().size();
    Tap(*tabs[1]);
    EXPECT_EQ(eq->getSelectedIndex(), 1);
    Tap(*tabs[0]);
    EXPECT_EQ(eq->getSelectedIndex(), 0);
    EXPECT_EQ(controller->commandManager().size(), steps);

    Tap(*Controls<UIInsertDropdown>("i2").at(0));
    EXPECT_EQ(Tabs("_multiViewEffects")->getSelectedIndex(), 7);
    auto* pong = Controls<UITwoStateButton>("ecpp").at(0);
    const float before = Value("ecpp");
    Tap(*pong);
    EXPECT_EQ(Value("ecpp"), before == 0 ? 1 : 0);
    Tap(*pong);
    EXPECT_EQ(Value("ecpp"), before);
}

// The arpeggiator panel's zoom button opens the arpeggiator dialog for the group "ar"; asked for
// again while it is open, the open one is shown and no second is built.
TEST_F(MrvIPadBlueProAU4Editor, TheZoomButtonOpensTheArpeggiatorDialogOnce) {
    ShowPage(1);
    UIView* zoom = nullptr;
    skintest::Walk(*probe.root(), [&](UIView& v) {
        if (std::string(v.className()) == "UIPopupDialogButton" && v.frame().size.width == 24) zoom = &v;
    });
    ASSERT_NE(zoom, nullptr);
    Tap(*zoom);
    Run("show ArpDialog 0 0");
    Run("tick 1");
    Run("drain");
    size_t dialogs = 0;
    skintest::Walk(*probe.root(), [&](UIView& v) {
        if (auto* dialog = dynamic_cast<UIDialogContainer*>(&v)) {
            ++dialogs;
            EXPECT_EQ(dialog->getDialogId(), "ArpDialog");
            EXPECT_FALSE(dialog->isModal());
        }
    });
    EXPECT_EQ(dialogs, 1u);
}

// The second envelopes' titles make their own sources current, 16 for the amplitude envelope
// and 18 for the modulation envelope, and each is drawn selected only while its source is.
TEST_F(MrvIPadBlueProAU4Editor, TheSecondEnvelopesTitlesSelectTheirOwnSources) {
    ShowPage(0);
    std::map<int, UIModulationSourceButton*> titles;
    for (const char* name : {"_multiViewAmpEnv", "_multiViewModEnv"}) {
        UIMultiview* tabs = Tabs(name);
        ASSERT_NE(tabs, nullptr) << name;
        tabs->setSelectedIndex(1);
        skintest::Walk(*tabs->getChildViews()[1], [&](UIView& v) {
            if (auto* title = dynamic_cast<UIModulationSourceButton*>(&v))
                titles[title->getModulationSourceIndex()] = title;
        });
    }
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_TRUE(titles.count(16) && titles.count(18));
    for (int source : {16, 18}) {
        SCOPED_TRACE(source);
        Tap(*titles[source]);
        EXPECT_EQ(controller->getModulationSourceIndex(), source);
        for (const auto& [other, title] : titles) EXPECT_EQ(title->inspectedImageFrame(), other == source ? 1 : 0);
    }
}

// A parameter changed while its page is hidden shows when the page comes; of the two buttons of
// the CC74 setting exactly one is lit, whichever was tapped last.
TEST_F(MrvIPadBlueProAU4Editor, HiddenPagesShowWhatChangedAndOneCC74ButtonIsLit) {
    ShowPage(5);
    Set({{"o2vl", 0.3f}});
    auto buttons = Controls<UIGroupButton>("CC74");
    ASSERT_EQ(buttons.size(), 2u);
    for (const char* text : {"Yes", "No", "Yes"}) {
        SCOPED_TRACE(text);
        for (auto* button : buttons) {
            if (button->getButtonText() == text) Tap(*button);
        }
        std::vector<UIGroupButton*> lit;
        for (auto* button : buttons) {
            if (button->isSelectedButton()) lit.push_back(button);
        }
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_EQ(lit[0]->getButtonText(), text);
    }
    ShowPage(0);
    Tabs("_multiViewOsc")->setSelectedIndex(1);
    auto knobs = Controls<UIKnobControl>("o2vl");
    ASSERT_FALSE(knobs.empty());
    EXPECT_NEAR(knobs[0]->getControlValue(), 0.3f, 1e-4f);
}

// The editor keeps the last skin of its list that fits the screen and of which the view shows
// nine tenths each way: 1229 of 1366 and 301 of 335; from 543 points high the next one fits.
}  // namespace mrvipadblueproau4test

namespace mrvipadproau7test {

// The editor empties its registries when it changes skins: the tall editor's keyboard looks
// do not outlive it, nor the short one's record button.
TEST(MrvIPadProAU7Editor, SwitchingMetallicEditorsLeavesNoLooksOfTheOther) {
    skintest::EditorDump(1194, 710, 1194, 834, true, [](CUiProbe& probe) {
        BaseViewController* editor = Editor(probe);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getCurrentSkin()->name(), "MrvIPadProAU7");
        EXPECT_TRUE(editor->getLook("color", "PianoKeyPressed").has_value());
        // Shown at once; a layout pass would choose again for the view's size.
        editor->setCurrentSkinIndex(2);
        EXPECT_EQ(editor->getCurrentSkin()->name(), "MrvIPadProAU6");
        EXPECT_FALSE(editor->getLook("color", "PianoKeyPressed").has_value());
        EXPECT_TRUE(editor->getLook("image", "btn_arp_rec").has_value());
        editor->setCurrentSkinIndex(3);
        EXPECT_EQ(editor->getCurrentSkin()->name(), "MrvIPadProAU7");
        EXPECT_FALSE(editor->getLook("image", "btn_arp_rec").has_value());
        double r = 0, g = 0, b = 0, a = 0;
        std::any look = editor->getLook("color", "DialogBackColor");
        ASSERT_TRUE(look.has_value());
        ASSERT_TRUE(std::any_cast<UIColorPtr>(look)->getRed(&r, &g, &b, &a));
        EXPECT_DOUBLE_EQ(r, 74 / 255.0);
    });
}

}  // namespace mrvipadproau7test
