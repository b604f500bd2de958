// Touches and gestures: delivery to the view hit at touch-down, ids and phases, UIControl
// tracking, and the tap, long-press and swipe recognisers on the hand-driven clock.
#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// Records every touch call as "phase id x,y" in its own coordinates.
class TouchLog : public UIView {
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet& t, UIEvent*) override { add("began", t); }
    void touchesMoved(const UITouchSet& t, UIEvent*) override { add("moved", t); }
    void touchesEnded(const UITouchSet& t, UIEvent*) override { add("ended", t); }
    void touchesCancelled(const UITouchSet& t, UIEvent*) override { add("cancelled", t); }
    std::vector<std::string> calls;

private:
    // Adds one entry for each touch in the set. The casts cut off fractions, and a window point of
    // 20,20 reads as 10,10 in a view whose origin is at 10,10.
    void add(const char* phase, const UITouchSet& touches) {
        for (UITouch* t : touches) {
            const CGPoint p = t->locationInView(this);
            calls.push_back(std::string(phase) + " " + std::to_string(t->touchId()) + " " +
                            std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
        }
    }
};

class TouchTest : public uitest::UiTest {
protected:
    void SetUp() override {
        // The base class has to run first, because the window used below comes from it.
        UiTest::SetUp();
        view = std::make_shared<TouchLog>(CGRectMake(10, 10, 50, 50));
        window->addSubview(view);
    }
    std::shared_ptr<TouchLog> view;
};

TEST_F(TouchTest, TouchThatLeavesItsViewStillEndsInIt) {
    auto other = std::make_shared<TouchLog>(CGRectMake(100, 100, 50, 50));
    window->addSubview(other);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(20, 20)));
    // This point lies inside the other view, yet the touch stays with the view it began in, which
    // sees 120 - 10 = 110, well outside its own bounds.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(120, 120)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(130, 130)));
    EXPECT_EQ(view->calls, (std::vector<std::string>{"began 1 10,10", "moved 1 110,110", "ended 1 120,120"}));
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(TouchTest, TwoTouchesKeepTheirIdsAndAFingerIsOnlyDownOnce) {
    // Without this the second finger would not be delivered to the view, as the test after this
    // one shows.
    view->setMultipleTouchEnabled(true);
    ASSERT_TRUE(window->touchDown(7, CGPointMake(20, 20)));
    ASSERT_TRUE(window->touchDown(3, CGPointMake(30, 30)));
    // Finger 7 is still down, so a second press under the same id is refused and leaves no entry
    // in the log.
    EXPECT_FALSE(window->touchDown(7, CGPointMake(40, 40)));
    ASSERT_TRUE(window->touchMove(7, CGPointMake(21, 20)));
    ASSERT_TRUE(window->touchUp(3, CGPointMake(30, 31)));
    ASSERT_TRUE(window->touchUp(7, CGPointMake(22, 20)));
    // The id is free once the finger has lifted, so another lift is refused, as is a move of
    // finger 9, which was never down.
    EXPECT_FALSE(window->touchUp(7, CGPointMake(22, 20)));
    EXPECT_FALSE(window->touchMove(9, CGPointMake(0, 0)));
    EXPECT_EQ(view->calls, (std::vector<std::string>{"began 7 10,10", "began 3 20,20", "moved 7 11,10", "ended 3 20,21",
                                                     "ended 7 12,10"}));
}

TEST_F(TouchTest, SecondFingerSkipsAViewWithoutMultipleTouchAndAnExclusiveOne) {
    ASSERT_TRUE(window->touchDown(1, CGPointMake(20, 20)));
    // The window accepts the finger and tracks it although no view takes it, so the call succeeds
    // while the view for that finger is null.
    ASSERT_TRUE(window->touchDown(2, CGPointMake(30, 30)));
    EXPECT_EQ(window->touchView(2), nullptr);
    // Both fingers are lifted so that the exclusive case starts with none down.
    window->touchUp(1, CGPointMake(20, 20));
    window->touchUp(2, CGPointMake(30, 30));

    auto exclusive = std::make_shared<TouchLog>(CGRectMake(100, 100, 50, 50));
    exclusive->setExclusiveTouch(true);
    window->addSubview(exclusive);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 110)));
    // This finger lands on a plain view, but the exclusive view already holds finger 1 and so
    // keeps others from getting a touch.
    ASSERT_TRUE(window->touchDown(2, CGPointMake(20, 20)));
    EXPECT_EQ(window->touchView(1), exclusive.get());
    EXPECT_EQ(window->touchView(2), nullptr);
}

