// The view controller's view and layout pass, presenting and popovers, the repeating timer, the
// busy indicator and the recorded pickers, previews, share sheets, addresses and review requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/NSTimer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentInteractionController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIViewController.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// Checks view controllers, the timer, the busy indicator and the recorded system requests by
// acting on them directly and reading back what they did or kept. Work posted to the main queue,
// such as a layout pass, waits for a drain, and timers move on with Tick, so each step's effect
// can be checked apart. What is on screen or asked of the system sits in static or shared state:
// the current sheet, alert or picker, the previewed documents and the application's requests.
// Tests that compare the recorded lists therefore clear them first.
class CountingViewController : public UIViewController {
public:
    int loaded = 0;
    // Counts passes that ran, not passes asked for, so it stays put until the main queue is
    // drained.
    int layouts = 0;
    void viewDidLoad() override { ++loaded; }
    void viewDidLayoutSubviews() override { ++layouts; }
};

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ServicesTest : public uitest::UiTest {};

TEST_F(ServicesTest, TheViewIsMadeOnFirstUseAndLaysOutOnceAfterAResizeOrAnAddedView) {
    CountingViewController controller;
    EXPECT_FALSE(controller.isViewLoaded());
    // Asking for the view is what loads it, so the unloaded check has to come before this line.
    UIViewPtr view = controller.view();
    EXPECT_TRUE(controller.isViewLoaded());
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(controller.loaded, 1);
    // Several requests before the pass give one pass, from the main queue.
    view->setFrame(CGRectMake(0, 0, 300, 100));
    view->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
    // Still 0 because the pass is posted rather than run inside setFrame or addSubview; that is
    // how two requests can end as one pass.
    EXPECT_EQ(controller.layouts, 0);
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.layouts, 1);
    // Moving without resizing asks for nothing; a new size does.
    view->setCenter(CGPointMake(5, 5));
    view->setBounds(CGRectMake(0, 0, 300, 100));
    // Without this drain an unwanted pass would still be waiting in the queue and the unchanged
    // count would prove nothing.
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.layouts, 1);
    // The width goes from 300 to 320 with the height kept, and a change in one dimension is
    // enough.
    view->setBounds(CGRectMake(0, 0, 320, 100));
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.layouts, 2);
    // A subview's own changes do not lay the controller's view out.
    view->subviews()[0]->setFrame(CGRectMake(0, 0, 20, 20));
    DispatchQueue::main().drain();
    EXPECT_EQ(controller.layouts, 2);
}

TEST_F(ServicesTest, AViewThatOutlivesItsControllerLaysOutWithoutIt) {
    UIViewPtr view;
    {
        CountingViewController controller;
        view = controller.view();
        // Resized while the controller lives, so a pass is already waiting when the block destroys
        // it.
        view->setFrame(CGRectMake(0, 0, 50, 50));
    }
    DispatchQueue::main().drain();  // the pass posted for the gone controller runs into nothing
    // The second resize asks for a pass with the controller already gone, a different case from
    // running one posted earlier.
    view->setFrame(CGRectMake(0, 0, 60, 60));
    DispatchQueue::main().drain();
    // There is no value to compare: getting here without touching the destroyed controller is the
    // result.
    SUCCEED();
}

TEST_F(ServicesTest, PresentingDismissingAndPopovers) {
    UIViewController host;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::string>{"/tmp/a.mirovelpreset"});
    EXPECT_EQ(sheet->popoverPresentationController(), nullptr);
    sheet->setModalPresentationStyle(UIModalPresentationPopover);
    // An assertion that stops the test, since the next line dereferences the pointer. The popover
    // controller exists once the style is set to popover, not before.
    ASSERT_NE(sheet->popoverPresentationController(), nullptr);
    sheet->popoverPresentationController()->sourceView = host.view().get();
    bool completed = false;
    host.presentViewController(sheet, true, [&] { completed = true; });
    // The presented controller can be read right after the call; the drain further down is for the
    // completion block.
    EXPECT_EQ(host.presentedViewController(), sheet);
    EXPECT_EQ(UIActivityViewController::currentSheet(), sheet);
    // One at a time: a second presentation is refused.
    host.presentViewController(std::make_shared<UIViewController>(), true, nullptr);
    EXPECT_EQ(host.presentedViewController(), sheet);
    DispatchQueue::main().drain();
    EXPECT_TRUE(completed);
    // Dismissal is asked of the sheet itself, and it must clear both the host's pointer and the
    // static current sheet.
    sheet->dismissViewControllerAnimated(true, nullptr);
    EXPECT_EQ(host.presentedViewController(), nullptr);
    EXPECT_EQ(UIActivityViewController::currentSheet(), nullptr);
}

