// The instrument unit's blue editor for wide, short iPad views: its identity and its registrations
// exactly as named, what it takes over from the tall editor's same-named entries, the root with the
// main tab view of six pages and the header strip, the page command that the selector and its
// arrows share, the dialogs it does not know, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIRoutingView.h"

extern const char kMrvIPadBlueProAU4Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueproau4test {

using skintest::SkinController;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadBlueProAU4", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadBlueProAU4", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadBlueProAU4", "style");

class MrvIPadBlueProAU4Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU4Test() : SkinFixture("MrvIPadBlueProAU4") {}
    // The controls bound to a tag, in the order they were made.
    std::vector<UIBaseControl*> Editors(const char* tag) const {
        std::vector<UIBaseControl*> found;
        for (UIView* view : controller->lists[Index(tag)].editors())
            found.push_back(dynamic_cast<UIBaseControl*>(view));
        return found;
    }
    // A parameter changed from elsewhere: every control of it follows.
    void SetFromElsewhere(const char* tag, float value) {
        preset->SetParameterFloatValue(Index(tag), value, false);
        controller->lists[Index(tag)].setValue(Index(tag), value, nullptr, false);
    }
    // The controls of the page command in the header, or on the pages, in the order added.
    std::vector<UIBaseControl*> PageControls(bool header = true) const {
        std::vector<UIBaseControl*> found;
        for (auto* control : skintest::All<UIBaseControl>(*root)) {
            const bool inHeader = control->superview() == root->subviews()[1].get();
            if (control->getControlTag() == Index("CPAP") && inHeader == header) found.push_back(control);
        }
        return found;
    }
};

TEST_F(MrvIPadBlueProAU4Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadBlueProAU4", 1366, 335, {false, true, false});
    // Making the skin builds and registers nothing; its view does.
    EXPECT_TRUE(controller->registry.empty());
    EXPECT_TRUE(controller->named.empty());
    Build();
    ASSERT_EQ(kColors.size(), 56u);
    ASSERT_EQ(kImages.size(), 41u);
    ASSERT_EQ(kStyles.size(), 58u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // Blanks and case are part of a name; the tall editor's names this one does not register
    // find nothing.
    skintest::ExpectLookups(*controller, {{"style", "BypassRec New Copy", true},
                                          {"style", "BypassRec", false},
                                          {"style", "ComboboxGray New Copy", true},
                                          {"style", "ComboboxGray", false},
                                          {"style", "ButtonOn2Bold", true},
                                          {"style", "DialogLabelSmall", true},
                                          {"style", "ParameterSml", false},
                                          {"style", "Osc View", true},
                                          {"style", "osc view", false},
                                          {"image", "btn_led", true},
                                          {"image", "2_btn_led", false},
                                          {"image", "2_btn_lfo_1", true},
                                          {"image", "btn_lfo_1", false},
                                          {"color", "SkinBankColor", true},
                                          {"color", "skinbankcolor", false}});
    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "ParameterCenter"), Look<UIStyle>("style", "ParameterLabel"));
    EXPECT_NE(Look<UIStyle>("style", "PresetMenuOff"), Look<UIStyle>("style", "PresetMenuOn"));

    // Strips registered under a name that is not their file's, and the frames each is cut into.
    struct Strip {
        const char *name, *file;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"2_white303_32", "2_white303_32.png", 127},
                                             {"2_vumeter", "2_vumeter.png", 13},
                                             {"2_knob_big", "2_knob_big.png", 128},
                                             {"btn_led", "2_btn_led.png", 2},
                                             {"btndrag", "btndrag.png", 2},
                                             {"2_bg_au4", "2_bg_au4.png", 1},
                                             {"2_bg_au4a", "2_bg_au4a.png", 1},
                                             {"2_bg_au4b", "2_bg_au4b.png", 1},
                                             {"2_bg_browser_au4", "2_bg_browser_au4.png", 1},
                                             {"2_slider_knob", "2_slider_knob.png", 1},
                                             {"zoom", "zoom.png", 1}}) {
        ExpectStrip(s.name, s.file, s.frames);
    }
}

// Coming from the tall editor, a name both register with other values is this skin's after the
// switch; colours keep their components as n / 255.
TEST_F(MrvIPadBlueProAU4Test, ItsEntriesReplaceTheTallEditorsSameNamedOnes) {
    std::unique_ptr<UISkin> tall = CreateSkin("MrvIPadBlueProAU3", controller.get());
    ASSERT_NE(tall, nullptr);
    std::string error;
    ASSERT_NE(tall->createView(error), nullptr) << error;
    const auto parameter = Look<UIStyle>("style", "Parameter");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(Look<UIImageStripLook>("image", "btndrag")->image, UIImage::imageNamed("2_btndrag.png"));
    Build();
    EXPECT_NE(Look<UIStyle>("style", "Parameter"), parameter);
    EXPECT_EQ(Look<UIImageStripLook>("image", "btndrag")->image, UIImage::imageNamed("btndrag.png"));
    struct Colour {
        const char* name;
        int r, g, b, a;
    };
    for (const Colour& c : std::vector<Colour>{{"WaveformBackColor", 65, 66, 67, 255},
                                               {"WaveformGridColor", 169, 169, 169, 32},
                                               {"WaveformLineColor2", 255, 180, 80, 75},
                                               {"SpectrumFrameColor", 220, 220, 220, 255},
                                               {"VocoderDisplayFrameColor", 220, 220, 220, 255},
                                               {"SkinBankColor", 220, 220, 220, 255}}) {
        ExpectColour(c.name, c.r, c.g, c.b, c.a);
    }
}

