// The instrument unit's blue editor for the largest iPad views: its identity and its
// registrations exactly as named, the root a point left of the view, the tab views with their
// pages and the panels that lie past what a page shows, the page buttons as radio groups, the
// dialogs it does not know, and the editor's fit rule that picks it at nine tenths of its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIViewRegistry.h"

extern const char kMrvIPadBlueProAU3Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueproau3test {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadBlueProAU3", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadBlueProAU3", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadBlueProAU3", "style");

class MrvIPadBlueProAU3Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU3Test() : SkinFixture("MrvIPadBlueProAU3") {}
    UIGroupButton* PageButton(const std::string& text) const {
        UIGroupButton* found = nullptr;
        Walk(*root, [&](UIView& v) {
            auto* button = dynamic_cast<UIGroupButton*>(&v);
            if (button != nullptr && button->getMultiView() != nullptr && button->getButtonText() == text)
                found = button;
        });
        return found;
    }
};

TEST_F(MrvIPadBlueProAU3Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadBlueProAU3", 1366, 925);
    // Making the skin builds and registers nothing; its view does.
    EXPECT_TRUE(controller->registry.empty());
    EXPECT_TRUE(controller->named.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 49u);
    ASSERT_EQ(kStyles.size(), 58u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // Blanks and case are part of a name: a lookup that differs only in case finds nothing.
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "osc view", false},
                                          {"style", "FX Label", true},
                                          {"style", "FX label", false},
                                          {"style", "Section Label2", true},
                                          {"style", "SectionLabel2", false},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "menuBackground", true},
                                          {"style", "MenuBackground", false},
                                          {"style", "DialogTextbox", true},
                                          {"style", "DialogLabel", true},
                                          {"image", "btn_lfo_1", true},
                                          {"image", "2_btn_lfo_1", false},
                                          {"image", "keyc#", true},
                                          {"image", "Keyc#", false},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "pianokeyblack", false}});
    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "ButtonOff2"), Look<UIStyle>("style", "ButtonOffTab"));
    EXPECT_NE(Look<UIStyle>("style", "BypassOff"), Look<UIStyle>("style", "BypassOn"));

    // Strips registered under a name that is not their file's, and the frames each is cut into.
    struct Strip {
        const char *name, *file;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"2_white303_32", "2_white303_32.png", 127},
                                             {"2_white303_48", "2_white303_48.png", 127},
                                             {"2_knob_big", "2_knob_big.png", 128},
                                             {"2_vumeter", "2_vumeter.png", 13},
                                             {"vumeter", "vumeter.png", 48},
                                             {"keyc#", "keyc#.png", 4},
                                             {"keyb", "keyb.png", 4},
                                             {"btnacid", "2_btnacid.png", 2},
                                             {"btn_lfo_2", "2_btn_lfo_2.png", 2},
                                             {"2_bg_au_pro3", "2_bg_au_pro3.png", 1}}) {
        ExpectStrip(s.name, s.file, s.frames);
    }
}

// Coming from the first skin, every entry of a name both register is this skin's; what only the
// first one registered stays and is not used. Colours keep their components as n / 255.
TEST_F(MrvIPadBlueProAU3Test, ItsEntriesReplaceThoseOfTheSkinBeforeIt) {
    std::unique_ptr<UISkin> first = CreateSkin("MrvIPadBlueAU", controller.get());
    ASSERT_NE(first, nullptr);
    std::string error;
    ASSERT_NE(first->createView(error), nullptr) << error;
    const auto knob = Look<UIImageStripLook>("image", "2_knob_big");
    const auto parameter = Look<UIStyle>("style", "Parameter");
    const auto onlyFirst = Look<UIImageStripLook>("image", "white303_32");
    ASSERT_TRUE(knob && parameter && onlyFirst);
    Build();
    EXPECT_NE(Look<UIImageStripLook>("image", "2_knob_big"), knob);
    EXPECT_NE(Look<UIStyle>("style", "Parameter"), parameter);
    EXPECT_EQ(Look<UIImageStripLook>("image", "white303_32"), onlyFirst);
    struct Colour {
        const char* name;
        int r, g, b, a;
    };
    for (const Colour& c : std::vector<Colour>{{"ArpStepNoteBackColor", 26, 30, 45, 0},
                                               {"DialogBackColor", 30, 30, 50, 255},
                                               {"LineColor", 243, 225, 220, 160},
                                               {"VolumeMeterBackColor", 255, 255, 255, 0}}) {
        ExpectColour(c.name, c.r, c.g, c.b, c.a);
    }
}