TEST_F(TouchTest, CancelledTouchTellsTheView) {
    window->touchDown(4, CGPointMake(20, 20));
    ASSERT_TRUE(window->touchCancel(4));
    // The cancel call takes no position, and the log shows the place of the last known one.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"began 4 10,10", "cancelled 4 10,10"}));
    EXPECT_FALSE(window->isTouchDown(4));
}

TEST_F(TouchTest, AtTheEndEveryFingerStillDownIsCancelledAndLetsGoOfItsView) {
    view->setMultipleTouchEnabled(true);
    window->touchDown(1, CGPointMake(20, 20));
    window->touchDown(2, CGPointMake(30, 30));
    // A weak pointer watches the lifetime without extending it. After the next two lines neither
    // the window's tree nor the fixture holds the view, so what keeps it alive is the fingers
    // still down.
    std::weak_ptr<TouchLog> held = view;
    view->removeFromSuperview();
    view.reset();
    ASSERT_FALSE(held.expired()) << "a finger down keeps its view";
    // The log is needed after the cancel, which may release the view, so a strong reference is
    // taken first.
    std::shared_ptr<TouchLog> log = held.lock();
    window->cancelAllTouches();
    // Two began entries come first, then one cancelled entry for each finger in the order they
    // went down.
    ASSERT_EQ(log->calls.size(), 4u);
    EXPECT_EQ(log->calls[2].rfind("cancelled 1 ", 0), 0u) << log->calls[2];
    EXPECT_EQ(log->calls[3].rfind("cancelled 2 ", 0), 0u) << log->calls[3];
    EXPECT_FALSE(window->isTouchDown(1));
    EXPECT_FALSE(window->isTouchDown(2));
    // With the test's own reference gone, an expired pointer proves that the cancelled touches let
    // go of the view.
    log.reset();
    EXPECT_TRUE(held.expired());
}

TEST_F(TouchTest, TimestampsComeFromTheMediaClock) {
    double began = 0, ended = 0;
    // The view writes through pointers into the test's variables, so both must be set before the
    // first touch reaches it.
    struct Stamp : UIView {
        using UIView::UIView;
        double* began = nullptr;
        double* ended = nullptr;
        void touchesBegan(const UITouchSet& t, UIEvent*) override { *began = t.front()->timestamp(); }
        void touchesEnded(const UITouchSet& t, UIEvent*) override { *ended = t.front()->timestamp(); }
    };
    auto stamp = std::make_shared<Stamp>(CGRectMake(100, 0, 50, 50));
    stamp->began = &began;
    stamp->ended = &ended;
    window->addSubview(stamp);
    window->touchDown(1, CGPointMake(110, 10));
    Tick(0.25);
    window->touchUp(1, CGPointMake(110, 10));
    // The fixture's clock stands at 100 when a test begins, and moves only by what the test ticks.
    EXPECT_DOUBLE_EQ(began, 100.0);
    EXPECT_DOUBLE_EQ(ended, 100.25);
}

class TrackingControl : public UIControl {
public:
    using UIControl::UIControl;
    bool beginTrackingWithTouch(UITouch*, UIEvent*) override {
        log.push_back("begin");
        // Returning true keeps the tracking going; false would end it, and the later moves would
        // not arrive here.
        return true;
    }
    bool continueTrackingWithTouch(UITouch* t, UIEvent*) override {
        // The position is logged relative to the control, so a window x of 115 is 15 for a control
        // placed at 100.
        log.push_back("continue " + std::to_string(static_cast<int>(t->locationInView(this).x)));
        return true;
    }
    void endTrackingWithTouch(UITouch*, UIEvent*) override { log.push_back("end"); }
    void cancelTrackingWithEvent(UIEvent*) override { log.push_back("cancel"); }
    std::vector<std::string> log;
};

