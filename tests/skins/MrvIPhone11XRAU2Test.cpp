// The instrument unit's editor for 896 by 354 point iPhone views: its identity and its
// registrations exactly as named, the root with its pages, header and the two strips under the
// pages, the pages' own sizes and spread rows, the dialogs, and the fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/framework/UIVolumeMeter.h"
#include "ui/views/UIModulationAmountKnob.h"

extern const char kMrvIPhone11XRAU2Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone11xrau2test {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

class MrvIPhone11XRAU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone11XRAU2Test() : SkinFixture("MrvIPhone11XRAU2") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIView& Page(int index) const { return *Main()->getChildViews()[static_cast<size_t>(index)]; }
    // The frame of the first view of a class on a page with a tag, or of a label with a text.
    static CGRect FrameOf(UIView& parent, const std::string& cls, const std::string& text) {
        CGRect found = CGRectMake(-1, -1, -1, -1);
        bool done = false;
        Walk(parent, [&](UIView& v) {
            if (done || &v == &parent || v.className() != cls) return;
            const auto* label = dynamic_cast<const UILabelControl*>(&v);
            if (!text.empty() && (label == nullptr || label->getText() != text)) return;
            found = v.frame();
            done = true;
        });
        return found;
    }
};

TEST_F(MrvIPhone11XRAU2Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone11XRAU2", 896, 354, {true, true, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(controller->registry["color"].size(), 55u);
    ASSERT_EQ(controller->registry["image"].size(), 37u);
    ASSERT_EQ(controller->registry["style"].size(), 64u);
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "SkinBankColor")) << "SkinBankColor";
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "PianoKeyHighlighted")) << "PianoKeyHighlighted";
    EXPECT_TRUE(skintest::Holds(controller->registry["image"], "btnfree")) << "btnfree";
    EXPECT_TRUE(skintest::Holds(controller->registry["image"], "mrv_iphone11au2_background"))
        << "mrv_iphone11au2_background";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "Section2")) << "Section2";
    EXPECT_TRUE(skintest::Holds(controller->registry["style"], "ButtonOffPanic New Copy New Copy New Copy"))
        << "ButtonOffPanic New Copy New Copy New Copy";

    skintest::ExpectStrip(*controller, "vumeter", "vumeter.png", 48);
    skintest::ExpectStrip(*controller, "knob_vol", "knob_vol.png", 128);
    skintest::ExpectStrip(*controller, "btn_arp_rec", "btn_arp_rec.png", 3);
    skintest::ExpectStrip(*controller, "mrv_iphone11au2_background", "mrv_iphone11au2_background.png", 1);
    skintest::ExpectColour(*controller, "LineColor", 243, 225, 220, 160);
    skintest::ExpectColour(*controller, "DialogBackColor", 207, 204, 197, 255);
    const auto section = Look<UIStyle>("style", "Section2");
    ASSERT_NE(section, nullptr);

    // Names only as written; the short form's background and panic style are not registered.
    skintest::ExpectLookups(*controller, {{"style", "ButtonOffPanic New Copy New Copy New Copy", true},
                                          {"style", "ButtonOffPanic New Copy New Copy", false},
                                          {"style", "ButtonOffPanic", false},
                                          {"style", "Parameter1", true},
                                          {"style", "Parameter1 New Copy", false},
                                          {"image", "mrv_iphone11au_background", false},
                                          {"color", "Section2", false}});
}