// The root starts a point left of the view; each tab view shows its first page, and the pages
// of the lower one are wider than the page that holds it, so what lies right of x 1356 of them
// is built and bound but never seen.
TEST_F(MrvIPadBlueProAU3Test, TheRootAndItsTabViewsWithWhatTheirPagesCut) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(-1, 0, 1366, 925)));
    struct Tab {
        const char* name;
        CGRect frame;
        size_t pages;
    };
    for (const Tab& t : std::vector<Tab>{{"_multiViewBrowser", CGRectMake(2, 72, 1360, 740), 1},
                                         {"_multiViewMVMODSOURCESMATRIX", CGRectMake(2, 484, 1366, 250), 2},
                                         {"_multiViewMVSYNTH", CGRectMake(1, 0, 1360, 478), 3},
                                         {"_multiViewHeader", CGRectMake(588, 11, 190, 50), 2}}) {
        SCOPED_TRACE(t.name);
        UIMultiview* tabs = Tabs(t.name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), t.frame));
        EXPECT_EQ(tabs->getChildViews().size(), t.pages);
        EXPECT_EQ(tabs->getSelectedIndex(), 0);
        for (const auto& page : tabs->getChildViews()) EXPECT_TRUE(page->clipsToBounds());
    }
    for (const auto& page : Tabs("_multiViewHeader")->getChildViews()) {
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 190, 50)));
    }
    for (const char* name :
         {"_multiViewBrowser", "_multiViewMVMODSOURCESMATRIX", "_multiViewMVSYNTH", "_multiViewHeader",
          "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue",
          "_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }

    // How much of each panel of the lower tab view the page of the top one shows.
    UIView* topPage = Tabs("_multiViewBrowser")->getChildViews()[0].get();
    auto shownWidth = [&](UIView& panel) {
        const CGRect inTop = panel.convertRect(panel.bounds(), topPage);
        return CGRectIntersection(inTop, topPage->bounds()).size.width;
    };
    const auto& lower = Tabs("_multiViewMVMODSOURCESMATRIX")->getChildViews();
    ASSERT_EQ(lower[0]->subviews().size(), 7u);
    const std::vector<double> sources = {222, 226, 226, 0, 222, 226, 226};  // the vibrato LFO fourth
    for (size_t i = 0; i < sources.size(); ++i) {
        UIView& panel = *lower[0]->subviews()[i];
        EXPECT_EQ(std::max(0.0, shownWidth(panel)), sources[i]) << "panel " << i;
    }
    // A page that is not shown is out of the tree; show it to measure it.
    Tabs("_multiViewMVMODSOURCESMATRIX")->setSelectedIndex(1);
    ASSERT_EQ(lower[1]->subviews().size(), 12u);
    for (size_t slot = 0; slot < 12; ++slot) {
        const double expected = slot < 6 ? 190 : slot == 6 ? 187 : 0;
        EXPECT_EQ(std::max(0.0, shownWidth(*lower[1]->subviews()[slot])), expected) << "slot " << slot + 1;
    }
}

// The page buttons of one tab view are a radio group bound to nothing: a tap shows its page and
// puts the lit button out; a tap on the lit one changes nothing.
TEST_F(MrvIPadBlueProAU3Test, PageButtonsSwitchTheirTabViewAsARadioGroup) {
    Build();
    Show();
    struct Button {
        const char *text, *tabs;
        int page;
    };
    const std::vector<Button> buttons = {{"SYNTH", "_multiViewMVSYNTH", 0},
                                         {"BROWSER", "_multiViewMVSYNTH", 1},
                                         {"ARP/SEQ", "_multiViewMVSYNTH", 2},
                                         {"MOD SOURCES", "_multiViewMVMODSOURCESMATRIX", 0},
                                         {"MOD MATRIX", "_multiViewMVMODSOURCESMATRIX", 1}};
    auto lit = [&](const Button& b) {
        UIGroupButton* button = PageButton(b.text);
        return button->getControlValue() == button->getButtonValue();
    };
    for (const Button& b : buttons) {
        ASSERT_NE(PageButton(b.text), nullptr) << b.text;
        EXPECT_EQ(PageButton(b.text)->getControlTag(), -1) << b.text;
        EXPECT_EQ(PageButton(b.text)->getMultiView(), Tabs(b.tabs)) << b.text;
        EXPECT_EQ(lit(b), b.page == 0) << b.text;
    }
    for (const char* text : {"BROWSER", "BROWSER", "ARP/SEQ", "MOD MATRIX", "SYNTH"}) {
        SCOPED_TRACE(text);
        const Button& tapped =
            *std::find_if(buttons.begin(), buttons.end(), [&](const Button& b) { return b.text == std::string(text); });
        TapView(*PageButton(text));
        EXPECT_EQ(Tabs(tapped.tabs)->getSelectedIndex(), tapped.page);
        for (const Button& b : buttons) {
            if (std::string(b.tabs) == tapped.tabs) {
                EXPECT_EQ(lit(b), b.page == tapped.page) << b.text;
            }
        }
    }
    EXPECT_EQ(Tabs("_multiViewMVMODSOURCESMATRIX")->getSelectedIndex(), 1);
}

// Every tag of the rows, blocks expanded and renamed, names a parameter or a command.
TEST_F(MrvIPadBlueProAU3Test, EveryTagTheSkinBindsResolves) {
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPadBlueProAU3Rows, *preset), 400);
}

