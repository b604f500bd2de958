// The metallic extension editor of 1024 by 335 points: its identity and its registrations as
// named, the start state of its pages (the first synthesizer page a swipe turns, "SYNTH" lit,
// the header's first texts), the sections' tab views and the orders their second pages keep,
// the shadows under their controls, the dialogs it builds by exact name with the arpeggiator
// dialog's two knobs that bind nothing, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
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
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"

extern const char kMrvIPadAURows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadautest {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadAU", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadAU", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadAU", "style");

bool IsShadow(const UIView& v) {
    auto* label = dynamic_cast<const UILabelControl*>(&v);
    return label != nullptr && label->alpha() < 1.0 && label->getBackgroundImage() != nullptr;
}

// The colour's four components as bytes.
std::vector<long> Bytes(const UIColorPtr& colour) {
    double r = -1, g = -1, b = -1, a = -1;
    if (colour == nullptr || !colour->getRed(&r, &g, &b, &a)) return {};
    return {std::lround(r * 255), std::lround(g * 255), std::lround(b * 255), std::lround(a * 255)};
}

class MrvIPadAUTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadAUTest() : SkinFixture("MrvIPadAU") {}
    template <typename T>
    std::vector<T*> Bound(const char* tag) const {
        std::vector<T*> found;
        for (UIView* v : controller->lists[Index(tag)].editors()) {
            if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
        }
        return found;
    }
    UIMultiview* Top() const { return Tabs("_multiViewBrowser"); }
    // The synthesizer page's swipe view, the only child of the main area's first page.
    UIMultiview* Swipe() const {
        UIView* synth = Top()->getChildViews().at(0).get();
        return synth->subviews().size() == 1 ? dynamic_cast<UIMultiview*>(synth->subviews()[0].get()) : nullptr;
    }
    UIGroupButton* Button(const std::string& text, UIView& in) const {
        UIGroupButton* found = nullptr;
        for (UIGroupButton* b : skintest::All<UIGroupButton>(in)) {
            if (b->getButtonText() == text && found == nullptr) found = b;
        }
        return found;
    }
    static bool Lit(const UIGroupButton& b) { return b.getControlValue() == b.getButtonValue(); }
    // Where the control bound to the tag stands among its siblings.
    size_t Place(const char* tag, const char* cls) {
        for (UIView* v : controller->lists[Index(tag)].editors()) {
            if (std::string(v->className()) != cls) continue;
            const auto& siblings = v->superview()->subviews();
            for (size_t i = 0; i < siblings.size(); ++i) {
                if (siblings[i].get() == v) return i;
            }
        }
        return SIZE_MAX;
    }
};

TEST_F(MrvIPadAUTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadAU", 1024, 335);
    EXPECT_FALSE(skin->standaloneSkin());
    Build();
    ASSERT_EQ(kColors.size(), 48u);
    ASSERT_EQ(kImages.size(), 50u);
    ASSERT_EQ(kStyles.size(), 62u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // Blanks and case are part of a name; alike names are separate entries.
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "osc view", false},
                                          {"style", "Section Label2", true},
                                          {"style", "FX Label", true},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "ComboboxGray", true},
                                          {"style", "ComboboxGray New Copy", false},
                                          {"style", "BypassRec", true},
                                          {"style", "BypassRec New Copy", false},
                                          {"image", "ArrowDown", true},
                                          {"image", "arrowdown", false},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyBlackColor", true},
                                          {"color", "PianoBackColor", false}});

    // The picture a name cuts is its row's file, whose name may differ in case.
    ExpectStrip("ArrowDown", "arrowdown.png", 1);
    ExpectStrip("mrviosau", 1);
    ExpectStrip("knob_big", 128);
    ExpectStrip("btn_arp_rec", 3);
    ExpectStrip("keyc#", 4);
    ExpectStrip("wheel_vertical", 128);
    ExpectColour("DialogBackColor", 74, 74, 72, 255);
    ExpectColour("PianoKeyHighlighted", 255, 165, 0, 128);
    ExpectColour("LineColor", 243, 225, 220, 160);
    ExpectColour("ModulatorColor", 128, 128, 128, 255);

    struct Style {
        const char* name;
        std::vector<long> fill, line, text, graphFill, graphLine;
        double lineWidth, symbolLineWidth;
        int radius;
    };
    for (const Style& s : std::vector<Style>{{"ListboxSelectedItem",
                                              {200, 200, 200, 255},
                                              {0, 0, 0, 0},
                                              {65, 65, 65, 255},
                                              {65, 65, 65, 255},
                                              {210, 210, 210, 255},
                                              1,
                                              1,
                                              0},
                                             {"ButtonOn3",
                                              {205, 165, 75, 255},
                                              {235, 208, 161, 255},
                                              {32, 32, 32, 255},
                                              {192, 192, 0, 255},
                                              {192, 192, 0, 255},
                                              1,
                                              3,
                                              3},
                                             {"Section3",
                                              {74, 74, 72, 255},
                                              {169, 169, 169, 255},
                                              {211, 211, 211, 255},
                                              {211, 211, 211, 255},
                                              {0, 0, 0, 0},
                                              2,
                                              1,
                                              4}}) {
        SCOPED_TRACE(s.name);
        const auto style = Look<UIStyle>("style", s.name);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(Bytes(style->getBackColor()), s.fill);
        EXPECT_EQ(Bytes(style->getLineColor()), s.line);
        EXPECT_EQ(Bytes(style->getTextColor()), s.text);
        EXPECT_EQ(Bytes(style->getGraphFillColor()), s.graphFill);
        EXPECT_EQ(Bytes(style->getGraphLineColor()), s.graphLine);
        EXPECT_EQ(style->getLineWidth(), s.lineWidth);
        EXPECT_EQ(style->getSymbolLineWidth(), s.symbolLineWidth);
        EXPECT_EQ(style->getRoundedRectRadius(), s.radius);
    }
}

