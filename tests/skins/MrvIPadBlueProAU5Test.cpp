// The instrument unit's blue editor at 1366 by 604: its registrations exactly as named, the
// four main pages and the page choice that wraps, the panels' tab views, the effect pages chosen
// by the slots, the settings that bind the MIDI output and the beat sync, its four dialogs, and
// the editor's fit rule that picks it at nine tenths of its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"

extern const char kMrvIPadBlueProAU5Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueproau5test {

using skintest::EditorDump;
using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadBlueProAU5", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadBlueProAU5", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadBlueProAU5", "style");

class MrvIPadBlueProAU5Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU5Test() : SkinFixture("MrvIPadBlueProAU5") {}
    // The controls bound to a tag, of one class.
    template <typename T>
    std::vector<T*> Bound(const char* tag) {
        return skintest::Bound<T>(*controller, Index(tag));
    }
    static std::vector<std::string> Texts(UIView& view) { return skintest::Texts(view); }
};

TEST_F(MrvIPadBlueProAU5Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadBlueProAU5", 1366, 604);
    // Making the skin registers nothing; its view does.
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 52u);
    ASSERT_EQ(kImages.size(), 41u);
    ASSERT_EQ(kStyles.size(), 60u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // Blanks and case are part of a name; what only the narrower blue editor registers is not here.
    skintest::ExpectLookups(*controller, {{"style", "Osc View", true},
                                          {"style", "OscView", false},
                                          {"style", "BypassRec New Copy", true},
                                          {"style", "BypassRec", false},
                                          {"style", "ComboboxGray New Copy", true},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "Section Label2", true},
                                          {"style", "Section Label", false},
                                          {"style", "menuItem", true},
                                          {"style", "MenuItem", false},
                                          {"image", "2_bgn_au_pro6", false},
                                          {"image", "btndrag2", false},
                                          {"image", "btnsync", false},
                                          {"image", "2_btnsync", true},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "PianoBackColor", false}});

    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"2_white303_32", 127},
                                             {"2_white303_48", 127},
                                             {"2_knob_big", 128},
                                             {"2_vumeter", 13},
                                             {"btn_arp_rec", 3},
                                             {"2_bg_au_pro5", 1},
                                             {"2_slider_knob", 1},
                                             {"zoom", 1},
                                             {"btndrag", 2}}) {
        skintest::ExpectStrip(*controller, s.name, std::string(s.name) + ".png", s.frames);
    }
    // Colours of alpha 0 are registered, fully transparent.
    skintest::ExpectColour(*controller, "ArpStepNoteBackColor", 26, 30, 45, 0);
    skintest::ExpectColour(*controller, "ArpStepVolumeBackColor", 24, 27, 41, 0);
    skintest::ExpectColour(*controller, "HighlightColor", 127, 127, 190, 127);
    EXPECT_NE(Look<UIStyle>("style", "BypassOff"), Look<UIStyle>("style", "BypassOn"));
}

