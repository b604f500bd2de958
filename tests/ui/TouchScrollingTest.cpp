// The shared finger scrolling: the speed filter, dragging rows and the handle, the fling and
// where the menu, the list box and the tree view differ.
#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/framework/UITouchScrolling.h"

namespace {

// 40 rows of 30 points shown 300 high; setTopOffset clamps like every scrolling view.
class Scroller : public UITouchScrolling<UIBaseView> {
public:
    // Forty rows make 1200 points of content against 300 visible, which is where the lowest offset
    // of -900 in the tests comes from; five rows make 150 and fit. The variant is held by
    // reference, so it must outlive the scroller.
    Scroller(const STouchScrollVariant& variant, int rows = 40)
        : UITouchScrolling<UIBaseView>(CGRectMake(0, 0, 200, 300), nullptr, nullptr), variant(variant) {
        _lineHeight = 30;
        _totalHeight = rows * 30;
        _visibleHeight = 300;
        _innerRect = CGRectMake(8, 8, 184, 284);  // inside a margin, as the menu's
        _scrollbarVisible = _totalHeight > _visibleHeight;
        // By now the variant is bound and virtual calls reach this class. Neither holds while the
        // base constructor runs, so scrollVariant() could not be used there.
        createGestureHandlers();
    }
    const STouchScrollVariant& scrollVariant() const override { return variant; }
    // Offsets run from 0 at the first row down to a negative limit at the last one. With 40 rows,
    // 50 becomes 0 and -1000 becomes -900.
    void setTopOffset(int offset) override {
        const int lowest = lowestTopOffset();
        _topOffset = offset > 0 ? 0 : (offset < lowest ? lowest : offset);
    }
    void handleSingleTap(CGPoint) override { ++taps; }
    // A swipe whose last four filtered speeds were these.
    void release(float a, float b, float c, float d, int swipe = kSwipeDown) {
        // The speeds are written straight into the state, so a test knows the exact mean instead
        // of depending on what the filter makes of real moves.
        _velocities[0] = a, _velocities[1] = b, _velocities[2] = c, _velocities[3] = d;
        _swipeType = swipe;
        // The touch is made one second old and 200 points long, unlike tap(), which starts and
        // ends at one point with no time between. It runs downwards even when the caller passes
        // kSwipeUp; then the swipe type and the negative speeds carry the direction.
        _initialTouchTime = CACurrentMediaTime() - 1.0;
        _initialTouchPoint = CGPointMake(100, 0);
        UITouch touch(1, nullptr, nullptr, CGPointMake(100, 200), CACurrentMediaTime());
        touchesEnded({&touch}, nullptr);
    }
    void tap() {
        UITouch touch(1, nullptr, nullptr, CGPointMake(50, 50), CACurrentMediaTime());
        touchesBegan({&touch}, nullptr);
        touchesEnded({&touch}, nullptr);
    }
    // Ticks the fling at 100 Hz as the controller's timer would; the number of steps taken.
    int runFling() {
        int steps = 0;
        // The bound of 1000 steps, ten seconds of clock time, lets a fling that never ends fail a
        // test instead of hanging it. The tick on which animate() returns false is not counted.
        while (steps < 1000) {
            platform::MediaClock::shared().advance(0.01);
            if (!animate()) break;
            ++steps;
        }
        return steps;
    }
    void setHandle(CGRect track, CGRect handle) { setScrollbarRects(track, handle); }

