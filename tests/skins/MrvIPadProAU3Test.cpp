// The metallic extension editor for 12.9-inch iPads, 1366 by 925 points: its registries, the
// three bands of its root (the main container with the four pages and the envelope and LFO strip,
// the header, the keyboard strip), the page arrows, the matrix page, the settings' arpeggiator
// rows on their own settings, the panels built from the other metallic and blue editors' blocks,
// its five dialogs and where they open, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPadProAU3Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadproau3test {

using skintest::SkinController;
using skintest::Walk;

bool IsShadow(const UIView& v) {
    auto* label = dynamic_cast<const UILabelControl*>(&v);
    return label != nullptr && label->alpha() < 1.0 && label->getBackgroundImage() != nullptr;
}

size_t CountViews(UIView& view) {
    size_t n = 0;
    Walk(view, [&](UIView&) { ++n; });
    return n - 1;  // the view itself is not under itself
}

bool SameFrame(const UIView& v, CGRect frame) { return CGRectEqualToRect(v.frame(), frame); }

// A view keeps its own copy of the style it was made with: the same look is the same font, size,
// alignment, corners, lines and fill.
bool SameLook(const UIStylePtr& a, const UIStylePtr& b) {
    if (a == nullptr || b == nullptr || a->getFont() == nullptr || b->getFont() == nullptr) return false;
    double ar = 0, ag = 0, ab = 0, aa = 0, br = 0, bg = 0, bb = 0, ba = 0;
    if (!a->getBackColor()->getRed(&ar, &ag, &ab, &aa) || !b->getBackColor()->getRed(&br, &bg, &bb, &ba)) return false;
    return a->getFont()->fontName() == b->getFont()->fontName() &&
           a->getFont()->pointSize() == b->getFont()->pointSize() &&
           a->getTextAttributes().paragraphStyle->alignment == b->getTextAttributes().paragraphStyle->alignment &&
           a->getRoundedRectRadius() == b->getRoundedRectRadius() && a->getLineWidth() == b->getLineWidth() &&
           ar == br && ag == bg && ab == bb && aa == ba;
}