// The root holds the main tab view under the header; each tab view shows its first page.
TEST_F(MrvIPadBlueProAU4Test, TheRootTheMainTabViewAndTheHeader) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1366, 335)));
    ASSERT_EQ(root->subviews().size(), 2u);
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(root->subviews()[0].get(), main);
    EXPECT_TRUE(CGRectEqualToRect(root->subviews()[1]->frame(), CGRectMake(0, 0, 1366, 71)));
    EXPECT_TRUE(CGRectEqualToRect(main->frame(), CGRectMake(0, 72, 1358, 260)));
    const std::vector<CGRect> pages = {CGRectMake(0, 0, 1366, 260), CGRectMake(0, 0, 1366, 260),
                                       CGRectMake(5, 0, 1350, 260), CGRectMake(5, 0, 1350, 260),
                                       CGRectMake(5, 0, 1350, 260), CGRectMake(5, 0, 1358, 260)};
    ASSERT_EQ(main->getChildViews().size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(CGRectEqualToRect(main->getChildViews()[i]->frame(), pages[i])) << "page " << i;
    }
    EXPECT_EQ(main->getSelectedIndex(), 0);
    UIMultiview* header = Tabs("_multiViewHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(540, 10, 210, 50)));
    ASSERT_EQ(header->getChildViews().size(), 2u);
    for (const auto& page : header->getChildViews()) {
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 210, 50)));
    }
    EXPECT_EQ(header->getSelectedIndex(), 0);
    struct Named {
        const char* name;
        CGRect frame;
    };
    for (const Named& n : std::vector<Named>{{"_presetNameDropdown", CGRectMake(5, 1, 200, 22)},
                                             {"_cpuLabel", CGRectMake(0, 26, 90, 19)},
                                             {"_voicesLabel", CGRectMake(108, 26, 90, 19)},
                                             {"_tooltipParameterName", CGRectMake(4, 2, 180, 20)},
                                             {"_tooltipParameterValue", CGRectMake(4, 24, 180, 20)},
                                             {"_undoButton", CGRectMake(435, 7, 64, 30)},
                                             {"_redoButton", CGRectMake(435, 37, 64, 30)},
                                             {"_saveButton", CGRectMake(800, 7, 64, 30)},
                                             {"_volumeMeterLeft", CGRectMake(1232, 7, 16, 55)},
                                             {"_volumeMeterRight", CGRectMake(1251, 7, 16, 55)}}) {
        const UIViewPtr view = controller->getViewWithName(n.name);
        ASSERT_NE(view, nullptr) << n.name;
        EXPECT_TRUE(CGRectEqualToRect(view->frame(), n.frame)) << n.name;
    }
}

// The selector and its two arrows share the page command: an arrow steps it and wraps between
// the first page and the last, and the selector brings the main tab view along.
TEST_F(MrvIPadBlueProAU4Test, ThePageArrowsWrapAndTheSelectorFollows) {
    Build();
    Show();
    const std::vector<UIBaseControl*> controls = PageControls();
    ASSERT_EQ(controls.size(), 3u);
    auto* selector = dynamic_cast<UIDropdown*>(controls[0]);
    auto* previous = dynamic_cast<UIUpDownButton*>(controls[1]);
    auto* next = dynamic_cast<UIUpDownButton*>(controls[2]);
    ASSERT_TRUE(selector && previous && next);
    EXPECT_EQ(previous->getMaxValue(), 5);
    UIMultiview* main = Tabs("_multiViewMain");
    struct Step {
        UIView* arrow;
        int page;
    };
    for (const Step& s : std::vector<Step>{{previous, 5}, {previous, 4}, {next, 5}, {next, 0}, {next, 1}}) {
        TapView(*s.arrow);
        EXPECT_EQ(selector->getControlValue(), s.page);
        EXPECT_EQ(main->getSelectedIndex(), s.page);
    }
}

// A swipe slides the neighbouring page in, past either end to the other, and the selector follows
// it; while a control is being edited a swipe does nothing.
TEST_F(MrvIPadBlueProAU4Test, SwipesWrapAndWaitForAnEdit) {
    Build();
    Show();
    UIMultiview* main = Tabs("_multiViewMain");
    UIBaseControl* selector = PageControls()[0];
    auto slide = [&](bool left) {
        left ? main->swipeLeftAction() : main->swipeRightAction();
        for (int step = 0; step < 20 && main->getAnimating(); ++step) {
            Tick(0.1);
            main->animate();
        }
        DispatchQueue::main().drain();
    };
    slide(false);
    EXPECT_EQ(main->getSelectedIndex(), 5);
    EXPECT_EQ(selector->getControlValue(), 5);
    slide(true);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    EXPECT_EQ(selector->getControlValue(), 0);
    controller->beginEdit(selector);
    slide(true);
    EXPECT_FALSE(main->getAnimating());
    EXPECT_EQ(main->getSelectedIndex(), 0);
    controller->endEdit(selector);
}