// The root of 896 by 354: undo, redo, then "mvMain" as its third child with 21 pages of 816 by
// 150, then the header, the two strips and the page stepper: 26 children.
TEST_F(MrvIPhone11XRAU2Test, TheRootAndItsChildrenInOrder) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 896, 354)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 26u);
    EXPECT_EQ(children[0].get(), controller->getViewWithName("_undoButton").get());
    EXPECT_EQ(children[1].get(), controller->getViewWithName("_redoButton").get());
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(children[2].get(), Main());
    EXPECT_TRUE(CGRectEqualToRect(Main()->frame(), CGRectMake(40, 68, 816, 150)));
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(children[3].get(), controller->getViewWithName("_saveButton").get());
    // The source strip at y 255 comes before the page bar at y 223; the stepper ends the list.
    EXPECT_TRUE(CGRectEqualToRect(children[21]->frame(), CGRectMake(40, 255, 816, 30)));
    EXPECT_EQ(children[21]->subviews().size(), 13u);
    EXPECT_TRUE(CGRectEqualToRect(children[22]->frame(), CGRectMake(40, 223, 816, 30)));
    EXPECT_EQ(children[22]->subviews().size(), 17u);
    EXPECT_STREQ(children[25]->className(), "UIUpDownButton");
    for (const char* name :
         {"_multiViewHeader", "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName",
          "_tooltipParameterValue", "_volumeMeterLeft", "_volumeMeterRight", "_routingView", "_authorNameTextbox",
          "_bankNameTextbox", "_presetDescriptionTextbox", "_companyNameTextbox", "_instrumentTypeListbox",
          "_attributesListbox", "_stylesListbox", "_multiViewMVSETTINGS", "_multiViewEffects"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

// The whole tree: 1002 views; the short form's bar that swipes becomes two plain strips.
TEST_F(MrvIPhone11XRAU2Test, TheTreeHoldsEveryViewOnce) {
    Build();
    std::map<std::string, int> byClass;
    const int views = skintest::LayoutViews(*root, byClass);
    EXPECT_EQ(views, 1002);
    EXPECT_EQ(byClass["UIMultiview"], 6);
    EXPECT_EQ(byClass["UIViewContainer"], 57);
    EXPECT_EQ(byClass["UILabelControl"], 457);
    EXPECT_EQ(byClass["UIKnobControl"], 137);
    EXPECT_EQ(byClass["UIModulationSourceButton"], 13);
    EXPECT_EQ(byClass["UIGroupButton"], 37);
}

// Every page of "mvMain" is 816 by 150 with the style "Section2" and holds its own number of
// views, shadows included.
TEST_F(MrvIPhone11XRAU2Test, ThePagesTheirSizeStyleAndViews) {
    Build();
    const auto section = Look<UIStyle>("style", "Section2");
    const std::vector<size_t> views = {14, 18, 60, 60, 45, 45, 7, 19, 19, 19, 19, 31, 31, 31, 3, 3, 3, 3, 8, 6, 5};
    for (int index = 0; index < 21; ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        auto* page = dynamic_cast<UIViewContainer*>(&Page(index));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 816, 150)));
        EXPECT_EQ(page->getBackgroundStyle(), section);
        EXPECT_EQ(page->subviews().size(), views[static_cast<size_t>(index)]);
    }
}

// The short form's rows spread over the taller pages: most lower rows 10 points down, some 5,
// 11 or 20, a few left where they were, and the displays taller.
TEST_F(MrvIPhone11XRAU2Test, TheLowerRowsSpreadAndTheDisplaysGrow) {
    Build();
    struct Case {
        int page;
        const char* cls;
        const char* text;
        CGRect frame;
    };
    for (const Case& c : std::vector<Case>{{0, "UIRoutingView", "", CGRectMake(166, 4, 500, 140)},
                                           {0, "UITwoStateButton", "", CGRectMake(707, 88, 59, 26)},
                                           {0, "UITristateButton", "", CGRectMake(707, 120, 59, 26)},
                                           {0, "UILabelControl", "Glide", CGRectMake(95, 123, 62, 17)},
                                           {1, "UIArpeggiatorView", "", CGRectMake(246, 11, 528, 130)},
                                           {1, "UILabelControl", "Base Time", CGRectMake(100, 124, 85, 17)},
                                           {2, "UITwoStateButton", "", CGRectMake(45, 54, 58, 23)},
                                           {2, "UILabelControl", "Sub Phase", CGRectMake(660, 79, 64, 17)},
                                           {2, "UILabelControl", "Drift Speed", CGRectMake(440, 124, 78, 17)},
                                           {4, "UIFilterSpectrumView", "", CGRectMake(106, 14, 300, 120)},
                                           {4, "UILabelControl", "Mod Env", CGRectMake(662, 123, 70, 17)},
                                           {5, "UIFilterSpectrumView", "", CGRectMake(106, 14, 300, 120)},
                                           {6, "UIMultiview", "", CGRectMake(127, 5, 600, 134)},
                                           {7, "UIADSREnvelopeView", "", CGRectMake(87, 13, 380, 120)},
                                           {10, "UILabelControl", "Velocity", CGRectMake(497, 123, 72, 17)},
                                           {12, "UILFOWaveformDropdown", "", CGRectMake(87, 13, 380, 120)},
                                           {13, "UILabelControl", "Release", CGRectMake(636, 123, 59, 17)},
                                           {17, "UIViewContainer", "", CGRectMake(8, 4, 260, 136)},
                                           {18, "UITextboxControl", "", CGRectMake(99, 12, 150, 25)},
                                           {18, "UILabelControl", "Company", CGRectMake(21, 110, 81, 20)},
                                           {19, "UITreeView", "", CGRectMake(15, 31, 250, 110)},
                                           {19, "UILabelControl", "Styles", CGRectMake(553, 8, 130, 18)},
                                           {20, "UIMultiview", "", CGRectMake(160, 4, 610, 126)}}) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " " + c.cls + " " + c.text);
        EXPECT_TRUE(CGRectEqualToRect(FrameOf(Page(c.page), c.cls, c.text), c.frame));
    }
    // The switches of the filter and LFO pages stand on their shadows, 5 and 10 points lower.
    for (const auto& [page, top, bottom] : std::vector<std::tuple<int, double, double>>{{4, 67, 105}, {11, 68, 106}}) {
        std::vector<double> ys;
        for (UITwoStateButton* button : All<UITwoStateButton>(Page(page))) {
            if (button->frame().size.width == 58) ys.push_back(button->frame().origin.y);
        }
        EXPECT_EQ(ys, (std::vector<double>{top, bottom})) << page;
    }
    // The six insert slots, 23 points apart from y 4.
    const auto slots = All<UIInsertDropdown>(Page(6));
    ASSERT_EQ(slots.size(), 6u);
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_TRUE(CGRectEqualToRect(slots[i]->frame(), CGRectMake(8, 4 + 23.0 * i, 100, 20))) << i;
    }
}

