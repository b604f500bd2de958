// The instrument unit's tall metallic editor for iPad views of 1194 by 710: its identity and
// registrations, the registries the editor empties when it switches between the two metallic
// editors, the root with both rows of panels on page 0 and the keyboard bar, the narrower
// effects and arpeggiator panels, the whole matrix on one page, its five dialogs, and the
// editor's fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMidiSlider.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"

extern const char kMrvIPadProAU7Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadproau7test {

using skintest::SkinController;
using skintest::Walk;

class MrvIPadProAU7Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadProAU7Test() : SkinFixture("MrvIPadProAU7") {}
    std::vector<UIView*> Editors(const char* tag) { return controller->lists[Index(tag)].editors(); }
    static bool Outside(UIView& view) { return !CGRectIntersectsRect(view.frame(), view.superview()->bounds()); }
};

TEST_F(MrvIPadProAU7Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadProAU7", 1194, 710, {false, true, false});
    Build();
    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 52u);
    ASSERT_EQ(images.size(), 50u);
    ASSERT_EQ(styles.size(), 74u);
    EXPECT_TRUE(skintest::Holds(colors, "DialogBackColor")) << "DialogBackColor";
    EXPECT_TRUE(skintest::Holds(colors, "PianoBackColor")) << "PianoBackColor";
    EXPECT_TRUE(skintest::Holds(images, "fader")) << "fader";
    EXPECT_TRUE(skintest::Holds(images, "knob_small")) << "knob_small";
    EXPECT_TRUE(skintest::Holds(images, "btndrag2")) << "btndrag2";
    EXPECT_TRUE(skintest::Holds(images, "wheel_vertical_sml")) << "wheel_vertical_sml";
    EXPECT_TRUE(skintest::Holds(images, "keya#")) << "keya#";
    EXPECT_TRUE(skintest::Holds(images, "remove")) << "remove";
    EXPECT_TRUE(skintest::Holds(styles, "TransparentGrayLabel")) << "TransparentGrayLabel";
    EXPECT_EQ(std::count(images.begin(), images.end(), "btn_arp_rec"), 0);
    EXPECT_FALSE(controller->getLook("image", "btn_arp_rec").has_value());

    ExpectColour("DialogBackColor", 74, 74, 72, 255);
    ExpectColour("DialogBackColorLight", 200, 200, 190, 255);
    ExpectColour("PianoKeyPressed", 128, 128, 128, 128);
    ExpectColour("PianoKeyHighlighted", 255, 165, 0, 128);
    ExpectColour("PianoBackColor", 0, 0, 0, 0);
    ExpectStrip("knob_big", 128);
    ExpectStrip("vumeter", 48);
    ExpectStrip("wheel_vertical_sml", 128);
    ExpectStrip("wheel_vertical", 128);
    ExpectStrip("keyc#", 4);
    ExpectStrip("keyb", 4);
    const auto gray = Look<UIStyle>("style", "TransparentGrayLabel");
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->getFont()->pointSize(), 11);
    EXPECT_EQ(gray->getSymbolLineWidth(), 2);
}

