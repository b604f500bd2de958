// The pop-up menu: page fit, size and scrolling, sub-menus on the path of a value, taps and
// their choices, the close box, placement inside the root view and its drawing.
#include <memory>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIKWMenu.h"

namespace {

UIStylePtr Style(UIColorPtr fill, int radius = 8) {
    return std::make_shared<UIStyle>("DejaVu Sans", 0, 14, 0, 1.0f, std::move(fill), UIColor::whiteColor(),
                                     UIColor::whiteColor(), UIColor::blackColor(), UIColor::greenColor(),
                                     UIColor::yellowColor(), radius, false, true, false, 1);
}

SMenuLooks Looks() {
    SMenuLooks looks;
    looks.backgroundStyle = Style(UIColor::colorWithRed(0.2, 0.2, 0.2, 1));
    looks.menuItemStyle = Style(UIColor::colorWithRed(0, 0, 0.5, 1), 0);
    looks.selectedMenuItemStyle = Style(UIColor::colorWithRed(0.5, 0, 0, 1), 0);
    looks.menuLabelStyle = Style(UIColor::colorWithRed(0, 0.5, 0, 1), 0);
    looks.scrollbarStyle = Style(UIColor::grayColor(), 0);
    looks.menuButtonOnStyle = looks.menuButtonOffStyle = Style(UIColor::blackColor(), 0);
    looks.lineHeight = 30;
    looks.scrollbarWidth = 22;
    return looks;
}

// Records what its menus ask of it.
class MenuControl : public UIBaseControl {
public:
    explicit MenuControl(UIEditorInterface* editor)
        : UIBaseControl(CGRectMake(20, 20, 100, 30), nullptr, nullptr, nullptr, editor) {}
    bool updateValueFromMenu(UIView* menu) override {
        chosen.push_back(static_cast<UIKWMenu*>(menu)->selectedItem()->id);
        return closes;
    }
    // A tap opens its menu, or closes it while it is open, through the editor (as the save
    // button does).
    void touchesBegan(const UITouchSet&, UIEvent*) override {
        if (!opens) return;
        if (opens->isVisible())
            _controller->hideMenu(opens.get());
        else
            _controller->showMenu(opens.get(), -1);
    }
    std::vector<int> chosen;
    bool closes = false;
    std::shared_ptr<UIKWMenu> opens;
};

class KWMenuTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1000, 700));
        useRoot(std::make_shared<UIView>(CGRectMake(0, 0, 1000, 700)));
        control = std::make_shared<MenuControl>(&editor);
        root->addSubview(control);
    }
    // The views go before the editor they call.
    void TearDown() override {
        window.reset();
        root.reset();
        control.reset();
        UiTest::TearDown();
    }
    void useRoot(std::shared_ptr<UIView> view) {
        if (root) root->removeFromSuperview();
        root = std::move(view);
        window->addSubview(root);
        editor.setTopView(root.get());
    }
    std::shared_ptr<UIKWMenu> menuOf(int items, const char* title = "Title") {
        auto menu = UIKWMenu::initWithControl(control.get(), &editor, Looks(),
                                              title ? std::optional<std::string>(title) : std::nullopt);
        for (int i = 0; i < items; ++i) menu->addMenuItem("Item " + std::to_string(i), i);
        return menu;
    }
    // A tap on the centre of a row, or on a point of the menu.
    void tapAt(UIKWMenu& menu, CGPoint p) {
        const CGPoint w = menu.convertPoint(p, nullptr);
        window->touchDown(1, w);
        window->touchUp(1, w);
    }
    void tapRow(UIKWMenu& menu, int row) {
        const CGRect r = menu.menuItems()[static_cast<size_t>(row)].rect;
        tapAt(menu, CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
    }

    CRecordingEditor editor;
    std::shared_ptr<UIView> root;
    std::shared_ptr<MenuControl> control;
};

