// The app's editor for iPhones of 812 by 375 points: its identity and its registrations exactly
// as named, the top strip with its header, the page area with its one page holding the 21 pages,
// the swipeable bar with its keyboard settings, modulation sources and page buttons (not in page
// order, some pages without one), the dialogs it knows and only those, and the probe drawing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITristateButton.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/views/UIArpeggiatorView.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPhoneXRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphonextest {

using skintest::SkinController;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPhoneX", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPhoneX", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPhoneX", "style");

class MrvIPhoneXTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhoneXTest() : SkinFixture("MrvIPhoneX") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    // The bottom bar: the one tab view on the root without a name.
    UIMultiview* Bar() const {
        for (const auto& view : root->subviews()) {
            auto* tabs = dynamic_cast<UIMultiview*>(view.get());
            if (tabs != nullptr && tabs != Tabs("_multiViewMVBROWSER") && tabs != Tabs("_multiViewHeader")) return tabs;
        }
        return nullptr;
    }
    // Whether the view lies within the page, at any depth.
    static bool Within(const UIView* view, const UIView* page) {
        for (; view != nullptr; view = view->superview()) {
            if (view == page) return true;
        }
        return false;
    }
    template <typename T>
    std::vector<T*> Of(const std::vector<UIViewPtr>& views) const {
        std::vector<T*> found;
        for (const auto& v : views) {
            if (auto* t = dynamic_cast<T*>(v.get())) found.push_back(t);
        }
        return found;
    }
};

TEST_F(MrvIPhoneXTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhoneX", 812, 375, {true, false, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 56u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // A name stands in one registry only, blanks, case and "#" included.
    skintest::ExpectLookups(*controller, {{"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyBlackColor", true},
                                          {"color", "LineColor", true},
                                          {"style", "LineColor", false},
                                          {"style", "Line", true},
                                          {"style", "osc view", true},
                                          {"style", "Osc View", false},
                                          {"style", "FX Label", true},
                                          {"style", "Section Label2", true},
                                          {"style", "Parameter1", true},
                                          {"style", "Parameter1 New Copy", false},
                                          {"style", "DialogTransparent New Copy", true},
                                          {"style", "ParameterCenterSmall New Copy", true},
                                          {"style", "ListboxFavouritetem", true},
                                          {"image", "keyc#", true},
                                          {"image", "keyc", true},
                                          {"image", "keycs", false},
                                          {"image", "mrv_iphone10_background", true},
                                          {"image", "mrv_iphone8au_background", false}});
    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "ParameterCenter"), Look<UIStyle>("style", "ParameterLeft2"));
    EXPECT_NE(Look<UIStyle>("style", "DialogTextbox"), Look<UIStyle>("style", "DialogTextboxMultiline"));
    EXPECT_NE(Look<UIColor>("color", "PianoKeyBlack"), Look<UIColor>("color", "ModulatorColor"));

    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"knob_sml_shadow", 1},
                                             {"btnundo", 2},
                                             {"keyc#", 4},
                                             {"keyb", 4},
                                             {"knob_vol", 128},
                                             {"vumeter", 48},
                                             {"btn_arp_rec", 3},
                                             {"wheel_vertical_copy", 128},
                                             {"rewind", 1},
                                             {"zoom", 1},
                                             {"tarvexexpansion", 1},
                                             {"mrv_iphone10_background", 1}}) {
        ExpectStrip(s.name, s.frames);
    }
    ExpectColour("PianoKeyBlack", 128, 128, 128, 255);
    ExpectColour("PianoKeyBlackColor", 56, 56, 56, 255);
    ExpectColour("VolumeMeterBackColor", 255, 255, 255, 0);
    ExpectColour("WaveformGridColor", 169, 169, 169, 32);
    ExpectColour("LineColor", 243, 225, 220, 160);
    ExpectColour("PianoKeyHighlighted", 255, 165, 0, 128);
}

