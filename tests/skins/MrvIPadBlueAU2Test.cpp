// The instrument unit's blue iPad editor for a view of 1024 by 670: its registrations as named,
// the root with the top tab view first, the pages shown at start and the buttons that switch
// them, the pages repeated for a second unit with their own tags and sources, and the skin as
// the editor's fit rule picks it and the probe renders it.
#include <gtest/gtest.h>

#include <any>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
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
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPadBlueAU2Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueau2test {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

class MrvIPadBlueAU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueAU2Test() : SkinFixture("MrvIPadBlueAU2") {}
    UIGroupButton* Button(const std::string& text) {
        UIGroupButton* found = nullptr;
        Walk(*root, [&](UIView& v) {
            auto* button = dynamic_cast<UIGroupButton*>(&v);
            if (button != nullptr && button->getButtonText() == text && found == nullptr) found = button;
        });
        return found;
    }
};

TEST_F(MrvIPadBlueAU2Test, IdentityAndRegistrationsAsWritten) {
    EXPECT_EQ(skin->name(), "MrvIPadBlueAU2");
    EXPECT_EQ(skin->width(), 1024);
    EXPECT_EQ(skin->height(), 670);
    EXPECT_TRUE(skin->iPadSkin());
    EXPECT_FALSE(skin->iPhoneSkin());
    EXPECT_FALSE(skin->standaloneSkin());
    Build();
    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 48u);
    ASSERT_EQ(images.size(), 63u);
    ASSERT_EQ(styles.size(), 71u);
    // No name twice: every registration is an entry of its own.
    EXPECT_EQ(std::set<std::string>(colors.begin(), colors.end()).size(), 48u);
    EXPECT_EQ(std::set<std::string>(images.begin(), images.end()).size(), 63u);
    EXPECT_EQ(std::set<std::string>(styles.begin(), styles.end()).size(), 71u);
    struct Place {
        const std::vector<std::string>* list;
        size_t position;
        const char* name;
    };
    for (const Place& p : std::vector<Place>{{&colors, 1, "ArpBackColor"},
                                             {&colors, 23, "HighlightColor"},
                                             {&colors, 25, "ModulatorColor"},
                                             {&colors, 48, "WaveformLineColor2"},
                                             {&images, 1, "2_arrowdown"},
                                             {&images, 30, "ArrowDown"},
                                             {&images, 48, "knob_big"},
                                             {&images, 60, "zoom"},
                                             {&images, 63, "remove"},
                                             {&styles, 1, "ArpText"},
                                             {&styles, 35, "ListboxFavouritetem New Copy"},
                                             {&styles, 51, "Osc View"},
                                             {&styles, 71, "TransparentGrayLabel New Copy New Copy"}}) {
        EXPECT_TRUE(skintest::Holds(*p.list, p.name)) << p.name;
    }
    // Blanks and case are part of a name.
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "osc view", false},
                                          {"style", "FX Label", true},
                                          {"style", "ParameterLeftSmall New Copy", true},
                                          {"style", "ParameterLeftSmall", false},
                                          {"image", "ArrowDown", true},
                                          {"image", "arrowdown", false},
                                          {"image", "keyc#", true},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyblack", false}});

    struct Strip {
        const char* name;
        const char* file;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"white303_48", "white303_48.png", 127},
                                             {"btn_arp_rec", "btn_arp_rec.png", 3},
                                             {"2_knob_big", "2_knob_big.png", 128},
                                             {"knob_big", "2_knob_big.png", 128},
                                             // the frames its picture holds
                                             {"knob_small", "white303_32.png", 127},
                                             {"keyg#", "keyg#.png", 4},
                                             {"2_bgn_au_max1", "2_bgn_au_max1.png", 1},
                                             {"2_slider_knob", "2_slider_knob.png", 1},
                                             {"ArrowDown", "arrowdown.png", 1},
                                             {"zoom", "zoom.png", 1}}) {
        SCOPED_TRACE(s.name);
        const auto strip = Look<UIImageStripLook>("image", s.name);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->frames, s.frames);
        EXPECT_EQ(strip->image, UIImage::imageNamed(s.file));
    }
    // One picture under two names makes two strips, each with its own frame for its views.
    EXPECT_NE(Look<UIImageStripLook>("image", "2_knob_big"), Look<UIImageStripLook>("image", "knob_big"));

    // The colours knobs and sliders look up as they are made, with their components.
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(Look<UIColor>("color", "HighlightColor")->getRed(&r, &g, &b, &a));
    EXPECT_NEAR(r * 255, 127, 1e-6);
    EXPECT_NEAR(b * 255, 190, 1e-6);
    EXPECT_NEAR(a * 255, 127, 1e-6);
    ASSERT_TRUE(Look<UIColor>("color", "ModulatorColor")->getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(g, 1.0);
    // Entries alike under two names stay two; the one style without a frame line keeps it at 0.
    EXPECT_NE(Look<UIStyle>("style", "ComboboxGrayNew"), Look<UIStyle>("style", "ComboboxLCD"));
    EXPECT_EQ(Look<UIStyle>("style", "Section3")->getLineWidth(), 0.0f);
    EXPECT_EQ(Look<UIStyle>("style", "Section3")->getRoundedRectRadius(), 2);
    EXPECT_EQ(Look<UIStyle>("style", "ButtonOn3")->getSymbolLineWidth(), 3.0f);
}

