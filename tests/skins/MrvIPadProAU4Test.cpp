// The metallic extension editor of 1366 by 335 points: its identity and its registrations exactly
// as named, the header over the main tab view with the root showing between them, the page
// selector, its arrows and the matrix buttons on one page tag, the shadows under their controls,
// the settings' arpeggiator rows, the dialogs it builds, and the editor's fit rule that picks it
// from the metallic list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewRegistry.h"

extern const char kMrvIPadProAU4Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadproau4test {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadProAU4", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadProAU4", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadProAU4", "style");

bool IsShadow(const UIView& v) {
    auto* label = dynamic_cast<const UILabelControl*>(&v);
    return label != nullptr && label->alpha() < 1.0 && label->getBackgroundImage() != nullptr;
}

class MrvIPadProAU4Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadProAU4Test() : SkinFixture("MrvIPadProAU4") {}
    template <typename T>
    std::vector<T*> Bound(const char* tag) const {
        std::vector<T*> found;
        for (UIView* v : controller->lists[Index(tag)].editors()) {
            if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
        }
        return found;
    }
    UIMultiview* Main() const { return Tabs("_multiViewMain"); }
};

TEST_F(MrvIPadProAU4Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadProAU4", 1366, 335);
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 49u);
    ASSERT_EQ(kImages.size(), 33u);
    ASSERT_EQ(kStyles.size(), 65u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // Blanks and case are part of a name; alike names are separate entries.
    skintest::ExpectLookups(*controller, {{"style", "BypassRec New Copy", true},
                                          {"style", "BypassRec", false},
                                          {"style", "Textbox2 New Copy", true},
                                          {"style", "textbox2 new copy", false},
                                          {"style", "Osc View", true},
                                          {"style", "OscView", false},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyBlackColor", true},
                                          {"color", "PianoKeyPressed", false},
                                          {"image", "knob_vol", true},
                                          {"image", "Knob_vol", false},
                                          {"image", "btn_arp_rec", false}});
    EXPECT_NE(Look<UIStyle>("style", "Parameter"), Look<UIStyle>("style", "Parameter1"));
    EXPECT_NE(Look<UIStyle>("style", "ParameterLeft"), Look<UIStyle>("style", "ParameterLeftWhite"));

    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"knob_big", 128},
                                             {"knob_small", 128},
                                             {"knob_vol", 128},
                                             {"vumeter", 48},
                                             {"btnfree", 2},
                                             {"knob_big_shadow", 1},
                                             {"tvipadproheader", 1},
                                             {"zoom", 1}}) {
        const auto strip = Look<UIImageStripLook>("image", s.name);
        ASSERT_NE(strip, nullptr) << s.name;
        EXPECT_EQ(strip->frames, s.frames) << s.name;
        EXPECT_EQ(strip->image, UIImage::imageNamed(std::string(s.name) + ".png")) << s.name;
    }
    struct Colour {
        const char* name;
        int r, g, b, a;
    };
    for (const Colour& c : std::vector<Colour>{{"LineColor", 243, 225, 220, 160},
                                               {"ArpStepVolumeForeColor", 165, 135, 65, 128},
                                               {"DialogBackColor", 207, 204, 197, 255}}) {
        const auto colour = Look<UIColor>("color", c.name);
        ASSERT_NE(colour, nullptr) << c.name;
        double r = -1, g = -1, b = -1, a = -1;
        ASSERT_TRUE(colour->getRed(&r, &g, &b, &a));
        EXPECT_DOUBLE_EQ(r, c.r / 255.0) << c.name;
        EXPECT_DOUBLE_EQ(g, c.g / 255.0) << c.name;
        EXPECT_DOUBLE_EQ(b, c.b / 255.0) << c.name;
        EXPECT_DOUBLE_EQ(a, c.a / 255.0) << c.name;
    }
}

