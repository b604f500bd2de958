// The first complete editor built from its rows: registries in table order, the root and its
// renders, the tab views' first pages, the counts of views by class, the matrix rows, the effect
// pages chosen by the insert slots, the parameters with two editors, and refused rows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIImage.h"
#include "skins/MrvIPadBlueAU.h"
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
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/views/UIPianoView.h"

// Builds one skin from its rows text and compares the result with tables written out by hand:
// registered names, views by class, parameter bindings, pages and dialogs. The fixture supplies a
// preset and a controller, and Build() makes the skin and its root, so a test that looks at views
// calls it first. Views are then reached by name through the controller, by parameter with
// ControlsOf, or by walking the tree. Some tests parse the same rows themselves, which lets the
// data be checked apart from the views made from it. Touch tests put the root in a window and move
// time on with Tick.
extern const char kMrvIPadBlueAURows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueautest {

using skintest::SkinController;
using skintest::Walk;

// Counts the rows of the skin's data by class, and lists the groups of the preset buttons; the
// dialogs' rows are left out unless asked for.
void CountRows(const std::vector<SViewRow>& rows, std::map<std::string, int>& counts, std::vector<std::string>& groups,
               bool dialogs = false) {
    // Visits a row before its children, so the groups come out in the order of the rows. The
    // results add up in the caller's containers, which therefore have to start empty for a fresh
    // count.
    for (const SViewRow& row : rows) {
        // This skip comes before both the count and the recursion, so a dialog row drops
        // everything below it. A caller that passes a dialog's children directly still gets them
        // counted.
        if (row.word == "dialog" && !dialogs) continue;
        ++counts[row.word];
        // A button row without a group is counted but adds nothing to the list. A list as long as
        // the count, 22 and 22 for this skin, therefore shows that no such button lacks its group.
        if (row.word == "UIPresetEditButton" && row.arg("group") != nullptr) groups.push_back(*row.arg("group"));
        CountRows(row.children, counts, groups, dialogs);
    }
}

// Holds what a test builds. The controller is made from the preset, so the base's SetUp has to run
// first. The skin and the root stay null until Build(), and the raw pointers the helpers return
// are borrowed from the tree that root keeps.
class MrvIPadBlueAUTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        controller = std::make_unique<SkinController>(preset.get());
    }
    void TearDown() override {
        // Releases the views, then the skin, then what the base holds. The controller is not reset
        // here: it goes with the fixture object, so it still exists while the views and the skin
        // are being destroyed.
        root.reset();
        skin.reset();
        PresetUiTest::TearDown();
    }
    // A negative result means that the preset knows no such tag. It must not be passed on to
    // ControlsOf unnoticed, because -1 is also the control tag of the page buttons, which would
    // then be found.
    int Index(const char* tag) const { return preset->GetParameterIndex(tag); }
    // Returns void because gtest's fatal assertions leave the function they stand in with a plain
    // return. A test may call it again after changing the preset: skin and root are then replaced
    // by new ones over the same controller.
    void Build() {
        skin = CreateSkin("MrvIPadBlueAU", controller.get());
        ASSERT_NE(skin, nullptr);
        std::string error;
        root = skin->createView(error);
        ASSERT_NE(root, nullptr) << error;
        // Runs the work waiting on the main queue, so that a test sees the views after anything
        // that was put off while they were built.
        DispatchQueue::main().drain();
    }
    // Gives null both for an unknown name and for a view of another class, since a dynamic_cast of
    // null is null. That is why tests assert the result before they use it.
    UIMultiview* Tabs(const std::string& name) const {
        return dynamic_cast<UIMultiview*>(controller->getViewWithName(name).get());
    }
    // Labels are left out, so a caption carrying the same tag as its control does not count as an
    // editor. Passing a page or a section instead of the root limits the search to what lies under
    // it.
    std::vector<UIBaseControl*> ControlsOf(UIView& view, int tag) {
        std::vector<UIBaseControl*> found;
        Walk(view, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && control->getControlTag() == tag && !dynamic_cast<UILabelControl*>(&v))
                found.push_back(control);
        });
        return found;
    }

    std::unique_ptr<SkinController> controller;
    std::unique_ptr<UISkin> skin;
    std::shared_ptr<UIFrame> root;
};

