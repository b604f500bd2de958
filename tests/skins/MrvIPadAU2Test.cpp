// The instrument unit's tall metallic editor for iPad views of 1024 by 669: its identity and
// registrations, the root with the main area under the header and the bottom band, the
// synthesizer page with both rows of panels, the taller browser, the matrix whose last column
// lies past the page, its four dialogs, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/views/UICurveView.h"

extern const char kMrvIPadAU2Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadau2test {

using skintest::DialogRow;
using skintest::SkinController;

CGRect Frame(const UIView& view) { return view.frame(); }
bool Same(CGRect a, CGRect b) { return CGRectEqualToRect(a, b); }

// The rows of the skin as it parses them, and the first row anywhere that passes a test.
const SViewRow* FindRow(const std::vector<SViewRow>& rows, const std::function<bool(const SViewRow&)>& test) {
    for (const SViewRow& row : rows) {
        if (test(row)) return &row;
        if (const SViewRow* found = FindRow(row.children, test)) return found;
    }
    return nullptr;
}

class MrvIPadAU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadAU2Test() : SkinFixture("MrvIPadAU2") {}
    std::vector<UIView*> Editors(const char* tag) { return controller->lists[Index(tag)].editors(); }
    UIView* Named(const char* name) { return controller->getViewWithName(name).get(); }
    // The page of "mvTop" at this index.
    UIView* Page(size_t index) { return Tabs("_multiViewBrowser")->getChildViews().at(index).get(); }
};

TEST_F(MrvIPadAU2Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadAU2", 1024, 669);
    Build();
    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 48u);
    ASSERT_EQ(images.size(), 52u);
    ASSERT_EQ(styles.size(), 69u);
    EXPECT_TRUE(skintest::Holds(colors, "ArrowFillColor")) << "ArrowFillColor";
    EXPECT_TRUE(skintest::Holds(colors, "PianoKeyHighlighted")) << "PianoKeyHighlighted";
    EXPECT_TRUE(skintest::Holds(colors, "DialogBackColorLight")) << "DialogBackColorLight";
    EXPECT_TRUE(skintest::Holds(images, "btnfree")) << "btnfree";
    EXPECT_TRUE(skintest::Holds(images, "ArrowDown")) << "ArrowDown";
    EXPECT_TRUE(skintest::Holds(images, "mrviosau2")) << "mrviosau2";
    EXPECT_TRUE(skintest::Holds(images, "soundcloud")) << "soundcloud";
    EXPECT_TRUE(skintest::Holds(images, "remove")) << "remove";
    EXPECT_TRUE(skintest::Holds(styles, "Osc View")) << "Osc View";
    EXPECT_TRUE(skintest::Holds(styles, "ParameterWhite")) << "ParameterWhite";
    EXPECT_TRUE(skintest::Holds(styles, "BottomContainer")) << "BottomContainer";
    EXPECT_TRUE(skintest::Holds(styles, "ParameterLeftSmall New Copy")) << "ParameterLeftSmall New Copy";
    EXPECT_TRUE(skintest::Holds(styles, "TransparentGrayLabel New Copy New Copy"))
        << "TransparentGrayLabel New Copy New Copy";
    // Entries of the short metallic editor's that this one does not register.
    skintest::ExpectLookups(*controller, {{"image", "mrviosau", false},
                                          {"image", "browse", false},
                                          {"style", "TransparentGrayLabel", false},
                                          {"style", "Section3", false},
                                          {"style", "Section3Header", true}});

    ExpectColour("PianoKeyHighlighted", 255, 165, 0, 128);
    ExpectColour("LineColor", 243, 225, 220, 160);
    ExpectColour("DialogBackColor", 74, 74, 72, 255);
    ExpectStrip("knob_big", 128);
    ExpectStrip("btn_arp_rec", 3);
    ExpectStrip("keyc#", 4);
    ExpectStrip("mrviosau2", 1);
    ExpectStrip("ArrowDown", "arrowdown.png", 1);
    const auto on3 = Look<UIStyle>("style", "ButtonOn3");
    ASSERT_NE(on3, nullptr);
    EXPECT_EQ(on3->getSymbolLineWidth(), 3);
    const auto back = Look<UIStyle>("style", "BottomContainer");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getFont()->pointSize(), 11);

    // A second build after the editor emptied its registries registers the same again.
    const std::vector<std::string> first = images;
    controller->registry.clear();
    Build();
    EXPECT_EQ(controller->registry["color"].size(), 48u);
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(first));
}

