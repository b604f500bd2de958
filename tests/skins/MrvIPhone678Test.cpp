// The app's editor for iPhones of 667 by 375 points: its identity and every registration as
// named, the root with the keyboard strip, header and bottom bar, the page selectors that wrap,
// the About area over the corner, its dialogs and only those, and the probe's drawing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"

extern const char kMrvIPhone678Rows[];

namespace {

using skintest::SkinController;
using skintest::Walk;

const std::vector<std::string> kColors = {"SkinBankColor", "ArpStepGridColor", "ArpStepVolumeForeColor", "ArpStepVolumeFrameColor", "ArpStepVolumeBackColor", "ArpStepNoteForeColor", "ArpStepNoteBackColor", "ArpStepNoteFrameColor", "ArpBackColor", "ArpFrameColor", "WaveformGridColor", "WaveformLineColor", "WaveformLineColor2", "WaveformBackColor", "WaveformFrameColor", "EnvelopeSegmentColor", "EnvelopeLineColor", "EnvelopeLoopStageLineColor", "EnvelopeLoopStageBackColor", "EnvelopeLineColor2", "EnvelopeBackColor", "EnvelopeFrameColor", "PianoKeyWhiteColor", "PianoKeyBlack", "ModulatorColor", "HighlightColor", "LineColor", "SectionColor", "DistortionLineColor", "DistortionLineColor2", "DistortionBackColor", "DistortionFrameColor", "DistortionAxisColor", "SpectrumPointFrameColor", "SpectrumPointBackColor", "SpectrumAxisColor", "SpectrumGridColor", "SpectrumLineColor", "SpectrumLineColor2", "SpectrumBackColor", "SpectrumFrameColor", "VocoderDisplayForeColor", "VocoderDisplayBackColor", "VocoderDisplayFrameColor", "VolumeMeterStartColor", "VolumeMeterEndColor", "VolumeMeterBackColor", "PianoKeyPressed", "ArrowFillColor", "ArrowFrameColor", "PianoKeyKeyColor", "PianoKeyBlackColor", "PianoBackColor", "DialogBackColor", "PianoKeyHighlighted"};
const std::vector<std::string> kImages = {"browse", "btnredo", "btnsave", "btnundo", "knob_sml_shadow", "knob_big_shadow", "shadow_btn1", "shadow_btn_lfo", "mrv_iphone8_background", "leftarrow", "rightarrow", "keya", "keyb", "keyc", "keyd", "keye", "keyf", "keyg", "keyc#", "keyd#", "keyf#", "keyg#", "keya#", "knob_vol", "vumeter", "search", "star", "erase", "knob_big", "btn_arp_rec", "btn_fx_bypass", "settings", "locked", "btn_lfo_1", "btn_lfo_2", "btnboost", "btnacid", "fader", "slider_bgn_copy", "btnbipolar", "btnsync", "wheel_vertical_copy", "knob_small", "zoom", "btndrag2", "move_up", "move_down", "remove", "rewind", "play", "record", "facebook", "twitter", "youtube", "soundcloud", "tarvexexpansion"};
const std::vector<std::string> kStyles = {"menuButtonOn", "menuButtonOff", "menuBackground", "menuItem", "menuItemSelected", "menuLabel", "menuScrollbar", "PresetDropdown", "ParameterLabel", "Parameter", "ButtonOff3", "ButtonOn3", "Combobox", "TextboxCenterDisabled", "ParameterLeft", "GroupButtonOff", "GroupButtonOn", "ParameterWhiteSmaller", "BrowserLabel", "ListboxItem", "ListboxSelectedItem", "ScrollbarStyle", "ListboxBack", "ComboboxGray", "ListboxFavouritetem", "Section2", "ButtonOn", "ButtonOff", "RoutingBack", "ParameterCenter", "osc view", "ParameterCenterSmaller", "Line", "BypassOff", "BypassOn", "ArpText", "DialogButtonOff", "DialogButtonOn", "Dialog", "FX Label", "ButtonOff2", "ButtonOn2", "InsertButtonOff", "InsertButtonOn", "Parameter1 New Copy", "Section Label2", "ModMatrixDropdown", "ModMatrixDropdownSelected", "Section3", "DialogTextbox", "DialogListboxItem", "DialogListboxSelectedItem", "DialogLabel", "DialogLabelSmall", "ButtonOn2Bold", "ButtonOffPanic", "BypassRec", "ModSourceNormalSmaller", "ModSourceSelectedSmaller", "ModSourceDraggedSmaller", "Textbox2", "DialogTransparent New Copy", "ParameterLeft2", "Section3Header", "ParameterCenterSmall New Copy", "DialogTextboxMultiline", "DialogButtonOn2"};

class MrvIPhone678Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678Test() : SkinFixture("MrvIPhone678") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIMultiview* Bar() const { return dynamic_cast<UIMultiview*>(root->subviews().at(17).get()); }
    int Views() const {
        int n = 0;
        Walk(*root, [&](UIView&) { ++n; });
        return n;
    }
    bool Logged(const std::string& line) const {
        const auto& log = controller->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(MrvIPhone678Test, IdentityAndEveryRegistrationAsWritten) {
    // Known before anything is built.
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone678", 667, 375, {true, false, true});
    EXPECT_TRUE(controller->order.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 56u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_EQ(controller->order["color"], kColors);
    EXPECT_EQ(controller->order["image"], kImages);
    EXPECT_EQ(controller->order["style"], kStyles);
    skintest::ExpectLookups(*controller, {{"image", "keyc#", true},
                                          {"image", "keyc", true},
                                          {"image", "mrv_iphone8_background", true},
                                          {"image", "mrv_iphone8au_background", false},
                                          {"style", "DialogTransparent New Copy", true},
                                          {"style", "DialogTransparent", false},
                                          {"style", "dialogtextboxmultiline", false},
                                          {"color", "DialogBackColor", true},
                                          {"style", "DialogBackColor", false}});
    skintest::ExpectColour(*controller, "DialogBackColor", 207, 204, 197, 255);
    skintest::ExpectColour(*controller, "VolumeMeterBackColor", 255, 255, 255, 0);
    // The pressed key is half transparent here, unlike the unit's editor.
    skintest::ExpectColour(*controller, "PianoKeyPressed", 128, 128, 128, 128);
    skintest::ExpectColour(*controller, "PianoKeyHighlighted", 255, 165, 0, 128);
    skintest::ExpectColour(*controller, "WaveformGridColor", 169, 169, 169, 32);
    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"knob_big", 128}, {"vumeter", 48}, {"btn_arp_rec", 3}, {"keyc#", 4},
                                             {"keya#", 4}, {"keyb", 4}, {"wheel_vertical_copy", 128},
                                             {"rewind", 1}, {"tarvexexpansion", 1}}) {
        ExpectStrip(s.name, s.frames);
    }
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhone678Rows), 56);
}