TEST_F(MrvIPadBlueAUTest, IdentityAndRegistriesUnderTheirNames) {
    Build();
    EXPECT_EQ(skin->name(), "MrvIPadBlueAU");
    EXPECT_EQ(skin->width(), 1024);
    EXPECT_EQ(skin->height(), 335);
    EXPECT_TRUE(skin->iPadSkin());
    EXPECT_FALSE(skin->iPhoneSkin());
    EXPECT_FALSE(skin->standaloneSkin());
    // Asked of the controller that already holds the registrations: the sizes checked below would
    // change if a refused name added entries to it.
    EXPECT_EQ(CreateSkin("MrvIPadNoSuchSkin", controller.get()), nullptr);

    const auto& colors = controller->registry["color"];
    const auto& images = controller->registry["image"];
    const auto& styles = controller->registry["style"];
    ASSERT_EQ(colors.size(), 56u);
    ASSERT_EQ(images.size(), 56u);
    ASSERT_EQ(styles.size(), 59u);
    // First, last and the entries code outside the skin looks up, in the registries.
    struct Place {
        const std::vector<std::string>* list;
        size_t position;
        const char* name;
    };
    for (const Place& p : std::vector<Place>{{&colors, 1, "ArpBackColor"},
                                             {&colors, 26, "HighlightColor"},
                                             {&colors, 28, "ModulatorColor"},
                                             {&colors, 56, "WaveformLineColor2"},
                                             {&images, 1, "2_arrowdown"},
                                             {&images, 32, "fader"},
                                             {&images, 51, "white303_32"},
                                             {&images, 56, "remove"},
                                             {&styles, 1, "ArpText"},
                                             {&styles, 30, "ListboxFavouritetem New Copy"},
                                             {&styles, 33, "menuBackground"},
                                             {&styles, 39, "menuScrollbar"},
                                             {&styles, 45, "osc view"},
                                             {&styles, 59, "TransparentGrayLabel"}}) {
        EXPECT_TRUE(skintest::Holds(*p.list, p.name)) << p.name;
    }
    // The set drops repeated names, so an equal size proves that the 56 names differ. The skin has
    // more colour rows than that, 75, because a name registered again keeps its one place in the
    // list.
    EXPECT_EQ(std::set<std::string>(colors.begin(), colors.end()).size(), 56u);

    // The any_cast needs the exact shared_ptr type. A look that is absent or of another type
    // throws here instead of giving null, so the checks below can dereference the result at once.
    auto strip = [&](const char* name) {
        return std::any_cast<std::shared_ptr<UIImageStripLook>>(controller->getLook("image", name));
    };
    EXPECT_EQ(strip("white303_32")->frames, 127);
    EXPECT_EQ(strip("white303_48")->frames, 127);
    EXPECT_EQ(strip("2_knob_big")->frames, 128);
    EXPECT_EQ(strip("btn_arp_rec")->frames, 3);
    // The name that views use and the file it stands for are separate: fader shows the picture of
    // 2_slider_knob. The comparison relies on imageNamed giving an equal result when asked twice
    // for one file.
    EXPECT_EQ(strip("fader")->image, UIImage::imageNamed("2_slider_knob.png"));
    EXPECT_EQ(strip("white303_48")->image, UIImage::imageNamed("2_white303_48.png"));
    EXPECT_EQ(strip("ArrowDown")->image, UIImage::imageNamed("arrowdown.png"));
}

TEST_F(MrvIPadBlueAUTest, RootIsTheDesignSizeAtEitherScale) {
    Build();
    EXPECT_STREQ(root->className(), "UIFrame");
    // The root comes back without a parent. Tests that send touches put it into a window
    // themselves.
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1024, 335)));
    // The frame is in points and the picture in pixels: at scale 2 the 1024 by 335 points become
    // 2048 by 670 pixels, while the root's own frame stays as it is.
    for (double scale : {1.0, 2.0}) {
        CGImageRef picture = uitest::Render(*root, scale);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(CGImageGetWidth(picture), static_cast<size_t>(1024 * scale));
        EXPECT_EQ(CGImageGetHeight(picture), static_cast<size_t>(335 * scale));
    }
}