// The main area is the root's lowest child; the header, the bottom band and its three buttons
// lie above it, the save button and the tune knob last.
TEST_F(MrvIPadAU2Test, TheRootHoldsTheMainAreaUnderTheHeaderAndTheBottomBand) {
    Build();
    Show();
    EXPECT_TRUE(Same(Frame(*root), CGRectMake(0, 0, 1024, 669)));
    EXPECT_EQ(root->getBackgroundStyle(), Look<UIStyle>("style", "Dialog"));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 29u);
    UIMultiview* top = Tabs("_multiViewBrowser");
    EXPECT_EQ(children.front().get(), top);
    EXPECT_TRUE(Same(Frame(*top), CGRectMake(4, 72, 1016, 502)));
    ASSERT_EQ(top->getChildViews().size(), 3u);
    EXPECT_TRUE(Same(Frame(*Page(0)), CGRectMake(0, 0, 1016, 502)));
    EXPECT_TRUE(Same(Frame(*Page(1)), CGRectMake(0, 0, 1016, 496)));
    EXPECT_TRUE(Same(Frame(*Page(2)), CGRectMake(0, 0, 1024, 502)));
    EXPECT_EQ(top->getSelectedIndex(), 0);
    EXPECT_EQ(children[4].get(), Tabs("_multiViewHeader"));

    UIMultiview* bottom = Tabs("_multiViewMVBOTTOM");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(children[21].get(), bottom);
    EXPECT_TRUE(Same(Frame(*bottom), CGRectMake(78, 572, 942, 96)));
    ASSERT_EQ(bottom->getChildViews().size(), 2u);
    EXPECT_EQ(bottom->getChildViews()[0]->subviews().size(), 25u);
    EXPECT_EQ(Named("_saveButton"), children[25].get());
    EXPECT_EQ(Editors("mtun").front(), children[27].get());
    EXPECT_EQ(bottom->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewHeader")->getSelectedIndex(), 0);
    auto* about = dynamic_cast<UIGroupButton*>(children[24].get());
    ASSERT_NE(about, nullptr);
    TapView(*about);
    EXPECT_EQ(bottom->getSelectedIndex(), 1);
    EXPECT_TRUE(Same(Frame(*Named("_newsListbox")), CGRectMake(4, 24, 372, 66)));

    // The keyboard button asks for the keyboard at (0, 398): its bottom edge is at 668.
    auto* keyboard = dynamic_cast<UIPopupDialogButton*>(children[23].get());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getDialogName(), "KeyboardDialog");
    TapView(*keyboard);
    const auto& log = controller->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "showDialog: KeyboardDialog 0,398 modeless UIPopupDialogButton NO"),
              log.end());
}

// Both rows of panels on one page: the sections at their places, each section's page buttons
// after it, the panel of routing, effects and arpeggiator last.
TEST_F(MrvIPadAU2Test, TheSynthesizerPageHoldsBothRowsOfPanels) {
    Build();
    Show();
    UIView* synth = Page(0);
    ASSERT_EQ(synth->subviews().size(), 17u);
    const std::vector<std::pair<const char*, CGRect>> sections = {{"_multiViewOsc", CGRectMake(0, 0, 454, 250)},
                                                                  {"_multiViewFilter", CGRectMake(459, 0, 317, 250)},
                                                                  {"_multiViewAmpEnv", CGRectMake(780, 0, 235, 250)},
                                                                  {"_multiViewModEnv", CGRectMake(780, 256, 235, 254)},
                                                                  {"_multiViewLFO", CGRectMake(1, 256, 235, 240)}};
    const std::vector<size_t> places = {0, 1, 6, 9, 12};
    for (size_t i = 0; i < sections.size(); ++i) {
        UIMultiview* tabs = Tabs(sections[i].first);
        ASSERT_NE(tabs, nullptr) << sections[i].first;
        EXPECT_EQ(synth->subviews()[places[i]].get(), tabs) << sections[i].first;
        EXPECT_TRUE(Same(Frame(*tabs), sections[i].second)) << sections[i].first;
    }
    UIView* middle = synth->subviews().back().get();
    EXPECT_TRUE(Same(Frame(*middle), CGRectMake(240, 256, 536, 240)));
    EXPECT_EQ(Tabs("_multiViewRoutingFxArp")->superview(), middle);
    EXPECT_TRUE(Same(Frame(*Named("_routingView")), CGRectMake(7, 10, 520, 190)));

    // The modulation envelopes' pages are 240 tall in a section of 254, their rows drawn tighter.
    UIMultiview* mod = Tabs("_multiViewModEnv");
    for (const auto& page : mod->getChildViews()) EXPECT_TRUE(Same(Frame(*page), CGRectMake(0, 0, 235, 240)));
    for (const char* tag : {"e3ea", "e4ea"})
        EXPECT_TRUE(Same(Frame(*Editors(tag).at(0)), CGRectMake(2, 89, 70, 70))) << tag;
    const std::vector<UICurveView*> release = skintest::Bound<UICurveView>(*controller, Index("e3rs"));
    ASSERT_EQ(release.size(), 1u);
    EXPECT_TRUE(Same(Frame(*release[0]), CGRectMake(193, 180, 32, 32)));

    // Pressing an envelope section's "2" changes only that section.
    TapView(*synth->subviews()[11]);
    EXPECT_EQ(mod->getSelectedIndex(), 1);
    EXPECT_EQ(Tabs("_multiViewAmpEnv")->getSelectedIndex(), 0);
}