// A skin shown before that registered the same names with other values leaves none of them:
// this skin's entries replace its own.
TEST_F(MrvIPadAUTest, ItsEntriesReplaceThoseOfTheSkinShownBefore) {
    auto before = CreateSkin("MrvIPadProAU4", controller.get());
    ASSERT_NE(before, nullptr);
    std::string error;
    ASSERT_NE(before->createView(error), nullptr) << error;
    EXPECT_EQ(Bytes(Look<UIStyle>("style", "Dialog")->getBackColor()), (std::vector<long>{50, 51, 49, 255}));
    Build();
    EXPECT_EQ(Bytes(Look<UIStyle>("style", "Dialog")->getBackColor()), (std::vector<long>{79, 82, 84, 255}));
    ExpectColour("DialogBackColor", 74, 74, 72, 255);
}

// Right after building: the synthesizer page on its first swipe page, "SYNTH" lit, the header on
// the preset's name with its first read-outs; the header controls lie above the main area.
TEST_F(MrvIPadAUTest, StartsOnTheFirstSynthesizerPageWithSynthLit) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1024, 335)));
    ASSERT_NE(root->getBackgroundImage(), nullptr);
    EXPECT_EQ(root->getBackgroundImage()->getImageWidth(), 1024);
    EXPECT_EQ(root->getBackgroundImage()->getImageHeight(), 335);
    EXPECT_EQ(root->getBackgroundStyle(), Look<UIStyle>("style", "Dialog"));
    ASSERT_EQ(root->subviews().size(), 25u);
    EXPECT_EQ(root->subviews()[0].get(), Top());
    EXPECT_TRUE(CGRectEqualToRect(Top()->frame(), CGRectMake(4, 72, 1016, 250)));
    for (const auto& header : std::vector<UIViewPtr>(root->subviews().begin() + 1, root->subviews().end()))
        EXPECT_LE(CGRectGetMaxY(header->frame()), 64) << header->className();

    ASSERT_EQ(Top()->getChildViews().size(), 3u);
    EXPECT_EQ(Top()->getSelectedIndex(), 0);
    const std::vector<CGRect> pages = {CGRectMake(0, 0, 1016, 250), CGRectMake(0, 0, 1016, 250),
                                       CGRectMake(0, 0, 1024, 250)};
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(CGRectEqualToRect(Top()->getChildViews()[i]->frame(), pages[i])) << i;
    ASSERT_NE(Swipe(), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(Swipe()->frame(), CGRectMake(-1, -1, 1017, 252)));
    ASSERT_EQ(Swipe()->getChildViews().size(), 2u);
    EXPECT_EQ(Swipe()->getSelectedIndex(), 0);

    // The page buttons and the save button make a two-by-two block.
    struct Page {
        const char* text;
        CGRect frame;
        bool lit;
    };
    for (const Page& p : std::vector<Page>{{"SYNTH", CGRectMake(636, 8, 64, 24), true},
                                           {"BROWSE", CGRectMake(636, 36, 64, 24), false},
                                           {"MATRIX", CGRectMake(704, 8, 64, 24), false}}) {
        UIGroupButton* b = Button(p.text, *root);
        ASSERT_NE(b, nullptr) << p.text;
        EXPECT_EQ(b->superview(), root.get());
        EXPECT_TRUE(CGRectEqualToRect(b->frame(), p.frame)) << p.text;
        EXPECT_EQ(Lit(*b), p.lit) << p.text;
    }
    EXPECT_TRUE(CGRectEqualToRect(controller->getViewWithName("_saveButton")->frame(), CGRectMake(704, 36, 64, 24)));

    UIMultiview* header = Tabs("_multiViewHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getSelectedIndex(), 0);
    struct Text {
        const char* name;
        const char* text;
    };
    for (const Text& t : std::vector<Text>{{"_cpuLabel", "CPU: 100%"},
                                           {"_voicesLabel", "VOICES: 0"},
                                           {"_tooltipParameterName", "Parameter Name"},
                                           {"_tooltipParameterValue", "Parameter Value"}}) {
        auto* label = dynamic_cast<UILabelControl*>(controller->getViewWithName(t.name).get());
        ASSERT_NE(label, nullptr) << t.name;
        EXPECT_EQ(label->getText(), t.text);
    }
}