// Building again registers every entry anew and builds a tree that shares nothing.
TEST_F(MrvIPhoneXTest, ASecondBuildReplacesEveryEntry) {
    Build();
    const auto first = root;
    const auto style = Look<UIStyle>("style", "Combobox");
    const auto strip = Look<UIImageStripLook>("image", "knob_big");
    Build();
    EXPECT_NE(root, first);
    EXPECT_NE(Look<UIStyle>("style", "Combobox"), style);
    EXPECT_NE(Look<UIImageStripLook>("image", "knob_big"), strip);
    EXPECT_EQ(controller->registry["style"].size(), kStyles.size());
}

// Every tag the rows bind is one of the preset's parameters or the editor's commands, and every
// strip is drawn by the art generator.
TEST(MrvIPhoneXRows, EveryTagResolvesAndEveryStripIsDrawn) {
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhoneXRows), 56);
}
TEST_F(MrvIPhoneXTest, EveryBoundTagResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPhoneXRows), 400); }

// The root's 25 views in drawing order: the keyboard and wheels lowest, the page area between
// undo/redo and save, the invisible About area, and the shadows just below their knobs.
TEST_F(MrvIPhoneXTest, TheRootInDrawingOrder) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 812, 375)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 25u);
    struct Row {
        size_t at;
        CGRect frame;
    };
    for (const Row& r : std::vector<Row>{{0, CGRectMake(147, 240, 625, 124)},
                                         {3, CGRectMake(220, 8, 59, 25)},
                                         {5, CGRectMake(41, 68, 731, 134)},
                                         {7, CGRectMake(674, 4, 57, 52)},  // the volume knob's shadow
                                         {13, CGRectMake(310, 10, 210, 50)},
                                         {16, CGRectMake(41, 205, 731, 30)},
                                         {18, CGRectMake(36, 6, 50, 50)},
                                         {20, CGRectMake(620, 4, 57, 52)},  // over the "Tune" label
                                         {24, CGRectMake(186, 4, 25, 25)}}) {
        SCOPED_TRACE(r.at);
        EXPECT_TRUE(CGRectEqualToRect(children[r.at]->frame(), r.frame));
    }
    EXPECT_NE(dynamic_cast<UIKnobControl*>(children[8].get()), nullptr);
    EXPECT_NE(dynamic_cast<UIKnobControl*>(children[21].get()), nullptr);
    EXPECT_EQ(children[5].get(), Tabs("_multiViewMVBROWSER"));
    EXPECT_EQ(children[13].get(), Tabs("_multiViewHeader"));
    EXPECT_EQ(children[16].get(), Bar());
    EXPECT_EQ(Of<UIUpDownButton>(children).size(), 4u);
    EXPECT_EQ(Of<UIPopupDialogButton>(children).size(), 2u);
    EXPECT_EQ(Of<UILabelControl>(children).size(), 5u);

    UIMultiview* header = Tabs("_multiViewHeader");
    ASSERT_EQ(header->getChildViews().size(), 2u);
    EXPECT_EQ(header->getSelectedIndex(), 0);
    EXPECT_EQ(skintest::Texts(*header->getChildViews()[0]), (std::vector<std::string>{"CPU: 100%", "VOICES: 0"}));
    for (const char* name :
         {"_pianoKeys", "_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight",
          "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue",
          "_multiViewMVBROWSER", "_multiViewMVMAIN", "_multiViewScale"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The page area has one page holding the main tab view of 21 pages, shown from page 0.
TEST_F(MrvIPhoneXTest, ThePageAreaHoldsTheTwentyOnePages) {
    Build();
    UIMultiview* browser = Tabs("_multiViewMVBROWSER");
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->getChildViews().size(), 1u);
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(Main()->superview(), browser->getChildViews()[0].get());
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    for (const auto& page : Main()->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 731, 134)));
}

