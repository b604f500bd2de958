// The instrument unit's editor for 896-point iPhone views: its identity and its registrations
// exactly as named, the whole tree and its named views, the pages and those that repeat another,
// the bottom bar and the page navigation, the knob shadows, the dialogs it builds and those it
// does not, and the editor's fit rule that picks it on an iPhone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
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
#include "ui/framework/UIViewContainer.h"

// Each layout test builds the skin through one fixture, which leaves a view tree under the root
// and registries of names in the controller, then compares both with numbers and names written out
// here. Pages are reached by their index in the main multiview, so the order of the pages is
// itself part of what is checked. The tests that tap also show the tree before the first tap. A
// second fixture does not walk the tree; it runs the probe at a given size and searches the JSON
// text it returns. The table of rows declared here serves the checks of tags and art, which read
// it without building the skin.
extern const char kMrvIPhone11XRAURows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone11xrautest {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

// The helpers below search the tree afresh on each call and keep nothing, so they reflect the
// current selection. They start from the root, so a test has to call Build() before using any of
// them.
class MrvIPhone11XRAUTest : public skintest::SkinFixture<SkinController> {
protected:
    // The identity test expects the skin to report this same name, so the two must change
    // together.
    MrvIPhone11XRAUTest() : SkinFixture("MrvIPhone11XRAU") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    std::vector<UIGroupButton*> NavButtons() const {
        std::vector<UIGroupButton*> found;
        // The buttons are told apart by the multiview they drive, compared by pointer. The tree
        // holds 37 group buttons and 17 of them drive the main pages; the rest, such as the source
        // buttons on the filter pages, are left out. The result is in the order of the walk, not
        // from left to right.
        for (UIGroupButton* button : All<UIGroupButton>(*root)) {
            if (button->getMultiView() == Main()) found.push_back(button);
        }
        return found;
    }
    UIGroupButton* NavButton(const std::string& text) const {
        for (UIGroupButton* button : NavButtons()) {
            // The whole text must match, case included. With no match the result is null, and the
            // page tests dereference it to tap, so a renamed button has to be renamed there too.
            if (button->getButtonText() == text) return button;
        }
        return nullptr;
    }
    std::vector<std::string> Lit() const {
        std::vector<std::string> lit;
        for (UIGroupButton* button : NavButtons()) {
            // A button is lit while the value it shows equals the value it stands for. With page
            // 14 selected every button's control value is 14 and only "MTRX" has the button value
            // 14; with page 15 no button matches and the list stays empty. Exact float comparison
            // works because the pages are small whole numbers.
            if (button->getControlValue() == button->getButtonValue()) lit.push_back(button->getButtonText());
        }
        return lit;
    }
    // The two step buttons of the page selector, "&<" then "&>".
    std::vector<UIUpDownButton*> Steps() const {
        std::vector<UIUpDownButton*> steps;
        for (UIUpDownButton* button : All<UIUpDownButton>(*root)) {
            // The tree has four up/down buttons and only two of them carry the page command, so
            // the tag picks them out. The walk's order is what makes entry 0 the step back and
            // entry 1 the step forward.
            if (button->getControlTag() == Index("CPAG")) steps.push_back(button);
        }
        return steps;
    }
};

// The identity and the empty registry are checked before Build(), which shows that creating the
// skin registers nothing and that the names come from building it.
TEST_F(MrvIPhone11XRAUTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone11XRAU", 896, 242, {true, true, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    // The counts are exact, so one more or one fewer registration fails even though only some
    // names are spelled out below. A kind that was never registered reads as an empty list and
    // fails with size 0. The 37 images agree with the 37 strips counted in the art manifest test.
    ASSERT_EQ(controller->registry["color"].size(), 55u);
    ASSERT_EQ(controller->registry["image"].size(), 37u);
    ASSERT_EQ(controller->registry["style"].size(), 64u);
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "SkinBankColor")) << "SkinBankColor";
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "PianoKeyHighlighted")) << "PianoKeyHighlighted";
    EXPECT_TRUE(skintest::Holds(controller->registry["image"], "mrv_iphone11au_background"))
        << "mrv_iphone11au_background";
    // The styles in this layout's own order: the list box styles early, the copies at the end.
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "ListboxItem")) << "ListboxItem";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "Section2")) << "Section2";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "ButtonOffPanic New Copy New Copy"))
        << "ButtonOffPanic New Copy New Copy";

    // The last argument is the number of frames in the strip: 128 positions for a knob, 48 steps
    // for the meter, 1 for a picture drawn whole, such as the background.
    skintest::ExpectStrip(*controller, "knob_big", "knob_big.png", 128);
    skintest::ExpectStrip(*controller, "vumeter", "vumeter.png", 48);
    skintest::ExpectStrip(*controller, "btn_arp_rec", "btn_arp_rec.png", 3);
    skintest::ExpectStrip(*controller, "zoom", "zoom.png", 1);
    skintest::ExpectStrip(*controller, "mrv_iphone11au_background", "mrv_iphone11au_background.png", 1);
    skintest::ExpectColour(*controller, "LineColor", 243, 225, 220, 160);
    skintest::ExpectColour(*controller, "PianoKeyHighlighted", 255, 165, 0, 128);

    // A name is found only as written, blanks and case included; the 736-point editor's names
    // of the same styles are not registered here.
    skintest::ExpectLookups(*controller, {{"style", "osc view", true},
                                          {"style", "Osc View", false},
                                          {"style", "Parameter1", true},
                                          {"style", "Parameter1 New Copy", false},
                                          {"style", "BrowserLabel New Copy", true},
                                          {"style", "BrowserLabel", false},
                                          {"style", "ComboboxGray New Copy", true},
                                          {"style", "ComboboxGray", false},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "ButtonOffPanic New Copy", false},
                                          {"style", "LineColor", false},
                                          {"color", "LineColor", true},
                                          {"image", "mrv_iphone8pau_background", false},
                                          {"image", "Knob_big", false}});
}