    const STouchScrollVariant& variant;
    // Counts the taps that were passed on, so a test can tell a swallowed tap from a delivered
    // one.
    int taps = 0;
    using UITouchScrolling<UIBaseView>::_topOffset;
    using UITouchScrolling<UIBaseView>::_velocities;
    using UITouchScrolling<UIBaseView>::_animationSpeed;
    using UITouchScrolling<UIBaseView>::_animationDuration;
    using UITouchScrolling<UIBaseView>::_animationDeceleration;
    using UITouchScrolling<UIBaseView>::_swipeType;
    using UITouchScrolling<UIBaseView>::_scrollbarMoving;
    using UITouchScrolling<UIBaseView>::_scrollbarHandleRectBigger;
};

class TouchScrollingTest : public uitest::UiTest {};

TEST_F(TouchScrollingTest, FilterRampsTheInputOverTheStepsThatElapsed) {
    COnePoleFilter filter;
    filter.Reset(1.0);
    // 12.3 ms are 2.46 steps, taken as 2 with inputs 0 and 50.
    EXPECT_NEAR(filter.Process(100.0f, 1.0123), 0.0450074f * 50.0f, 1e-4f);
    // The filter remembers the full input and the real time, not the ramped 50 or the end of the
    // last whole step. The 0.46 step left over is therefore not carried into the next call.
    EXPECT_EQ(filter.m_lastInput, 100.0f);
    EXPECT_DOUBLE_EQ(filter.m_lastTime, 1.0123);
    // Less than one step, even no time at all, is one step with the last input.
    const float y = filter.m_lastValue;
    // The two weights add up to 1, so a constant input is approached without overshoot: 4.50 +
    // 0.955 x 2.25 is about 6.65 here.
    EXPECT_NEAR(filter.Process(100.0f, 1.0124), 0.0450074f * 100.0f + 0.9549926f * y, 1e-4f);
    EXPECT_TRUE(std::isfinite(filter.Process(-100.0f, 1.0124)));
    // A long pause settles on the input without looping for ever.
    EXPECT_NEAR(filter.Process(-100.0f, 1.0e9), -100.0f, 1e-2f);
}

TEST_F(TouchScrollingTest, FlingIsCutToOneAndAHalfSecondsAndCoversWhatItsSpeedAllows) {
    Scroller s(STouchScrollVariant::kMenu);
    // The fling covers 450 points and ends near -350, well short of the top, so the clamp cannot
    // shorten the distance being measured.
    s.setTopOffset(-800);
    s.release(600, 600, 600, 700);  // mean 600 (the newest does not count)
    ASSERT_TRUE(s.getAnimating());
    EXPECT_FLOAT_EQ(s._animationDuration, 1.5f);
    // At the usual 30 points per second squared a speed of 600 would last 20 s. Once the time is
    // cut to 1.5 s, the deceleration has to grow to 600 / 1.5 = 400 for the speed still to end at
    // zero.
    EXPECT_FLOAT_EQ(s._animationDeceleration, -400.0f);
    s.runFling();
    // 600 x 1.5 - 400 x 1.5^2 / 2 = 450, less the part of the last tick that is not run.
    EXPECT_GE(s._topOffset, -800 + 449);
    EXPECT_LE(s._topOffset, -800 + 450);
    EXPECT_FALSE(s.getAnimating());
    EXPECT_EQ(s._animationSpeed, 0.0f);
}

TEST_F(TouchScrollingTest, SwipesThatCannotFling) {
    struct Case {
        const char* what;
        float a, b, c, d;
        int swipe;
        int rows;
    } cases[] = {
        {"speeds that shrink, however fast", 3000, 2000, 1000, 900, Scroller::kSwipeDown, 40},
        {"a mean of 25 lasts 0.83 s", 25, 25, 25, 30, Scroller::kSwipeDown, 40},
        {"a mean of 1 is no movement", 1, 1, 1, 2, Scroller::kSwipeDown, 40},
        {"no swipe was recognised", 600, 600, 600, 700, 0, 40},
        {"the content fits", 600, 600, 600, 700, Scroller::kSwipeDown, 5},
    };
    for (const Case& c : cases) {
        Scroller s(STouchScrollVariant::kMenu, c.rows);
        s.setTopOffset(-300);
        // Read back rather than assumed to be -300, because with five rows the clamp does not let
        // that offset stand.
        const int before = s._topOffset;
        s.release(c.a, c.b, c.c, c.d, c.swipe);
        EXPECT_FALSE(s.getAnimating()) << c.what;
        EXPECT_EQ(s._topOffset, before) << c.what;
    }
}

// No tick runs between the releases, so the first speed is still 40 when the second arrives. The
// sum of 60 would last 2 s and is cut to 1.5 s. The swipe of -45 replaces it instead of leaving
// 15; 45 / 30 is exactly 1.5 s, so the deceleration stays at 30, with its sign against the
// movement.
TEST_F(TouchScrollingTest, SecondSwipeAddsInItsDirectionAndReplacesAgainstIt) {
    Scroller s(STouchScrollVariant::kMenu);
    s.setTopOffset(-600);
    s.release(40, 40, 40, 50);
    ASSERT_TRUE(s.getAnimating());
    s.release(20, 20, 20, 30);
    EXPECT_FLOAT_EQ(s._animationSpeed, 60.0f);
    EXPECT_FLOAT_EQ(s._animationDuration, 1.5f);
    s.release(-45, -45, -45, -50, Scroller::kSwipeUp);
    EXPECT_FLOAT_EQ(s._animationSpeed, -45.0f);
    EXPECT_FLOAT_EQ(s._animationDeceleration, 30.0f);
}

TEST_F(TouchScrollingTest, AtTheEndsTheListsStopAndTheMenuHoldsOn) {
    for (const auto* variant : {&STouchScrollVariant::kMenu, &STouchScrollVariant::kListBox}) {
        Scroller s(*variant);
        s.setTopOffset(-40);
        // A speed of 100 over 1.5 s would cover 75 points, but only 40 are left. The top is
        // reached after about 0.48 s, so a list stops near step 48, while the menu stays at 0 and
        // runs out its roughly 150 steps.
        s.release(100, 100, 100, 120);  // towards the top, 1.5 s
        ASSERT_TRUE(s.getAnimating());
        const int steps = s.runFling();
        EXPECT_EQ(s._topOffset, 0);
        if (variant->stopsAtEnds)
            EXPECT_LT(steps, 100);
        else
            EXPECT_GE(steps, 140);
    }
}

TEST_F(TouchScrollingTest, TapDuringAFlingFollowsTheVariant) {
    for (const auto* variant :
         {&STouchScrollVariant::kMenu, &STouchScrollVariant::kListBox, &STouchScrollVariant::kTreeView}) {
        Scroller s(*variant);
        s.setTopOffset(-600);
        s.release(600, 600, 600, 700);
        ASSERT_TRUE(s.getAnimating());
        s.tap();
        EXPECT_EQ(s.taps, 0);
        // The clock has not moved since the release, so the fling cannot have run out by itself: a
        // false result means that the first tap ended it. Where taps are ignored the fling goes on
        // and swallows the second tap too.
        const bool flingGoesOn = s.animate();
        EXPECT_EQ(flingGoesOn, variant->tapDuringFling == STouchScrollVariant::kTapIgnored);
        s.tap();
        EXPECT_EQ(s.taps, flingGoesOn ? 0 : 1);
    }
}

// These tests send touches through the window, so gesture recognition and timing take part,
// whereas the ones above call the scroller's touch methods directly.
class TouchScrollingWindowTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 400));
        scroller = std::make_shared<Scroller>(STouchScrollVariant::kMenu);
        window->addSubview(scroller);
    }
    std::shared_ptr<Scroller> scroller;
};

