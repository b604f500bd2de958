// The tall form of the 736-point iPhone editor: its identity and its own background among the
// short form's registrations, the page buttons and sources shown together, the pages spread
// over 40 more points against the short form's, and the editor's fit rule between the two forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIArpeggiatorView.h"

extern const char kMrvIPhone678PlusAU2Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678plusau2test {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

class MrvIPhone678PlusAU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678PlusAU2Test() : SkinFixture("MrvIPhone678PlusAU2") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    std::vector<UIGroupButton*> NavButtons() const {
        std::vector<UIGroupButton*> found;
        for (UIGroupButton* button : All<UIGroupButton>(*root)) {
            if (button->getMultiView() == Main()) found.push_back(button);
        }
        return found;
    }
    std::vector<std::string> Lit() const {
        std::vector<std::string> lit;
        for (UIGroupButton* button : NavButtons()) {
            if (button->getControlValue() == button->getButtonValue()) lit.push_back(button->getButtonText());
        }
        return lit;
    }
};

TEST_F(MrvIPhone678PlusAU2Test, IdentityAndItsOwnBackgroundAmongTheShortFormsRegistrations) {
    EXPECT_EQ(skin->name(), "MrvIPhone678PlusAU2");
    EXPECT_EQ(skin->width(), 736);
    EXPECT_EQ(skin->height(), 354);
    EXPECT_TRUE(skin->standaloneSkin());
    EXPECT_TRUE(skin->iPhoneSkin());
    EXPECT_TRUE(skin->iPadSkin());
    Build();
    ASSERT_EQ(controller->registry["color"].size(), 55u);
    ASSERT_EQ(controller->registry["image"].size(), 37u);
    ASSERT_EQ(controller->registry["style"].size(), 64u);
    EXPECT_TRUE(skintest::Holds(controller->registry["image"], "mrv_iphone8pau2_background"))
        << "mrv_iphone8pau2_background";
    EXPECT_EQ(Look<UIImageStripLook>("image", "mrv_iphone8pau2_background")->frames, 1);
    EXPECT_FALSE(controller->getLook("image", "mrv_iphone8pau_background").has_value());
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 736, 354)));

    // After the short form in the same controller its background stays registered.
    std::unique_ptr<UISkin> shortForm = CreateSkin("MrvIPhone678PlusAU", controller.get());
    std::string error;
    ASSERT_NE(shortForm->createView(error), nullptr) << error;
    Build();
    EXPECT_TRUE(controller->getLook("image", "mrv_iphone8pau_background").has_value());
}

// Twenty page buttons, one for every page but 19, and the sources beside them at all times.
TEST_F(MrvIPhone678PlusAU2Test, EveryPageButOneHasAButton) {
    Build();
    Show();
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    for (const auto& page : Main()->getChildViews()) {
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 736, 174)));
    }
    ASSERT_EQ(NavButtons().size(), 20u);
    UIGroupButton* last = nullptr;
    for (UIGroupButton* button : NavButtons()) {
        if (button->getButtonText() == "MM 10-12") last = button;
    }
    ASSERT_NE(last, nullptr);
    UIUpDownButton* next = nullptr;
    for (UIUpDownButton* button : All<UIUpDownButton>(*root)) {
        if (button->getControlTag() == Index("CPAG") && button->frame().origin.x == 135) next = button;
    }
    ASSERT_NE(next, nullptr);
    TapView(*last);
    EXPECT_EQ(Main()->getSelectedIndex(), 17);
    EXPECT_EQ(Lit(), (std::vector<std::string>{"MM 10-12"}));
    const std::vector<std::vector<std::string>> after = {{"Desc"}, {}, {"Settings"}};
    for (int page = 18; page <= 20; ++page) {
        TapView(*next);
        EXPECT_EQ(Main()->getSelectedIndex(), page);
        EXPECT_EQ(Lit(), after[static_cast<size_t>(page - 18)]) << page;
    }
    // The expression source is wider here and ends three points before "ENV1".
    std::vector<std::pair<std::string, CGRect>> sources;
    Walk(*root, [&](UIView& v) {
        if (std::string(v.className()) == "UIModulationSourceButton") sources.push_back({"", v.frame()});
    });
    ASSERT_EQ(sources.size(), 12u);
    EXPECT_TRUE(CGRectEqualToRect(sources[11].second, CGRectMake(425, 3, 58, 23)));
    EXPECT_EQ(CGRectGetMaxX(sources[11].second) + 3, sources[7].second.origin.x);
}