// The root of 896 by 242, the 21 pages of "mvMain" with page 0 shown, and the named views.
TEST_F(MrvIPhone11XRAUTest, TheRootThePagesAndTheNamedViews) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 896, 242)));
    ASSERT_NE(Main(), nullptr);
    // The index fixes the drawing order as well as the presence: exactly two of the root's
    // children come before the main multiview.
    EXPECT_EQ(root->subviews()[2].get(), Main());
    // The pages leave 40 points free on either side, since 40 + 816 = 856 and 896 - 856 = 40. They
    // end at 68 + 134 = 202, which is where the bottom bar's frame begins.
    EXPECT_TRUE(CGRectEqualToRect(Main()->frame(), CGRectMake(40, 68, 816, 134)));
    // The other tests index the pages up to 20, so they rely on this count.
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewHeader")->getSelectedIndex(), 0);
    for (const char* name : {"_undoButton",
                             "_redoButton",
                             "_multiViewMVMAIN",
                             "_routingView",
                             "_saveButton",
                             "_volumeMeterLeft",
                             "_volumeMeterRight",
                             "_multiViewHeader",
                             "_presetNameDropdown",
                             "_cpuLabel",
                             "_voicesLabel",
                             "_tooltipParameterName",
                             "_tooltipParameterValue",
                             "_authorNameTextbox",
                             "_bankNameTextbox",
                             "_presetDescriptionTextbox",
                             "_companyNameTextbox",
                             "_instrumentTypeListbox",
                             "_attributesListbox",
                             "_stylesListbox",
                             "_multiViewMVSETTINGS"}) {
        // The names of the effects and of the distortion and EQ multiviews are not in this list;
        // the tree test looks up every name that was registered, those two included.
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The whole tree: 1003 views of their classes, and the 23 view names in creation order. The
// platform's text field and text view inside each text box are not views of the layout.
TEST_F(MrvIPhone11XRAUTest, TheTreeHoldsEveryViewOnceAndNamesItsViewsInOrder) {
    Build();
    std::map<std::string, int> byClass;
    // The call fills the map by class and returns the total, so both checks come from a single
    // walk.
    const int views = skintest::LayoutViews(*root, byClass);
    EXPECT_EQ(views, 1003);
    const std::map<std::string, int> expected = {{"UIFrame", 1},
                                                 {"UIViewContainer", 57},
                                                 {"UIMultiview", 7},
                                                 {"UILabelControl", 457},
                                                 {"UIKnobControl", 137},
                                                 {"UIDropdown", 76},
                                                 {"UITwoStateButton", 39},
                                                 {"UIGroupButton", 37},
                                                 {"UIModulationAmountKnob", 34},
                                                 {"UIModulationParameterDropdown", 24},
                                                 {"UIModulationSourceDropdown", 24},
                                                 {"UIPresetEditButton", 23},
                                                 {"UISliderControl", 16},
                                                 {"UIModulationSourceButton", 13},
                                                 {"UIInsertDropdown", 6},
                                                 {"UIADSREnvelopeView", 4},
                                                 {"UIOscWaveformDropdown", 4},
                                                 {"UITextboxControl", 4},
                                                 {"UIUpDownButton", 4},
                                                 {"UICurveView", 3},
                                                 {"UILFOWaveformDropdown", 3},
                                                 {"UIPopupDialogButton", 3},
                                                 {"UIListbox", 2},
                                                 {"UIVolumeMeter", 2},
                                                 {"UIFilterSpectrumView", 2},
                                                 {"UIOctaveDropdown", 2},
                                                 {"UIPushButton", 2},
                                                 {"UISemitoneDropdown", 2},
                                                 {"UITristateButton", 2},
                                                 {"UIArpeggiatorView", 1},
                                                 {"UIChorusSpectrumView", 1},
                                                 {"UICompressionView", 1},
                                                 {"UIDriveView", 1},
                                                 {"UIEQ2SpectrumView", 1},
                                                 {"UIEQ4SpectrumView", 1},
                                                 {"UILoFiView", 1},
                                                 {"UIPhaserSpectrumView", 1},
                                                 {"UIPresetDropdown", 1},
                                                 {"UIPresetSaveDropdown", 1},
                                                 {"UIRoutingView", 1},
                                                 {"UITreeView", 1},
                                                 {"UIVocoderAnalysisView", 1}};
    for (const auto& [cls, count] : byClass) {
        const auto it = expected.find(cls);
        // A class that is not in the table is compared with 0, so a new kind of view fails by
        // name. A class that has vanished is never visited by this loop, but it shows in the
        // total: the expected counts add up to exactly 1003, so the total falls short when one of
        // them is gone.
        EXPECT_EQ(count, it == expected.end() ? 0 : it->second) << cls;
    }
    // A view may register its name more than once while it is made; the names keep their order.
    std::vector<std::string> named = controller->named;
    // Only neighbouring repeats are folded: A, A, B becomes A, B, while A, B, A stays as it is and
    // fails the comparison. That keeps a name registered again later from passing unnoticed. The
    // work is done on a copy because the full list is still needed below.
    named.erase(std::unique(named.begin(), named.end()), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"_undoButton",
                                               "_redoButton",
                                               "_multiViewMVMAIN",
                                               "_routingView",
                                               "_multiViewEffects",
                                               "_multiViewMVDISTEQ",
                                               "_authorNameTextbox",
                                               "_bankNameTextbox",
                                               "_presetDescriptionTextbox",
                                               "_companyNameTextbox",
                                               "_instrumentTypeListbox",
                                               "_attributesListbox",
                                               "_stylesListbox",
                                               "_multiViewMVSETTINGS",
                                               "_saveButton",
                                               "_volumeMeterLeft",
                                               "_volumeMeterRight",
                                               "_multiViewHeader",
                                               "_presetNameDropdown",
                                               "_cpuLabel",
                                               "_voicesLabel",
                                               "_tooltipParameterName",
                                               "_tooltipParameterValue"}));
    for (const std::string& name : controller->named) EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
}

