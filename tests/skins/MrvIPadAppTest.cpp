// The standalone app's metallic iPad editor: its identity and registrations exactly as named,
// the tab views and the pages they start on, the tab strips that switch them and the top bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UISkinDropdown.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPadAppRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadapptest {

using skintest::SkinController;
using skintest::Texts;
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
    template <typename T>
    std::vector<T*> Bound(const char* tag) {
        return skintest::Bound<T>(*controller, Index(tag));
    }
    UIInsertDropdown* Slot(int number) {
        const std::string tag = "i" + std::to_string(number);
        const auto slots = Bound<UIInsertDropdown>(tag.c_str());
        return slots.size() == 1 ? slots[0] : nullptr;
    }
    // A press held on the slot opens its menu of effects; a tap on a row chooses that effect.
    void Choose(UIInsertDropdown& slot, const std::string& effect) {
        const CGRect f = slot.convertRect(slot.bounds(), window.get());
        const CGPoint p = CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
        ASSERT_TRUE(window->touchDown(1, p));
        Tick(0.6);
        window->touchUp(1, p);
        ASSERT_NE(slot.getMenu(), nullptr);
        for (const SMenuItem& item : slot.getMenu()->menuItems()) {
            if (item.text != effect) continue;
            const CGRect row = slot.getMenu()->convertRect(item.rect, window.get());
            Tap(CGPointMake(CGRectGetMidX(row), CGRectGetMidY(row)));
            Tick(1.0);
            DispatchQueue::main().drain();
            return;
        }
        std::string items;
        for (const SMenuItem& item : slot.getMenu()->menuItems()) items += " \"" + item.text + "\"";
        ADD_FAILURE() << "no effect " << effect << " in the menu:" << items;
    }
};

TEST_F(MrvIPadAppTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadApp", 1024, 768, {true, true, false});
    Build();
    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 55u);
    ASSERT_EQ(images.size(), 88u);
    ASSERT_EQ(styles.size(), 73u);
    EXPECT_TRUE(skintest::Holds(colors, "ArpBackColor")) << "ArpBackColor";
    EXPECT_TRUE(skintest::Holds(colors, "WaveformLineColor2")) << "WaveformLineColor2";
    EXPECT_TRUE(skintest::Holds(images, "ArrowDown")) << "ArrowDown";
    EXPECT_TRUE(skintest::Holds(images, "Mrv_iPad_background")) << "Mrv_iPad_background";
    EXPECT_TRUE(skintest::Holds(images, "shadow_btn_35x33")) << "shadow_btn_35x33";
    EXPECT_TRUE(skintest::Holds(styles, "ModSourceNormalSmaller ")) << "ModSourceNormalSmaller ";
    EXPECT_TRUE(skintest::Holds(styles, "TransparentGrayLabel New Copy")) << "TransparentGrayLabel New Copy";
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
    for (const char* name :
         {"menuItem", "menuItemSelected", "menuLabel", "menuScrollbar", "menuButtonOn", "menuButtonOff"}) {
        EXPECT_NE(Look<UIStyle>("style", name), nullptr) << name;
    }
}

// A second build registers the same names again and makes a new tree.
TEST_F(MrvIPadAppTest, ASecondBuildRegistersTheSameNamesAndANewRoot) {
    Build();
    const auto first = controller->registry;
    const auto firstRoot = root;
    controller->registry.clear();
    Build();
    EXPECT_EQ(controller->registry, first);
    EXPECT_NE(root, firstRoot);
}

TEST_F(MrvIPadAppTest, TabViewsStartOnTheirFirstPages) {
    Build();
    Show();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(-1, 0, 1024, 768)));
    skintest::ExpectTabViews(*controller, {{"_multiViewBrowser", CGRectMake(0, 72, 1024, 450), 2},
                                           {"_multiViewOsc", CGRectMake(3, 1, 462, 221), 2},
                                           {"_multiViewFilter", CGRectMake(468, 1, 317, 221), 2},
                                           {"_multiViewAmpEnv", CGRectMake(787, 1, 235, 221), 2},
                                           {"_multiViewModEnv", CGRectMake(787, 225, 235, 221), 2},
                                           {"_multiViewLFO", CGRectMake(3, 225, 235, 221), 3},
                                           {"_multiViewRoutingFxArp", CGRectMake(0, 0, 543, 220), 3},
                                           {"_multiViewEffects", CGRectMake(140, 41, 360, 170), 12},
                                           {"_multiViewMVDISTEQ", CGRectMake(202, 32, 134, 130), 2},
                                           {"_multiViewPopupBrowser", CGRectMake(4, 36, 1010, 410), 3},
                                           {"_multiViewHeader", CGRectMake(417, 10, 190, 50), 2},
                                           {"_multiViewMVMAIN", CGRectMake(3, 522, 1024, 236), 4}});
    // The pages that lie off their tab view's origin.
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewMVMAIN")->getChildViews()[0]->frame(), CGRectMake(2, 6, 1024, 236)));
    EXPECT_TRUE(
        CGRectEqualToRect(Tabs("_multiViewBrowser")->getChildViews()[1]->frame(), CGRectMake(-1, 0, 1024, 450)));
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
}

