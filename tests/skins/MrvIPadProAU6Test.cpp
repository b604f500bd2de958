// The instrument unit's metallic editor for iPad views of 1194 by 354: its identity and its
// registrations exactly as named, the root and its six pages with the header and the source bar,
// the page selector that wraps and follows a swipe, the panels' renamed pages, the arpeggiator's
// controls that lie past its panel, the settings bound to their own tags, the matrix boxes, the
// four dialogs it knows by their exact names, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"

extern const char kMrvIPadProAU6Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadproau6test {

using skintest::SkinController;
using skintest::Walk;

class MrvIPadProAU6Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadProAU6Test() : SkinFixture("MrvIPadProAU6") {}
    // The controls of a tag, in the order they registered.
    std::vector<UIView*> Editors(const char* tag) { return controller->lists[Index(tag)].editors(); }
    UIView* Labelled(UIView& under, const std::string& text) {
        UIView* found = nullptr;
        Walk(under, [&](UIView& v) {
            auto* label = dynamic_cast<UILabelControl*>(&v);
            if (label != nullptr && label->getText() == text) found = label;
        });
        return found;
    }
    static bool Outside(UIView& view) { return !CGRectIntersectsRect(view.frame(), view.superview()->bounds()); }
};

TEST_F(MrvIPadProAU6Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadProAU6", 1194, 354, {false, true, false});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 49u);
    ASSERT_EQ(images.size(), 37u);
    ASSERT_EQ(styles.size(), 73u);
    EXPECT_TRUE(skintest::Holds(colors, "ArrowFillColor")) << "ArrowFillColor";
    EXPECT_TRUE(skintest::Holds(colors, "DialogBackColorLight")) << "DialogBackColorLight";
    EXPECT_TRUE(skintest::Holds(colors, "DialogBackColor")) << "DialogBackColor";
    EXPECT_TRUE(skintest::Holds(images, "btn_arp_rec")) << "btn_arp_rec";
    EXPECT_TRUE(skintest::Holds(images, "tvipadpro11header")) << "tvipadpro11header";
    EXPECT_TRUE(skintest::Holds(images, "remove")) << "remove";
    EXPECT_TRUE(skintest::Holds(styles, "menuBackground")) << "menuBackground";
    EXPECT_TRUE(skintest::Holds(styles, "Dialog")) << "Dialog";
    EXPECT_TRUE(skintest::Holds(styles, "ModSourceDraggedSmaller New Copy")) << "ModSourceDraggedSmaller New Copy";

    // Blanks and case are part of a name; only the tall editor registers the keyboard's looks.
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "FX Label", true},
                                          {"style", "Section Label", true},
                                          {"style", "Section Label2", true},
                                          {"style", "section label", false},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "BypassRec New Copy", true},
                                          {"style", "TransparentGrayLabel", false},
                                          {"image", "btn_arp_rec", true},
                                          {"image", "Btn_arp_rec", false},
                                          {"image", "wheel_vertical_sml", false},
                                          {"color", "PianoKeyPressed", false},
                                          {"color", "PianoBackColor", false},
                                          {"color", "linecolor", false}});
    // Styles alike under two names stay two entries.
    for (const auto& [a, b] :
         std::vector<std::pair<const char*, const char*>>{{"ParameterLeftWhite", "ParameterLeft"},
                                                          {"BypassRec New Copy", "BypassRec"},
                                                          {"ListboxItem New Copy", "ListboxItem"},
                                                          {"ListboxBack New Copy", "ListboxBack"}}) {
        ASSERT_TRUE(Look<UIStyle>("style", a) && Look<UIStyle>("style", b)) << a;
        EXPECT_NE(Look<UIStyle>("style", a), Look<UIStyle>("style", b)) << a;
    }
    const auto dialog = Look<UIStyle>("style", "Dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getFont()->pointSize(), 14);
    EXPECT_EQ(Look<UIStyle>("style", "ButtonOff3")->getSymbolLineWidth(), 2);
    EXPECT_EQ(Look<UIStyle>("style", "ButtonOn3")->getSymbolLineWidth(), 3);

    ExpectColour("LineColor", 243, 225, 220, 160);
    ExpectColour("VolumeMeterEndColor", 255, 215, 0, 255);
    ExpectColour("DialogBackColor", 207, 204, 197, 255);
    ExpectColour("ArpStepVolumeFrameColor", 94, 95, 96, 128);
    ExpectStrip("knob_big", 128);
    ExpectStrip("knob_small", 128);
    ExpectStrip("knob_vol", 128);
    ExpectStrip("vumeter", 48);
    ExpectStrip("btn_arp_rec", 3);
    ExpectStrip("btndrag2", 2);
    ExpectStrip("tvipadpro11header", 1);
}

