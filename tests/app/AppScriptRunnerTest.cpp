// The app's script runner on a window of its own: a tap stays a tap whatever the time between
// the passes that carry it, and the app's own commands (mark, frames, waitfor, waitview, quit);
// frames on the app's loop past what its still window has shown.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CAppScriptRunner.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"
#include "support/TestSupport.h"

namespace {

// A view that keeps how long each touch lasted in media time, and whether a long press, which
// takes the touch from it as a dropdown's does, got there first.
class TapView : public UIView {
public:
    TapView() : UIView(CGRectMake(0, 0, 200, 200)) {}
    void touchesBegan(const UITouchSet&, UIEvent*) override { m_dDown = CACurrentMediaTime(); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { durations.push_back(CACurrentMediaTime() - m_dDown); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { ++cancelled; }
    std::vector<double> durations;
    int cancelled = 0;

private:
    double m_dDown = 0.0;
};

class AppScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MediaClock::shared().setSystem();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
        view = std::make_shared<TapView>();
        window->addSubview(view);
        auto press = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer*) { ++pressed; });
        press->setMinimumPressDuration(0.1);
        view->addGestureRecognizer(press);
    }
    void TearDown() override {
        window->cancelAllTouches();
        view.reset();
        window.reset();
    }
    std::unique_ptr<CAppScriptRunner> Runner(const std::string& script) {
        testsupport::WriteTextFile(folder.File("script.txt"), script);
        auto runner = std::make_unique<CAppScriptRunner>(window, nullptr, folder.File("script.txt"));
        std::string error;
        EXPECT_TRUE(runner->load(error)) << error;
        return runner;
    }
    // One pass of the app's loop, in its order: input, the clock's timers, the pass.
    static bool Pass(CAppScriptRunner& runner) {
        runner.input();
        platform::MediaClock::shared().runDue();
        return runner.pass();
    }

    testsupport::TempFolder folder;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TapView> view;
    int pressed = 0;
};

TEST_F(AppScriptRunnerTest, ATapLastsItsTimeHoweverLateThePassesCome) {
    std::unique_ptr<CAppScriptRunner> runner = Runner("tap 50 50\ntap 60 60\n");
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(Pass(*runner));  // down
        // A frame that takes far longer than the tap and the long press to draw.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Pass(*runner);
    }
    while (Pass(*runner)) {
    }
    ASSERT_EQ(view->durations.size(), 2u);
    for (double duration : view->durations) EXPECT_NEAR(duration, 0.05, 1e-9);
    EXPECT_EQ(view->cancelled, 0);
    EXPECT_EQ(pressed, 0) << "the lift came first, as it did for the finger";
    EXPECT_FALSE(runner->failed()) << runner->error();
}

TEST_F(AppScriptRunnerTest, TheAppsOwnCommandsMarkWaitAndQuit) {
    uint64_t recorded = 0;
    long presented = 0;
    int asked = 0;
    bool quit = false;
    std::unique_ptr<CAppScriptRunner> runner =
        Runner("mark marks.txt\nframes 3\naudio 1000\nmark marks.txt\nwaitfor shot.txt\nquit\nmark marks.txt\n");
    CAppScriptRunner::SHooks hooks;
    hooks.recordedFrames = [&] { return recorded; };
    hooks.presentedFrames = [&] { return presented; };
    hooks.requestFrame = [&] { ++asked; };
    hooks.quit = [&] { quit = true; };
    runner->setHooks(hooks);
    recorded = 128;
    ASSERT_TRUE(Pass(*runner));
    EXPECT_EQ(asked, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Pass(*runner)) << "frames waits for the third frame";
    EXPECT_EQ(asked, 5) << "a frame asked of the window in each pass that waits, the first one too";
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("marks.txt")), "128\n");
    presented = 3;
    ASSERT_TRUE(Pass(*runner));
    recorded = 1127;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Pass(*runner)) << "audio waits for 1000 frames more than 128";
    recorded = 4096;
    ASSERT_TRUE(Pass(*runner));
    ASSERT_TRUE(Pass(*runner));
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("marks.txt")), "128\n4096\n");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Pass(*runner)) << "waitfor waits for the file";
    EXPECT_FALSE(quit);
    testsupport::WriteTextFile(folder.File("shot.txt"), "x");
    Pass(*runner);
    EXPECT_TRUE(quit);
    EXPECT_FALSE(Pass(*runner)) << "nothing runs after quit";
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("marks.txt")), "128\n4096\n");
    EXPECT_EQ(asked, 5) << "no frame asked for once the third was shown";
    EXPECT_FALSE(runner->failed()) << runner->error();

    for (const char* bad :
         {"mark\n", "frames x\n", "audio -1\n", "waitfor\n", "waitview\n", "quit now\n", "key Tab\n", "key\n"}) {
        std::unique_ptr<CAppScriptRunner> wrong = Runner(bad);
        Pass(*wrong);
        EXPECT_TRUE(wrong->failed()) << bad;
        EXPECT_EQ(wrong->error().rfind("1: expected: ", 0), 0u) << wrong->error();
    }
}

