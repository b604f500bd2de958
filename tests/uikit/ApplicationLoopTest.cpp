// The application loop over SDL's dummy video driver: opening, ending, input turned into
// touches and text, resizing and the window's picture.
#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/NSTimer.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempFolder;

// Several checks below are worked out from these two numbers: a finger at 0.25, 0.5 of the window
// lands at 0.25 * 320 = 80 and 0.5 * 240 = 120. Change them and the expected points change too.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A window on SDL's dummy driver, which needs no display.
SApplicationOptions DummyOptions(int width, int height) {
    // Fields not set here keep their defaults, so a caller can add seconds or a snapshot path to
    // the copy it gets back.
    SApplicationOptions options;
    options.videoDriver = "dummy";
    options.width = width;
    options.height = height;
    return options;
}

// Counts the layouts of its view and keeps the view's size at the latest one, so a test can tell a
// repeated layout from a missing one.
class CountingController : public UIViewController {
public:
    void viewDidLayoutSubviews() override {
        ++layouts;
        laidOutSize = view()->bounds().size;
    }
    int layouts = 0;
    CGSize laidOutSize{};
};

// Records every touch it gets: phase, id and the point in the window.
class TouchRecorder : public UIView {
public:
    using UIView::UIView;
    // Holds plain values instead of the UITouch itself, so a record still tells the phase and
    // place of its own moment after the touch has moved on or ended.
    struct SRecord {
        UITouchPhase phase;
        int id;
        CGPoint point;
    };
    // All four phases go into one list, so the order of events across several fingers can be
    // checked and not just their number.
    void touchesBegan(const UITouchSet& t, UIEvent*) override { record(t); }
    void touchesMoved(const UITouchSet& t, UIEvent*) override { record(t); }
    void touchesEnded(const UITouchSet& t, UIEvent*) override { record(t); }
    void touchesCancelled(const UITouchSet& t, UIEvent*) override { record(t); }
    std::vector<SRecord> records;

private:
    void record(const UITouchSet& touches) {
        for (UITouch* t : touches) records.push_back({t->phase(), t->touchId(), t->windowLocation()});
    }
};

// A view that fills itself with its colour.
class Swatch : public UIView {
public:
    using UIView::UIView;
    // Fills just the rectangle it is asked to draw, in the colour held at that moment; a new
    // colour shows once the view is drawn again.
    void drawRect(CGRect rect) override {
        CGContextRef context = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(context, colour->CGColor());
        CGContextFillRect(context, rect);
    }
    // Assigning this does not ask for a redraw: the test calls setNeedsDisplay itself after the
    // change.
    UIColorPtr colour = UIColor::blueColor();
};

