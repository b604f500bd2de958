// The instrument unit's tall iPhone editor: the short one's registrations with one more strip,
// its own background and three styles, its first twenty pages view for view the short one's,
// the bar of page buttons that skips page 19, the strip of modulation sources, the tuning
// page's named scale tab view, the 736-point editor's dialogs at its size, and the editor's fit
// rule that picks it on an iPhone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/views/UIModulationSourceButton.h"

extern const char kMrvIPhone678AU2Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678au2test {

using skintest::SkinController;
using skintest::Walk;

// A view and what it holds, as the tree is built: class, frame, name and tags, then its
// children (a tab view's pages in order).
std::string Shape(UIView& view) {
    std::ostringstream out;
    const CGRect f = view.frame();
    out << view.className() << " " << f.origin.x << "," << f.origin.y << "," << f.size.width << "," << f.size.height;
    if (auto* control = dynamic_cast<UIBaseControl*>(&view)) {
        for (int tag : control->getControlTags()) out << " " << tag;
        out << " '" << control->getViewName() << "'";
    }
    out << " [";
    if (auto* tabs = dynamic_cast<UIMultiview*>(&view)) {
        for (const auto& page : tabs->getChildViews()) out << Shape(*page) << ";";
    } else {
        for (const auto& sub : view.subviews()) out << Shape(*sub) << ";";
    }
    out << "]";
    return out.str();
}

class MrvIPhone678AU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678AU2Test() : SkinFixture("MrvIPhone678AU2") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    std::vector<UIGroupButton*> PageButtons() const {
        std::vector<UIGroupButton*> found;
        Walk(*root, [&](UIView& v) {
            auto* b = dynamic_cast<UIGroupButton*>(&v);
            if (b != nullptr && b->getMultiView() == Main()) found.push_back(b);
        });
        return found;
    }
};

TEST_F(MrvIPhone678AU2Test, TheShortEditorsRegistrationsWithItsOwn) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone678AU2", 667, 315, {false, false, true});
    SkinController shortController(preset.get());
    std::unique_ptr<UISkin> shortSkin = CreateSkin("MrvIPhone678AU", &shortController);
    std::string error;
    ASSERT_NE(shortSkin->createView(error), nullptr) << error;
    Build();
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(shortController.registry["color"]));
    std::vector<std::string> images = shortController.registry["image"];
    images.insert(std::find(images.begin(), images.end(), "facebook"), "btndrag2");
    *std::find(images.begin(), images.end(), "mrv_iphone8au_background") = "mrv_iphone8au2_background";
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(images));
    std::vector<std::string> styles = shortController.registry["style"];
    styles.insert(std::find(styles.begin(), styles.end(), "Textbox2"),
                  {"ModSourceNormalSmaller", "ModSourceSelectedSmaller", "ModSourceDraggedSmaller"});
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(styles));
    EXPECT_EQ(controller->registry["color"].size(), 55u);
    EXPECT_EQ(controller->registry["image"].size(), 28u);
    EXPECT_EQ(controller->registry["style"].size(), 64u);
    // The short editor's background is neither registered nor looked up.
    EXPECT_FALSE(controller->getLook("image", "mrv_iphone8au_background").has_value());
    skintest::ExpectStrip(*controller, "btndrag2", "btndrag2.png", 2);
    skintest::ExpectStrip(*controller, "mrv_iphone8au2_background", "mrv_iphone8au2_background.png", 1);
    CViewRows rows;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPhone678AU2Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 28);
}

// Pages 0 to 19 and the header are the short editor's view for view; the settings page differs
// only in its tuning page, whose scale tab view comes first and has a name.
TEST_F(MrvIPhone678AU2Test, ItsPagesAreTheShortEditorsButTheTuningPage) {
    SkinController shortController(preset.get());
    std::unique_ptr<UISkin> shortSkin = CreateSkin("MrvIPhone678AU", &shortController);
    std::string error;
    std::shared_ptr<UIFrame> shortRoot = shortSkin->createView(error);
    ASSERT_NE(shortRoot, nullptr) << error;
    auto* shortMain = dynamic_cast<UIMultiview*>(shortController.getViewWithName("_multiViewMVMAIN").get());
    Build();
    ASSERT_TRUE(shortMain && Main());
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    for (int page = 0; page < 20; ++page) {
        EXPECT_EQ(Shape(*Main()->getChildViews()[page]), Shape(*shortMain->getChildViews()[page])) << "page " << page;
    }
    EXPECT_NE(Shape(*Main()->getChildViews()[20]), Shape(*shortMain->getChildViews()[20]));
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 667, 315)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 19u);
    for (size_t i : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
        EXPECT_EQ(Shape(*children[i]), Shape(*shortRoot->subviews()[i])) << i;
    }
    auto* about = dynamic_cast<UIPopupDialogButton*>(children[13].get());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(about->frame(), CGRectMake(7, 6, 50, 50)));
    EXPECT_TRUE(CGRectEqualToRect(children[14]->frame(), CGRectMake(2, 206, 665, 66)));
    EXPECT_TRUE(CGRectEqualToRect(children[15]->frame(), CGRectMake(0, 269, 665, 24)));

    Show();
    Main()->setSelectedIndex(20);
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    settings->setSelectedIndex(3);
    UIMultiview* scale = Tabs("_multiViewMVSCALE");
    ASSERT_NE(scale, nullptr);
    const auto& tuning = settings->getChildViews()[3]->subviews();
    ASSERT_EQ(tuning.size(), 7u);
    EXPECT_EQ(tuning[0].get(), scale);
    auto* preset = dynamic_cast<UIGroupButton*>(tuning[6].get());
    ASSERT_NE(preset, nullptr);
    TapView(*preset);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
}