// Every tag of the rows, blocks expanded, names a parameter or a command.
TEST_F(MrvIPadBlueProAU4Test, EveryTagTheSkinBindsResolves) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueProAU4Rows, error)) << error;
    int tags = 0;
    std::function<void(const std::vector<SViewRow>&)> check = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            if (const std::string* tag = row.arg("tag"); tag != nullptr && !tag->empty()) {
                ++tags;
                EXPECT_GE(preset->GetParameterIndex(tag->c_str()), 0) << *tag << " at " << row.where();
            }
            check(row.children);
        }
    };
    check(rows.Rows());
    EXPECT_GT(tags, 0);
}

// The four dialogs are found by their exact names alone, each built anew, modal as asked and
// placed nowhere; every other name gives nil.
TEST_F(MrvIPadBlueProAU4Test, OnlyItsFourDialogsAreBuiltEachAnew) {
    Build();
    for (const char* name :
         {"browserdialog", "BROWSERDIALOG", "KeyboardDialog", "SettingsDialog", "", "arpDialog", "FileDialog "}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
    for (const char* name : {"ArpDialog", "FileDialog", "BrowserDialog", "MIDIBanksDialog"}) {
        std::string error;
        const auto first = skin->createDialog(name, nullptr, false, error);
        ASSERT_NE(first, nullptr) << name << ": " << error;
        const auto second = skin->createDialog(name, nullptr, true, error);
        ASSERT_NE(second, nullptr) << name << ": " << error;
        EXPECT_NE(first, second) << name;
        EXPECT_FALSE(first->isModal()) << name;
        EXPECT_TRUE(second->isModal()) << name;
        EXPECT_EQ(first->superview(), nullptr) << name;
    }
}

// Page 0: every tab view starts on its first page with its "1" button lit; the tab buttons switch
// only their own tab view, change no parameter, and the second page of a kind binds its own
// group and slots.
TEST_F(MrvIPadBlueProAU4Test, TheFirstPagesTabViewsSwitchApartAndBindTheirOwnGroups) {
    Build();
    Show();
    struct Tab {
        const char* name;
        CGRect frame;
    };
    const std::vector<Tab> tabViews = {{"_multiViewModEnv", CGRectMake(1087, 1, 268, 260)},
                                       {"_multiViewAmpEnv", CGRectMake(815, 1, 268, 256)},
                                       {"_multiViewFilter", CGRectMake(473, 1, 340, 260)},
                                       {"_multiViewOsc", CGRectMake(0, 0, 468, 260)}};
    UIView* page = Tabs("_multiViewMain")->getChildViews()[0].get();
    for (size_t i = 0; i < tabViews.size(); ++i) {
        UIMultiview* tabs = Tabs(tabViews[i].name);
        ASSERT_NE(tabs, nullptr) << tabViews[i].name;
        EXPECT_EQ(page->subviews()[i].get(), tabs) << tabViews[i].name;
        EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), tabViews[i].frame)) << tabViews[i].name;
        EXPECT_EQ(tabs->getSelectedIndex(), 0) << tabViews[i].name;
    }
    // The eight tab buttons follow the tab views: OSC1, OSC2, FILT1, FILT2, then the envelopes'.
    std::vector<UIGroupButton*> buttons;
    for (size_t i = tabViews.size(); i < page->subviews().size(); ++i) {
        buttons.push_back(dynamic_cast<UIGroupButton*>(page->subviews()[i].get()));
    }
    ASSERT_EQ(buttons.size(), 8u);
    const std::vector<std::string> texts = {"OSC1", "OSC2", "FILT1", "FILT2", "1", "2", "1", "2"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_NE(buttons[i], nullptr);
        EXPECT_EQ(buttons[i]->getButtonText(), texts[i]);
        EXPECT_EQ(buttons[i]->getControlValue() == buttons[i]->getButtonValue(), i % 2 == 0) << texts[i];
    }
    TapView(*buttons[1]);
    EXPECT_EQ(Tabs("_multiViewOsc")->getSelectedIndex(), 1);
    EXPECT_EQ(Tabs("_multiViewFilter")->getSelectedIndex(), 0);
    TapView(*buttons[1]);
    EXPECT_EQ(Tabs("_multiViewOsc")->getSelectedIndex(), 1);
    TapView(*buttons[7]);
    EXPECT_EQ(Tabs("_multiViewAmpEnv")->getSelectedIndex(), 1);
    EXPECT_EQ(Tabs("_multiViewModEnv")->getSelectedIndex(), 0);
    TapView(*buttons[6]);
    EXPECT_EQ(Tabs("_multiViewAmpEnv")->getSelectedIndex(), 0);

    // Each page of a kind holds its own group's controls and slots.
    struct Bound {
        const char* tab;
        size_t page;
        std::vector<const char*> tags;
    };
    for (const Bound& b : std::vector<Bound>{{"_multiViewOsc", 0, {"o1vl", "o1bp", "MMAA"}},
                                             {"_multiViewOsc", 1, {"o2vl", "o2bp", "MMAB"}},
                                             {"_multiViewFilter", 0, {"f1cf", "MMA6", "MMS6", "MMA4", "MMS4"}},
                                             {"_multiViewFilter", 1, {"f2cf", "MMA7", "MMS7", "MMA5", "MMS5"}},
                                             {"_multiViewAmpEnv", 0, {"e1at", "e1os", "MMA0"}},
                                             {"_multiViewAmpEnv", 1, {"e2at", "e2os", "MMA1"}},
                                             {"_multiViewModEnv", 0, {"e3at", "e3os", "MMA2"}},
                                             {"_multiViewModEnv", 1, {"e4at", "e4os", "MMA3"}}}) {
        UIView* shown = Tabs(b.tab)->getChildViews()[b.page].get();
        for (const char* tag : b.tags) {
            const auto controls = Editors(tag);
            ASSERT_FALSE(controls.empty()) << tag;
            for (UIBaseControl* control : controls) {
                if (dynamic_cast<UIRoutingView*>(control) != nullptr) continue;
                EXPECT_EQ(control->superview(), shown) << tag;
            }
        }
    }
    // The modules' LEDs are lit while their module runs, at 0; the one-shot LED is on at 1.
    for (const char* tag : {"o1bp", "o2bp", "f1bp", "f2bp"}) {
        auto* led = dynamic_cast<UITwoStateButton*>(Editors(tag).at(0));
        ASSERT_NE(led, nullptr) << tag;
        EXPECT_EQ(led->getOffValue(), 1) << tag;
        EXPECT_EQ(led->getOnValue(), 0) << tag;
    }
    auto* oneShot = dynamic_cast<UITwoStateButton*>(Editors("e3os").at(0));
    ASSERT_NE(oneShot, nullptr);
    EXPECT_EQ(oneShot->getOnValue(), 1);
}

