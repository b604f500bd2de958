// The instrument unit's blue editor for tall iPad views, 1194 by 710: its registrations exactly
// as named, the four main pages and the three ways that turn them, the pages a section repeats
// for its other module, the matrix slots that stand a point aside, the settings bound to the
// engine, the five dialogs, and the editor's fit rule that picks it at its design size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIPianoView.h"

extern const char kMrvIPadBlueProAU7Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueproau7test {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadBlueProAU7", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadBlueProAU7", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadBlueProAU7", "style");

class MrvIPadBlueProAU7Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU7Test() : SkinFixture("MrvIPadBlueProAU7") {}
    // The controls of a parameter, of one class.
    template <typename T>
    std::vector<T*> Editors(const char* tag) {
        std::vector<T*> found;
        for (UIView* v : controller->lists[Index(tag)].editors()) {
            if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
        }
        return found;
    }
    // The texts of the labels in a view, in drawing order.
    static std::vector<std::string> Texts(UIView& view) {
        std::vector<std::string> texts;
        Walk(view, [&](UIView& v) {
            if (auto* label = dynamic_cast<UILabelControl*>(&v)) texts.push_back(label->getText());
        });
        return texts;
    }
};

TEST_F(MrvIPadBlueProAU7Test, IdentityAndEveryRegistrationAsWritten) {
    EXPECT_EQ(skin->name(), "MrvIPadBlueProAU7");
    EXPECT_EQ(skin->width(), 1194);
    EXPECT_EQ(skin->height(), 710);
    EXPECT_FALSE(skin->standaloneSkin());
    EXPECT_TRUE(skin->iPadSkin());
    EXPECT_FALSE(skin->iPhoneSkin());
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 54u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));
    // A second view registers the same names again, each replacing its entry.
    const auto once = controller->registry;
    Build();
    EXPECT_EQ(controller->registry, once);

    // Blanks and case are part of a name: a lookup that differs only in case finds nothing.
    struct Lookup {
        const char *kind, *name;
        bool found;
    };
    for (const Lookup& l : std::vector<Lookup>{{"style", "BypassRec New Copy", true},
                                               {"style", "BypassRec new copy", false},
                                               {"style", "Osc View", true},
                                               {"style", "OscView", false},
                                               {"style", "Section Label", true},
                                               {"style", "Section label", false},
                                               {"style", "ModSourceNormalSmaller New Copy", true},
                                               {"style", "ListboxFavouritetem New Copy", true},
                                               {"style", "DialogLabel", false},
                                               {"image", "btndrag", true},
                                               {"image", "2_btndrag", false},
                                               {"image", "keya#", true},
                                               {"image", "KeyA#", false},
                                               {"color", "PianoKeyBlackColor", true},
                                               {"color", "pianokeyblackcolor", false}}) {
        EXPECT_EQ(controller->getLook(l.kind, l.name).has_value(), l.found) << l.kind << " " << l.name;
    }
    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "BypassRec"), Look<UIStyle>("style", "BypassRec New Copy"));
    EXPECT_NE(Look<UIColor>("color", "DistortionLineColor"), Look<UIColor>("color", "DistortionLineColor2"));

    struct Strip {
        const char *name, *file;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"wheel_vertical_sml", "wheel_vertical_sml.png", 128},
                                             {"wheel_vertical", "wheel_vertical.png", 128},
                                             {"2_knob_big", "2_knob_big.png", 128},
                                             {"2_white303_32", "2_white303_32.png", 127},
                                             {"2_white303_48", "2_white303_48.png", 127},
                                             {"2_vumeter", "2_vumeter.png", 13},
                                             {"btndrag", "2_btndrag.png", 2},
                                             {"btndrag2", "btndrag2.png", 2},
                                             {"btnacid", "2_btnacid.png", 2},
                                             {"keya#", "keya#.png", 4},
                                             {"zoom", "zoom.png", 1},
                                             {"bgn_au_pro7", "bgn_au_pro7.png", 1}}) {
        ExpectStrip(s.name, s.file, s.frames);
    }
    ExpectColour("PianoKeyBlack", 128, 128, 128, 255);
    ExpectColour("PianoKeyBlackColor", 169, 169, 169, 255);
    ExpectColour("PianoBackColor", 0, 0, 0, 0);
    ExpectColour("VolumeMeterBackColor", 255, 255, 255, 255);
    ExpectColour("HighlightColor", 127, 127, 190, 127);
}