// The header bar takes rows 0 to 70 and the main tab view rows 72 to 331; the root's own style
// shows between and beside them. The header comes after the tab view, so it lies above it.
TEST_F(MrvIPadProAU4Test, TheHeaderAndTheMainTabViewLeaveTheRootShowingBetweenThem) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1366, 335)));
    ASSERT_EQ(root->subviews().size(), 2u);
    UIView* main = root->subviews()[0].get();
    UIView* header = root->subviews()[1].get();
    EXPECT_EQ(main, Main());
    EXPECT_TRUE(CGRectEqualToRect(main->frame(), CGRectMake(4, 72, 1358, 260)));
    EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(0, 0, 1366, 71)));
    EXPECT_EQ(CGRectGetMaxY(header->frame()) - 1, 70);
    EXPECT_EQ(CGRectGetMaxY(main->frame()) - 1, 331);
    EXPECT_TRUE(CGRectIsEmpty(CGRectIntersection(main->frame(), header->frame())));

    ASSERT_EQ(Main()->getChildViews().size(), 6u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    skintest::ExpectTabViews(*controller, {{"_multiViewModEnv", CGRectMake(1087, 1, 268, 260), 2},
                                           {"_multiViewAmpEnv", CGRectMake(815, 1, 268, 256), 2},
                                           {"_multiViewFilter", CGRectMake(473, 1, 338, 256), 2},
                                           {"_multiViewOsc", CGRectMake(1, 1, 468, 256), 2},
                                           {"_multiViewLFO", CGRectMake(1, 1, 255, 260), 3},
                                           {"_multiViewRoutingFxArp", CGRectMake(0, 33, 536, 225), 2},
                                           {"_multiViewEffects", CGRectMake(149, 27, 360, 170), 12},
                                           {"_multiViewMVDISTEQ", CGRectMake(202, 32, 134, 130), 2},
                                           {"_multiViewHeader", CGRectMake(592, 10, 210, 50), 2}});
    for (const char* name :
         {"_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue",
          "_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight", "_routingView",
          "_authorNameTextbox", "_bankNameTextbox", "_companyNameTextbox", "_presetDescriptionTextbox",
          "_instrumentTypeListbox", "_attributesListbox", "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    // Shadows carry no names in this skin.
    for (const std::string& name : controller->named) EXPECT_EQ(name.find("_shadow"), std::string::npos) << name;
}

// The page selector, its arrows and the matrix pages' buttons share the page tag: the arrows
// wrap at both ends, and each matrix button shows its page from the other and is lit there.
TEST_F(MrvIPadProAU4Test, ThePageTagSwitchesTheMainTabViewAndTheArrowsWrap) {
    Build();
    Show();
    std::vector<UIUpDownButton*> arrows = Bound<UIUpDownButton>("CPAP");
    ASSERT_EQ(arrows.size(), 2u);
    UIUpDownButton* back = arrows[0]->frame().origin.x < arrows[1]->frame().origin.x ? arrows[0] : arrows[1];
    UIUpDownButton* next = back == arrows[0] ? arrows[1] : arrows[0];
    EXPECT_EQ(back->getMaxValue(), 5);  // one entry a page
    TapView(*back);
    EXPECT_EQ(Main()->getSelectedIndex(), 5);
    TapView(*next);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    TapView(*next);
    EXPECT_EQ(Main()->getSelectedIndex(), 1);

    std::vector<UIGroupButton*> matrix = Bound<UIGroupButton>("CPAP");
    ASSERT_EQ(matrix.size(), 4u);  // "01-06" and "07-12" on each matrix page
    auto button = [&](int page, const char* text) -> UIGroupButton* {
        for (UIGroupButton* b : matrix) {
            if (b->getButtonText() == text &&
                b->superview() == Main()->getChildViews()[static_cast<size_t>(page)].get())
                return b;
        }
        return nullptr;
    };
    Main()->setSelectedIndex(3);
    ASSERT_NE(button(3, "01-06"), nullptr);
    TapView(*button(3, "01-06"));
    EXPECT_EQ(Main()->getSelectedIndex(), 2);
    EXPECT_EQ(button(2, "01-06")->getControlValue(), 2);  // lit on its page
    TapView(*button(2, "01-06"));
    EXPECT_EQ(Main()->getSelectedIndex(), 2);
    TapView(*button(2, "07-12"));
    EXPECT_EQ(Main()->getSelectedIndex(), 3);
    auto lit = [](UIGroupButton* b) { return b->getControlValue() == b->getButtonValue(); };
    EXPECT_TRUE(lit(button(3, "07-12")));
    EXPECT_FALSE(lit(button(3, "01-06")));
}

// Every shadow is the sibling just before its control, moved, sized and faded by the kind of
// control, and takes no touch: 162 of them in the main view.
TEST_F(MrvIPadProAU4Test, EveryShadowLiesJustBeneathItsControl) {
    Build();
    struct Kind {
        const char* cls;
        double w, h;
        const char* image;
        double alpha, dx, dy, sw, sh;
    };
    const std::vector<Kind> kinds = {{"UIKnobControl", 35, 35, "knob_big_shadow", 0.66, -10, -7, 50, 58},
                                     {"UIModulationAmountKnob", 35, 35, "knob_big_shadow", 0.66, -10, -7, 50, 58},
                                     {"UITwoStateButton", 58, 23, "shadow_btn1", 0.25, -5, -2, 68, 35},
                                     {"UIGroupButton", 24, 24, "shadow_btn_lfo", 0.66, -2, -1, 28, 28},
                                     {"UIKnobControl", 30, 30, "knob_sml_shadow", 0.33, -12, -6, 57, 52}};
    int shadows = 0;
    std::map<std::string, int> byImage;
    Walk(*root, [&](UIView& v) {
        const auto& children = v.subviews();
        for (size_t i = 0; i < children.size(); ++i) {
            if (!IsShadow(*children[i])) continue;
            ++shadows;
            ASSERT_LT(i + 1, children.size());
            const UIView& shadow = *children[i];
            const UIView& control = *children[i + 1];
            EXPECT_FALSE(shadow.isUserInteractionEnabled());
            // A knob's view is twice its rectangle, about the same centre.
            const CGRect view = control.frame(), s = shadow.frame();
            const bool knob = dynamic_cast<const UIKnobControl*>(&control) != nullptr ||
                              std::string(control.className()) == "UIModulationAmountKnob";
            const double scale = knob ? 2 : 1;
            bool matched = false;
            for (const Kind& k : kinds) {
                if (std::string(control.className()) != k.cls || view.size.width != k.w * scale ||
                    view.size.height != k.h * scale)
                    continue;
                matched = true;
                const CGRect c = CGRectMake(view.origin.x + std::floor((view.size.width - k.w) / 2),
                                            view.origin.y + std::floor((view.size.height - k.h) / 2), k.w, k.h);
                EXPECT_DOUBLE_EQ(shadow.alpha(), k.alpha);
                EXPECT_TRUE(CGRectEqualToRect(s, CGRectMake(c.origin.x + k.dx, c.origin.y + k.dy, k.sw, k.sh)))
                    << control.className() << " at " << c.origin.x << "," << c.origin.y;
                // Each kind's picture is drawn at the size of its shadow.
                EXPECT_EQ(static_cast<const UILabelControl&>(shadow).getBackgroundImage()->getImageWidth(), k.sw);
                ++byImage[k.image];
            }
            EXPECT_TRUE(matched) << control.className() << " " << view.size.width << "x" << view.size.height;
        }
    });
    EXPECT_EQ(shadows, 162);
    EXPECT_EQ(byImage["knob_big_shadow"], 140);
    EXPECT_EQ(byImage["shadow_btn1"], 10);
    EXPECT_EQ(byImage["shadow_btn_lfo"], 8);
    EXPECT_EQ(byImage["knob_sml_shadow"], 4);
}

// The MIDI box's arpeggiator rows edit the arpeggiator's MIDI output and beat sync, not the
// tuning settings beside them; each tuning setting keeps its own dropdown.
TEST_F(MrvIPadProAU4Test, TheArpeggiatorSettingsEditTheirOwnSettings) {
    Build();
    struct Case {
        const char* tag;
        size_t dropdowns;
        CGRect frame;
    };
    for (const Case& c : std::vector<Case>{{"MIDO", 1, CGRectMake(144, 74, 116, 22)},
                                           {"ARSN", 1, CGRectMake(144, 104, 116, 22)},
                                           {"GSRN", 1, CGRectMake(144, 74, 116, 22)},
                                           {"skbm", 1, CGRectMake(144, 162, 116, 22)}}) {
        SCOPED_TRACE(c.tag);
        std::vector<UIView*> editors = controller->lists[Index(c.tag)].editors();
        ASSERT_EQ(editors.size(), c.dropdowns);
        EXPECT_STREQ(editors[0]->className(), "UIDropdown");
        EXPECT_TRUE(CGRectEqualToRect(editors[0]->frame(), c.frame));
    }
    // The two arpeggiator rows stand in the MIDI box, the tuning rows in the tuning box.
    EXPECT_NE(controller->lists[Index("MIDO")].editors()[0]->superview(),
              controller->lists[Index("GSRN")].editors()[0]->superview());
}

// Tapping one of the CC74 pair lights it and puts the other out.
TEST_F(MrvIPadProAU4Test, TheCC74PairIsARadioGroup) {
    Build();
    Show();
    Main()->setSelectedIndex(5);
    std::vector<UIGroupButton*> pair = Bound<UIGroupButton>("CC74");
    ASSERT_EQ(pair.size(), 2u);
    for (UIGroupButton* tapped : pair) {
        TapView(*tapped);
        for (UIGroupButton* b : pair)
            EXPECT_EQ(b->getControlValue() == b->getButtonValue(), b == tapped) << b->getButtonText();
    }
}

// Every tag of the rows, blocks expanded and renamed, names a parameter or a command.
TEST_F(MrvIPadProAU4Test, EveryTagTheSkinBindsResolves) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU4Rows, error)) << error;
    const int tags = skintest::ExpectEveryTagResolves(rows.Rows(), *preset);
    EXPECT_GT(tags, 500);
}