// Gives each test an open loop of its own. The media clock, the main queue and the first responder
// are shared by the whole process, so they are put back around each test, or one test would leak
// into the next.
class ApplicationLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A test that switched the clock to manual may have stopped at a failed ASSERT before it
        // switched back, so the system clock is set here and not left to the earlier test.
        platform::MediaClock::shared().setSystem();
        DispatchQueue::main().clear();
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs against
        // a loop without a window.
        ASSERT_TRUE(loop.open(DummyOptions(kWidth, kHeight), error)) << error;
    }
    void TearDown() override {
        // The first responder is reached through a static call and outlives a test's own
        // variables; it resigns here, while the fixture's loop and window still exist.
        if (UIView* responder = UIView::currentFirstResponder()) responder->resignFirstResponder();
        DispatchQueue::main().clear();
    }

    // Runs the loop for one pass per step, each step run from the pass hook; the loop ends
    // after the last.
    int runSteps(std::vector<std::function<void()>> steps) {
        // Index of the step to run next, which is also the count of steps done.
        size_t next = 0;
        loop.setPassHook([&]() {
            // The last step asks for the end in the same pass that runs it. Events pushed by that
            // step might not be handled any more, which is why the tests add an empty step after
            // one that pushes input.
            if (next < steps.size()) steps[next++]();
            if (next == steps.size()) loop.requestQuit();
        });
        const int status = loop.run();
        // The hook refers to this call's local variables, so it must not stay set after the
        // return.
        loop.setPassHook(nullptr);
        // Fails when the loop ended for another reason before each step had its pass.
        EXPECT_EQ(next, steps.size());
        return status;
    }

    // SDL input events name their window, and the events made below carry this id as real ones
    // would.
    Uint32 windowId() const { return SDL_GetWindowID(loop.sdlWindow()); }

    // A pixel of what the window shows (the dummy driver's pixels of the window).
    CGPixel WindowPixel(int x, int y) const {
        SDL_Surface* surface = SDL_GetWindowSurface(loop.sdlWindow());
        // A missing surface or a point past the right or bottom edge gives a default pixel instead
        // of a read beyond the rows.
        if (surface == nullptr || x >= surface->w || y >= surface->h) return CGPixel{};
        Uint32 value = 0;
        // Rows are pitch bytes apart, which may be more than the width times 4. The pixel is taken
        // as four bytes and copied with memcpy, so its address needs no particular alignment.
        std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
        // The surface's own alpha is left out and 255 put in its place, so comparisons with opaque
        // colours depend on red, green and blue alone.
        return CGPixel{r, g, b, 255};
    }

    // SDL_Event is a union: motion and button events keep their fields in different members, so
    // each kind is filled through its own. The which argument lets a test pass the event off as
    // coming from another device.
    void pushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = windowId();
            e.motion.which = which;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = windowId();
            e.button.which = which;
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on an error. The ASSERT leaves this helper but not the test that called
        // it.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse's whole
    // window coordinates.
    void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // The same device for each finger, so the finger id alone tells them apart.
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = 1.0f;
        e.tfinger.windowID = windowId();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void pushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId();
        // The event holds its text in a small fixed array; a longer text would be cut to fit and
        // still be terminated, so tests push short pieces.
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Sends the key down alone, with no key up after it, since the tests look for the effect of
    // the press.
    void pushKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // GoogleTest builds a new fixture for each test, so this loop is destroyed before the next
    // test opens its own; an open loop refuses a second one.
    UIApplicationLoop loop;
};

// A refused open must return false, say why and leave the object usable: the same loop fails twice
// here and then opens.
TEST(ApplicationLoopOpenTest, RefusesWhatItCannotOpen) {
    UIApplicationLoop loop;
    std::string error;
    SApplicationOptions options;
    options.videoDriver = "no-such-driver";
    EXPECT_FALSE(loop.open(options, error));
    EXPECT_NE(error.find("\"no-such-driver\""), std::string::npos) << error;
    EXPECT_NE(error.find("dummy"), std::string::npos) << "the error names the drivers there are: " << error;
    EXPECT_FALSE(loop.isOpen());
    EXPECT_EQ(loop.run(), 1) << "a loop without its window does not run";

    // Emptied so that the check after the next open sees that call's message and not the one left
    // by the driver failure.
    error.clear();
    // A negative width is an error, whereas a size of zero is a request for the main screen's
    // bounds, as the next test shows.
    EXPECT_FALSE(loop.open(DummyOptions(-5, 80), error));
    EXPECT_FALSE(error.empty());

    // One loop per process; the first one's failures left nothing open.
    ASSERT_TRUE(loop.open(DummyOptions(100, 80), error)) << error;
    // Refused while the first loop is still open in this scope, though its options are the same
    // valid ones.
    UIApplicationLoop second;
    EXPECT_FALSE(second.open(DummyOptions(100, 80), error));
    EXPECT_NE(error.find("already open"), std::string::npos) << error;
}

TEST(ApplicationLoopOpenTest, ASizeOfZeroTakesTheMainScreensBounds) {
    // Must come before open, which takes the size from these bounds when the options give 0 by 0.
    platform::SetMainScreenBounds(400, 300);
    UIApplicationLoop loop;
    std::string error;
    ASSERT_TRUE(loop.open(DummyOptions(0, 0), error)) << error;
    int w = 0, h = 0;
    SDL_GetWindowSize(loop.sdlWindow(), &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(loop.window().bounds().size.width, 400);
    EXPECT_EQ(loop.window().bounds().size.height, 300);
    // At scale 1 a point is a pixel, so the SDL window's size and the UIWindow's bounds above can
    // be the same 400 by 300.
    EXPECT_DOUBLE_EQ(loop.scale(), 1.0);
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen().scale(), 1.0) << "the screen takes the window's scale";
}

