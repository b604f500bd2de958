// The alert panel of the app's window: it follows the newest open alert, a tap on a button
// answers it with that button, and it leaves when no alert is open. Whatever the message holds,
// the box and its buttons stay on the window, the message scrolls within the box, and Return and
// Escape answer by the default and the cancel buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/CWindowFrames.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// What the cloud sync asks before it deletes the presets of a bank two folders deep that the
// cloud no longer holds, and the summary of a run that found fifteen files changed on both sides.
std::string LongQuestion() {
    std::string text =
        "Detected deleted cloud files. Are you sure you want to delete them locally as well?\n\nA Yes deletes 7 "
        "presets on this device:";
    for (int i = 0; i < 5; ++i)
        text += "\n/Presets/Factory Banks/Ambient Textures/Evolving Glass Pad " + std::to_string(i) + ".tvpr";
    return text +
           "\nand 2 more\n\nThe cloud no longer holds 7 of the 7 presets it held at the last sync: its listing may "
           "be incomplete, or the cloud was reset. A No keeps them on this device, and the next sync asks again "
           "while they are missing.";
}

std::string LongSummary() {
    std::string text = "All of the files were synced successfully";
    for (int i = 0; i < 15; ++i) {
        const std::string name = "/Presets/Factory Banks/Ambient Textures/Evolving Glass Pad " + std::to_string(i);
        text += std::string(i == 0 ? "\n\n" : "\n") + name +
                ".tvpr changed on both sides: the cloud's version keeps the name, this device's is kept as " + name +
                " (conflict 2026-12-31 20.14).tvpr";
    }
    return text;
}

// A window with a view controller that presents the alert, and the panel over it.
struct SAlertWindow {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> presenter = std::make_shared<UIViewController>();
    std::shared_ptr<UIAlertController> alert;
    std::shared_ptr<CAlertPanel> panel;
    std::string answered;

    SAlertWindow(double width, double height, const std::string& message, const std::vector<std::string>& buttons)
        : window(std::make_shared<UIWindow>(CGRectMake(0, 0, width, height))) {
        UIAlertController::forgetOpenAlerts();
        platform::MediaClock::shared().setManual(0.0);
        window->addSubview(presenter->view());
        alert = UIAlertController::alertControllerWithTitle("Mirovel iOS", message, UIAlertControllerStyleAlert);
        for (const std::string& title : buttons)
            alert->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyleDefault,
                                                            [this, title](UIAlertAction*) { answered = title; }));
        presenter->presentViewController(alert, false, nullptr);
        CAlertPanel::Follow(*window, panel);
    }
    ~SAlertWindow() { UIAlertController::forgetOpenAlerts(); }

    // A tap of the mouse, as the window's frames take it.
    void click(CWindowFrames& frames, CGPoint at) {
        frames.mouseDown(at, 0.0);
        frames.mouseUp(at, 0.05);
    }
};

CGPoint Middle(CGRect frame) { return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)); }

bool Within(CGRect inner, CGRect outer) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// The pixels of the composed window in the rectangle (in points; the window at scale 1) of the
// buttons' blue title.
int BluePixels(const CGImageRef& image, CGRect area) {
    int blue = 0;
    for (int y = static_cast<int>(area.origin.y); y < static_cast<int>(area.origin.y + area.size.height); ++y)
        for (int x = static_cast<int>(area.origin.x); x < static_cast<int>(area.origin.x + area.size.width); ++x) {
            const CGPixel p = image->pixelAt(x, y);
            blue += p.b > 180 && p.r < 120 && p.b > p.g + 40;
        }
    return blue;
}

std::vector<CGPixel> PixelsIn(const CGImageRef& image, CGRect area) {
    std::vector<CGPixel> pixels;
    for (int y = static_cast<int>(area.origin.y); y < static_cast<int>(area.origin.y + area.size.height); ++y)
        for (int x = static_cast<int>(area.origin.x); x < static_cast<int>(area.origin.x + area.size.width); ++x)
            pixels.push_back(image->pixelAt(x, y));
    return pixels;
}