// A second showing registers new entries under the same names and builds a new tree.
TEST_F(MrvIPadBlueAU2Test, ASecondBuildMakesNewEntriesAndANewTree) {
    Build();
    const std::shared_ptr<UIFrame> first = root;
    const auto style = Look<UIStyle>("style", "Osc View");
    Build();
    EXPECT_NE(root, first);
    EXPECT_NE(Look<UIStyle>("style", "Osc View"), style);
    EXPECT_EQ(controller->registry["style"].size(), 71u);
}

TEST_F(MrvIPadBlueAU2Test, TheTopTabViewIsTheRootsFirstSubviewAndEveryAreaShowsItsFirstPage) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1024, 670)));
    ASSERT_FALSE(root->subviews().empty());
    EXPECT_EQ(root->subviews()[0].get(), Tabs("_multiViewBrowser"));
    // The bottom strip lies over the last two points of the top tab view, above it.
    UIMultiview* bottom = Tabs("_multiViewMVBOTTOM");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->superview(), root.get());
    EXPECT_LT(CGRectGetMinY(bottom->frame()), CGRectGetMaxY(Tabs("_multiViewBrowser")->frame()));

    struct Area {
        const char* name;
        size_t pages;
    };
    for (const Area& a : std::vector<Area>{{"_multiViewBrowser", 3},
                                           {"_multiViewHeader", 2},
                                           {"_multiViewMVBOTTOM", 2},
                                           {"_multiViewOsc", 2},
                                           {"_multiViewFilter", 2},
                                           {"_multiViewAmpEnv", 2},
                                           {"_multiViewModEnv", 2},
                                           {"_multiViewLFO", 3}}) {
        SCOPED_TRACE(a.name);
        UIMultiview* tabs = Tabs(a.name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->getSelectedIndex(), 0);
        EXPECT_EQ(tabs->getChildViews().size(), a.pages);
    }
    // At start: the synthesis page, the preset name with CPU and voices, the engine settings.
    EXPECT_EQ(controller->getViewWithName("_presetNameDropdown")->superview()->superview(), Tabs("_multiViewHeader"));
    for (const char* name : {"_undoButton", "_redoButton", "_saveButton", "_presetNameDropdown", "_cpuLabel",
                             "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue", "_newsListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The page buttons bind no parameter: each shows its page of the top or the bottom tab view.
TEST_F(MrvIPadBlueAU2Test, PageButtonsSwitchTheTopAndBottomTabViews) {
    Build();
    Show();
    struct Step {
        const char* button;
        const char* tabs;
        int page;
    };
    for (const Step& s : std::vector<Step>{{"BROWSE", "_multiViewBrowser", 1},
                                           {"MATRIX", "_multiViewBrowser", 2},
                                           {"SYNTH", "_multiViewBrowser", 0},
                                           {"About", "_multiViewMVBOTTOM", 1},
                                           {"Settings", "_multiViewMVBOTTOM", 0}}) {
        SCOPED_TRACE(s.button);
        UIGroupButton* button = Button(s.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getControlTag(), -1);
        TapView(*button);
        EXPECT_EQ(Tabs(s.tabs)->getSelectedIndex(), s.page);
    }
}

// The second page of each unit is the first with the unit's own tags, slots and source.
TEST_F(MrvIPadBlueAU2Test, RepeatedPagesCarryTheirOwnTagsSlotsAndSources) {
    Build();
    auto pageTags = [&](const char* tabs, size_t page) {
        std::set<int> tags;
        Walk(*Tabs(tabs)->getChildViews()[page], [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && dynamic_cast<UILabelControl*>(&v) == nullptr)
                tags.insert(control->getControlTag());
        });
        return tags;
    };
    struct Slot {
        const char* tabs;
        size_t page;
        const char *has, *hasNot;
    };
    for (const Slot& s : std::vector<Slot>{{"_multiViewOsc", 0, "MMAA", "MMAB"},
                                           {"_multiViewOsc", 1, "MMAB", "MMAA"},
                                           {"_multiViewOsc", 1, "o2ct", "o1ct"},
                                           {"_multiViewFilter", 1, "MMS7", "MMS6"},
                                           {"_multiViewFilter", 1, "MMA5", "MMA4"},
                                           {"_multiViewAmpEnv", 1, "MMA1", "MMA0"},
                                           {"_multiViewModEnv", 1, "MMA3", "MMA2"},
                                           {"_multiViewLFO", 2, "v3fq", "v1fq"}}) {
        SCOPED_TRACE(std::string(s.tabs) + " " + s.has);
        const std::set<int> tags = pageTags(s.tabs, s.page);
        EXPECT_EQ(tags.count(Index(s.has)), 1u);
        EXPECT_EQ(tags.count(Index(s.hasNot)), 0u);
    }
    struct Source {
        const char* tabs;
        size_t page;
        int source;
    };
    for (const Source& s : std::vector<Source>{{"_multiViewAmpEnv", 0, 15},
                                               {"_multiViewAmpEnv", 1, 16},
                                               {"_multiViewModEnv", 0, 17},
                                               {"_multiViewModEnv", 1, 18},
                                               {"_multiViewLFO", 0, 13},
                                               {"_multiViewLFO", 1, 14},
                                               {"_multiViewLFO", 2, 24}}) {
        SCOPED_TRACE(std::to_string(s.source));
        const auto buttons = All<UIModulationSourceButton>(*Tabs(s.tabs)->getChildViews()[s.page]);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getModulationSourceIndex(), s.source);
    }
    // The second amplitude page: its attack slider one point right, its edit button without art.
    // (A slider's view is wider than its rectangle by its drawing room: the two are compared.)
    const auto& amp = Tabs("_multiViewAmpEnv")->getChildViews();
    double attack[2] = {0, 0};
    for (size_t page : {0u, 1u}) {
        Walk(*amp[page], [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && control->getControlTag() == Index(page == 0 ? "e1at" : "e2at")) {
                attack[page] = control->frame().origin.x;
            }
        });
        const auto edits = All<UIPresetEditButton>(*amp[page]);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0]->getBackgroundImage() == nullptr, page == 1) << page;
    }
    EXPECT_GT(attack[0], 0.0);
    EXPECT_EQ(attack[1] - attack[0], 1.0);
    // The second modulation page is taller, and the area reaches below the synthesis page.
    const auto& mod = Tabs("_multiViewModEnv")->getChildViews();
    EXPECT_EQ(mod[0]->frame().size.height, 240.0);
    EXPECT_EQ(mod[1]->frame().size.height, 254.0);
    EXPECT_EQ(CGRectGetMaxY(Tabs("_multiViewModEnv")->frame()), 510.0);
}

