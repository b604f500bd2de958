// The app's editor for iPhones of 667 by 375 points: its identity and every registration as
// named, the root with the keyboard strip, header and bottom bar, the page selectors that wrap,
// the About area over the corner, its dialogs and only those, and the probe's drawing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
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

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678test {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPhone678", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPhone678", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPhone678", "style");

class MrvIPhone678Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678Test() : SkinFixture("MrvIPhone678") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIMultiview* Bar() const { return dynamic_cast<UIMultiview*>(root->subviews().at(17).get()); }
    bool Logged(const std::string& line) const {
        const auto& log = controller->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(MrvIPhone678Test, IdentityAndEveryRegistrationAsWritten) {
    // Known before anything is built.
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone678", 667, 375, {true, false, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 56u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));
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
    for (const Strip& s : std::vector<Strip>{{"knob_big", 128},
                                             {"vumeter", 48},
                                             {"btn_arp_rec", 3},
                                             {"keyc#", 4},
                                             {"keya#", 4},
                                             {"keyb", 4},
                                             {"wheel_vertical_copy", 128},
                                             {"rewind", 1},
                                             {"tarvexexpansion", 1}}) {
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
    int views = 0;
    Walk(*root, [&](UIView& v) {
        const std::string name = v.className();
        views += name != "UITextField" && name != "UITextView";
    });
    EXPECT_EQ(views, 1010);
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 22u);
    const std::vector<std::string> classes = {
        "UIPianoView",    "UIMidiSlider",         "UIMidiSlider",   "UITwoStateButton",    "UITwoStateButton",
        "UIMultiview",    "UIPresetSaveDropdown", "UILabelControl", "UIKnobControl",       "UILabelControl",
        "UIVolumeMeter",  "UIVolumeMeter",        "UILabelControl", "UIDropdown",          "UIMultiview",
        "UIUpDownButton", "UIUpDownButton",       "UIMultiview",    "UIPopupDialogButton", "UIPopupDialogButton",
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
    for (const auto& page : Main()->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 667, 134)));
    for (const char* name :
         {"_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight", "_presetNameDropdown",
          "_cpuLabel", "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue", "_multiViewScale"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The pages are the unit's short editor's with the app's shadows: how many views each holds,
// shadows included, and which views lie on shadows.
TEST_F(MrvIPhone678Test, ThePagesAreTheUnitsWithShadows) {
    Build();
    const std::vector<int> views = {17, 19, 51, 51, 46, 46, 293, 21, 21, 21, 21, 32, 32, 32, 37, 37, 37, 37, 9, 7, 66};
    ASSERT_EQ(Main()->getChildViews().size(), views.size());
    int total = 0;
    for (size_t page = 0; page < views.size(); ++page) {
        int n = 0;
        // The text boxes' own fields are not the skin's views.
        Walk(*Main()->getChildViews()[page], [&](UIView& v) {
            const std::string name = v.className();
            n += name != "UITextField" && name != "UITextView";
        });
        EXPECT_EQ(n, views[page]) << "page " << page;
        total += n;
    }
    EXPECT_EQ(total, 933);
    struct Shadow {
        int page;
        size_t index;  // of the shadow among its page's views; the control follows it
        CGRect frame;
        double alpha;
    };
    for (const Shadow& s : std::vector<Shadow>{{0, 9, CGRectMake(586, 100, 68, 35), 0.25},  // the state button's own
                                               {0, 14, CGRectMake(98, 66, 50, 58), 0.66},   // "Glide", over its label
                                               {1, 9, CGRectMake(184, -1, 50, 58), 0.66},   // above the page
                                               {4, 0, CGRectMake(566, -1, 50, 58), 0.66},   // an amount knob
                                               {4, 2, CGRectMake(531, 12, 28, 28), 0.25},   // a source button
                                               {5, 13, CGRectMake(170, 7, 68, 35), 0.25},   // "Boost"
                                               {7, 1, CGRectMake(329, -1, 50, 58), 0.66},
                                               {12, 17, CGRectMake(146, 7, 68, 35), 0.25}}) {
        SCOPED_TRACE("page " + std::to_string(s.page) + " view " + std::to_string(s.index));
        const auto& page = Main()->getChildViews()[static_cast<size_t>(s.page)]->subviews();
        ASSERT_LT(s.index + 1, page.size());
        auto* shadow = dynamic_cast<UILabelControl*>(page[s.index].get());
        ASSERT_NE(shadow, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(shadow->frame(), s.frame));
        EXPECT_DOUBLE_EQ(shadow->alpha(), s.alpha);
        EXPECT_FALSE(shadow->isUserInteractionEnabled());
        EXPECT_EQ(dynamic_cast<UILabelControl*>(page[s.index + 1].get()), nullptr);
    }
    // The matrix's small amount knobs lie on none.
    for (const auto& view : Main()->getChildViews()[14]->subviews()[0]->subviews()) {
        if (auto* label = dynamic_cast<UILabelControl*>(view.get())) {
            EXPECT_DOUBLE_EQ(label->alpha(), 1.0);
        }
    }
    // The empty slot's page shows nothing; the second oscillator makes its preset button first.
    EXPECT_TRUE(Tabs("_multiViewEffects")->getChildViews()[0]->subviews().empty());
    const auto& osc2 = Main()->getChildViews()[3]->subviews();
    EXPECT_STREQ(osc2[osc2.size() - 2]->className(), "UIPresetEditButton");
}

// The settings: four pages the buttons at the left show, read top down in another order than
// made; the device list and the tempo box carry the names the controller drives them by.
TEST_F(MrvIPhone678Test, TheSettingsPagesAndTheirButtons) {
    Build();
    Show();
    Main()->setSelectedIndex(20);
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->getChildViews().size(), 4u);
    const std::vector<size_t> sizes = {16, 12, 18, 10};
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(settings->getChildViews()[i]->subviews().size(), sizes[i]) << i;
    const auto& page = Main()->getChildViews()[20]->subviews();
    ASSERT_EQ(page.size(), 5u);
    const std::vector<std::string> texts = {"Audio Engine", "MIDI Input", "Keyboard", "Audio I/O"};
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* button = dynamic_cast<UIGroupButton*>(page[i + 1].get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getButtonText(), texts[i]);
        TapView(*button);
        EXPECT_EQ(settings->getSelectedIndex(), static_cast<int>(i));
    }
    auto* devices = controller->getViewWithName("_midiInputDevicesListbox").get();
    auto* tempo = controller->getViewWithName("_tempoTextbox").get();
    ASSERT_TRUE(devices && tempo);
    EXPECT_EQ(devices->superview(), settings->getChildViews()[1].get());
    EXPECT_EQ(tempo->superview(), settings->getChildViews()[1].get());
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
    Walk(*bar->getChildViews()[1],
         [&](UIView& v) { sources += dynamic_cast<UIModulationSourceButton*>(&v) != nullptr; });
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

// Browse asks for the browser at 0, 0. The About area covers the corner from 6, 6 to 56, 56: a
// touch just outside it asks for nothing, one inside asks for About at 1, 69 and the next one
// closes it.
TEST_F(MrvIPhone678Test, TheCornerOpensAboutAndBrowseTheBrowser) {
    Build();
    Show();
    std::string error;
    auto about = skin->createDialog("AboutDialog", nullptr, false, error);
    ASSERT_NE(about, nullptr) << error;
    controller->setDialog("AboutDialog", about.get());
    TapView(*root->subviews()[18]);
    EXPECT_TRUE(Logged("showDialog: BrowserDialog 0,0 modeless UIPopupDialogButton NO")) << controller->log().back();
    auto asked = [&](const std::string& prefix) {
        return std::count_if(controller->log().begin(), controller->log().end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    for (const CGPoint outside : {CGPointMake(57, 30), CGPointMake(30, 57), CGPointMake(5, 5)}) {
        Tap(outside);
        Tick(0.05);
        DispatchQueue::main().drain();
    }
    EXPECT_EQ(asked("showDialog: AboutDialog"), 0);
    Tap(CGPointMake(7, 7));
    Tick(0.05);
    DispatchQueue::main().drain();
    EXPECT_TRUE(Logged("showDialog: AboutDialog 1,69 modeless UIPopupDialogButton NO")) << controller->log().back();
    about->setFrame(CGRectMake(1, 69, 664, 304));  // shown where it was asked for, below the corner
    root->addSubview(about);
    Tap(CGPointMake(55, 55));
    Tick(0.05);
    DispatchQueue::main().drain();
    EXPECT_EQ(asked("showDialog: AboutDialog"), 1);
    EXPECT_EQ(asked("closeDialog: "), 1);
}

// Six dialogs, each built anew on every request with its title and closing swipe: the save
// dialog is the unit's, the arpeggiator's the 736-point unit editor's at this size, the others
// this skin's own. Every other name builds none.
TEST_F(MrvIPhone678Test, ItsSixDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 202),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"ArpDialog", CGRectMake(0, 0, 667, 236), 1, {}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 665, 236),
                    4,
                    {"_multiViewPopupBrowser", "_presetsListbox", "_presetSearchTextbox"}},
                   {"InterappDialog",
                    CGRectMake(0, 0, 184, 32),
                    5,
                    {"_interappRewindButton", "_interappHostButton", "_interappTransportLabel", "_interappPlayButton",
                     "_interappRecordButton"}},
                   {"AboutDialog", CGRectMake(0, 0, 664, 304), 2, {"_newsListbox", "_helpButton", "_creditsLabel"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 667, 202), 1, {"_pianoKeys2"}}},
                  {"MIDIBanksDialog", "filedialog", "interappdialog", "FileDialog ", "SettingsDialog", ""});
    struct Dialog {
        const char* name;
        const char* title;
        bool swipes;
    };
    for (const Dialog& d : std::vector<Dialog>{{"FileDialog", "Save Preset", true},
                                               {"ArpDialog", "Arpeggiator/Sequencer", false},
                                               {"BrowserDialog", "", true},
                                               {"InterappDialog", "", true},
                                               {"AboutDialog", "About Mirovel v1.3", true},
                                               {"KeyboardDialog", "Expanded Keyboard", false}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto dialog = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog(d.name, nullptr, true, error));
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_EQ(dialog->getDialogTitle(), d.title);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(!dialog->gestureRecognizers().empty(), d.swipes);
    }
    // The transport time reaches 8 points past the bar; the dialog keyboard is the strip's, larger.
    std::string error;
    auto bar = skin->createDialog("InterappDialog", nullptr, false, error);
    ASSERT_NE(bar, nullptr) << error;
    EXPECT_EQ(CGRectGetMaxX(bar->subviews()[2]->frame()), 192);
    auto keyboard = skin->createDialog("KeyboardDialog", nullptr, false, error);
    ASSERT_NE(keyboard, nullptr) << error;
    EXPECT_STREQ(keyboard->subviews()[0]->className(), "UIPianoView");
    EXPECT_TRUE(CGRectEqualToRect(keyboard->subviews()[0]->frame(), CGRectMake(11, 34, 646, 160)));
}