class MrvIPadProAU3Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadProAU3Test() : SkinFixture("MrvIPadProAU3") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIView* Named(const char* name) const { return controller->getViewWithName(name).get(); }
    std::vector<UIView*> Editors(const char* tag) const { return controller->lists[Index(tag)].editors(); }
    UIView* Page(size_t page) const { return Main()->getChildViews().at(page).get(); }
    // The popup-dialog button that asks for a dialog of this name.
    UIPopupDialogButton* Opener(const char* dialog) const {
        UIPopupDialogButton* found = nullptr;
        Walk(*root, [&](UIView& v) {
            auto* button = dynamic_cast<UIPopupDialogButton*>(&v);
            if (button != nullptr && button->getDialogName() == dialog) found = button;
        });
        return found;
    }
    // Whether a control of the parameter lies directly in the container.
    bool In(const char* tag, const UIView* container) const {
        const auto editors = Editors(tag);
        return std::any_of(editors.begin(), editors.end(), [&](UIView* v) { return v->superview() == container; });
    }
    bool Logged(const std::string& line) const {
        const auto& log = controller->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

// 53 colours, 51 strips and 63 styles, each under its exact name; entries of equal values stay
// separate.
TEST_F(MrvIPadProAU3Test, ItsRegistriesHoldTheirEntriesUnderTheirExactNames) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadProAU3", 1366, 925);
    Build();
    auto& registry = controller->registry;
    ASSERT_EQ(registry["color"].size(), 53u);
    ASSERT_EQ(registry["image"].size(), 51u);
    ASSERT_EQ(registry["style"].size(), 63u);
    EXPECT_TRUE(skintest::Holds(registry["color"], "ArrowFillColor")) << "ArrowFillColor";
    EXPECT_TRUE(skintest::Holds(registry["color"], "DialogBackColor")) << "DialogBackColor";
    EXPECT_TRUE(skintest::Holds(registry["color"], "New Named Color")) << "New Named Color";
    EXPECT_TRUE(skintest::Holds(registry["image"], "btnsave")) << "btnsave";
    EXPECT_TRUE(skintest::Holds(registry["image"], "tvipadproheader")) << "tvipadproheader";
    EXPECT_TRUE(skintest::Holds(registry["image"], "remove")) << "remove";
    EXPECT_TRUE(skintest::Holds(registry["style"], "menuBackground")) << "menuBackground";
    EXPECT_TRUE(skintest::Holds(registry["style"], "ListboxFavouritetem New Copy")) << "ListboxFavouritetem New Copy";
    EXPECT_TRUE(skintest::Holds(registry["style"], "ModSourceDraggedSmaller New Copy"))
        << "ModSourceDraggedSmaller New Copy";
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "Section Label", true},
                                          {"style", "Section Label2", true},
                                          {"style", "FX Label", true},
                                          {"style", "ListboxFavouriteItem New Copy", false},
                                          {"style", "section label", false},
                                          {"style", "BypassRec New Copy", false},
                                          {"color", "New Named Color", true},
                                          {"color", "NewNamedColor", false},
                                          {"image", "keyc#", true},
                                          {"image", "keya#", true},
                                          {"image", "keyc", true},
                                          {"image", "btn_arp_rec", false}});
    struct Colour {
        const char* name;
        int r, g, b, a;
    };
    for (const Colour& c : std::vector<Colour>{{"ArpBackColor", 61, 62, 63, 255},
                                               {"ArpFrameColor", 61, 62, 63, 255},
                                               {"ModulatorColor", 128, 128, 128, 255},
                                               {"SpectrumLineColor2", 128, 128, 128, 255},
                                               {"PianoBackColor", 0, 0, 0, 0},
                                               {"PianoKeyPressed", 128, 128, 128, 128},
                                               {"LineColor", 243, 225, 220, 160},
                                               {"DialogBackColor", 74, 74, 72, 255},
                                               {"New Named Color", 0, 0, 0, 255}}) {
        ExpectColour(c.name, c.r, c.g, c.b, c.a);
    }
    EXPECT_NE(Look<UIColor>("color", "ArpBackColor"), Look<UIColor>("color", "ArpFrameColor"));
    for (const auto& [name, frames] : std::vector<std::pair<const char*, int>>{
             {"knob_big", 128}, {"knob_vol", 128}, {"vumeter", 48}, {"keyg#", 4}, {"zoom", 1}, {"btndrag2", 2}}) {
        ExpectStrip(name, frames);
    }
}

// The root holds the main container, the header and the keyboard strip in that order; the
// container holds the envelope and LFO strip under the four pages, which it clips.
TEST_F(MrvIPadProAU3Test, TheRootHoldsThreeBandsAndFourPages) {
    Build();
    EXPECT_TRUE(SameFrame(*root, CGRectMake(0, 0, 1366, 925)));
    EXPECT_EQ(root->getBackgroundStyle(), Look<UIStyle>("style", "Dialog"));
    ASSERT_EQ(root->subviews().size(), 3u);
    UIView& main = *root->subviews()[0];
    EXPECT_TRUE(SameFrame(main, CGRectMake(2, 72, 1360, 724)));
    EXPECT_TRUE(SameFrame(*root->subviews()[1], CGRectMake(0, 0, 1366, 71)));
    EXPECT_TRUE(SameFrame(*root->subviews()[2], CGRectMake(7, 801, 1350, 120)));
    ASSERT_EQ(main.subviews().size(), 2u);
    EXPECT_TRUE(SameFrame(*main.subviews()[0], CGRectMake(2, 484, 1370, 1218)));
    EXPECT_EQ(main.subviews()[1].get(), Main());
    EXPECT_TRUE(SameFrame(*Main(), CGRectMake(1, 0, 1361, 478)));
    ASSERT_EQ(Main()->getChildViews().size(), 4u);
    for (size_t page = 0; page < 4; ++page) EXPECT_TRUE(SameFrame(*Page(page), CGRectMake(0, 0, 1361, 478))) << page;
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    // The header's meters are the ones named last; the routing panel's lie clipped beyond it.
    EXPECT_EQ(Named("_volumeMeterLeft")->superview(), root->subviews()[1].get());
    EXPECT_EQ(Editors("VUML").size(), 2u);
    EXPECT_EQ(Named("_routingView")->superview()->frame().size.width, 442);
}