// The page buttons switch the main area without touching the preset; the synthesizer's swipe
// view wraps both ways and keeps its page while another main page is up.
TEST_F(MrvIPadAUTest, PageButtonsAndSwipesTurnThePages) {
    Build();
    Show();
    std::vector<float> values;
    for (const char* tag : {"o1vl", "f1cf", "MMA0", "i1", "vcpl"})
        values.push_back(preset->GetParameterFloatValue(Index(tag)));

    Slide(*Swipe(), true);
    EXPECT_EQ(Swipe()->getSelectedIndex(), 1);
    TapView(*Button("BROWSE", *root));
    EXPECT_EQ(Top()->getSelectedIndex(), 1);
    EXPECT_FALSE(Lit(*Button("SYNTH", *root)));
    TapView(*Button("MATRIX", *root));
    EXPECT_EQ(Top()->getSelectedIndex(), 2);
    TapView(*Button("SYNTH", *root));
    EXPECT_EQ(Top()->getSelectedIndex(), 0);
    EXPECT_TRUE(Lit(*Button("SYNTH", *root)));
    EXPECT_EQ(Swipe()->getSelectedIndex(), 1);
    Slide(*Swipe(), true);
    EXPECT_EQ(Swipe()->getSelectedIndex(), 0);
    Slide(*Swipe(), false);
    EXPECT_EQ(Swipe()->getSelectedIndex(), 1);

    std::vector<float> after;
    for (const char* tag : {"o1vl", "f1cf", "MMA0", "i1", "vcpl"})
        after.push_back(preset->GetParameterFloatValue(Index(tag)));
    EXPECT_EQ(after, values);
}