// The synthesizer page stands a point left of the main tab view and its rows a point in again;
// the other pages stand at 0. The header bar is drawn last, over everything of the root.
TEST_F(MrvIPadBlueProAU5Test, TheRootTheMainPagesAndTheHeader) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1366, 604)));
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(main->frame(), CGRectMake(4, 72, 1358, 524)));
    const auto& pages = main->getChildViews();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    const std::vector<double> xs = {-1, 0, 0, 0};
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(CGRectEqualToRect(pages[i]->frame(), CGRectMake(xs[i], 0, 1358, 524))) << "page " << i;
    }
    ASSERT_EQ(pages[0]->subviews().size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(pages[0]->subviews()[0]->frame(), CGRectMake(1, 1, 1358, 260)));
    EXPECT_TRUE(CGRectEqualToRect(pages[0]->subviews()[1]->frame(), CGRectMake(1, 264, 1358, 260)));
    EXPECT_EQ(Texts(*pages[1]).size(), 1u + 12u * 4u);  // the title, four captions a panel
    EXPECT_EQ(Texts(*pages[2]).back(), "PRESET INFO");

    ASSERT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews()[0].get(), main);
    UIView* header = root->subviews()[1].get();
    EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(0, 0, 1366, 71)));
    EXPECT_EQ(header->subviews().size(), 29u);
    UIMultiview* headerPages = Tabs("_multiViewHeader");
    ASSERT_NE(headerPages, nullptr);
    EXPECT_EQ(headerPages->superview(), header);
    EXPECT_EQ(headerPages->getChildViews().size(), 2u);
    EXPECT_EQ(headerPages->getSelectedIndex(), 0);
    for (const char* name : {"_presetNameDropdown",
                             "_cpuLabel",
                             "_voicesLabel",
                             "_tooltipParameterName",
                             "_tooltipParameterValue",
                             "_undoButton",
                             "_redoButton",
                             "_saveButton",
                             "_volumeMeterLeft",
                             "_volumeMeterRight",
                             "_multiViewOsc",
                             "_multiViewFilter",
                             "_multiViewAmpEnv",
                             "_multiViewModEnv",
                             "_multiViewLFO",
                             "_multiViewRoutingFxArp",
                             "_multiViewEffects",
                             "_multiViewMVDISTEQ",
                             "_routingView",
                             "_companyNameTextbox",
                             "_bankNameTextbox",
                             "_authorNameTextbox",
                             "_presetDescriptionTextbox",
                             "_instrumentTypeListbox",
                             "_attributesListbox",
                             "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// Three controls bind the page command: the dropdown that is the main tab view's page button and
// two arrows that wrap, so "next" on the settings page brings the synthesizer back.
TEST_F(MrvIPadBlueProAU5Test, ThePageChoiceAndItsArrowsWrapAroundTheFourPages) {
    Build();
    Show();
    EXPECT_EQ(controller->lists[Index("CP2P")].editors().size(), 3u);
    const std::vector<UIUpDownButton*> arrows = Bound<UIUpDownButton>("CP2P");
    ASSERT_EQ(arrows.size(), 2u);
    UIUpDownButton* previous = arrows[0]->frame().origin.x < arrows[1]->frame().origin.x ? arrows[0] : arrows[1];
    UIUpDownButton* next = previous == arrows[0] ? arrows[1] : arrows[0];
    EXPECT_EQ(next->getMaxValue(), 3);
    UIMultiview* main = Tabs("_multiViewMain");
    for (int expected : {1, 2, 3, 0}) {
        TapView(*next);
        EXPECT_EQ(main->getSelectedIndex(), expected);
    }
    TapView(*previous);
    EXPECT_EQ(main->getSelectedIndex(), 3);
    TapView(*previous);
    EXPECT_EQ(main->getSelectedIndex(), 2);
}

// Each panel's tab view shows its first page and lights its first tab; a tab shows its own
// page and leaves the other panels alone.
TEST_F(MrvIPadBlueProAU5Test, EachPanelsTabsSwitchOnlyItsOwnPages) {
    Build();
    Show();
    skintest::ExpectTabViews(*controller, {{"_multiViewOsc", CGRectMake(1, 1, 475, 256), 2},
                                           {"_multiViewFilter", CGRectMake(473, 1, 338, 256), 2},
                                           {"_multiViewAmpEnv", CGRectMake(815, 1, 268, 256), 2},
                                           {"_multiViewModEnv", CGRectMake(1087, 1, 268, 260), 2},
                                           {"_multiViewLFO", CGRectMake(1, 1, 255, 260), 3},
                                           {"_multiViewRoutingFxArp", CGRectMake(0, 0, 551, 258), 2}});
    auto tabOf = [&](const char* tabs, const std::string& text) {
        UIGroupButton* found = nullptr;
        Walk(*root, [&](UIView& v) {
            auto* b = dynamic_cast<UIGroupButton*>(&v);
            if (b != nullptr && b->getMultiView() == Tabs(tabs) && b->getButtonText() == text) found = b;
        });
        return found;
    };
    struct Tap {
        const char* tabs;
        const char* text;
        int page;
    };
    for (const Tap& t : std::vector<Tap>{{"_multiViewAmpEnv", "2", 1},
                                         {"_multiViewLFO", "V", 2},
                                         {"_multiViewOsc", "OSC2", 1},
                                         {"_multiViewFilter", "FILT2", 1},
                                         {"_multiViewRoutingFxArp", "ROUTING", 1},
                                         {"_multiViewRoutingFxArp", "FX", 0}}) {
        SCOPED_TRACE(std::string(t.tabs) + " " + t.text);
        UIGroupButton* button = tabOf(t.tabs, t.text);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getControlTag(), -1);
        TapView(*button);
        EXPECT_EQ(Tabs(t.tabs)->getSelectedIndex(), t.page);
    }
    EXPECT_EQ(Tabs("_multiViewModEnv")->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewMain")->getSelectedIndex(), 0);
}

// The seven source buttons, one a page (mod envelopes, amp envelopes, LFOs), select seven
// different sources.
TEST_F(MrvIPadBlueProAU5Test, EverySourcePageNamesItsOwnSource) {
    Build();
    std::vector<int> sources;
    for (auto* button : skintest::All<UIModulationSourceButton>(*root))
        sources.push_back(button->getModulationSourceIndex());
    EXPECT_EQ(sources, (std::vector<int>{17, 18, 15, 16, 13, 14, 24}));
}

// A page that repeats another binds its own unit and slots: the second filter's rows 7 and 5,
// the second oscillator's vibrato row B (the routing diagram is one more editor of the filters'
// types and the envelopes' stages); the settings bind the MIDI output, the beat
// sync and two different parameter-update settings.
TEST_F(MrvIPadBlueProAU5Test, RepeatedPagesAndTheSettingsBindTheirOwnParameters) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    for (const Case& c :
         std::vector<Case>{{"f1ft", 2}, {"f2ft", 2}, {"MMS6", 2}, {"MMS7", 2}, {"MMS4", 2}, {"MMS5", 2}, {"MMA6", 1},
                           {"MMA7", 1}, {"MMA4", 1}, {"MMA5", 1}, {"MMAA", 1}, {"MMAB", 1}, {"o2ct", 2}, {"o2sh", 2},
                           {"e4sl", 2}, {"e2os", 1}, {"MMA0", 1}, {"MMA3", 1}, {"v3md", 2}, {"v3fq", 1}, {"enns", 4},
                           {"dt2g", 1}, {"i6", 1},   {"MMSC", 1}, {"MMXY", 1}, {"MMPZ", 1}, {"MMTZ", 1}, {"MIDO", 1},
                           {"ARSN", 1}, {"KMLG", 1}, {"GCCT", 1}, {"CC74", 2}, {"amhd", 1}, {"vsmd", 1}}) {
        EXPECT_EQ(controller->lists[Index(c.tag)].editors().size(), c.editors) << c.tag;
    }
    EXPECT_NE(Index("MIDO"), Index("ARSN"));
    EXPECT_NE(Index("KMLG"), Index("GCCT"));
}

// The first slot chooses the effect page; page 0 stands at (-1, 33) and page 5, a point left of
// the others, is titled as written.
TEST_F(MrvIPadBlueProAU5Test, TheFirstSlotChoosesTheEffectPage) {
    const std::vector<const char*> titles = {nullptr,   "DISTORTION", "LO-FI",  "ENSEMBLE", "PHASER", "EQAULIZER",
                                             "VOCODER", "DELAY",      "CHORUS", "TREMOLO",  "REVERB", "COMPRESSOR"};
    for (int effect = 0; effect < 12; ++effect) {
        SCOPED_TRACE(effect);
        root.reset();
        preset->SetParameterFloatValue(Index("i1"), static_cast<float>(effect), false);
        Build();
        UIMultiview* effects = Tabs("_multiViewEffects");
        ASSERT_NE(effects, nullptr);
        ASSERT_EQ(effects->getChildViews().size(), 12u);
        EXPECT_EQ(effects->getSelectedIndex(), effect);
        UIView& page = *effects->getChildViews()[static_cast<size_t>(effect)];
        const CGPoint origin = effect == 0 ? CGPointMake(-1, 33) : effect == 5 ? CGPointMake(-1, 0) : CGPointMake(0, 0);
        EXPECT_TRUE(CGRectEqualToRect(page.frame(), CGRectMake(origin.x, origin.y, 360, 170)));
        const std::vector<std::string> texts = Texts(page);
        std::vector<CGRect> edits;
        Walk(page, [&](UIView& v) {
            if (std::string(v.className()) == "UIPresetEditButton") edits.push_back(v.frame());
        });
        if (titles[effect] == nullptr) {
            EXPECT_EQ(texts, std::vector<std::string>{"Empty FX Slot"});
            EXPECT_TRUE(edits.empty());
            continue;
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), titles[effect]), texts.end());
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_TRUE(CGRectEqualToRect(edits[0], CGRectMake(335, 4, 22, 20)));
    }
}