// Page 0 shows both rows of panels, the upper and the lower container; the keyboard bar lies
// under the four pages, which the selector on "CP2P" wraps over.
TEST_F(MrvIPadProAU7Test, TheRootHoldsFourPagesTheHeaderAndTheKeyboardBar) {
    Build();
    Show();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1194, 710)));
    EXPECT_EQ(root->getBackgroundStyle(), Look<UIStyle>("style", "Dialog"));
    ASSERT_EQ(root->subviews().size(), 3u);
    const std::vector<CGRect> parts = {CGRectMake(4, 72, 1188, 508), CGRectMake(0, 0, 1194, 71),
                                       CGRectMake(0, 580, 1194, 130)};
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(CGRectEqualToRect(root->subviews()[i]->frame(), parts[i])) << i;
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_EQ(main->getChildViews().size(), 4u);
    UIView* first = main->getChildViews()[0].get();
    ASSERT_EQ(first->subviews().size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(first->subviews()[0]->frame(), CGRectMake(0, 0, 1188, 254)));
    EXPECT_TRUE(CGRectEqualToRect(first->subviews()[1]->frame(), CGRectMake(0, 255, 1188, 510)));
    for (const char* name : {"_multiViewOsc", "_multiViewFilter", "_multiViewAmpEnv", "_multiViewModEnv"}) {
        EXPECT_EQ(Tabs(name)->superview(), first->subviews()[0].get()) << name;
    }
    for (const char* name : {"_multiViewLFO", "_multiViewRoutingFxArp"}) {
        UIView* v = controller->getViewWithName(name).get();
        while (v != nullptr && v->superview() != first) v = v->superview();
        EXPECT_EQ(v, first->subviews()[1].get()) << name;
    }
    // The routing panel fits 479 points.
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewRoutingFxArp")->frame(), CGRectMake(0, 0, 479, 250)));
    EXPECT_TRUE(CGRectEqualToRect(controller->getViewWithName("_routingView")->frame(), CGRectMake(10, 40, 460, 200)));

    // The header's "Polyphony" is 16 tall; the selector is bound to "CP2P" and wraps.
    const std::vector<UIView*> selector = Editors("CP2P");
    ASSERT_EQ(selector.size(), 3u);
    EXPECT_TRUE(Editors("CPAP").empty());
    TapView(*selector[1]);
    EXPECT_EQ(main->getSelectedIndex(), 3);
    TapView(*selector[2]);
    EXPECT_EQ(main->getSelectedIndex(), 0);

    // The keyboard bar: ten sources, the two wheels, four switches and the piano.
    UIView* bar = root->subviews()[2].get();
    ASSERT_EQ(bar->subviews().size(), 17u);
    auto* pitch = dynamic_cast<UIMidiSlider*>(bar->subviews()[10].get());
    auto* mod = dynamic_cast<UIMidiSlider*>(bar->subviews()[11].get());
    ASSERT_TRUE(pitch && mod);
    EXPECT_EQ(pitch->getMessageType(), 0xE);  // pitch bend
    EXPECT_EQ(mod->getMessageType(), 0xB);    // a controller
    EXPECT_EQ(bar->subviews().back().get(), controller->getViewWithName("_pianoKeys").get());
    EXPECT_TRUE(CGRectEqualToRect(bar->subviews().back()->frame(), CGRectMake(141, 32, 1046, 90)));
    for (const char* tag : {"KYBH", "KYVS", "MPEM"})
        EXPECT_EQ(Editors(tag).size(), 2u) << tag;  // a switch and the piano
}

// Each filter source button lies on a shadow of its own, and the group menu moved right.
TEST_F(MrvIPadProAU7Test, FilterSourceButtonsLieOnTheirOwnShadows) {
    Build();
    for (const char* tag : {"MMS6", "MMS4", "MMS7", "MMS5"}) {
        for (UIView* button : Editors(tag)) {
            const auto& siblings = button->superview()->subviews();
            const auto at =
                std::find_if(siblings.begin(), siblings.end(), [&](const UIViewPtr& v) { return v.get() == button; });
            ASSERT_NE(at, siblings.begin());
            UIView* shadow = (at - 1)->get();
            EXPECT_STREQ(shadow->className(), "UILabelControl");
            const CGRect b = button->frame();
            EXPECT_TRUE(CGRectEqualToRect(shadow->frame(), CGRectMake(b.origin.x - 2, b.origin.y - 1, 28, 28))) << tag;
        }
    }
    EXPECT_EQ(Tabs("_multiViewFilter")->getChildViews()[0]->subviews().size(), 42u);
}

// Without the record button, the first zoom button keeps (517, 4) and lies wholly outside the
// 463-point panel; only the second one opens the dialog.
TEST_F(MrvIPadProAU7Test, TheFirstZoomButtonLiesOutsideItsPanel) {
    Build();
    Show();
    std::vector<UIView*> zooms;
    Walk(*root, [&](UIView& v) {
        auto* button = dynamic_cast<UIPopupDialogButton*>(&v);
        if (button != nullptr && button->getDialogName() == "ArpDialog") zooms.push_back(button);
    });
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(zooms[0]->frame(), CGRectMake(517, 4, 24, 24)));
    EXPECT_TRUE(CGRectEqualToRect(zooms[0]->superview()->frame(), CGRectMake(727, 1, 463, 250)));
    EXPECT_TRUE(Outside(*zooms[0]));
    EXPECT_FALSE(Outside(*zooms[1]));
    EXPECT_EQ(Editors("arbp").size(), 2u);  // the step grid and the state switch
    TapView(*zooms[1]);
    const auto& log = controller->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "showDialog: ArpDialog 0,71 modeless UIPopupDialogButton NO"),
              log.end());
}