// The voice and arpeggiator pages: their views with the knob and button shadows, and the
// arpeggiator switch shown on both pages and by the step grid.
TEST_F(MrvIPhoneXTest, TheVoiceAndArpeggiatorPages) {
    Build();
    const auto& voice = Main()->getChildViews()[0]->subviews();
    const auto& arp = Main()->getChildViews()[1]->subviews();
    EXPECT_EQ(voice.size(), 16u);
    EXPECT_EQ(arp.size(), 18u);
    EXPECT_EQ(voice[0].get(), controller->getViewWithName("_routingView").get());
    // Each shadow lies just below its control.
    EXPECT_TRUE(CGRectEqualToRect(voice[9]->frame(), CGRectMake(637, 99, 68, 35)));
    EXPECT_NE(dynamic_cast<UITristateButton*>(voice[10].get()), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(voice[14]->frame(), CGRectMake(98, 66, 50, 58)));
    EXPECT_NE(dynamic_cast<UIKnobControl*>(voice[15].get()), nullptr);
    EXPECT_EQ(skintest::Bound<UITristateButton>(*controller, Index("arbp")).size(), 2u);
    EXPECT_EQ(skintest::Bound<UIArpeggiatorView>(*controller, Index("arbp")).size(), 1u);
    EXPECT_EQ(skintest::Bound<UIArpeggiatorView>(*controller, Index("plmd")).size(), 1u);
    auto* zoom = dynamic_cast<UIPopupDialogButton*>(arp.back().get());
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(zoom->frame(), CGRectMake(7, 43, 24, 24)));
}

// The second oscillator page repeats the first under its own tags and vibrato slot, its bypass
// switch made before its preset button; the matrix pages bind each of their 96 slot fields once.
TEST_F(MrvIPhoneXTest, TheOscillatorAndMatrixPages) {
    Build();
    const auto& pages = Main()->getChildViews();
    const auto& osc1 = pages[2]->subviews();
    const auto& osc2 = pages[3]->subviews();
    ASSERT_EQ(osc1.size(), 50u);
    ASSERT_EQ(osc2.size(), 50u);
    EXPECT_NE(dynamic_cast<UIPresetEditButton*>(osc1[48].get()), nullptr);
    EXPECT_NE(dynamic_cast<UITwoStateButton*>(osc1[49].get()), nullptr);
    EXPECT_NE(dynamic_cast<UITwoStateButton*>(osc2[48].get()), nullptr);
    EXPECT_NE(dynamic_cast<UIPresetEditButton*>(osc2[49].get()), nullptr);
    for (const char* tag : {"MMAB", "o2bp", "o2sh"}) {
        const auto& editors = controller->lists[Index(tag)].editors();
        // The routing view on the voice page shows the bypass as well.
        EXPECT_TRUE(std::any_of(editors.begin(), editors.end(), [&](UIView* v) { return Within(v, pages[3].get()); }))
            << tag;
        EXPECT_FALSE(std::any_of(editors.begin(), editors.end(), [&](UIView* v) { return Within(v, pages[2].get()); }))
            << tag;
    }
    // Octave and semitone choosers both edit the coarse tuning.
    EXPECT_EQ(controller->lists[Index("o1ct")].editors().size(), 2u);

    const std::string slots = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t i = 0; i < slots.size(); ++i) {
        std::vector<std::string> fields = {"MMA", "MMP", "MMT"};
        if (i % 2 == 0) fields.insert(fields.end(), {"MMS", "MMX"});
        for (const std::string& field : fields) {
            const std::string tag = field + slots[i];
            const auto& editors = controller->lists[Index(tag.c_str())].editors();
            ASSERT_EQ(editors.size(), 1u) << tag;
            // Section n of slots 10 + 2n and 11 + 2n lies on page 14 + (n - 1) / 3.
            EXPECT_TRUE(Within(editors[0], pages[14 + i / 6].get())) << tag;
        }
    }
    const auto& lastPage = pages[17]->subviews();
    ASSERT_EQ(lastPage.size(), 3u);
    EXPECT_TRUE(CGRectEqualToRect(lastPage[2]->frame(), CGRectMake(496, 4, 230, 126)));
    EXPECT_EQ(skintest::Texts(*lastPage[2]), (std::vector<std::string>{"Source", "Via", "12"}));
}