TEST_F(ServicesTest, AnAlertLeftOpenByAControllerThatGoesIsNoLongerOpen) {
    {
        UIViewController host;
        host.presentViewController(UIAlertController::alertControllerWithTitle("t", "m", UIAlertControllerStyleAlert),
                                   true, nullptr);
        // The test keeps no pointer to the alert, so it finds it through the static accessor.
        EXPECT_TRUE(UIAlertController::currentAlert());
        host.dismissViewControllerAnimated(false, nullptr);
    }
    EXPECT_FALSE(UIAlertController::currentAlert());
}

TEST_F(ServicesTest, ARepeatingTimerOfAThirtiethFiresThirtyTimesASecondAndNoneAfterInvalidate) {
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 30.0, true, [&](NSTimer*) { ++fired; });
    // One long tick has to deliver every firing that fell due within it, not a single one. As 1.0
    // / 30.0 has no exact binary form, the thirtieth firing lies right at the end of the second
    // and must not be lost to rounding.
    Tick(1.0);
    EXPECT_EQ(fired, 30);
    // Many small steps arrive at the same count.
    for (int i = 0; i < 100; ++i) Tick(0.01);
    // A firing falls due about every 3.3 steps of 0.01, so 100 steps add 30 to the earlier 30.
    EXPECT_EQ(fired, 60);
    timer->invalidate();
    Tick(1.0);
    EXPECT_EQ(fired, 60);
}

TEST_F(ServicesTest, TheBusyIndicatorShowsWhileAnimating) {
    UIActivityIndicatorView large(UIActivityIndicatorViewStyleWhiteLarge);
    EXPECT_EQ(large.bounds().size.width, 37.0);
    EXPECT_TRUE(large.isHidden());
    large.startAnimating();
    EXPECT_TRUE(large.isAnimating());
    EXPECT_FALSE(large.isHidden());
    // A 64 by 64 frame puts the centre at (32, 32), which the sampled pixels below rely on.
    large.setFrame(CGRectMake(0, 0, 64, 64));
    // Rendered between start and stop, because the indicator is hidden at other times here.
    CGImageRef picture = uitest::Render(large, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->pixelAt(32, 10).a, 0);  // the top spoke
    EXPECT_EQ(picture->pixelAt(32, 32).a, 0);  // an empty centre
    large.stopAnimating();
    EXPECT_TRUE(large.isHidden());
    large.setHidesWhenStopped(false);
    // The new setting takes effect on an indicator that has already stopped, without another start
    // and stop.
    EXPECT_FALSE(large.isHidden());
}

class RecordingDelegate : public UIDocumentPickerDelegate, public UIDocumentInteractionControllerDelegate {
public:
    // Replaced by each pick, not added to, so it holds the latest batch.
    std::vector<std::string> picked;
    int cancelled = 0;
    int previewsEnded = 0;
    // Not owned. The test points it at its host before asking for a preview that should succeed.
    UIViewController* previewController = nullptr;
    void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController*,
                                              const std::vector<std::string>& urls) override {
        picked = urls;
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController*) override { ++cancelled; }
    UIViewController* documentInteractionControllerViewControllerForPreview(UIDocumentInteractionController*) override {
        return previewController;
    }
    void documentInteractionControllerDidEndPreview(UIDocumentInteractionController*) override { ++previewsEnded; }
};