// The root in the "Dialog" style holds the six pages between the header and the source bar.
TEST_F(MrvIPadProAU6Test, TheRootHoldsSixPagesBetweenTheHeaderAndTheSourceBar) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1194, 354)));
    EXPECT_EQ(root->getBackgroundStyle(), Look<UIStyle>("style", "Dialog"));
    ASSERT_EQ(root->subviews().size(), 3u);
    const std::vector<CGRect> parts = {CGRectMake(4, 72, 1188, 250), CGRectMake(0, 0, 1194, 71),
                                       CGRectMake(0, 324, 1194, 30)};
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(CGRectEqualToRect(root->subviews()[i]->frame(), parts[i])) << i;
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_EQ(main, root->subviews()[0].get());
    ASSERT_EQ(main->getChildViews().size(), 6u);
    for (const auto& page : main->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 1188, 250)));
    EXPECT_EQ(main->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewHeader")->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewHeader")->getChildViews().size(), 2u);
    EXPECT_EQ(root->subviews()[2]->subviews().size(), 17u);
    for (const char* name :
         {"_multiViewHeader",      "_presetNameDropdown",    "_cpuLabel",          "_voicesLabel",
          "_tooltipParameterName", "_tooltipParameterValue", "_redoButton",        "_shadow_redoButton",
          "_undoButton",           "_shadow_undoButton",     "_saveButton",        "_shadow_saveButton",
          "_volumeMeterLeft",      "_volumeMeterRight",      "_multiViewOsc",      "_multiViewFilter",
          "_multiViewAmpEnv",      "_multiViewModEnv",       "_multiViewLFO",      "_multiViewRoutingFxArp",
          "_multiViewEffects",     "_routingView",           "_authorNameTextbox", "_presetDescriptionTextbox",
          "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    // Each tab view of a panel starts on its first page.
    for (const char* name : {"_multiViewOsc", "_multiViewFilter", "_multiViewAmpEnv", "_multiViewModEnv",
                             "_multiViewLFO", "_multiViewRoutingFxArp", "_multiViewMVDISTEQ"}) {
        EXPECT_EQ(Tabs(name)->getSelectedIndex(), 0) << name;
    }
}

// The page selector's dropdown and its arrows share "CPAP": the arrows wrap over the six pages,
// and a swipe sets all three to the page it shows.
TEST_F(MrvIPadProAU6Test, ThePageSelectorWrapsAndFollowsASwipe) {
    Build();
    Show();
    const std::vector<UIView*> selector = Editors("CPAP");
    ASSERT_EQ(selector.size(), 3u);
    auto* dropdown = dynamic_cast<UIDropdown*>(selector[0]);
    auto* back = dynamic_cast<UIUpDownButton*>(selector[1]);
    auto* next = dynamic_cast<UIUpDownButton*>(selector[2]);
    ASSERT_TRUE(dropdown && back && next);
    UIMultiview* main = Tabs("_multiViewMain");
    TapView(*back);
    EXPECT_EQ(main->getSelectedIndex(), 5);
    EXPECT_EQ(dropdown->getControlValue(), 5);
    TapView(*next);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    TapView(*next);
    TapView(*next);
    EXPECT_EQ(main->getSelectedIndex(), 2);
    EXPECT_EQ(back->getControlValue(), 2);
    // A leftward swipe on the last page, below its sections, brings the first.
    main->setSelectedIndex(5);
    EXPECT_EQ(dropdown->getControlValue(), 5);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(700, 318)));
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(670, 318)));
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(630, 318)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(630, 318)));
    for (int step = 0; step < 100 && main->animate(); ++step) Tick(1.0 / 30.0);
    DispatchQueue::main().drain();
    EXPECT_EQ(main->getSelectedIndex(), 0);
    for (UIView* v : selector) EXPECT_EQ(dynamic_cast<UIBaseControl*>(v)->getControlValue(), 0);
}

