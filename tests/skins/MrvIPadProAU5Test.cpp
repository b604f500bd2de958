// The tall metallic extension editor of 1366 by 604 points: the shorter editor's registries with
// three more strips, the root a point left of the view, four pages on their own page tag, the
// header's image buttons over shadows of their own, the effects page first in the routing and
// effects panel, the whole matrix on one page, and the editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPadProAU5Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadproau5test {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadProAU5", "image");

bool IsShadow(const UIView& v) {
    auto* label = dynamic_cast<const UILabelControl*>(&v);
    return label != nullptr && label->alpha() < 1.0 && label->getBackgroundImage() != nullptr;
}

class MrvIPadProAU5Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadProAU5Test() : SkinFixture("MrvIPadProAU5") {}
    UIMultiview* Main() const { return Tabs("_multiViewMain"); }
    UIView* Named(const char* name) const { return controller->getViewWithName(name).get(); }
};

// The colours and styles are the shorter editor's, in its order; the strips come in an order of
// their own with three more.
TEST_F(MrvIPadProAU5Test, ItsRegistriesAreTheShorterEditorsWithThreeMoreStrips) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadProAU5", 1366, 604);
    Build();
    SkinController other(preset.get());
    std::unique_ptr<UISkin> four = CreateSkin("MrvIPadProAU4", &other);
    std::string error;
    ASSERT_NE(four->createView(error), nullptr) << error;
    EXPECT_EQ(controller->registry["color"], other.registry["color"]);
    EXPECT_EQ(controller->registry["style"], other.registry["style"]);
    ASSERT_EQ(kImages.size(), 36u);
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    skintest::ExpectLookups(*controller, {{"image", "btn_arp_rec", true},
                                          {"image", "shadow_led1", true},
                                          {"image", "shadow_led2", true},
                                          {"image", "Shadow_led1", false},
                                          {"style", "BypassRec New Copy", true}});
    EXPECT_EQ(Look<UIImageStripLook>("image", "btn_arp_rec")->frames, 3);
}

// The root begins a point left of the view; the header takes rows 0 to 70 and the four pages
// rows 72 to 595.
TEST_F(MrvIPadProAU5Test, TheRootHoldsFourPagesUnderTheHeader) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(-1, 0, 1366, 604)));
    ASSERT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews()[0].get(), Main());
    EXPECT_TRUE(CGRectEqualToRect(Main()->frame(), CGRectMake(4, 72, 1358, 524)));
    EXPECT_TRUE(CGRectEqualToRect(root->subviews()[1]->frame(), CGRectMake(0, 0, 1366, 71)));
    ASSERT_EQ(Main()->getChildViews().size(), 4u);
    for (const auto& page : Main()->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 1358, 524)));
    // The synthesizer's two rows reach a point past the page's right edge.
    const auto& rows = Main()->getChildViews()[0]->subviews();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(rows[0]->frame(), CGRectMake(1, 1, 1358, 260)));
    EXPECT_TRUE(CGRectEqualToRect(rows[1]->frame(), CGRectMake(1, 264, 1358, 260)));
}

// The page selector and its arrows stand on the tall editor's page tag, whose list has four
// pages: the arrows wrap at both ends, and no page control stands on the other tag.
TEST_F(MrvIPadProAU5Test, TheArrowsWrapOverFourPages) {
    Build();
    Show();
    EXPECT_TRUE(controller->lists[Index("CPAP")].editors().empty());
    std::vector<UIUpDownButton*> arrows;
    for (UIView* v : controller->lists[Index("CP2P")].editors()) {
        if (auto* b = dynamic_cast<UIUpDownButton*>(v)) arrows.push_back(b);
    }
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(controller->lists[Index("CP2P")].editors().size(), 3u);
    UIUpDownButton* back = arrows[0]->frame().origin.x < arrows[1]->frame().origin.x ? arrows[0] : arrows[1];
    UIUpDownButton* next = back == arrows[0] ? arrows[1] : arrows[0];
    TapView(*back);
    EXPECT_EQ(Main()->getSelectedIndex(), 3);
    TapView(*next);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
}

