// The standalone app's metallic iPad editor: its identity and registrations exactly as named,
// the tab views and the pages they start on, the tab strips that switch them and the top bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UISkinDropdown.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"

extern const char kMrvIPadAppRows[];

namespace {

using skintest::SkinController;
using skintest::Walk;

class MrvIPadAppTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadAppTest() : SkinFixture("MrvIPadApp") {}
    // The group button of this frame, in window coordinates, among the skin's views.
    UIGroupButton* ButtonAt(CGRect frame) {
        UIGroupButton* found = nullptr;
        Walk(*root, [&](UIView& v) {
            auto* button = dynamic_cast<UIGroupButton*>(&v);
            if (button != nullptr && CGRectEqualToRect(v.convertRect(v.bounds(), window.get()), frame)) found = button;
        });
        return found;
    }
};

TEST_F(MrvIPadAppTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadApp", 1024, 768, {true, true, false});
    Build();
    const auto& colors = controller->order["color"];
    const auto& images = controller->order["image"];
    const auto& styles = controller->order["style"];
    ASSERT_EQ(colors.size(), 55u);
    ASSERT_EQ(images.size(), 88u);
    ASSERT_EQ(styles.size(), 73u);
    EXPECT_EQ(colors.front(), "ArpBackColor");
    EXPECT_EQ(colors.back(), "WaveformLineColor2");
    EXPECT_EQ(images[1], "ArrowDown");
    EXPECT_EQ(images[59], "Mrv_iPad_background");
    EXPECT_EQ(images.back(), "shadow_btn_35x33");
    EXPECT_EQ(styles[47], "ModSourceNormalSmaller ");
    EXPECT_EQ(styles.back(), "TransparentGrayLabel New Copy");
    skintest::ExpectLookups(*controller, {{"image", "arrowdown", false},
                                          {"image", "ArrowDown", true},
                                          {"style", "ModSourceNormalSmaller", false},
                                          {"style", "DialogLabel", true},
                                          {"style", "FX Label", true},
                                          {"style", "osc view", true}});

    // Two greys of the keyboard that are easily confused, and a fully transparent white.
    ExpectColour("PianoKeyBlack", 128, 128, 128, 255);
    ExpectColour("PianoKeyBlackColor", 56, 56, 56, 255);
    ExpectColour("VolumeMeterBackColor", 255, 255, 255, 0);
    ExpectColour("ArpStepVolumeForeColor", 165, 135, 65, 128);
    ExpectStrip("ArrowDown", "arrowdown.png", 1);
    ExpectStrip("Mrv_iPad_background", "mrv_ipad_background.png", 1);
    ExpectStrip("knob_vol", 128);
    ExpectStrip("vumeter", 48);
    ExpectStrip("btn_arp_rec", 3);
    ExpectStrip("keyc#", 4);

    const auto menu = Look<UIStyle>("style", "menuBackground");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getFont()->pointSize(), 14);
    EXPECT_EQ(menu->getSymbolLineWidth(), 3);
    for (const char* name : {"menuItem", "menuItemSelected", "menuLabel", "menuScrollbar", "menuButtonOn", "menuButtonOff"}) {
        EXPECT_NE(Look<UIStyle>("style", name), nullptr) << name;
    }
}

// A second build registers the same names again and makes a new tree.
TEST_F(MrvIPadAppTest, ASecondBuildRegistersTheSameNamesAndANewRoot) {
    Build();
    const auto first = controller->order;
    const auto firstRoot = root;
    controller->order.clear();
    Build();
    EXPECT_EQ(controller->order, first);
    EXPECT_NE(root, firstRoot);
}