// The root fills the view; the main tab view holds the four pages and shows the first, the
// header's the preset name; the lower half of the synthesizer page is taller than what the page
// leaves it.
TEST_F(MrvIPadBlueProAU7Test, TheRootTheMainPagesAndTheHeader) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1194, 710)));
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(main->frame(), CGRectMake(4, 72, 1188, 508)));
    ASSERT_EQ(main->getChildViews().size(), 4u);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    for (const auto& page : main->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 1188, 508)));
    const auto& halves = main->getChildViews()[0]->subviews();
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(halves[1]->frame(), CGRectMake(0, 255, 1188, 510)));
    EXPECT_EQ(Tabs("_multiViewHeader")->getSelectedIndex(), 0);
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_TRUE(CGRectEqualToRect(root->subviews()[1]->frame(), CGRectMake(0, 0, 1194, 71)));
    EXPECT_TRUE(CGRectEqualToRect(root->subviews()[2]->frame(), CGRectMake(0, 580, 1194, 130)));
    // Each section's tab view starts on its first page.
    struct Tab {
        const char* name;
        size_t pages;
    };
    for (const Tab& t : std::vector<Tab>{{"_multiViewOsc", 2},
                                         {"_multiViewFilter", 2},
                                         {"_multiViewAmpEnv", 2},
                                         {"_multiViewModEnv", 2},
                                         {"_multiViewLFO", 3},
                                         {"_multiViewRoutingFxArp", 2},
                                         {"_multiViewEffects", 12},
                                         {"_multiViewMVDISTEQ", 2}}) {
        ASSERT_NE(Tabs(t.name), nullptr) << t.name;
        EXPECT_EQ(Tabs(t.name)->getChildViews().size(), t.pages) << t.name;
        EXPECT_EQ(Tabs(t.name)->getSelectedIndex(), 0) << t.name;
    }
    // The routing page is found by its button's text.
    std::vector<std::string> routing;
    for (UIGroupButton* b : All<UIGroupButton>(*root)) {
        if (b->getMultiView() == Tabs("_multiViewRoutingFxArp")) routing.push_back(b->getButtonText());
    }
    EXPECT_EQ(routing, (std::vector<std::string>{"FX", "ROUTING"}));
    Tabs("_multiViewRoutingFxArp")->setSelectedIndexWithButtonName("routing");
    EXPECT_EQ(Tabs("_multiViewRoutingFxArp")->getSelectedIndex(), 1);
}

// The page selector and its two arrows share "CP2P" and wrap at both ends; the selector shows the
// page the arrows chose.
TEST_F(MrvIPadBlueProAU7Test, ThePageArrowsWrapAndTheSelectorFollows) {
    Build();
    Show();
    UIMultiview* main = Tabs("_multiViewMain");
    UIUpDownButton *previous = nullptr, *next = nullptr;
    UIDropdown* selector = nullptr;
    for (UIView* v : controller->lists[Index("CP2P")].editors()) {
        if (auto* arrow = dynamic_cast<UIUpDownButton*>(v)) (arrow->frame().origin.x < 100 ? previous : next) = arrow;
        if (auto* dropdown = dynamic_cast<UIDropdown*>(v)) selector = dropdown;
    }
    ASSERT_TRUE(previous && next && selector);
    EXPECT_EQ(controller->lists[Index("CP2P")].editors().size(), 3u);
    EXPECT_EQ(next->getMaxValue(), 3);
    for (int expected : {1, 2, 3, 0}) {
        TapView(*next);
        EXPECT_EQ(main->getSelectedIndex(), expected);
        EXPECT_EQ(selector->getControlValue(), expected);
    }
    TapView(*previous);
    EXPECT_EQ(main->getSelectedIndex(), 3);
    EXPECT_EQ(selector->getControlValue(), 3);
}