// The header's undo, redo, save and browse buttons each lie over a shadow of their own, three of
// them named; with the 162 of the panels the main view holds 166.
TEST_F(MrvIPadProAU5Test, TheHeadersImageButtonsLieOverShadowsOfTheirOwn) {
    Build();
    int shadows = 0;
    std::map<std::string, CGRect> headerShadows;
    Walk(*root, [&](UIView& v) {
        const auto& children = v.subviews();
        for (size_t i = 0; i + 1 < children.size(); ++i) {
            if (!IsShadow(*children[i])) continue;
            ++shadows;
            if (children[i]->frame().size.width == 68 && std::fabs(children[i]->alpha() - 0.33) < 1e-9) {
                headerShadows[children[i + 1]->className()] = children[i]->frame();
                EXPECT_EQ(children[i]->frame().origin.x, children[i + 1]->frame().origin.x - 5);
                EXPECT_EQ(children[i]->frame().origin.y, children[i + 1]->frame().origin.y - 1);
            }
        }
    });
    EXPECT_EQ(shadows, 166);
    EXPECT_EQ(headerShadows.size(), 3u);  // two-state (undo, redo), save and browse classes
    for (const char* name : {"_shadow_redoButton", "_shadow_undoButton", "_shadow_saveButton"}) {
        UIView* shadow = Named(name);
        ASSERT_NE(shadow, nullptr) << name;
        EXPECT_TRUE(IsShadow(*shadow)) << name;
    }
    EXPECT_TRUE(CGRectEqualToRect(Named("_shadow_redoButton")->frame(), CGRectMake(492, 35, 68, 35)));
    EXPECT_TRUE(CGRectEqualToRect(Named("_shadow_undoButton")->frame(), CGRectMake(492, 6, 68, 35)));
    EXPECT_TRUE(CGRectEqualToRect(Named("_shadow_saveButton")->frame(), CGRectMake(830, 7, 68, 35)));
}

// The routing and effects panel shows the effects first, their empty page lower and further left
// than the others, with the rack's own bypass; the "FX" button comes first.
TEST_F(MrvIPadProAU5Test, TheEffectsComeFirstInTheirPanel) {
    Build();
    UIMultiview* panel = Tabs("_multiViewRoutingFxArp");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(panel->frame(), CGRectMake(0, 0, 551, 258)));
    ASSERT_EQ(panel->getChildViews().size(), 2u);
    EXPECT_EQ(panel->getSelectedIndex(), 0);
    EXPECT_EQ(Named("_routingView")->superview(), panel->getChildViews()[1].get());
    EXPECT_EQ(controller->lists[Index("fxbp")].editors().at(0)->superview(), panel->getChildViews()[0].get());
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_EQ(effects->getChildViews().size(), 12u);
    EXPECT_TRUE(CGRectEqualToRect(effects->frame(), CGRectMake(149, 60, 360, 170)));
    EXPECT_TRUE(CGRectEqualToRect(effects->getChildViews()[0]->frame(), CGRectMake(-1, 33, 360, 170)));
    for (size_t page = 1; page < 12; ++page) {
        EXPECT_TRUE(CGRectEqualToRect(effects->getChildViews()[page]->frame(), CGRectMake(0, 0, 360, 170))) << page;
    }
    std::vector<UIGroupButton*> buttons;
    for (const auto& v : panel->superview()->subviews()) {
        if (auto* b = dynamic_cast<UIGroupButton*>(v.get())) buttons.push_back(b);
    }
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getButtonText(), "FX");
    EXPECT_EQ(buttons[1]->getButtonText(), "ROUTING");
}

// What the lower row changes of the shorter editor's panels: the LFO titles are narrower and
// their preset buttons further right, the last one a point further still; the arpeggiator has
// its record switch; the first filter page ends with the filter routing.
TEST_F(MrvIPadProAU5Test, TheRowsStateTheirDifferencesFromTheShorterEditor) {
    Build();
    const std::vector<std::pair<const char*, double>> lfos = {{"v1w1", 224}, {"v2w1", 224}, {"v3w1", 225}};
    for (const auto& [tag, editX] : lfos) {
        SCOPED_TRACE(tag);
        UIView* page = controller->lists[Index(tag)].editors().at(0)->superview();
        EXPECT_EQ(page->subviews()[2]->frame().size.width, 100);
        EXPECT_STREQ(page->subviews().back()->className(), "UIPresetEditButton");
        EXPECT_EQ(page->subviews().back()->frame().origin.x, editX);
    }
    UIView* rec = nullptr;
    for (UIView* v : controller->lists[Index("arbp")].editors()) {
        if (std::string(v->className()) == "UITristateButton") rec = v;
    }
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(rec->frame(), CGRectMake(447, 4, 59, 26)));
    EXPECT_TRUE(CGRectEqualToRect(rec->superview()->frame(), CGRectMake(815, 1, 545, 260)));
    UIView* routing = controller->lists[Index("vfst")].editors().at(0);
    EXPECT_EQ(routing->superview()->subviews().back().get(), routing);
    EXPECT_EQ(routing->superview(), Tabs("_multiViewFilter")->getChildViews()[0].get());
    EXPECT_EQ(controller->lists[Index("e1os")].editors().at(0)->superview()->subviews()[2]->frame().origin.x, 0);
}