// The four dialogs, each built anew and found by its exact name only; the arpeggiator's preset
// button ends six points left of the close box, and the name box's caption of the file dialog
// stands a point left of the first skin's.
TEST_F(MrvIPadBlueProAU5Test, TheFourDialogsAreBuiltAnewWithTheirViews) {
    Build();
    struct Dialog {
        const char* name;
        CGRect frame;
        const char* title;
        size_t children;
        std::vector<const char*> named;
    };
    for (const Dialog& d : std::vector<Dialog>{
             {"ArpDialog", CGRectMake(0, 0, 1366, 532), "", 20, {}},
             {"FileDialog",
              CGRectMake(0, 0, 450, 300),
              "Save Preset",
              9,
              {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
             {"BrowserDialog",
              CGRectMake(0, 0, 1366, 532),
              "PRESET BROWSER",
              18,
              {"_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_bankNameFilterListbox",
               "_presetSearchTextbox", "_presetsListbox", "_attributeFilterListbox", "_styleFilterListbox"}},
             {"MIDIBanksDialog",
              CGRectMake(0, 0, 700, 500),
              "MIDI Banks and Programs",
              11,
              {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto first = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_TRUE(CGRectEqualToRect(first->frame(), d.frame));
        EXPECT_EQ(first->getDialogTitle(), d.title);
        EXPECT_EQ(first->subviews().size(), d.children);
        for (const char* name : d.named) {
            bool inside = false;
            for (UIView* v = controller->getViewWithName(name).get(); v != nullptr; v = v->superview())
                inside = inside || v == first.get();
            EXPECT_TRUE(inside) << name;
        }
        auto second = skin->createDialog(d.name, nullptr, true, error);
        ASSERT_NE(second, nullptr) << error;
        EXPECT_NE(first, second);
    }
    std::string error;
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr);
    std::vector<CGRect> edits;
    Walk(*arp, [&](UIView& v) {
        if (std::string(v.className()) == "UIPresetEditButton") edits.push_back(v.frame());
    });
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(CGRectGetMinX(edits[0]), 1310);
    EXPECT_EQ(CGRectGetMaxX(edits[0]), 1332);
    auto file = skin->createDialog("FileDialog", nullptr, true, error);
    ASSERT_NE(file, nullptr);
    DispatchQueue::main().drain();  // a label takes its text on the next turn
    bool caption = false;
    for (const auto& v : file->subviews()) {
        auto* label = dynamic_cast<UILabelControl*>(v.get());
        if (label != nullptr && label->getText() == "Preset Name:")
            caption = CGRectEqualToRect(label->frame(), CGRectMake(19, 236, 80, 20));
    }
    EXPECT_TRUE(caption);
    for (const char* name : {"arpDialog", "ArpDialog ", "filedialog", "KeyboardDialog", "Browser", ""}) {
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

TEST_F(MrvIPadBlueProAU5Test, EveryTagTheSkinBindsResolves) {
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPadBlueProAU5Rows, *preset), 400);
}

// The editor keeps the last skin of its list that fits the screen and of which the view shows
// nine tenths each way: 1229 of 1366 and 543 of 604.
TEST(MrvIPadBlueProAU5Fit, TheEditorPicksItFromNineTenthsOfItsSize) {
    skintest::ExpectEditorPicks(
        "MrvIPadBlueProAU5", 5,
        {{1366, 604, true}, {1229, 543, true}, {1300, 560, true}, {1228, 600, false}, {1300, 542, false}});
}

// The zoom button's dialog, asked for again while it is open, is the open one.
TEST(MrvIPadBlueProAU5Editor, TheArpeggiatorDialogIsBuiltOnceWhileItIsOpen) {
    const std::string json = EditorDump(1366, 604, {"show ArpDialog 0 71", "show ArpDialog 0 71", "tick 1", "drain"});
    size_t dialogs = 0;
    for (size_t at = json.find("\"UIDialogContainer\""); at != std::string::npos;
         at = json.find("\"UIDialogContainer\"", at + 1))
        ++dialogs;
    EXPECT_EQ(dialogs, 1u);
}

TEST_F(MrvIPadBlueProAU5Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadBlueProAU5", 1366, 604);
}

TEST(MrvIPadBlueProAU5Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPadBlueProAU5Rows), 41);
}

}  // namespace mrvipadblueproau5test
