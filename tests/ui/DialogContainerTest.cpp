// Dialogs: where they are placed and slide from, the close box and the grey cover.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIDialogContainer.h"

namespace {

class DialogContainerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768));
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
        window->addSubview(root);
        editor.setTopView(root.get());
    }
    std::shared_ptr<UIDialogContainer> Dialog(bool modal, int show, int hide, int swipe = 0) {
        SDialogLook look;
        look.showHeader = true;
        look.headerHeight = 20;
        look.title = "Save";
        look.padding = 4;
        look.showCloseBox = true;
        look.backColor = UIColor::darkGrayColor();
        return std::make_shared<UIDialogContainer>(CGRectMake(0, 0, 400, 300), nullptr, nullptr, look, &editor, modal,
                                                   show, hide, swipe);
    }

    std::shared_ptr<UIView> root;
    CRecordingEditor editor;
};

TEST_F(DialogContainerTest, ShowingPlacesTheDialogAndSlidesItIn) {
    struct Case {
        const char* name;
        CGPoint at;
        int show;
        CGPoint start;
        CGPoint final;
    } cases[] = {
        {"centred, from above", {-1, -1}, 3, {312, -300}, {312, 234}},
        {"placed, from below", {10, 20}, 4, {10, 768}, {10, 20}},
        {"centred across, from the right", {-1, 50}, 5, {1024, 50}, {312, 50}},
        {"from the left", {100, -1}, 6, {-400, 234}, {100, 234}},
        {"no slide", {5, 6}, 0, {5, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Dialog(false, c.show, 0);
        dialog->showDialogAtPoint(c.at);
        EXPECT_EQ(dialog->superview(), root.get());
        EXPECT_EQ(dialog->frame().origin.x, c.start.x);
        EXPECT_EQ(dialog->frame().origin.y, c.start.y);
        Tick(0.2);
        // Half-way after half of the 0.4 s.
        EXPECT_NEAR(dialog->frame().origin.x, (c.start.x + c.final.x) / 2, 1e-6);
        EXPECT_NEAR(dialog->frame().origin.y, (c.start.y + c.final.y) / 2, 1e-6);
        Tick(0.2);
        EXPECT_NEAR(dialog->frame().origin.x, c.final.x, 1e-6);
        EXPECT_NEAR(dialog->frame().origin.y, c.final.y, 1e-6);
        dialog->removeFromSuperview();
    }
}

TEST_F(DialogContainerTest, TheCloseBoxClosesWhereverTheTouchEndsAndTheCoverGoesWithTheDialog) {
    auto dialog = Dialog(true, 3, 4);
    dialog->showDialogAtPoint(CGPointMake(-1, -1));
    Tick(0.5);
    UIView* cover = dialog->getCover();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->superview(), root.get());
    EXPECT_EQ(dialog->superview(), cover);
    EXPECT_EQ(root->subviews().back().get(), cover);

    // The close box sits in the header's right end: 312 + 400 - 4 - 20 = 688, 234 + 4 = 238.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(698, 248)));
    EXPECT_TRUE(dialog->isCloseBoxPressed());
    ASSERT_TRUE(window->touchMove(1, CGPointMake(5, 5)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(5, 5)));
    EXPECT_EQ(editor.log(), (std::vector<std::string>{"closeDialog: UIDialogContainer"}));

    // Slides up for 0.5 s, then leaves with its cover.
    std::weak_ptr<UIDialogContainer> weak = dialog;
    dialog.reset();
    Tick(0.25);
    ASSERT_FALSE(weak.expired());
    EXPECT_NEAR(weak.lock()->frame().origin.y, 234 - (234 + 300) / 2.0, 1e-6);
    EXPECT_EQ(root->subviews().size(), 1u);
    Tick(0.25);
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(DialogContainerTest, ATouchOutsideTheCloseBoxDoesNotClose) {
    auto dialog = Dialog(false, 0, 0);
    dialog->showDialogAtPoint(CGPointMake(0, 0));
    Tick(0.5);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(200, 150)));
    EXPECT_FALSE(dialog->isCloseBoxPressed());
    ASSERT_TRUE(window->touchUp(1, CGPointMake(396, 10)));
    EXPECT_TRUE(editor.log().empty());
    // Hide type 0 stays in place for the close, then goes.
    dialog->closeDialog();
    Tick(0.4);
    EXPECT_EQ(dialog->superview(), root.get());
    EXPECT_EQ(dialog->frame().origin.y, 0);
    Tick(0.1);
    EXPECT_EQ(dialog->superview(), nullptr);
}

TEST_F(DialogContainerTest, CloseSwipesGoTheirWay) {
    struct Case {
        int type;
        int direction;
    } cases[] = {{0, 0},
                 {1, UISwipeGestureRecognizerDirectionLeft},
                 {2, UISwipeGestureRecognizerDirectionRight},
                 {3, UISwipeGestureRecognizerDirectionUp},
                 {4, UISwipeGestureRecognizerDirectionLeft},
                 {7, UISwipeGestureRecognizerDirectionRight}};
    for (const Case& c : cases) {
        auto dialog = Dialog(false, 0, 0, c.type);
        if (c.type == 0) {
            EXPECT_TRUE(dialog->gestureRecognizers().empty());
            continue;
        }
        ASSERT_EQ(dialog->gestureRecognizers().size(), 1u) << c.type;
        auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(dialog->gestureRecognizers()[0].get());
        ASSERT_NE(swipe, nullptr);
        EXPECT_EQ(swipe->direction(), c.direction) << c.type;
    }
    // An upward stroke closes the dialog through the controller.
    auto dialog = Dialog(false, 0, 0, 3);
    dialog->showDialogAtPoint(CGPointMake(0, 0));
    Tick(0.5);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(200, 250)));
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(200, 200)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(200, 190)));
    EXPECT_EQ(editor.log(), (std::vector<std::string>{"closeDialog: UIDialogContainer"}));
}

}  // namespace