// All twelve matrix blocks on one page, the title between the two rows of blocks; the settings
// page adds the voice stealing and keeps the arpeggiator rows on their own settings.
TEST_F(MrvIPadProAU5Test, TheMatrixAndSettingsPagesUseTheHeight) {
    Build();
    const auto& matrix = Main()->getChildViews()[1]->subviews();
    ASSERT_EQ(matrix.size(), 13u);
    EXPECT_STREQ(matrix[6]->className(), "UILabelControl");
    EXPECT_TRUE(CGRectEqualToRect(matrix[0]->frame(), CGRectMake(15, 52, 210, 190)));
    EXPECT_TRUE(CGRectEqualToRect(matrix[12]->frame(), CGRectMake(1130, 295, 210, 190)));
    EXPECT_EQ(controller->lists[Index("MMSY")].editors().at(0)->superview(), matrix[12].get());
    struct Case {
        const char* tag;
        CGRect frame;
    };
    for (const Case& c : std::vector<Case>{{"vsmd", CGRectMake(411, 165, 116, 22)},
                                           {"ovrs", CGRectMake(155, 135, 48, 22)},
                                           {"skbm", CGRectMake(144, 165, 116, 22)},
                                           {"MIDO", CGRectMake(144, 74, 116, 22)},
                                           {"ARSN", CGRectMake(144, 104, 116, 22)}}) {
        ASSERT_EQ(controller->lists[Index(c.tag)].editors().size(), 1u) << c.tag;
        EXPECT_TRUE(CGRectEqualToRect(controller->lists[Index(c.tag)].editors()[0]->frame(), c.frame)) << c.tag;
    }
    EXPECT_EQ(Named("_presetDescriptionTextbox")->frame().size.height, 474);
    EXPECT_EQ(Named("_stylesListbox")->frame().size.height, 446);
}

// The four dialogs of the 1194-point editors fitted to 1366 by 532, each built anew; any other
// name, or one that differs in case or by a blank, gives none.
TEST_F(MrvIPadProAU5Test, ItsFourDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"ArpDialog", CGRectMake(0, 0, 1366, 532), 20, {}},
                   {"FileDialog", CGRectMake(0, 0, 450, 300), 9, {"_fileNameTextbox"}},
                   {"BrowserDialog", CGRectMake(0, 0, 1366, 532), 18, {"_presetsListbox", "_styleFilterListbox"}},
                   {"MIDIBanksDialog", CGRectMake(0, 0, 700, 435), 11, {"_midiBankNameTextbox"}}},
                  {"KeyboardDialog", "arpDialog", "ArpDialog ", "AboutDialog", ""});
    std::string error;
    auto browser = skin->createDialog("BrowserDialog", nullptr, false, error);
    EXPECT_EQ(Named("_presetsListbox")->frame().size.height, 462);
    auto banks = skin->createDialog("MIDIBanksDialog", nullptr, true, error);
    EXPECT_TRUE(CGRectEqualToRect(banks->subviews().front()->frame(), CGRectMake(8, 358, 325, 68)));
}

// The arpeggiator dialog's group menu lies inside it and acts on the group "ar"; the octave
// range and repeat settings follow it.
TEST_F(MrvIPadProAU5Test, TheArpeggiatorDialogsEditButtonIsReachable) {
    Build();
    std::string error;
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr) << error;
    DispatchQueue::main().drain();
    auto* edit = dynamic_cast<UIPresetEditButton*>(arp->subviews()[15].get());
    ASSERT_NE(edit, nullptr);
    // Shown under the header, the dialog ends within the editor, and the button within it.
    const CGRect frame = edit->frame();
    EXPECT_TRUE(CGRectEqualToRect(frame, CGRectMake(1310, 5, 22, 20)));
    EXPECT_LE(CGRectGetMaxX(frame), arp->bounds().size.width);
    EXPECT_LE(71 + arp->bounds().size.height, skin->height());
    CChunkInstance* whole = preset->GetChunkInstance(nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(edit->getParameterGroup(), whole->GetSubChunk("ar"));
    EXPECT_NE(edit->getParameterGroup(), nullptr);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(arp->subviews()[16 + i]->frame().origin.y, i == 0 || i == 3 ? 186 : 216) << i;
    EXPECT_EQ(controller->lists[Index("aroc")].editors().back(), arp->subviews()[16].get());
    EXPECT_EQ(controller->lists[Index("arrp")].editors().back(), arp->subviews()[19].get());
    EXPECT_EQ(dynamic_cast<UILabelControl*>(arp->subviews()[17].get())->getText(), "Octaves");
}

TEST_F(MrvIPadProAU5Test, EveryTagTheSkinBindsResolves) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU5Rows, error)) << error;
    EXPECT_GT(skintest::ExpectEveryTagResolves(rows.Rows(), *preset), 450);
}

TEST_F(MrvIPadProAU5Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadProAU5", 1366, 604);
}

// With the metallic art chosen, the editor picks this skin at its design size.
class MrvIPadProAU5Fit : public testsupport::PlatformTest {};

TEST_F(MrvIPadProAU5Fit, TheEditorPicksItFromTheMetallicList) {
    const std::string json = skintest::MetallicEditorTree(1366, 604);
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPadProAU5\""), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"_shadow_saveButton\""), std::string::npos);
}

TEST(MrvIPadProAU5Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU5Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 36);
}

}  // namespace mrvipadproau5test