TEST_F(MrvIPadBlueAUTest, TabViewsShowTheirFirstPagesAndNamedViewsAreBound) {
    Build();
    // _multiViewEffects is not in this list because its page depends on the preset: the first
    // insert slot chooses it, so page 0 is no fixed rule there. Its page count is checked below.
    for (const char* name :
         {"_multiViewBrowser", "_multiViewOsc", "_multiViewFilter", "_multiViewAmpEnv", "_multiViewHeader",
          "_multiViewModEnv", "_multiViewLFO", "_multiViewRoutingFxArp", "_multiViewMVMATRIX", "_multiViewMVDISTEQ"}) {
        SCOPED_TRACE(name);
        UIMultiview* tabs = Tabs(name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->getSelectedIndex(), 0);
    }
    struct Pages {
        const char* name;
        size_t count;
    };
    for (const Pages& p : std::vector<Pages>{{"_multiViewBrowser", 3},
                                             {"_multiViewOsc", 2},
                                             {"_multiViewLFO", 3},
                                             {"_multiViewMVMATRIX", 3},
                                             {"_multiViewEffects", 12}}) {
        EXPECT_EQ(Tabs(p.name)->getChildViews().size(), p.count) << p.name;
    }
    // The second oscillator page stands one point left of the first.
    EXPECT_EQ(Tabs("_multiViewOsc")->getChildViews()[1]->frame().origin.x, -1.0);
    for (const char* name : {"_undoButton", "_redoButton", "_saveButton", "_presetNameDropdown", "_cpuLabel",
                             "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue", "_routingView",
                             "_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_styleFilterListbox",
                             "_bankNameFilterListbox", "_presetsListbox", "_presetSearchTextbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// A tab button has an empty tag: it switches its pages and edits no parameter, so a tap on
// BROWSE leaves the master volume (parameter 0) where it was.
TEST_F(MrvIPadBlueAUTest, TabButtonsSwitchPagesAndEditNoParameter) {
    Build();
    int tabButtons = 0;
    UIGroupButton* browse = nullptr;
    Walk(*root, [&](UIView& v) {
        auto* button = dynamic_cast<UIGroupButton*>(&v);
        // Having a tab view to switch is what marks a tab button here. Other group buttons edit a
        // parameter and pass by uncounted.
        if (button == nullptr || button->getMultiView() == nullptr) return;
        ++tabButtons;
        // An empty tag has to become -1 and not 0, because 0 is a real parameter and a tap on the
        // button would edit it.
        EXPECT_EQ(button->getControlTag(), -1) << button->getButtonText();
        if (button->getButtonText() == "BROWSE") browse = button;
    });
    // Guards the expectation inside the walk, which would pass without having checked anything if
    // no tab button were found.
    EXPECT_GT(tabButtons, 10);
    for (UIBaseControl* control : ControlsOf(*root, 0)) EXPECT_EQ(dynamic_cast<UIGroupButton*>(control), nullptr);
    ASSERT_NE(browse, nullptr);
    const float volume = preset->GetParameterFloatValue(0);
    // The root goes into the window before the button's rectangle is converted, since the
    // conversion runs through the chain of parents up to that window. The touch is then sent in
    // window coordinates.
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 335));
    window->addSubview(root);
    const CGRect frame = browse->convertRect(browse->bounds(), window.get());
    const CGPoint centre = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    ASSERT_TRUE(window->touchDown(1, centre));
    Tick(0.05);
    ASSERT_TRUE(window->touchUp(1, centre));
    Tick(0.05);
    EXPECT_EQ(Tabs("_multiViewBrowser")->getSelectedIndex(), 1);
    // Compared exactly and not within a tolerance: the tap must leave the value untouched, not
    // merely close to what it was.
    EXPECT_EQ(preset->GetParameterFloatValue(0), volume);
}

// The swipe view has no buttons: a finger swiping the first synthesis page brings the second.
TEST_F(MrvIPadBlueAUTest, ASwipeMovesBetweenTheTwoSynthesisPages) {
    Build();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 335));
    window->addSubview(root);
    UIMultiview* top = Tabs("_multiViewBrowser");
    // The swipe view is found by its place, as the first subview of the top tab view's first page.
    // A view put in front of it in the rows would make the cast fail and stop the test at the next
    // line.
    auto* swipe = dynamic_cast<UIMultiview*>(top->getChildViews()[0]->subviews()[0].get());
    ASSERT_NE(swipe, nullptr);
    ASSERT_EQ(swipe->getChildViews().size(), 2u);
    // Below the tab views, on the page itself.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(700, 328)));
    Tick(0.05);
    // The finger goes 70 points to the left in two moves, 30 and then 40. It stays at height 328,
    // which is 7 points above the lower edge of the 335 point window.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(670, 328)));
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(630, 328)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(630, 328)));
    // Runs the page's slide until animate() reports that it has ended. The limit of 100 steps,
    // about 3.3 seconds of test time, turns a slide that never ends into a failed check instead of
    // a hang.
    for (int step = 0; step < 100 && swipe->animate(); ++step) Tick(1.0 / 30.0);
    EXPECT_EQ(swipe->getSelectedIndex(), 1);
    // The swipe view lies inside a page of the top tab view, so the gesture has to be used up by
    // the inner one and leave the outer page alone.
    EXPECT_EQ(top->getSelectedIndex(), 0);
}