// The second panel page of a kind is the first renamed: each control edits its own page's
// parameter or slot, and the filter's source buttons are a radio pair on their own slot.
TEST_F(MrvIPadProAU6Test, RenamedPagesBindTheirOwnParametersAndSlots) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    for (const Case& c :
         std::vector<Case>{{"MMAA", 1}, {"MMAB", 1}, {"o2sh", 2}, {"o2sv", 1}, {"o2rf", 1}, {"MMS6", 2}, {"MMS7", 2},
                           {"MMS4", 2}, {"MMS5", 2}, {"MMA7", 1}, {"f2ks", 1}, {"MMA0", 1}, {"MMA1", 1}, {"MMA2", 1},
                           {"MMA3", 1}, {"e1os", 1}, {"e4os", 1}, {"e2ea", 1}, {"v2sm", 1}, {"v3fq", 1}, {"v3vl", 2},
                           {"enns", 4}, {"dt2g", 1}, {"dtlg", 1}, {"i6", 1},   {"arbp", 3}, {"armd", 2}, {"MMSY", 1},
                           {"MMXY", 1}, {"MMTZ", 1}, {"CC74", 2}, {"vtmd", 1}, {"GNVC", 1}, {"PSCL", 1}}) {
        EXPECT_EQ(Editors(c.tag).size(), c.editors) << c.tag;
    }
    // The first amplitude envelope page makes its one-shot switch right after its title.
    UIView* ampFirst = Tabs("_multiViewAmpEnv")->getChildViews()[0].get();
    UIView* modFirst = Tabs("_multiViewModEnv")->getChildViews()[0].get();
    ASSERT_EQ(Editors("e1os").at(0)->superview(), ampFirst);
    EXPECT_EQ(ampFirst->subviews()[3].get(), Editors("e1os")[0]);
    EXPECT_EQ(modFirst->subviews()[3]->className(), std::string("UILabelControl"));  // the first knob's shadow
    EXPECT_EQ(modFirst->subviews().size(), ampFirst->subviews().size());
}

TEST_F(MrvIPadProAU6Test, AFiltersSourceButtonsAreARadioPairOnItsSlot) {
    Build();
    Show();
    std::vector<UIGroupButton*> lfo;
    for (UIView* v : Editors("MMS6")) lfo.push_back(dynamic_cast<UIGroupButton*>(v));
    ASSERT_EQ(lfo.size(), 2u);
    ASSERT_TRUE(lfo[0] && lfo[1]);
    EXPECT_EQ(lfo[0]->getButtonValue(), 13);
    EXPECT_EQ(lfo[1]->getButtonValue(), 14);
    TapView(*lfo[1]);
    EXPECT_EQ(lfo[0]->getControlValue(), 14);
    EXPECT_EQ(lfo[1]->getControlValue(), 14);
    for (UIView* v : Editors("MMS7")) EXPECT_NE(dynamic_cast<UIBaseControl*>(v)->getControlValue(), 14);
}

// The record button and the first zoom button lie right of the arpeggiator's panel, where
// nothing shows them; the visible zoom button opens the dialog under the header.
TEST_F(MrvIPadProAU6Test, OnlyTheSecondZoomButtonOfTheArpeggiatorIsReachable) {
    Build();
    Show();
    Tabs("_multiViewMain")->setSelectedIndex(1);
    std::vector<UIView*> zooms;
    Walk(*root, [&](UIView& v) {
        auto* button = dynamic_cast<UIPopupDialogButton*>(&v);
        if (button != nullptr && button->getDialogName() == "ArpDialog") zooms.push_back(button);
    });
    ASSERT_EQ(zooms.size(), 2u);
    const std::vector<UIView*> states = Editors("arbp");
    ASSERT_EQ(states.size(), 3u);  // the step grid, the record button and the state switch
    UIView* record = states[1];
    EXPECT_TRUE(CGRectEqualToRect(record->frame(), CGRectMake(452, 4, 59, 26)));
    EXPECT_TRUE(Outside(*record));
    EXPECT_TRUE(Outside(*zooms[0]));
    EXPECT_FALSE(Outside(*zooms[1]));
    // The panel ends two points past its page, which cuts them off.
    EXPECT_TRUE(CGRectEqualToRect(record->superview()->frame(), CGRectMake(738, 1, 452, 250)));
    TapView(*zooms[1]);
    const auto& log = controller->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "showDialog: ArpDialog 0,71 modeless UIPopupDialogButton NO"),
              log.end());
    TapView(*zooms[0]);  // its centre lies beyond the window
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.rfind("showDialog: ArpDialog", 0) == 0; }),
              1);
}