// The filter pages: the second repeats the first under its own tags and modulation slots, and
// the source buttons of a row are a pair on the slot's source.
TEST_F(MrvIPhoneXTest, TheFilterPagesAndTheirSourcePairs) {
    Build();
    const auto& pages = Main()->getChildViews();
    EXPECT_EQ(pages[4]->subviews().size(), 44u);
    EXPECT_EQ(pages[5]->subviews().size(), 44u);
    struct Pair {
        const char* tag;
        size_t page;
        std::vector<int> values;
    };
    for (const Pair& p : std::vector<Pair>{
             {"MMS6", 4, {13, 14}}, {"MMS4", 4, {17, 18}}, {"MMS7", 5, {13, 14}}, {"MMS5", 5, {17, 18}}}) {
        SCOPED_TRACE(p.tag);
        const auto buttons = skintest::Bound<UIGroupButton>(*controller, Index(p.tag));
        ASSERT_EQ(buttons.size(), 2u);
        std::vector<int> values;
        for (UIGroupButton* b : buttons) {
            values.push_back(static_cast<int>(b->getButtonValue()));
            EXPECT_TRUE(Within(b, pages[p.page].get()));
        }
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, p.values);
    }
    // The response view shares cutoff, resonance, type, gain and boost with the page's controls.
    for (const char* tag : {"f2cf", "f2re", "f2ft", "f2gn", "f2bo"})
        EXPECT_GE(controller->lists[Index(tag)].editors().size(), 2u) << tag;
}

// The effects page: six slots over the effects tab view, whose page is the effect number of the
// first slot when built (the empty page for an empty slot), each effect page with its bypass.
TEST_F(MrvIPhoneXTest, TheEffectSlotsShowTheirEffectsPage) {
    Build();
    const auto& page = Main()->getChildViews()[6]->subviews();
    ASSERT_EQ(page.size(), 7u);
    EXPECT_EQ(page[0].get(), Tabs("_multiViewEffects"));
    EXPECT_TRUE(CGRectEqualToRect(page[6]->frame(), CGRectMake(8, 112, 100, 20)));
    for (float effect : {0.0f, 1.0f, 5.0f, 11.0f}) {
        SCOPED_TRACE(effect);
        UIView* shown = BuildWithFirstSlot(effect);
        ASSERT_NE(shown, nullptr);
        if (effect == 0.0f) {
            EXPECT_EQ(skintest::Texts(*shown), (std::vector<std::string>{"Empty FX Slot"}));
            continue;
        }
        const char* tags[] = {"",     "dtbp", "lfbp", "enbp", "phbp", "eqbp",
                              "vobp", "ecbp", "chbp", "trbp", "rvbp", "cmbp"};
        const auto switches = Of<UITwoStateButton>(shown->subviews());
        EXPECT_TRUE(std::any_of(switches.begin(), switches.end(), [&](UITwoStateButton* b) {
            return b->getControlTag() == Index(tags[static_cast<int>(effect)]);
        }));
    }
    // The compressor's page: its curve and six knobs over their shadows, each captioned below.
    const auto& compressor = Tabs("_multiViewEffects")->getChildViews()[11]->subviews();
    ASSERT_EQ(compressor.size(), 22u);
    EXPECT_TRUE(CGRectEqualToRect(compressor[2]->frame(), CGRectMake(-1, 19, 50, 58)));  // the threshold knob's shadow
    EXPECT_TRUE(CGRectEqualToRect(compressor[19]->frame(), CGRectMake(153, 111, 54, 17)));  // "Gain", a point higher
    EXPECT_EQ(controller->lists[Index("cmth")].editors().size(), 2u);                       // the knob and the curve
    // The chorus makes its mix knob last; the tremolo's title and bypass stand lower.
    const auto& effects = Tabs("_multiViewEffects")->getChildViews();
    const std::vector<size_t> counts = {22, 15, 33};
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(effects[8 + i]->subviews().size(), counts[i]) << 8 + i;
    EXPECT_TRUE(CGRectEqualToRect(effects[8]->subviews().back()->frame(), CGRectMake(10, 60, 32, 17)));
    EXPECT_TRUE(CGRectEqualToRect(effects[9]->subviews()[0]->frame(), CGRectMake(32, 4, 148, 22)));
    // The ensemble's stages are four buttons on one setting; the phaser's dropdown comes last.
    EXPECT_EQ(effects[3]->subviews().size(), 32u);
    EXPECT_EQ(skintest::Bound<UIGroupButton>(*controller, Index("enns")).size(), 4u);
    EXPECT_EQ(effects[4]->subviews().size(), 24u);
    EXPECT_NE(dynamic_cast<UIDropdown*>(effects[4]->subviews().back().get()), nullptr);
    // The equaliser, the vocoder and the echo, the title "EQAULIZER" as it stands.
    EXPECT_EQ(effects[5]->subviews().size(), 24u);
    EXPECT_EQ(effects[6]->subviews().size(), 22u);
    EXPECT_EQ(effects[7]->subviews().size(), 21u);
    EXPECT_EQ(skintest::Texts(*effects[5]).at(0), "EQAULIZER");
    EXPECT_EQ(controller->lists[Index("eq0t")].editors().size(), 2u);  // the "HP" switch and the response
    // The distortion's equaliser: before or after the drive, on two pages under other tags.
    EXPECT_EQ(effects[1]->subviews().size(), 13u);
    EXPECT_EQ(effects[2]->subviews().size(), 16u);
    UIMultiview* distEQ = Tabs("_multiViewMVDISTEQ");
    ASSERT_NE(distEQ, nullptr);
    ASSERT_EQ(distEQ->getChildViews().size(), 2u);
    EXPECT_EQ(distEQ->getChildViews()[1]->subviews().size(), 12u);
    EXPECT_TRUE(Within(controller->lists[Index("dt2g")].editors().at(0), distEQ->getChildViews()[1].get()));
}