// Each section's tab view at its place with its pages, on its first page; the named views the
// controller binds are there.
TEST_F(MrvIPadAUTest, EverySectionsTabViewAndTheNamedViews) {
    Build();
    skintest::ExpectTabViews(*controller, {{"_multiViewOsc", CGRectMake(1, 1, 454, 250), 2},
                                           {"_multiViewFilter", CGRectMake(460, 1, 317, 250), 2},
                                           {"_multiViewAmpEnv", CGRectMake(781, 1, 235, 250), 2},
                                           {"_multiViewModEnv", CGRectMake(780, 1, 235, 250), 2},
                                           {"_multiViewLFO", CGRectMake(1, 1, 235, 250), 3},
                                           {"_multiViewRoutingFxArp", CGRectMake(0, 33, 536, 219), 3},
                                           {"_multiViewEffects", CGRectMake(149, 17, 360, 180), 12},
                                           {"_multiViewMVDISTEQ", CGRectMake(202, 32, 134, 130), 2},
                                           {"_multiViewMVMATRIX", CGRectMake(2, 36, 1010, 200), 3},
                                           {"_multiViewHeader", CGRectMake(417, 10, 190, 50), 2}});
    for (const char* name : {"_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName",
                             "_tooltipParameterValue", "_undoButton", "_redoButton", "_saveButton", "_routingView",
                             "_instrumentTypeFilterListbox", "_styleFilterListbox", "_authorNameFilterListbox",
                             "_bankNameFilterListbox", "_presetsListbox", "_presetSearchTextbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    // The section tab buttons lie over their tab views' title strips, above both pages.
    UIView* first = Swipe()->getChildViews()[0].get();
    UIView* second = Swipe()->getChildViews()[1].get();
    for (const char* text : {"OSC1", "OSC2", "FILT1", "FILT2"}) EXPECT_NE(Button(text, *first), nullptr) << text;
    ASSERT_EQ(first->subviews().size(), 15u);
    ASSERT_EQ(second->subviews().size(), 8u);
    EXPECT_TRUE(Lit(*Button("OSC1", *first)));
    EXPECT_TRUE(Lit(*Button("FILT1", *first)));
}

// The second pages are the first with their own parameters: each parameter has the editors its
// pages give it and no more.
TEST_F(MrvIPadAUTest, RenamedPagesBindTheirOwnParameters) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    // The routing view is one more editor of some oscillator, filter and envelope parameters,
    // the step grid of the arpeggiator's settings.
    for (const Case& c :
         std::vector<Case>{{"o1ct", 2}, {"o2ct", 2}, {"o2sh", 2}, {"MMAA", 1}, {"MMAB", 1}, {"MMS6", 2}, {"MMS7", 2},
                           {"MMA5", 1}, {"vfst", 3}, {"e1os", 1}, {"e2os", 1}, {"e4os", 1}, {"MMA0", 1}, {"MMA3", 1},
                           {"v3fq", 1}, {"v2md", 2}, {"enns", 4}, {"dt2g", 1}, {"MMSC", 1}, {"MMXY", 1}, {"MMPZ", 1},
                           {"MMTZ", 1}, {"arsw", 2}, {"arbp", 2}, {"fxbp", 1}}) {
        EXPECT_EQ(controller->lists[Index(c.tag)].editors().size(), c.editors) << c.tag;
    }
}

// The second oscillator and amplitude envelope pages add their controls in orders of their own;
// captions keep their centres where their frames narrow, and frames reach outside their pages
// as written.
TEST_F(MrvIPadAUTest, SecondPagesKeepTheirOwnOrderAndFrames) {
    Build();
    struct Order {
        const char* tag;
        const char* cls;
        size_t place;
    };
    for (const Order& o : std::vector<Order>{{"o1g1", "UIDropdown", 3},
                                             {"o2g1", "UIDropdown", 47},
                                             {"o1sm", "UIDropdown", 18},
                                             {"o2sm", "UIDropdown", 59},
                                             {"o1bp", "UITwoStateButton", 52},
                                             {"o2bp", "UITwoStateButton", 60},
                                             {"e1os", "UITwoStateButton", 2},
                                             {"e2os", "UITwoStateButton", 20},
                                             {"e3os", "UITwoStateButton", 2},
                                             {"e4os", "UITwoStateButton", 2}}) {
        EXPECT_EQ(Place(o.tag, o.cls), o.place) << o.tag;
    }
    struct Label {
        UIView* page;
        const char* text;
        CGRect frame;
    };
    UIMultiview* osc = Tabs("_multiViewOsc");
    UIMultiview* amp = Tabs("_multiViewAmpEnv");
    UIMultiview* lfo = Tabs("_multiViewLFO");
    UIMultiview* filter = Tabs("_multiViewFilter");
    for (const Label& l :
         std::vector<Label>{{osc->getChildViews()[0].get(), "SUB 1", CGRectMake(375, 7, 75, 20)},
                            {osc->getChildViews()[1].get(), "SUB 2", CGRectMake(375, 7, 51, 20)},
                            {osc->getChildViews()[1].get(), "Algorithm", CGRectMake(27, 85, 58, 17)},
                            {amp->getChildViews()[0].get(), "One Shot", CGRectMake(-4, 83, 80, 16)},
                            {amp->getChildViews()[1].get(), "One Shot", CGRectMake(5, 83, 62, 16)},
                            {lfo->getChildViews()[0].get(), "Waveform", CGRectMake(-3, 151, 78, 17)},
                            {lfo->getChildViews()[2].get(), "S-H", CGRectMake(187, 227, 27, 17)},
                            {filter->getChildViews()[1].get(), "KeyTrack", CGRectMake(252, 156, 56, 17)}}) {
        SCOPED_TRACE(l.text);
        UILabelControl* found = nullptr;
        for (auto* label : skintest::All<UILabelControl>(*l.page)) {
            if (label->getText() == l.text) found = label;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(found->frame(), l.frame));
    }
    // Filter 2's title strip starts a point left of its page; filter 1's does not.
    EXPECT_EQ(filter->getChildViews()[0]->subviews()[0]->frame().origin.x, 0);
    EXPECT_EQ(filter->getChildViews()[1]->subviews()[0]->frame().origin.x, -1);
    EXPECT_EQ(filter->getChildViews()[1]->subviews().size(), 43u);
    EXPECT_EQ(osc->getChildViews()[1]->subviews().size(), 62u);
}

// The effect page an insert slot shows is its effect's: its title, and its bypass switch on the
// effect's own bypass tag; the empty slot's page draws nothing.
TEST_F(MrvIPadAUTest, TheFirstInsertSlotShowsItsEffectsPage) {
    struct Effect {
        const char* title;
        const char* bypass;
    };
    const std::vector<Effect> effects = {
        {"", ""},           {"DISTORTION", "dtbp"}, {"LO-FI", "lfbp"},   {"ENSEMBLE", "enbp"},
        {"PHASER", "phbp"}, {"EQAULIZER", "eqbp"},  {"VOCODER", "vobp"}, {"DELAY", "ecbp"},
        {"CHORUS", "chbp"}, {"TREMOLO", "trbp"},    {"REVERB", "rvbp"},  {"COMPRESSOR", "cmbp"}};
    for (size_t effect = 0; effect < effects.size(); ++effect) {
        SCOPED_TRACE(effect);
        UIView* page = BuildWithFirstSlot(static_cast<float>(effect));
        ASSERT_NE(page, nullptr);
        if (effect == 0) {
            ASSERT_EQ(page->subviews().size(), 1u);
            auto* label = dynamic_cast<UILabelControl*>(page->subviews()[0].get());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), "Empty FX Slot");
            continue;
        }
        std::vector<std::string> texts = skintest::Texts(*page);
        EXPECT_NE(std::find(texts.begin(), texts.end(), effects[effect].title), texts.end());
        int bypasses = 0;
        for (UITwoStateButton* b : skintest::All<UITwoStateButton>(*page)) {
            if (b->getControlTag() == Index(effects[effect].bypass)) ++bypasses;
        }
        EXPECT_EQ(bypasses, 1);
    }
}