// The MIDI section's arpeggiator rows bind the arpeggiator's own settings, so the tuning
// settings each have their one dropdown.
TEST_F(MrvIPadProAU6Test, TheArpeggiatorSettingsRowsBindTheirOwnTags) {
    Build();
    struct Case {
        const char* tag;
        CGRect frame;
    };
    for (const Case& c : std::vector<Case>{{"MIDO", CGRectMake(128, 74, 110, 22)},
                                           {"ARSN", CGRectMake(128, 104, 110, 22)},
                                           {"GSRN", CGRectMake(125, 74, 116, 22)},
                                           {"skbm", CGRectMake(125, 162, 116, 22)}}) {
        SCOPED_TRACE(c.tag);
        ASSERT_EQ(Editors(c.tag).size(), 1u);
        EXPECT_TRUE(CGRectEqualToRect(Editors(c.tag)[0]->frame(), c.frame));
    }
    EXPECT_NE(Labelled(*Editors("MIDO")[0]->superview(), "Arp MIDI Output"), nullptr);
    EXPECT_EQ(Editors("MIDO")[0]->superview(), Editors("ARSN")[0]->superview());
    EXPECT_NE(Editors("GSRN")[0]->superview(), Editors("ARSN")[0]->superview());
}

// Box "01" makes its source and via dropdowns last, box "05" gives its via no selected look;
// each box's two slots are consecutive letters.
TEST_F(MrvIPadProAU6Test, EachMatrixBoxHoldsItsTwoSlots) {
    Build();
    const auto& pages = Tabs("_multiViewMain")->getChildViews();
    const std::string letters = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n + 1);
        UIView* page = pages[2 + n / 6].get();
        ASSERT_EQ(page->subviews().size(), 7u);
        UIView* box = page->subviews()[n % 6].get();
        EXPECT_TRUE(CGRectEqualToRect(
            box->frame(), CGRectMake(std::vector<double>{5, 203, 401, 599, 796, 993}[n % 6], 47, 190, 190)));
        const std::string a(1, letters[2 * n]), b(1, letters[2 * n + 1]);
        UIView* source = Editors(("MMS" + a).c_str()).at(0);
        EXPECT_EQ(source->superview(), box);
        EXPECT_EQ(Editors(("MMP" + b).c_str()).at(0)->superview(), box);
        const size_t at = static_cast<size_t>(std::find_if(box->subviews().begin(), box->subviews().end(),
                                                           [&](const UIViewPtr& v) { return v.get() == source; }) -
                                              box->subviews().begin());
        EXPECT_EQ(at, n == 0 ? 10u : 3u);
    }
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU6Rows, error)) << error;
    int vias = 0;
    std::function<void(const std::vector<SViewRow>&)> check = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            const std::string* tag = row.arg("tag");
            if (row.word == "UIModulationSourceDropdown" && tag != nullptr && tag->rfind("MMX", 0) == 0) {
                ++vias;
                EXPECT_EQ(row.arg("selectedStyle") == nullptr, *tag == "MMXK") << *tag;
            }
            check(row.children);
        }
    };
    check(rows.Rows());
    EXPECT_EQ(vias, 12);
}

// The four dialogs, each built anew; any other name, or one that differs in case, gives none.
TEST_F(MrvIPadProAU6Test, TheFourDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"ArpDialog", CGRectMake(0, 0, 1194, 274), 16, {}},
                   {"FileDialog",
                    CGRectMake(0, 0, 450, 300),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 1194, 274),
                    18,
                    {"_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_bankNameFilterListbox",
                     "_presetSearchTextbox", "_presetsListbox", "_attributeFilterListbox", "_styleFilterListbox"}},
                   {"MIDIBanksDialog",
                    CGRectMake(0, 0, 700, 300),
                    11,
                    {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
                  {"KeyboardDialog", "arpdialog", "ArpDialog ", "FILEDIALOG", "AboutDialog", ""});
    // The arpeggiator dialog's group menu stands past its right edge; the bank-name bar holds three.
    std::string error;
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    UIView* edit = arp->subviews().back().get();
    EXPECT_STREQ(edit->className(), "UIPresetEditButton");
    EXPECT_TRUE(Outside(*edit));
    auto banks = skin->createDialog("MIDIBanksDialog", nullptr, true, error);
    EXPECT_EQ(banks->subviews().front()->subviews().size(), 3u);
}

TEST_F(MrvIPadProAU6Test, EveryTagTheSkinBindsResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPadProAU6Rows), 400); }

// The editor keeps the last skin of the metallic list that fits the screen and of which the view
// shows nine tenths each way, in whole points: 1074 of 1194 and 318 of 354.
TEST(MrvIPadProAU6Fit, TheEditorPicksItFromNineTenthsOfItsSize) {
    skintest::ExpectMetallicFit("MrvIPadProAU6", 2,
                                {{1194, 354, true}, {1074, 318, true}, {1073, 318, false}, {1074, 317, false}},
                                {"{\"class\": \"UIRoutingView\"", "\"name\": \"_stylesListbox\""});
}

TEST_F(MrvIPadProAU6Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadProAU6", 1194, 354);
}

TEST(MrvIPadProAU6Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU6Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 37);
}

}  // namespace mrvipadproau6test
