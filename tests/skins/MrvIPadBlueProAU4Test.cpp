// The instrument unit's blue editor for wide, short iPad views: its identity and its registrations
// exactly as named, what it takes over from the tall editor's same-named entries, the root with the
// main tab view of six pages and the header strip, the page command that the selector and its
// arrows share, the dialogs it does not know, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIRoutingView.h"

extern const char kMrvIPadBlueProAU4Rows[];

namespace {

using skintest::SkinController;

const std::vector<std::string> kColors = {
    "ArpBackColor", "ArpFrameColor", "ArpStepGridColor", "ArpStepNoteBackColor", "ArpStepNoteForeColor",
    "ArpStepNoteFrameColor", "ArpStepVolumeBackColor", "ArpStepVolumeForeColor", "ArpStepVolumeFrameColor",
    "ArrowFillColor", "ArrowFrameColor", "DialogBackColor", "DialogBackColorLight", "DistortionAxisColor",
    "DistortionBackColor", "DistortionFrameColor", "DistortionLineColor", "DistortionLineColor2",
    "EnvelopeBackColor", "EnvelopeFrameColor", "EnvelopeLineColor", "EnvelopeLineColor2",
    "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor", "EnvelopeSegmentColor", "HighlightColor",
    "LineColor", "ModulatorColor", "PianoBackColor", "PianoKeyBlack", "PianoKeyBlackColor", "PianoKeyHighlighted",
    "PianoKeyKeyColor", "PianoKeyPressed", "PianoKeyWhiteColor", "SectionColor", "SkinBankColor",
    "SpectrumAxisColor", "SpectrumBackColor", "SpectrumFrameColor", "SpectrumGridColor", "SpectrumLineColor",
    "SpectrumLineColor2", "SpectrumPointBackColor", "SpectrumPointFrameColor", "VocoderDisplayBackColor",
    "VocoderDisplayForeColor", "VocoderDisplayFrameColor", "VolumeMeterBackColor", "VolumeMeterEndColor",
    "VolumeMeterStartColor", "WaveformBackColor", "WaveformFrameColor", "WaveformGridColor", "WaveformLineColor",
    "WaveformLineColor2"};
const std::vector<std::string> kImages = {
    "2_arrowdown", "2_bg_au4", "2_bg_au4a", "2_bg_au4b", "2_bg_browser_au4", "2_btn_browse_au", "2_btn_lfo_1",
    "2_btn_lfo_2", "2_btn_octave_dec", "2_btn_octave_inc", "2_btn_redo_au", "2_btn_save_au", "2_btn_undo_au",
    "2_btnacid", "2_btnbipolar", "2_btnboost", "2_btnfree", "2_btnsync", "2_knob_big", "2_slider_knob", "2_tab1",
    "2_tab2", "2_tab3", "2_tabfilter1", "2_tabfilter2", "2_tabosc1", "2_tabosc2", "2_vumeter", "2_white303_32",
    "btn_led", "btndrag", "erase", "leftarrow", "rightarrow", "search", "settings", "star", "zoom", "move_up",
    "move_down", "remove"};
const std::vector<std::string> kStyles = {
    "ArpText", "BrowserLabel", "ButtonOff", "ButtonOff2", "ButtonOn", "ButtonOn2", "ButtonOn2Bold", "BypassOff",
    "BypassOn", "BypassRec New Copy", "Combobox", "ComboboxGray New Copy", "Dialog", "DialogButtonOff",
    "DialogButtonOn", "DialogLabel", "DialogLabelSmall", "DialogListboxItem", "DialogListboxSelectedItem",
    "DialogTextbox", "FX Label", "GroupButtonOff", "GroupButtonOn", "InsertButtonOff", "InsertButtonOn",
    "ListboxBack", "ListboxFavouritetem New Copy", "ListboxItem", "ListboxSelectedItem", "menuBackground",
    "menuButtonOff", "menuButtonOn", "menuItem", "menuItemSelected", "menuLabel", "menuScrollbar",
    "ModMatrixBackground", "ModMatrixDropdown", "ModMatrixDropdownSelected", "ModSourceDragged", "ModSourceNormal",
    "ModSourceSelected", "Osc View", "Parameter", "Parameter1", "ParameterCenter", "ParameterCenterSml",
    "ParameterLabel", "ParameterLeft", "ParameterLeftWhite", "ParameterWhite", "PresetDropdown", "PresetMenuOff",
    "PresetMenuOn", "ScrollbarStyle", "Section Label2", "Section3", "Section3Header"};

class MrvIPadBlueProAU4Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU4Test() : SkinFixture("MrvIPadBlueProAU4") {}
    // The controls bound to a tag, in the order they were made.
    std::vector<UIBaseControl*> Editors(const char* tag) const {
        std::vector<UIBaseControl*> found;
        for (UIView* view : controller->lists[Index(tag)].editors()) found.push_back(dynamic_cast<UIBaseControl*>(view));
        return found;
    }
    // A parameter changed from elsewhere: every control of it follows.
    void SetFromElsewhere(const char* tag, float value) {
        preset->SetParameterFloatValue(Index(tag), value, false);
        controller->lists[Index(tag)].setValue(Index(tag), value, nullptr, false);
    }
    // The header's controls of the page command, in the order the header adds them.
    std::vector<UIBaseControl*> PageControls() const {
        std::vector<UIBaseControl*> found;
        for (auto* control : skintest::All<UIBaseControl>(*root)) {
            if (control->getControlTag() == Index("CPAP")) found.push_back(control);
        }
        return found;
    }
};