// waitview waits until the window shows a view of the class or name: one hidden, or under a
// hidden view, is not shown.
TEST_F(AppScriptRunnerTest, WaitviewWaitsUntilTheWindowShowsTheView) {
    class MarkerView : public UIView {
    public:
        MarkerView() : UIView(CGRectMake(10, 10, 20, 20)) {}
        const char* className() const override { return "MarkerView"; }
    };
    bool quit = false;
    std::unique_ptr<CAppScriptRunner> runner = Runner("waitview MarkerView\nquit\n");
    CAppScriptRunner::SHooks hooks;
    hooks.quit = [&] { quit = true; };
    runner->setHooks(hooks);
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto marker = std::make_shared<MarkerView>();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Pass(*runner)) << "no such view yet";
    holder->addSubview(marker);
    window->addSubview(holder);
    holder->setHidden(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Pass(*runner)) << "under a hidden view";
    holder->setHidden(false);
    marker->setHidden(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Pass(*runner)) << "hidden itself";
    EXPECT_FALSE(quit);
    marker->setHidden(false);
    Pass(*runner);
    Pass(*runner);
    EXPECT_TRUE(quit);
    EXPECT_FALSE(runner->failed()) << runner->error();
    holder->removeFromSuperview();
}

// The app's loop draws a still window no more; a script's frames past what it has shown has it
// drawn again, each frame counted, until they are, and the next command runs. Then the window
// rests again.
TEST_F(AppScriptRunnerTest, FramesPastWhatAStillWindowShowedAreDrawnAndTheScriptGoesOn) {
    UIApplicationLoop loop;
    SApplicationOptions options;
    options.videoDriver = "dummy";
    options.width = 200;
    options.height = 200;
    // Only ends a run whose wait never would; nothing is measured by it.
    options.seconds = 60;
    std::string error;
    ASSERT_TRUE(loop.open(options, error)) << error;
    loop.window().addSubview(std::make_shared<UIView>(CGRectMake(20, 20, 100, 100)));
    const auto rest = [&loop](int passes) {
        int pass = 0;
        loop.setPassHook([&] {
            loop.wake();
            if (++pass == passes) loop.requestQuit();
        });
        loop.run();
        loop.setPassHook(nullptr);
    };
    rest(30);
    ASSERT_GE(loop.presentedFrames(), 1);
    const long settled = loop.presentedFrames();
    rest(30);
    ASSERT_EQ(loop.presentedFrames(), settled) << "a still window draws nothing";

    // As the app wires its script to its loop.
    testsupport::WriteTextFile(folder.File("script.txt"),
                               "frames " + std::to_string(settled + 3) + "\nmark marks.txt\nquit\n");
    auto script = std::make_unique<CAppScriptRunner>(
        std::shared_ptr<UIWindow>(std::shared_ptr<UIWindow>(), &loop.window()), nullptr, folder.File("script.txt"));
    ASSERT_TRUE(script->load(error)) << error;
    CAppScriptRunner::SHooks hooks;
    hooks.presentedFrames = [&loop] { return loop.presentedFrames(); };
    hooks.requestFrame = [&loop] { loop.requestFrame(); };
    bool quit = false;
    hooks.quit = [&] {
        quit = true;
        loop.requestQuit();
    };
    script->setHooks(hooks);
    loop.setInputHook([&] { script->input(); });
    loop.setPassHook([&] { script->pass(); });
    loop.run();
    loop.setInputHook(nullptr);
    loop.setPassHook(nullptr);
    EXPECT_TRUE(quit) << "the script ran to its end";
    EXPECT_FALSE(script->failed()) << script->error();
    EXPECT_EQ(loop.presentedFrames(), settled + 3) << "the frames waited for, and no more";
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("marks.txt")), "0\n") << "the command after the wait ran";
    script.reset();

    const long shown = loop.presentedFrames();
    rest(30);
    EXPECT_EQ(loop.presentedFrames(), shown) << "no frame drawn once the wait ended";
}

}  // namespace