// The page selector and its two arrows share "CP2P": the arrows and the swipes wrap from the
// first page to the last and back, and the strip below stays as it was.
TEST_F(MrvIPadProAU3Test, ThePageArrowsAndSwipesWrapOverFourPages) {
    Build();
    Show();
    EXPECT_TRUE(controller->lists[Index("CPAP")].editors().empty());
    const auto arrows = skintest::Bound<UIUpDownButton>(*controller, Index("CP2P"));
    ASSERT_EQ(arrows.size(), 2u);
    ASSERT_EQ(skintest::Bound<UIDropdown>(*controller, Index("CP2P")).size(), 1u);
    UIUpDownButton* back = arrows[0]->frame().origin.x < arrows[1]->frame().origin.x ? arrows[0] : arrows[1];
    UIUpDownButton* next = back == arrows[0] ? arrows[1] : arrows[0];
    UIView* strip = root->subviews()[0]->subviews()[0].get();
    TapView(*back);
    EXPECT_EQ(Main()->getSelectedIndex(), 3);
    TapView(*next);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    Slide(*Main(), false);
    EXPECT_EQ(Main()->getSelectedIndex(), 3);
    Slide(*Main(), true);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(strip->superview(), root->subviews()[0].get());
    EXPECT_TRUE(SameFrame(*strip, CGRectMake(2, 484, 1370, 1218)));
}

// Twelve boxes and the title on the matrix page, twelve views in every box: 157 in all. The
// first box makes its source dropdowns last, the fourth has its via caption a point lower.
TEST_F(MrvIPadProAU3Test, TheMatrixPageHoldsThirteenChildrenAndHundredFiftySevenViews) {
    Build();
    UIView* page = Page(1);
    ASSERT_EQ(page->subviews().size(), 13u);
    EXPECT_EQ(CountViews(*page), 157u);
    EXPECT_EQ(dynamic_cast<UILabelControl*>(page->subviews()[12].get())->getText(), "MODULATION MATRIX");
    for (size_t n = 0; n < 12; ++n) {
        const CGRect frame = CGRectMake(15 + 223 * (n % 6), 52 + 214 * (n / 6), 210, 190);
        EXPECT_TRUE(SameFrame(*page->subviews()[n], frame)) << n;
        EXPECT_EQ(page->subviews()[n]->subviews().size(), 12u) << n;
    }
    EXPECT_EQ(Editors("MMSC").at(0), page->subviews()[0]->subviews()[10].get());
    EXPECT_EQ(Editors("MMSE").at(0), page->subviews()[1]->subviews()[3].get());
    EXPECT_EQ(Editors("MMSY").at(0)->superview(), page->subviews()[11].get());
    EXPECT_EQ(page->subviews()[3]->subviews()[1]->frame().origin.y, 51);
    EXPECT_EQ(page->subviews()[4]->subviews()[1]->frame().origin.y, 50);
}