// A swipe over the main pages wraps past either end and the selector follows; while a knob is
// held a swipe does nothing.
TEST_F(MrvIPadBlueProAU7Test, SwipesOverTheMainPagesWrapAndWaitForAnEdit) {
    Build();
    Show();
    UIMultiview* main = Tabs("_multiViewMain");
    const auto selectors = Editors<UIDropdown>("CP2P");
    ASSERT_EQ(selectors.size(), 1u);
    Slide(*main, false);
    EXPECT_EQ(main->getSelectedIndex(), 3);
    EXPECT_EQ(selectors[0]->getControlValue(), 3);
    Slide(*main, true);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    EXPECT_EQ(selectors[0]->getControlValue(), 0);
    UIBaseControl* volume = Editors<UIBaseControl>("mvlm").at(0);
    controller->beginEdit(volume);
    Slide(*main, true);
    EXPECT_FALSE(main->getAnimating());
    EXPECT_EQ(main->getSelectedIndex(), 0);
    controller->endEdit(volume);
}

// Every tag of the rows, blocks expanded and renamed, names a parameter or a command; the two
// arpeggiator settings of the MIDI box among them.
TEST_F(MrvIPadBlueProAU7Test, EveryTagTheSkinBindsResolves) {
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPadBlueProAU7Rows, *preset), 300);
    Build();
    for (const char* tag : {"MIDO", "ARSN"}) {
        const auto dropdowns = Editors<UIDropdown>(tag);
        ASSERT_EQ(dropdowns.size(), 1u) << tag;
        EXPECT_EQ(dropdowns[0]->frame().origin.x, 128) << tag;
    }
}

// A section's second page is its first renamed: each parameter has the editors its page gives
// it, and a matrix slot of a page no other.
TEST_F(MrvIPadBlueProAU7Test, RepeatedPagesBindTheirOwnParametersAndSlots) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    // The routing diagram is one more editor of each oscillator's waveform, algorithm and index,
    // each filter's bypass and each envelope's attack.
    for (const Case& c : std::vector<Case>{
             {"o1ct", 2}, {"o2ct", 2}, {"o2w1", 2}, {"o2g1", 3}, {"o2id", 3}, {"o2sh", 2}, {"MMAA", 1}, {"MMAB", 1},
             {"f2bp", 2}, {"MMS6", 2}, {"MMS7", 2}, {"MMS4", 2}, {"MMS5", 2}, {"MMA7", 1}, {"e1at", 2}, {"e2at", 2},
             {"e4at", 2}, {"e4os", 1}, {"MMA0", 1}, {"MMA3", 1}, {"v3fq", 1}, {"v2md", 2}, {"v3ph", 2}, {"enns", 4},
             {"dt2g", 1}, {"dtlc", 1}, {"i1", 1},   {"i6", 1},   {"MMSC", 1}, {"MMXY", 1}, {"MMPZ", 1}, {"MMTZ", 1},
             {"MMAD", 1}, {"CC74", 2}, {"KYBH", 2}, {"KYVS", 2}, {"MPEM", 2}, {"GSCL", 2}, {"fxbp", 1}}) {
        EXPECT_EQ(controller->lists[Index(c.tag)].editors().size(), c.editors) << c.tag;
    }
    // The source titles of the repeated pages, each its own module's source.
    std::vector<int> sources;
    for (auto* b : All<UIModulationSourceButton>(*Tabs("_multiViewAmpEnv")->superview()))
        sources.push_back(b->getModulationSourceIndex());
    for (auto* b : All<UIModulationSourceButton>(*Tabs("_multiViewLFO")->superview()))
        sources.push_back(b->getModulationSourceIndex());
    EXPECT_EQ(sources, (std::vector<int>{17, 18, 15, 16, 13, 14, 24}));
    const std::vector<std::string> sub2 = Texts(*Tabs("_multiViewOsc")->getChildViews()[1]);
    EXPECT_NE(std::find(sub2.begin(), sub2.end(), "SUB 2"), sub2.end());
}