// The root's 22 children in drawing order: the keyboard strip, undo and redo, the page area, the
// rest of the header with the volume knob over its shadow, the bottom bar, then browse, the About
// area and the page steps.
TEST_F(MrvIPhone678Test, TheRootTheKeyboardStripAndTheHeader) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 667, 375)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 22u);
    const std::vector<std::string> classes = {
        "UIPianoView",   "UIMidiSlider",  "UIMidiSlider",        "UITwoStateButton",    "UITwoStateButton",
        "UIMultiview",   "UIPresetSaveDropdown", "UILabelControl", "UIKnobControl",     "UILabelControl",
        "UIVolumeMeter", "UIVolumeMeter", "UILabelControl",      "UIDropdown",          "UIMultiview",
        "UIUpDownButton", "UIUpDownButton", "UIMultiview",       "UIPopupDialogButton", "UIPopupDialogButton",
        "UIUpDownButton", "UIUpDownButton"};
    for (size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(children[i]->className(), classes[i]) << i;
    EXPECT_EQ(children[0].get(), controller->getViewWithName("_pianoKeys").get());
    EXPECT_TRUE(CGRectEqualToRect(children[0]->frame(), CGRectMake(120, 243, 540, 124)));
    EXPECT_TRUE(CGRectEqualToRect(children[7]->frame(), CGRectMake(545, 5, 57, 52)));
    EXPECT_TRUE(CGRectEqualToRect(children[15]->frame(), CGRectMake(233, 14, 20, 40)));
    EXPECT_EQ(children[5].get(), Tabs("_multiViewMVBROWSER"));
    EXPECT_EQ(children[14].get(), Tabs("_multiViewHeader"));
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(Main()->getChildViews().size(), 21u);
    for (const auto& page : Main()->getChildViews()) EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 667, 134)));
    for (const char* name : {"_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight",
                             "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName",
                             "_tooltipParameterValue", "_multiViewScale"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The page chooser, its two steps and fifteen bar buttons share "CPAG": stepping back from the
// first page shows the last, forward from the last the first, and a bar button its page.
TEST_F(MrvIPhone678Test, ThePageSelectorsWrapAndAgree) {
    Build();
    Show();
    const auto& children = root->subviews();
    auto* back = dynamic_cast<UIUpDownButton*>(children[20].get());
    auto* forward = dynamic_cast<UIUpDownButton*>(children[21].get());
    ASSERT_TRUE(back && forward);
    ASSERT_EQ(Main()->getSelectedIndex(), 0);
    TapView(*back);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    TapView(*forward);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);

    std::vector<UIGroupButton*> buttons;
    Walk(*root, [&](UIView& v) {
        auto* b = dynamic_cast<UIGroupButton*>(&v);
        if (b != nullptr && b->getMultiView() == Main()) buttons.push_back(b);
    });
    ASSERT_EQ(buttons.size(), 15u);
    EXPECT_EQ(buttons.back()->getButtonText(), "Main");  // leftmost, made last
    Bar()->setSelectedIndex(2);
    TapView(*buttons[4]);  // "Arp"
    EXPECT_EQ(Main()->getSelectedIndex(), 1);
    EXPECT_EQ(dynamic_cast<UIDropdown*>(children[13].get())->getControlValue(), 1.0f);
}

// The bar swipes round its three pages; the scale buttons switch only their own tab view.
TEST_F(MrvIPhone678Test, TheBottomBarSwipesRoundItsPages) {
    Build();
    Show();
    UIMultiview* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getChildViews().size(), 3u);
    EXPECT_TRUE(CGRectEqualToRect(bar->getChildViews()[0]->frame(), CGRectMake(1, 0, 665, 30)));
    Slide(*bar, false);
    EXPECT_EQ(bar->getSelectedIndex(), 2);
    Slide(*bar, true);
    EXPECT_EQ(bar->getSelectedIndex(), 0);
    int sources = 0;
    Walk(*bar->getChildViews()[1], [&](UIView& v) { sources += dynamic_cast<UIModulationSourceButton*>(&v) != nullptr; });
    EXPECT_EQ(sources, 11);

    UIMultiview* scale = Tabs("_multiViewScale");
    ASSERT_NE(scale, nullptr);
    const auto& page = bar->getChildViews()[0]->subviews();
    auto* preset = dynamic_cast<UIGroupButton*>(page[8].get());
    auto* global = dynamic_cast<UIGroupButton*>(page[7].get());
    ASSERT_TRUE(preset && global);
    TapView(*preset);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    TapView(*global);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
}

