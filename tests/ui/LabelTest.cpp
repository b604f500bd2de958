// Labels: one line that lets touches through, wrapped text that a finger scrolls within its
// range, shadows, text laid out on the main queue; and the list of lines that flicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultilineLabel.h"

namespace {

// A style whose font gives a label line height (its line height + 2, whole points) of `lineHeight`.
UIStylePtr StyleForLineHeight(int lineHeight, float lineWidth) {
    // The size is searched for because the tests' arithmetic needs an exact line height, whatever
    // metrics the font reports. The cast drops the fraction, so a font height of 14.6 gives 16. If
    // no size from 6 to 39 fits, the result is null and SetUp stops the test.
    for (int size = 6; size < 40; ++size) {
        UIFontPtr font = UIFont::fontWithName("Arial", size);
        if (font && static_cast<int>(font->lineHeight() + 2.0) == lineHeight) {
            return std::make_shared<UIStyle>("Arial", 0, size, 0, lineWidth, UIColor::blackColor(),
                                             UIColor::whiteColor(), UIColor::whiteColor(), nullptr, nullptr, nullptr, 0,
                                             false, lineWidth > 0, false, 1);
        }
    }
    return nullptr;
}

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

class LabelTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        style = StyleForLineHeight(16, 2);
        ASSERT_TRUE(style);
    }
    // The views leave before the controller they tell.
    void TearDown() override {
        // The editor is a member of this class and the window is inherited, so left to the
        // destructors the editor would go first, while views in the window still held its address.
        window.reset();
        UiTest::TearDown();
    }
    // Multi-line, inner height 100 (2-point frame on each side).
    std::shared_ptr<UILabelControl> Wrapped(const std::string& text) {
        // The text is laid out by a block on the main queue, so the queue is drained before the
        // label is returned; until then its lines and scroll range are not ready to be checked.
        auto label =
            UIBaseView::Create<UILabelControl>(CGRectMake(0, 0, 180, 104), nullptr, style, text, true, &editor);
        window->addSubview(label);
        DispatchQueue::main().drain();
        return label;
    }
    CRecordingEditor editor;
    UIStylePtr style;
};

TEST_F(LabelTest, WrappedTextScrollsWithinItsRangeUnderAFingerAndDoesNotFling) {
    auto label = Wrapped(Lines(10));
    ASSERT_EQ(label->getLineHeight(), 16);
    ASSERT_EQ(label->getLines().size(), 10u);
    EXPECT_TRUE(label->getCanScroll()) << "160 points of lines in 100";
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->getText(), "line 0") << "the first line only";

    // Offsets are zero or negative and end at 100 - 160 = -60. The first line is the offset
    // divided by the line height, rounded down: 30 / 16 gives 1 and 60 / 16 gives 3. A positive
    // offset is held at 0.
    struct Case {
        int offset;
        int expected;
        int firstLine;
    } cases[] = {{-30, -30, 1}, {-100, -60, 3}, {10, 0, 0}, {-60, -60, 3}};
    for (const Case& c : cases) {
        label->setTopOffset(c.offset);
        EXPECT_EQ(label->getTopOffset(), c.expected) << c.offset;
        EXPECT_EQ(label->getFirstLine(), c.firstLine) << c.offset;
    }
    label->setFirstLine(9);
    EXPECT_EQ(label->getFirstLine(), 3) << "(160 - 100) / 16";
    EXPECT_EQ(label->getTopOffset(), -48);

    label->setTopOffset(0);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(50, 80)));
    ASSERT_TRUE(window->touchMove(1, CGPointMake(50, 50)));
    EXPECT_EQ(label->getTopOffset(), -30) << "the text follows the finger";
    // 280 points above the starting touch, far more than the 60 available, so the offset stops at
    // the end of the range. Lifting the finger there must leave it in place and start no
    // animation.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(50, -200)));
    EXPECT_EQ(label->getTopOffset(), -60);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(50, -200)));
    EXPECT_FALSE(label->getAnimating());
    EXPECT_EQ(label->getTopOffset(), -60);

    // A shorter text starts again at the top and lets touches through.
    label->setText("short");
    // One line of 16 points fits in 100, so after the layout the old offset of -60 is dropped and
    // a later request for -20 is held at 0.
    DispatchQueue::main().drain();
    EXPECT_EQ(label->getTopOffset(), 0);
    EXPECT_FALSE(label->getCanScroll());
    EXPECT_FALSE(label->isUserInteractionEnabled());
    label->setTopOffset(-20);
    EXPECT_EQ(label->getTopOffset(), 0);
}