// A filter's two buttons of a row are a radio pair on its slot's source; the other filter's slot
// keeps its own, and a source of neither value lights neither.
TEST_F(MrvIPadBlueProAU4Test, AFiltersSourceButtonsSetOnlyItsOwnSlot) {
    Build();
    Show();
    TapView(*Tabs("_multiViewMain")->getChildViews()[0]->subviews()[7]);  // FILT2
    ASSERT_EQ(Tabs("_multiViewFilter")->getSelectedIndex(), 1);
    SetFromElsewhere("MMS6", 13);
    SetFromElsewhere("MMS7", 13);
    std::vector<UIGroupButton*> second;
    for (UIBaseControl* control : Editors("MMS7")) second.push_back(dynamic_cast<UIGroupButton*>(control));
    ASSERT_EQ(second.size(), 2u);
    UIGroupButton* two = second[0]->getButtonValue() == 14 ? second[0] : second[1];
    TapView(*two);
    for (UIGroupButton* button : second) EXPECT_EQ(button->getControlValue(), 14);
    for (UIBaseControl* control : Editors("MMS6")) EXPECT_EQ(control->getControlValue(), 13);
    SetFromElsewhere("MMS7", 3);
    for (UIGroupButton* button : second) EXPECT_NE(button->getControlValue(), button->getButtonValue());
}

// In every envelope page the one-shot label and its LED overlap: the amp envelopes draw the label
// over the LED, the mod envelopes the LED over the label.
TEST_F(MrvIPadBlueProAU4Test, TheOneShotLabelAndLedStackAsTheirPagesAddThem) {
    Build();
    for (const char* tag : {"e1os", "e2os", "e3os", "e4os"}) {
        SCOPED_TRACE(tag);
        UIView* led = Editors(tag).at(0);
        const auto& siblings = led->superview()->subviews();
        size_t ledAt = 0, labelAt = 0;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == led) ledAt = i;
            auto* label = dynamic_cast<UILabelControl*>(siblings[i].get());
            if (label != nullptr && label->getText() == "One Shot") labelAt = i;
        }
        const bool amp = tag[1] == '1' || tag[1] == '2';
        EXPECT_EQ(labelAt > ledAt, amp);
        EXPECT_TRUE(CGRectIntersectsRect(led->frame(), siblings[labelAt]->frame()));
    }
}