// A touch in the top left corner asks for About at 1, 69; browse asks for the browser at 0, 0.
TEST_F(MrvIPhone678Test, TheCornerOpensAboutAndBrowseTheBrowser) {
    Build();
    Show();
    Tap(CGPointMake(10, 50));
    Tick(0.05);
    DispatchQueue::main().drain();
    EXPECT_TRUE(Logged("showDialog: AboutDialog 1,69 modeless UIPopupDialogButton NO")) << controller->log().back();
    TapView(*root->subviews()[18]);
    EXPECT_TRUE(Logged("showDialog: BrowserDialog 0,0 modeless UIPopupDialogButton NO")) << controller->log().back();
}

// The save dialog is the unit's, the transport bar the app's own; every other name builds none.
TEST_F(MrvIPhone678Test, ItsDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog", CGRectMake(0, 0, 450, 202), 9, {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"InterappDialog", CGRectMake(0, 0, 184, 32), 5,
                    {"_interappRewindButton", "_interappHostButton", "_interappTransportLabel", "_interappPlayButton",
                     "_interappRecordButton"}}},
                  {"MIDIBanksDialog", "filedialog", "interappdialog", "FileDialog ", "SettingsDialog", ""});
    std::string error;
    auto file = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog("FileDialog", nullptr, true, error));
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->getDialogTitle(), "Save Preset");
    EXPECT_TRUE(file->isModal());
    // The transport time reaches 8 points past the bar.
    auto bar = skin->createDialog("InterappDialog", nullptr, false, error);
    ASSERT_NE(bar, nullptr) << error;
    EXPECT_EQ(CGRectGetMaxX(bar->subviews()[2]->frame()), 192);
}

TEST_F(MrvIPhone678Test, EveryTagResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPhone678Rows), 0); }

TEST_F(MrvIPhone678Test, TheProbeRendersTheWholeSkin) { skintest::ExpectProbeRendersSkin("skin MrvIPhone678", 667, 375); }

}  // namespace