TEST_F(TouchScrollingWindowTest, FingerDragsTheRowsAndSamplesAtOneTimeGiveNoSpeed) {
    window->touchDown(1, CGPointMake(100, 250));
    Tick(0.02);
    window->touchMove(1, CGPointMake(100, 200));
    // The rows must still follow the finger, 250 to 150 giving -100, although distance over
    // elapsed time would divide by zero here.
    window->touchMove(1, CGPointMake(100, 150));  // no time passed
    EXPECT_EQ(scroller->_topOffset, -100);
    for (float v : scroller->_velocities) EXPECT_TRUE(std::isfinite(v));
    Tick(0.02);
    window->touchMove(1, CGPointMake(100, 130));
    EXPECT_EQ(scroller->_topOffset, -120);
    for (float v : scroller->_velocities) EXPECT_TRUE(std::isfinite(v));
    window->touchUp(1, CGPointMake(100, 130));
}

TEST_F(TouchScrollingWindowTest, QuickSwipeFlingsTheRowsOn) {
    scroller->setTopOffset(-900);
    window->touchDown(1, CGPointMake(100, 20));
    for (int i = 1; i <= 6; ++i) {
        Tick(0.02);
        // The finger stops at 26, 46, 80, 126, 186 and 260. The growing strides keep the speed
        // rising, since shrinking speeds start no fling.
        window->touchMove(1, CGPointMake(100, 20 + 40 * i * i / 6));
    }
    EXPECT_EQ(scroller->_swipeType, Scroller::kSwipeDown);
    window->touchUp(1, CGPointMake(100, 260));
    ASSERT_TRUE(scroller->getAnimating());
    const int released = scroller->_topOffset;
    scroller->runFling();
    EXPECT_GT(scroller->_topOffset, released);
}

