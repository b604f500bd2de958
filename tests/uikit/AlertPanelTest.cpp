// The alert panel of the app's window: it follows the newest open alert, a tap on a button
// answers it with that button, and it leaves when no alert is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"

namespace {

TEST(AlertPanelTest, TheNewestAlertIsShownAndATapOnAButtonAnswersIt) {
    UIAlertController::forgetOpenAlerts();
    platform::MediaClock::shared().setManual(0.0);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 800, 600));
    auto presenter = std::make_shared<UIViewController>();
    window->addSubview(presenter->view());
    std::string answered;
    auto alert = UIAlertController::alertControllerWithTitle("Mirovel iOS", "Overwrite?", UIAlertControllerStyleAlert);
    for (const char* title : {"Yes", "No"})
        alert->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyleDefault,
                                                        [&answered, title](UIAlertAction*) { answered = title; }));
    presenter->presentViewController(alert, false, nullptr);

    std::shared_ptr<CAlertPanel> panel;
    CAlertPanel::Follow(*window, panel);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), window.get());
    EXPECT_EQ(window->subviews().back(), panel) << "over everything else";
    ASSERT_EQ(panel->buttonFrames().size(), 2u);
    const CGRect no = panel->buttonFrames()[1];
    const CGPoint at = CGPointMake(no.origin.x + no.size.width / 2, no.origin.y + no.size.height / 2);
    ASSERT_TRUE(window->touchDown(0, at));
    ASSERT_TRUE(window->touchUp(0, at));
    EXPECT_EQ(answered, "No");
    EXPECT_EQ(UIAlertController::currentAlert(), nullptr);
    CAlertPanel::Follow(*window, panel);
    EXPECT_FALSE(panel);
    EXPECT_EQ(window->subviews().size(), 1u);
}

// Two windows (two editors in one host), each with the alert its own controller presented: each
// panel shows its own, and a tap answers the older one while the newer stays open.
TEST(AlertPanelTest, EachWindowShowsAndAnswersItsOwnAlert) {
    UIAlertController::forgetOpenAlerts();
    platform::MediaClock::shared().setManual(0.0);
    struct SEditor {
        std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 800, 600));
        std::shared_ptr<UIViewController> presenter = std::make_shared<UIViewController>();
        std::shared_ptr<UIAlertController> alert;
        std::shared_ptr<CAlertPanel> panel;
        std::string answered;
    };
    SEditor editors[2];
    for (SEditor& e : editors) {
        e.window->addSubview(e.presenter->view());
        e.alert = UIAlertController::alertControllerWithTitle("Mirovel iOS", "Delete?", UIAlertControllerStyleAlert);
        e.alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyleDefault,
                                                          [&e](UIAlertAction*) { e.answered = "Yes"; }));
        e.presenter->presentViewController(e.alert, false, nullptr);
    }
    for (SEditor& e : editors) {
        CAlertPanel::Follow(*e.window, e.alert, e.panel);
        ASSERT_TRUE(e.panel);
        EXPECT_EQ(e.panel->alert(), e.alert);
    }
    const CGRect yes = editors[0].panel->buttonFrames()[0];
    const CGPoint at = CGPointMake(yes.origin.x + yes.size.width / 2, yes.origin.y + yes.size.height / 2);
    ASSERT_TRUE(editors[0].window->touchDown(0, at));
    ASSERT_TRUE(editors[0].window->touchUp(0, at));
    EXPECT_EQ(editors[0].answered, "Yes");
    EXPECT_EQ(editors[1].answered, "");
    EXPECT_EQ(UIAlertController::openAlerts(), std::vector<std::shared_ptr<UIAlertController>>{editors[1].alert});
    CAlertPanel::Follow(*editors[0].window, nullptr, editors[0].panel);
    EXPECT_FALSE(editors[0].panel);
    UIAlertController::forgetOpenAlerts();
}

}  // namespace