// The second filter's page binds slot 7's amount and source and slot 5's, as the first binds
// slots 6 and 4.
TEST_F(MrvIPhone11XRAU2Test, EachFilterPageBindsItsOwnModulationSlots) {
    Build();
    struct Slots {
        int page;
        const char *lfoAmount, *lfoSource, *envAmount, *envSource;
    };
    for (const Slots& s :
         std::vector<Slots>{{4, "MMA6", "MMS6", "MMA4", "MMS4"}, {5, "MMA7", "MMS7", "MMA5", "MMS5"}}) {
        std::vector<int> amounts;
        for (UIModulationAmountKnob* knob : All<UIModulationAmountKnob>(Page(s.page)))
            amounts.push_back(knob->getControlTag());
        EXPECT_EQ(amounts, (std::vector<int>{Index(s.lfoAmount), Index(s.envAmount)})) << s.page;
        std::vector<std::pair<int, float>> sources;
        for (UIGroupButton* button : All<UIGroupButton>(Page(s.page))) {
            sources.push_back({button->getControlTag(), button->getButtonValue()});
        }
        const int lfo = Index(s.lfoSource), env = Index(s.envSource);
        EXPECT_EQ(sources, (std::vector<std::pair<int, float>>{{lfo, 13}, {env, 17}, {env, 18}, {lfo, 14}})) << s.page;
    }
}

// The page steps wrap over the 21 pages, the bar's buttons follow, and the pages without a
// button light none.
TEST_F(MrvIPhone11XRAU2Test, PageSelectionByTheBarAndTheSteps) {
    Build();
    Show();
    std::vector<UIUpDownButton*> steps;
    for (UIUpDownButton* button : All<UIUpDownButton>(*root)) {
        if (button->getControlTag() == Index("CPAG")) steps.push_back(button);
    }
    ASSERT_EQ(steps.size(), 2u);
    auto lit = [&] {
        std::vector<std::string> found;
        for (UIGroupButton* button : All<UIGroupButton>(*root->subviews()[22])) {
            if (button->getControlValue() == button->getButtonValue()) found.push_back(button->getButtonText());
        }
        return found;
    };
    EXPECT_EQ(lit(), std::vector<std::string>{"Main"});
    TapView(*steps[0]);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    EXPECT_TRUE(lit().empty());
    TapView(*steps[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    for (UIGroupButton* button : All<UIGroupButton>(*root->subviews()[22])) {
        if (button->getButtonText() == "MTRX") TapView(*button);
    }
    EXPECT_EQ(Main()->getSelectedIndex(), 14);
    EXPECT_EQ(lit(), std::vector<std::string>{"MTRX"});
    TapView(*steps[1]);
    EXPECT_EQ(Main()->getSelectedIndex(), 15);
    EXPECT_TRUE(lit().empty());
}

// The effects tab view shows the page of the effect in the first insert slot, none for 0.
TEST_F(MrvIPhone11XRAU2Test, TheFirstSlotShowsItsEffectsPage) {
    for (float effect : {0.0f, 1.0f, 5.0f, 6.0f, 11.0f}) {
        SCOPED_TRACE(effect);
        UIView* page = BuildWithFirstSlot(effect);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 600, 134)));
    }
}

