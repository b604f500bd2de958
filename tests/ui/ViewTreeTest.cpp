// The view tree: rendering, geometry and conversion under transforms, z-order, hit testing,
// redraw counts and clipping of drawRect:.
#include <cmath>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using uitest::IsColor;
using uitest::Render;

// Builds small view trees and checks them through rendered pixels, converted coordinates and hit
// tests, which must agree on where a view is. Parents are given their children with addSubview,
// and the later child lies on top. Tests about touches and window coordinates hang their views in
// the fixture's window, while those about drawing render a root of their own. Small subclasses
// narrow the touch area, record moves or count draws where the plain view does not show enough.
class ViewTreeTest : public uitest::UiTest {};

UIViewPtr ColoredView(CGRect frame, UIColorPtr color) {
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(std::move(color));
    return view;
}

TEST_F(ViewTreeTest, RootWithRedChildRendersAtBothScales) {
    auto root = ColoredView(CGRectMake(0, 0, 120, 80), UIColor::blueColor());
    root->addSubview(ColoredView(CGRectMake(10, 10, 50, 30), UIColor::redColor()));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        CGImageRef image = Render(*root, scale);
        ASSERT_TRUE(image);
        // Sizes are in points and the image in pixels: 120 by 80 points become 240 by 160 pixels
        // at scale 2.
        EXPECT_EQ(image->width(), 120 * scale);
        EXPECT_EQ(image->height(), 80 * scale);
        EXPECT_TRUE(IsColor(image->pixelAt(20 * scale, 20 * scale), 255, 0, 0));
        EXPECT_TRUE(IsColor(image->pixelAt(5 * scale, 5 * scale), 0, 0, 255));
        // The child's right and bottom edges end where its frame does.
        EXPECT_TRUE(IsColor(image->pixelAt(60 * scale - 1, 40 * scale - 1), 255, 0, 0));
        // The child ends at x = 10 + 50 = 60 and y = 10 + 30 = 40. At scale 2 the last red pixel
        // is (119, 79) and the first blue one (120, 80).
        EXPECT_TRUE(IsColor(image->pixelAt(60 * scale, 40 * scale), 0, 0, 255));
    }
}

TEST_F(ViewTreeTest, HiddenTransparentAndHalfAlphaViewsRenderAsTheyShow) {
    auto root = ColoredView(CGRectMake(0, 0, 40, 10), UIColor::whiteColor());
    auto hidden = ColoredView(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    hidden->setHidden(true);
    auto half = ColoredView(CGRectMake(10, 0, 10, 10), UIColor::blackColor());
    half->setAlpha(0.5);
    root->addSubview(hidden);
    root->addSubview(half);
    CGImageRef image = Render(*root, 1.0);
    EXPECT_TRUE(IsColor(image->pixelAt(5, 5), 255, 255, 255));
    const CGPixel mixed = image->pixelAt(15, 5);
    // Half black over white gives 255 * 0.5 = 127.5, so rounding either way is accepted. The
    // result stays opaque because the root beneath is.
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_EQ(mixed.a, 255);
}

TEST_F(ViewTreeTest, ScaledRootConvertsPointsAndRectsBothWays) {
    // The editor's way: a root view of design size scaled down into the window.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    root->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    // Scaling works about the centre, so the centre has to move as well. Left at (100, 50), the
    // halved view would start at (50, 25) instead of the window's origin.
    root->setCenter(CGPointMake(50, 25));
    window->addSubview(root);
    auto child = std::make_shared<UIView>(CGRectMake(100, 40, 20, 20));
    root->addSubview(child);

    // The frame is the box after the transform, 100 by 50, while the view's own coordinates still
    // run to 200 by 100.
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 100, 50)));
    // Traced: (10, 10) in the child is (110, 50) in the root, and halving gives (55, 25) in the
    // window.
    const CGPoint inWindow = child->convertPoint(CGPointMake(10, 10), window.get());
    EXPECT_DOUBLE_EQ(inWindow.x, 55.0);
    EXPECT_DOUBLE_EQ(inWindow.y, 25.0);
    const CGPoint back = child->convertPointFromView(inWindow, window.get());
    EXPECT_DOUBLE_EQ(back.x, 10.0);
    EXPECT_DOUBLE_EQ(back.y, 10.0);
    const CGPoint inRoot = window->convertPoint(CGPointMake(55, 25), root.get());
    EXPECT_DOUBLE_EQ(inRoot.x, 110.0);
    EXPECT_DOUBLE_EQ(inRoot.y, 50.0);
    // A null target stands for the window. The child's (100, 40, 20, 20) in the root is halved in
    // both origin and size.
    const CGRect r = child->convertRect(child->bounds(), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(50, 20, 10, 10)));
    EXPECT_TRUE(CGRectEqualToRect(window->convertRectFromView(child->bounds(), child.get()), r));
    // A touch lands on the child through the scale.
    EXPECT_EQ(window->hitTest(CGPointMake(55, 25), nullptr), child.get());
}