TEST_F(TouchScrollingWindowTest, HandleDraggedToTheBottomReachesTheLastRowAndNoFurther) {
    // Track 300 high, handle 40: 1200 - 284 points of content over 258 points of travel.
    scroller->setHandle(CGRectMake(180, 0, 20, 300), CGRectMake(181, 1, 18, 40));
    window->touchDown(1, CGPointMake(190, 10));
    ASSERT_TRUE(scroller->_scrollbarMoving);
    Tick(0.5);
    // 916 / 258 is about 3.55 points of content per point of travel, so these 140 points move the
    // rows by roughly 497, between both ends.
    window->touchMove(1, CGPointMake(190, 150));
    const int middle = scroller->_topOffset;
    EXPECT_LT(middle, 0);
    EXPECT_GT(middle, -900);
    window->touchMove(1, CGPointMake(190, 300));
    EXPECT_EQ(scroller->_topOffset, -900);
    // This point lies below the scroller but inside the window: the drag goes on there without
    // moving the rows past the end.
    window->touchMove(1, CGPointMake(190, 390));
    EXPECT_EQ(scroller->_topOffset, -900);
    window->touchUp(1, CGPointMake(190, 390));
    EXPECT_FALSE(scroller->_scrollbarMoving);
    // A click on the handle lets go of it as well.
    window->touchDown(2, CGPointMake(190, 10));
    ASSERT_TRUE(scroller->_scrollbarMoving);
    window->touchUp(2, CGPointMake(190, 10));
    EXPECT_FALSE(scroller->_scrollbarMoving);
}

TEST_F(TouchScrollingWindowTest, ContentThatFitsDoesNotMove) {
    auto small = std::make_shared<Scroller>(STouchScrollVariant::kListBox, 5);
    // It has the same frame as the fixture's scroller and is added later, so it lies in front and
    // receives the touches.
    window->addSubview(small);
    window->touchDown(1, CGPointMake(100, 250));
    Tick(0.1);
    window->touchMove(1, CGPointMake(100, 50));
    window->touchUp(1, CGPointMake(100, 50));
    EXPECT_EQ(small->_topOffset, 0);
}

TEST_F(TouchScrollingWindowTest, LongPressStopsAFling) {
    scroller->setTopOffset(-600);
    scroller->release(600, 600, 600, 700);
    ASSERT_TRUE(scroller->getAnimating());
    window->touchDown(1, CGPointMake(100, 100));
    // The fling would last 1.5 s, so after 0.15 s only the resting finger can have stopped it.
    // Unlike the quick tap during a fling, this press then counts as a tap when lifted.
    Tick(0.15);
    EXPECT_FALSE(scroller->getAnimating());
    window->touchUp(1, CGPointMake(100, 100));
    EXPECT_EQ(scroller->taps, 1);
}

}  // namespace