TEST_F(MrvIPadBlueAUTest, ViewsByClassAsTheLayoutGivesThem) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueAURows, error)) << error;
    std::map<std::string, int> counts;
    std::vector<std::string> groups;
    // Dialog rows stay out of this count because the root's tree does not contain them. The same
    // numbers can then be compared with the built tree further down.
    CountRows(rows.Rows(), counts, groups);
    // A page repeated for the second module edits that module's group.
    EXPECT_EQ(groups, (std::vector<std::string>{"o1", "o2", "f1", "f2", "e1", "e2", "e3", "e4", "v1", "v2", "v3",
                                                "dt", "lf", "en", "ph", "eq", "vo", "ec", "ch", "tr", "rv", "cm"}));
    const std::map<std::string, int> expected = {{"UILabelControl", 273},
                                                 {"UIKnobControl", 133},
                                                 {"UIViewContainer", 51},
                                                 {"UIDropdown", 50},
                                                 {"UITwoStateButton", 37},
                                                 {"UIModulationAmountKnob", 34},
                                                 {"UIGroupButton", 34},
                                                 {"UIModulationSourceDropdown", 24},
                                                 {"UIModulationParameterDropdown", 24},
                                                 {"UIPresetEditButton", 22},
                                                 {"UISliderControl", 16},
                                                 {"UICurveView", 15},
                                                 {"UIMultiview", 12},
                                                 {"UIModulationSourceButton", 7},
                                                 {"UIInsertDropdown", 6},
                                                 {"UIOscWaveformDropdown", 4},
                                                 {"UILFOWaveformDropdown", 3},
                                                 {"UIListbox", 3},
                                                 {"UIPushButton", 3},
                                                 {"UIOctaveDropdown", 2},
                                                 {"UISemitoneDropdown", 2},
                                                 {"UIUpDownButton", 2},
                                                 {"UIFrame", 1},
                                                 {"UIRoutingView", 1},
                                                 {"UITristateButton", 1},
                                                 {"UIDriveView", 1},
                                                 {"UILoFiView", 1},
                                                 {"UIPhaserSpectrumView", 1},
                                                 {"UIEQ4SpectrumView", 1},
                                                 {"UIVocoderAnalysisView", 1},
                                                 {"UIEQ2SpectrumView", 1},
                                                 {"UIChorusSpectrumView", 1},
                                                 {"UICompressionView", 1},
                                                 {"UIArpeggiatorView", 1},
                                                 {"UIPopupDialogButton", 1},
                                                 {"UITreeView", 1},
                                                 {"UIPresetListbox", 1},
                                                 {"UITextboxControl", 1},
                                                 {"UIPresetDropdown", 1},
                                                 {"UIPresetSaveDropdown", 1}};
    // Adds up the table while checking it. The sum, 775, is then held against the built tree,
    // where a view of a class the table does not list would raise the number seen. The loop alone
    // would not notice such a class.
    int views = 0;
    for (const auto& [name, count] : expected) {
        EXPECT_EQ(counts[name], count) << name;
        views += count;
    }
    EXPECT_EQ(views, 775);
    // The registry rows: the blue palette's, then what this skin registers otherwise.
    EXPECT_EQ(counts["color"], 75);
    EXPECT_EQ(counts["image"], 57);
    EXPECT_EQ(counts["style"], 93);

    // Every view made is in the tree once, the root the only one without a parent; the
    // parts a control makes of its own (the text box's field) are not the skin's.
    Build();
    // The set takes a view once by its address, while built counts each visit. A view reached
    // twice would leave the set's size as it is but raise the count of its class, so the two
    // checks complete each other.
    std::set<UIView*> seen;
    std::map<std::string, int> built;
    Walk(*root, [&](UIView& v) {
        // Skips a view whose direct parent is a control. The root has no parent, and the cast of
        // null gives null, so the root itself is counted.
        if (dynamic_cast<UIBaseControl*>(v.superview()) != nullptr) return;
        seen.insert(&v);
        ++built[v.className()];
    });
    EXPECT_EQ(seen.size(), 775u);
    for (const auto& [name, count] : expected) EXPECT_EQ(built[name], count) << name;
}