// Each page of "mvMain" is 816 by 134 with the style "Section2" but the two modulation envelope
// pages, and holds its own number of views, shadows included.
TEST_F(MrvIPhone11XRAUTest, ThePagesTheirStyleAndTheirViews) {
    Build();
    // The style is fetched once, after Build() has registered it, and the pages are compared with
    // this very object.
    const auto section = Look<UIStyle>("style", "Section2");
    struct Page {
        int index;
        size_t views;
    };
    // The second number counts a page's direct children only, not what lies inside them. Eighteen
    // of the 21 pages are listed; 6, 15 and 16 are not, so a change to their contents shows in the
    // tree's totals and not here.
    for (const Page& p : std::vector<Page>{{0, 14},
                                           {1, 18},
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
                                           {14, 3},
                                           {17, 3},
                                           {18, 8},
                                           {19, 6},
                                           {20, 5}}) {
        SCOPED_TRACE("page " + std::to_string(p.index));
        // The background style is read from the container type, so a page of another class stops
        // the test here instead of being dereferenced as null.
        auto* page = dynamic_cast<UIViewContainer*>(Main()->getChildViews()[p.index].get());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 816, 134)));
        // This compares pointers, so a page with a different style of the same look would fail. It
        // also works in the other direction: pages 9 and 10 fail if they are given "Section2".
        EXPECT_EQ(page->getBackgroundStyle() == section, p.index != 9 && p.index != 10);
        EXPECT_EQ(page->subviews().size(), p.views);
    }
}