// The envelope and LFO pages repeat the first of their kind under their own group and slot, and
// the information pages hold the views the controller fills from the preset.
TEST_F(MrvIPhoneXTest, RepeatedPagesBindTheirOwnTagsAndTheInformationPagesAreNamed) {
    Build();
    const auto& pages = Main()->getChildViews();
    for (size_t page = 7; page <= 10; ++page) EXPECT_EQ(pages[page]->subviews().size(), 19u) << page;
    for (size_t page = 11; page <= 13; ++page) EXPECT_EQ(pages[page]->subviews().size(), 31u) << page;
    EXPECT_EQ(pages[18]->subviews().size(), 8u);
    EXPECT_EQ(pages[19]->subviews().size(), 6u);
    struct Bound {
        const char* tag;
        size_t page;
    };
    for (const Bound& b : std::vector<Bound>{{"MMA0", 7},
                                             {"MMA1", 8},
                                             {"MMA2", 9},
                                             {"MMA3", 10},
                                             {"e4os", 10},
                                             {"v1sm", 11},
                                             {"v2sm", 12},
                                             {"v3sm", 13}}) {
        SCOPED_TRACE(b.tag);
        const auto& editors = controller->lists[Index(b.tag)].editors();
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_EQ(editors[0]->superview(), pages[b.page].get());
    }
    // The LFO's bipolar switch and its waveform view show one setting; each knob lies over its shadow.
    EXPECT_EQ(controller->lists[Index("v2md")].editors().size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(pages[12]->subviews()[17]->frame(), CGRectMake(5, 63, 68, 35)));
    EXPECT_TRUE(CGRectEqualToRect(pages[8]->subviews()[2]->frame(), CGRectMake(415, 67, 50, 58)));
    for (const char* name :
         {"_authorNameTextbox", "_bankNameTextbox", "_companyNameTextbox", "_presetDescriptionTextbox",
          "_instrumentTypeListbox", "_attributesListbox", "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    EXPECT_EQ(controller->getViewWithName("_stylesListbox")->superview(), pages[19].get());
}

// The settings page: four sub-pages picked by buttons made out of screen order, the named list
// of MIDI inputs and the tempo box the controller keeps.
TEST_F(MrvIPhoneXTest, TheSettingsPage) {
    Build();
    Show();
    UIView* page = Main()->getChildViews()[20].get();
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->superview(), page);
    ASSERT_EQ(settings->getChildViews().size(), 4u);
    const std::vector<size_t> counts = {16, 12, 10, 18};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(settings->getChildViews()[i]->subviews().size(), counts[i]) << i;
    EXPECT_NE(controller->getViewWithName("_midiInputDevicesListbox"), nullptr);
    EXPECT_NE(controller->getViewWithName("_tempoTextbox"), nullptr);
    const auto buttons = Of<UIGroupButton>(page->subviews());
    ASSERT_EQ(buttons.size(), 4u);
    std::vector<int> values;
    for (UIGroupButton* b : buttons) values.push_back(static_cast<int>(b->getButtonValue()));
    EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 2}));
    // The keyboard's settings reach it: MPE, velocity and the axes are bound here and by the keyboard.
    for (const char* tag : {"MPEM", "KYVS", "KYBX", "KYBY", "GSRN", "MICN"}) {
        EXPECT_EQ(controller->lists[Index(tag)].editors().size(), 2u) << tag;
    }
    Main()->setSelectedIndex(20);
    DispatchQueue::main().drain();
    TapView(*buttons[2]);  // "Keyboard"
    EXPECT_EQ(settings->getSelectedIndex(), 3);
}