// On the phone's window, the iPad's and the plug-in editor's smallest layouts, a long question, a
// long summary and a short question: the box within the window less its margin, each button drawn
// on the window where a tap answers it, and Return and Escape answering as the default and the
// cancel buttons.
TEST(AlertPanelTest, EveryAlertKeepsItsButtonsOnTheWindowAndIsAnsweredByThemAndByReturnAndEscape) {
    struct SCase {
        double width, height;
        std::string message;
        std::vector<std::string> buttons;
        bool scrolls;
    };
    const SCase cases[] = {
        {667, 375, LongQuestion(), {"Yes", "No"}, true},   {1024, 768, LongSummary(), {"OK"}, true},
        {1024, 768, LongQuestion(), {"Yes", "No"}, false}, {667, 202, LongQuestion(), {"Yes", "No"}, true},
        {1024, 335, LongSummary(), {"OK"}, true},          {1024, 768, "Overwrite?", {"Yes", "No", "Cancel"}, false},
        {667, 375, "Overwrite?", {"OK", "Cancel"}, false},
    };
    enum class EBy { Tap, Return, Escape };
    for (const SCase& c : cases) {
        for (size_t button = 0; button < c.buttons.size(); ++button) {
            for (const EBy by : {EBy::Tap, EBy::Return, EBy::Escape}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + "x" +
                             std::to_string(static_cast<int>(c.height)) + " " + c.message.substr(0, 12) + " " +
                             c.buttons[button] + " by " + std::to_string(static_cast<int>(by)));
                SAlertWindow w(c.width, c.height, c.message, c.buttons);
                ASSERT_TRUE(w.panel);
                const CGRect window = w.window->bounds();
                const CGRect inset = CGRectInset(window, CAlertPanel::kWindowMargin, CAlertPanel::kWindowMargin);
                EXPECT_TRUE(Within(w.panel->boxFrame(), inset));
                EXPECT_EQ(w.panel->messageHeight() > w.panel->messageFrame().size.height, c.scrolls);
                ASSERT_EQ(w.panel->buttonFrames().size(), c.buttons.size());
                CWindowFrames frames(*w.window);
                const CGImageRef image = frames.compose();
                ASSERT_TRUE(image);
                for (const CGRect& frame : w.panel->buttonFrames()) {
                    EXPECT_TRUE(Within(frame, w.panel->boxFrame()));
                    EXPECT_GT(BluePixels(image, frame), 20) << "no title drawn on the button";
                }
                // The cancel button is "No" or "Cancel", a lone "OK" stands for both.
                const std::string cancel = c.buttons.size() == 1 ? c.buttons.front() : c.buttons.back();
                if (by == EBy::Tap) {
                    w.click(frames, Middle(w.panel->buttonFrames()[button]));
                    EXPECT_EQ(w.answered, c.buttons[button]);
                } else {
                    // Only once for each case: the key does not depend on the button.
                    if (button != 0) continue;
                    frames.pressKey(by == EBy::Return ? CWindowFrames::EKey::Return : CWindowFrames::EKey::Escape);
                    EXPECT_EQ(w.answered, by == EBy::Return ? c.buttons.front() : cancel);
                }
                EXPECT_EQ(UIAlertController::currentAlert(), nullptr);
            }
        }
    }
}