// The pages that repeat another with their own module's tags, and the oscillator, envelope and
// LFO pages that make the first page's views in another order.
TEST_F(MrvIPhone11XRAUTest, RepeatedPagesBindTheirOwnModuleInTheirOwnOrder) {
    Build();
    // The index is not checked, so it must stay within the 21 pages. The reference belongs to the
    // tree of the last Build().
    auto page = [&](int index) -> UIView& { return *Main()->getChildViews()[index]; };
    auto tags = [&](int index) {
        std::vector<int> found;
        // The search covers the whole page at any depth, so a knob inside a nested container
        // counts as the page's own.
        for (UIKnobControl* knob : All<UIKnobControl>(page(index))) found.push_back(knob->getControlTag());
        std::sort(found.begin(), found.end());
        return found;
    };
    auto has = [&](int index, const char* tag) {
        const std::vector<int> found = tags(index);
        // The tag is looked up by name in each call, so the table below can name parameters and
        // does not depend on their numbers.
        return std::find(found.begin(), found.end(), Index(tag)) != found.end();
    };
    // The amount knobs of each page's own modulation slots.
    for (const auto& [index, own, other] :
         std::vector<std::tuple<int, const char*, const char*>>{{2, "MMAA", "MMAB"},
                                                                {3, "MMAB", "MMAA"},
                                                                {4, "MMA6", "MMA7"},
                                                                {4, "MMA4", "MMA5"},
                                                                {5, "MMA7", "MMA6"},
                                                                {5, "MMA5", "MMA4"},
                                                                {7, "MMA0", "MMA1"},
                                                                {8, "MMA1", "MMA0"},
                                                                {9, "MMA2", "MMA3"},
                                                                {10, "MMA3", "MMA2"},
                                                                {12, "v2fq", "v1fq"},
                                                                {13, "v3fq", "v2fq"}}) {
        // Both halves are needed. The first finds a page that lost its own parameter; the second
        // finds a page made from its neighbour whose tags were not changed, for instance page 3
        // still bound to "MMAA". Checking only for presence would let a page pass that binds both.
        EXPECT_TRUE(has(index, own)) << index << " " << own;
        EXPECT_FALSE(has(index, other)) << index << " " << other;
    }
    // Each filter page's source buttons choose the sources of its own two slots: LFO 1 or 2 for
    // the upper slot, modulation envelope 1 or 2 for the lower one.
    for (const auto& [index, lfoSlot, envSlot] : std::vector<std::tuple<int, int, int>>{{4, 6, 4}, {5, 7, 5}}) {
        // The pairs stay in the order of the walk and are not sorted, so the order in which the
        // four buttons were made is part of the check.
        std::vector<std::pair<int, float>> sources;
        for (UIGroupButton* button : All<UIGroupButton>(page(index))) {
            // Taking 735 from the tag leaves the number of the slot: a button with tag 741 belongs
            // to slot 6 and one with 739 to slot 4. Page 4 therefore gives (6, 13), (4, 17), (4,
            // 18), (6, 14) and page 5 gives the same values with slots 7 and 5. Unlike the names
            // looked up elsewhere, this number is fixed, so it has to be changed if the parameters
            // are renumbered.
            sources.push_back({button->getControlTag() - 735, button->getButtonValue()});
        }
        EXPECT_EQ(sources,
                  (std::vector<std::pair<int, float>>{{lfoSlot, 13}, {envSlot, 17}, {envSlot, 18}, {lfoSlot, 14}}))
            << index;
    }
    // The last view of each page: the second oscillator, envelope and LFO pages end elsewhere.
    auto last = [&](int index) {
        // A label is described by its text and anything else by its class name, which is why the
        // expectations below mix captions such as "Volume" with names such as
        // "UIPresetEditButton". The page must have at least one child, as back() on an empty list
        // is undefined.
        const auto* label = dynamic_cast<const UILabelControl*>(page(index).subviews().back().get());
        return label != nullptr ? label->getText() : std::string(page(index).subviews().back()->className());
    };
    // The paired pages have equal numbers of views, 60 and 60, 45 and 45, 19 and 19, 31 and 31, so
    // the counts cannot tell them apart. The last child is what shows that they were built in a
    // different order.
    EXPECT_EQ(last(2), "Drift Speed");
    EXPECT_EQ(last(3), "Sub Semi");
    EXPECT_EQ(last(4), "UIFilterSpectrumView");
    EXPECT_EQ(last(5), "UIPresetEditButton");
    EXPECT_EQ(last(7), "UIPresetEditButton");
    EXPECT_EQ(last(8), "A");
    EXPECT_EQ(last(11), "UIPresetEditButton");
    EXPECT_EQ(last(12), "Volume");
}

