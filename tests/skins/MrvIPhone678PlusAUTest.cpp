// The instrument unit's editor for 736-point iPhone views: its identity and its registrations
// exactly as named, the page stack and its navigation, the filter pages' own modulation slots,
// the effect panels, the dialogs it builds and those it does not, the about button's corner, and
// the editor's fit rule that picks it on an iPhone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIColor.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"

extern const char kMrvIPhone678PlusAURows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678plusautest {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

class MrvIPhone678PlusAUTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678PlusAUTest() : SkinFixture("MrvIPhone678PlusAU") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIView& Page(int index) const { return *Main()->getChildViews()[index]; }
    // The navigation buttons of the bottom bar, by their text.
    UIGroupButton* NavButton(const std::string& text) const {
        for (UIGroupButton* button : All<UIGroupButton>(*root)) {
            if (button->getMultiView() == Main() && button->getButtonText() == text) return button;
        }
        return nullptr;
    }
    std::vector<UIGroupButton*> LitNavButtons() const {
        std::vector<UIGroupButton*> lit;
        for (UIGroupButton* button : All<UIGroupButton>(*root)) {
            if (button->getMultiView() == Main() && button->getControlValue() == button->getButtonValue())
                lit.push_back(button);
        }
        return lit;
    }
    template <typename T>
    T* PageSelector() const {
        for (T* control : All<T>(*root)) {
            if (control->getControlTag() == Index("CPAG") && control->superview() == root.get()) return control;
        }
        return nullptr;
    }
};

TEST_F(MrvIPhone678PlusAUTest, IdentityAndEveryRegistrationAsWritten) {
    EXPECT_EQ(skin->name(), "MrvIPhone678PlusAU");
    EXPECT_EQ(skin->width(), 736);
    EXPECT_EQ(skin->height(), 242);
    // All three flags, not only the iPhone's.
    EXPECT_TRUE(skin->standaloneSkin());
    EXPECT_TRUE(skin->iPhoneSkin());
    EXPECT_TRUE(skin->iPadSkin());
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(controller->registry["color"].size(), 55u);
    ASSERT_EQ(controller->registry["image"].size(), 37u);
    ASSERT_EQ(controller->registry["style"].size(), 64u);
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "SkinBankColor")) << "SkinBankColor";
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "PianoKeyHighlighted")) << "PianoKeyHighlighted";
    EXPECT_TRUE(skintest::Holds(controller->registry["image"], "mrv_iphone8pau_background"))
        << "mrv_iphone8pau_background";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "menuButtonOn")) << "menuButtonOn";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "ButtonOffPanic New Copy")) << "ButtonOffPanic New Copy";

    // Each strip cut into its own number of frames: the knobs 128, the meter 48, the arpeggiator's
    // record button 3, shadows, handle, slider, zoom and background 1, every other strip 2.
    const std::vector<std::string> ones = {
        "knob_sml_shadow", "knob_big_shadow", "shadow_btn1", "shadow_btn_lfo",
        "fader",           "slider_bgn_copy", "zoom",        "mrv_iphone8pau_background"};
    for (const std::string& name : controller->registry["image"]) {
        int frames = 2;
        if (name == "knob_big" || name == "knob_small" || name == "knob_vol") frames = 128;
        if (name == "vumeter") frames = 48;
        if (name == "btn_arp_rec") frames = 3;
        if (std::find(ones.begin(), ones.end(), name) != ones.end()) frames = 1;
        const auto strip = Look<UIImageStripLook>("image", name.c_str());
        ASSERT_NE(strip, nullptr) << name;
        EXPECT_EQ(strip->frames, frames) << name;
    }

    // A name is found only as written, blanks and case included.
    skintest::ExpectLookups(*controller, {{"style", "osc view", true},
                                          {"style", "Osc View", false},
                                          {"style", "FX Label", true},
                                          {"style", "FXLabel", false},
                                          {"style", "Parameter1 New Copy", true},
                                          {"style", "Parameter1", false},
                                          {"style", "ListboxFavouritetem", true},
                                          {"style", "ListboxFavouriteItem", false},
                                          {"style", "LineColor", false},
                                          {"color", "LineColor", true},
                                          {"image", "Knob_big", false}});
    const auto line = Look<UIColor>("color", "LineColor");
    double r = -1, g = -1, b = -1, a = -1;
    ASSERT_TRUE(line && line->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 243 / 255.0);
    EXPECT_DOUBLE_EQ(a, 160 / 255.0);

    // A second build binds every name to a new entry of the same values.
    const auto knob = Look<UIImageStripLook>("image", "knob_big");
    const auto style = Look<UIStyle>("style", "osc view");
    Build();
    EXPECT_NE(Look<UIImageStripLook>("image", "knob_big"), knob);
    EXPECT_NE(Look<UIStyle>("style", "osc view"), style);
    EXPECT_EQ(Look<UIImageStripLook>("image", "knob_big")->frames, 128);
}