// The matrix pages: six panels each of two slots under the title, whose two buttons set the page
// command from either page; panel 04's "Via" stands a point lower.
TEST_F(MrvIPadBlueProAU4Test, TheMatrixPagesHoldTheirSlotsAndSwitchByThePageCommand) {
    Build();
    Show();
    UIMultiview* main = Tabs("_multiViewMain");
    const std::string slots = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n + 1);
        UIView* page = main->getChildViews()[n < 6 ? 2 : 3].get();
        UIView* panel = page->subviews()[n % 6].get();
        EXPECT_TRUE(CGRectEqualToRect(panel->frame(), CGRectMake(15 + 223 * static_cast<double>(n % 6), 52, 210, 190)));
        const std::string first(1, slots[2 * n]), second(1, slots[2 * n + 1]);
        for (const std::string& tag : {"MMS" + first, "MMX" + first, "MMA" + first, "MMP" + first, "MMT" + first,
                                       "MMA" + second, "MMP" + second, "MMT" + second}) {
            ASSERT_EQ(Editors(tag.c_str()).size(), 1u) << tag;
            EXPECT_EQ(Editors(tag.c_str())[0]->superview(), panel) << tag;
        }
        EXPECT_TRUE(Editors(("MMS" + second).c_str()).empty());
        for (const auto& view : panel->subviews()) {
            auto* label = dynamic_cast<UILabelControl*>(view.get());
            if (label != nullptr && label->getText() == "Via") {
                EXPECT_EQ(label->frame().origin.y, n == 3 ? 51 : 50);
            }
        }
    }
    std::vector<UIBaseControl*> buttons = PageControls(false);
    ASSERT_EQ(buttons.size(), 4u);  // "01-06" and "07-12" on each page
    UIBaseControl* selector = PageControls()[0];
    main->setSelectedIndex(3);
    selector->setControlValue(3);
    TapView(*buttons[2]);
    EXPECT_EQ(main->getSelectedIndex(), 2);
    EXPECT_EQ(selector->getControlValue(), 2);
    TapView(*buttons[1]);
    EXPECT_EQ(main->getSelectedIndex(), 3);
    for (UIBaseControl* button : buttons) EXPECT_EQ(button->getControlValue(), 3);
    TapView(*buttons[3]);
    EXPECT_EQ(main->getSelectedIndex(), 3);
}

// The preset information page names its boxes and lists for the controller: the description
// alone takes several lines; the settings page binds every row to its own setting, the
// arpeggiator's MIDI output and beat sync among them.
TEST_F(MrvIPadBlueProAU4Test, TheInformationAndSettingsPagesBindTheirOwnSettings) {
    Build();
    for (const char* name : {"_authorNameTextbox", "_bankNameTextbox", "_companyNameTextbox"}) {
        auto* box = dynamic_cast<UITextboxControl*>(controller->getViewWithName(name).get());
        ASSERT_NE(box, nullptr) << name;
        EXPECT_FALSE(box->isMultiline()) << name;
    }
    auto* description = dynamic_cast<UITextboxControl*>(controller->getViewWithName("_presetDescriptionTextbox").get());
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->isMultiline());
    EXPECT_STREQ(controller->getViewWithName("_instrumentTypeListbox")->className(), "UITreeView");
    for (const char* name : {"_attributesListbox", "_stylesListbox"}) {
        EXPECT_STREQ(controller->getViewWithName(name)->className(), "UIListbox") << name;
    }
    // One control a setting on the settings page; the tuning's root note and keyboard mapping
    // are not shown twice.
    UIView* settings = Tabs("_multiViewMain")->getChildViews()[5].get();
    for (const char* tag : {"pbup", "pbdn", "GPBU", "GPBD", "ovrs", "GEQL", "ebsz", "GEBS", "GNVC", "pfmo", "pnoi",
                            "KMLG", "GA4F", "GSRN", "PSCL", "GSCL", "skbm", "GSKM", "MICN", "MIDO", "ARSN", "GCCT"}) {
        const auto controls = Editors(tag);
        ASSERT_EQ(controls.size(), 1u) << tag;
        EXPECT_EQ(controls[0]->superview()->superview(), settings) << tag;
    }
    EXPECT_EQ(Editors("MIDO")[0]->frame().origin.y, 74);
    EXPECT_EQ(Editors("ARSN")[0]->frame().origin.y, 104);
    EXPECT_NE(Editors("PSCL")[0], Editors("GSCL")[0]);
    std::vector<UIGroupButton*> cc74;
    for (UIBaseControl* control : Editors("CC74")) cc74.push_back(dynamic_cast<UIGroupButton*>(control));
    ASSERT_EQ(cc74.size(), 2u);
    EXPECT_EQ(cc74[0]->getButtonText(), "No");
    EXPECT_EQ(cc74[0]->getButtonValue(), 0);
    EXPECT_EQ(cc74[1]->getButtonText(), "Yes");
    EXPECT_EQ(cc74[1]->getButtonValue(), 1);
}