// The bar's third page: sixteen page buttons on the page selector's command; "Main" is made
// fifteenth but stands at the left end, and pages 15 to 17, 19 and 20 have none.
TEST_F(MrvIPhoneXTest, ThePageButtonsAndThePagesWithoutOne) {
    Build();
    Show();
    UIMultiview* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getChildViews().size(), 3u);
    const auto buttons = Of<UIGroupButton>(bar->getChildViews()[2]->subviews());
    ASSERT_EQ(buttons.size(), 16u);
    std::vector<int> values;
    for (UIGroupButton* b : buttons) values.push_back(static_cast<int>(b->getButtonValue()));
    EXPECT_EQ(values, (std::vector<int>{2, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 18}));
    EXPECT_TRUE(CGRectEqualToRect(buttons[14]->frame(), CGRectMake(5, 2, 40, 25)));
    for (int page : {15, 16, 17, 19, 20}) EXPECT_EQ(std::count(values.begin(), values.end(), page), 0) << page;
    // Nineteen controls carry the page command: the dropdown, the two arrows, the sixteen buttons.
    EXPECT_EQ(controller->lists[Index("CPAG")].editors().size(), 19u);

    bar->setSelectedIndex(2);
    DispatchQueue::main().drain();
    TapView(*buttons[4]);  // "Arp"
    EXPECT_EQ(Main()->getSelectedIndex(), 1);
    TapView(*buttons[15]);  // "Info"
    EXPECT_EQ(Main()->getSelectedIndex(), 18);
}

// The bar's first page: the octave, the scale pages switched by "Global" and "Preset", hold and
// the large keyboard; the second: twelve sources, "EXPR" made last.
TEST_F(MrvIPhoneXTest, TheKeyboardBarAndTheSources) {
    Build();
    Show();
    UIMultiview* bar = Bar();
    ASSERT_NE(bar, nullptr);
    UIMultiview* scale = Tabs("_multiViewScale");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->getChildViews().size(), 2u);
    EXPECT_EQ(scale->superview(), bar->getChildViews()[0].get());
    const auto groups = Of<UIGroupButton>(bar->getChildViews()[0]->subviews());
    ASSERT_EQ(groups.size(), 2u);
    TapView(*groups[1]);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    TapView(*groups[1]);  // already shown: nothing changes
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    TapView(*groups[0]);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
    // The octave controls and the keyboard share one setting.
    EXPECT_EQ(controller->lists[Index("KYBO")].editors().size(), 4u);

    const auto& sources = bar->getChildViews()[1]->subviews();
    ASSERT_EQ(sources.size(), 12u);
    EXPECT_TRUE(CGRectEqualToRect(sources.back()->frame(), CGRectMake(411, 3, 56, 23)));
    for (size_t i = 0; i < sources.size(); ++i) {
        for (size_t j = i + 1; j < sources.size(); ++j) {
            EXPECT_FALSE(CGRectIntersectsRect(sources[i]->frame(), sources[j]->frame())) << i << " and " << j;
        }
    }
}