TEST_F(TouchTest, ControlTracksItsTouchAndSendsItsEvents) {
    auto control = std::make_shared<TrackingControl>(CGRectMake(100, 100, 20, 20));
    window->addSubview(control);
    std::vector<unsigned> events;
    // The handler records each mask as it was sent; events that occur together arrive as one
    // combined value and not as two entries.
    control->addTarget([&](UIControl*, unsigned e) { events.push_back(e); }, UIControlEventAllEvents);

    window->touchDown(1, CGPointMake(105, 105));
    EXPECT_TRUE(control->isTracking());
    EXPECT_TRUE(control->isHighlighted());
    window->touchMove(1, CGPointMake(115, 105));
    // At 199 the touch is 99 points from the control's left edge, past its width of 20 plus the 70
    // of slop. The drag therefore counts as outside, and the exit is reported in the same call.
    window->touchMove(1, CGPointMake(199, 105));  // beyond the slop of 70 points
    window->touchUp(1, CGPointMake(199, 105));
    EXPECT_FALSE(control->isTracking());
    // Leaving the control does not cancel the tracking: the move outside is still a continue, and
    // the release ends it normally.
    EXPECT_EQ(control->log, (std::vector<std::string>{"begin", "continue 15", "continue 99", "end"}));
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchDragInside,
                                             UIControlEventTouchDragOutside | UIControlEventTouchDragExit,
                                             UIControlEventTouchUpOutside}));

    // A press that moves by one point ends inside, so the release gives the inside event this
    // time.
    events.clear();
    window->touchDown(2, CGPointMake(105, 105));
    window->touchUp(2, CGPointMake(106, 105));
    EXPECT_EQ(events.back(), UIControlEventTouchUpInside);

    // Disabled: the touch goes to what lies behind.
    control->setEnabled(false);
    // Nothing else lies at this point, so the window itself is the answer.
    EXPECT_EQ(window->hitTest(CGPointMake(105, 105), nullptr), window.get());
}

class GestureTest : public TouchTest {
protected:
    template <typename R>
    std::shared_ptr<R> Attach(std::vector<UIGestureRecognizerState>& states) {
        auto r = std::make_shared<R>([&states](UIGestureRecognizer* g) { states.push_back(g->state()); });
        view->addGestureRecognizer(r);
        return r;
    }
};

TEST_F(GestureTest, LongPressBeginsAtTheTickThatCrossesItsDurationWithoutMovement) {
    std::vector<UIGestureRecognizerState> states;
    auto press = Attach<UILongPressGestureRecognizer>(states);
    press->setMinimumPressDuration(0.5);
    window->touchDown(1, CGPointMake(20, 20));
    Tick(0.3);
    EXPECT_TRUE(states.empty());
    double beganAt = 0;
    // A second target, added while the finger is already down, notes the clock at the moment the
    // press begins.
    press->addTarget([&beganAt](UIGestureRecognizer* g) {
        if (g->state() == UIGestureRecognizerStateBegan) beganAt = CACurrentMediaTime();
    });
    Tick(0.3);  // crosses 0.5 on the way to 0.6
    ASSERT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan}));
    // The time is 100 + 0.5 and not the 100.6 at which the tick ends, so the clock must stop at
    // each due time on its way.
    EXPECT_DOUBLE_EQ(beganAt, 100.5);
    const CGPoint at = press->locationInView(view.get());
    EXPECT_DOUBLE_EQ(at.x, 10.0);
    // Recognised with cancelsTouchesInView YES: the view's touch is cancelled.
    EXPECT_EQ(view->calls.back(), "cancelled 1 10,10");
    // Once the press has begun, a move of 20 points no longer makes it fail.
    window->touchMove(1, CGPointMake(40, 20));
    window->touchUp(1, CGPointMake(40, 20));
    EXPECT_EQ(states.back(), UIGestureRecognizerStateEnded);
    // Began, one change for the move, and the end.
    EXPECT_EQ(states.size(), 3u);
    EXPECT_EQ(press->state(), UIGestureRecognizerStatePossible);  // ready for the next press
}

TEST_F(GestureTest, LongPressFailsWhenTheFingerMovesOrLiftsEarly) {
    std::vector<UIGestureRecognizerState> states;
    auto press = Attach<UILongPressGestureRecognizer>(states);
    press->setMinimumPressDuration(0.1);
    window->touchDown(1, CGPointMake(20, 20));
    // A shift of 15 points before the 0.1 seconds are up makes the press fail, so the tick that
    // follows must not start it.
    window->touchMove(1, CGPointMake(35, 20));
    Tick(0.2);
    window->touchUp(1, CGPointMake(35, 20));
    window->touchDown(2, CGPointMake(20, 20));
    Tick(0.05);
    window->touchUp(2, CGPointMake(20, 20));
    // The second finger lifted after 0.05 seconds; running the clock past the duration shows that
    // no timer is left to fire late.
    Tick(0.2);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, TapIsAQuickTouchInPlace) {
    struct Case {
        const char* what;
        double hold;
        double moveX;
        bool recognised;
    };
    // The limits lie between the cases: a hold of 0.1 passes and 0.35 fails, a shift of 5 points
    // passes and 20 fails.
    const Case cases[] = {
        {"quick tap", 0.1, 0, true},
        {"small wobble", 0.1, 5, true},
        {"0.35 s hold", 0.35, 0, false},
        {"moved away", 0.1, 20, false},
    };
    std::vector<UIGestureRecognizerState> states;
    auto tap = Attach<UITapGestureRecognizer>(states);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states.clear();
        window->touchDown(1, CGPointMake(20, 20));
        if (c.moveX != 0) window->touchMove(1, CGPointMake(20 + c.moveX, 20));
        Tick(c.hold);
        window->touchUp(1, CGPointMake(20 + c.moveX, 20));
        // An empty list also counts as not recognised, and it is tested first because the last
        // element of an empty vector may not be read.
        EXPECT_EQ(!states.empty() && states.back() == UIGestureRecognizerStateRecognized, c.recognised);
        // A full second between cases keeps one case's touches from counting towards the next.
        Tick(1.0);
    }
}

