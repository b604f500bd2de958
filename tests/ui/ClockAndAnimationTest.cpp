// The hand-driven media clock: timers in time order, animations as linear frames with their
// completion after them, and the main queue as a FIFO that the test drains.
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/NSTimer.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class ClockTest : public uitest::UiTest {};

TEST_F(ClockTest, TimersFireAtTheirTimesInOrderWhileTheClockAdvances) {
    std::vector<std::string> fired;
    auto every = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer*) {
        fired.push_back("repeat@" + std::to_string(static_cast<int>((CACurrentMediaTime() - 100.0) * 1000 + 0.5)));
    });
    auto once = NSTimer::scheduledTimerWithTimeInterval(0.15, false, [&](NSTimer*) { fired.push_back("once"); });
    EXPECT_DOUBLE_EQ(CACurrentMediaTime(), 100.0);
    Tick(0.35);
    EXPECT_DOUBLE_EQ(CACurrentMediaTime(), 100.35);
    EXPECT_EQ(fired, (std::vector<std::string>{"repeat@100", "once", "repeat@200", "repeat@300"}));
    EXPECT_FALSE(once->isValid());
    every->invalidate();
    Tick(1.0);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(ClockTest, AnimationIsLinearAndCompletesAfterItsDuration) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(view);
    std::vector<double> completedAt;
    UIView::animateWithDuration(
        0.4,
        [&]() {
            view->setFrame(CGRectMake(100, 0, 10, 10));
            view->setAlpha(0.0);
        },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            completedAt.push_back(CACurrentMediaTime());
        });
    // The block's values are where the view goes, not where it is.
    EXPECT_DOUBLE_EQ(view->frame().origin.x, 0.0);
    Tick(0.2);
    EXPECT_NEAR(view->frame().origin.x, 50.0, 1e-9);
    EXPECT_NEAR(view->alpha(), 0.5, 1e-9);
    EXPECT_TRUE(completedAt.empty());
    Tick(0.19);
    EXPECT_TRUE(completedAt.empty());
    Tick(0.02);
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), CGRectMake(100, 0, 10, 10)));
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_EQ(UIView::runningAnimationCount(), 0u);
    Tick(1.0);
    EXPECT_EQ(completedAt.size(), 1u);
}

TEST_F(ClockTest, AnimationWithoutDurationAppliesAtOnceAndCompletesOnTheMainQueue) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    bool done = false;
    UIView::animateWithDuration(
        0.0, [&]() { view->setCenter(CGPointMake(50, 50)); }, [&](bool) { done = true; });
    EXPECT_DOUBLE_EQ(view->center().x, 50.0);
    EXPECT_FALSE(done);
    EXPECT_EQ(DispatchQueue::main().drain(), 1u);
    EXPECT_TRUE(done);
}

TEST_F(ClockTest, MainQueueRunsInPostingOrderIncludingWhatTasksPost) {
    std::string order;
    DispatchQueue::main().async([&]() {
        order += "a";
        DispatchQueue::main().async([&]() { order += "c"; });
    });
    DispatchQueue::main().async([&]() { order += "b"; });
    EXPECT_EQ(order, "");
    DispatchQueue::main().drain();
    EXPECT_EQ(order, "abc");
}

}  // namespace