// The MIDI panel's arpeggiator rows edit their own settings: bound to the scale root and the
// preset's keyboard mapping they would show and change the tuning panel's values.
TEST_F(MrvIPadProAU3Test, TheArpeggiatorSettingsAreTheirOwn) {
    Build();
    UIView* settings = Page(3);
    struct Case {
        const char* tag;
        CGRect frame;
        size_t box;
    };
    for (const Case& c : std::vector<Case>{{"MIDO", CGRectMake(144, 74, 116, 22), 2},
                                           {"ARSN", CGRectMake(144, 104, 116, 22), 2},
                                           {"GSRN", CGRectMake(144, 74, 116, 22), 1},
                                           {"skbm", CGRectMake(144, 165, 116, 22), 1},
                                           {"vsmd", CGRectMake(411, 165, 116, 22), 0},
                                           {"KMLG", CGRectMake(411, 135, 116, 22), 0}}) {
        SCOPED_TRACE(c.tag);
        std::vector<UIDropdown*> onPage;
        for (UIDropdown* d : skintest::Bound<UIDropdown>(*controller, Index(c.tag))) {
            if (d->superview() != nullptr && d->superview()->superview() == settings) onPage.push_back(d);
        }
        ASSERT_EQ(onPage.size(), 1u);
        EXPECT_TRUE(SameFrame(*onPage[0], c.frame));
        EXPECT_EQ(onPage[0]->superview(), settings->subviews()[c.box].get());
    }
    EXPECT_TRUE(SameFrame(*settings->subviews()[2], CGRectMake(983, 41, 370, 430)));
    EXPECT_TRUE(SameFrame(*Named("_presetDescriptionTextbox"), CGRectMake(352, 44, 320, 428)));
    EXPECT_TRUE(SameFrame(*Named("_instrumentTypeListbox"), CGRectMake(697, 72, 220, 400)));
}

// The synthesizer page: routing, the oscillators and filters, then the arpeggiator and effects
// tab view with its two buttons; the arpeggiator page is shown first and the effects come on
// pages of 320 points, their knobs over shadows.
TEST_F(MrvIPadProAU3Test, TheSynthesizerPageHoldsItsPanelsInOrder) {
    Build();
    const auto& panels = Page(0)->subviews();
    ASSERT_EQ(panels.size(), 8u);
    const std::vector<CGRect> frames = {CGRectMake(459, 1, 442, 250),   CGRectMake(904, 1, 454, 248),
                                        CGRectMake(1, 255, 454, 222),   CGRectMake(1, 1, 454, 250),
                                        CGRectMake(905, 255, 454, 222), CGRectMake(459, 255, 442, 222),
                                        CGRectMake(792, 257, 52, 26),   CGRectMake(848, 257, 52, 26)};
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(SameFrame(*panels[i], frames[i])) << i;
    EXPECT_TRUE(In("o2sm", panels[1].get()));
    EXPECT_FALSE(In("o1sm", panels[1].get()));
    EXPECT_TRUE(In("f1ks", panels[2].get()));
    EXPECT_TRUE(In("MMA7", panels[4].get()));
    EXPECT_TRUE(In("MMS5", panels[4].get()));
    EXPECT_EQ(panels[1]->subviews().size(), 50u + 13u);  // its 13 knobs over their shadows
    // Each filter's source buttons pick the sources of their own slots: LFO 1 or 2, mod envelope
    // 1 or 2.
    struct Sources {
        const char* tag;
        size_t panel;
        std::vector<float> values;
    };
    for (const Sources& c : std::vector<Sources>{
             {"MMS6", 2, {13, 14}}, {"MMS4", 2, {17, 18}}, {"MMS7", 4, {13, 14}}, {"MMS5", 4, {17, 18}}}) {
        SCOPED_TRACE(c.tag);
        std::vector<float> values;
        for (UIGroupButton* b : skintest::Bound<UIGroupButton>(*controller, Index(c.tag))) {
            EXPECT_EQ(b->superview(), panels[c.panel].get());
            values.push_back(b->getButtonValue());
        }
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, c.values);
    }
    UIMultiview* fxArp = Tabs("_multiViewMVFXARP");
    ASSERT_EQ(fxArp, panels[5].get());
    EXPECT_EQ(fxArp->getSelectedIndex(), 0);
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_EQ(effects->getChildViews().size(), 12u);
    EXPECT_TRUE(SameFrame(*effects, CGRectMake(117, 13, 320, 170)));
    for (const auto& page : effects->getChildViews()) EXPECT_TRUE(SameFrame(*page, CGRectMake(0, 0, 320, 170)));
    const std::vector<double> slots = {11, 40, 70, 100, 129, 158};
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string tag = "i" + std::to_string(i + 1);
        EXPECT_TRUE(SameFrame(*Editors(tag.c_str()).at(0), CGRectMake(9, slots[i], 100, 25))) << tag;
    }
    // A page of the blue editor's places: its title 2 points lower, its knob of this art.
    UIView* phaser = effects->getChildViews()[4].get();
    EXPECT_TRUE(SameFrame(*phaser->subviews()[0], CGRectMake(32, 4, 77, 22)));
    EXPECT_EQ(dynamic_cast<UILabelControl*>(phaser->subviews()[0].get())->getText(), "PHASER");
    EXPECT_TRUE(IsShadow(*phaser->subviews()[2]));
    EXPECT_TRUE(SameFrame(*phaser->subviews()[2], CGRectMake(-1, 102, 50, 58)));
    EXPECT_EQ(phaser->subviews()[3].get(), Editors("phfb").back());
    EXPECT_STREQ(phaser->subviews().back()->className(), "UIPresetEditButton");
    EXPECT_TRUE(SameFrame(*phaser->subviews().back(), CGRectMake(274, 2, 44, 20)));
    EXPECT_EQ(dynamic_cast<UILabelControl*>(effects->getChildViews()[5]->subviews()[0].get())->getText(), "EQUALIZER");
}