// A loop of the given seconds that writes its picture at quit, run twice.
struct SSelfEndingRun {
    // Starts at -1, which is neither of the exit statuses checked below (0 and 1), so a status
    // that was not filled in cannot pass for a result.
    int status = -1, secondStatus = -1;
    int quits = 0;
    bool pictureBeforeHook = false;
    double took = 0;
    long frames = 0, passes = 0;
};
SSelfEndingRun RunSelfEnding(double seconds, const std::string& snapshotPath) {
    SSelfEndingRun result;
    UIApplicationLoop loop;
    std::string error;
    SApplicationOptions options = DummyOptions(120, 90);
    options.seconds = seconds;
    options.snapshotPath = snapshotPath;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns a result.
    EXPECT_TRUE(loop.open(options, error)) << error;
    loop.setQuitHook([&]() {
        ++result.quits;
        // Reads the file back from disk inside the hook, so true means that a complete, readable
        // picture was there before the hook ran. With a path that cannot be written it stays
        // false.
        result.pictureBeforeHook = CGImageCreateWithPNGFile(snapshotPath) != nullptr;
    });
    const auto start = std::chrono::steady_clock::now();
    result.status = loop.run();
    result.took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken before the second run, so that the frames and passes counted are those of the first
    // run alone.
    result.frames = loop.presentedFrames();
    result.passes = loop.passCount();
    result.secondStatus = loop.run();
    return result;
}

TEST(ApplicationLoopOpenTest, EndsByItselfWritesItsPictureAndCallsTheQuitHookOnce) {
    TempFolder folder;
    const SSelfEndingRun run = RunSelfEnding(0.3, folder.File("quit.png"));
    EXPECT_EQ(run.status, 0);
    EXPECT_GE(run.took, 0.3);
    EXPECT_LT(run.took, 30.0) << "the run ends by itself, long before a run that hangs would";
    EXPECT_EQ(run.quits, 1) << "a second run ends too, but the hook stays run once";
    EXPECT_EQ(run.secondStatus, 0);
    EXPECT_TRUE(run.pictureBeforeHook) << "the picture is of the window before the app tears down";
    EXPECT_EQ(run.frames, 1) << "a still window is drawn once";
    // Fewer than 300 passes in 0.3 s means an average of more than 1 ms a pass; a loop that spun
    // without sleeping would go far beyond that.
    EXPECT_LT(run.passes, 300) << "an idle loop sleeps between its passes";

    // The parent folder does not exist, so the write fails. The loop must still run its time and
    // call the quit hook once, and report the failure by its status alone.
    const SSelfEndingRun unwritable = RunSelfEnding(0.05, folder.File("no-such-folder/quit.png"));
    EXPECT_EQ(unwritable.status, 1) << "a picture that cannot be written fails the exit status";
    EXPECT_EQ(unwritable.quits, 1);
}