// The second of each pair of panels is the first renamed: each parameter has the editors its
// panel gives it and no more.
TEST_F(MrvIPadProAU4Test, RenamedPagesBindTheirOwnParameters) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    // The routing view is one more editor of some oscillator, filter and envelope parameters.
    for (const Case& c :
         std::vector<Case>{{"o2ct", 2}, {"o2sh", 2}, {"MMAA", 1}, {"MMAB", 1}, {"MMS7", 2}, {"MMS5", 2}, {"MMA5", 1},
                           {"e1os", 1}, {"e4os", 1}, {"MMA0", 1}, {"MMA3", 1}, {"v3fq", 1}, {"v2md", 2}, {"v3ph", 2},
                           {"enns", 4}, {"dt2g", 1}, {"MMSC", 1}, {"MMXY", 1}, {"MMPZ", 1}, {"MMTZ", 1}, {"CPAP", 7}}) {
        EXPECT_EQ(controller->lists[Index(c.tag)].editors().size(), c.editors) << c.tag;
    }
}

// The first amp envelope's title starts a point left of its page and its one-shot switch comes
// right after it; the other envelope pages have the switch after their labels.
TEST_F(MrvIPadProAU4Test, TheFirstAmpEnvelopeCreatesItsSwitchEarly) {
    Build();
    struct Case {
        const char* tag;
        size_t place;
        double titleX;
    };
    for (const Case& c : std::vector<Case>{{"e1os", 3, -1}, {"e2os", 21, 0}, {"e3os", 21, 0}, {"e4os", 21, 0}}) {
        SCOPED_TRACE(c.tag);
        UIView* button = controller->lists[Index(c.tag)].editors().at(0);
        const auto& siblings = button->superview()->subviews();
        ASSERT_EQ(siblings.size(), 23u);
        EXPECT_EQ(siblings[c.place].get(), button);
        EXPECT_STREQ(siblings[2]->className(), "UIModulationSourceButton");
        EXPECT_EQ(siblings[2]->frame().origin.x, c.titleX);
    }
}