// The strip below the pages: the LFO, four envelopes and the tab view of LFO 2 and the vibrato
// LFO; the mod envelopes make their one-shot switch after their captions.
TEST_F(MrvIPadProAU3Test, TheEnvelopeAndLfoStripHoldsSixPanels) {
    Build();
    UIView* strip = root->subviews()[0]->subviews()[0].get();
    ASSERT_EQ(strip->subviews().size(), 8u);
    const std::vector<std::pair<const char*, double>> envelopes = {
        {"e3os", 226}, {"e1os", 455}, {"e2os", 684}, {"e4os", 913}};
    for (const auto& [tag, x] : envelopes) {
        SCOPED_TRACE(tag);
        UIView* oneShot = Editors(tag).at(0);
        UIView* panel = oneShot->superview();
        EXPECT_TRUE(SameFrame(*panel, CGRectMake(x, 0, 226, 240)));
        const auto& rows = panel->subviews();
        const size_t at =
            std::find_if(rows.begin(), rows.end(), [&](const auto& v) { return v.get() == oneShot; }) - rows.begin();
        const bool mod = tag[1] == '3' || tag[1] == '4';
        EXPECT_EQ(at, mod ? rows.size() - 3 : 2u);
        EXPECT_STREQ(rows[rows.size() - 2]->className(), "UIModulationSourceButton");
    }
    // The velocity amounts of slots 0 to 3 belong to amp envelopes 1 and 2, then mod envelopes 1
    // and 2; each title offers its envelope as a source.
    const std::vector<std::tuple<const char*, size_t, int>> velocities = {
        {"MMA0", 2, 15}, {"MMA1", 3, 16}, {"MMA2", 1, 17}, {"MMA3", 4, 18}};
    for (const auto& [tag, panel, source] : velocities) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(In(tag, strip->subviews()[panel].get()));
        const auto& rows = strip->subviews()[panel]->subviews();
        auto* title = dynamic_cast<UIModulationSourceButton*>(rows[rows.size() - 2].get());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getModulationSourceIndex(), source);
    }
    UIMultiview* lfos = Tabs("_multiViewMVLFO23");
    ASSERT_EQ(lfos, strip->subviews()[5].get());
    ASSERT_EQ(lfos->getChildViews().size(), 2u);
    EXPECT_EQ(Editors("v2w1").at(0)->superview(), lfos->getChildViews()[0].get());
    EXPECT_EQ(Editors("v3w1").at(0)->superview(), lfos->getChildViews()[1].get());
    EXPECT_EQ(lfos->getSelectedIndex(), 0);
    // A knob's own frame is twice its drawn one on the same centre.
    EXPECT_TRUE(SameFrame(*Editors("v1ph").at(0), CGRectMake(159, 84, 70, 70)));
    EXPECT_TRUE(SameFrame(*Editors("v3ph").at(0), CGRectMake(157, 84, 70, 70)));
}