// The four dialogs by class, built each time anew over the skin's registries; the arpeggiator
// dialog's preset button edits the arpeggiator, and of the MIDI banks' six image buttons only
// one carries a text, none a style.
TEST_F(MrvIPadBlueAUTest, TheFourDialogsHoldTheirViewsByClass) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueAURows, error)) << error;
    std::map<std::string, const SViewRow*> dialogs;
    for (const SViewRow& row : rows.Rows()) {
        // Keyed by the name that follows the word dialog. The values point into rows, so rows has
        // to outlive this map and must not be parsed again while it is in use.
        if (row.word == "dialog") dialogs[row.positional[0]] = &row;
    }
    const std::map<std::string, std::map<std::string, int>> expected = {
        {"KeyboardDialog",
         {{"UIDialogContainer", 1},
          {"UIMidiSlider", 2},
          {"UIPianoView", 1},
          {"UIDropdown", 3},
          {"UITwoStateButton", 5},
          {"UIUpDownButton", 2},
          {"UIMultiview", 1},
          {"UIViewContainer", 2},
          {"UIScaleDropdown", 2},
          {"UIGroupButton", 2},
          {"UILabelControl", 7}}},
        {"ArpDialog",
         {{"UIDialogContainer", 1},
          {"UIArpeggiatorView", 1},
          {"UITristateButton", 1},
          {"UILabelControl", 1},
          {"UIPresetEditButton", 1}}},
        {"FileDialog",
         {{"UIDialogContainer", 1},
          {"UILabelControl", 3},
          {"UITextboxControl", 1},
          {"UIFileFolderListbox", 1},
          {"UIPushButton", 3},
          {"UIFolderDropdown", 1}}},
        {"MIDIBanksDialog",
         {{"UIDialogContainer", 1},
          {"UIViewContainer", 1},
          {"UILabelControl", 3},
          {"UITextboxControl", 1},
          {"UIPushButton", 7},
          {"UIListbox", 2}}},
    };
    // Equal sizes, together with the lookup of each expected name below, mean that the two maps
    // hold the same dialogs. A dialog added to the rows fails here until the table lists it.
    ASSERT_EQ(dialogs.size(), expected.size());
    Build();
    for (const auto& [name, counts] : expected) {
        // Stops before the lookup with square brackets, which would insert a null row for an
        // unknown name and then dereference it.
        ASSERT_EQ(dialogs.count(name), 1u) << name;
        std::map<std::string, int> found;
        std::vector<std::string> groups;
        CountRows(dialogs[name]->children, found, groups);
        // Compares whole maps, so a class that the table does not list fails as well as a wrong
        // number.
        EXPECT_EQ(found, counts) << name;
        EXPECT_EQ(groups, name == "ArpDialog" ? std::vector<std::string>{"ar"} : std::vector<std::string>{}) << name;
        auto dialog = skin->createDialog(name, nullptr, true, error);
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_TRUE(dialog->isModal());
        // The first dialog is still held while the second is made, so two different addresses
        // really mean two objects and not memory used again.
        EXPECT_NE(skin->createDialog(name, nullptr, false), dialog) << name;
    }
    std::map<std::string, std::string> imageButtons;
    // Looks at the direct children of the dialog's container. A push button without an image is
    // passed over, which is how the dialog can hold seven push buttons and yield six entries.
    for (const SViewRow& row : dialogs["MIDIBanksDialog"]->children[0].children) {
        if (row.word != "UIPushButton" || row.arg("image") == nullptr) continue;
        EXPECT_EQ(row.arg("offStyle"), nullptr);
        EXPECT_EQ(row.arg("onStyle"), nullptr);
        // Both arguments are dereferenced, so an image button's row has to state its tag and its
        // text, even when the text is empty. The tag is the key: two buttons with one tag would
        // leave a single entry.
        imageButtons[*row.arg("tag")] = *row.arg("text");
    }
    EXPECT_EQ(imageButtons,
              (std::map<std::string, std::string>{
                  {"MBBU", ""}, {"MBBD", "Down"}, {"MBDB", ""}, {"MBPU", ""}, {"MBPD", ""}, {"MBDP", ""}}));
}

// The keyboard dialog's keys fill the places its layout gives them: each white key meets the
// next, and a black key stands over the meeting of its two neighbours, above their lower part.
TEST_F(MrvIPadBlueAUTest, TheKeyboardDialogsKeysFillTheirOctave) {
    Build();
    std::string error;
    auto dialog = skin->createDialog("KeyboardDialog", nullptr, true, error);
    ASSERT_NE(dialog, nullptr) << error;
    UIPianoView* piano = nullptr;
    Walk(*dialog, [&](UIView& v) {
        if (auto* found = dynamic_cast<UIPianoView*>(&v)) piano = found;
    });
    ASSERT_NE(piano, nullptr);
    // The preset's keyboard mapping set to the piano layout, as the controller pushes it.
    piano->setControlTag(piano->getControlTags()[UIPianoView::kPresetMapping]);
    piano->setControlValue(1);
    ASSERT_EQ(piano->getKeyboardMappingType(), 1);
    // Comes after the mapping has been set, so that the rectangles read below belong to the piano
    // layout.
    piano->calculateNoteRects();
    const int whites[] = {48, 50, 52, 53, 55, 57, 59, 60};
    // Stops one short of the end, because 60 serves just as the right neighbour of 59. The edges
    // are compared exactly: neither a gap nor an overlap passes.
    for (size_t i = 0; i + 1 < std::size(whites); ++i) {
        const CGRect key = piano->getNoteRect(whites[i]), next = piano->getNoteRect(whites[i + 1]);
        EXPECT_EQ(CGRectGetMaxX(key), next.origin.x) << whites[i];
    }
    for (int black : {49, 51, 54, 56, 58}) {
        // The note below each of these black keys is white, for example 53 below 54. Its right
        // edge is the meeting line, and the black key has to start before that edge and end after
        // it.
        const CGRect key = piano->getNoteRect(black), left = piano->getNoteRect(black - 1);
        EXPECT_LT(key.origin.x, CGRectGetMaxX(left)) << black;
        EXPECT_GT(CGRectGetMaxX(key), CGRectGetMaxX(left)) << black;
    }
}