// LFO1's sync switch lies on no shadow, those of LFO2 and the vibrato LFO on one each.
TEST_F(MrvIPadAU2Test, OnlyTheFirstLfosSyncSwitchHasNoShadow) {
    Build();
    for (const char* tag : {"v1sm", "v2sm", "v3sm"}) {
        SCOPED_TRACE(tag);
        const std::vector<UIView*> sync = Editors(tag);
        ASSERT_EQ(sync.size(), 1u);
        const auto& siblings = sync[0]->superview()->subviews();
        const auto at =
            std::find_if(siblings.begin(), siblings.end(), [&](const UIViewPtr& v) { return v.get() == sync[0]; });
        ASSERT_NE(at, siblings.begin());
        const bool shadowed = Same(Frame(**(at - 1)), CGRectMake(166, 48, 68, 35));
        EXPECT_EQ(shadowed, std::string(tag) != "v1sm");
    }
    EXPECT_TRUE(Same(Frame(*Editors("v1vl").front()->superview()), CGRectMake(0, 0, 235, 240)));
}

// The browser's lists run 456 points tall, to y 487 of the 496-point page.
TEST_F(MrvIPadAU2Test, TheBrowserListsFillTheTallerPage) {
    Build();
    for (const char* name : {"_instrumentTypeFilterListbox", "_styleFilterListbox", "_authorNameFilterListbox",
                             "_bankNameFilterListbox", "_presetsListbox"}) {
        UIView* list = Named(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->superview(), Page(1)) << name;
        EXPECT_EQ(CGRectGetMaxY(Frame(*list)), 487) << name;
    }
    EXPECT_EQ(Named("_attributeFilterListbox"), nullptr);
}

// Twelve boxes column by column, the title last; the sixth column at x 1020 lies past the
// 1016-point main area, and box 10's via dropdown has no selected style.
TEST_F(MrvIPadAU2Test, TheMatrixBoxesAndTheColumnPastThePage) {
    Build();
    UIView* page = Page(2);
    ASSERT_EQ(page->subviews().size(), 13u);
    const std::vector<double> xs = {7, 210, 413, 616, 819, 1020};
    const std::string letters = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n + 1);
        UIView* box = page->subviews()[n].get();
        EXPECT_TRUE(Same(Frame(*box), CGRectMake(xs[n / 2], n % 2 == 0 ? 52 : 256, 190, 190)));
        EXPECT_EQ(box->subviews().size(), 12u);
        const std::string a(1, letters[2 * n]), b(1, letters[2 * n + 1]);
        EXPECT_EQ(Editors(("MMS" + a).c_str()).at(0)->superview(), box);
        EXPECT_EQ(Editors(("MMX" + a).c_str()).at(0)->superview(), box);
        EXPECT_EQ(Editors(("MMP" + b).c_str()).at(0)->superview(), box);
        EXPECT_EQ(Editors(("MMT" + b).c_str()).at(0)->superview(), box);
        const CGRect onScreen = page->convertRect(Frame(*box), Tabs("_multiViewBrowser"));
        EXPECT_EQ(CGRectIntersectsRect(onScreen, Tabs("_multiViewBrowser")->bounds()), n < 10);
    }
    EXPECT_TRUE(Same(Frame(*page->subviews().back()), CGRectMake(0, 0, 1216, 30)));

    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadAU2Rows, error)) << error;
    int sources = 0;
    std::function<void(const std::vector<SViewRow>&)> check = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            if (row.word == "UIModulationSourceDropdown") {
                ++sources;
                EXPECT_EQ(row.arg("selectedStyle") == nullptr, *row.arg("tag") == "MMXU") << *row.arg("tag");
            }
            check(row.children);
        }
    };
    check(rows.Rows());
    EXPECT_EQ(sources, 24);
}