// A line whose label reaches past the bottom of the view that clips it ("Delay R" 112 points down
// a page 125 points high, as on the phones' effect pages) moves up to be read whole; one inside its view stays where its style puts it.
TEST_F(LabelTest, ALineThatTheClippingEdgeWouldCutMovesInsideIt) {
    auto plain = std::make_shared<UIStyle>("SF UI Display Med", 0, 11, 0, 0.0f, UIColor::colorWithWhite(0, 0), nullptr,
                                           UIColor::whiteColor(), nullptr, nullptr, nullptr, 0, false, false, false, 1);
    // Draws the label in a page of the given height and finds the first and last rows holding
    // bright pixels, the white text on black. Both stay -1 if nothing is found. Each call builds a
    // new window, so the two pictures differ only in the page's height.
    auto inkRows = [&](double pageHeight, int& first, int& last) {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
        window->setBackgroundColor(UIColor::blackColor());
        auto page = std::make_shared<UIView>(CGRectMake(0, 0, 200, pageHeight));
        page->setClipsToBounds(true);
        window->addSubview(page);
        page->addSubview(
            UIBaseView::Create<UILabelControl>(CGRectMake(10, 112, 68, 17), nullptr, plain, "Delay R", false, &editor));
        DispatchQueue::main().drain();
        CGImageRef picture = uitest::Render(*window, 1.0);
        first = last = -1;
        for (int y = 100; picture != nullptr && y < 140; ++y) {
            for (int x = 10; x < 78; ++x) {
                if (picture->pixelAt(x, y).g > 128) {
                    if (first < 0) first = y;
                    last = y;
                }
            }
        }
    };
    int wholeFirst = -1, wholeLast = -1, cutFirst = -1, cutLast = -1;
    inkRows(200, wholeFirst, wholeLast);
    // A precondition: if the text ended above row 125 in the tall page, the short page would not
    // cut it and the checks below would prove nothing.
    ASSERT_GE(wholeLast, 125) << "the line no longer reaches the test's edge";
    inkRows(125, cutFirst, cutLast);
    EXPECT_LT(cutLast, 125);
    // Ending above the edge is not enough, since clipped text does that too. The same number of
    // rows from first to last ink shows that the line moved up whole.
    EXPECT_EQ(cutLast - cutFirst, wholeLast - wholeFirst) << "the line is cut";
}