// The bottom bar: its page buttons left to right at x = 9 + 47 n, its first page 3 points lower
// than the second, and the thirteen sources.
TEST_F(MrvIPhone11XRAUTest, TheBottomBar) {
    Build();
    std::vector<UIGroupButton*> buttons = NavButtons();
    ASSERT_EQ(buttons.size(), 17u);
    // The tree lists the buttons in the order they were made, so they are sorted by position
    // before being matched with the tables. The count has been asserted already, which makes the
    // use of the first entry below valid.
    std::sort(buttons.begin(), buttons.end(),
              [](UIGroupButton* a, UIGroupButton* b) { return a->frame().origin.x < b->frame().origin.x; });
    const std::vector<std::string> texts = {"Main", "Arp",  "Osc1", "Osc2", "Filt1", "Filt2", "FX",   "Amp1", "Amp2",
                                            "Mod1", "Mod2", "LFO1", "LFO2", "VLFO",  "MTRX",  "DESC", "META"};
    // Position and page agree only up to "MTRX". "DESC" stands at position 15 but selects page 18,
    // and "META" at position 16 selects page 19, because pages 15 to 17 have no button.
    const std::vector<float> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19};
    // The bar has no registered name, so it is reached from a button: its parent is the bar's
    // first page and the parent of that is the bar.
    UIView* bar = buttons[0]->superview()->superview();
    ASSERT_NE(dynamic_cast<UIMultiview*>(bar), nullptr);
    // The bar ends at 202 + 30 = 232, ten points above the bottom edge of the 242-point root.
    EXPECT_TRUE(CGRectEqualToRect(bar->frame(), CGRectMake(40, 202, 816, 30)));
    EXPECT_EQ(buttons[0]->superview()->frame().origin.y, 3.0);
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->getButtonText(), texts[i]) << i;
        EXPECT_EQ(buttons[i]->getButtonValue(), values[i]) << i;
        // The last button, with i = 16, must therefore stand at 9 + 752 = 761.
        EXPECT_EQ(buttons[i]->frame().origin.x, 9.0 + 47.0 * i) << i;
    }
    EXPECT_EQ(Lit(), std::vector<std::string>{"Main"});
    // The plain cast relies on the assertion above, which has already shown that the bar is a
    // multiview.
    const auto& pages = static_cast<UIMultiview*>(bar)->getChildViews();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1]->frame().origin.y, 0.0);
    // Thirteen is also the number of modulation source buttons in the whole tree.
    EXPECT_EQ(pages[1]->subviews().size(), 13u);
}