TEST_F(MrvIPadAppTest, TabViewsStartOnTheirFirstPages) {
    Build();
    Show();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(-1, 0, 1024, 768)));
    struct SCase {
        const char* name;
        size_t pages;
        CGRect frame;
    };
    for (const SCase& c : std::vector<SCase>{{"_multiViewBrowser", 2, CGRectMake(0, 72, 1024, 450)},
                                             {"_multiViewOsc", 2, CGRectMake(3, 1, 462, 221)},
                                             {"_multiViewFilter", 2, CGRectMake(468, 1, 317, 221)},
                                             {"_multiViewAmpEnv", 2, CGRectMake(787, 1, 235, 221)},
                                             {"_multiViewModEnv", 2, CGRectMake(787, 225, 235, 221)},
                                             {"_multiViewLFO", 3, CGRectMake(3, 225, 235, 221)},
                                             {"_multiViewRoutingFxArp", 3, CGRectMake(0, 0, 543, 220)},
                                             {"_multiViewPopupBrowser", 3, CGRectMake(4, 36, 1010, 410)},
                                             {"_multiViewHeader", 2, CGRectMake(417, 10, 190, 50)},
                                             {"_multiViewMVMAIN", 4, CGRectMake(3, 522, 1024, 236)}}) {
        SCOPED_TRACE(c.name);
        UIMultiview* tabs = Tabs(c.name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->getChildViews().size(), c.pages);
        EXPECT_EQ(tabs->getSelectedIndex(), 0);
        EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), c.frame));
    }
    // The pages that lie off their tab view's origin.
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewMVMAIN")->getChildViews()[0]->frame(), CGRectMake(2, 6, 1024, 236)));
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewBrowser")->getChildViews()[1]->frame(), CGRectMake(-1, 0, 1024, 450)));
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewHeader")->getChildViews()[0]->frame(), CGRectMake(0, 1, 190, 46)));
}

// The tabs at their places select their pages; the bottom strip reads Keyboard, Mod Matrix,
// Attributes, Settings, About while its pages count keyboard, matrix, information, about.
TEST_F(MrvIPadAppTest, TheTabStripsSelectTheirPages) {
    Build();
    Show();
    struct SCase {
        CGRect frame;  // in the window; the synthesizer page lies at 0, 72 of the root at -1, 0
        const char* tabs;
        int page;
    };
    for (const SCase& c : std::vector<SCase>{{CGRectMake(173, 298, 35, 33), "_multiViewLFO", 2},
                                             {CGRectMake(135, 298, 35, 33), "_multiViewLFO", 1},
                                             {CGRectMake(153, 74, 100, 33), "_multiViewOsc", 1},
                                             {CGRectMake(614, 74, 100, 33), "_multiViewFilter", 1},
                                             {CGRectMake(957, 74, 35, 33), "_multiViewAmpEnv", 1},
                                             {CGRectMake(957, 298, 35, 33), "_multiViewModEnv", 1},
                                             {CGRectMake(523, 524, 126, 34), "_multiViewMVMAIN", 3},
                                             {CGRectMake(263, 524, 127, 34), "_multiViewMVMAIN", 2},
                                             {CGRectMake(133, 524, 127, 34), "_multiViewMVMAIN", 1},
                                             {CGRectMake(3, 524, 127, 34), "_multiViewMVMAIN", 0}}) {
        SCOPED_TRACE(c.tabs + std::to_string(c.page));
        UIGroupButton* button = ButtonAt(c.frame);
        ASSERT_NE(button, nullptr);
        TapView(*button);
        EXPECT_EQ(Tabs(c.tabs)->getSelectedIndex(), c.page);
    }
    // The settings button is the root's last child and opens its dialog at 0, 225.
    auto* settings = dynamic_cast<UIPopupDialogButton*>(root->subviews().back().get());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(settings->frame(), CGRectMake(393, 524, 127, 34)));
}