// The browser and the arpeggiator dialog open under the header, the keyboard dialog at (1, 653)
// over the keyboard strip, where its 270 points end within the editor.
TEST_F(MrvIPadProAU3Test, TheDialogButtonsOpenWhereTheDialogsComeToRest) {
    Build();
    Show();
    struct Case {
        const char* dialog;
        const char* logged;
    };
    for (const Case& c :
         std::vector<Case>{{"KeyboardDialog", "showDialog: KeyboardDialog 1,653 modeless UIPopupDialogButton NO"},
                           {"BrowserDialog", "showDialog: BrowserDialog 0,71 modeless UIPopupDialogButton NO"},
                           {"ArpDialog", "showDialog: ArpDialog 0,71 modeless UIPopupDialogButton NO"}}) {
        SCOPED_TRACE(c.dialog);
        UIPopupDialogButton* opener = Opener(c.dialog);
        ASSERT_NE(opener, nullptr);
        if (std::string(c.dialog) == "ArpDialog") Tabs("_multiViewMVFXARP")->setSelectedIndex(0);
        TapView(*opener);
        EXPECT_TRUE(Logged(c.logged));
    }
    EXPECT_EQ(Opener("KeyboardDialog")->superview(), root->subviews()[2].get());
    std::string error;
    auto keyboard = skin->createDialog("KeyboardDialog", nullptr, false, error);
    ASSERT_NE(keyboard, nullptr) << error;
    EXPECT_LE(653 + keyboard->bounds().size.height, skin->height());
    EXPECT_EQ(Opener("ArpDialog")->getParameterGroup(), preset->GetChunkInstance(nullptr)->GetSubChunk("ar"));
}

// Five dialogs, each built anew; any other name, or one that differs in case or by a blank,
// gives none.
TEST_F(MrvIPadProAU3Test, ItsFiveDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog", CGRectMake(0, 0, 450, 300), 9, {"_fileNameTextbox", "_fileFolderDropdown"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 1364, 270), 22, {"_pianoKeys", "_multiViewMVSCALE"}},
                   {"BrowserDialog", CGRectMake(0, 0, 1366, 478), 18, {"_presetsListbox", "_attributeFilterListbox"}},
                   {"ArpDialog", CGRectMake(0, 0, 1366, 478), 21, {}},
                   {"MIDIBanksDialog", CGRectMake(0, 0, 700, 435), 11, {"_midiBankNameTextbox"}}},
                  {"keyboardDialog", "ArpDialog ", "AboutDialog", "SettingsDialog", ""});
}