TEST_F(MrvIPadBlueAUTest, EveryTagTheSkinBindsResolves) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueAURows, error)) << error;
    // A std::function, because the lambda calls itself for the child rows. Dialog rows are not
    // skipped, so the tags bound in the dialogs are checked too.
    std::function<void(const std::vector<SViewRow>&)> check = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            for (const char* key : {"tag", "tags"}) {
                const std::string* value = row.arg(key);
                if (value == nullptr) continue;
                std::string tag;
                // Runs one step past the last character, so that the end of the text closes the
                // last tag just as a comma does. For "o1ct,-" it checks o1ct at the comma, and at
                // the end it passes over the dash, which stands for no parameter. The size test
                // comes first and keeps the index in range.
                for (size_t i = 0; i <= value->size(); ++i) {
                    if (i < value->size() && (*value)[i] != ',') {
                        tag += (*value)[i];
                        continue;
                    }
                    if (!tag.empty() && tag != "-") {
                        EXPECT_GE(Index(tag.c_str()), 0) << tag << " at " << row.where();
                    }
                    tag.clear();
                }
            }
            check(row.children);
        }
    };
    check(rows.Rows());
}

TEST_F(MrvIPadBlueAUTest, SharedParametersHaveTwoEditorsThatShowEachOthersChanges) {
    Build();
    for (const char* tag : {"o1ct", "o2ct", "lfbd", "lfsh", "lfam", "phcf", "phsp", "phfb", "eq0t", "eq0f", "eq5f",
                            "eq4g", "chdl", "chfb", "cmkn", "cmth", "cmrt"}) {
        SCOPED_TRACE(tag);
        // A copy, because the swap below changes the order and the controller's own list must keep
        // its order.
        std::vector<UIView*> editors = controller->lists[Index(tag)].editors();
        ASSERT_EQ(editors.size(), 2u);
        // The control of the one parameter changes; the view of several shows it.
        auto* single = dynamic_cast<UIBaseControl*>(editors[0]);
        // Makes sure that editors[0] is the control with one tag, whichever of the two was
        // registered first. Setting a value on the view of several parameters would leave open
        // which of them is meant.
        if (single->getControlTags().size() > 1) {
            std::swap(editors[0], editors[1]);
            single = dynamic_cast<UIBaseControl*>(editors[0]);
        }
        const int before = editors[1]->redrawCount();
        // Picks a value that differs from the present one in either case: 0.9 becomes 0.25, and
        // 0.5 becomes 0.75. Setting the same value again might cause no redraw.
        single->setControlValue(single->getControlValue() > 0.5f ? 0.25f : 0.75f);
        // The test reports the change to the controller itself, and the controller passes it on to
        // the other editor. The redraw count shows that it arrived there.
        controller->onControlValueChanged(single);
        EXPECT_GT(editors[1]->redrawCount(), before);
    }
    const std::vector<UIView*>& octave = controller->lists[Index("o1ct")].editors();
    std::set<std::string> classes = {octave[0]->className(), octave[1]->className()};
    EXPECT_EQ(classes, (std::set<std::string>{"UIOctaveDropdown", "UISemitoneDropdown"}));
}

TEST_F(MrvIPadBlueAUTest, LampsAreLitAtBypassZeroAndEnvelopeSwitchesAtOne) {
    Build();
    struct Case {
        const char* tag;
        float offValue, onValue;
    };
    // The on value is the parameter's value at which the button is lit. Most rows ending in bp are
    // lit at 0, but rvbp goes the other way and is lit at 1, like the two envelope switches.
    for (const Case& c : std::vector<Case>{{"o1bp", 1, 0},
                                           {"o2bp", 1, 0},
                                           {"f1bp", 1, 0},
                                           {"f2bp", 1, 0},
                                           {"e1os", 0, 1},
                                           {"e2os", 0, 1},
                                           {"fxbp", 1, 0},
                                           {"rvbp", 0, 1}}) {
        SCOPED_TRACE(c.tag);
        UITwoStateButton* button = nullptr;
        for (UIBaseControl* control : ControlsOf(*root, Index(c.tag))) {
            if (auto* b = dynamic_cast<UITwoStateButton*>(control)) button = b;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getOffValue(), c.offValue);
        EXPECT_EQ(button->getOnValue(), c.onValue);
    }
    // With its strip a lamp draws its lit frame while the bypass is 0.
    UIBaseControl* lamp = nullptr;
    for (UIBaseControl* control : ControlsOf(*root, Index("o1bp"))) {
        if (dynamic_cast<UITwoStateButton*>(control) != nullptr) lamp = control;
    }
    ASSERT_NE(lamp, nullptr);
    for (float value : {0.0f, 1.0f}) {
        lamp->setControlValue(value);
        // Drawn before the frame is asked for, so that the answer belongs to the value just set: 0
        // gives frame 1, the lit one, and 1 gives frame 0.
        uitest::Render(*lamp, 1.0);
        EXPECT_EQ(lamp->inspectedImageFrame(), value == 0.0f ? 1 : 0);
    }
}