// The 21 pages of the stack, page 0 shown; the page selector and its arrow buttons reach every
// page, the bottom bar's buttons sixteen of them, and a page without a button lights none.
TEST_F(MrvIPhone678PlusAUTest, ThePageStackAndItsNavigation) {
    Build();
    Show();
    ASSERT_NE(Main(), nullptr);
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    for (const auto& page : Main()->getChildViews()) {
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 736, 134)));
        EXPECT_TRUE(page->clipsToBounds());
    }
    auto* selector = PageSelector<UIDropdown>();
    ASSERT_NE(selector, nullptr);
    std::vector<UIUpDownButton*> arrows;
    for (UIUpDownButton* button : All<UIUpDownButton>(*root)) {
        if (button->getControlTag() == Index("CPAG")) arrows.push_back(button);
    }
    ASSERT_EQ(arrows.size(), 2u);  // "&<", then "&>"

    // Choosing page 16, the third matrix page, lights no navigation button, "MTRX" included.
    selector->setControlValue(16);
    EXPECT_EQ(Main()->getSelectedIndex(), 16);
    for (UIGroupButton* button : All<UIGroupButton>(*root)) {
        if (button->getMultiView() == Main()) button->setControlValue(16);
    }
    EXPECT_TRUE(LitNavButtons().empty());

    // "Amp2" shows page 8 and the selector follows; "&>" then shows page 9 and lights "Mod1".
    ASSERT_NE(NavButton("Amp2"), nullptr);
    TapView(*NavButton("Amp2"));
    EXPECT_EQ(Main()->getSelectedIndex(), 8);
    EXPECT_EQ(selector->getControlValue(), 8);
    EXPECT_EQ(arrows[1]->getControlValue(), 8);
    TapView(*arrows[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 9);
    ASSERT_EQ(LitNavButtons().size(), 1u);
    EXPECT_EQ(LitNavButtons()[0]->getButtonText(), "Mod1");

    // The arrows wrap: from page 0 "&<" shows the last page, from there "&>" page 0.
    TapView(*NavButton("Main"));
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    TapView(*arrows[0]);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    TapView(*arrows[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
}

// Each filter page edits its own filter's modulation slots: filter 1 slots 6 (LFO row) and 4
// (envelope row), filter 2 slots 7 and 5, each a knob between the sources "1" and "2".
TEST_F(MrvIPhone678PlusAUTest, EachFilterPageBindsItsOwnModulationSlots) {
    Build();
    struct Filter {
        int page, lfoSlot, envSlot;
    };
    for (const Filter& f : std::vector<Filter>{{4, 6, 4}, {5, 7, 5}}) {
        SCOPED_TRACE("page " + std::to_string(f.page));
        Main()->setSelectedIndex(f.page);
        std::vector<int> amounts;
        for (UIKnobControl* knob : All<UIKnobControl>(Page(f.page))) {
            if (knob->getControlTag() >= 807 && knob->getControlTag() < 843)
                amounts.push_back(knob->getControlTag() - 807);
        }
        EXPECT_EQ(amounts, (std::vector<int>{f.lfoSlot, f.envSlot}));
        std::vector<std::pair<int, float>> sources;
        for (UIGroupButton* button : All<UIGroupButton>(Page(f.page))) {
            sources.push_back({button->getControlTag() - 735, button->getButtonValue()});
        }
        EXPECT_EQ(sources, (std::vector<std::pair<int, float>>{
                               {f.lfoSlot, 13}, {f.envSlot, 17}, {f.envSlot, 18}, {f.lfoSlot, 14}}));
    }
    // The page's first child is the shadow of the LFO amount knob, cut by the page's top edge.
    auto* shadow = dynamic_cast<UILabelControl*>(Page(4).subviews()[0].get());
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(shadow->frame(), CGRectMake(600, -1, 50, 58)));
}

// The matrix pages: three panels a page, two slots a panel; the source dropdown of panel "03"
// is a point wider than the other eleven.
TEST_F(MrvIPhone678PlusAUTest, EachMatrixPanelHoldsItsTwoSlots) {
    Build();
    int panel = 0;
    for (int page = 14; page < 18; ++page) {
        Main()->setSelectedIndex(page);
        for (const auto& view : Page(page).subviews()) {
            SCOPED_TRACE("panel " + std::to_string(panel + 1));
            std::vector<int> targets, sources;
            double sourceWidth = 0;
            Walk(*view, [&](UIView& v) {
                auto* control = dynamic_cast<UIBaseControl*>(&v);
                if (control == nullptr) return;
                const int tag = control->getControlTag();
                if (tag >= 699 && tag < 735) targets.push_back(tag - 699);
                if (tag >= 735 && tag < 771) {
                    sources.push_back(tag - 735);
                    sourceWidth = v.frame().size.width;
                }
            });
            EXPECT_EQ(targets, (std::vector<int>{12 + 2 * panel, 13 + 2 * panel}));
            EXPECT_EQ(sources, (std::vector<int>{12 + 2 * panel}));
            EXPECT_EQ(sourceWidth, panel == 2 ? 89.0 : 88.0);
            ++panel;
        }
    }
    EXPECT_EQ(panel, 12);
}

// The effects page: twelve panels in effect-type order, each knob with its shadow just before it.
TEST_F(MrvIPhone678PlusAUTest, TheEffectPanelsInTypeOrderWithTheirChildren) {
    Build();
    Main()->setSelectedIndex(6);
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->getChildViews().size(), 12u);
    const std::vector<size_t> children = {1, 13, 16, 32, 24, 24, 22, 21, 22, 15, 33, 22};
    for (size_t type = 0; type < 12; ++type) {
        SCOPED_TRACE("effect " + std::to_string(type));
        effects->setSelectedIndex(static_cast<int>(type));
        const auto& views = effects->getChildViews()[type]->subviews();
        EXPECT_EQ(views.size(), children[type]);
        for (size_t i = 0; i < views.size(); ++i) {
            if (dynamic_cast<UIKnobControl*>(views[i].get()) == nullptr) continue;
            ASSERT_GT(i, 0u);
            const CGRect knob = views[i]->frame();
            const CGRect shadow = views[i - 1]->frame();
            EXPECT_EQ(shadow.origin.x, knob.origin.x + 17.0 - 10.0) << i;  // the knob's view is twice its size
            EXPECT_EQ(shadow.size.height, 58.0) << i;
        }
    }
    // The chorus panel ends with the "Mix" knob's shadow, the knob and its caption.
    effects->setSelectedIndex(8);
    const auto& chorus = effects->getChildViews()[8]->subviews();
    EXPECT_EQ(dynamic_cast<UIKnobControl*>(chorus[chorus.size() - 2].get())->getControlTag(), Index("cham"));
    EXPECT_EQ(dynamic_cast<UILabelControl*>(chorus.back().get())->getText(), "Mix");
}