// Every shadow is the sibling just before its control, placed, sized and faded by the kind of
// control, and takes no touch.
TEST_F(MrvIPadAUTest, EveryShadowLiesJustBeneathItsControl) {
    Build();
    // Each picture is drawn at the size of its shadows, which tells them apart.
    struct Kind {
        double alpha;
        std::set<std::pair<int, int>> offsets;  // the shadow's origin less the control's rectangle's
        int w, h;
    };
    const std::map<std::string, Kind> kinds = {{"knob_big_shadow", {0.66, {{-10, -7}}, 50, 58}},
                                               {"knob_sml_shadow", {0.33, {{-15, -5}}, 57, 52}},
                                               // tab buttons at 0.33, the filters' and LFOs' switches at 0.25
                                               {"shadow_btn1", {0, {{-4, -2}, {-3, -2}, {-5, -2}, {-5, -3}}, 68, 35}},
                                               // tab buttons at 0.33, source buttons at 0.66
                                               {"shadow_btn_lfo", {0, {{-2, -1}}, 28, 28}}};
    std::map<std::string, int> byImage;
    Walk(*root, [&](UIView& v) {
        const auto& children = v.subviews();
        for (size_t i = 0; i < children.size(); ++i) {
            if (!IsShadow(*children[i])) continue;
            ASSERT_LT(i + 1, children.size());
            const auto& shadow = static_cast<const UILabelControl&>(*children[i]);
            const UIView& control = *children[i + 1];
            EXPECT_FALSE(shadow.isUserInteractionEnabled());
            std::string image;
            for (const auto& [name, kind] : kinds) {
                if (shadow.getBackgroundImage()->getImageWidth() == kind.w &&
                    shadow.getBackgroundImage()->getImageHeight() == kind.h)
                    image = name;
            }
            ASSERT_FALSE(image.empty());
            const Kind& k = kinds.at(image);
            // A knob's view is twice its rectangle, about the same centre.
            const bool knob = dynamic_cast<const UIKnobControl*>(&control) != nullptr ||
                              std::string(control.className()) == "UIModulationAmountKnob";
            CGRect c = control.frame();
            if (knob)
                c = CGRectMake(c.origin.x + c.size.width / 4, c.origin.y + c.size.height / 4, c.size.width / 2,
                               c.size.height / 2);
            const std::pair<int, int> offset(static_cast<int>(shadow.frame().origin.x - c.origin.x),
                                             static_cast<int>(shadow.frame().origin.y - c.origin.y));
            EXPECT_EQ(k.offsets.count(offset), 1u)
                << image << " under " << control.className() << " at " << c.origin.x << "," << c.origin.y;
            EXPECT_EQ(shadow.frame().size.width, k.w);
            EXPECT_EQ(shadow.frame().size.height, k.h);
            if (k.alpha > 0) {
                EXPECT_DOUBLE_EQ(shadow.alpha(), k.alpha) << image;
            }
            const bool tab = dynamic_cast<const UIGroupButton*>(&control) != nullptr &&
                             static_cast<const UIGroupButton&>(control).getControlTag() < 0;
            if (image == "shadow_btn1") {
                EXPECT_DOUBLE_EQ(shadow.alpha(), tab ? 0.33 : 0.25);
            }
            if (image == "shadow_btn_lfo") {
                EXPECT_DOUBLE_EQ(shadow.alpha(), tab ? 0.33 : 0.66);
            }
            ++byImage[image];
        }
    });
    // 13 knobs on each oscillator page, 8 on each filter page, 2 on each of the four envelope
    // pages, 6 on each LFO page, 69 on the effect pages and 3 on the arpeggiator's.
    EXPECT_EQ(byImage["knob_big_shadow"], 26 + 16 + 8 + 18 + 69 + 3);
    EXPECT_EQ(byImage["knob_sml_shadow"], 3);
    EXPECT_EQ(byImage["shadow_btn1"], 4 + 4 + 3);
    EXPECT_EQ(byImage["shadow_btn_lfo"], 2 + 8);
}