// Twenty page buttons on the page selector's command, each showing the page of its value;
// page 19 has none, so while it is shown none is lit.
TEST_F(MrvIPhone678AU2Test, ThePageButtonsSkipPageNineteen) {
    Build();
    Show();
    const std::vector<UIGroupButton*> buttons = PageButtons();
    ASSERT_EQ(buttons.size(), 20u);
    std::vector<int> values;
    for (UIGroupButton* b : buttons) {
        values.push_back(static_cast<int>(b->getButtonValue()));
        EXPECT_EQ(b->getControlTag(), Index("CPAG"));
    }
    std::sort(values.begin(), values.end());
    std::vector<int> expected;
    for (int page = 0; page <= 20; ++page) {
        if (page != 19) expected.push_back(page);
    }
    EXPECT_EQ(values, expected);
    // The selector's entries and the buttons: 21 and 20 links of the main tab view's 64.
    EXPECT_EQ(Main()->getButtons().size(), 41u);
    UIGroupButton* settingsButton = nullptr;
    for (UIGroupButton* b : buttons) {
        if (b->getButtonText() == "Settings") settingsButton = b;
    }
    ASSERT_NE(settingsButton, nullptr);
    EXPECT_EQ(settingsButton->getButtonValue(), 20);
    TapView(*settingsButton);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    const std::vector<UIView*> selectors = controller->lists[Index("CPAG")].editors();
    for (UIView* v : selectors) {
        if (auto* dropdown = dynamic_cast<UIDropdown*>(v)) {
            EXPECT_EQ(dropdown->getControlValue(), 20);
        }
    }
    // Page 19 through the selector's step button: no page button is lit.
    std::vector<UIView*> steps;
    for (UIView* v : selectors) {
        if (std::string(v->className()) == "UIUpDownButton" && v->frame().origin.x == 61) steps.push_back(v);
    }
    ASSERT_EQ(steps.size(), 1u);
    TapView(*steps[0]);
    EXPECT_EQ(Main()->getSelectedIndex(), 19);
    for (UIGroupButton* b : buttons)
        EXPECT_FALSE(b->getControlState() & UIBaseControl::kStateSelected) << b->getButtonText();
}

// Eleven sources a row, "KBY" a point lower than the rest.
TEST_F(MrvIPhone678AU2Test, TheModulationSourceStrip) {
    Build();
    const auto& strip = root->subviews()[15]->subviews();
    ASSERT_EQ(strip.size(), 11u);
    std::vector<int> sources;
    for (const auto& v : strip) {
        auto* source = dynamic_cast<UIModulationSourceButton*>(v.get());
        ASSERT_NE(source, nullptr);
        sources.push_back(source->getModulationSourceIndex());
        EXPECT_EQ(v->frame().origin.y, source->getModulationSourceIndex() == 22 ? -1 : -2);
    }
    EXPECT_EQ(sources, (std::vector<int>{2, 3, 11, 1, 19, 22, 20, 17, 18, 13, 14}));
}