// What the rows state for the lists and grids: several selections on the information page, one
// in the browser's filters, its bank list alone unsorted; sixteen steps on the panel's grid and
// thirty-two in the dialog's.
TEST_F(MrvIPadBlueProAU4Test, TheListsAndGridsTakeTheirArgumentsAsWritten) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueProAU4Rows, error)) << error;
    std::map<std::string, const SViewRow*> byTag;
    std::vector<const SViewRow*> grids;
    std::function<void(const std::vector<SViewRow>&)> walk = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            if (const std::string* tag = row.arg("tag"); tag != nullptr) byTag[*tag] = &row;
            if (row.word == "UIArpeggiatorView") grids.push_back(&row);
            walk(row.children);
        }
    };
    walk(rows.Rows());
    struct List {
        const char *tag, *multiple, *sorted;
    };
    for (const List& l : std::vector<List>{{"PCAT", "YES", "NO"},
                                           {"PATT", "YES", "YES"},
                                           {"PSTY", "YES", "YES"},
                                           {"PBCF", "NO", "YES"},
                                           {"PBTF", "NO", "YES"},
                                           {"PBSF", "NO", "YES"},
                                           {"PBAF", "NO", "YES"},
                                           {"PBBF", "NO", "NO"}}) {
        ASSERT_TRUE(byTag.count(l.tag)) << l.tag;
        const SViewRow& row = *byTag[l.tag];
        EXPECT_EQ(*row.arg("multiple"), l.multiple) << l.tag;
        EXPECT_EQ(*row.arg("sorted"), l.sorted) << l.tag;
        EXPECT_EQ(*row.arg("scrollbarWidth"), "22") << l.tag;
    }
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(*grids[0]->arg("stepsPerPage"), "16");
    EXPECT_EQ(*grids[0]->arg("textWidth"), "50");
    EXPECT_EQ(*grids[1]->arg("stepsPerPage"), "32");
    EXPECT_EQ(*grids[1]->arg("textWidth"), "60");
}

// The dialogs' trees: the arpeggiator's twenty views with its preset menu on the group "ar"
// whatever group it is opened with, closed by its box and no swipe; the browser's seven named
// lists and boxes; the MIDI banks' three; the file dialog's Save in line with the others.
TEST_F(MrvIPadBlueProAU4Test, TheDialogsHoldTheirViewsAndNames) {
    Build();
    std::string error;
    const auto arp = skin->createDialog("ArpDialog", preset->GetChunkInstance("o1"), false, error);
    ASSERT_NE(arp, nullptr) << error;
    EXPECT_TRUE(CGRectEqualToRect(arp->frame(), CGRectMake(0, 0, 1366, 335)));
    EXPECT_EQ(arp->subviews().size(), 20u);
    std::vector<UIPresetEditButton*> edits;
    skintest::Walk(*arp, [&](UIView& v) {
        if (auto* edit = dynamic_cast<UIPresetEditButton*>(&v)) edits.push_back(edit);
    });
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0]->getParameterGroup(), preset->GetChunkInstance("ar"));
    EXPECT_TRUE(CGRectEqualToRect(edits[0]->frame(), CGRectMake(1310, 5, 22, 20)));

    struct Named {
        const char *dialog, *name, *className;
        CGRect frame;
    };
    for (const Named& n : std::vector<Named>{
             {"BrowserDialog", "_presetSearchTextbox", "UITextboxControl", CGRectMake(1158, 34, 101, 24)},
             {"BrowserDialog", "_instrumentTypeFilterListbox", "UITreeView", CGRectMake(10, 61, 200, 265)},
             {"BrowserDialog", "_attributeFilterListbox", "UIListbox", CGRectMake(225, 61, 200, 265)},
             {"BrowserDialog", "_styleFilterListbox", "UIListbox", CGRectMake(439, 61, 200, 265)},
             {"BrowserDialog", "_authorNameFilterListbox", "UIListbox", CGRectMake(653, 61, 200, 265)},
             {"BrowserDialog", "_bankNameFilterListbox", "UIListbox", CGRectMake(868, 61, 230, 265)},
             {"BrowserDialog", "_presetsListbox", "UIPresetListbox", CGRectMake(1113, 61, 246, 265)},
             {"MIDIBanksDialog", "_midiBanksListbox", "UIListbox", CGRectMake(7, 51, 300, 200)},
             {"MIDIBanksDialog", "_midiProgramsListbox", "UIListbox", CGRectMake(369, 51, 300, 200)},
             {"MIDIBanksDialog", "_midiBankNameTextbox", "UITextboxControl", CGRectMake(101, 1, 180, 20)},
             {"FileDialog", "_fileNameTextbox", "UITextboxControl", CGRectMake(99, 233, 250, 24)}}) {
        SCOPED_TRACE(std::string(n.dialog) + " " + n.name);
        const auto dialog = skin->createDialog(n.dialog, nullptr, false, error);
        ASSERT_NE(dialog, nullptr) << error;
        const UIViewPtr view = controller->getViewWithName(n.name);
        ASSERT_NE(view, nullptr);
        EXPECT_STREQ(view->className(), n.className);
        EXPECT_TRUE(CGRectEqualToRect(view->frame(), n.frame));
    }
    const auto browser = skin->createDialog("BrowserDialog", nullptr, false, error);
    EXPECT_EQ(browser->getDialogTitle(), "PRESET BROWSER");
    EXPECT_EQ(browser->subviews().size(), 18u);
    const auto banks = skin->createDialog("MIDIBanksDialog", nullptr, true, error);
    EXPECT_TRUE(CGRectEqualToRect(banks->frame(), CGRectMake(0, 0, 700, 300)));
    const auto file = skin->createDialog("FileDialog", nullptr, true, error);
    bool save = false;
    skintest::Walk(*file, [&](UIView& v) {
        auto* button = dynamic_cast<UIBaseControl*>(&v);
        if (button != nullptr && button->getControlTag() == Index("FDAB")) {
            save = true;
            EXPECT_TRUE(CGRectEqualToRect(v.frame(), CGRectMake(362, 235, 72, 24)));
        }
    });
    EXPECT_TRUE(save);
}