TEST_F(KWMenuTest, PageFitsTheRootViewAndATallMenuScrolls) {
    struct Case {
        int rootHeight;
        bool tagged;
        int page;
    } cases[] = {{700, false, 20}, {600, false, 18}, {600, true, 19}, {300, false, 8}, {10, false, 1}};
    for (const Case& c : cases) {
        useRoot(std::make_shared<UIView>(CGRectMake(0, 0, 1000, c.rootHeight)));
        auto menu = c.tagged ? UIKWMenu::initWithTag(5, nullptr, &editor, Looks(), std::string("T"))
                             : UIKWMenu::initWithControl(control.get(), &editor, Looks(), std::string("T"));
        EXPECT_EQ(menu->maxMenuItemsPerPage(), c.page) << c.rootHeight << (c.tagged ? " tagged" : "");
    }
    useRoot(std::make_shared<UIView>(CGRectMake(0, 0, 1000, 700)));
    auto menu = menuOf(25);
    ASSERT_TRUE(menu->showMenu(-1));
    EXPECT_EQ(menu->totalHeight(), 38 + 750 + 16);
    // A page of rows between the title and the rounded end, all inside the menu's bounds.
    EXPECT_EQ(menu->bounds().size.height, 38 + 600 + 16);
    EXPECT_LE(CGRectGetMaxY(menu->innerRect()), menu->bounds().size.height - 8);
    EXPECT_TRUE(menu->scrollbarVisible());
    menu->setTopOffset(-1000);
    EXPECT_EQ(menu->getTopOffset(), 600 - 750);
    EXPECT_EQ(menu->lastVisibleItemIndex(), 24);
    menu->setTopOffset(10);
    EXPECT_EQ(menu->getTopOffset(), 0);

    auto small = menuOf(3);
    ASSERT_TRUE(small->showMenu(-1));
    EXPECT_FALSE(small->scrollbarVisible());
    small->setTopOffset(-50);
    EXPECT_EQ(small->getTopOffset(), 0);
}

// The mouse wheel scrolls a tall menu as a finger's swipe does, a notch at a time (away from the
// user: towards the first rows), held at its ends, and chooses nothing.
TEST_F(KWMenuTest, TheWheelScrollsATallMenuAndChoosesNothing) {
    auto menu = menuOf(25);
    ASSERT_TRUE(menu->showMenu(-1));
    const CGRect row = menu->menuItems()[3].rect;
    const CGPoint at = menu->convertPoint(CGPointMake(row.origin.x + 10, row.origin.y + 10), nullptr);
    const std::pair<double, int> turns[] = {{-2, -2 * int(UIWindow::kWheelScrollPoints)},
                                            {1, -int(UIWindow::kWheelScrollPoints)},
                                            {-100, 600 - 750},
                                            {3, 600 - 750 + 3 * int(UIWindow::kWheelScrollPoints)},
                                            {100, 0}};
    for (const auto& [notches, offset] : turns) {
        EXPECT_TRUE(window->scrollWheel(at, notches));
        EXPECT_EQ(menu->getTopOffset(), offset) << notches;
    }
    EXPECT_TRUE(control->chosen.empty());
}

TEST_F(KWMenuTest, RowsGrowByAQuarterAndKeepTheirContents) {
    auto menu = menuOf(10, nullptr);
    EXPECT_EQ(menu->arrayCapacity(), 10);
    menu->addMenuLabel("label");
    EXPECT_EQ(menu->arrayCapacity(), 12);
    menu->addMenuSeparator();
    menu->addSubMenu(menuOf(1), "sub");
    EXPECT_EQ(menu->arrayCapacity(), 15);
    ASSERT_EQ(menu->numberOfMenuItems(), 13);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(menu->menuItems()[static_cast<size_t>(i)].text, "Item " + std::to_string(i));
    EXPECT_EQ(menu->menuItems()[10].id, -1);
    EXPECT_EQ(menu->menuItems()[11].id, -2);
    EXPECT_EQ(menu->menuItems()[12].id, -3);
    EXPECT_NE(menu->findSubMenu("sub"), nullptr);
    EXPECT_EQ(menu->findSubMenu("Item 1"), nullptr);
}