// The browser's page buttons count in the order they are made, not in the order they stand.
TEST_F(MrvIPhone678Test, TheBrowsersPageButtonsShowTheirPages) {
    Build();
    Show();
    std::string error;
    auto dialog = skin->createDialog("BrowserDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    window->addSubview(dialog);
    UIMultiview* pages = Tabs("_multiViewPopupBrowser");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getChildViews().size(), 3u);
    const std::vector<size_t> sizes = {14, 13, 12};
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(pages->getChildViews()[i]->subviews().size(), sizes[i]) << i;
    for (const char* name : {"_productImage", "_productAudioDemosListbox", "_productNameLabel", "_productPriceLabel",
                             "_productPresetsLabel", "_productDescriptionLabel", "_midiBanksListbox",
                             "_midiProgramsListbox", "_presetsListboxMidi"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    // Names this layout does not make.
    for (const char* name : {"_productsListbox", "_productTagsLabel", "_styleFilterListbox"}) {
        EXPECT_EQ(controller->getViewWithName(name), nullptr) << name;
    }
    const auto& views = dialog->subviews();
    auto* programs = dynamic_cast<UIGroupButton*>(views[3].get());
    auto* shop = dynamic_cast<UIGroupButton*>(views[2].get());
    ASSERT_TRUE(programs && shop);
    EXPECT_EQ(programs->getButtonText(), "MIDI Programs");
    EXPECT_LT(programs->frame().origin.x, shop->frame().origin.x);
    TapView(*programs);
    EXPECT_EQ(pages->getSelectedIndex(), 2);
    TapView(*shop);
    EXPECT_EQ(pages->getSelectedIndex(), 1);
}

TEST_F(MrvIPhone678Test, EveryTagResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPhone678Rows), 0); }

TEST_F(MrvIPhone678Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678", 667, 375);
}

}  // namespace mrviphone678test