// The step buttons wrap over the 21 pages; "MTRX" shows 14 and the extra matrix pages and the
// settings light no button.
TEST_F(MrvIPhone11XRAUTest, PageSelectionByButtonsAndSteps) {
    Build();
    Show();
    const std::vector<UIUpDownButton*> steps = Steps();
    // Both entries are used by index below, so a missing step button has to end the test here.
    ASSERT_EQ(steps.size(), 2u);
    ASSERT_NE(NavButton("MTRX"), nullptr);
    TapView(*NavButton("MTRX"));
    EXPECT_EQ(Main()->getSelectedIndex(), 14);
    EXPECT_EQ(Lit(), std::vector<std::string>{"MTRX"});
    // These three pages fall in the gap between the button values 14 and 18. Stepping forward
    // moves the selection each time while no button's value matches it.
    for (int page : {15, 16, 17}) {
        TapView(*steps[1]);
        EXPECT_EQ(Main()->getSelectedIndex(), page);
        EXPECT_TRUE(Lit().empty()) << page;
    }
    // The fourth step goes from 17 to 18, the next page that has a button.
    TapView(*steps[1]);
    EXPECT_EQ(Lit(), std::vector<std::string>{"DESC"});
    // A jump by button followed by a step shows that both kinds of control work on the same
    // selection: the step goes on from 19 and not from the last page reached by stepping.
    TapView(*NavButton("META"));
    EXPECT_EQ(Main()->getSelectedIndex(), 19);
    TapView(*steps[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    EXPECT_TRUE(Lit().empty());
    // Page 20 is the last, so the step forward comes round to 0, and the step back that follows
    // goes from 0 to 20.
    TapView(*steps[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(Lit(), std::vector<std::string>{"Main"});
    TapView(*steps[0]);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
}

// Every large or volume knob comes right after its shadow in the same parent, and no other knob
// has one. A knob's view is twice its rectangle, about the same centre.
TEST_F(MrvIPhone11XRAUTest, EveryLargeAndVolumeKnobStandsOnItsShadow) {
    Build();
    int shadowed = 0;
    // A shadow is a sibling that comes just before its knob, so the walk looks at each view's list
    // of children and not at single views.
    Walk(*root, [&](UIView& view) {
        const auto& children = view.subviews();
        for (size_t i = 0; i < children.size(); ++i) {
            const UIView& knob = *children[i];
            const std::string cls = knob.className();
            // Class names are compared exactly, since the two kinds follow different rules: at 30
            // points only a plain knob has a shadow.
            if (cls != "UIKnobControl" && cls != "UIModulationAmountKnob") continue;
            const double side = knob.frame().size.width / 2;
            // The view is twice the knob's rectangle, so half of its width is the side. A 70-point
            // view gives side 35 and an inset of 17, with 17.5 rounded down; a 60-point view gives
            // side 30 and inset 15. Without the rounding the large knobs' shadows would be
            // expected half a point off.
            const double inset = std::floor(side / 2);
            const CGRect at = CGRectMake(knob.frame().origin.x + inset, knob.frame().origin.y + inset, side, side);
            // The first child has nothing before it, and the guard keeps i - 1 from wrapping
            // round.
            auto* shadow = i > 0 ? dynamic_cast<const UILabelControl*>(children[i - 1].get()) : nullptr;
            // An ordinary caption may also stand just before a knob, so a label counts as a shadow
            // only if it has a background image and is partly transparent.
            const bool hasShadow =
                shadow != nullptr && shadow->alpha() < 1.0 && shadow->getBackgroundImage() != nullptr;
            const bool large = side == 35, small = side == 30 && cls == "UIKnobControl";
            // The comparison fails in both directions: for a large or volume knob with no shadow
            // and for any other knob that has one.
            EXPECT_EQ(hasShadow, large || small) << cls << " at " << at.origin.x << "," << at.origin.y;
            if (!hasShadow) continue;
            ++shadowed;
            // For a large knob whose view starts at (100, 50) the rectangle starts at (117, 67),
            // so the shadow is expected at (107, 60) with a size of 50 by 58.
            const CGRect expected = large ? CGRectMake(at.origin.x - 10, at.origin.y - 7, 50, 58)
                                          : CGRectMake(at.origin.x - 16, at.origin.y - 5, 57, 52);
            EXPECT_TRUE(CGRectEqualToRect(shadow->frame(), expected))
                << cls << " at " << at.origin.x << "," << at.origin.y;
            EXPECT_DOUBLE_EQ(shadow->alpha(), large ? 0.66 : 0.33);
        }
    });
    // The total keeps the walk from passing by finding nothing. The 134 and 3 plain knobs make up
    // all 137 in the tree, so every plain knob has a shadow, while 24 of the 34 amount knobs have
    // none.
    EXPECT_EQ(shadowed, 147);  // 134 knobs and 10 amount knobs of 35 points, the 3 header knobs
}

// The four dialogs, built anew each time; a name it does not build, or one that differs in
// case or blanks, gives nothing.
TEST_F(MrvIPhone11XRAUTest, TheFourDialogsAndNoOther) {
    Build();
    // Each row gives the dialog's name, its frame, the number of its direct children and the views
    // it must name. The list at the end holds names that must be refused, among them one with a
    // trailing blank and the empty one.
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 242),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"ArpDialog", CGRectMake(0, 0, 816, 242), 1, {}},
                   {"AboutDialog", CGRectMake(0, 0, 816, 240), 2, {"_newsListbox", "_helpButton", "_creditsLabel"}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 816, 240),
                    1,
                    {"_multiViewPopupBrowser", "_instrumentTypeFilterListbox", "_attributeFilterListbox",
                     "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetSearchTextbox", "_presetsListbox"}}},
                  {"arpdialog", "ARPDIALOG", "AboutDialog ", "SettingsDialog", ""});
    std::string error;
    // The arpeggiator dialog's grid, and the browser's last column, the authors.
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_EQ(arp->subviews().size(), 1u);
    EXPECT_STREQ(arp->subviews()[0]->className(), "UIArpeggiatorView");
    auto browser = skin->createDialog("BrowserDialog", nullptr, false, error);
    auto* page =
        dynamic_cast<UIMultiview*>(browser->getViewWithName("_multiViewPopupBrowser").get())->getChildViews()[0].get();
    EXPECT_EQ(page->subviews().size(), 16u);
    // Comparing the pointers ties the name to the position: the authors' list must be the very
    // last child, not merely present somewhere.
    EXPECT_EQ(page->subviews().back().get(), browser->getViewWithName("_authorNameFilterListbox").get());
    auto about = skin->createDialog("AboutDialog", nullptr, false, error);
    auto* credits = dynamic_cast<UIMultilineLabel*>(about->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    // The lines are read by index up to 14 below, so a shorter text has to stop the test here.
    ASSERT_EQ(credits->lines().size(), 36u);
    // The indexes count from 0, so 1 is the second line. Empty lines keep an entry of their own;
    // if they were dropped, every later index would shift.
    for (size_t empty : {1u, 4u, 8u, 13u}) EXPECT_EQ(credits->lines()[empty], "") << empty;
    EXPECT_EQ(credits->lines()[0], "Mirovel iOS v1.3");
    // The blank at the end belongs to the expected text.
    EXPECT_EQ(credits->lines()[14], "Factory Presets: ");
    for (const auto& [name, title] :
         std::vector<std::pair<const char*, const char*>>{{"FileDialog", "Save Preset"},
                                                          {"ArpDialog", "Arpeggiator/Sequencer"},
                                                          {"AboutDialog", "About Mirovel v1.3"},
                                                          {"BrowserDialog", "Preset Library"}}) {
        // The result is kept as a shared pointer, so the dialog outlives the call that made it. A
        // dialog that was not built and one of another class both give null and stop at the next
        // line.
        auto dialog = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog(name, nullptr, false, error));
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->getDialogTitle(), title);
    }
}