// The second panel of a kind is the first renamed: each parameter has the editors its panel
// gives it, and a slot of the matrix or a panel's own slot no other.
TEST_F(MrvIPadBlueProAU3Test, RenamedPanelsBindTheirOwnParametersAndSlots) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    // The routing diagram is one more editor of each oscillator's waveform, algorithm and index,
    // each filter's bypass and each envelope's attack.
    for (const Case& c :
         std::vector<Case>{{"o1ct", 2}, {"o2ct", 2}, {"o2w1", 2}, {"o2g1", 3}, {"o2id", 3}, {"o2sh", 2}, {"MMAA", 1},
                           {"MMAB", 1}, {"f2bp", 2}, {"MMS6", 2}, {"MMS7", 2}, {"MMS4", 2}, {"MMS5", 2}, {"MMA7", 1},
                           {"e1at", 2}, {"e4at", 2}, {"e3os", 1}, {"MMA0", 1}, {"MMA3", 1}, {"v3fq", 1}, {"v2md", 2},
                           {"v3ph", 2}, {"enns", 4}, {"dt2g", 1}, {"dtlc", 1}, {"i1", 1},   {"i6", 1},   {"MMSC", 1},
                           {"MMXY", 1}, {"MMPZ", 1}, {"MMTZ", 1}, {"MMAD", 1}, {"pbup", 1}, {"GPBU", 1}, {"fxbp", 1}}) {
        EXPECT_EQ(controller->lists[preset->GetParameterIndex(c.tag)].editors().size(), c.editors) << c.tag;
    }
}

// A filter's two source buttons are a radio pair on its slot; the other filter's slot keeps its
// source, and a source of neither value lights neither button.
TEST_F(MrvIPadBlueProAU3Test, AFiltersSourceButtonsSetOnlyItsOwnSlot) {
    Build();
    Show();
    auto buttons = [&](const char* tag) {
        std::vector<UIGroupButton*> found;
        for (UIView* v : controller->lists[preset->GetParameterIndex(tag)].editors()) {
            if (auto* b = dynamic_cast<UIGroupButton*>(v)) found.push_back(b);
        }
        std::sort(found.begin(), found.end(),
                  [](UIGroupButton* a, UIGroupButton* b) { return a->getButtonValue() < b->getButtonValue(); });
        return found;
    };
    const std::vector<UIGroupButton*> lfo2 = buttons("MMS7"), lfo1 = buttons("MMS6");
    ASSERT_EQ(lfo2.size(), 2u);
    ASSERT_EQ(lfo1.size(), 2u);
    EXPECT_EQ(lfo2[0]->getButtonValue(), 13);
    EXPECT_EQ(lfo2[1]->getButtonValue(), 14);
    TapView(*lfo2[1]);
    EXPECT_EQ(lfo2[1]->getControlValue(), 14);
    EXPECT_EQ(lfo2[0]->getControlValue(), 14);  // so the "1" button is dark
    EXPECT_NE(lfo1[0]->getControlValue(), 14);
    EXPECT_NE(lfo1[1]->getControlValue(), 14);
    for (UIGroupButton* b : lfo2) b->setControlValue(17);  // set from the matrix
    for (UIGroupButton* b : lfo2) EXPECT_NE(b->getControlValue(), b->getButtonValue());
}