// The routing panel: its buttons switch its three pages, the first insert slot picks the page of
// the effects tab view, and the distortion's two equaliser pages edit their own bands.
TEST_F(MrvIPadBlueAU2Test, TheRoutingPanelsPagesAndTheEffectPageTheFirstSlotHolds) {
    Build();
    Show();
    UIMultiview* panel = Tabs("_multiViewRoutingFxArp");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getChildViews().size(), 3u);
    EXPECT_EQ(panel->getSelectedIndex(), 0);
    EXPECT_NE(controller->getViewWithName("_routingView"), nullptr);
    for (const auto& [text, page] :
         std::vector<std::pair<const char*, int>>{{"FX", 1}, {"ARP/SEQ", 2}, {"ROUTING", 0}}) {
        UIGroupButton* button = Button(text);
        ASSERT_NE(button, nullptr) << text;
        TapView(*button);
        EXPECT_EQ(panel->getSelectedIndex(), page) << text;
    }
    // The panel cuts the 2 points its tab view reaches below it.
    EXPECT_EQ(CGRectGetMaxY(panel->frame()), 242.0);
    EXPECT_EQ(panel->superview()->bounds().size.height, 240.0);
    EXPECT_TRUE(panel->superview()->clipsToBounds());

    UIMultiview* distEQ = Tabs("_multiViewMVDISTEQ");
    ASSERT_NE(distEQ, nullptr);
    ASSERT_EQ(distEQ->getChildViews().size(), 2u);
    auto bound = [&](UIView& page, const char* tag) {
        bool found = false;
        Walk(page, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            found = found || (control != nullptr && control->getControlTag() == Index(tag));
        });
        return found;
    };
    EXPECT_TRUE(bound(*distEQ->getChildViews()[0], "dtlc"));
    EXPECT_TRUE(bound(*distEQ->getChildViews()[1], "dt1c"));
    EXPECT_FALSE(bound(*distEQ->getChildViews()[1], "dtlc"));

    struct Case {
        float effect;
        const char* title;
    };
    for (const Case& c :
         std::vector<Case>{{11, "COMPRESSOR"}, {5, "EQAULIZER"}, {1, "DISTORTION"}, {0, "Empty FX Slot"}}) {
        SCOPED_TRACE(c.title);
        window.reset();
        preset->SetParameterFloatValue(Index("i1"), c.effect, false);
        Build();
        UIMultiview* effects = Tabs("_multiViewEffects");
        ASSERT_NE(effects, nullptr);
        ASSERT_EQ(effects->getChildViews().size(), 12u);
        EXPECT_EQ(effects->getSelectedIndex(), static_cast<int>(c.effect));
        const auto& labels = All<UILabelControl>(*effects->getChildViews()[static_cast<size_t>(c.effect)]);
        bool titled = false;
        for (UILabelControl* label : labels) titled = titled || label->getText() == c.title;
        EXPECT_TRUE(titled);
    }
}