TEST_F(ServicesTest, PickersArePickedOrCancelledByTheTestAndNothingIsLaunched) {
    UIViewController host;
    RecordingDelegate delegate;
    auto picker = std::make_shared<UIDocumentPickerViewController>(std::vector<std::string>{"public.data"},
                                                                   UIDocumentPickerModeImport);
    picker->setDelegate(&delegate);
    picker->setAllowsMultipleSelection(true);
    EXPECT_FALSE(UIDocumentPickerViewController::pickDocuments({"/x"}));  // nothing open yet
    host.presentViewController(picker, true, nullptr);
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), picker);
    // Plays the user's choice: it tells the delegate and closes the picker, so no dismissal is
    // called here.
    EXPECT_TRUE(UIDocumentPickerViewController::pickDocuments({"/a.scl", "/b.scl"}));
    EXPECT_EQ(delegate.picked, (std::vector<std::string>{"/a.scl", "/b.scl"}));
    EXPECT_EQ(host.presentedViewController(), nullptr);
    EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), nullptr);
    host.presentViewController(picker, true, nullptr);
    // An empty choice counts as cancelling. It still returns true because a picker was open,
    // unlike the first call above.
    EXPECT_TRUE(UIDocumentPickerViewController::pickDocuments({}));
    EXPECT_EQ(delegate.cancelled, 1);

    auto preview = UIDocumentInteractionController::interactionControllerWithURL("/r/Manual.pdf");
    EXPECT_FALSE(preview->presentPreviewAnimated(true));  // no delegate to show it over
    preview->setDelegate(&delegate);
    delegate.previewController = &host;
    UIDocumentInteractionController::forgetPreviewedDocuments();
    EXPECT_TRUE(preview->presentPreviewAnimated(true));
    EXPECT_EQ(UIDocumentInteractionController::previewedDocuments(), std::vector<std::string>{"/r/Manual.pdf"});
    preview->dismissPreviewAnimated(true);
    // A second dismissal finds no preview open and must not report its end again, so the count
    // stays at 1.
    preview->dismissPreviewAnimated(true);
    EXPECT_EQ(delegate.previewsEnded, 1);

    UIApplication& app = UIApplication::sharedApplication();
    app.forgetRequests();
    EXPECT_TRUE(app.openURL("https://example.invalid/help"));
    EXPECT_FALSE(app.openURL(""));
    app.requestReview();
    // The empty address was refused and also left out of the record.
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"https://example.invalid/help"});
    EXPECT_EQ(app.reviewRequestCount(), 1);
}

// Uses no fixture, so it clears the shared application's requests and restores its settings
// itself.
TEST(UIApplicationOpener, OnlyWebAddressesGoToTheOpenerAndOnlyWhenItIsOn) {
    UIApplication& app = UIApplication::sharedApplication();
    app.forgetRequests();
    // However the test ends, the opener is off again and spawns for real no more than before.
    struct SOpenerBack {
        ~SOpenerBack() {
            UIApplication& a = UIApplication::sharedApplication();
            a.setSystemOpenerEnabled(false);
            // The test's spawner refers to a local vector; left installed, it would be called
            // after that vector is gone.
            a.setSpawnerForTesting({});
            a.forgetRequests();
        }
    } openerBack;
    std::vector<std::vector<std::string>> spawned;
    app.setSpawnerForTesting([&spawned](const std::vector<std::string>& arguments) {
        spawned.push_back(arguments);
        return true;
    });
    // Off: recorded only.
    EXPECT_TRUE(app.openURL("https://example.invalid/a"));
    EXPECT_TRUE(spawned.empty());
    app.setSystemOpenerEnabled(true);
    // Pairs an address with whether it should reach the opener. Refused are other schemes, text
    // that reads as a command option, and web addresses holding a space, a newline or a control
    // byte.
    struct SCase {
        const char* url;
        bool handedOn;
    } cases[] = {
        {"https://example.invalid/news?newsId=57&referrer=Mirovel%20iOS", true},
        {"http://127.0.0.1/x", true},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/a\nb", false},
        {"https://example.invalid/\x01", false},
    };
    for (const SCase& c : cases) {
        spawned.clear();
        app.openURL(c.url);
        // Stops the test on a mismatch, as spawned[0] below needs an entry. The vector is cleared
        // each round, so its size speaks for this address alone.
        ASSERT_EQ(spawned.size(), c.handedOn ? 1u : 0u) << c.url;
        if (c.handedOn) {
            // The address travels as one unchanged argument after the program name, with its & and
            // %20 intact.
            EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
        }
    }
    // One address from before the opener was on plus the 8 cases gives 9: those not handed on are
    // recorded too.
    EXPECT_EQ(app.openedURLs().size(), 1u + std::size(cases));
}

}  // namespace