// Page 0 of the sources: the amp envelope 2 panel lies over the first 8 points of mod envelope
// 2's title, and the vibrato LFO is built beyond the visible width.
TEST_F(MrvIPadBlueProAU3Test, OverlappingSourcePanelsTakeTheirTouchesInDrawingOrder) {
    Build();
    Show();
    UIView* page = Tabs("_multiViewMVMODSOURCESMATRIX")->getChildViews()[0].get();
    ASSERT_EQ(page->subviews().size(), 7u);
    UIView* ampEnv2 = page->subviews()[6].get();
    UIView* modEnv2 = page->subviews()[5].get();
    EXPECT_EQ(ampEnv2->frame().origin.x, 682);
    EXPECT_EQ(modEnv2->frame().origin.x, 900);
    auto hitAt = [&](double pageX, double pageY) {
        const CGPoint point = page->convertPoint(CGPointMake(pageX, pageY), window.get());
        return window->hitTest(point, nullptr);
    };
    // Within the title button of mod envelope 2, left and right of the overlap.
    UIView* left = hitAt(904, 16);
    UIView* right = hitAt(920, 16);
    ASSERT_NE(right, nullptr);
    EXPECT_STREQ(right->className(), "UIModulationSourceButton");
    EXPECT_EQ(right->superview(), modEnv2);
    EXPECT_NE(left, right);
    for (UIView* v = left; v != nullptr; v = v->superview()) EXPECT_NE(v, modEnv2);
}

TEST_F(MrvIPadBlueProAU3Test, TheEnsembleStagesAreARadioGroupOnOneParameter) {
    Build();
    Show();
    auto* tabs = dynamic_cast<UIMultiview*>(controller->getViewWithName("_multiViewEffects").get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getChildViews().size(), 12u);
    tabs->setSelectedIndex(3);
    std::vector<UIGroupButton*> stages;
    for (UIView* v : controller->lists[preset->GetParameterIndex("enns")].editors())
        stages.push_back(dynamic_cast<UIGroupButton*>(v));
    ASSERT_EQ(stages.size(), 4u);
    UIGroupButton* five = nullptr;
    for (UIGroupButton* b : stages) {
        if (b->getButtonText() == "5") five = b;
    }
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->getButtonValue(), 3);
    TapView(*five);
    for (UIGroupButton* b : stages)
        EXPECT_EQ(b->getControlValue() == b->getButtonValue(), b == five) << b->getButtonText();
}

// The three dialogs the skin builds, each anew; the file dialog and the bank-name box draw
// their texts in the dialog styles.
TEST_F(MrvIPadBlueProAU3Test, TheThreeDialogsAreBuiltAnewWithTheirViews) {
    Build();
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 300),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 1364, 270), 21, {"_pianoKeys", "_multiViewMVSCALE"}},
                   {"MIDIBanksDialog",
                    CGRectMake(0, 0, 700, 500),
                    11,
                    {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
                  {});
    // The Save button stands two points left of the other two.
    std::string error;
    auto file = skin->createDialog("FileDialog", nullptr, true, error);
    ASSERT_NE(file, nullptr);
    std::vector<double> buttons;
    Walk(*file, [&](UIView& v) {
        if (std::string(v.className()) == "UIPushButton") buttons.push_back(v.frame().origin.x);
    });
    EXPECT_EQ(buttons, (std::vector<double>{362, 362, 360}));
}

// The rack shows the page of the effect in the first slot; every page stands 5 left of and 10
// above the tab view, and every panel's preset button at the right end of its title row.
TEST_F(MrvIPadBlueProAU3Test, TheFirstInsertSlotChoosesTheEffectPage) {
    struct Case {
        float effect;
        const char* title;
    };
    const std::vector<Case> cases = {{0, nullptr},  {1, "DISTORTION"}, {2, "LO-FI"},   {3, "ENSEMBLE"},
                                     {4, "PHASER"}, {5, "EQAULIZER"},  {6, "VOCODER"}, {7, "DELAY"},
                                     {8, "CHORUS"}, {9, "TREMOLO"},    {10, "REVERB"}, {11, "COMPRESSOR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        UIView* shown = BuildWithFirstSlot(c.effect);
        ASSERT_NE(shown, nullptr);
        const int page = static_cast<int>(c.effect);
        EXPECT_TRUE(CGRectEqualToRect(shown->frame(), CGRectMake(-5, -10, page < 2 ? 310 : 320, 170)));
        std::vector<std::string> texts;
        std::vector<CGRect> edits;
        Walk(*shown, [&](UIView& v) {
            if (auto* label = dynamic_cast<UILabelControl*>(&v)) texts.push_back(label->getText());
            if (std::string(v.className()) == "UIPresetEditButton") edits.push_back(v.frame());
        });
        if (c.title == nullptr) {
            EXPECT_EQ(texts, std::vector<std::string>{"Empty FX Slot"});
            EXPECT_TRUE(edits.empty());
            continue;
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.title), texts.end());
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_TRUE(CGRectEqualToRect(edits[0], CGRectMake(274, 2, 44, 20)));
    }
}