TEST_F(GestureTest, DoubleTapNeedsBothTapsInTime) {
    std::vector<UIGestureRecognizerState> states;
    auto tap = Attach<UITapGestureRecognizer>(states);
    tap->setNumberOfTapsRequired(2);
    // The first gap is short enough for the two taps to join, the second is too long.
    for (double gap : {0.1, 0.5}) {
        SCOPED_TRACE(gap);
        states.clear();
        window->touchDown(1, CGPointMake(20, 20));
        window->touchUp(1, CGPointMake(20, 20));
        Tick(gap);
        window->touchDown(1, CGPointMake(20, 20));
        window->touchUp(1, CGPointMake(20, 20));
        // A pair in time gives a single recognition, reported at the second tap; a lone tap is not
        // reported at all.
        EXPECT_EQ(states.size(), gap < 0.3 ? 1u : 0u);
        Tick(1.0);
    }
}

TEST_F(GestureTest, TapAndLongPressOnOneViewExcludeEachOther) {
    std::vector<UIGestureRecognizerState> taps, presses;
    Attach<UITapGestureRecognizer>(taps);
    auto press = Attach<UILongPressGestureRecognizer>(presses);
    press->setMinimumPressDuration(0.2);
    window->touchDown(1, CGPointMake(20, 20));
    // The press begins at 0.2 seconds with the finger still down, so the lift at 0.25 belongs to
    // it and must not count as a tap.
    Tick(0.25);
    window->touchUp(1, CGPointMake(20, 20));
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(presses.front(), UIGestureRecognizerStateBegan);
}

TEST_F(GestureTest, SwipeRecognisesItsDirectionAndLetsTouchesThroughWhenAsked) {
    struct Case {
        const char* what;
        double dx, dy, seconds;
        int direction;
        bool recognised;
    };
    // Upward is negative y, and directions can be joined into one mask, as the third case does.
    // The diagonal goes 50 points the right way but also drifts 40 to the side, which is too much.
    const Case cases[] = {
        {"right", 60, 5, 0.2, UISwipeGestureRecognizerDirectionRight, true},
        {"left wanted, right made", 60, 0, 0.2, UISwipeGestureRecognizerDirectionLeft, false},
        {"up", 0, -50, 0.2, UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown, true},
        {"too slow", 60, 0, 0.8, UISwipeGestureRecognizerDirectionRight, false},
        {"too short", 20, 0, 0.2, UISwipeGestureRecognizerDirectionRight, false},
        {"diagonal", 50, 40, 0.2, UISwipeGestureRecognizerDirectionRight, false},
    };
    std::vector<UIGestureRecognizerState> states;
    auto swipe = Attach<UISwipeGestureRecognizer>(states);
    swipe->setCancelsTouchesInView(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states.clear();
        // Emptied so that the last call read at the end belongs to this case.
        view->calls.clear();
        // One recogniser serves all the cases, so its direction is set anew before each touch goes
        // down.
        swipe->setDirection(c.direction);
        window->touchDown(1, CGPointMake(20, 40));
        // A drag in five steps, as the probe makes it.
        for (int i = 1; i <= 5; ++i) {
            // Time passes before each move, so the points carry rising timestamps: 60 points in
            // 0.2 seconds is 12 points every 0.04 seconds.
            Tick(c.seconds / 5);
            window->touchMove(1, CGPointMake(20 + c.dx * i / 5, 40 + c.dy * i / 5));
        }
        window->touchUp(1, CGPointMake(20 + c.dx, 40 + c.dy));
        // A swipe is reported once, however many moves follow, and a failed one calls no handler.
        EXPECT_EQ(states.size(), c.recognised ? 1u : 0u);
        // cancelsTouchesInView NO: the view saw the whole touch.
        EXPECT_EQ(view->calls.back().rfind("ended", 0), 0u);
    }
}

}  // namespace