// The settings button, the root's last child, opens its dialog at 0, 225, where it covers the
// middle of the editor from y 225 to 513.
TEST_F(MrvIPadAppTest, TheSettingsDialogOpensAt225AndCoversTheMiddle) {
    Build();
    Show();
    controller->setTopView(root.get());
    auto* settings = dynamic_cast<UIPopupDialogButton*>(root->subviews().back().get());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(settings->frame(), CGRectMake(393, 524, 127, 34)));
    const size_t from = controller->log().size();
    TapView(*settings);
    bool asked = false;
    for (size_t i = from; i < controller->log().size(); ++i) {
        asked = asked || controller->log()[i].rfind("showDialog: SettingsDialog 0,225 modeless", 0) == 0;
    }
    EXPECT_TRUE(asked);
    std::string error;
    auto dialog =
        std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog("SettingsDialog", nullptr, false, error));
    ASSERT_NE(dialog, nullptr) << error;
    dialog->showDialogAtPoint(CGPointMake(0, 225));
    Tick(0.5);
    DispatchQueue::main().drain();
    const CGRect shown = dialog->convertRect(dialog->bounds(), root.get());
    EXPECT_EQ(shown.origin.x, 0);
    EXPECT_EQ(shown.origin.y, 225);
    EXPECT_EQ(CGRectGetMaxY(shown), 513);
    EXPECT_EQ(shown.size.width, 1024);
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
    for (const char* name :
         {"_shadow_undoButton", "_undoButton", "_shadow_redoButton", "_redoButton", "_presetNameDropdown", "_cpuLabel",
          "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue", "_volumeMeterLeft", "_volumeMeterRight",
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
    const int bypass1 = static_cast<int>(
        std::find_if(first.subviews().begin(), first.subviews().end(),
                     [&](const auto& v) { return v.get() == controller->lists[Index("o1bp")].editors().at(0); }) -
        first.subviews().begin());
    const int bypass2 = static_cast<int>(
        std::find_if(second.subviews().begin(), second.subviews().end(),
                     [&](const auto& v) { return v.get() == controller->lists[Index("o2bp")].editors().at(0); }) -
        second.subviews().begin());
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
    for (const SSlot& c : std::vector<SSlot>{
             {"MMS6", 0, {13, 14}}, {"MMS4", 0, {17, 18}}, {"MMS7", 1, {13, 14}}, {"MMS5", 1, {17, 18}}}) {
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
    EXPECT_TRUE(
        CGRectEqualToRect(controller->lists[Index("v2md")].editors().back()->frame(), CGRectMake(105, 48, 58, 23)));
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

// Each effect number shows its own page of "mvEffects": its title, its bypass switch lit at 0
// (the last but one view, the distortion's last) and its group's menu arrow; the empty slot's
// page holds only its unstyled label, and the chorus page alone has a look of its own.
TEST_F(MrvIPadAppTest, EachEffectNumberShowsItsOwnPage) {
    struct SPage {
        const char* title;
        double width;
        const char* group;
    };
    const std::vector<SPage> pages = {{nullptr, 0, nullptr},  {"DISTORTION", 150, "dt"}, {"LO-FI", 150, "lf"},
                                      {"ENSEMBLE", 88, "en"}, {"PHASER", 77, "ph"},      {"EQAULIZER", 148, "eq"},
                                      {"VOCODER", 148, "vo"}, {"DELAY", 54, "ec"},       {"CHORUS", 148, "ch"},
                                      {"TREMOLO", 148, "tr"}, {"REVERB", 148, "rv"},     {"COMPRESSOR", 148, "cm"}};
    for (size_t effect = 0; effect < pages.size(); ++effect) {
        SCOPED_TRACE(effect);
        UIView* page = BuildWithFirstSlot(static_cast<float>(effect));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 360, 170)));
        auto* container = dynamic_cast<UIViewContainer*>(page);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getBackgroundStyle(), effect == 8 ? Look<UIStyle>("style", "FX Label") : nullptr);
        const SPage& p = pages[effect];
        const auto& views = page->subviews();
        if (p.title == nullptr) {
            ASSERT_EQ(views.size(), 1u);
            auto* label = dynamic_cast<UILabelControl*>(views[0].get());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), "Empty FX Slot");
            EXPECT_EQ(label->backgroundStyle(), nullptr);
            continue;
        }
        auto* title = dynamic_cast<UILabelControl*>(views.at(effect == 1 ? 1 : 0).get());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), p.title);
        EXPECT_TRUE(CGRectEqualToRect(title->frame(), CGRectMake(32, 4, p.width, 22)));
        EXPECT_EQ(title->backgroundStyle(), Look<UIStyle>("style", "FX Label"));

        const std::string bypassTag = std::string(p.group) + "bp";
        const auto bypass = Bound<UITwoStateButton>(bypassTag.c_str());
        ASSERT_EQ(bypass.size(), 1u) << bypassTag;
        EXPECT_TRUE(CGRectEqualToRect(bypass[0]->frame(), CGRectMake(8, 4, 20, 20)));
        EXPECT_EQ(bypass[0]->getOffValue(), 1.0f);
        EXPECT_EQ(bypass[0]->getOnValue(), 0.0f);
        auto* menu = dynamic_cast<UIPresetEditButton*>(views[views.size() - (effect == 1 ? 2 : 1)].get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(views[views.size() - (effect == 1 ? 1 : 2)].get(), bypass[0]);
        EXPECT_TRUE(CGRectEqualToRect(menu->frame(), CGRectMake(337, 2, 18, 18)));
        EXPECT_NE(menu->getBackgroundImage(), nullptr);
        EXPECT_NE(menu->getParameterGroup(), nullptr);
        EXPECT_EQ(menu->getParameterGroup(), preset->GetChunkInstance(p.group));
    }
}