TEST_F(KWMenuTest, ValueInASubMenuOpensThePathToIt) {
    auto menu = menuOf(2);
    auto sub = UIKWMenu::initWithParent(menu.get(), Looks(), std::string("M"));
    sub->addMenuItem("Three", 3);
    sub->addMenuItem("Four", 4);
    menu->addSubMenu(sub, "M");
    ASSERT_TRUE(menu->showMenu(4));
    EXPECT_FALSE(menu->showMenu(4));
    EXPECT_EQ(menu->selectedItem(), &menu->menuItems()[2]);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->selectedItem()->id, 4);
    EXPECT_EQ(sub->superview(), root.get());
    EXPECT_EQ(sub->getTopmostMenu(), menu.get());
    EXPECT_EQ(sub->control(), control.get());
    // A value nobody carries clears the highlight.
    ASSERT_TRUE(menu->hideMenu());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(menu->hideMenu());
    ASSERT_TRUE(menu->showMenu(9));
    EXPECT_EQ(menu->selectedItem(), nullptr);
    EXPECT_FALSE(sub->isVisible());
}

TEST_F(KWMenuTest, TapsChooseOnceAndAQuickSecondTapCloses) {
    auto menu = menuOf(3);
    ASSERT_TRUE(menu->showMenu(-1));
    tapRow(*menu, 1);
    EXPECT_EQ(control->chosen, std::vector<int>{1});
    EXPECT_TRUE(menu->isVisible());
    Tick(1.0);
    tapRow(*menu, 1);  // the same item, too late for a double tap
    EXPECT_EQ(control->chosen, std::vector<int>{1});
    EXPECT_TRUE(menu->isVisible());
    Tick(0.2);
    tapRow(*menu, 1);
    EXPECT_FALSE(menu->isVisible());

    menu->setCanSelectSameMenuItem(true);
    ASSERT_TRUE(menu->showMenu(-1));
    Tick(1.0);
    tapRow(*menu, 1);
    Tick(1.0);
    tapRow(*menu, 1);
    EXPECT_EQ(control->chosen, (std::vector<int>{1, 1, 1}));
    // A control that answers YES closes the menu.
    control->closes = true;
    Tick(1.0);
    tapRow(*menu, 2);
    EXPECT_FALSE(menu->isVisible());
}

// A busy machine delivers a tap's lift late: stamped with the moment it happened it is still a
// tap, while a finger really held that long chooses nothing.
TEST_F(KWMenuTest, ATapWhoseLiftIsDeliveredLateStillChooses) {
    auto menu = menuOf(3);
    ASSERT_TRUE(menu->showMenu(-1));
    const CGRect r = menu->menuItems()[1].rect;
    const CGPoint at = menu->convertPoint(CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + 4), nullptr);
    const double down = CACurrentMediaTime();
    ASSERT_TRUE(window->touchDown(1, at, down));
    Tick(1.0);  // the frames drawn meanwhile took a second; the menu's long-press timer fired
    ASSERT_TRUE(window->touchUp(1, at, down + 0.05));
    EXPECT_EQ(control->chosen, std::vector<int>{1});

    Tick(1.0);
    ASSERT_TRUE(window->touchDown(1, at));
    Tick(1.0);
    ASSERT_TRUE(window->touchUp(1, at));
    EXPECT_EQ(control->chosen, std::vector<int>{1}) << "a second's hold is no tap";
}