// A meter shows frame 0 for silence, 39 for full scale and 47, its last, for 4.0 or more.
TEST_F(MrvIPhone11XRAU2Test, TheMetersShowTheirLevelsOnFortyEightFrames) {
    Build();
    auto* meter = dynamic_cast<UIVolumeMeter*>(controller->getViewWithName("_volumeMeterLeft").get());
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(meter->frame(), CGRectMake(825, 10, 12, 48)));
    for (const auto& [value, frame] :
         std::vector<std::pair<float, int>>{{0.0f, 0}, {1.0f, 39}, {4.0f, 47}, {40.0f, 47}}) {
        meter->setControlValue(value);
        EXPECT_EQ(meter->getImageIndex(), frame) << value;
    }
}

// The arpeggiator page's zoom button, then browse and the logo's area of the header, which has
// no image or style and so draws nothing.
TEST_F(MrvIPhone11XRAU2Test, TheDialogButtons) {
    Build();
    std::vector<std::pair<std::string, CGRect>> found;
    for (UIPopupDialogButton* button : All<UIPopupDialogButton>(*root)) {
        found.emplace_back(button->getDialogName(), button->frame());
    }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].first, "ArpDialog");
    EXPECT_TRUE(CGRectEqualToRect(found[0].second, CGRectMake(5, 37, 24, 24)));
    EXPECT_EQ(found[1].first, "BrowserDialog");
    EXPECT_TRUE(CGRectEqualToRect(found[1].second, CGRectMake(556, 35, 59, 25)));
    EXPECT_EQ(found[2].first, "AboutDialog");
    EXPECT_TRUE(CGRectEqualToRect(found[2].second, CGRectMake(37, 6, 50, 50)));
}

// The four dialogs, built anew each time; other names, or the same in another case, give none.
TEST_F(MrvIPhone11XRAU2Test, TheFourDialogsAndNoOther) {
    Build();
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
                  {"filedialog", "FILEDIALOG", "KeyboardDialog", "InterappDialog", ""});
    std::string error;
    auto about = skin->createDialog("AboutDialog", nullptr, false, error);
    ASSERT_NE(about, nullptr);
    DispatchQueue::main().drain();
    const auto* news = dynamic_cast<const UILabelControl*>(about->subviews()[0]->subviews()[0].get());
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->getText(), "Latest News from Dravo");
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(arp->subviews()[0]->frame(), CGRectMake(13, 32, 792, 200)));
}

TEST_F(MrvIPhone11XRAU2Test, EveryTagResolvesAndEveryStripIsInTheArtManifest) {
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPhone11XRAU2Rows, *preset), 0);
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhone11XRAU2Rows), 37);
}

TEST_F(MrvIPhone11XRAU2Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone11XRAU2", 896, 354);
}

// On an iPhone the fit rule picks it, the sixth of the list, from nine tenths of its size; a
// view less tall takes the short form.
class MrvIPhone11XRAU2Editor : public skintest::IPhoneEditorTest {};

TEST_F(MrvIPhone11XRAU2Editor, TheFitRulePicksItAtItsDesignSize) {
    skintest::ExpectIPhonePicks(
        "MrvIPhone11XRAU2", 5, 896, 414,
        {{896, 354, true}, {896, 414, true}, {806, 318, true}, {806, 317, false}, {805, 354, false}});
}

// A tap into the logo's area opens the about dialog at (41, 1).
TEST_F(MrvIPhone11XRAU2Editor, TheLogoAreaOpensTheAboutDialog) {
    const std::string json = skintest::ProbeEditorTree(896, 354, 896, 414, {"tap 60 30", "tick 1", "drain"});
    EXPECT_NE(json.find("{\"class\": \"UIDialogContainer\", \"name\": null, \"frame\": [41, 1, 816, 240]"),
              std::string::npos);
}

}  // namespace mrviphone11xrau2test