// Page 1 shares one place between the routing diagram and the effect rack: "ROUTING" shows the
// diagram first, "FX" the six insert slots beside the effects tab view.
TEST_F(MrvIPadBlueProAU4Test, TheRoutingDiagramAndTheEffectRackShareOnePlace) {
    Build();
    Show();
    Tabs("_multiViewMain")->setSelectedIndex(1);
    UIMultiview* place = Tabs("_multiViewRoutingFxArp");
    ASSERT_NE(place, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(place->frame(), CGRectMake(0, 33, 536, 225)));
    EXPECT_TRUE(CGRectEqualToRect(place->superview()->frame(), CGRectMake(260, 1, 536, 260)));
    ASSERT_EQ(place->getChildViews().size(), 2u);
    EXPECT_EQ(place->getSelectedIndex(), 0);
    auto* routing = dynamic_cast<UIRoutingView*>(controller->getViewWithName("_routingView").get());
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(routing->superview(), place->getChildViews()[0].get());
    EXPECT_TRUE(CGRectEqualToRect(routing->frame(), CGRectMake(12, 13, 510, 200)));
    // No switch of the whole effect section, no filter-structure dropdown: the diagram alone
    // edits the structure.
    EXPECT_TRUE(Editors("fxbp").empty());
    ASSERT_EQ(Editors("vfst").size(), 1u);
    EXPECT_EQ(Editors("vfst")[0], routing);

    std::vector<UIGroupButton*> tabs;
    for (const auto& view : place->superview()->subviews()) {
        if (auto* tab = dynamic_cast<UIGroupButton*>(view.get())) tabs.push_back(tab);
    }
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]->getButtonText(), "ROUTING");
    EXPECT_EQ(tabs[1]->getButtonText(), "FX");
    TapView(*tabs[1]);
    EXPECT_EQ(place->getSelectedIndex(), 1);
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->superview(), place->getChildViews()[1].get());
    EXPECT_TRUE(CGRectEqualToRect(effects->frame(), CGRectMake(149, 27, 360, 170)));
    const std::vector<CGRect> slots = {CGRectMake(24, 27, 100, 25),  CGRectMake(24, 56, 100, 25),
                                       CGRectMake(24, 86, 100, 25),  CGRectMake(24, 115, 100, 25),
                                       CGRectMake(24, 145, 100, 25), CGRectMake(23, 175, 100, 25)};
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string tag = "i" + std::to_string(i + 1);
        const auto selectors = Editors(tag.c_str());
        ASSERT_EQ(selectors.size(), 1u) << tag;
        EXPECT_NE(dynamic_cast<UIInsertDropdown*>(selectors[0]), nullptr) << tag;
        EXPECT_EQ(selectors[0]->superview(), place->getChildViews()[1].get()) << tag;
        EXPECT_TRUE(CGRectEqualToRect(selectors[0]->frame(), slots[i])) << tag;
    }
    TapView(*tabs[0]);
    EXPECT_EQ(place->getSelectedIndex(), 0);
}

// The rack opens on the page of the effect in the first slot: each page of 360 by 170 carries
// its title, the bypass switch lit at 0 and the group's preset button at the title row's end;
// the empty slot's page has one label that draws nothing.
TEST_F(MrvIPadBlueProAU4Test, TheFirstSlotChoosesTheEffectPage) {
    struct Case {
        float effect;
        const char *title, *group, *bypass;
    };
    const std::vector<Case> cases = {
        {0, nullptr, nullptr, nullptr}, {1, "DISTORTION", "dt", "dtbp"}, {2, "LO-FI", "lf", "lfbp"},
        {3, "ENSEMBLE", "en", "enbp"},  {4, "PHASER", "ph", "phbp"},     {5, "EQAULIZER", "eq", "eqbp"},
        {6, "VOCODER", "vo", "vobp"},   {7, "DELAY", "ec", "ecbp"},      {8, "CHORUS", "ch", "chbp"},
        {9, "TREMOLO", "tr", "trbp"},   {10, "REVERB", "rv", "rvbp"},    {11, "COMPRESSOR", "cm", "cmbp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        UIView* shown = BuildWithFirstSlot(c.effect);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(shown->frame(), CGRectMake(0, 0, 360, 170)));
        std::vector<UILabelControl*> labels;
        std::vector<UIPresetEditButton*> edits;
        skintest::Walk(*shown, [&](UIView& v) {
            if (auto* label = dynamic_cast<UILabelControl*>(&v)) labels.push_back(label);
            if (auto* edit = dynamic_cast<UIPresetEditButton*>(&v)) edits.push_back(edit);
        });
        if (c.title == nullptr) {
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0]->getText(), "Empty FX Slot");
            EXPECT_EQ(labels[0]->backgroundStyle(), nullptr);
            EXPECT_TRUE(edits.empty());
            continue;
        }
        // One title in "FX Label" at the page's top left, every caption in "Parameter".
        std::vector<UILabelControl*> titles;
        for (UILabelControl* label : labels) {
            if (label->backgroundStyle() == Look<UIStyle>("style", "FX Label")) {
                titles.push_back(label);
            } else {
                EXPECT_EQ(label->backgroundStyle(), Look<UIStyle>("style", "Parameter")) << label->getText();
            }
        }
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->getText(), c.title);
        EXPECT_EQ(titles[0]->superview(), shown);
        EXPECT_EQ(titles[0]->frame().origin.x, 32);
        EXPECT_EQ(titles[0]->frame().origin.y, 4);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_TRUE(CGRectEqualToRect(edits[0]->frame(), CGRectMake(335, 4, 22, 20)));
        EXPECT_EQ(edits[0]->getParameterGroup(), preset->GetChunkInstance(c.group));
        EXPECT_NE(edits[0]->getParameterGroup(), nullptr);
        const auto switches = Editors(c.bypass);
        auto* bypass = switches.empty() ? nullptr : dynamic_cast<UITwoStateButton*>(switches[0]);
        ASSERT_NE(bypass, nullptr);
        EXPECT_EQ(bypass->superview(), shown);
        EXPECT_TRUE(CGRectEqualToRect(bypass->frame(), CGRectMake(8, 3, 20, 20)));
        EXPECT_EQ(bypass->getOffValue(), 0);
        EXPECT_EQ(bypass->getOnValue(), 1);
    }
}