TEST_F(LabelTest, OneLineAndShadowLabelsLetTouchesThroughToTheControlBehind) {
    auto behind = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 200, 200), nullptr, nullptr, nullptr, &editor);
    window->addSubview(behind);
    auto caption =
        UIBaseView::Create<UILabelControl>(CGRectMake(10, 10, 100, 60), nullptr, style, "Cutoff", false, &editor);
    window->addSubview(caption);
    auto strip = UIImageList::initWithImage(UIImage::imageNamed("keyc.png"), false);
    ASSERT_TRUE(strip);
    // The number is an opacity in percent: 35 becomes an alpha of 0.35.
    auto shadow = UIBaseView::Create<UILabelControl>(CGRectMake(10, 100, 50, 50), 35, strip, &editor);
    window->addSubview(shadow);
    DispatchQueue::main().drain();

    EXPECT_EQ(caption->getText(), "Cutoff");
    EXPECT_EQ(window->hitTest(CGPointMake(20, 20), nullptr), behind.get());
    EXPECT_DOUBLE_EQ(shadow->alpha(), 0.35);
    EXPECT_EQ(window->hitTest(CGPointMake(20, 110), nullptr), behind.get());
    EXPECT_EQ(shadow->getText(), "");
    // A label binds to no parameter.
    EXPECT_EQ(caption->getNumberOfTags(), 0);

    // The text is drawn where the style centres it in the whole height.
    CGImageRef picture = uitest::Render(*caption, 1.0);
    ASSERT_NE(picture, nullptr);
    int firstInk = -1, lastInk = -1;
    // The scan leaves out the 2-point frame on each side, so that a white pixel counts as text.
    // The middle of the ink should be near 30, half of the 60-point height; the tolerance of 4
    // allows for letters that do not fill their line evenly.
    for (int y = 2; y < 58; ++y) {
        for (int x = 2; x < 98; ++x) {
            if (uitest::IsColor(picture->pixelAt(x, y), 255, 255, 255)) {
                if (firstInk < 0) firstInk = y;
                lastInk = y;
            }
        }
    }
    ASSERT_GE(firstInk, 0);
    EXPECT_NEAR((firstInk + lastInk) / 2.0, 30.0, 4.0);
}

TEST_F(LabelTest, TextFromAnotherThreadIsLaidOutOnTheMainQueueEvenAfterTheLabelHasGone) {
    auto label = Wrapped("first");
    std::thread writer([&] { label->setText(Lines(12)); });
    // Joining before the check rules out a race: setText has returned by then, so a count still at
    // 1 means the layout is waiting in the queue.
    writer.join();
    EXPECT_EQ(label->getLines().size(), 1u) << "nothing changes off the main queue";
    DispatchQueue::main().drain();
    EXPECT_EQ(label->getLines().size(), 12u);

    label->setText("late");
    label->setTopOffset(-10);
    // The window and the test each hold a reference, so both are given up before the queue is
    // drained. The blocks posted by the two calls above then have to run without the label.
    label->removeFromSuperview();
    label.reset();
    EXPECT_GT(DispatchQueue::main().drain(), 0u) << "the posted layout and redraw run on a label that has gone";
}

class MultilineLabelTest : public LabelTest {
protected:
    // Unlike Wrapped, this takes ready-made lines and an explicit line height, so the scroll range
    // can be read without draining the queue. The inner height is `height` less 4 points of frame.
    std::shared_ptr<UIMultilineLabel> List(int lines, int lineHeight, double height) {
        std::vector<std::string> texts;
        for (int i = 0; i < lines; ++i) texts.push_back("credit " + std::to_string(i));
        auto label = UIBaseView::Create<UIMultilineLabel>(CGRectMake(0, 0, 180, height), nullptr, "", &editor,
                                                          "_creditsLabel", style, texts, lineHeight);
        window->addSubview(label);
        return label;
    }
    // Runs the controller's 30 Hz tick on the label until it stops; the seconds it ran.
    double RunFlick(UIMultilineLabel& label) {
        // Time moves on before each animate(), so every step has a thirtieth of a second to act
        // on. The limit of 10 seconds, twice the longest flick, keeps a label that does not stop
        // from hanging the test.
        double seconds = 0;
        while (label.getAnimating() && seconds < 10) {
            Tick(1.0 / 30.0);
            seconds += 1.0 / 30.0;
            if (!label.animate()) break;
        }
        return seconds;
    }
    int Starts() const {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, so this counts how often a
        // control asked the editor to animate it.
        for (const std::string& line : editor.log()) n += line.rfind("addAnimatedControl:", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MultilineLabelTest, OffsetsRunFromTheLastLineToTheTopAndLinesThatFitDoNotMove) {
    auto label = List(10, 20, 124);  // inner height 120
    EXPECT_TRUE(label->getCanScroll());
    label->setTopOffset(-500);
    // Ten lines of 20 are 200 points, and 200 - 120 leaves 80 to scroll.
    EXPECT_EQ(label->getTopOffset(), -80);
    label->setTopOffset(30);
    EXPECT_EQ(label->getTopOffset(), 0);

    // This list covers the first one and takes the touches. Its 60 points fit in 120, so even a
    // drag of 90 points in a tenth of a second neither moves it nor starts a flick.
    auto fits = List(3, 20, 124);
    EXPECT_FALSE(fits->getCanScroll());
    ASSERT_TRUE(window->touchDown(1, CGPointMake(50, 100)));
    Tick(0.1);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(50, 10)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(50, 10)));
    EXPECT_EQ(fits->getTopOffset(), 0);
    EXPECT_FALSE(fits->getAnimating());
}