// The keyboard strip: ten sources, the tenth of which stands between the fifth and sixth, the
// wheels in the small strip, and a keyboard that scales its keys to its height.
TEST_F(MrvIPadBlueProAU7Test, TheKeyboardStripAndItsSources) {
    Build();
    UIView& strip = *root->subviews()[2];
    std::vector<int> sources;
    std::vector<double> lefts;
    for (auto* b : All<UIModulationSourceButton>(strip)) {
        sources.push_back(b->getModulationSourceIndex());
        lefts.push_back(b->frame().origin.x);
    }
    // Pitch, Mod, AFT, VEL, ALT, bRND, uRND, bKBY, uKBY, and MPE last.
    EXPECT_EQ(sources, (std::vector<int>{2, 3, 1, 11, 19, 20, 21, 22, 23, 9}));
    EXPECT_EQ(lefts, (std::vector<double>{10, 76, 142, 212, 282, 422, 492, 562, 632, 352}));
    const auto pianos = All<UIPianoView>(strip);
    ASSERT_EQ(pianos.size(), 1u);
    EXPECT_EQ(controller->getViewWithName("_pianoKeys").get(), pianos[0]);
    EXPECT_TRUE(CGRectEqualToRect(pianos[0]->frame(), CGRectMake(141, 32, 1046, 90)));
    const auto xpand = All<UIPopupDialogButton>(strip);
    ASSERT_EQ(xpand.size(), 1u);
    EXPECT_EQ(xpand[0]->getDialogName(), "KeyboardDialog");
}

// Twelve slots of two rows each, C and D to Y and Z; the source choosers come last in the first
// slot and after the captions in the others, and three slots stand a point aside.
TEST_F(MrvIPadBlueProAU7Test, TheMatrixSlotsAndThoseThatStandAPointAside) {
    Build();
    UIView& page = *Tabs("_multiViewMain")->getChildViews()[1];
    ASSERT_EQ(page.subviews().size(), 13u);
    EXPECT_TRUE(CGRectEqualToRect(page.subviews()[6]->frame(), CGRectMake(2, 2, 1359, 31)));
    std::vector<UIView*> slots;
    for (const auto& v : page.subviews()) {
        if (std::string(v->className()) == "UIViewContainer") slots.push_back(v.get());
    }
    ASSERT_EQ(slots.size(), 12u);
    const std::string rows = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < slots.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const auto& children = slots[n]->subviews();
        ASSERT_EQ(children.size(), 12u);
        const size_t sourceAt = n == 0 ? 10 : 3;
        EXPECT_EQ(children[sourceAt].get(), Editors<UIView>(("MMS" + rows.substr(2 * n, 1)).c_str()).at(0));
        EXPECT_EQ(children[sourceAt + 1].get(), Editors<UIView>(("MMX" + rows.substr(2 * n, 1)).c_str()).at(0));
        UIView* second = Editors<UIView>(("MMP" + rows.substr(2 * n + 1, 1)).c_str()).at(0);
        EXPECT_EQ(second->superview(), slots[n]);
        EXPECT_TRUE(
            CGRectEqualToRect(second->frame(), n == 6 ? CGRectMake(42, 144, 111, 24) : CGRectMake(41, 144, 112, 24)));
        double targetsX = -1, viaX = -1;
        for (const auto& child : children) {
            auto* label = dynamic_cast<UILabelControl*>(child.get());
            if (label && label->getText() == "Targets") targetsX = label->frame().origin.x;
            if (label && label->getText() == "Via") viaX = label->frame().origin.x;
        }
        EXPECT_EQ(targetsX, n == 4 ? 73 : 72);
        EXPECT_EQ(viaX, n == 6 ? 106 : 107);
    }
}