// The message too long for the box scrolls by a drag and by the wheel, as far as its last line and
// no further; the buttons stay where they are, and a drag that ends on one answers nothing.
TEST(AlertPanelTest, ALongMessageScrollsWithinTheBoxAndTheButtonsStay) {
    SAlertWindow w(667, 375, LongQuestion(), {"Yes", "No"});
    ASSERT_TRUE(w.panel);
    CAlertPanel& panel = *w.panel;
    const CGRect text = panel.messageFrame();
    const double most = panel.messageHeight() - text.size.height;
    ASSERT_GT(most, 100.0) << "the message fits: nothing to scroll";
    const std::vector<CGRect> buttons = panel.buttonFrames();
    CWindowFrames frames(*w.window);
    const std::vector<CGPixel> firstLines = PixelsIn(frames.compose(), text);
    const std::vector<CGPixel> drawnButtons = PixelsIn(frames.compose(), panel.buttonFrames()[0]);

    // A drag up by 60 points shows lines 60 points further on.
    const CGPoint from = Middle(text);
    frames.mouseDown(from, 0.0);
    frames.mouseMove(CGPointMake(from.x, from.y - 30), 0.1);
    frames.mouseMove(CGPointMake(from.x, from.y - 60), 0.2);
    frames.mouseUp(CGPointMake(from.x, from.y - 60), 0.3);
    EXPECT_DOUBLE_EQ(panel.messageScroll(), 60.0);
    EXPECT_NE(PixelsIn(frames.compose(), text), firstLines) << "the message did not move";
    EXPECT_EQ(PixelsIn(frames.compose(), panel.buttonFrames()[0]), drawnButtons) << "the buttons moved";
    // The wheel turned towards the user moves it on, turned away brings it back.
    frames.wheel(from, -1.0, 1.0);
    EXPECT_DOUBLE_EQ(panel.messageScroll(), 60.0 + UIWindow::kWheelScrollPoints);
    frames.wheel(from, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(panel.messageScroll(), 60.0);
    // No further than the last line, nor back past the first.
    frames.wheel(from, -100.0, 3.0);
    EXPECT_DOUBLE_EQ(panel.messageScroll(), most);
    frames.wheel(from, 100.0, 4.0);
    EXPECT_DOUBLE_EQ(panel.messageScroll(), 0.0);
    // A drag from the message that ends on a button, and the wheel over one, answer nothing.
    const CGPoint yes = Middle(buttons[0]);
    frames.mouseDown(from, 5.0);
    frames.mouseMove(yes, 5.1);
    frames.mouseUp(yes, 5.2);
    frames.wheel(yes, -1.0, 6.0);
    EXPECT_EQ(w.answered, "");
    ASSERT_EQ(UIAlertController::currentAlert(), w.alert);
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(panel.buttonFrames()[i].origin.y, buttons[i].origin.y);
        EXPECT_EQ(panel.buttonFrames()[i].origin.x, buttons[i].origin.x);
    }
    w.click(frames, yes);
    EXPECT_EQ(w.answered, "Yes");
}

// A short question is drawn whole, as before, in the window's middle; a window resized under an
// open alert (a host's window made smaller) keeps its buttons on it.
TEST(AlertPanelTest, AShortQuestionIsDrawnWholeAndAResizedWindowKeepsTheButtons) {
    SAlertWindow w(1024, 768, "Overwrite?", {"Yes", "No"});
    ASSERT_TRUE(w.panel);
    EXPECT_EQ(w.panel->messageHeight(), w.panel->messageFrame().size.height);
    EXPECT_DOUBLE_EQ(w.panel->messageScroll(), 0.0);
    const CGRect box = w.panel->boxFrame();
    EXPECT_EQ(box.size.width, 320.0);
    EXPECT_LT(box.size.height, 120.0);
    EXPECT_NEAR(CGRectGetMidX(box), 512.0, 1.0);
    EXPECT_NEAR(CGRectGetMidY(box), 384.0, 1.0);

    auto big = std::make_shared<UIAlertController>("Mirovel iOS", LongSummary(), UIAlertControllerStyleAlert);
    big->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, nullptr));
    w.presenter->dismissViewControllerAnimated(false, nullptr);
    w.presenter->presentViewController(big, false, nullptr);
    CAlertPanel::Follow(*w.window, w.panel);
    ASSERT_TRUE(w.panel);
    ASSERT_EQ(w.panel->alert(), big);
    w.window->setFrame(CGRectMake(0, 0, 667, 202));
    CAlertPanel::Follow(*w.window, w.panel);
    EXPECT_EQ(w.panel->frame().size.height, 202.0);
    EXPECT_TRUE(Within(w.panel->buttonFrames()[0], CGRectMake(0, 0, 667, 202)));
    EXPECT_LT(w.panel->messageFrame().size.height, w.panel->messageHeight());
}