// All twelve boxes of 191 points on page 1, the title between the two rows.
TEST_F(MrvIPadProAU7Test, AllTwelveMatrixBoxesAreOnPageOne) {
    Build();
    UIView* page = Tabs("_multiViewMain")->getChildViews()[1].get();
    ASSERT_EQ(page->subviews().size(), 13u);
    const std::vector<double> xs = {6, 204, 402, 600, 797, 994};
    const std::string letters = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n + 1);
        UIView* box = page->subviews()[n < 6 ? n : n + 1].get();
        EXPECT_TRUE(CGRectEqualToRect(box->frame(), CGRectMake(xs[n % 6], n < 6 ? 48 : 281, 191, 191)));
        const std::string a(1, letters[2 * n]), b(1, letters[2 * n + 1]);
        EXPECT_EQ(Editors(("MMS" + a).c_str()).at(0)->superview(), box);
        EXPECT_EQ(Editors(("MMP" + b).c_str()).at(0)->superview(), box);
        // Box 07 keeps the short skin's target places.
        EXPECT_EQ(Editors(("MMP" + a).c_str()).at(0)->frame().origin.x, n == 6 ? 42 : 41);
    }
    EXPECT_TRUE(CGRectEqualToRect(page->subviews()[6]->frame(), CGRectMake(2, 2, 1359, 31)));
}

// The five dialogs, each built anew; any other name gives none.
TEST_F(MrvIPadProAU7Test, TheFiveDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"ArpDialog", CGRectMake(0, 0, 1194, 510), 20, {}},
                   {"FileDialog", CGRectMake(0, 0, 450, 300), 9, {"_fileFolderDropdown"}},
                   {"BrowserDialog", CGRectMake(0, 0, 1194, 510), 18, {"_presetsListbox", "_attributeFilterListbox"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 1194, 270), 22, {"_pianoKeys", "_multiViewMVSCALE"}},
                   {"MIDIBanksDialog", CGRectMake(0, 0, 700, 435), 11, {"_midiProgramsListbox"}}},
                  {"keyboardDialog", "AboutDialog", "SettingsDialog", "ArpDialog ", ""});
    // The keyboard dialog: the scale pages first, the octave on one tag, "MIDO" only on its switch.
    std::string error;
    auto keyboard = skin->createDialog("KeyboardDialog", nullptr, false, error);
    auto* scale = dynamic_cast<UIMultiview*>(keyboard->subviews().front().get());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getChildViews().size(), 2u);
    const std::vector<UIView*> octave = Editors("KYBO");
    EXPECT_EQ(std::count_if(octave.begin(), octave.end(),
                            [&](UIView* v) {
                                return dynamic_cast<UIUpDownButton*>(v) != nullptr && v->superview() == keyboard.get();
                            }),
              2);
    EXPECT_EQ(Editors("MIDO").back()->superview(), keyboard.get());
    EXPECT_TRUE(CGRectEqualToRect(Editors("MIDO").back()->frame(), CGRectMake(988, 5, 64, 25)));
    EXPECT_TRUE(CGRectEqualToRect(Editors("KYVS").back()->frame(), CGRectMake(919, 5, 64, 25)));
    // The arpeggiator dialog's edit button stands past its right edge.
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    EXPECT_TRUE(Outside(*arp->subviews()[15]));
    EXPECT_STREQ(arp->subviews()[15]->className(), "UIPresetEditButton");
}

TEST_F(MrvIPadProAU7Test, EveryTagTheSkinBindsResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPadProAU7Rows), 400); }

// The last skin of the metallic list that fits: 1074 of 1194 and 639 of 710.
TEST(MrvIPadProAU7Fit, TheEditorPicksItFromNineTenthsOfItsSize) {
    skintest::ExpectMetallicFit("MrvIPadProAU7", 3, {{1194, 710, true}, {1074, 639, true}, {1194, 638, false}},
                                {"{\"class\": \"UIPianoView\""});
}

TEST_F(MrvIPadProAU7Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadProAU7", 1194, 710);
}

TEST(MrvIPadProAU7Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadProAU7Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 50);
}

}  // namespace mrvipadproau7test