// The skin builds four dialogs, anew each time, and only under their exact names; the
// arpeggiator dialog is as large as the editor and has no closing swipe.
TEST_F(MrvIPadProAU4Test, TheFourDialogsAreBuiltByTheirExactNames) {
    Build();
    struct Dialog {
        const char* name;
        CGRect frame;
        size_t children;
        std::vector<const char*> named;
    };
    for (const Dialog& d : std::vector<Dialog>{
             {"ArpDialog", CGRectMake(0, 0, 1366, 335), 20, {}},
             {"FileDialog",
              CGRectMake(0, 0, 450, 300),
              9,
              {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
             {"BrowserDialog",
              CGRectMake(0, 0, 1366, 335),
              18,
              {"_instrumentTypeFilterListbox", "_attributeFilterListbox", "_styleFilterListbox",
               "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetsListbox", "_presetSearchTextbox"}},
             {"MIDIBanksDialog",
              CGRectMake(0, 0, 700, 300),
              11,
              {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto first = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_TRUE(CGRectEqualToRect(first->frame(), d.frame));
        EXPECT_EQ(first->subviews().size(), d.children);
        for (const char* name : d.named) {
            bool inside = false;
            for (UIView* v = controller->getViewWithName(name).get(); v != nullptr; v = v->superview())
                inside = inside || v == first.get();
            EXPECT_TRUE(inside) << name;
        }
        auto second = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(second, nullptr) << error;
        EXPECT_NE(first, second);
    }
    for (const char* name : {"filedialog", "arpDialog", "KeyboardDialog", "SettingsDialog", "AboutDialog", ""}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

TEST_F(MrvIPadProAU4Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadProAU4", 1366, 335);
}

// On an iPad with the metallic art chosen, the editor keeps the last skin of its list that the
// view fits: this one from 1366 by 335 until the next skin's size.
class MrvIPadProAU4Fit : public testsupport::PlatformTest {};

TEST_F(MrvIPadProAU4Fit, TheEditorPicksItFromTheMetallicList) {
    const std::string json = skintest::MetallicEditorTree(1366, 335);
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPadProAU4\""), std::string::npos);
    // Its own rows, not a stand-in of its size.
    EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
}

TEST(MrvIPadProAU4Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU4Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 33);
}

}  // namespace mrvipadproau4test