TEST_F(ApplicationLoopTest, QuitsWhenAskedFromAnotherThreadOrByTheWindow) {
    int quits = 0;
    loop.setQuitHook([&]() { ++quits; });
    std::thread asker([this]() {
        // Gives run() time to start, so the request comes from outside while the loop is going.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.requestQuit();
    });
    EXPECT_EQ(loop.run(), 0);
    // The thread uses the fixture's loop, so it has to be finished before the test goes on with
    // it.
    asker.join();
    EXPECT_EQ(quits, 1);

    for (Uint32 type : {Uint32(SDL_QUIT), Uint32(SDL_WINDOWEVENT)}) {
        SDL_Event e{};
        e.type = type;
        e.window.windowID = windowId();
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        // SDL may hand over a pushed event a pass late; without it the loop would run on.
        long passes = 0;
        // The count tells the two endings apart: an event that was handled ends the run within 2
        // passes, while a lost one is ended by the hook at pass 50 and fails the check below
        // instead of hanging the test.
        loop.setPassHook([&]() {
            if (++passes == 50) loop.requestQuit();
        });
        EXPECT_EQ(loop.run(), 0);
        EXPECT_LE(passes, 2) << "type " << type;
    }
    // Still 1 after three runs of the same loop: the hook belongs to the loop's first end and not
    // to each run.
    EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationLoopTest, TheMouseIsOneTouchThatTapsControls) {
    // Covers x 100 to 150 and y 100 to 140, so 120, 110 is inside it, 20, 20 is beside it and 300,
    // 230 is far from it.
    auto control = std::make_shared<UIControl>(CGRectMake(100, 100, 50, 40));
    loop.window().addSubview(control);
    int taps = 0;
    control->addTarget([&](UIControl*, unsigned) { ++taps; }, UIControlEventTouchUpInside);

    struct SCase {
        const char* name;
        std::function<void()> push;
        int taps;
    };
    const SCase cases[] = {
        {"a click inside",
         [&]() {
             pushMouse(SDL_MOUSEBUTTONDOWN, 120, 110);
             pushMouse(SDL_MOUSEBUTTONUP, 121, 112);
         },
         1},
        {"a drag that lifts far outside",
         [&]() {
             pushMouse(SDL_MOUSEBUTTONDOWN, 120, 110);
             // The touch began on the control, but a touch up inside needs the lift there too; 300
             // is 150 points past the right edge.
             pushMouse(SDL_MOUSEMOTION, 300, 230);
             pushMouse(SDL_MOUSEBUTTONUP, 300, 230);
         },
         0},
        {"a click beside it",
         [&]() {
             pushMouse(SDL_MOUSEBUTTONDOWN, 20, 20);
             pushMouse(SDL_MOUSEBUTTONUP, 20, 20);
         },
         0},
        {"the right button",
         [&]() {
             pushMouse(SDL_MOUSEBUTTONDOWN, 120, 110, SDL_BUTTON_RIGHT);
             pushMouse(SDL_MOUSEBUTTONUP, 120, 110, SDL_BUTTON_RIGHT);
         },
         0},
        {"SDL's mouse copy of a finger",
         [&]() {
             // SDL marks mouse events it makes from a finger with this id. The finger already
             // arrives as a touch of its own, so taking the copy as well would tap twice.
             pushMouse(SDL_MOUSEBUTTONDOWN, 120, 110, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
             pushMouse(SDL_MOUSEBUTTONUP, 120, 110, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
         },
         0},
        {"a press whose lift was lost, then a click",
         [&]() {
             // Two presses with one lift: the second press has to start a fresh touch at its own
             // place, or the click on the control would be lost with the stale one.
             pushMouse(SDL_MOUSEBUTTONDOWN, 20, 20);
             pushMouse(SDL_MOUSEBUTTONDOWN, 120, 110);
             pushMouse(SDL_MOUSEBUTTONUP, 120, 110);
         },
         1},
    };
    for (const SCase& c : cases) {
        taps = 0;
        // The empty second step gives the pushed events a pass to be handled before the loop ends.
        runSteps({c.push, [] {}});
        EXPECT_EQ(taps, c.taps) << c.name;
        // A touch left down by one case would spoil the next, and the cases share one window.
        EXPECT_FALSE(loop.window().isTouchDown(UIApplicationLoop::kMouseTouchId)) << c.name;
    }
}

// A view that records the drags a wheel gives it, answering as it is told.
class CWheelTarget : public UIView {
public:
    CWheelTarget(CGRect frame, WheelResponse response) : UIView(frame), m_Response(response) {}
    WheelResponse wheelResponse() const override { return m_Response; }
    void touchesBegan(const UITouchSet& touches, UIEvent*) override {
        m_Start = touches.anyObject()->locationInView(this);
        ++began;
    }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override {
        // Adds the distance from the touch's start, not from the previous move, so the sum is the
        // whole drag as long as each wheel turn makes a single move.
        drag += touches.anyObject()->locationInView(this).y - m_Start.y;
    }
    void touchesEnded(const UITouchSet&, UIEvent*) override { ++ended; }
    int began = 0, ended = 0;
    double drag = 0.0;

private:
    WheelResponse m_Response;
    CGPoint m_Start{};
};

// The wheel over a list drags its rows as a finger does (away from the user: down, showing the
// rows above), over a knob moves the value as a vertical drag (away: up), by whole notches only;
// it reaches the nearest view under the pointer that takes a wheel, through a button lying over
// it without pressing that; where nothing takes it, nothing happens. A flipped wheel turns back.
TEST_F(ApplicationLoopTest, TheWheelDragsWhatAFingerScrollsAndMovesAValueWithoutPressingButtons) {
    // The list spans x 0 to 150 and the knob 170 to 320, so the pointer's x picks one of them. The
    // button is a child of the list, and the first wheel turn at 30, 30 lies over it.
    auto list = std::make_shared<CWheelTarget>(CGRectMake(0, 0, 150, 240), UIView::WheelResponse::Scroll);
    auto knob = std::make_shared<CWheelTarget>(CGRectMake(170, 0, 150, 240), UIView::WheelResponse::ValueDrag);
    auto button = std::make_shared<UIControl>(CGRectMake(10, 10, 60, 40));
    int presses = 0;
    // Listens to all touch events and not just taps, so even a touch that began on the button and
    // was cancelled would count.
    button->addTarget([&](UIControl*, unsigned) { ++presses; }, UIControlEventAllTouchEvents);
    list->addSubview(button);
    loop.window().addSubview(list);
    loop.window().addSubview(knob);
    const auto push = [&](float x, float y, float notches, bool flipped = false) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId();
        e.wheel.preciseY = notches;
        // The cast drops fractions: 0.5 becomes 0 here, and the half notch is carried by preciseY
        // alone.
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = static_cast<Sint32>(x);
        e.wheel.mouseY = static_cast<Sint32>(y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    runSteps({[&] {
                  push(30, 30, 2);
                  push(100, 200, -0.5f);
                  push(200, 100, 1);
                  push(200, 100, 0.5f);
                  push(200, 100, 0.5f, true);
                  push(200, 100, -0.75f, true);
              },
              [] {}});
    EXPECT_EQ(list->began, 2);
    EXPECT_EQ(list->ended, 2);
    // Two notches down and half a notch back: 2 - 0.5 = 1.5, so a list takes fractions of a notch
    // as they come.
    EXPECT_DOUBLE_EQ(list->drag, 1.5 * UIWindow::kWheelScrollPoints);
    EXPECT_EQ(presses, 0) << "the button over the list is not pressed";
    // One notch; then half a notch, turned back by a flipped half, and three quarters: no notch.
    EXPECT_EQ(knob->began, 1);
    // Negative because y grows downwards and the drag goes up.
    EXPECT_DOUBLE_EQ(knob->drag, -UIWindow::kWheelValuePoints);
    list->removeFromSuperview();
    knob->removeFromSuperview();
    EXPECT_FALSE(loop.window().scrollWheel(CGPointMake(200, 100), 3)) << "nothing takes it";
}

// A file dropped on the window reaches the drop hook by its path, once; dropped text reaches
// nothing (and SDL's copies of both are given back).
TEST_F(ApplicationLoopTest, AFileDroppedOnTheWindowReachesTheDropHook) {
    std::vector<std::string> dropped;
    loop.setDropHook([&](const std::string& path, CGPoint) { dropped.push_back(path); });
    const auto push = [&](Uint32 type, const char* text) {
        SDL_Event e{};
        e.type = type;
        // The handler of a drop event owns its string and frees it with SDL_free, so it must come
        // from SDL's allocator and not be a literal.
        e.drop.file = SDL_strdup(text);
        e.drop.windowID = windowId();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    runSteps({[&] {
                  push(SDL_DROPTEXT, "some words");
                  push(SDL_DROPFILE, "/tmp/Night Lead.tvpr");
              },
              [] {}});
    EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/Night Lead.tvpr"});
    // The hook refers to the local list, which is gone once the test returns, while the loop lives
    // on until the fixture is destroyed.
    loop.setDropHook(nullptr);
}

TEST_F(ApplicationLoopTest, FingersKeepTheirIdsFromDownToUp) {
    auto recorder = std::make_shared<TouchRecorder>(CGRectMake(0, 0, kWidth, kHeight));
    // By UIKit's default a view takes one touch at a time; without this the second finger would
    // not be recorded beside the first.
    recorder->setMultipleTouchEnabled(true);
    loop.window().addSubview(recorder);
    runSteps({[&]() {
                  // SDL's finger ids may be any numbers; the loop gives out small touch ids
                  // instead. 1001 becomes 1 and 2002 becomes 2, and once 1001 lifts, 3003 gets the
                  // free 1.
                  pushFinger(SDL_FINGERDOWN, 1001, 0.25f, 0.5f);
                  pushFinger(SDL_FINGERDOWN, 2002, 0.75f, 0.5f);
                  pushFinger(SDL_FINGERMOTION, 2002, 0.5f, 0.25f);
                  pushFinger(SDL_FINGERMOTION, 1001, 0.125f, 0.75f);
                  pushFinger(SDL_FINGERUP, 1001, 0.125f, 0.75f);
                  // A new finger takes the id the lifted one left; the other keeps its own.
                  pushFinger(SDL_FINGERDOWN, 3003, 0.5f, 0.5f);
                  pushFinger(SDL_FINGERUP, 2002, 0.5f, 0.25f);
                  pushFinger(SDL_FINGERUP, 3003, 0.5f, 0.5f);
                  // An up for a finger never down is dropped.
                  pushFinger(SDL_FINGERUP, 4004, 0.5f, 0.5f);
              },
              [] {}});
    struct SExpected {
        UITouchPhase phase;
        int id;
        double x, y;
    };
    // Eight records for nine events, as the last up has no finger to belong to. The fractions are
    // sums of powers of two, so the products with 320 and 240 are exact: 0.125 * 320 = 40 and 0.75
    // * 240 = 180.
    const SExpected expected[] = {
        {UITouchPhaseBegan, 1, 80, 120}, {UITouchPhaseBegan, 2, 240, 120}, {UITouchPhaseMoved, 2, 160, 60},
        {UITouchPhaseMoved, 1, 40, 180}, {UITouchPhaseEnded, 1, 40, 180},  {UITouchPhaseBegan, 1, 160, 120},
        {UITouchPhaseEnded, 2, 160, 60}, {UITouchPhaseEnded, 1, 160, 120},
    };
    // Fatal on a mismatch, since the loop below indexes both lists by the same number.
    ASSERT_EQ(recorder->records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& r = recorder->records[i];
        EXPECT_EQ(r.phase, expected[i].phase) << i;
        EXPECT_EQ(r.id, expected[i].id) << i;
        EXPECT_DOUBLE_EQ(r.point.x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(r.point.y, expected[i].y) << i;
    }
    for (int id : {1, 2, 3}) EXPECT_FALSE(loop.window().isTouchDown(id));
}

TEST_F(ApplicationLoopTest, TextGoesToTheFirstResponderWhileItEdits) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    auto other = std::make_shared<UITextField>(CGRectMake(10, 50, 200, 30));
    loop.window().addSubview(field);
    loop.window().addSubview(other);
    int returns = 0;
    field->addTarget([&](UIControl*, unsigned) { ++returns; }, UIControlEventEditingDidEndOnExit);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no text input until a text is edited";
    // A click on the field starts its editing and, with it, SDL's text input.
    runSteps({[&]() {
                  pushMouse(SDL_MOUSEBUTTONDOWN, 50, 20);
                  pushMouse(SDL_MOUSEBUTTONUP, 50, 20);
              },
              [&]() {
                  EXPECT_TRUE(field->isFirstResponder());
                  EXPECT_TRUE(SDL_IsTextInputActive());
                  // An h and an é, which takes two bytes in UTF-8. Backspace has to remove both
                  // bytes: the text goes from hé to h, and then to hllo. Removing one byte would
                  // leave a broken character.
                  pushText("h\xC3\xA9");
                  pushKey(SDLK_BACKSPACE);
                  pushText("llo");
              },
              [&]() {
                  EXPECT_EQ(field->text(), "hllo");
                  pushKey(SDLK_RETURN);
                  // Pushed right behind the return key, which ends the editing, so this text
                  // arrives when no field is edited and must not be added.
                  pushText("x");
              },
              [&]() { EXPECT_FALSE(field->isFirstResponder()); }, [&]() { EXPECT_FALSE(SDL_IsTextInputActive()); }});
    EXPECT_EQ(field->text(), "hllo");
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(other->text(), "") << "text typed while nothing edits goes nowhere";

    // A text view takes a line break for the return key.
    auto textView = std::make_shared<UITextView>(CGRectMake(10, 90, 200, 80));
    loop.window().addSubview(textView);
    ASSERT_TRUE(textView->becomeFirstResponder());
    // The view was focused by a call and not by a click, so an empty pass comes first to let the
    // loop turn on SDL's text input.
    runSteps({[] {},
              [&]() {
                  EXPECT_TRUE(SDL_IsTextInputActive());
                  pushText("a");
                  pushKey(SDLK_RETURN);
                  pushText("b");
              },
              [] {}});
    EXPECT_EQ(textView->text(), "a\nb");
}

TEST_F(ApplicationLoopTest, TheRootViewFollowsTheWindowsSize) {
    CountingController controller;
    loop.setRootViewController(&controller);
    // Checked before any pass has run: setting the root gives its view the window's size at once,
    // while the layout is counted after a pass.
    EXPECT_EQ(controller.view()->frame().size.width, kWidth);
    EXPECT_EQ(controller.view()->frame().size.height, kHeight);
    runSteps({[] {}});
    EXPECT_EQ(controller.layouts, 1) << "the root lays out once when it is set";

    // The resize is made in the hook and takes effect in the loop afterwards, so the empty step
    // keeps the loop going for it.
    runSteps({[&]() { SDL_SetWindowSize(loop.sdlWindow(), 500, 350); }, [] {}});
    EXPECT_EQ(controller.layouts, 2);
    EXPECT_EQ(controller.laidOutSize.width, 500);
    EXPECT_EQ(controller.laidOutSize.height, 350);
    EXPECT_EQ(loop.window().bounds().size.width, 500);
    EXPECT_EQ(loop.window().bounds().size.height, 350);
    // The main screen's bounds are process-wide and must follow the window, or code that lays out
    // by the screen would use the old size.
    EXPECT_EQ(platform::GetMainScreenBounds().size.width, 500);
    EXPECT_EQ(platform::GetMainScreenBounds().size.height, 350);

    // Another root takes the place of the first.
    CountingController next;
    loop.setRootViewController(&next);
    EXPECT_EQ(controller.view()->superview(), nullptr);
    ASSERT_EQ(loop.window().subviews().size(), 1u);
    EXPECT_EQ(loop.window().subviews()[0], next.view());
    EXPECT_EQ(next.view()->frame().size.width, 500);
}

TEST_F(ApplicationLoopTest, TheSnapshotShowsTheViewsAtThePixelSize) {
    TempFolder folder;
    auto red = std::make_shared<UIView>(CGRectMake(20, 30, 40, 20));
    red->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    auto half = std::make_shared<UIView>(CGRectMake(100, 100, 50, 50));
    half->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    half->setAlpha(0.5);
    loop.window().addSubview(red);
    loop.window().addSubview(half);
    // No pass has run in this test, so the picture has to be drawn from the views as they are and
    // not copied from an earlier frame.
    ASSERT_TRUE(loop.snapshot(folder.File("window.png")));
    CGImageRef image = CGImageCreateWithPNGFile(folder.File("window.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), kWidth);
    EXPECT_EQ(image->height(), kHeight);
    EXPECT_EQ(image->pixelAt(30, 40), (CGPixel{255, 0, 0, 255}));
    // Full blue at alpha 0.5 over the black window: 255 * 0.5 = 127.5, rounded up to 128.
    EXPECT_EQ(image->pixelAt(125, 125).b, 128);
    EXPECT_EQ(image->pixelAt(5, 5), (CGPixel{0, 0, 0, 255})) << "the window is opaque";
    EXPECT_FALSE(loop.snapshot(folder.File("no-such-folder/window.png")));
}

// Frames come only from change: none over a still second of the clock (a timer firing that
// changes nothing included), a part for a view that asks to be redrawn, the whole window when
// a view moves or goes.
TEST_F(ApplicationLoopTest, OnlyWhatChangedIsDrawn) {
    // With a manual clock, time moves by the steps below alone, so the number of frames due does
    // not depend on the machine's speed.
    platform::MediaClock::shared().setManual(0.0);
    auto red = std::make_shared<UIView>(CGRectMake(20, 30, 40, 20));
    red->setBackgroundColor(UIColor::redColor());
    auto blue = std::make_shared<Swatch>(CGRectMake(200, 100, 30, 30));
    loop.window().addSubview(red);
    loop.window().addSubview(blue);
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 30.0, true, [&](NSTimer*) {
        ++fired;
        red->setFrame(CGRectMake(20, 30, 40, 20));  // the same place: no change
    });
    // One pass a sixtieth of a second of the clock, each drawing what is due at once.
    auto tick = [&]() {
        // The clock moves first, so that the pass that follows the wake finds the timer and the
        // frame due.
        platform::MediaClock::shared().advance(1.0 / 60.0);
        loop.wake();
    };
    std::vector<std::function<void()>> steps(10, tick);
    // Ten ticks let the first drawing of the new views finish, so that the count taken next is of
    // a window at rest.
    runSteps(steps);
    ASSERT_GE(loop.presentedFrames(), 1);

    const long settled = loop.presentedFrames();
    // 60 ticks of 1/60 s make the still second, in which the timer keeps firing.
    runSteps(std::vector<std::function<void()>>(60, tick));
    EXPECT_EQ(loop.presentedFrames(), settled) << "a still second draws nothing";
    EXPECT_GE(fired, 29);

    // A view that asks for a redraw: a frame of its region alone. (A run ends right after the
    // hook of its last step: the frame comes in a pass after the change.)
    const long partial = loop.partialFrames();
    runSteps({[&]() {
                  blue->colour = UIColor::greenColor();
                  // Needed because the colour is a plain field: without the call the loop has no
                  // sign that anything changed.
                  blue->setNeedsDisplay();
                  tick();
              },
              tick, tick});
    EXPECT_EQ(loop.partialFrames(), partial + 1);
    // The window's pixels, drawn in parts, are the picture of the whole.
    EXPECT_EQ(WindowPixel(210, 110), (CGPixel{0, 255, 0, 255}));
    EXPECT_EQ(WindowPixel(30, 40), (CGPixel{255, 0, 0, 255}));
    EXPECT_EQ(WindowPixel(5, 5), (CGPixel{0, 0, 0, 255}));
    EXPECT_EQ(loop.presentedFrames(), settled + 1);
    const CGRect region = loop.lastDrawnRegion();
    EXPECT_LE(region.origin.x, 200);
    EXPECT_LE(region.origin.y, 100);
    EXPECT_GE(region.origin.x + region.size.width, 230);
    EXPECT_GE(region.origin.y + region.size.height, 130);
    // The view is 30 by 30; 32 by 32 leaves room for one pixel of rounding on each side, while the
    // whole window would be 320 * 240.
    EXPECT_LE(region.size.width * region.size.height, 32.0 * 32.0) << "the view's region, not the window";

    // A view that moves: the whole window.
    runSteps({[&]() {
                  blue->setFrame(CGRectMake(100, 150, 30, 30));
                  tick();
              },
              tick, tick});
    EXPECT_EQ(loop.presentedFrames(), settled + 2);
    // One more frame in total but no more partial ones, so the frame for the move was a whole one.
    // It has to cover both the old and the new place.
    EXPECT_EQ(loop.partialFrames(), partial + 1);
    EXPECT_TRUE(CGRectEqualToRect(loop.lastDrawnRegion(), loop.window().bounds()));
    EXPECT_EQ(WindowPixel(110, 160), (CGPixel{0, 255, 0, 255}));
    EXPECT_EQ(WindowPixel(210, 110), (CGPixel{0, 0, 0, 255})) << "nothing left where it was";
    // The timer's block refers to local variables of this test, so it must not fire after they are
    // gone.
    timer->invalidate();
    platform::MediaClock::shared().setSystem();
}

}  // namespace