// The six dialogs, each built anew on every request, and no other: the controller's request for
// the MIDI banks dialog opens nothing, nor does a name in other case or with a blank.
TEST_F(MrvIPhoneXTest, TheSixDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 202),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"ArpDialog", CGRectMake(0, 0, 730, 236), 1, {}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 730, 236),
                    4,
                    {"_multiViewPopupBrowser", "_presetSearchTextbox", "_instrumentTypeFilterListbox",
                     "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetsListbox"}},
                   {"InterappDialog",
                    CGRectMake(0, 0, 184, 32),
                    5,
                    {"_interappHostButton", "_interappRewindButton", "_interappPlayButton", "_interappRecordButton",
                     "_interappTransportLabel"}},
                   {"AboutDialog", CGRectMake(0, 0, 730, 304), 2, {"_helpButton", "_newsListbox", "_creditsLabel"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 730, 202), 1, {"_pianoKeys2"}}},
                  {"MIDIBanksDialog", "SettingsDialog", "ModMatrixDialog", "AttributesDialog", "AddAttribute",
                   "AddStyle", "filedialog", "FileDialog ", " AboutDialog", ""});
    // What the browser's controller asks for and this skin does not build stays unknown.
    for (const char* name :
         {"_styleFilterListbox", "_attributeFilterListbox", "_productsListbox", "_productReleaseDateLabel"}) {
        EXPECT_EQ(controller->getViewWithName(name), nullptr) << name;
    }
}

// The browser: three pages switched by header buttons made in another order than they stand;
// the tags label and the first action button lie below the pages, made and named, and the
// second action button takes the name over.
TEST_F(MrvIPhoneXTest, TheBrowsersHiddenViewsAndItsPageButtons) {
    Build();
    std::string error;
    const auto dialog = skin->createDialog("BrowserDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    auto* tabs = dynamic_cast<UIMultiview*>(dialog->subviews()[0].get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getChildViews().size(), 3u);
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    const std::vector<size_t> counts = {14, 16, 12};
    for (size_t page = 0; page < 3; ++page) EXPECT_EQ(tabs->getChildViews()[page]->subviews().size(), counts[page]);
    // The pages not shown register their views all the same.
    for (const char* name : {"_presetsListboxMidi", "_midiBanksListbox", "_midiProgramsListbox", "_productImage",
                             "_productAudioDemosListbox", "_productPresetsLabel", "_productPriceLabel",
                             "_productDescriptionLabel", "_productNameLabel"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    const auto& shop = tabs->getChildViews()[1]->subviews();
    UIView* tagsLabel = controller->getViewWithName("_productTagsLabel").get();
    ASSERT_NE(tagsLabel, nullptr);
    EXPECT_EQ(tagsLabel, shop[4].get());
    EXPECT_GE(tagsLabel->frame().origin.y, 206);
    EXPECT_TRUE(CGRectEqualToRect(shop[7]->frame(), CGRectMake(317, 246, 90, 24)));  // the first action button
    EXPECT_EQ(controller->getViewWithName("_productActionButton").get(), shop[11].get());
    EXPECT_TRUE(CGRectEqualToRect(shop[11]->frame(), CGRectMake(620, 170, 90, 24)));

    const auto buttons = Of<UIGroupButton>(dialog->subviews());
    ASSERT_EQ(buttons.size(), 3u);
    std::vector<float> xs;
    for (UIGroupButton* b : buttons) xs.push_back(b->frame().origin.x);
    EXPECT_EQ(xs, (std::vector<float>{5, 257, 131}));
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 812, 375));
    window->addSubview(dialog);
    TapView(*buttons[2]);  // "MIDI Programs"
    EXPECT_EQ(tabs->getSelectedIndex(), 2);
    TapView(*buttons[1]);  // the shop
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
}

TEST_F(MrvIPhoneXTest, TheProbeRendersTheWholeSkin) { skintest::ExpectProbeRendersSkin("skin MrvIPhoneX", 812, 375); }

}  // namespace mrviphonextest
