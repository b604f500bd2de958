// Panels that scroll under a finger and tab views whose pages follow their buttons, the
// controller and swipes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/framework/UIViewContainer.h"

namespace {

class ContainersTest : public uitest::UiTest {
protected:
    // The controls leave the editor's lists when they go, so they go before it.
    void TearDown() override {
        window.reset();
        button.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<UIViewContainer> Page(double width = 200, double height = 100) {
        return std::make_shared<UIViewContainer>(CGRectMake(0, 0, width, height), nullptr, nullptr, 0, 0);
    }
    // A tab view of `pages` pages over the whole window width, its pages' button one control
    // holding one entry per page.
    std::shared_ptr<UIMultiview> Tabs(int pages, bool allowSwipe) {
        auto tabs = UIBaseView::Create<UIMultiview>(CGRectMake(0, 0, 200, 100), "mvTest", &editor, "", allowSwipe);
        for (int i = 0; i < pages; ++i) tabs->addChildView(Page());
        button = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 150, 20, 20), nullptr, nullptr, nullptr, &editor);
        for (int i = 0; i < pages; ++i) tabs->addButton(button.get(), i, i);
        window->addSubview(tabs);
        window->addSubview(button);
        return tabs;
    }
    size_t Reports() const {
        size_t n = 0;
        for (const std::string& line : editor.log()) n += line.rfind("onControlValueChanged:", 0) == 0 ? 1 : 0;
        return n;
    }
    // Steps the slide as the controller's 30 Hz tick does until it ends; the steps taken.
    int RunSlide(UIMultiview& tabs) {
        int steps = 0;
        do {
            Tick(1.0 / 30.0);
            ++steps;
        } while (tabs.animate() && steps < 100);
        return steps;
    }

    CRecordingEditor editor;
    std::shared_ptr<UIBaseControl> button;
};