// The effect in the first slot picks the page; each page is titled as its effect, the title as
// wide as this skin has it, and has its preset button, without a picture, at the right end of its
// title row.
TEST_F(MrvIPadBlueProAU7Test, TheFirstInsertSlotChoosesTheEffectPage) {
    struct Title {
        const char* text;
        double width;
    };
    const std::vector<Title> titles = {{nullptr, 0},    {"DISTORTION", 150}, {"LO-FI", 150},   {"ENSEMBLE", 88},
                                       {"PHASER", 77},  {"EQUALIZER", 148},  {"VOCODER", 148}, {"DELAY", 54},
                                       {"CHORUS", 148}, {"TREMOLO", 148},    {"REVERB", 148},  {"COMPRESSOR", 148}};
    for (size_t effect = 0; effect < titles.size(); ++effect) {
        SCOPED_TRACE(effect);
        UIView* page = BuildWithFirstSlot(static_cast<float>(effect));
        ASSERT_NE(page, nullptr);
        UIView& shown = *page;
        EXPECT_TRUE(CGRectEqualToRect(shown.frame(), CGRectMake(0, 0, 360, 170)));
        const std::vector<std::string> texts = Texts(shown);
        std::vector<UIBaseView*> edits;
        UILabelControl* title = nullptr;
        Walk(shown, [&](UIView& v) {
            if (std::string(v.className()) == "UIPresetEditButton") edits.push_back(dynamic_cast<UIBaseView*>(&v));
            auto* label = dynamic_cast<UILabelControl*>(&v);
            if (label != nullptr && titles[effect].text != nullptr && label->getText() == titles[effect].text)
                title = label;
        });
        if (titles[effect].text == nullptr) {
            EXPECT_EQ(texts, std::vector<std::string>{"Empty FX Slot"});
            EXPECT_TRUE(edits.empty());
            continue;
        }
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(title->frame(), CGRectMake(32, 4, titles[effect].width, 22)));
        ASSERT_EQ(edits.size(), 1u);
        ASSERT_NE(edits[0], nullptr);
        EXPECT_TRUE(CGRectEqualToRect(edits[0]->frame(), CGRectMake(335, 4, 22, 20)));
        EXPECT_EQ(edits[0]->getBackgroundImage(), nullptr);
    }
}

// Bypass switches are lit at 0: the modules' LEDs and the rack's switch with off value 1, the
// effects' switches with off value 0 and their looks swapped; the one-shot LEDs are on at 1.
TEST_F(MrvIPadBlueProAU7Test, SwitchesAreLitAtBypassZero) {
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
                                           {"e1os", 0, 1},
                                           {"e4os", 0, 1}}) {
        SCOPED_TRACE(c.tag);
        const auto buttons = Editors<UITwoStateButton>(c.tag);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getOffValue(), c.offValue);
        EXPECT_EQ(buttons[0]->getOnValue(), c.onValue);
    }
}