// The slots stand in a column left of the effect pages; a tap on one, or an effect chosen from
// its menu, brings that effect's page forward, and the slot follows its effect's bypass.
TEST_F(MrvIPadAppTest, TheInsertSlotsBringTheirEffectsPagesForward) {
    const float effects[] = {7, 0, 8, 8, 0, 10};
    for (int i = 0; i < 6; ++i) {
        preset->SetParameterFloatValue(Index(("i" + std::to_string(i + 1)).c_str()), effects[i], false);
    }
    Build();
    Show();
    controller->setTopView(root.get());  // where the slots' menus open
    Tabs("_multiViewRoutingFxArp")->setSelectedIndexWithButtonName("fx");
    UIMultiview* rack = Tabs("_multiViewEffects");
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->getSelectedIndex(), 7) << "the first slot's effect, the delay";
    const double ys[] = {41, 70, 100, 129, 159, 188};
    for (int i = 0; i < 6; ++i) {
        UIInsertDropdown* slot = Slot(i + 1);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_TRUE(CGRectEqualToRect(slot->frame(), CGRectMake(15, ys[i], 100, 25))) << i;
        EXPECT_EQ(slot->superview(), rack->superview());
    }
    EXPECT_EQ(rack->superview()->subviews().front().get(), rack);

    struct SStep {
        int slot;
        const char* chosen;  // from the menu, or a tap when null
        int page;
    };
    for (const SStep& step : std::vector<SStep>{{3, nullptr, 8},
                                                {1, nullptr, 7},
                                                {4, nullptr, 8},
                                                {5, nullptr, 0},
                                                {3, "Compressor", 11},
                                                {6, nullptr, 10}}) {
        SCOPED_TRACE(step.slot);
        UIInsertDropdown* slot = Slot(step.slot);
        ASSERT_NE(slot, nullptr);
        if (step.chosen != nullptr)
            Choose(*slot, step.chosen);
        else
            TapView(*slot);
        EXPECT_EQ(rack->getSelectedIndex(), step.page);
        EXPECT_EQ(slot->getInsertParameterValue(), static_cast<float>(step.page));
    }
    EXPECT_FALSE(Slot(5)->isActive()) << "an empty slot stays off";
    // A slot links its effect's bypass when the editor first shows it its value; the reverb's
    // bypass then darkens the slot that holds the reverb, and lights it again.
    UIInsertDropdown* reverb = Slot(6);
    controller->lists[Index("i6")].setValue(Index("i6"), 10, nullptr, true);
    EXPECT_TRUE(reverb->isActive());
    const auto bypass = Bound<UITwoStateButton>("rvbp");
    ASSERT_EQ(bypass.size(), 1u);
    TapView(*bypass[0]);
    EXPECT_EQ(bypass[0]->getControlValue(), 1.0f);
    EXPECT_FALSE(reverb->isActive());
    TapView(*bypass[0]);
    EXPECT_EQ(bypass[0]->getControlValue(), 0.0f);
    EXPECT_TRUE(reverb->isActive());
}