// A knob's view is twice its face, centred on it.
TEST_F(MrvIPadAppTest, TopBarKnobsAreTwiceTheirFaces) {
    Build();
    UIKnobControl* volume = nullptr;
    for (UIView* v : controller->lists[Index("mvlm")].editors()) {
        auto* knob = dynamic_cast<UIKnobControl*>(v);
        if (knob != nullptr && v->superview() == root.get()) volume = knob;
    }
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(volume->frame(), CGRectMake(834, -3, 60, 60)));
    for (const char* name : {"_shadow_undoButton", "_undoButton", "_shadow_redoButton", "_redoButton",
                             "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName",
                             "_tooltipParameterValue", "_volumeMeterLeft", "_volumeMeterRight",
                             "_shadow_browseButton", "_browseButton", "_shadow_saveButton", "_saveButton"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The keyboard page starts on the global scale; the octave is one setting on three controls and
// the keyboard, and the arrow below the lowest octave wraps to the highest.
TEST_F(MrvIPadAppTest, TheKeyboardPageSharesTheOctaveAndStartsOnTheGlobalScale) {
    Build();
    Show();
    UIMultiview* scale = Tabs("_multiViewMVSCALE");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
    EXPECT_TRUE(CGRectEqualToRect(scale->frame(), CGRectMake(540, 38, 240, 28)));
    auto keys = controller->getViewWithName("_pianoKeys");
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(keys->frame(), CGRectMake(132, 69, 882, 165)));
    EXPECT_EQ(keys->superview(), Tabs("_multiViewMVMAIN")->getChildViews()[0].get());

    const std::vector<UIView*> octave = controller->lists[Index("KYBO")].editors();
    ASSERT_EQ(octave.size(), 4u);  // the arrows, the dropdown and the keyboard
    auto* down = dynamic_cast<UIUpDownButton*>(octave[0]);
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(down->frame(), CGRectMake(792, 39, 26, 25)));
    down->setControlValue(0.0f);
    TapView(*down);
    EXPECT_GT(down->getControlValue(), 0.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<UIBaseControl*>(octave[1])->getControlValue(), down->getControlValue());

    // "Preset" shows the preset's scale.
    UIGroupButton* preset = ButtonAt(CGRectMake(436, 567, 54, 25));
    ASSERT_NE(preset, nullptr);
    TapView(*preset);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
}

// The eight dialogs, each built anew; the names other skins build, and one that differs only in
// letter case, build none.
// The oscillator pages: knobs twice their faces on their shadows, the second page renamed to
// oscillator 2 with its edit button after the bypass, and one pitch on two dropdowns.
TEST_F(MrvIPadAppTest, TheOscillatorPagesBindTheirOwnOscillator) {
    Build();
    UIMultiview* osc = Tabs("_multiViewOsc");
    ASSERT_NE(osc, nullptr);
    ASSERT_EQ(osc->getChildViews().size(), 2u);
    EXPECT_EQ(osc->getSelectedIndex(), 0);
    UIView& first = *osc->getChildViews()[0];
    UIView& second = *osc->getChildViews()[1];
    EXPECT_EQ(second.superview(), nullptr);
    auto* a1 = dynamic_cast<UIKnobControl*>(controller->lists[Index("o1a1")].editors().at(0));
    ASSERT_NE(a1, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(a1->frame(), CGRectMake(262, 146, 70, 70)));
    EXPECT_EQ(a1->superview(), &first);
    EXPECT_EQ(controller->lists[Index("o2a1")].editors().at(0)->superview(), &second);
    for (const char* tag : {"o1ct", "o2ct"}) {
        const std::vector<UIView*> pitch = controller->lists[Index(tag)].editors();
        ASSERT_EQ(pitch.size(), 2u) << tag;
        EXPECT_STREQ(pitch[0]->className(), "UIOctaveDropdown");
        EXPECT_STREQ(pitch[1]->className(), "UISemitoneDropdown");
    }
    // The edit button follows the bypass on the second page, precedes it on the first.
    auto place = [](UIView& page, const char* cls) {
        const auto& views = page.subviews();
        for (size_t i = 0; i < views.size(); ++i) {
            if (std::string(views[i]->className()) == cls) return static_cast<int>(i);
        }
        return -1;
    };
    const int bypass1 = static_cast<int>(std::find_if(first.subviews().begin(), first.subviews().end(), [&](const auto& v) {
                                             return v.get() == controller->lists[Index("o1bp")].editors().at(0);
                                         }) - first.subviews().begin());
    const int bypass2 = static_cast<int>(std::find_if(second.subviews().begin(), second.subviews().end(), [&](const auto& v) {
                                             return v.get() == controller->lists[Index("o2bp")].editors().at(0);
                                         }) - second.subviews().begin());
    EXPECT_LT(place(first, "UIPresetEditButton"), bypass1);
    EXPECT_GT(place(second, "UIPresetEditButton"), bypass2);
    EXPECT_TRUE(CGRectEqualToRect(controller->lists[Index("o2bp")].editors().at(0)->frame(), CGRectMake(9, 6, 20, 20)));
    EXPECT_EQ(first.subviews().size(), second.subviews().size());
}