TEST_F(ContainersTest, PageButtonsAndTheControllerShowOnePage) {
    auto tabs = Tabs(2, false);
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    EXPECT_EQ(tabs->getSelectedButton(), button.get());
    EXPECT_EQ(button->getControlState() & UIBaseControl::kStateSelected, UIBaseControl::kStateSelected);

    // The button switched on shows page 1.
    button->setControlValue(1.0f);
    tabs->onButtonValueChanged(button.get());
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
    ASSERT_EQ(tabs->subviews().size(), 1u);
    EXPECT_EQ(tabs->subviews().front(), tabs->getChildViews()[1]);
    EXPECT_TRUE(button->getControlState() & UIBaseControl::kStateSelected);

    // A value no entry stands for changes nothing.
    button->setControlValue(5.0f);
    tabs->onButtonValueChanged(button.get());
    EXPECT_EQ(tabs->getSelectedIndex(), 1);

    // The controller's selection moves the button back to its off value and keeps it marked.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(tabs->subviews().front(), tabs->getChildViews()[0]);
    EXPECT_FLOAT_EQ(button->getControlValue(), 0.0f);
    EXPECT_TRUE(button->getControlState() & UIBaseControl::kStateSelected);
    // A page past the last keeps the one shown.
    tabs->setSelectedIndex(static_cast<int>(tabs->getChildViews().size()));
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    EXPECT_EQ(tabs->subviews().front(), tabs->getChildViews()[0]);
    // No page at all.
    tabs->setSelectedIndex(-1);
    EXPECT_TRUE(tabs->subviews().empty());
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(ContainersTest, AButtonNameFindsTheFirstGroupButtonByItsTextAndCountsItsPlace) {
    auto tabs = UIBaseView::Create<UIMultiview>(CGRectMake(0, 0, 200, 100), "mvTest", &editor, "", false);
    for (int i = 0; i < 3; ++i) tabs->addChildView(Page());
    window->addSubview(tabs);
    // A control that is no group button is passed over even when its name matches.
    auto named =
        UIBaseView::Create<UIBaseControl>(CGRectMake(0, 150, 20, 20), nullptr, nullptr, nullptr, &editor, "routing");
    tabs->addButton(named.get(), 0, 0);
    std::vector<std::shared_ptr<UIGroupButton>> buttons;
    for (const char* text : {"FX", "ROUTING", "Routing"}) {
        buttons.push_back(UIBaseView::Create<UIGroupButton>(CGRectMake(0, 150, 20, 20), nullptr, nullptr, nullptr,
                                                            &editor, "", 0.0f, nullptr, nullptr, text));
        tabs->addButton(buttons.back().get(), 0, 0);  // every entry names page 0
    }
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    tabs->setSelectedIndexWithButtonName("routing");
    EXPECT_EQ(tabs->getSelectedIndex(), 2);  // the entry's place, not the page it names
    tabs->setSelectedIndexWithButtonName("fx");
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
    tabs->setSelectedIndexWithButtonName("ROUTING");  // the text is turned to lower case, not the name
    EXPECT_EQ(tabs->getSelectedIndex(), 1);
    tabs.reset();
}

TEST_F(ContainersTest, SwipesSlideTheNeighbourInAndReportTheButtonAfterTheStep) {
    struct Case {
        const char* name;
        int from;
        bool left;
        int to;
        double firstNextX;  // where the incoming page starts
    } cases[] = {
        {"left swipe on the last page", 2, true, 0, 200},
        {"right swipe on the first page", 0, false, 2, -200},
        {"left swipe in the middle", 1, true, 2, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tabs = Tabs(3, true);
        tabs->setSelectedIndex(c.from);
        const size_t before = Reports();
        if (c.left) {
            tabs->swipeLeftAction();
        } else {
            tabs->swipeRightAction();
        }
        ASSERT_TRUE(tabs->getAnimating());
        EXPECT_EQ(tabs->getChildViews()[c.to]->frame().origin.x, c.firstNextX);
        // Half-way the two pages share the view.
        Tick(0.15);
        EXPECT_TRUE(tabs->animate());
        EXPECT_NEAR(tabs->getChildViews()[c.to]->frame().origin.x, c.firstNextX / 2, 1e-4);
        EXPECT_EQ(tabs->subviews().size(), 2u);
        EXPECT_LE(RunSlide(*tabs), 5);
        EXPECT_FALSE(tabs->getAnimating());
        EXPECT_EQ(tabs->getSelectedIndex(), c.to);
        ASSERT_EQ(tabs->subviews().size(), 1u);
        EXPECT_EQ(tabs->getChildViews()[c.to]->frame().origin.x, 0);
        EXPECT_EQ(tabs->getChildViews()[c.from]->frame().origin.x, 0);
        EXPECT_FLOAT_EQ(button->getControlValue(), static_cast<float>(c.to));
        // Reported once the step is over, not from inside it.
        EXPECT_EQ(Reports(), before);
        DispatchQueue::main().drain();
        EXPECT_EQ(Reports(), before + 1);
        tabs->removeFromSuperview();
        button->removeFromSuperview();
    }
}

TEST_F(ContainersTest, AFingerSwipesAPageUnlessAControlIsBeingEdited) {
    auto tabs = Tabs(2, true);
    EXPECT_EQ(tabs->getChildViews()[0]->gestureRecognizers().size(), 2u);
    auto swipeLeft = [&] {
        ASSERT_TRUE(window->touchDown(1, CGPointMake(150, 50)));
        Tick(0.05);
        ASSERT_TRUE(window->touchMove(1, CGPointMake(120, 50)));
        Tick(0.05);
        ASSERT_TRUE(window->touchMove(1, CGPointMake(80, 50)));
        ASSERT_TRUE(window->touchUp(1, CGPointMake(80, 50)));
    };
    button->beginEdit();
    swipeLeft();
    EXPECT_FALSE(tabs->getAnimating());
    button->endEdit();
    swipeLeft();
    EXPECT_TRUE(tabs->getAnimating());
    RunSlide(*tabs);
    EXPECT_EQ(tabs->getSelectedIndex(), 1);

    // Pages that scroll keep their touches for scrolling.
    auto wide = std::make_shared<UIViewContainer>(CGRectMake(0, 0, 200, 100), nullptr, nullptr, 400, 100);
    tabs->addChildView(wide);
    EXPECT_TRUE(wide->gestureRecognizers().empty());
}

TEST_F(ContainersTest, APageBackgroundScrollsThePanelAndAControlKeepsItsTouch) {
    auto panel = std::make_shared<UIViewContainer>(CGRectMake(0, 0, 100, 100), nullptr, nullptr, 300, 100);
    ASSERT_TRUE(panel->getScrollable());
    auto page = std::make_shared<UIViewContainer>(CGRectMake(0, 0, 300, 100), nullptr, nullptr, 0, 0);
    EXPECT_FALSE(page->getScrollable());
    auto knob = UIBaseView::Create<UIBaseControl>(CGRectMake(60, 10, 20, 20), nullptr, nullptr, nullptr, &editor);
    page->addSubview(knob);
    panel->addSubview(page);
    window->addSubview(panel);

    EXPECT_EQ(window->hitTest(CGPointMake(70, 20), nullptr), knob.get());
    EXPECT_EQ(window->hitTest(CGPointMake(30, 60), nullptr), panel.get());

    struct Step {
        double toX;
        double origin;  // the panel's scroll offset after the move
    } steps[] = {{10, 20}, {-500, 200}, {-400, 100}, {400, 0}};
    ASSERT_TRUE(window->touchDown(1, CGPointMake(30, 60)));
    EXPECT_TRUE(panel->isScrolling());
    // The hints stand beside the panel in its superview while the finger scrolls.
    UILabelControl* left = panel->getScrollLabelLeft();
    UILabelControl* right = panel->getScrollLabelRight();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    DispatchQueue::main().drain();
    EXPECT_EQ(left->getText(), "<<");
    EXPECT_EQ(right->getText(), ">>");
    EXPECT_EQ(left->superview(), window.get());
    EXPECT_TRUE(CGRectEqualToRect(left->frame(), CGRectMake(20, 20, 100, 60)));
    EXPECT_TRUE(CGRectEqualToRect(right->frame(), CGRectMake(-20, 20, 100, 60)));
    EXPECT_EQ(window->hitTest(CGPointMake(30, 60), nullptr), panel.get()) << "the hints take no touches";
    for (const Step& s : steps) {
        ASSERT_TRUE(window->touchMove(1, CGPointMake(s.toX, 60)));
        EXPECT_EQ(panel->bounds().origin.x, s.origin) << "to " << s.toX;
    }
    ASSERT_TRUE(window->touchUp(1, CGPointMake(400, 60)));
    EXPECT_FALSE(panel->isScrolling());
    EXPECT_EQ(panel->getScrollLabelLeft(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u) << "the hints leave with the finger";

    // A touch on the knob does not move the panel.
    ASSERT_TRUE(window->touchDown(2, CGPointMake(70, 20)));
    ASSERT_TRUE(window->touchMove(2, CGPointMake(10, 20)));
    ASSERT_TRUE(window->touchUp(2, CGPointMake(10, 20)));
    EXPECT_EQ(panel->bounds().origin.x, 0);
}

TEST_F(ContainersTest, TheRootClosesAnOpenMenuOnATouchElsewhere) {
    auto root = std::make_shared<UIFrame>(CGRectMake(0, 0, 200, 200), nullptr, nullptr, 200, 200, &editor);
    EXPECT_TRUE(root->isOpaque());
    auto panel = std::make_shared<UIViewContainer>(CGRectMake(0, 100, 200, 100), nullptr, nullptr, 0, 0);
    auto owner = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &editor);
    auto other = UIBaseView::Create<UIBaseControl>(CGRectMake(30, 0, 20, 20), nullptr, nullptr, nullptr, &editor);
    auto menu = std::make_shared<UIView>(CGRectMake(100, 0, 50, 80));
    auto item = std::make_shared<UIView>(CGRectMake(0, 10, 50, 10));
    menu->addSubview(item);
    for (const auto& v : {std::static_pointer_cast<UIView>(owner), std::static_pointer_cast<UIView>(other), menu,
                          std::static_pointer_cast<UIView>(panel)}) {
        root->addSubview(v);
    }
    window->addSubview(root);
    owner->setPopupMenuShown(true);
    editor.setCurrentMenu(menu.get());
    struct Case {
        const char* name;
        CGPoint at;
        UIView* hit;
        bool hides;
    } cases[] = {
        {"the menu's item", {110, 15}, item.get(), false},
        {"the control that opened it", {10, 10}, owner.get(), false},
        {"another control", {40, 10}, other.get(), true},
        {"a panel's background", {10, 150}, panel.get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = editor.log().size();
        EXPECT_EQ(window->hitTest(c.at, nullptr), c.hit);
        EXPECT_EQ(editor.log().size(), before);  // not from inside the event
        DispatchQueue::main().drain();
        EXPECT_EQ(editor.log().size(), before + (c.hides ? 1 : 0));
        editor.setCurrentMenu(menu.get());
    }
    editor.setCurrentMenu(nullptr);
    window->hitTest(CGPointMake(40, 10), nullptr);
    EXPECT_EQ(DispatchQueue::main().drain(), 0u);
}

TEST_F(ContainersTest, RowsNestPagesInTabViewsAndScrollingPanels) {
    UIViewBuilder builder(&editor);
    std::string error;
    ASSERT_TRUE(
        builder.buildText("color Back 40 40 40 255\n"
                          "UIViewContainer 0,0,100,100 totalWidth=300\n"
                          "  UIMultiview 0,0,300,100 id=mvOsc name=_tabs swipe=YES\n"
                          "    UIViewContainer 0,0,300,100\n"
                          "      UIView 10,10,20,20 color=Back\n"
                          "    UIViewContainer 0,0,300,100\n",
                          "rows", *window, error))
        << error;
    auto* panel = dynamic_cast<UIViewContainer*>(window->subviews().back().get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getScrollable());
    auto tabs = std::dynamic_pointer_cast<UIMultiview>(editor.getViewWithName("_tabs"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->superview(), panel);
    ASSERT_EQ(tabs->getChildViews().size(), 2u);
    EXPECT_EQ(tabs->subviews().size(), 1u);
    EXPECT_EQ(tabs->getChildViews()[0]->subviews().size(), 1u);
    // In a scrolling panel the page's background goes to the tab view, which the panel scrolls.
    EXPECT_EQ(window->hitTest(CGPointMake(50, 50), nullptr), panel);
    EXPECT_EQ(tabs->hitTest(CGPointMake(50, 50), nullptr), tabs.get());
}

}  // namespace