// The four dialogs, built anew each time; a name it does not build, or one that differs in
// case or blanks, gives nothing.
TEST_F(MrvIPhone678PlusAUTest, TheFourDialogsAndNoOther) {
    Build();
    struct Dialog {
        const char* name;
        CGRect frame;
        const char* title;
        std::vector<const char*> named;
    };
    for (const Dialog& d :
         std::vector<Dialog>{{"FileDialog",
                              CGRectMake(0, 0, 450, 242),
                              "Save Preset",
                              {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                             {"ArpDialog", CGRectMake(0, 0, 734, 240), "Arpeggiator/Sequencer", {}},
                             {"AboutDialog",
                              CGRectMake(0, 0, 734, 240),
                              "About Mirovel v1.3",
                              {"_newsListbox", "_helpButton", "_creditsLabel"}},
                             {"BrowserDialog",
                              CGRectMake(0, 0, 734, 240),
                              "",
                              {"_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_bankNameFilterListbox",
                               "_presetSearchTextbox", "_presetsListbox"}}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto first = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_TRUE(CGRectEqualToRect(first->frame(), d.frame));
        EXPECT_EQ(first->getDialogTitle(), d.title);
        for (const char* name : d.named) EXPECT_NE(first->getViewWithName(name), nullptr) << name;
        EXPECT_NE(skin->createDialog(d.name, nullptr, false, error), first);
    }
    std::string error;
    auto about = skin->createDialog("AboutDialog", nullptr, false, error);
    auto* credits = dynamic_cast<UIMultilineLabel*>(about->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->lines().size(), 36u);
    for (size_t empty : {1u, 4u, 8u, 13u}) EXPECT_EQ(credits->lines()[empty], "") << empty;
    EXPECT_EQ(credits->lines()[14], "Factory Presets: ");
    for (const char* name :
         {"MIDIBanksDialog", "SettingsDialog", "ModMatrixDialog", "filedialog", "AboutDialog ", ""}) {
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

// The probe's editor on an iPhone: the fit rule, which reads no device flag of a skin, picks
// this one from nine tenths of its size, and a tap into the top left corner opens the about
// dialog at (2, 2).
class MrvIPhone678PlusAUEditor : public skintest::IPhoneEditorTest {
protected:
    std::string Run(const std::vector<std::string>& commands) {
        testsupport::TempFolder folder;
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        for (const std::string& command : commands) {
            EXPECT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        EXPECT_TRUE(probe.RunCommand("dump tree.json", out, error)) << error;
        std::ifstream file(folder.File("tree.json"));
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
};

TEST_F(MrvIPhone678PlusAUEditor, TheFitRulePicksItFromNineTenthsOfItsSize) {
    struct Case {
        int width, height;
        bool picked;
    };
    for (const Case& c : std::vector<Case>{
             {736, 242, true}, {662, 217, true}, {661, 217, false}, {662, 216, false}, {736, 300, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json =
            Run({"editor " + std::to_string(c.width) + " " + std::to_string(c.height) + " 736 414", "drain"});
        EXPECT_EQ(json.find("\"skin\": {\"name\": \"MrvIPhone678PlusAU\", \"index\": 2") != std::string::npos,
                  c.picked);
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

TEST_F(MrvIPhone678PlusAUEditor, ATapIntoTheTopLeftCornerOpensTheAboutDialogThere) {
    const std::string json = Run({"editor 736 242 736 414", "drain", "tap 10 10", "tick 1", "drain"});
    EXPECT_NE(json.find("{\"class\": \"UIDialogContainer\", \"name\": null, \"frame\": [2, 2, 734, 240]"),
              std::string::npos);
}

TEST_F(MrvIPhone678PlusAUTest, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678PlusAU", 736, 242);
}

TEST(MrvIPhone678PlusAUArt, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPhone678PlusAURows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 37);
}

}  // namespace mrviphone678plusautest