TEST_F(MrvIPadBlueAUTest, MatrixRowsBindTheirTwoSlotsAndNoSecondSource) {
    Build();
    UIMultiview* matrix = Tabs("_multiViewMVMATRIX");
    ASSERT_NE(matrix, nullptr);
    const auto& pages = matrix->getChildViews();
    ASSERT_EQ(pages.size(), 3u);
    // Row k's first slot is the letter 2(k - 1) after C, its second slot the next.
    for (int row = 1; row <= 12; ++row) {
        SCOPED_TRACE(row);
        // Four rows stand on a page. Row 7 is on page 6 / 4 = 1 as section 6 % 4 = 2, and its
        // slots are 'C' + 12 = O and then P. Row 12 ends the range with Y and Z.
        const auto& sections = pages[static_cast<size_t>((row - 1) / 4)]->subviews();
        ASSERT_EQ(sections.size(), 4u);
        UIView& section = *sections[static_cast<size_t>((row - 1) % 4)];
        const char a = static_cast<char>('C' + 2 * (row - 1)), b = static_cast<char>(a + 1);
        std::set<int> bound, expected;
        Walk(section, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && !dynamic_cast<UILabelControl*>(&v)) bound.insert(control->getControlTag());
        });
        // Eight tags: MMS and MMX for the first slot alone, and MMP, MMA and MMT for both. The
        // sets are compared whole, so a control in the section bound to anything else fails.
        for (const std::string& tag :
             {std::string("MMS") + a, std::string("MMX") + a, std::string("MMA") + a, std::string("MMP") + a,
              std::string("MMP") + b, std::string("MMA") + b, std::string("MMT") + a, std::string("MMT") + b}) {
            expected.insert(Index(tag.c_str()));
        }
        EXPECT_EQ(bound, expected);
        EXPECT_EQ(section.frame().size.width, row % 4 == 0 ? 250 : 240);
    }
    // The second slots of the last row, Z, and of the first, D, looked for in the whole tree and
    // not just in their sections. The tags must exist in the preset, since an index of -1 would
    // find the page buttons.
    for (const char* unbound : {"MMSZ", "MMXZ", "MMSD", "MMXD"}) {
        EXPECT_TRUE(ControlsOf(*root, Index(unbound)).empty()) << unbound;
    }
}

TEST_F(MrvIPadBlueAUTest, TheFirstInsertSlotChoosesTheEffectPage) {
    struct Case {
        float effect;
        int page;
        const char* title;
    };
    for (const Case& c : std::vector<Case>{{10, 10, "REVERB"}, {1, 1, "DISTORTION"}, {0, 0, nullptr}}) {
        SCOPED_TRACE(c.page);
        root.reset();
        // Set before Build(), so that the new views start from this effect. The old root is let go
        // first, and each case gets a tree of its own.
        preset->SetParameterFloatValue(Index("i1"), c.effect, false);
        Build();
        UIMultiview* effects = Tabs("_multiViewEffects");
        ASSERT_NE(effects, nullptr);
        EXPECT_EQ(effects->getSelectedIndex(), c.page);
        const auto& page = effects->getChildViews()[static_cast<size_t>(c.page)];
        // The page for an empty slot has no subviews, so the case ends before front(), which needs
        // at least one.
        if (c.title == nullptr) {
            EXPECT_TRUE(page->subviews().empty());
            continue;
        }
        auto* title = dynamic_cast<UILabelControl*>(page->subviews().front().get());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), c.title);
    }
}

TEST_F(MrvIPadBlueAUTest, AMalformedRowIsRefusedWithItsFileAndLine) {
    std::string text = kMrvIPadBlueAURows;
    const std::string row = "    use knob at=274,180 tag=o1a1";
    // Searches for the row's exact text, indentation included. When this row changes in the skin,
    // the string here has to change with it, or the next assertion stops the test.
    const size_t at = text.find(row);
    ASSERT_NE(at, std::string::npos);
    // Line numbers start at 1, so the newlines before the row are counted and one is added. The
    // replacement holds no newline and leaves that number valid.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    // The frame has three numbers where the other control rows give four, and this is what the
    // builder has to refuse.
    text.replace(at, row.size(), "    UIKnobControl 274,180,42 image=2_knob_big tag=o1a1");
    UIView holder(CGRectMake(0, 0, 1024, 335));
    UIViewBuilder builder(controller.get());
    std::string error;
    (void)SkinClassNames();  // the palette it includes is registered with the skins
    EXPECT_FALSE(builder.buildText(text, "skins/MrvIPadBlueAU.rows", holder, error));
    // The page is a block used twice: the error names the row and where the block was used.
    EXPECT_EQ(
        error.rfind("skins/MrvIPadBlueAU.rows: line " + std::to_string(line) + " (block oscPage used at line ", 0), 0u)
        << error;
    EXPECT_NE(error.find("malformed frame"), std::string::npos) << error;
    // A refused text leaves nothing behind in the holder, although rows before the bad one were
    // well formed.
    EXPECT_TRUE(holder.subviews().empty());
}

