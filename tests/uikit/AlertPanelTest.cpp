// The alert panel of the app's window: it follows the newest open alert, a tap on a button
// answers it with that button, and it leaves when no alert is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