// The oscillator pages are the short form's with the upper row 10 points lower and the lower
// row 20; the free-running switch moves 2 left and 9 down, the bypass switch and the group's
// menu stay. So the top-row knob shadows start at y 9, the sub-oscillator volume's at 10.
TEST_F(MrvIPhone678PlusAU2Test, TheOscillatorPagesSpreadTheShortFormsRows) {
    SkinController shortController(preset.get());
    std::unique_ptr<UISkin> shortForm = CreateSkin("MrvIPhone678PlusAU", &shortController);
    std::string error;
    auto shortRoot = shortForm->createView(error);
    ASSERT_NE(shortRoot, nullptr) << error;
    auto* shortMain = dynamic_cast<UIMultiview*>(shortController.getViewWithName("_multiViewMVMAIN").get());
    Build();
    for (int page = 2; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto& tall = Main()->getChildViews()[static_cast<size_t>(page)]->subviews();
        const auto& low = shortMain->getChildViews()[static_cast<size_t>(page)]->subviews();
        ASSERT_EQ(tall.size(), low.size());
        std::vector<double> topShadows;
        for (size_t i = 0; i < tall.size(); ++i) {
            const CGRect before = low[i]->frame();
            const CGRect now = tall[i]->frame();
            EXPECT_STREQ(tall[i]->className(), low[i]->className()) << i;
            EXPECT_TRUE(CGSizeEqualToSize(now.size, before.size)) << i;
            auto* button = dynamic_cast<UITwoStateButton*>(tall[i].get());
            const bool free = button != nullptr && button->getControlTag() == Index(page == 2 ? "o1rf" : "o2rf");
            const bool stays = now.origin.x == 704 || now.size.width == 20;  // the group's menu, the bypass
            // A knob's own view stands half its size up and left of where it is drawn.
            double y = before.origin.y;
            if (dynamic_cast<UIKnobControl*>(low[i].get()) != nullptr) y += before.size.height / 4;
            const double down = free ? 9 : stays ? 0 : y < 60 ? 10 : 20;
            EXPECT_EQ(now.origin.x, before.origin.x + (free ? -2 : 0)) << i;
            EXPECT_EQ(now.origin.y, before.origin.y + down) << i;
            if (std::string(tall[i]->className()) == "UILabelControl" && now.size.height == 58 && now.origin.y < 20) {
                topShadows.push_back(now.origin.y);
            }
        }
        std::sort(topShadows.begin(), topShadows.end());
        EXPECT_EQ(topShadows, (std::vector<double>{9, 9, 9, 9, 10}));
    }
}

// The filter pages keep the short form's slots: filter 1 slots 6 and 4, filter 2 its own 7 and 5.
TEST_F(MrvIPhone678PlusAU2Test, EachFilterPageBindsItsOwnModulationSlots) {
    Build();
    for (int page : {4, 5}) {
        Main()->setSelectedIndex(page);
        std::vector<int> amounts;
        for (UIKnobControl* knob : All<UIKnobControl>(*Main()->getChildViews()[static_cast<size_t>(page)])) {
            if (knob->getControlTag() >= 807 && knob->getControlTag() < 843)
                amounts.push_back(knob->getControlTag() - 807);
        }
        EXPECT_EQ(amounts, page == 4 ? (std::vector<int>{6, 4}) : (std::vector<int>{7, 5})) << page;
    }
}