// The preset's information: three single-line boxes, the description on many lines, and the
// lists of which only the instrument types keep their order.
TEST_F(MrvIPadBlueProAU7Test, ThePresetInformationBoxes) {
    Build();
    struct Box {
        const char* name;
        bool multiline;
    };
    for (const Box& b : std::vector<Box>{{"_authorNameTextbox", false},
                                         {"_bankNameTextbox", false},
                                         {"_companyNameTextbox", false},
                                         {"_presetDescriptionTextbox", true}}) {
        auto* box = dynamic_cast<UITextboxControl*>(controller->getViewWithName(b.name).get());
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->isMultiline(), b.multiline) << b.name;
    }
    for (const char* name : {"_instrumentTypeListbox", "_attributesListbox", "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The five dialogs, each built anew with its frame and the views the editor binds by name; the
// bank-name box of the MIDI banks dialog is a single line in the dialogs' text look.
TEST_F(MrvIPadBlueProAU7Test, TheFiveDialogsAreBuiltAnewWithTheirViews) {
    Build();
    struct Dialog {
        const char* name;
        CGRect frame;
        size_t children;
        std::vector<const char*> named;
    };
    for (const Dialog& d : std::vector<Dialog>{
             {"ArpDialog", CGRectMake(0, 0, 1194, 510), 19, {}},
             {"FileDialog",
              CGRectMake(0, 0, 450, 300),
              9,
              {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
             {"BrowserDialog",
              CGRectMake(0, 0, 1194, 510),
              18,
              {"_presetSearchTextbox", "_instrumentTypeFilterListbox", "_styleFilterListbox", "_attributeFilterListbox",
               "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetsListbox"}},
             {"KeyboardDialog", CGRectMake(0, 0, 1194, 270), 22, {"_pianoKeys", "_multiViewMVSCALE"}},
             {"MIDIBanksDialog",
              CGRectMake(0, 0, 700, 500),
              11,
              {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}}) {
        const auto dialog = ExpectDialogBuiltAnew(d.name, d.frame, d.named);
        ASSERT_NE(dialog, nullptr) << d.name;
        EXPECT_EQ(dialog->subviews().size(), d.children) << d.name;
    }
    auto* bankName = dynamic_cast<UITextboxControl*>(controller->getViewWithName("_midiBankNameTextbox").get());
    ASSERT_NE(bankName, nullptr);
    EXPECT_FALSE(bankName->isMultiline());
    EXPECT_NE(bankName->getTextField(), nullptr);
    // Names the skin does not build, or written in another case, give nothing.
    for (const char* name :
         {"arpdialog", "FILEDIALOG", "Browserdialog", "keyboardDialog", "MidiBanksDialog", "SettingsDialog", ""}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

// The editor keeps the last skin of its list that fits the screen and of which the view shows
// nine tenths each way: 1074 of 1194 and 639 of 710.
TEST(MrvIPadBlueProAU7Fit, TheEditorPicksItAtItsDesignSize) {
    struct Case {
        int width, height;
        bool picked;
    };
    for (const Case& c :
         std::vector<Case>{{1194, 710, true}, {1074, 639, true}, {1073, 639, false}, {1074, 638, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = skintest::ProbeEditorTree(c.width, c.height, 1194, 834);
        EXPECT_EQ(json.find("\"skin\": {\"name\": \"MrvIPadBlueProAU7\", \"index\": 3") != std::string::npos, c.picked);
        // The skin's own rows, not a stand-in of its size: the preset information page is there.
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_authorNameTextbox\""), std::string::npos);
        }
    }
}

class MrvIPadBlueProAU7Editor : public skintest::ProbeEditorTest {};

// The buttons that open a dialog place it at their own points of the editor: the large
// keyboard at x 1 reaches a point past the right edge, the arpeggiator's grid and the browser
// cover the editor from just below the header bar.
TEST_F(MrvIPadBlueProAU7Editor, ItsButtonsOpenTheirDialogsAtTheirPoints) {
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    for (const char* command : {"editor 1194 710 1194 834", "drain"})
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << error;
    struct Case {
        const char* button;
        const char* tap;
        const char* frame;
    };
    size_t opened = 0;
    for (const Case& c : std::vector<Case>{{"XPAND", "tap 1157 594", "[1, 438, 1194, 270]"},
                                           {"the arpeggiator's zoom", "tap 858 349", "[0, 71, 1194, 510]"},
                                           {"BROWSE", "tap 780 49", "[0, 71, 1194, 510]"}}) {
        SCOPED_TRACE(c.button);
        for (const char* command : {c.tap, "tick 1", "drain", "dump tree.json"}) {
            ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        std::ifstream file(folder.File("tree.json"));
        const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The newest dialog lies above the others, last in the tree.
        size_t last = std::string::npos, dialogs = 0;
        for (size_t at = json.find("\"UIDialogContainer\""); at != std::string::npos;
             at = json.find("\"UIDialogContainer\"", at + 1)) {
            last = at;
            ++dialogs;
        }
        EXPECT_EQ(dialogs, ++opened);
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(json.find("\"frame\": ", last), json.find(std::string("\"frame\": ") + c.frame, last));
    }
}

TEST_F(MrvIPadBlueProAU7Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadBlueProAU7", 1194, 710);
}

// Every picture the skin names is drawn by the art generator with the frames the skin cuts it into.
TEST(MrvIPadBlueProAU7Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueProAU7Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 54);
}

}  // namespace mrvipadblueproau7test