TEST_F(MrvIPadBlueProAU4Test, IdentityAndEveryRegistrationAsWritten) {
    EXPECT_EQ(skin->name(), "MrvIPadBlueProAU4");
    EXPECT_EQ(skin->width(), 1366);
    EXPECT_EQ(skin->height(), 335);
    EXPECT_FALSE(skin->standaloneSkin());
    EXPECT_TRUE(skin->iPadSkin());
    EXPECT_FALSE(skin->iPhoneSkin());
    // Making the skin builds and registers nothing; its view does.
    EXPECT_TRUE(controller->order.empty());
    EXPECT_TRUE(controller->named.empty());
    Build();
    ASSERT_EQ(kColors.size(), 56u);
    ASSERT_EQ(kImages.size(), 41u);
    ASSERT_EQ(kStyles.size(), 58u);
    EXPECT_EQ(controller->order["color"], kColors);
    EXPECT_EQ(controller->order["image"], kImages);
    EXPECT_EQ(controller->order["style"], kStyles);

    // Blanks and case are part of a name; the tall editor's names this one does not register
    // find nothing.
    struct Lookup {
        const char *kind, *name;
        bool found;
    };
    for (const Lookup& l : std::vector<Lookup>{{"style", "BypassRec New Copy", true},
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
                                               {"color", "skinbankcolor", false}}) {
        EXPECT_EQ(controller->getLook(l.kind, l.name).has_value(), l.found) << l.kind << " " << l.name;
    }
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

// No dialog is built by this skin yet: every name, the exact ones included, gives nil.
TEST_F(MrvIPadBlueProAU4Test, DialogsItDoesNotBuildGiveNil) {
    Build();
    for (const char* name : {"browserdialog", "BROWSERDIALOG", "KeyboardDialog", "SettingsDialog", "", "ArpDialog",
                             "FileDialog", "BrowserDialog", "MIDIBanksDialog"}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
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

// The skin over the real editor controller and an instrument unit of its own, in a view of its
// design size: what the controller does with the skin's controls.
class MrvIPadBlueProAU4Editor : public testing::Test {
protected:
    void SetUp() override {
        Run("editor 1366 335 1366 1024");
        Run("drain");
        controller = probe.controller();
        ASSERT_NE(controller, nullptr);
    }
    void Run(const std::string& command) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    CComplexMidiSynthPreset* Preset() const { return controller->getPreset(); }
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
    for (const Step& s : std::vector<Step>{{"dtbp", 1, false, true}, {"rvbp", 1, false, false},
                                           {"dtbp", 0, true, false}, {"rvbp", 0, true, true}}) {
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

// The editor keeps the last skin of its list that fits the screen and of which the view shows
// nine tenths each way: 1229 of 1366 and 301 of 335; from 543 points high the next one fits.
TEST(MrvIPadBlueProAU4Fit, TheEditorPicksItBetweenNineTenthsAndTheNextSkin) {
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

}  // namespace