TEST_F(ViewTreeTest, BoundsOriginScrollsTheContents) {
    auto root = ColoredView(CGRectMake(0, 0, 40, 40), UIColor::whiteColor());
    auto scroller = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    scroller->setClipsToBounds(true);
    auto content = ColoredView(CGRectMake(20, 0, 10, 10), UIColor::redColor());
    scroller->addSubview(content);
    root->addSubview(scroller);
    // The size is kept and the origin moves by 20, so content at x = 20 now shows at x = 0 and
    // covers the sampled pixel at 5.
    scroller->setBounds(CGRectMake(20, 0, 40, 40));
    EXPECT_TRUE(IsColor(Render(*root, 1.0)->pixelAt(5, 5), 255, 0, 0));
    const CGPoint p = content->convertPoint(CGPointMake(0, 0), root.get());
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    // Hit testing has to apply the same shift as drawing, or touches would miss what is seen.
    EXPECT_EQ(root->hitTest(CGPointMake(5, 5), nullptr), content.get());
}

class CentreOnlyView : public UIView {
public:
    using UIView::UIView;
    // The point comes in the view's own coordinates, hence the comparison with bounds and not
    // frame.
    bool pointInside(CGPoint point, UIEvent*) override {
        const CGRect b = bounds();
        // Both limits are strict: a 100 by 100 view takes x and y above 48 and below 52.
        return std::fabs(point.x - CGRectGetMidX(b)) < 2 && std::fabs(point.y - CGRectGetMidY(b)) < 2;
    }
};

TEST_F(ViewTreeTest, HitTestHonoursPointInsideHiddenAlphaAndInteraction) {
    auto behind = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto front = std::make_shared<CentreOnlyView>(CGRectMake(0, 0, 100, 100));
    window->addSubview(behind);
    window->addSubview(front);
    EXPECT_EQ(window->hitTest(CGPointMake(50, 50), nullptr), front.get());
    // At x = 2 the point is 48 from the centre, so the front view declines and the search goes on
    // to the one behind.
    EXPECT_EQ(window->hitTest(CGPointMake(2, 50), nullptr), behind.get());

    struct Case {
        const char* what;
        void (*change)(UIView&);
    };
    // The 0.009 lies just under the alpha limit; the check after the loop takes 0.01, on the limit
    // itself.
    const Case cases[] = {
        {"hidden", [](UIView& v) { v.setHidden(true); }},
        {"alpha below 0.01", [](UIView& v) { v.setAlpha(0.009); }},
        {"interaction off", [](UIView& v) { v.setUserInteractionEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cover = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        window->addSubview(cover);
        // Shows that the cover takes the touch beforehand, so the next result can be put down to
        // the change.
        EXPECT_EQ(window->hitTest(CGPointMake(50, 50), nullptr), cover.get());
        c.change(*cover);
        // The touch passes to the next view down, the front one, which accepts it because (50, 50)
        // is its centre.
        EXPECT_EQ(window->hitTest(CGPointMake(50, 50), nullptr), front.get());
        cover->removeFromSuperview();
    }
    // Alpha of exactly 0.01 still takes touches.
    front->setAlpha(0.01);
    EXPECT_EQ(window->hitTest(CGPointMake(50, 50), nullptr), front.get());
}

class MoveRecordingView : public UIView {
public:
    using UIView::UIView;
    // Keeps the pointers for comparing identity; a null entry stands for a removal.
    void willMoveToSuperview(UIView* newSuperview) override { moves.push_back(newSuperview); }
    std::vector<UIView*> moves;
};

TEST_F(ViewTreeTest, SubviewsKeepZOrderAndTellOfTheirMoves) {
    auto a = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    auto b = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    auto moving = std::make_shared<MoveRecordingView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(a);
    window->addSubview(b);
    window->addSubview(moving);
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5), nullptr), moving.get());
    window->bringSubviewToFront(a.get());
    // The last entry in subviews is the topmost view, so coming to the front means moving to the
    // end.
    EXPECT_EQ(window->subviews().back(), a);
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5), nullptr), a.get());

    // Moving into another superview leaves the old one; removal tells of a null superview.
    b->addSubview(moving);
    EXPECT_EQ(moving->superview(), b.get());
    // The views a and b remain: adding the moving view to b took it out of the window without a
    // separate removal.
    EXPECT_EQ(window->subviews().size(), 2u);
    moving->removeFromSuperview();
    EXPECT_EQ(moving->superview(), nullptr);
    // Three moves leave three entries. Going straight from the window to b reports b alone, with
    // no null in between.
    EXPECT_EQ(moving->moves, (std::vector<UIView*>{window.get(), b.get(), nullptr}));
    // A view cannot become its own ancestor's child.
    a->addSubview(b);
    b->addSubview(a);
    // By now b lies inside a, so accepting the call would have closed a loop of superviews. An
    // unchanged superview shows it was refused.
    EXPECT_EQ(a->superview(), window.get());
}