TEST_F(MrvIPadBlueAUTest, TheProbeBuildsAndRendersTheWholeSkin) {
    // Declared before the probe, so it is destroyed after it, and the folder the probe writes into
    // exists for as long as the probe does.
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    // The order matters: the skin has to be shown before its waiting work is run, and the picture
    // is written last. The 2 is the scale, hence the 2048 by 670 pixels below.
    for (const char* command : {"skin MrvIPadBlueAU 2", "drain", "png skin.png"}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("skin.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2048);
    EXPECT_EQ(picture->height(), 670);
    EXPECT_FALSE(probe.RunCommand("skin MrvIPadNoSuchSkin", out, error));
    EXPECT_EQ(error, "no skin class \"MrvIPadNoSuchSkin\"");
}

// A later skin states what it shares with this one as a difference: its blocks included, one
// block of its own in their place, a page moved and renamed.
TEST_F(MrvIPadBlueAUTest, ALaterSkinIncludesTheBlocksOfThisOne) {
    ASSERT_FALSE(SkinClassNames().empty());
    // This skin's registries stand in the controller; the later skin registers its family's
    // palette again over them.
    Build();
    // The new knob replaces the included one, even inside oscPage, which this text does not
    // repeat. The rename turns tags such as o1vl into o2vl and MMAA into MMAB, and sub=2 fills the
    // $sub that the block needs.
    const std::string later =
        "include MrvIPadBlueAU\n"
        "use bluePalette\n"
        "define knob\n"
        "  UIKnobControl 0,0,32,32 image=white303_32 tag=$tag\n"
        "UIFrame 0,0,480,270 image=2_bg_au1 style=Dialog totalWidth=480 totalHeight=270\n"
        "  UIMultiview 10,10,454,250 id=mvOsc name=_multiViewOsc swipe=NO\n"
        "    use oscPage at=0,5 rename=o1:o2,MMAA:MMAB sub=2\n";
    UIView holder(CGRectMake(0, 0, 480, 270));
    UIViewBuilder builder(controller.get());
    std::string error;
    ASSERT_TRUE(builder.buildText(later, "later.rows", holder, error)) << error;
    // Registering the palette again replaces entries under their names, so the number of styles
    // stays 59.
    EXPECT_EQ(controller->registry["style"].size(), 59u);
    UIMultiview* tabs = Tabs("_multiViewOsc");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getChildViews().size(), 1u);
    UIView& page = *tabs->getChildViews()[0];
    EXPECT_EQ(page.frame().origin.y, 5.0);
    // The page's knobs are the later skin's smaller ones, bound to the second oscillator.
    std::vector<UIBaseControl*> volume = ControlsOf(page, Index("o2vl"));
    ASSERT_EQ(volume.size(), 1u);
    // A knob made directly with the same 32 by 32 rectangle serves as the measure, so the test
    // need not assume that a control's bounds equal the rectangle given to it.
    const auto knob = UIBaseView::Create<UIKnobControl>(CGRectMake(0, 0, 32, 32), nullptr, nullptr, "o2vl",
                                                        controller.get(), "", false, 64.0f);
    EXPECT_TRUE(CGRectEqualToRect(volume[0]->bounds(), knob->bounds()));
    EXPECT_TRUE(ControlsOf(page, Index("o1vl")).empty());
    EXPECT_EQ(ControlsOf(page, Index("MMAB")).size(), 1u);

    struct Case {
        std::string text, error;
    };
    for (const Case& c : std::vector<Case>{
             {"include MrvIPadNothing\n", "later.rows: line 1: no rows named \"MrvIPadNothing\" to include"},
             {"include MrvIPadBlueAU\nuse bluePalette\nuse oscPage\n",
              "later.rows: line 79 (block oscPage of skins/MrvIPadBlueAU.rows used at line 3): no value for $sub"},
             {"include MrvIPadBlueAU\n  UIView 0,0,1,1\n",
              "later.rows: line 1: expected: include NAME, with no rows below it"}}) {
        UIView other(CGRectMake(0, 0, 10, 10));
        EXPECT_FALSE(builder.buildText(c.text, "later.rows", other, error));
        EXPECT_EQ(error, c.error);
    }
}

// Views pick strip frames by count: every picture the skin names is drawn by the art generator
// with the frames the skin cuts it into.
TEST(MrvIPadBlueAUArt, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueAURows, error)) << error;
    // Checking the number as well keeps the test from passing when no strip was looked at. It
    // agrees with the 56 image names that the skin registers.
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 56);
}

}  // namespace mrvipadblueautest