// The four dialogs, anew on each request and only under their exact names.
TEST_F(MrvIPadAUTest, TheFourDialogsAreBuiltByTheirExactNames) {
    Build();
    ExpectDialogs({{"KeyboardDialog", CGRectMake(0, 0, 1022, 270), 21, {"_pianoKeys", "_multiViewMVSCALE"}},
                   {"ArpDialog", CGRectMake(0, 0, 1024, 320), 8, {}},
                   {"FileDialog",
                    CGRectMake(0, 0, 450, 300),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"MIDIBanksDialog",
                    CGRectMake(0, 0, 700, 300),
                    11,
                    {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
                  {"KeyboardDialog ", "keyboardDialog", "BrowserDialog", "SettingsDialog", "arpdialog", ""});
    std::string error;
    auto dialog = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog("FileDialog", nullptr, true, error));
    ASSERT_NE(dialog, nullptr) << error;
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->getDialogTitle(), "Save Preset");
    auto* scale = dynamic_cast<UIMultiview*>(controller->getViewWithName("_multiViewMVSCALE").get());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getChildViews().size(), 2u);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
}

// The panel's zoom button asks for the arpeggiator dialog for the whole preset; in it the
// swing and duration knobs carry the tags "sw" and "dr", which name nothing there: they stay
// inert, and nothing else of the rows is left unbound.
TEST_F(MrvIPadAUTest, TheArpeggiatorDialogsShortTagsLeaveTheirKnobsInert) {
    Build();
    const auto zooms = skintest::All<UIPopupDialogButton>(*root);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0]->getDialogName(), "ArpDialog");

    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadAURows, error)) << error;
    std::set<std::string> unbound;
    int tags = 0;
    skintest::ForEachTag(rows.Rows(), [&](const std::string& tag, const SViewRow&) {
        ++tags;
        if (preset->GetParameterIndex(tag.c_str()) < 0) unbound.insert(tag);
    });
    EXPECT_GT(tags, 500);
    EXPECT_EQ(unbound, (std::set<std::string>{"sw", "dr"}));

    auto dialog = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    const auto knobs = skintest::All<UIKnobControl>(*dialog);
    ASSERT_EQ(knobs.size(), 2u);
    const float swing = preset->GetParameterFloatValue(Index("arsw"));
    for (UIKnobControl* knob : knobs) {
        EXPECT_LT(knob->getControlTag(), 0);
        knob->beginEdit();
        knob->setControlValue(0.75f);
        controller->onControlValueChanged(knob);
        knob->endEdit();
    }
    EXPECT_EQ(preset->GetParameterFloatValue(Index("arsw")), swing);
}

TEST_F(MrvIPadAUTest, TheProbeRendersTheWholeSkin) { skintest::ExpectProbeRendersSkin("skin MrvIPadAU", 1024, 335); }

TEST(MrvIPadAUArt, EveryStripIsInTheArtManifestWithItsFrameCount) {
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPadAURows), 50);
}

}  // namespace mrvipadautest