// Each envelope page holds thirteen controls and three shadows, its own envelope's tags, matrix
// amount and source; the filter pages' source buttons choose the sources of their own slots.
TEST_F(MrvIPadAppTest, EnvelopeAndFilterPagesBindTheirOwnSlotsAndSources) {
    Build();
    struct SCase {
        const char* tabs;
        size_t page;
        const char* loop;
        const char* amount;
        int source;
        double loopY;
    };
    for (const SCase& c : std::vector<SCase>{{"_multiViewAmpEnv", 0, "e1os", "MMA0", 15, 60},
                                             {"_multiViewAmpEnv", 1, "e2os", "MMA1", 16, 61},
                                             {"_multiViewModEnv", 0, "e3os", "MMA2", 17, 61},
                                             {"_multiViewModEnv", 1, "e4os", "MMA3", 18, 61}}) {
        SCOPED_TRACE(c.loop);
        UIView& page = *Tabs(c.tabs)->getChildViews().at(c.page);
        EXPECT_EQ(page.subviews().size(), 16u);
        UIView* loop = controller->lists[Index(c.loop)].editors().at(0);
        EXPECT_EQ(loop->superview(), &page);
        EXPECT_TRUE(CGRectEqualToRect(loop->frame(), CGRectMake(30, c.loopY, 15, 16)));
        EXPECT_EQ(controller->lists[Index(c.amount)].editors().at(0)->superview(), &page);
        auto sources = skintest::All<UIModulationSourceButton>(page);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0]->getModulationSourceIndex(), c.source);
    }
    struct SSlot {
        const char* tag;
        size_t page;
        std::vector<float> values;
    };
    for (const SSlot& c : std::vector<SSlot>{{"MMS6", 0, {13, 14}}, {"MMS4", 0, {17, 18}}, {"MMS7", 1, {13, 14}}, {"MMS5", 1, {17, 18}}}) {
        SCOPED_TRACE(c.tag);
        const std::vector<UIView*> buttons = controller->lists[Index(c.tag)].editors();
        ASSERT_EQ(buttons.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            auto* button = dynamic_cast<UIGroupButton*>(buttons[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_FLOAT_EQ(button->getButtonValue(), c.values[i]);
            EXPECT_EQ(button->superview(), Tabs("_multiViewFilter")->getChildViews().at(c.page).get());
        }
    }
}

// The three LFO pages carry their own sources; only the third has the via source, last.
TEST_F(MrvIPadAppTest, TheLfoPagesCarryTheirSourcesAndTheThirdItsViaSource) {
    Build();
    UIMultiview* lfo = Tabs("_multiViewLFO");
    ASSERT_EQ(lfo->getChildViews().size(), 3u);
    const int sources[] = {13, 14, 24};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        UIView& page = *lfo->getChildViews()[i];
        auto buttons = skintest::All<UIModulationSourceButton>(page);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getModulationSourceIndex(), sources[i]);
        EXPECT_EQ(page.subviews().size(), i == 2 ? 24u : 22u);
    }
    const std::vector<UIView*> via = controller->lists[Index("MMXA")].editors();
    ASSERT_EQ(via.size(), 1u);
    EXPECT_EQ(via[0], lfo->getChildViews()[2]->subviews().back().get());
    EXPECT_TRUE(CGRectEqualToRect(controller->lists[Index("v2md")].editors().back()->frame(), CGRectMake(105, 48, 58, 23)));
}

// The routing block's tabs are found by their lower-cased names only; the arpeggiator's switch
// is on the routing and the arpeggiator page, bound to one setting with the step grid.
TEST_F(MrvIPadAppTest, TheRoutingBlockSelectsItsPagesByName) {
    Build();
    UIMultiview* block = Tabs("_multiViewRoutingFxArp");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->getChildViews().size(), 3u);
    EXPECT_EQ(block->superview()->subviews().size(), 4u);  // the tab view and its three tabs
    ASSERT_NE(controller->getViewWithName("_routingView"), nullptr);
    EXPECT_EQ(controller->getViewWithName("_routingView")->superview(), block->getChildViews()[0].get());
    block->setSelectedIndexWithButtonName("arp");
    EXPECT_EQ(block->getSelectedIndex(), 2);
    block->setSelectedIndexWithButtonName("Routing");
    EXPECT_EQ(block->getSelectedIndex(), 2);
    block->setSelectedIndexWithButtonName("routing");
    EXPECT_EQ(block->getSelectedIndex(), 0);
    std::vector<std::string> holders;
    for (UIView* v : controller->lists[Index("arbp")].editors()) holders.push_back(v->className());
    EXPECT_EQ(holders, (std::vector<std::string>{"UITristateButton", "UIArpeggiatorView", "UITristateButton"}));
}