// Neither check needs the tree, so there is no Build() here. Requiring more than 0 resolved tags
// keeps the first check from passing on a table in which no tag was found.
TEST_F(MrvIPhone11XRAUTest, EveryTagResolvesAndEveryStripIsInTheArtManifest) {
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPhone11XRAURows, *preset), 0);
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhone11XRAURows), 37);
}

// The size given to the probe must match the root's frame, 896 by 242.
TEST_F(MrvIPhone11XRAUTest, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone11XRAU", 896, 242);
}

// On an iPhone the fit rule picks it, the fifth of the list, from nine tenths of its size.
class MrvIPhone11XRAUEditor : public skintest::IPhoneEditorTest {};

// Nine tenths of 896 by 242 is 806.4 by 217.8, and the cases put the limit at the whole points
// below, 806 and 217. One point less in either direction is enough to refuse the skin, as 805 by
// 217 and 806 by 216 show, while extra height, as in 896 by 300, does no harm.
TEST_F(MrvIPhone11XRAUEditor, TheFitRulePicksItFromNineTenthsOfItsSize) {
    for (const skintest::SFitCase& c : std::vector<skintest::SFitCase>{
             {896, 242, true}, {806, 217, true}, {805, 217, false}, {806, 216, false}, {896, 300, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = skintest::ProbeEditorTree(c.width, c.height, 896, 414);
        // The index counts from 0, so the fifth skin is 4. Comparing the search result with the
        // expected flag covers both outcomes: a refused size must not report this skin.
        EXPECT_EQ(json.find("\"skin\": {\"name\": \"MrvIPhone11XRAU\", \"index\": 4") != std::string::npos, c.picked);
        if (c.picked) {
            // A view's name in the output shows that the tree was built too, and not only that the
            // skin was chosen. For a refused size nothing is claimed about the tree.
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

// A tap into the about button's area near the top left corner opens the about dialog at (41, 1).
TEST_F(MrvIPhone11XRAUEditor, TheAboutAreaOpensTheAboutDialogBesideTheCorner) {
    // The commands run in the order given: the tap, then a tick of time, then the emptying of the
    // queue, and the tree is read after that. The expected size is that of the "AboutDialog" row
    // above, 816 by 240; placed at (41, 1) it ends at (857, 241), just inside the editor.
    const std::string json = skintest::ProbeEditorTree(896, 242, 896, 414, {"tap 60 30", "tick 1", "drain"});
    EXPECT_NE(json.find("{\"class\": \"UIDialogContainer\", \"name\": null, \"frame\": [41, 1, 816, 240]"),
              std::string::npos);
}

}  // namespace mrviphone11xrautest