TEST_F(KWMenuTest, LabelsSeparatorsAndTheCloseBoxOfASubMenu) {
    auto menu = menuOf(1);
    menu->addMenuLabel("label");
    auto sub = UIKWMenu::initWithParent(menu.get(), Looks(), std::string("S"));
    sub->addMenuItem("Deep", 7);
    menu->addSubMenu(sub, "S");
    ASSERT_TRUE(menu->showMenu(-1));
    tapRow(*menu, 2);
    ASSERT_TRUE(sub->isVisible());
    Tick(1.0);
    tapRow(*menu, 1);  // the label: no highlight, the sub-menu closes
    EXPECT_EQ(menu->selectedItem(), nullptr);
    EXPECT_FALSE(sub->isVisible());
    Tick(1.0);
    tapRow(*menu, 2);
    ASSERT_TRUE(sub->isVisible());
    control->beginEdit();
    const CGRect box = sub->closeBoxRect();
    tapAt(*sub, CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(control->isEditing());
}

TEST_F(KWMenuTest, TaggedMenuReportsToTheEditorAndCloses) {
    auto menu = UIKWMenu::initWithTag(42, control.get(), &editor, Looks(), std::nullopt);
    menu->addMenuItem("Help", 5);
    control->setPopupMenuShown(true);
    ASSERT_TRUE(menu->showMenu(-1));
    tapRow(*menu, 0);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(control->getPopupMenuShown());
    EXPECT_TRUE(control->chosen.empty());
    EXPECT_EQ(editor.log().back(), "onMenuSelected:NewValue: 42 5");
}

// However a menu the editor opened closes of itself (a choice its control closes it on, a tagged
// menu's choice, a choice in a sub-menu, the close box, a quick second tap on the chosen row), the
// editor holds no open menu after: the next tap on the control opens the menu again, and it stays
// open after the tap.
TEST_F(KWMenuTest, EveryWayAMenuClosesItselfLetsTheEditorGoAndTheNextTapOpensIt) {
    enum class EWay { ClosingChoice, TaggedChoice, SubMenuChoice, CloseBox, SecondTap };
    const struct {
        const char* name;
        EWay way;
    } ways[] = {{"a choice the control closes on", EWay::ClosingChoice},
                {"a tagged menu's choice", EWay::TaggedChoice},
                {"a choice in a sub-menu", EWay::SubMenuChoice},
                {"the close box", EWay::CloseBox},
                {"a quick second tap on the chosen row", EWay::SecondTap}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        if (UIView* left = editor.getCurrentMenu()) editor.hideMenu(left);
        auto frame = std::make_shared<UIFrame>(CGRectMake(0, 0, 1000, 700), nullptr, nullptr, 1000, 700, &editor);
        useRoot(frame);
        frame->addSubview(control);
        control->closes = w.way != EWay::SecondTap;
        auto menu = w.way == EWay::TaggedChoice ? UIKWMenu::initWithTag(42, control.get(), &editor, Looks(), "Title")
                                                : menuOf(2);
        if (w.way == EWay::TaggedChoice) menu->addMenuItem("Help", 5);
        std::shared_ptr<UIKWMenu> sub;
        if (w.way == EWay::SubMenuChoice) {
            sub = UIKWMenu::initWithParent(menu.get(), Looks(), std::string("S"));
            sub->addMenuItem("Deep", 7);
            menu->addSubMenu(sub, "S");
        }
        control->opens = menu;
        const CGPoint onControl = CGPointMake(70, 35);
        const auto tapControl = [&] {
            window->touchDown(1, onControl);
            window->touchUp(1, onControl);
            DispatchQueue::main().drain();
        };
        tapControl();
        ASSERT_TRUE(menu->isVisible());
        ASSERT_EQ(editor.getCurrentMenu(), menu.get());
        switch (w.way) {
            case EWay::ClosingChoice:
            case EWay::TaggedChoice: tapRow(*menu, 0); break;
            case EWay::SubMenuChoice:
                tapRow(*menu, 2);
                ASSERT_TRUE(sub->isVisible());
                tapRow(*sub, 0);
                break;
            case EWay::CloseBox: {
                const CGRect box = menu->closeBoxRect();
                tapAt(*menu, CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
                break;
            }
            case EWay::SecondTap:
                tapRow(*menu, 1);
                Tick(0.2);
                tapRow(*menu, 1);
                break;
        }
        DispatchQueue::main().drain();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(editor.getCurrentMenu(), nullptr);
        Tick(1.0);
        tapControl();
        EXPECT_TRUE(menu->isVisible()) << "the first tap after opened nothing";
        EXPECT_EQ(editor.getCurrentMenu(), menu.get());
        tapControl();
        EXPECT_FALSE(menu->isVisible());
        control->opens.reset();
        control->chosen.clear();
    }
}

TEST_F(KWMenuTest, MenuStaysInsideTheRootAtAnyScale) {
    // The root shows a 1000 x 700 design at half size: its coordinates stay design points.
    root->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    control->setFrame(CGRectMake(900, 650, 80, 30));
    auto menu = menuOf(8);
    ASSERT_TRUE(menu->showMenu(-1));
    const CGRect f = menu->frame();
    EXPECT_GE(f.origin.x, 0);
    EXPECT_GE(f.origin.y, 0);
    EXPECT_LE(f.origin.x + f.size.width, 1000);
    EXPECT_LE(f.origin.y + f.size.height, 700);
    // Not squeezed into half the design: it opens above the control, as wide as it measures.
    EXPECT_GT(f.origin.x + f.size.width, 500);
    EXPECT_EQ(f.size.height, menu->totalHeight());
}

TEST_F(KWMenuTest, TouchInASubMenuKeepsTheChainOpenAndOneOutsideClosesIt) {
    auto frame = std::make_shared<UIFrame>(CGRectMake(0, 0, 1000, 700), nullptr, nullptr, 1000, 700, &editor);
    useRoot(frame);
    frame->addSubview(control);
    auto menu = menuOf(1);
    auto sub = UIKWMenu::initWithParent(menu.get(), Looks(), std::string("S"));
    sub->addMenuItem("Deep", 7);
    menu->addSubMenu(sub, "S");
    editor.showMenu(menu.get(), -1);
    tapRow(*menu, 1);
    ASSERT_TRUE(sub->isVisible());
    tapRow(*sub, 0);
    DispatchQueue::main().drain();
    EXPECT_EQ(control->chosen, std::vector<int>{7});
    EXPECT_TRUE(menu->isVisible());
    window->touchDown(1, CGPointMake(900, 650));
    window->touchUp(1, CGPointMake(900, 650));
    DispatchQueue::main().drain();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(editor.getCurrentMenu(), nullptr);
}

// Rows, separators and the title that would reach past the root's bottom scroll inside a menu
// kept within the root's margins; the page under a see-through menu does not show through it.
TEST_F(KWMenuTest, AMenuTallerThanTheRootScrollsInsideItAndHidesThePage) {
    useRoot(std::make_shared<UIView>(CGRectMake(0, 0, 1000, 300)));
    root->setBackgroundColor(UIColor::greenColor());
    root->addSubview(control);
    control->setFrame(CGRectMake(20, 200, 100, 30));
    SMenuLooks looks = Looks();
    looks.backgroundStyle = Style(UIColor::colorWithRed(0.2, 0.2, 0.2, 0.5));
    auto menu = UIKWMenu::initWithControl(control.get(), &editor, looks, std::string("Title"));
    for (int i = 0; i < 12; ++i) {
        menu->addMenuItem("Item " + std::to_string(i), i);
        if (i % 3 == 2) menu->addMenuSeparator();
    }
    ASSERT_TRUE(menu->showMenu(-1));
    const CGRect f = menu->frame();
    EXPECT_GE(f.origin.y, 10);
    EXPECT_LE(CGRectGetMaxY(f), 290);
    EXPECT_TRUE(menu->scrollbarVisible());
    EXPECT_LE(CGRectGetMaxY(menu->innerRect()), f.size.height);
    menu->setTopOffset(-10000);
    EXPECT_EQ(menu->lastVisibleItemIndex(), menu->numberOfMenuItems() - 1) << "the last row is out of reach";
    EXPECT_LE(CGRectGetMaxY(menu->menuItems().back().rect), CGRectGetMaxY(menu->innerRect()) + 0.5);
    CGImageRef picture = uitest::Render(*window, 1.0);
    ASSERT_NE(picture, nullptr);
    // A point of the menu's frame between its rows and the scrollbar: the menu's grey, no green.
    const CGPixel p = picture->pixelAt(static_cast<int>(f.origin.x + 3), static_cast<int>(CGRectGetMidY(f)));
    EXPECT_LT(p.g, p.r + 10) << "the page shows through the menu";
}

// A row wider than the root's margins leave is cut at the menu's edge: the menu, and its frame,
// stay inside the root wherever its control stands.
TEST_F(KWMenuTest, AMenuWiderThanTheRootIsCutToItsMargins) {
    useRoot(std::make_shared<UIView>(CGRectMake(0, 0, 300, 200)));
    root->addSubview(control);
    for (const CGRect at : {CGRectMake(5, 5, 40, 20), CGRectMake(255, 170, 40, 20)}) {
        control->setFrame(at);
        auto menu = menuOf(2);
        menu->addMenuItem(std::string(200, 'W'), 7);
        ASSERT_TRUE(menu->showMenu(-1));
        const CGRect f = menu->frame();
        EXPECT_EQ(f.size.width, 280) << at.origin.x;
        EXPECT_EQ(menu->bounds().size.width, 280);
        EXPECT_TRUE(f.origin.x >= 10 && f.origin.y >= 10 && CGRectGetMaxX(f) <= 290 && CGRectGetMaxY(f) <= 190)
            << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
        menu->hideMenu();
    }
}

// A menu the editor keeps for a control (a knob's, the browser's list menu) outlives a control of a
// dialog that closed: it tells of no control then, and closing it, opening it and a choice in it
// reach nothing that has gone.
TEST_F(KWMenuTest, AMenuThatOutlivesItsControlTellsOfNone) {
    auto gone = std::make_shared<MenuControl>(&editor);
    root->addSubview(gone);
    auto menu = UIKWMenu::initWithTag(5, gone.get(), &editor, Looks(), std::string("Title"));
    menu->addMenuItem("One", 1);
    EXPECT_EQ(menu->control(), gone.get());
    gone->removeFromSuperview();
    gone.reset();
    EXPECT_EQ(menu->control(), nullptr);
    editor.hideMenu(menu.get());
    editor.showMenu(menu.get(), -1);
    ASSERT_TRUE(menu->isVisible());
    const size_t before = editor.log().size();
    tapRow(*menu, 0);
    EXPECT_FALSE(menu->isVisible());
    bool chosen = false;
    for (size_t i = before; i < editor.log().size(); ++i)
        chosen = chosen || editor.log()[i].find("onMenuSelected") == 0;
    EXPECT_TRUE(chosen);
    // A control no shared pointer holds is the menu's for as long as the menu is.
    MenuControl held(&editor);
    EXPECT_EQ(UIKWMenu::initWithTag(5, &held, &editor, Looks(), std::nullopt)->control(), &held);
}

TEST_F(KWMenuTest, HighlightedRowIsDrawnInItsOwnStyle) {
    auto menu = menuOf(3);
    ASSERT_TRUE(menu->showMenu(1));
    CGImageRef picture = uitest::Render(*menu, 1.0);
    ASSERT_NE(picture, nullptr);
    auto at = [&](int row) {
        const CGRect r = menu->menuItems()[static_cast<size_t>(row)].rect;
        return picture->pixelAt(static_cast<int>(r.origin.x + 4), static_cast<int>(r.origin.y + r.size.height / 2));
    };
    EXPECT_TRUE(uitest::IsColor(at(0), 0, 0, 128));
    EXPECT_TRUE(uitest::IsColor(at(1), 128, 0, 0));
}

}  // namespace