// The 736-point editor's four dialogs at this editor's size: the file dialog 40 points shorter,
// the arpeggiator as wide as the editor, the browser on the one page of a tab view; any other
// name, or one that differs in case, builds nothing.
TEST_F(MrvIPhone678AU2Test, ItsFourDialogsAndNoOther) {
    Build();
    struct Dialog {
        const char* name;
        const char* title;
        CGRect frame;
        bool swipes;
        std::vector<CGRect> frames;  // of the children, in order
    };
    for (const Dialog& d : std::vector<Dialog>{
             {"FileDialog",
              "Save Preset",
              CGRectMake(0, 0, 450, 202),
              true,
              {CGRectMake(7, 36, 60, 20), CGRectMake(10, 169, 94, 20), CGRectMake(97, 167, 250, 24),
               CGRectMake(10, 66, 68, 20), CGRectMake(97, 65, 250, 93), CGRectMake(361, 33, 72, 24),
               CGRectMake(361, 167, 72, 24), CGRectMake(361, 134, 72, 24), CGRectMake(97, 33, 250, 24)}},
             {"ArpDialog", "Arpeggiator/Sequencer", CGRectMake(0, 0, 667, 300), false, {CGRectMake(9, 34, 648, 257)}},
             {"BrowserDialog", "Preset Library", CGRectMake(0, 0, 665, 236), true, {CGRectMake(4, 36, 655, 206)}},
             {"AboutDialog",
              "About Mirovel v1.5.13",
              CGRectMake(0, 0, 664, 304),
              true,
              {CGRectMake(1, 32, 482, 271), CGRectMake(485, 32, 176, 271)}}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto dialog = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_EQ(dialog->getDialogTitle(), d.title);
        EXPECT_TRUE(CGRectEqualToRect(dialog->frame(), d.frame));
        EXPECT_EQ(!dialog->gestureRecognizers().empty(), d.swipes);
        ASSERT_EQ(dialog->subviews().size(), d.frames.size());
        for (size_t i = 0; i < d.frames.size(); ++i)
            EXPECT_TRUE(CGRectEqualToRect(dialog->subviews()[i]->frame(), d.frames[i])) << i;
    }
    for (const char* name : {"MIDIBanksDialog", "KeyboardDialog", "browserDialog", "ABOUTDIALOG", ""}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

// The browser's one page holds the fourteen views, the lists 170 points high; asked for page 2
// it keeps its page.
TEST_F(MrvIPhone678AU2Test, TheBrowserIsThePageOfATabView) {
    Build();
    std::string error;
    auto dialog = skin->createDialog("BrowserDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    auto* tabs = dynamic_cast<UIMultiview*>(controller->getViewWithName("_multiViewPopupBrowser").get());
    ASSERT_EQ(tabs, dialog->subviews()[0].get());
    ASSERT_EQ(tabs->getChildViews().size(), 1u);
    const auto& views = tabs->getChildViews()[0]->subviews();
    ASSERT_EQ(views.size(), 14u);
    for (const char* name :
         {"_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_bankNameFilterListbox", "_presetsListbox"}) {
        UIViewPtr list = controller->getViewWithName(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->frame().size.height, 170) << name;
        EXPECT_EQ(list->superview(), tabs->getChildViews()[0].get()) << name;
    }
    EXPECT_TRUE(
        CGRectEqualToRect(controller->getViewWithName("_presetSearchTextbox")->frame(), CGRectMake(475, 1, 90, 22)));
    tabs->setSelectedIndex(2);
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
}

// About: the credits of the 736-point editor under this editor's version line, in a label that
// shows fewer lines than it holds.
TEST_F(MrvIPhone678AU2Test, TheAboutDialogsCredits) {
    Build();
    std::string error;
    auto dialog = skin->createDialog("AboutDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    auto* credits = dynamic_cast<UIMultilineLabel*>(controller->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(credits->frame(), CGRectMake(8, 28, 160, 236)));
    ASSERT_EQ(credits->lines().size(), 36u);
    EXPECT_EQ(credits->lines()[0], "Mirovel iOS v1.5.7");
    EXPECT_LT(credits->frame().size.height, 36 * 18);
    UIViewPtr help = controller->getViewWithName("_helpButton");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(help->frame(), CGRectMake(410, 237, 64, 24)));
    EXPECT_EQ(dialog->subviews()[0]->subviews().size(), 7u);
    EXPECT_EQ(dialog->subviews()[1]->subviews().size(), 2u);
}

class MrvIPhone678AU2Fit : public skintest::IPhoneEditorTest {};

TEST_F(MrvIPhone678AU2Fit, TheEditorPicksItOnAnIPhoneFromNineTenthsOfItsHeight) {
    for (const int height : {315, 283}) {
        SCOPED_TRACE(height);
        testsupport::TempFolder folder;
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        for (const std::string& command : {"editor 667 " + std::to_string(height) + " 667 375", std::string("drain"),
                                           std::string("dump tree.json")}) {
            ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        std::ifstream file(folder.File("tree.json"));
        const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPhone678AU2\", \"index\": 1"), std::string::npos);
        EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
    }
}

TEST_F(MrvIPhone678AU2Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678AU2", 667, 315);
}

}  // namespace mrviphone678au2test