// The FX page: six slots over the twelve effect pages; the vocoder draws in the envelope colours.
TEST_F(MrvIPadAU2Test, TheEffectRackAndItsPages) {
    Build();
    Show();
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_NE(effects, nullptr);
    EXPECT_TRUE(Same(Frame(*effects), CGRectMake(149, 17, 360, 180)));
    ASSERT_EQ(effects->getChildViews().size(), 12u);
    UIView* rack = effects->superview();
    EXPECT_TRUE(Same(Frame(*rack), CGRectMake(0, 0, 536, 209)));
    ASSERT_EQ(rack->subviews().size(), 7u);
    EXPECT_EQ(rack->subviews()[2]->frame().origin.x, 23);  // slot "i2" stands a point left
    EXPECT_EQ(Editors("i6").at(0)->frame().origin.y, 164);
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadAU2Rows, error)) << error;
    const SViewRow* vocoder = FindRow(rows.Rows(), [](const SViewRow& r) { return r.word == "UIVocoderAnalysisView"; });
    ASSERT_NE(vocoder, nullptr);
    EXPECT_EQ(*vocoder->arg("fore"), "EnvelopeLineColor");
    EXPECT_EQ(*vocoder->arg("back"), "EnvelopeBackColor");
    EXPECT_EQ(*vocoder->arg("frame"), "EnvelopeFrameColor");
    // The zoom button opens the arpeggiator over the main area, from y 71.
    TapView(*Tabs("_multiViewRoutingFxArp")->superview()->subviews().back());
    const auto& log = controller->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "showDialog: ArpDialog 0,71 modeless UIPopupDialogButton NO"),
              log.end());
}

// The four dialogs, each built anew; any other name gives none.
TEST_F(MrvIPadAU2Test, TheFourDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"KeyboardDialog", CGRectMake(0, 0, 1022, 270), 21, {"_pianoKeys", "_multiViewMVSCALE"}},
                   {"ArpDialog", CGRectMake(0, 0, 1024, 502), 22, {}},
                   {"FileDialog",
                    CGRectMake(0, 0, 450, 300),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"MIDIBanksDialog",
                    CGRectMake(0, 0, 700, 435),
                    11,
                    {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
                  {"keyboardDialog", "KeyboardDialog ", "BrowserDialog", "SettingsDialog", ""});
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadAU2Rows, error)) << error;
    // The keyboard closes on a downward swipe; its scale label has this skin's look.
    const SViewRow* keyboard = DialogRow(rows, "KeyboardDialog");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(*keyboard->arg("swipe"), "4");
    EXPECT_EQ(*keyboard->children[19].arg("style"), "TransparentGrayLabel New Copy New Copy");
    EXPECT_EQ(keyboard->children[16].word, "UIMultiview");
    // The arpeggiator's grid under one row of its settings; the lists of the MIDI banks end at
    // 355 and 428.
    const SViewRow* arp = DialogRow(rows, "ArpDialog");
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->children[6].positional[0], "16,39,990,390");
    EXPECT_EQ(*arp->arg("backColor"), "DialogBackColorLight");
    auto banks = skin->createDialog("MIDIBanksDialog", nullptr, true, error);
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(CGRectGetMaxY(Frame(*Named("_midiBanksListbox"))), 355);
    EXPECT_EQ(CGRectGetMaxY(Frame(*Named("_midiProgramsListbox"))), 428);
    EXPECT_TRUE(Same(Frame(*banks->subviews().front()), CGRectMake(8, 358, 325, 68)));
}

TEST_F(MrvIPadAU2Test, EveryTagTheSkinBindsResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPadAU2Rows), 400); }

// The second skin of the metallic list, at its design size and down to nine tenths of it.
TEST(MrvIPadAU2Fit, TheEditorPicksItAtItsDesignSize) {
    skintest::ExpectMetallicFit("MrvIPadAU2", 1, {{1024, 669, true}, {1024, 603, true}, {1024, 600, false}},
                                {"{\"class\": \"UIPopupDialogButton\"", "{\"class\": \"UIVocoderAnalysisView\""});
    // On the 1024 by 768 screen of the iPad it is made for, unscaled.
    const std::string json = skintest::EditorDump(1024, 669, 1024, 768, true);
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPadAU2\", \"index\": 1, \"scale\": 1}"), std::string::npos);
}

TEST_F(MrvIPadAU2Test, TheProbeRendersTheWholeSkin) { skintest::ExpectProbeRendersSkin("skin MrvIPadAU2", 1024, 669); }

TEST(MrvIPadAU2Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPadAU2Rows), 52);
}

}  // namespace mrvipadau2test