// The effects switch of the effects page and the routing page's show one setting; the
// distortion's "Post" shows the post equaliser's knobs, and a new tree starts on "Pre".
TEST_F(MrvIPadAppTest, TheEffectsSwitchIsSharedAndTheDistortionShowsPreOrPost) {
    preset->SetParameterFloatValue(Index("i1"), 1, false);
    Build();
    Show();
    Tabs("_multiViewRoutingFxArp")->setSelectedIndexWithButtonName("fx");
    const auto switches = Bound<UITwoStateButton>("fxbp");
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(switches[0]->frame(), CGRectMake(13, 186, 59, 26)));
    EXPECT_TRUE(CGRectEqualToRect(switches[1]->frame(), CGRectMake(448, 5, 59, 26)));
    EXPECT_EQ(switches[1]->superview(), Tabs("_multiViewEffects")->superview());
    const float before = switches[0]->getControlValue();
    TapView(*switches[1]);
    EXPECT_NE(switches[1]->getControlValue(), before);
    EXPECT_EQ(switches[0]->getControlValue(), switches[1]->getControlValue());

    UIMultiview* eq = Tabs("_multiViewMVDISTEQ");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->getSelectedIndex(), 0);
    for (size_t page = 0; page < 2; ++page) {
        auto* container = dynamic_cast<UIViewContainer*>(eq->getChildViews()[page].get());
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getBackgroundStyle(), Look<UIStyle>("style", "Section2"));
    }
    UIGroupButton* post = nullptr;
    for (auto* button : skintest::All<UIGroupButton>(*Tabs("_multiViewEffects")->getChildViews()[1])) {
        if (button->getButtonValue() == 1) post = button;
    }
    ASSERT_NE(post, nullptr);
    TapView(*post);
    EXPECT_EQ(eq->getSelectedIndex(), 1);
    for (const char* tag : {"dt1c", "dt1g", "dt2c", "dt2g"}) {
        const auto knobs = Bound<UIKnobControl>(tag);
        ASSERT_EQ(knobs.size(), 1u) << tag;
        EXPECT_EQ(knobs[0]->superview(), eq->getChildViews()[1].get()) << tag;
    }
    std::vector<std::string> captions = Texts(*eq->getChildViews()[1]);
    captions.erase(std::remove(captions.begin(), captions.end(), ""), captions.end());  // the knobs' shadows
    EXPECT_EQ(captions, (std::vector<std::string>{"Bass", "Boost/Cut", "Treble", "Boost/Cut"}));
    Build();
    EXPECT_EQ(Tabs("_multiViewMVDISTEQ")->getSelectedIndex(), 0);
}

// The preset information and about pages hold the views the editor fills by name, in their
// pages of "mvMain"; the credits keep their lines for the editor to rewrite.
TEST_F(MrvIPadAppTest, TheInformationAndAboutPagesHoldTheNamedViews) {
    Build();
    UIMultiview* main = Tabs("_multiViewMVMAIN");
    ASSERT_EQ(main->getChildViews().size(), 4u);
    auto pageOf = [](UIView* v) {
        while (v != nullptr && v->superview() != nullptr && dynamic_cast<UIMultiview*>(v->superview()) == nullptr)
            v = v->superview();
        return v;
    };
    for (const char* name : {"_presetDescriptionTextbox", "_instrumentTypeListbox", "_attributesListbox",
                             "_authorNameTextbox", "_bankNameTextbox", "_companyNameTextbox"}) {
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
    EXPECT_TRUE(
        CGRectEqualToRect(controller->lists[Index("MMPF")].editors().at(0)->frame(), CGRectMake(41, 145, 161, 24)));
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
    for (const SCase& c :
         std::vector<SCase>{{2, 2, "_presetsListboxMidi"}, {1, 1, "_productImage"}, {0, 0, "_presetsListbox"}}) {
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

// The eight dialogs, each built anew; the names other skins build, and one that differs only in
// letter case, build none.
TEST_F(MrvIPadAppTest, TheEightDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"ArpDialog", CGRectMake(0, 0, 1024, 520), 22, {}},
                   {"FileDialog",
                    CGRectMake(0, 0, 450, 300),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 1024, 450), 2, {"_pianoKeys2", "_pianoKeys3"}},
                   {"InterappDialog", CGRectMake(0, 0, 184, 32), 5, {"_interappHostButton", "_interappTransportLabel"}},
                   {"AddAttribute", CGRectMake(0, 0, 305, 90), 3, {"_attributeTextbox"}},
                   {"AddStyle", CGRectMake(0, 0, 305, 90), 3, {"_styleTextbox"}},
                   {"SettingsDialog",
                    CGRectMake(0, 0, 1024, 288),
                    1,
                    {"_tempoTextbox", "_skindropdown", "_midiInputDevicesListbox"}},
                   {"MIDIBanksDialog",
                    CGRectMake(0, 0, 515, 435),
                    11,
                    {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}},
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

}  // namespace mrvipadapptest