// The four dialogs: the 896-point short form's save dialog as it is, its arpeggiator and about
// dialogs as tall as this layout, and the 736-point browser grown likewise; other names, or
// these in another case, give none.
TEST_F(MrvIPhone678PlusAU2Test, TheFourDialogsAndNoOther) {
    Build();
    ExpectDialogs({{"FileDialog",
                    CGRectMake(0, 0, 450, 242),
                    9,
                    {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
                   {"ArpDialog", CGRectMake(0, 0, 734, 352), 1, {}},
                   {"AboutDialog", CGRectMake(0, 0, 734, 354), 2, {"_newsListbox", "_helpButton", "_creditsLabel"}},
                   {"BrowserDialog",
                    CGRectMake(0, 0, 734, 352),
                    1,
                    {"_instrumentTypeFilterListbox", "_authorNameFilterListbox", "_bankNameFilterListbox",
                     "_presetSearchTextbox", "_presetsListbox"}}},
                  {"arpdialog", "AboutDialog ", "KeyboardDialog", "InterappDialog", ""});
    std::string error;
    // The step grid, 310 high with 16-point rows, shows 16 key rows of a note sequence.
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr);
    auto* grid = dynamic_cast<UIArpeggiatorView*>(arp->subviews()[0].get());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(grid->frame(), CGRectMake(9, 34, 715, 310)));
    grid->setControlTag(Index("armd"));
    grid->setControlValue(2);
    grid->calculateRects();
    EXPECT_EQ(grid->getNumberOfVisibleGridRows(), 16);
    // The about dialog's sections, links and help at their taller places.
    auto about = skin->createDialog("AboutDialog", nullptr, false, error);
    ASSERT_NE(about, nullptr);
    DispatchQueue::main().drain();
    const auto& sections = about->subviews();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(sections[0]->frame(), CGRectMake(1, 32, 549, 318)));
    EXPECT_TRUE(CGRectEqualToRect(sections[1]->frame(), CGRectMake(552, 32, 176, 318)));
    EXPECT_TRUE(CGRectEqualToRect(about->getViewWithName("_helpButton")->frame(), CGRectMake(470, 285, 72, 24)));
    EXPECT_TRUE(CGRectEqualToRect(about->getViewWithName("_creditsLabel")->frame(), CGRectMake(8, 28, 160, 282)));
    EXPECT_EQ(skintest::Texts(*sections[0])[0], "Latest News from Dravo Audio");
    EXPECT_EQ(std::dynamic_pointer_cast<UIDialogContainer>(about)->getDialogTitle(), "About Mirovel v1.3");
    // The browser holds one plain panel, no tab view and no attributes column, under no title.
    auto browser =
        std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog("BrowserDialog", nullptr, false, error));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->getDialogTitle(), "");
    EXPECT_STREQ(browser->subviews()[0]->className(), "UIViewContainer");
    EXPECT_TRUE(CGRectEqualToRect(browser->subviews()[0]->frame(), CGRectMake(6, 34, 720, 306)));
    EXPECT_EQ(browser->subviews()[0]->subviews().size(), 14u);
    EXPECT_EQ(browser->getViewWithName("_attributeFilterListbox"), nullptr);
    EXPECT_EQ(browser->getViewWithName("_multiViewPopupBrowser"), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(browser->getViewWithName("_presetsListbox")->frame(), CGRectMake(484, 26, 235, 277)));
}

class MrvIPhone678PlusAU2Editor : public skintest::IPhoneEditorTest {};

// On an iPhone the fit rule takes the tall form from nine tenths of its height, 318 of 354, and
// the short form below it.
TEST_F(MrvIPhone678PlusAU2Editor, TheFitRuleTakesTheTallFormFromNineTenthsOfItsHeight) {
    struct Case {
        int width, height;
        const char* skin;
    };
    for (const Case& c : std::vector<Case>{{736, 354, "\"MrvIPhone678PlusAU2\", \"index\": 3"},
                                           {662, 318, "\"MrvIPhone678PlusAU2\", \"index\": 3"},
                                           {662, 317, "\"MrvIPhone678PlusAU\", \"index\": 2"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        testsupport::TempFolder folder;
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        const std::string editor = "editor " + std::to_string(c.width) + " " + std::to_string(c.height) + " 736 414";
        for (const std::string& command : {editor, std::string("drain"), std::string("dump tree.json")}) {
            ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        std::ifstream file(folder.File("tree.json"));
        const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(json.find(std::string("\"skin\": {\"name\": ") + c.skin), std::string::npos);
        EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
    }
}

// Placed at (2, 2), the about dialog of 354 points reaches 2 points past the bottom of the root.
TEST_F(MrvIPhone678PlusAU2Editor, TheAboutDialogOpensAtTwoTwo) {
    const std::string json = skintest::ProbeEditorTree(736, 354, 736, 414, {"tap 30 30", "tick 1", "drain"});
    EXPECT_NE(json.find("{\"class\": \"UIDialogContainer\", \"name\": null, \"frame\": [2, 2, 734, 354]"),
              std::string::npos);
}

TEST_F(MrvIPhone678PlusAU2Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678PlusAU2", 736, 354);
}

TEST(MrvIPhone678PlusAU2Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPhone678PlusAU2Rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 37);
}

}  // namespace mrviphone678plusau2test