class CountingView : public UIView {
public:
    using UIView::UIView;
    void drawRect(CGRect rect) override {
        ++draws;
        drawnRect = rect;
        // Paints far beyond its bounds: the context is clipped to them.
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetRGBFillColor(c, 0, 1, 0, 1);
        // Starting at -100 and 400 wide, this would cover the whole 60 by 60 root if nothing
        // clipped it.
        CGContextFillRect(c, CGRectMake(-100, -100, 400, 400));
    }
    int draws = 0;
    CGRect drawnRect{};
};

TEST_F(ViewTreeTest, DrawRectIsClippedToTheBoundsAndRedrawsAreCounted) {
    auto root = ColoredView(CGRectMake(0, 0, 60, 60), UIColor::whiteColor());
    auto view = std::make_shared<CountingView>(CGRectMake(20, 20, 10, 10));
    view->setOpaque(false);
    root->addSubview(view);
    EXPECT_EQ(view->redrawCount(), 0);
    view->setNeedsDisplay();
    view->setNeedsDisplay();
    // Counts requests, so two calls give 2 before anything is drawn; the single render then draws
    // once for both.
    EXPECT_EQ(view->redrawCount(), 2);
    EXPECT_TRUE(view->needsDisplay());
    CGImageRef image = Render(*root, 1.0);
    EXPECT_EQ(view->draws, 1);
    // Rendering clears the flag, which is why it is checked as set before and unset after.
    EXPECT_FALSE(view->needsDisplay());
    // The rectangle is in the view's own coordinates, so it starts at (0, 0) and not at the
    // frame's (20, 20).
    EXPECT_TRUE(CGRectEqualToRect(view->drawnRect, CGRectMake(0, 0, 10, 10)));
    EXPECT_TRUE(IsColor(image->pixelAt(25, 25), 0, 255, 0));
    EXPECT_TRUE(IsColor(image->pixelAt(19, 25), 255, 255, 255));
    // The view covers pixels 20 to 29 each way, so 19 and 30 are the nearest ones outside it.
    EXPECT_TRUE(IsColor(image->pixelAt(30, 30), 255, 255, 255));
}

TEST_F(ViewTreeTest, ClipsToBoundsCutsSubviewsAndItsAbsenceDoesNot) {
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips);
        auto root = ColoredView(CGRectMake(0, 0, 40, 40), UIColor::whiteColor());
        auto box = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        box->setClipsToBounds(clips);
        // The child is larger than its 10 by 10 box, so (20, 20) lies inside the child but outside
        // the box.
        box->addSubview(ColoredView(CGRectMake(0, 0, 30, 30), UIColor::redColor()));
        root->addSubview(box);
        const CGPixel outside = Render(*root, 1.0)->pixelAt(20, 20);
        // One expectation serves both rounds: the pixel is red exactly when the box does not clip.
        EXPECT_EQ(IsColor(outside, 255, 0, 0), !clips);
    }
}

}  // namespace
