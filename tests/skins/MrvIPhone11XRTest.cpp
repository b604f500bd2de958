// The app's editor for iPhones of 896 by 414 points: its identity and every registration as
// named, the tree with its 1,034 views, the root with the header, the page bar and the keyboard
// strip in drawing order and the shadows under their buttons, the page selectors that pages
// without a selector leave dark, the level meters' range, its six dialogs and only those, and
// the probe's drawing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/framework/UIVolumeMeter.h"

extern const char kMrvIPhone11XRRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone11xrtest {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPhone11XR", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPhone11XR", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPhone11XR", "style");

class MrvIPhone11XRTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone11XRTest() : SkinFixture("MrvIPhone11XR") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    // The page bar: the one tab view on the root without a name.
    UIMultiview* Bar() const { return dynamic_cast<UIMultiview*>(root->subviews().at(19).get()); }
    // The page selectors: the group buttons that drive the main tab view from the page bar.
    std::vector<UIGroupButton*> Selectors() const {
        std::vector<UIGroupButton*> found;
        for (const auto& v : Bar()->getChildViews()[0]->subviews()) {
            if (auto* b = dynamic_cast<UIGroupButton*>(v.get())) found.push_back(b);
        }
        return found;
    }
    std::vector<std::string> Lit() const {
        std::vector<std::string> on;
        for (UIGroupButton* b : Selectors()) {
            if (b->getControlValue() == b->getButtonValue()) on.push_back(b->getButtonText());
        }
        return on;
    }
};

TEST_F(MrvIPhone11XRTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone11XR", 896, 414, {true, true, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 57u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // A name stands in one registry only, blanks and case included.
    skintest::ExpectLookups(*controller, {{"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyBlackColor", true},
                                          {"color", "Section2", false},
                                          {"style", "Section2", true},
                                          {"style", "ButtonOffPanic New Copy", true},
                                          {"style", "ButtonOffPanic", false},
                                          {"style", "ListboxFavouritetem", true},
                                          {"style", "BrowserLabel New Copy", false},
                                          {"style", "DialogTransparent New Copy", true},
                                          {"image", "mrv_iphone11_background", true},
                                          {"image", "mrv_iphone11au_background", false},
                                          {"image", "wheel_vertical_larger", true},
                                          {"image", "keya#", true}});
    EXPECT_NE(Look<UIColor>("color", "PianoKeyBlack"), Look<UIColor>("color", "PianoKeyBlackColor"));
    EXPECT_NE(Look<UIStyle>("style", "ParameterCenter"), Look<UIStyle>("style", "ParameterLeft2"));

    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"browse", 2},
                                             {"keyc#", 4},
                                             {"knob_vol", 128},
                                             {"vumeter", 48},
                                             {"btn_arp_rec", 3},
                                             {"fader", 1},
                                             {"rewind", 1},
                                             {"play", 2},
                                             {"wheel_vertical_larger", 128},
                                             {"mrv_iphone11_background", 1},
                                             {"shadow_btn_lfo", 1}}) {
        ExpectStrip(s.name, s.frames);
    }
    ExpectColour("PianoKeyBlack", 128, 128, 128, 255);
    ExpectColour("PianoKeyBlackColor", 56, 56, 56, 255);
    ExpectColour("PianoKeyPressed", 128, 128, 128, 128);
    ExpectColour("LineColor", 243, 225, 220, 160);
    ExpectColour("VolumeMeterBackColor", 255, 255, 255, 0);
}

TEST(MrvIPhone11XRRows, EveryStripIsDrawn) { EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhone11XRRows), 57); }
TEST_F(MrvIPhone11XRTest, EveryBoundTagResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPhone11XRRows), 600); }

// The whole tree, pages not shown included: its views and how many there are of each kind.
TEST_F(MrvIPhone11XRTest, TheTreeHoldsItsViewsOfEachKind) {
    Build();
    std::map<std::string, int> kinds;
    int views = 0;
    Walk(*root, [&](UIView& v) {
        const std::string kind = v.className();
        if (kind == "UITextField" || kind == "UITextView") return;  // the platform's parts of a text box
        ++views;
        ++kinds[kind];
    });
    // The root and every view of the pages, shown or not, shadows included.
    EXPECT_EQ(views, 1035);
    const std::map<std::string, int> expected = {{"UILabelControl", 469},
                                                 {"UIKnobControl", 137},
                                                 {"UIDropdown", 79},
                                                 {"UIViewContainer", 57},
                                                 {"UITwoStateButton", 45},
                                                 {"UIGroupButton", 41},
                                                 {"UIModulationAmountKnob", 34},
                                                 {"UIModulationSourceDropdown", 24},
                                                 {"UIModulationParameterDropdown", 24},
                                                 {"UIPresetEditButton", 23},
                                                 {"UISliderControl", 16},
                                                 {"UIModulationSourceButton", 13},
                                                 {"UIMultiview", 7},
                                                 {"UIUpDownButton", 6},
                                                 {"UIInsertDropdown", 6}};
    for (const auto& [kind, count] : expected) EXPECT_EQ(kinds[kind], count) << kind;
    ASSERT_NE(Main(), nullptr);
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    for (const auto& page : Main()->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 816, 134)));
}