// What the dialogs take from the wide editor's and change: the file dialog's look, the browser's
// height and body colour, the MIDI banks dialog's places and its left-aligned bank-name caption;
// the arpeggiator dialog's panel lies under everything and its record state has its own style.
TEST_F(MrvIPadProAU3Test, TheDialogsStateTheirDifferences) {
    Build();
    std::string error;
    auto file = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog("FileDialog", nullptr, true, error));
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(SameLook(file->getBackgroundStyle(), Look<UIStyle>("style", "Dialog")));
    EXPECT_FALSE(SameLook(file->getBackgroundStyle(), Look<UIStyle>("style", "ContainerTop")));
    auto browser = skin->createDialog("BrowserDialog", nullptr, false, error);
    ASSERT_NE(browser, nullptr) << error;
    for (const char* list : {"_presetsListbox", "_instrumentTypeFilterListbox", "_styleFilterListbox",
                             "_authorNameFilterListbox", "_bankNameFilterListbox", "_attributeFilterListbox"}) {
        EXPECT_EQ(CGRectGetMaxY(Named(list)->frame()), 469) << list;
    }
    auto banks = skin->createDialog("MIDIBanksDialog", nullptr, true, error);
    ASSERT_NE(banks, nullptr) << error;
    DispatchQueue::main().drain();
    UIView& bar = *banks->subviews().front();
    EXPECT_TRUE(SameFrame(bar, CGRectMake(8, 358, 325, 68)));
    auto* caption = dynamic_cast<UILabelControl*>(bar.subviews()[0].get());
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(SameLook(caption->backgroundStyle(), Look<UIStyle>("style", "ParameterLeft")));
    EXPECT_FALSE(SameLook(caption->backgroundStyle(), Look<UIStyle>("style", "Parameter1")));
    auto* banksCaption = dynamic_cast<UILabelControl*>(banks->subviews()[1].get());
    ASSERT_NE(banksCaption, nullptr);
    EXPECT_EQ(banksCaption->getText(), "MIDI Banks");
    EXPECT_TRUE(SameLook(banksCaption->backgroundStyle(), Look<UIStyle>("style", "Parameter1")));
    EXPECT_TRUE(SameFrame(*bar.subviews()[2], CGRectMake(193, 31, 50, 20)));
    // The keyboard dialog's piano takes over the name of the strip's, and its MIDI output switch
    // comes last.
    UIView* strip = Named("_pianoKeys");
    auto keyboard = skin->createDialog("KeyboardDialog", nullptr, false, error);
    ASSERT_NE(keyboard, nullptr) << error;
    ASSERT_EQ(keyboard->subviews().size(), 22u);
    EXPECT_NE(Named("_pianoKeys"), strip);
    EXPECT_EQ(Named("_pianoKeys"), keyboard->subviews()[3].get());
    EXPECT_TRUE(SameFrame(*keyboard->subviews()[3], CGRectMake(132, 46, 1218, 210)));
    EXPECT_EQ(keyboard->subviews().back().get(), Editors("MIDO").back());
    EXPECT_TRUE(SameFrame(*keyboard->subviews().back(), CGRectMake(988, 5, 64, 25)));
    EXPECT_EQ(Tabs("_multiViewMVSCALE"), keyboard->subviews()[0].get());
    EXPECT_EQ(dynamic_cast<UIGroupButton*>(keyboard->subviews()[16].get())->getButtonText(), "Global");
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr) << error;
    EXPECT_TRUE(SameFrame(*arp->subviews().front(), CGRectMake(0, 32, 1360, 446)));
    EXPECT_STREQ(arp->subviews().back()->className(), "UITristateButton");
    auto* edit = dynamic_cast<UIPresetEditButton*>(arp->subviews()[16].get());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(SameFrame(*edit, CGRectMake(1289, 5, 44, 20)));
    EXPECT_EQ(edit->getParameterGroup(), preset->GetChunkInstance(nullptr)->GetSubChunk("ar"));
    EXPECT_TRUE(Editors("arrp").empty());
}

TEST_F(MrvIPadProAU3Test, EveryTagTheSkinBindsResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPadProAU3Rows), 450); }

TEST_F(MrvIPadProAU3Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadProAU3", 1366, 925);
}

// With the metallic art chosen, the editor of a 12.9-inch iPad's view picks this skin.
class MrvIPadProAU3Fit : public testsupport::PlatformTest {};

TEST_F(MrvIPadProAU3Fit, TheEditorPicksItFromTheMetallicListAtItsDesignSize) {
    const std::string json = skintest::MetallicEditorTree(1366, 925);
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPadProAU3\", \"index\": 6"), std::string::npos);
    EXPECT_NE(json.find("\"frame\": [7, 801, 1350, 120]"), std::string::npos);  // the keyboard strip
    EXPECT_NE(json.find("{\"class\": \"UIPianoView\""), std::string::npos);
}

TEST(MrvIPadProAU3Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU3Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 51);
}

}  // namespace mrvipadproau3test