// The preset information and about pages hold the views the editor fills by name, in their
// pages of "mvMain"; the credits keep their lines for the editor to rewrite.
TEST_F(MrvIPadAppTest, TheInformationAndAboutPagesHoldTheNamedViews) {
    Build();
    UIMultiview* main = Tabs("_multiViewMVMAIN");
    ASSERT_EQ(main->getChildViews().size(), 4u);
    auto pageOf = [](UIView* v) {
        while (v != nullptr && v->superview() != nullptr && dynamic_cast<UIMultiview*>(v->superview()) == nullptr) v = v->superview();
        return v;
    };
    for (const char* name : {"_presetDescriptionTextbox", "_instrumentTypeListbox", "_attributesListbox", "_authorNameTextbox",
                             "_bankNameTextbox", "_companyNameTextbox"}) {
        EXPECT_EQ(pageOf(controller->getViewWithName(name).get()), main->getChildViews()[2].get()) << name;
    }
    for (const char* name : {"_creditsLabel", "_newsListbox", "_helpButton"}) {
        EXPECT_EQ(pageOf(controller->getViewWithName(name).get()), main->getChildViews()[3].get()) << name;
    }
    EXPECT_TRUE(CGRectEqualToRect(controller->getViewWithName("_newsListbox")->frame(), CGRectMake(3, 24, 374, 110)));
    EXPECT_TRUE(CGRectEqualToRect(controller->getViewWithName("_creditsLabel")->frame(), CGRectMake(8, 28, 160, 140)));
    auto* credits = dynamic_cast<UIMultilineLabel*>(controller->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->getLines().size(), 36u);
    EXPECT_EQ(credits->getLines()[2], "Engine Programming: ");
}

// The matrix page: three swiped pages of four rows over the pairable slots, the amounts on the
// small knobs, whose views begin 5 points left of their rows.
TEST_F(MrvIPadAppTest, TheMatrixPageEditsThePairableSlots) {
    Build();
    UIView& page = *Tabs("_multiViewMVMAIN")->getChildViews()[1];
    ASSERT_EQ(page.subviews().size(), 1u);
    auto* matrix = dynamic_cast<UIMultiview*>(page.subviews()[0].get());
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->getChildViews().size(), 3u);
    EXPECT_EQ(matrix->getSelectedIndex(), 0);
    for (const char* tag : {"MMSC", "MMXC", "MMAC", "MMPC", "MMPD", "MMAD", "MMTC", "MMTD", "MMSY", "MMTZ"}) {
        EXPECT_EQ(controller->lists[Index(tag)].editors().size(), 1u) << tag;
    }
    EXPECT_TRUE(controller->lists[Index("MMSD")].editors().empty());
    UIView* amount = controller->lists[Index("MMAC")].editors().at(0);
    EXPECT_TRUE(CGRectEqualToRect(amount->frame(), CGRectMake(-5, 90, 54, 54)));
    EXPECT_TRUE(CGRectEqualToRect(controller->lists[Index("MMPF")].editors().at(0)->frame(), CGRectMake(41, 145, 161, 24)));
    Slide(*matrix, false);
    EXPECT_EQ(matrix->getSelectedIndex(), 2);
}