// Which buttons Return and Escape stand for: the cancel style, else "Cancel", else "No", a lone
// button for both; Return never for the cancel button or one that destroys. Return in the alert's
// own text field answers by the default button, with what was typed; a key held down and
// repeating answers nothing.
TEST(AlertPanelTest, ReturnAndEscapeStandForTheDefaultAndTheCancelButtons) {
    struct SAction {
        const char* title;
        UIAlertActionStyle style;
    };
    struct SCase {
        std::vector<SAction> actions;
        int byReturn, byEscape;
    };
    const SCase cases[] = {
        {{{"OK", UIAlertActionStyleDefault}}, 0, 0},
        {{{"Yes", UIAlertActionStyleDefault}, {"No", UIAlertActionStyleDefault}}, 0, 1},
        {{{"No", UIAlertActionStyleDefault}, {"Yes", UIAlertActionStyleDefault}}, 1, 0},
        {{{"OK", UIAlertActionStyleDefault}, {"Cancel", UIAlertActionStyleDefault}}, 0, 1},
        {{{"Yes", UIAlertActionStyleDefault}, {"No", UIAlertActionStyleDefault}, {"Cancel", UIAlertActionStyleDefault}},
         0,
         2},
        {{{"Cancel", UIAlertActionStyleCancel}, {"OK", UIAlertActionStyleDefault}}, 1, 0},
        {{{"Cancel", UIAlertActionStyleCancel}, {"Replace", UIAlertActionStyleDestructive}}, -1, 0},
        {{{"Keep", UIAlertActionStyleDefault}, {"Drop", UIAlertActionStyleDefault}}, 0, -1},
    };
    for (const SCase& c : cases) {
        std::string titles;
        for (const SAction& a : c.actions) titles += std::string(a.title) + " ";
        SCOPED_TRACE(titles);
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 375));
        auto alert = std::make_shared<UIAlertController>("Mirovel iOS", "Overwrite?", UIAlertControllerStyleAlert);
        for (const SAction& a : c.actions) alert->addAction(UIAlertAction::actionWithTitle(a.title, a.style, nullptr));
        CAlertPanel panel(window->bounds(), alert);
        EXPECT_EQ(panel.defaultAction(), c.byReturn);
        EXPECT_EQ(panel.cancelAction(), c.byEscape);
    }

    SAlertWindow w(667, 375, "Please enter a file name to save", {"Cancel", "OK"});
    std::string typed;
    w.alert->addTextFieldWithConfigurationHandler([](UITextField*) {});
    // The panel made again, with the field the alert has now.
    w.panel->removeFromSuperview();
    w.panel.reset();
    CAlertPanel::Follow(*w.window, w.panel);
    ASSERT_TRUE(w.panel);
    CWindowFrames frames(*w.window);
    const std::shared_ptr<UITextField> field = w.alert->textFields().front();
    ASSERT_EQ(field->superview(), w.panel.get());
    w.click(frames, Middle(field->frame()));
    ASSERT_TRUE(frames.isEditingText());
    frames.typeText("Pads");
    frames.pressKey(CWindowFrames::EKey::Return, true);
    EXPECT_EQ(w.answered, "") << "a repeating key answered";
    frames.pressKey(CWindowFrames::EKey::Return);
    EXPECT_EQ(w.answered, "OK");
    EXPECT_EQ(field->text(), "Pads");
}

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