// The ensemble's four stage buttons are a radio group on one parameter, valued 1 to 4.
TEST_F(MrvIPadBlueProAU4Test, TheEnsembleStagesAreARadioGroupOnOneParameter) {
    preset->SetParameterFloatValue(Index("i1"), 3, false);
    Build();
    Show();
    Tabs("_multiViewMain")->setSelectedIndex(1);
    Tabs("_multiViewRoutingFxArp")->setSelectedIndex(1);
    DispatchQueue::main().drain();
    std::vector<UIGroupButton*> stages;
    for (UIBaseControl* control : Editors("enns")) stages.push_back(dynamic_cast<UIGroupButton*>(control));
    ASSERT_EQ(stages.size(), 4u);
    const std::vector<std::string> texts = {"3", "4", "5", "6"};
    for (size_t i = 0; i < stages.size(); ++i) {
        ASSERT_NE(stages[i], nullptr);
        EXPECT_EQ(stages[i]->getButtonValue(), static_cast<float>(i + 1));
        EXPECT_EQ(stages[i]->getButtonText(), texts[i]);
        EXPECT_TRUE(CGRectEqualToRect(stages[i]->frame(), CGRectMake(166 + 29 * static_cast<double>(i), 3, 24, 22)));
    }
    SetFromElsewhere("enns", 2);
    TapView(*stages[3]);
    for (UIGroupButton* stage : stages) EXPECT_EQ(stage->getControlValue(), 4);
}

class MrvIPadBlueProAU4Fit : public skintest::ProbeEditorTest {};

TEST_F(MrvIPadBlueProAU4Fit, TheEditorPicksItBetweenNineTenthsAndTheNextSkin) {
    struct Case {
        int width, height;
        const char* skin;
    };
    for (const Case& c : std::vector<Case>{{1366, 335, "\"name\": \"MrvIPadBlueProAU4\", \"index\": 4"},
                                           {1229, 301, "\"name\": \"MrvIPadBlueProAU4\", \"index\": 4"},
                                           {1229, 542, "\"name\": \"MrvIPadBlueProAU4\", \"index\": 4"},
                                           {1229, 543, "\"name\": \"MrvIPadBlueProAU5\", \"index\": 5"},
                                           {1228, 400, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        testsupport::TempFolder folder;
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        const std::string editor = "editor " + std::to_string(c.width) + " " + std::to_string(c.height) + " 1366 1024";
        for (const std::string& command : {editor, std::string("drain"), std::string("dump tree.json")}) {
            ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        std::ifstream file(folder.File("tree.json"));
        const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (c.skin != nullptr) {
            EXPECT_NE(json.find(std::string("\"skin\": {") + c.skin), std::string::npos);
        } else {
            EXPECT_EQ(json.find("\"skin\": {\"name\": \"MrvIPadBlueProAU4\""), std::string::npos);
            EXPECT_EQ(json.find("\"skin\": {\"name\": \"MrvIPadBlueProAU5\""), std::string::npos);
        }
        // The skin's own rows, not a stand-in of its size.
        if (c.skin != nullptr && std::string(c.skin).find("AU4") != std::string::npos) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

TEST_F(MrvIPadBlueProAU4Test, TheProbeRendersTheWholeSkin) {
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    for (const char* command : {"skin MrvIPadBlueProAU4", "drain", "png skin.png"}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("skin.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 1366);
    EXPECT_EQ(picture->height(), 335);
}

// Every picture the skin names is drawn by the art generator with the frames the skin cuts it into.
TEST(MrvIPadBlueProAU4Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueProAU4Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 41);
}

}  // namespace mrvipadblueproau4test