// The browser's three tabs share one setting whose values are the pages, though the middle tab
// on screen is the third page; each page holds the lists the editor fills by name.
TEST_F(MrvIPadAppTest, TheBrowserTabsShareOneSettingAndPickTheirPages) {
    Build();
    Show();
    UIMultiview* browser = Tabs("_multiViewPopupBrowser");
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->getChildViews().size(), 3u);
    const std::vector<UIView*> tabs = controller->lists[Index("PBPA")].editors();
    ASSERT_EQ(tabs.size(), 3u);
    struct SCase {
        size_t tab;
        int page;
        const char* named;
    };
    for (const SCase& c : std::vector<SCase>{{2, 2, "_presetsListboxMidi"}, {1, 1, "_productImage"}, {0, 0, "_presetsListbox"}}) {
        SCOPED_TRACE(c.named);
        auto* button = dynamic_cast<UIGroupButton*>(tabs[c.tab]);
        ASSERT_NE(button, nullptr);
        button->handleSingleTap(CGPointMake(10, 10));
        DispatchQueue::main().drain();
        EXPECT_EQ(browser->getSelectedIndex(), c.page);
        UIView* v = controller->getViewWithName(c.named).get();
        while (v != nullptr && v->superview() != browser) v = v->superview();
        EXPECT_EQ(v, browser->getChildViews()[static_cast<size_t>(c.page)].get());
    }
    EXPECT_TRUE(CGRectEqualToRect(tabs[2]->frame(), CGRectMake(132, 4, 120, 24)));
}

TEST_F(MrvIPadAppTest, TheEightDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"ArpDialog", CGRectMake(0, 0, 1024, 520), 22, {}},
                   {"FileDialog", CGRectMake(0, 0, 450, 300), 9, {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 1024, 450), 2, {"_pianoKeys2", "_pianoKeys3"}},
                   {"InterappDialog", CGRectMake(0, 0, 184, 32), 5, {"_interappHostButton", "_interappTransportLabel"}},
                   {"AddAttribute", CGRectMake(0, 0, 305, 90), 3, {"_attributeTextbox"}},
                   {"AddStyle", CGRectMake(0, 0, 305, 90), 3, {"_styleTextbox"}},
                   {"SettingsDialog", CGRectMake(0, 0, 1024, 288), 1, {"_tempoTextbox", "_skindropdown", "_midiInputDevicesListbox"}},
                   {"MIDIBanksDialog", CGRectMake(0, 0, 515, 435), 11, {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
                  {"addStyle", "AboutDialog", "BrowserDialog", "ModMatrixDialog", "AttributesDialog", ""});
    std::string error;
    // The settings: four panels in a body under the header, the audio switches without names.
    auto settings = skin->createDialog("SettingsDialog", nullptr, false, error);
    ASSERT_NE(settings, nullptr);
    UIView& body = *settings->subviews().front();
    EXPECT_TRUE(CGRectEqualToRect(body.frame(), CGRectMake(0, 32, 1024, 255)));
    ASSERT_EQ(body.subviews().size(), 4u);
    EXPECT_TRUE(CGRectEqualToRect(body.subviews()[0]->frame(), CGRectMake(4, 0, 530, 247)));
    EXPECT_TRUE(CGRectEqualToRect(body.subviews()[1]->frame(), CGRectMake(538, 0, 329, 247)));
    EXPECT_TRUE(CGRectEqualToRect(body.subviews()[2]->frame(), CGRectMake(872, 0, 144, 185)));
    EXPECT_TRUE(CGRectEqualToRect(body.subviews()[3]->frame(), CGRectMake(871, 192, 144, 55)));
    EXPECT_EQ(controller->getViewWithName("_btnRecordAudio"), nullptr);
    EXPECT_EQ(controller->getViewWithName("_btnBackgroundAudio"), nullptr);
    // Its skin dropdown offers the blue and the metallic editor.
    auto* skins = dynamic_cast<UISkinDropdown*>(controller->getViewWithName("_skindropdown").get());
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(skins->superview(), body.subviews()[3].get());
    // The arpeggiator's knobs are twice their faces, centred on them to the whole point.
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(arp->subviews()[16]->frame(), CGRectMake(666, 440, 70, 70)));
    EXPECT_TRUE(CGRectEqualToRect(arp->subviews()[20]->frame(), CGRectMake(857, 440, 70, 70)));
}

TEST_F(MrvIPadAppTest, EveryTagTheSkinBindsResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPadAppRows), 10); }

TEST_F(MrvIPadAppTest, TheProbeRendersTheWholeSkin) { skintest::ExpectProbeRendersSkin("skin MrvIPadApp", 1024, 768); }

TEST(MrvIPadAppArt, EveryStripIsInTheArtManifestWithItsFrameCount) {
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPadAppRows), 88);
}

}  // namespace