// Bypass switches are lit at 0: the panels' LEDs and the rack's switch with off value 1, the
// effects' switches with off value 0 and their looks swapped; the one-shot LEDs are on at 1.
TEST_F(MrvIPadBlueProAU3Test, SwitchesAreLitAtBypassZero) {
    Build();
    struct Case {
        const char* tag;
        float offValue, onValue;
    };
    for (const Case& c : std::vector<Case>{{"o1bp", 1, 0},
                                           {"o2bp", 1, 0},
                                           {"f1bp", 1, 0},
                                           {"f2bp", 1, 0},
                                           {"fxbp", 1, 0},
                                           {"dtbp", 0, 1},
                                           {"cmbp", 0, 1},
                                           {"e3os", 0, 1}}) {
        SCOPED_TRACE(c.tag);
        UITwoStateButton* button = nullptr;
        for (UIView* v : controller->lists[preset->GetParameterIndex(c.tag)].editors()) {
            if (auto* b = dynamic_cast<UITwoStateButton*>(v)) button = b;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getOffValue(), c.offValue);
        EXPECT_EQ(button->getOnValue(), c.onValue);
    }
}

// The eighth matrix panel's source dropdown stands a point left of and above the others'.
TEST_F(MrvIPadBlueProAU3Test, EachMatrixPanelHoldsItsTwoSlots) {
    Build();
    const auto& panels = Tabs("_multiViewMVMODSOURCESMATRIX")->getChildViews()[1]->subviews();
    ASSERT_EQ(panels.size(), 12u);
    const std::string slots = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < panels.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const std::string first(1, slots[2 * n]);
        UIView* source = controller->lists[preset->GetParameterIndex(("MMS" + first).c_str())].editors().at(0);
        EXPECT_EQ(source->superview(), panels[n].get());
        EXPECT_TRUE(CGRectEqualToRect(source->frame(), n == 7 ? CGRectMake(8, 25, 80, 22) : CGRectMake(9, 26, 80, 22)));
        const std::string second(1, slots[2 * n + 1]);
        UIView* target = controller->lists[preset->GetParameterIndex(("MMP" + second).c_str())].editors().at(0);
        EXPECT_EQ(target->superview(), panels[n].get());
    }
}

TEST_F(MrvIPadBlueProAU3Test, DialogsAreFoundOnlyByTheirExactNames) {
    Build();
    for (const char* name :
         {"filedialog", "FILEDIALOG", "keyboardDialog", "MidiBanksDialog", "ArpDialog", "BrowserDialog", ""}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

// The editor keeps the last skin of its list that fits the screen and of which the view shows
// nine tenths each way: 1229 of 1366 and 832 of 925.
TEST(MrvIPadBlueProAU3Fit, TheEditorPicksItFromNineTenthsOfItsSize) {
    struct Case {
        int width, height;
        bool picked;
    };
    for (const Case& c :
         std::vector<Case>{{1366, 925, true}, {1229, 832, true}, {1228, 832, false}, {1229, 831, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = skintest::ProbeEditorTree(c.width, c.height, 1366, 1024);
        const bool picked = json.find("\"skin\": {\"name\": \"MrvIPadBlueProAU3\", \"index\": 6") != std::string::npos;
        EXPECT_EQ(picked, c.picked);
        // The skin's own rows, not a stand-in of its size: the level meters are there.
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

class MrvIPadBlueProAU3Editor : public skintest::ProbeEditorTest {};

// The keyboard button's dialog, asked for again while it is open, is the open one.
TEST_F(MrvIPadBlueProAU3Editor, TheKeyboardDialogIsBuiltOnceWhileItIsOpen) {
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    for (const char* command : {"editor 1366 925 1366 1024", "drain", "show KeyboardDialog 1 653",
                                "show KeyboardDialog 1 653", "tick 1", "drain", "dump tree.json"}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    std::ifstream file(folder.File("tree.json"));
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t dialogs = 0;
    for (size_t at = json.find("\"UIDialogContainer\""); at != std::string::npos;
         at = json.find("\"UIDialogContainer\"", at + 1))
        ++dialogs;
    EXPECT_EQ(dialogs, 1u);
    EXPECT_NE(json.find("\"UIPianoView\""), std::string::npos);
}

TEST_F(MrvIPadBlueProAU3Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadBlueProAU3", 1366, 925);
}

// Every picture the skin names is drawn by the art generator with the frames the skin cuts it into.
TEST(MrvIPadBlueProAU3Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    (void)SkinClassNames();  // registers every skin's rows for include
    CViewRows rows;
    rows.SetIncludeResolver([](const std::string& name, std::string& included, std::string& from) {
        return UIViewRegistry::shared().findRows(name, included, from);
    });
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueProAU3Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 49);
}

}  // namespace mrvipadblueproau3test