// The root's 44 children in drawing order: the keyboard and wheels lowest, each button and knob
// of the header on its shadow, the keyboard strip between the headroom and tune knobs.
TEST_F(MrvIPhone11XRTest, TheRootInDrawingOrder) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 896, 414)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 44u);
    struct Row {
        size_t at;
        const char* kind;
        CGRect frame;
        const char* name;
    };
    for (const Row& r : std::vector<Row>{{0, "UIPianoView", CGRectMake(147, 268, 709, 140), "_pianoKeys"},
                                         {1, "UIMidiSlider", CGRectMake(40, 268, 40, 140), nullptr},
                                         {3, "UILabelControl", CGRectMake(212, 7, 68, 35), "_shadow_undoButton"},
                                         {4, "UITwoStateButton", CGRectMake(217, 9, 59, 25), "_undoButton"},
                                         {5, "UILabelControl", CGRectMake(212, 34, 68, 35), "_shadow_redoButton"},
                                         {7, "UIMultiview", CGRectMake(40, 68, 816, 134), "_multiViewMVMAIN"},
                                         {16, "UIMultiview", CGRectMake(310, 10, 210, 50), "_multiViewHeader"},
                                         {8, "UILabelControl", CGRectMake(551, 7, 68, 35), "_shadow_saveButton"},
                                         {9, "UIPresetSaveDropdown", CGRectMake(556, 9, 59, 25), "_saveButton"},
                                         {10, "UILabelControl", CGRectMake(751, 3, 57, 52), nullptr},
                                         {17, "UIUpDownButton", CGRectMake(288, 14, 20, 40), nullptr},
                                         {19, "UIMultiview", CGRectMake(40, 202, 816, 30), nullptr},
                                         {20, "UILabelControl", CGRectMake(551, 33, 68, 35), nullptr},
                                         {22, "UIPopupDialogButton", CGRectMake(37, 6, 50, 50), nullptr},
                                         {23, "UILabelControl", CGRectMake(691, 3, 57, 52), nullptr},
                                         {32, "UIMultiview", CGRectMake(356, 235, 240, 28), "_multiViewScale"},
                                         {37, "UILabelControl", CGRectMake(631, 3, 57, 52), nullptr},
                                         {40, "UIPopupDialogButton", CGRectMake(820, 239, 24, 24), nullptr},
                                         {43, "UIUpDownButton", CGRectMake(184, 6, 25, 25), nullptr}}) {
        SCOPED_TRACE(r.at);
        EXPECT_EQ(std::string(children[r.at]->className()), r.kind);
        EXPECT_TRUE(CGRectEqualToRect(children[r.at]->frame(), r.frame));
        if (r.name != nullptr) {
            EXPECT_EQ(controller->getViewWithName(r.name).get(), children[r.at].get()) << r.name;
        }
    }
    // Shadows: the undo, redo and save buttons' at a quarter, the browse button's and the knobs' more.
    struct Shadow {
        size_t at;
        float opacity;
    };
    for (const Shadow& s :
         std::vector<Shadow>{{3, 0.25f}, {5, 0.25f}, {8, 0.25f}, {10, 0.5f}, {20, 0.33f}, {23, 0.5f}, {37, 0.5f}}) {
        EXPECT_FLOAT_EQ(children[s.at]->alpha(), s.opacity) << s.at;
    }
    UIMultiview* header = Tabs("_multiViewHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getSelectedIndex(), 0);
    EXPECT_EQ(skintest::Texts(*header->getChildViews()[0]), (std::vector<std::string>{"CPU: 100%", "VOICES: 0"}));
    for (const char* name : {"_routingView",
                             "_multiViewEffects",
                             "_multiViewMVDISTEQ",
                             "_authorNameTextbox",
                             "_bankNameTextbox",
                             "_companyNameTextbox",
                             "_presetDescriptionTextbox",
                             "_instrumentTypeListbox",
                             "_attributesListbox",
                             "_stylesListbox",
                             "_multiViewMVSETTINGS",
                             "_tempoTextbox",
                             "_midiInputDevicesListbox",
                             "_volumeMeterLeft",
                             "_volumeMeterRight",
                             "_presetNameDropdown",
                             "_cpuLabel",
                             "_voicesLabel",
                             "_tooltipParameterName",
                             "_tooltipParameterValue",
                             "_redoButton"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The 17 selectors, not in page order; "DESC" shows page 18 and lights alone, the pages without a
// selector light none, and the step buttons wrap round all 21 pages.
TEST_F(MrvIPhone11XRTest, ThePageSelectorsAndThePagesWithoutOne) {
    Build();
    Show();
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->getChildViews().size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(Bar()->getChildViews()[0]->frame(), CGRectMake(0, 0, 816, 30)));
    const auto selectors = Selectors();
    ASSERT_EQ(selectors.size(), 17u);
    std::vector<int> values;
    for (UIGroupButton* b : selectors) {
        values.push_back(static_cast<int>(b->getButtonValue()));
        EXPECT_EQ(b->getMultiView(), Main());
    }
    EXPECT_EQ(values, (std::vector<int>{2, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 18, 19}));
    EXPECT_TRUE(CGRectEqualToRect(selectors[14]->frame(), CGRectMake(9, 4, 42, 24)));    // "Main"
    EXPECT_TRUE(CGRectEqualToRect(selectors[16]->frame(), CGRectMake(761, 4, 42, 24)));  // "META"
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(Lit(), (std::vector<std::string>{"Main"}));

    TapView(*selectors[15]);  // "DESC"
    EXPECT_EQ(Main()->getSelectedIndex(), 18);
    EXPECT_EQ(Lit(), (std::vector<std::string>{"DESC"}));
    auto* page = dynamic_cast<UIDropdown*>(root->subviews()[15].get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getControlValue(), 18.0f);

    // Page 20 through the page dropdown: no selector stands for it.
    page->setControlValue(20);
    controller->onControlValueChanged(page);
    DispatchQueue::main().drain();
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    EXPECT_TRUE(Lit().empty());

    auto* back = dynamic_cast<UIUpDownButton*>(root->subviews()[41].get());
    auto* forward = dynamic_cast<UIUpDownButton*>(root->subviews()[43].get());
    ASSERT_TRUE(back && forward);
    TapView(*forward);  // past the last page
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    TapView(*back);  // before the first
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    // The dropdown, the two step buttons and the 17 selectors carry the page command.
    EXPECT_EQ(controller->lists[Index("CPAG")].editors().size(), 20u);
}

// The page bar swipes between the selectors and the 13 sources; "Preset" and "Global" switch the
// scale tab view only.
TEST_F(MrvIPhone11XRTest, ThePageBarAndTheKeyboardStrip) {
    Build();
    Show();
    UIMultiview* bar = Bar();
    ASSERT_NE(bar, nullptr);
    Slide(*bar, true);
    EXPECT_EQ(bar->getSelectedIndex(), 1);
    const auto& sources = bar->getChildViews()[1]->subviews();
    ASSERT_EQ(sources.size(), 13u);
    EXPECT_TRUE(CGRectEqualToRect(sources[11]->frame(), CGRectMake(427, 3, 60, 23)));  // "EXPR"
    EXPECT_TRUE(CGRectEqualToRect(sources[12]->frame(), CGRectMake(744, 3, 54, 23)));  // "VLFO"
    Slide(*bar, true);
    EXPECT_EQ(bar->getSelectedIndex(), 0);

    UIMultiview* scale = Tabs("_multiViewScale");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->getChildViews().size(), 2u);
    auto* global = dynamic_cast<UIGroupButton*>(root->subviews()[33].get());
    auto* preset = dynamic_cast<UIGroupButton*>(root->subviews()[34].get());
    ASSERT_TRUE(global && preset);
    EXPECT_EQ(preset->getButtonText(), "Preset");
    TapView(*preset);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    TapView(*global);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    // The octave buttons, their dropdown and the keyboard share one setting.
    EXPECT_EQ(controller->lists[Index("KYBO")].editors().size(), 4u);
}

// The level meters cover -60 dB to +12 dB on their 48 frames.
TEST_F(MrvIPhone11XRTest, TheMetersSpanSixtyDecibelsDownToTwelveUp) {
    Build();
    for (const char* name : {"_volumeMeterLeft", "_volumeMeterRight"}) {
        auto* meter = dynamic_cast<UIVolumeMeter*>(controller->getViewWithName(name).get());
        ASSERT_NE(meter, nullptr) << name;
        struct Level {
            float db;
            int frame;
        };
        for (const Level& l : std::vector<Level>{{-70, 0}, {-60, 0}, {12, 47}, {20, 47}}) {
            meter->setControlValue(std::pow(10.0f, l.db / 20.0f));
            EXPECT_EQ(meter->getImageIndex(), l.frame) << name << " at " << l.db << " dB";
        }
    }
}

// The pages are the unit's with this layout's values: the switches of the first page on their
// shadows, the FREE button lower, the envelope pages all on the section background.
TEST_F(MrvIPhone11XRTest, ThePagesWithTheirOwnValues) {
    Build();
    const auto& pages = Main()->getChildViews();
    const auto& main = pages[0]->subviews();
    ASSERT_EQ(main.size(), 16u);
    EXPECT_TRUE(CGRectEqualToRect(main[8]->frame(), CGRectMake(704, 41, 64, 17)));  // "Filters"
    EXPECT_TRUE(CGRectEqualToRect(main[9]->frame(), CGRectMake(702, 100, 68, 35)));
    EXPECT_EQ(std::string(main[10]->className()), "UITristateButton");
    EXPECT_TRUE(CGRectEqualToRect(main[10]->frame(), CGRectMake(707, 102, 59, 26)));
    EXPECT_TRUE(CGRectEqualToRect(main[11]->frame(), CGRectMake(702, 68, 68, 35)));
    EXPECT_TRUE(CGRectEqualToRect(main[12]->frame(), CGRectMake(707, 70, 59, 26)));
    struct Page {
        size_t index, views;
    };
    for (const Page& p : std::vector<Page>{{1, 18},
                                           {2, 60},
                                           {3, 60},
                                           {4, 45},
                                           {5, 45},
                                           {7, 19},
                                           {8, 19},
                                           {9, 19},
                                           {10, 19},
                                           {11, 31},
                                           {12, 31},
                                           {13, 31},
                                           {18, 8},
                                           {19, 6}}) {
        EXPECT_EQ(pages[p.index]->subviews().size(), p.views) << p.index;
    }
    for (size_t env = 7; env <= 10; ++env) {
        EXPECT_NE(dynamic_cast<UIViewContainer*>(pages[env].get())->getBackgroundStyle(), nullptr) << env;
    }
    // The first filter page's "Mod Env" button "1" stands a point lower than the second's.
    const auto frameOf = [&](size_t page, const char* tag, float value) {
        for (const auto& v : pages[page]->subviews()) {
            auto* b = dynamic_cast<UIGroupButton*>(v.get());
            if (b != nullptr && b->getControlTag() == Index(tag) && b->getButtonValue() == value) return b->frame();
        }
        return CGRectZero;
    };
    EXPECT_TRUE(CGRectEqualToRect(frameOf(4, "MMS4", 17), CGRectMake(637, 80, 24, 24)));
    EXPECT_TRUE(CGRectEqualToRect(frameOf(5, "MMS5", 17), CGRectMake(637, 79, 24, 24)));
    // The settings: four pages, their buttons in another order than the pages.
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(settings->frame(), CGRectMake(152, 4, 600, 126)));
    const std::vector<size_t> counts = {16, 12, 10, 16};
    ASSERT_EQ(settings->getChildViews().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(settings->getChildViews()[i]->subviews().size(), counts[i]) << i;
}

// Building again registers every entry anew and builds a tree that shares nothing with the first.
TEST_F(MrvIPhone11XRTest, ASecondBuildReplacesEveryEntry) {
    Build();
    const auto first = root;
    const auto style = Look<UIStyle>("style", "Combobox");
    Build();
    EXPECT_NE(root, first);
    EXPECT_NE(Look<UIStyle>("style", "Combobox"), style);
    EXPECT_EQ(controller->registry["style"].size(), kStyles.size());
    EXPECT_EQ(root->subviews().size(), first->subviews().size());
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
}

// The corner opens About at 41, 68 although nothing is drawn there; BROWSE and the keyboard's
// zoom button open theirs at 40, 0.
TEST_F(MrvIPhone11XRTest, TheButtonsAskForTheirDialogs) {
    Build();
    Show();
    const auto logged = [&](const std::string& line) {
        const auto& log = controller->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    Tap(CGPointMake(45, 50));
    Tick(0.05);
    DispatchQueue::main().drain();
    EXPECT_TRUE(logged("showDialog: AboutDialog 41,68 modeless UIPopupDialogButton NO"));
    TapView(*root->subviews()[21]);
    EXPECT_TRUE(logged("showDialog: BrowserDialog 40,0 modeless UIPopupDialogButton NO"));
    TapView(*root->subviews()[40]);
    EXPECT_TRUE(logged("showDialog: KeyboardDialog 40,0 modeless UIPopupDialogButton NO"));
}

// The first slot's effect decides the effect page shown when the editor is built.
TEST_F(MrvIPhone11XRTest, TheFirstSlotShowsItsEffectsPage) {
    struct Case {
        float effect;
        const char* title;
    };
    for (const Case& c :
         std::vector<Case>{{0, "Empty FX Slot"}, {4, "PHASER"}, {5, "EQAULIZER"}, {7, "DELAY"}, {11, "COMPRESSOR"}}) {
        UIView* page = BuildWithFirstSlot(c.effect);
        ASSERT_NE(page, nullptr) << c.title;
        EXPECT_EQ(skintest::Texts(*page).front(), c.title);
    }
}

// The six dialogs, each built anew on every request, and no other.
TEST_F(MrvIPhone11XRTest, TheSixDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 242),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"ArpDialog", CGRectMake(0, 0, 816, 266), 1, {}},
                   {"InterappDialog",
                    CGRectMake(0, 0, 184, 32),
                    5,
                    {"_interappHostButton", "_interappRewindButton", "_interappPlayButton", "_interappRecordButton",
                     "_interappTransportLabel"}},
                   {"AboutDialog", CGRectMake(0, 0, 816, 344), 2, {"_helpButton", "_newsListbox", "_creditsLabel"}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 816, 266),
                    4,
                    {"_multiViewPopupBrowser", "_presetSearchTextbox", "_instrumentTypeFilterListbox",
                     "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetsListbox"}},
                   {"KeyboardDialog", CGRectMake(0, 0, 816, 230), 1, {"_pianoKeys2"}}},
                  {"SettingsDialog", "MIDIBanksDialog", "ModMatrixDialog", "keyboardDialog", "AboutDialog ", ""});
    std::string error;
    // Titles, and which dialogs an upward swipe closes: the file, transport and browser dialogs.
    struct Look {
        const char* name;
        const char* title;
        bool swipeCloses;
    };
    for (const Look& l : std::vector<Look>{{"FileDialog", "Save Preset", true},
                                           {"ArpDialog", "Arpeggiator/Sequencer", false},
                                           {"InterappDialog", "", true},
                                           {"AboutDialog", "About Mirovel v1.3", false},
                                           {"BrowserDialog", "", true},
                                           {"KeyboardDialog", "Expanded Keyboard", false}}) {
        const auto dialog = skin->createDialog(l.name, nullptr, false, error);
        ASSERT_NE(dialog, nullptr) << l.name;
        EXPECT_EQ(dialog->getDialogTitle(), l.title) << l.name;
        EXPECT_EQ(dialog->gestureRecognizers().empty(), !l.swipeCloses) << l.name;
    }
    const auto browser = skin->createDialog("BrowserDialog", nullptr, false, error);
    ASSERT_NE(browser, nullptr) << error;
    auto* tabs = dynamic_cast<UIMultiview*>(browser->subviews()[0].get());
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), CGRectMake(4, 36, 800, 220)));
    const std::vector<size_t> counts = {14, 16, 12};
    ASSERT_EQ(tabs->getChildViews().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(tabs->getChildViews()[i]->subviews().size(), counts[i]) << i;
    // The pages not shown register their views all the same; the second "Download" button takes
    // the name over from the hidden one.
    for (const char* name : {"_presetsListboxMidi", "_midiBanksListbox", "_midiProgramsListbox", "_productImage",
                             "_productTagsLabel", "_productAudioDemosListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    EXPECT_EQ(controller->getViewWithName("_productActionButton").get(),
              tabs->getChildViews()[1]->subviews()[11].get());
    const auto keyboard = skin->createDialog("KeyboardDialog", nullptr, false, error);
    ASSERT_NE(keyboard, nullptr) << error;
    EXPECT_TRUE(CGRectEqualToRect(keyboard->subviews()[0]->frame(), CGRectMake(13, 33, 792, 190)));
}

TEST_F(MrvIPhone11XRTest, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone11XR", 896, 414);
}

}  // namespace mrviphone11xrtest