TEST_F(MultilineLabelTest, AFlickSlowsDownForAtMostFiveSecondsAndATouchStopsIt) {
    auto label = List(40, 20, 124);
    // The range is 40 * 20 - 120 = 680 points, so -400 leaves room both ways and the drag itself
    // is not held at an end.
    label->setTopOffset(-400);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(50, 20)));
    Tick(0.1);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(50, 50)));  // 300 points a second downwards
    ASSERT_TRUE(window->touchUp(1, CGPointMake(50, 50)));
    EXPECT_FLOAT_EQ(label->getAnimationSpeed(), 300.0f);
    EXPECT_FLOAT_EQ(label->getAnimationDuration(), 5.0f) << "min(5, 300 / 20)";
    ASSERT_TRUE(label->getAnimating());
    const double ran = RunFlick(*label);
    // The drag leaves the offset at -370, which the flick covers in about 1.3 seconds. It still
    // runs its full five, slowing from 300 to 300 - 5 * 20 = 200 while the text is held at the
    // top. The tolerance allows for one extra tick.
    EXPECT_NEAR(ran, 5.0, 0.05);
    EXPECT_NEAR(label->getAnimationSpeed(), 200.0f, 1.0f) << "20 points a second less each second";
    EXPECT_EQ(label->getTopOffset(), 0) << "held at the top";

    // A touch stops a running flick.
    label->setTopOffset(-600);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(50, 20)));
    Tick(0.1);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(50, 80)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(50, 80)));
    ASSERT_TRUE(label->getAnimating());
    Tick(0.2);
    ASSERT_TRUE(window->touchDown(2, CGPointMake(50, 30)));
    EXPECT_FALSE(label->getAnimating());
    // Counted after the flick has stopped and before the finger lifts, so a fling started by the
    // lift would show up as one more.
    const int starts = Starts();
    // A tap after the flick measures its own touches: it has no speed and does not fling.
    Tick(0.05);
    ASSERT_TRUE(window->touchUp(2, CGPointMake(50, 30)));
    EXPECT_FALSE(label->getAnimating());
    EXPECT_EQ(Starts(), starts);
    EXPECT_FLOAT_EQ(label->getAnimationSpeed(), 0.0f);
}

TEST_F(MultilineLabelTest, SlowFlicksAndLongGesturesStopWithTheFinger) {
    struct Case {
        const char* name;
        double seconds;  // finger down to the move
        double moveTo;   // from y = 20
        // Each case has one reason not to fling. 9 points in half a second is 18 a second, under
        // the line height of 20, in either direction. 60 points over a whole second is fast
        // enough, so there it is the length of the gesture that prevents it.
        double hold;     // after the move, before lifting
    } cases[] = {
        {"below a line height a second", 0.5, 29, 0.0},
        {"a gesture of a second", 0.5, 80, 0.5},
        {"upwards, below a line height a second", 0.5, 11, 0.0},
    };
    auto label = List(40, 20, 124);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case from the middle of the range keeps the ends from being what stops the
        // list.
        label->setTopOffset(-400);
        ASSERT_TRUE(window->touchDown(1, CGPointMake(50, 20)));
        Tick(c.seconds);
        ASSERT_TRUE(window->touchMove(1, CGPointMake(50, c.moveTo)));
        Tick(c.hold);
        ASSERT_TRUE(window->touchUp(1, CGPointMake(50, c.moveTo)));
        EXPECT_FALSE(label->getAnimating());
    }
}

}  // namespace