// The browser's lists are named for the controller; the matrix's last two sections stand past the
// page's right edge, built and bound all the same.
TEST_F(MrvIPadBlueAU2Test, TheBrowserListsAndTheMatrixSectionsOutsideThePage) {
    Build();
    for (const char* name : {"_instrumentTypeFilterListbox", "_styleFilterListbox", "_authorNameFilterListbox",
                             "_bankNameFilterListbox", "_presetsListbox", "_presetSearchTextbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    EXPECT_EQ(controller->getViewWithName("_attributeFilterListbox"), nullptr);

    UIView& matrix = *Tabs("_multiViewBrowser")->getChildViews()[2];
    EXPECT_EQ(matrix.bounds().size.width, 1016.0);
    EXPECT_TRUE(matrix.clipsToBounds());
    std::vector<UIView*> sections;
    for (const auto& sub : matrix.subviews()) {
        if (dynamic_cast<UILabelControl*>(sub.get()) == nullptr) sections.push_back(sub.get());
    }
    ASSERT_EQ(sections.size(), 12u);
    for (size_t i = 0; i < sections.size(); ++i) {
        const CGRect frame = sections[i]->frame();
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(frame.origin.y, i % 2 == 0 ? 52.0 : 256.0);
        // Inside the page up to section 10; 11 and 12 wholly outside it.
        EXPECT_EQ(CGRectGetMinX(frame) >= 1016.0, i >= 10);
    }
    // Each section edits its two slots; the second slot has no source or via of its own.
    for (size_t i = 0; i < sections.size(); ++i) {
        const char a = static_cast<char>('C' + 2 * i), b = static_cast<char>(a + 1);
        std::multiset<int> tags;
        Walk(*sections[i], [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && dynamic_cast<UILabelControl*>(&v) == nullptr)
                tags.insert(control->getControlTag());
        });
        EXPECT_EQ(tags.size(), 8u);
        for (const char kind : {'S', 'X', 'A', 'P', 'T'}) {
            const std::string first = std::string("MM") + kind + a, second = std::string("MM") + kind + b;
            EXPECT_EQ(tags.count(Index(first.c_str())), 1u) << first;
            const bool own = kind == 'A' || kind == 'P' || kind == 'T';
            EXPECT_EQ(tags.count(Index(second.c_str())), own ? 1u : 0u) << second;
        }
    }
    // A control of a hidden section still takes the preset's changes through its editor list.
    const int amount = Index("MMAZ");
    ASSERT_GE(amount, 0);
    ASSERT_EQ(controller->lists[amount].editors().size(), 1u);
    auto* knob = dynamic_cast<UIBaseControl*>(controller->lists[amount].editors()[0]);
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(sections[11] == knob->superview());
    controller->lists[amount].setValue(amount, 0.25f, nullptr, false);
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.25f);
}

// The probe draws the whole skin at its design size (the editor's fit rule choosing it is the
// probe's own test).
TEST_F(MrvIPadBlueAU2Test, TheProbeBuildsAndRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadBlueAU2", 1024, 670);
}

// Every picture the skin names is drawn by the art generator with the frames the skin cuts it into.
TEST(MrvIPadBlueAU2Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueAU2Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 63);
}

}  // namespace mrvipadblueau2test
