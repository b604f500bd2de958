// The finger scrolling the pop-up menu, the list box and the tree view share: rows dragged by the
// finger, a swipe that flings them on with a constant deceleration, the scrollbar handle dragged
// along its track.
#include "ui/framework/UITouchScrolling.h"

#include <cmath>
#include <cstdlib>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "ui/framework/UIHelpers.h"

// The menu lets setTopOffset hold the ends and flings for the whole duration; the list box
// tames fast swipes; both lists stop a fling at the ends and on a tap.
const STouchScrollVariant STouchScrollVariant::kMenu = {0.0f, false, false, kTapIgnored, 40, 0};
// At a line height of 20 the smallest handle here is 0 + 1 x 20 = 20 points, and each side of the
// drawn handle gets a grab margin of 10.
const STouchScrollVariant STouchScrollVariant::kListBox = {150.0f, true, true, kTapClearsAnimating, 0, 1};
const STouchScrollVariant STouchScrollVariant::kTreeView = {0.0f, true, true, kTapStopsAnimation, 0, 2};
// The preset list flings as fast as it was flicked.
const STouchScrollVariant STouchScrollVariant::kPresetListBox = {0.0f, true, true, kTapClearsAnimating, 0, 2};

namespace {
// A set without a touch gives a default point, so the touch handlers return on an empty set before
// they use the result.
CGPoint TouchPoint(const UITouchSet& touches, const UIView* view) {
    UITouch* touch = touches.anyObject();
    return touch != nullptr ? touch->locationInView(view) : CGPoint();
}
}  // namespace

template <typename Base>
int UITouchScrolling<Base>::minimumHandleSize() const {
    const STouchScrollVariant& v = scrollVariant();
    return v.minimumHandleSize + v.minimumHandleLines * _lineHeight;
}

template <typename Base>
void UITouchScrolling<Base>::setScrollbarRects(CGRect track, CGRect handle) {
    // Both operands are whole numbers, so a minimum of 25 gives a margin of 12. The negative
    // insets below grow the rectangle instead of shrinking it.
    const double margin = minimumHandleSize() / 2;
    _scrollbarRect = track;
    _scrollbarHandleRect = handle;
    _scrollbarHandleRectBigger = CGRectInset(handle, -margin, -margin);
}

// With 500 points of content in a view showing 200 the answer is -300. Without a scrollbar it is
// 0, which leaves the rows nowhere to go.
template <typename Base>
int UITouchScrolling<Base>::lowestTopOffset() const {
    return _scrollbarVisible ? _visibleHeight - _totalHeight : 0;
}

template <typename Base>
void UITouchScrolling<Base>::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    const CGPoint p = TouchPoint(touches, this);
    const double now = CACurrentMediaTime();
    _initialTouchTime = _lastTouchTime = now;
    _initialTouchPoint = _lastTouchPoint = p;
    // Dragging adds the finger's whole distance to this start value, so rounding does not build up
    // from move to move. During a fling the same field is the fling's running position, which a
    // new touch sets back to the offset last stored.
    _initialTopOffsetY = static_cast<float>(_topOffset);
    _touchFilter.Reset(now);
    // A touch with fewer than four samples keeps zeros at the front: after two samples the array
    // is 0, 0, first, second.
    for (float& v : _velocities) v = 0.0f;
    // A running fling keeps its speed, so that another swipe adds to it.
    if (!isFlinging()) {
        // The type is kept while a fling runs and cleared otherwise, so a swipe recognised in an
        // earlier touch cannot let a plain drag start a fling.
        _swipeType = 0;
        _animationSpeed = _animationDuration = _animationDeceleration = 0.0f;
    }
    if (CGRectContainsPoint(_scrollbarHandleRectBigger, p)) {
        _scrollbarMoving = true;
        _initialScrollbarHandleY = static_cast<float>(_scrollbarHandleRect.origin.y);
        this->setNeedsDisplay();
    }
}

template <typename Base>
void UITouchScrolling<Base>::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    const CGPoint p = TouchPoint(touches, this);
    const double now = CACurrentMediaTime();
    // Two samples at the same time give no speed; their distance counts in the next sample.
    if (now > _lastTouchTime) {
        // Points per second, positive when the finger moves down: 6 points in 0.02 s give 300.
        const float raw = static_cast<float>((p.y - _lastTouchPoint.y) / (now - _lastTouchTime));
        // The oldest speed drops out at the front and the newest goes in at index 3; touchesEnded
        // relies on that order.
        for (int i = 0; i < 3; ++i) _velocities[i] = _velocities[i + 1];
        _velocities[3] = _touchFilter.Process(raw, now);
        _lastTouchPoint = p;
        _lastTouchTime = now;
    }
    const double dy = p.y - _initialTouchPoint.y;
    if (_scrollbarMoving) {
        const CGRect r = CGRectInset(_scrollbarRect, 1, 1);
        const double hh = _scrollbarHandleRect.size.height;
        double top = std::floor(_initialScrollbarHandleY + dy);
        // The handle at the bottom of the track shows the last row.
        const double highest = std::floor(r.origin.y), lowest = std::floor(r.origin.y + r.size.height - hh);
        // The upper end is applied last, so a handle taller than its track rests at the top.
        if (top > lowest) top = lowest;
        if (top < highest) top = highest;
        // For a travel of 150 points and 600 points of hidden content the ratio is 4, so a handle
        // 30 points down the track gives the offset -120. A handle that fills the track has no
        // travel; the ratio is then 0, which avoids the division.
        const float travel = static_cast<float>(r.size.height - hh);
        const float ratio = travel > 0.0f ? static_cast<float>(_totalHeight - _innerRect.size.height) / travel : 0.0f;
        setTopOffset(static_cast<int>(std::floor(-(top - r.origin.y) * ratio)));
        // setTopOffset may return early when the offset has not changed, as the tree view's does,
        // so the redraw is also requested here.
        this->setNeedsDisplay();
    } else if (_scrollbarVisible && !isFlinging()) {
        // Rows follow the finger only while no fling runs, since animate() is then the one that
        // moves them.
        setTopOffset(static_cast<int>(std::floor(_initialTopOffsetY + dy)));
    }
}

template <typename Base>
void UITouchScrolling<Base>::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    const CGPoint p = TouchPoint(touches, this);
    const double now = CACurrentMediaTime();
    if (UIHelpers::IsClick(now - _initialTouchTime, _initialTouchPoint, p)) {
        // A click on the handle moved nothing; the handle must not stay grabbed.
        if (_scrollbarMoving) {
            _scrollbarMoving = false;
            this->setNeedsDisplay();
        }
        if (!isFlinging()) {
            handleSingleTap(p);
            return;
        }
        switch (scrollVariant().tapDuringFling) {
            case STouchScrollVariant::kTapIgnored: break;
            // The variants that use this case also set animateNeedsFlag, so the next animate()
            // call sees the cleared flag and ends the fling.
            case STouchScrollVariant::kTapClearsAnimating: this->_isAnimating = false; break;
            case STouchScrollVariant::kTapStopsAnimation: this->stopAnimation(); break;
        }
        return;
    }
    if (_scrollbarMoving) {
        _scrollbarMoving = false;
        this->setNeedsDisplay();
        return;
    }
    // Only handleSwipe sets the type, so a drag that was not recognised as a swipe leaves the rows
    // where the finger put them.
    if (_swipeType == 0 || !_scrollbarVisible) return;
    const float a = _velocities[0], b = _velocities[1], c = _velocities[2], d = _velocities[3];
    // The finger was slowing down: it meant to stop there.
    if (std::fabs(a) >= std::fabs(b) && std::fabs(b) >= std::fabs(c) && std::fabs(c) >= std::fabs(d)) return;
    // The newest speed d counts only in the slowing test above, not in the mean: 90, 120, 150, 100
    // passes that test and gives 120. Four equal speeds, including four zeros, count as slowing
    // and never get here.
    float mean = (a + b + c) / 3.0f;
    const float limit = scrollVariant().meanSpeedLimit;
    if (limit > 0.0f) mean = mean > limit ? limit : (mean < -limit ? -limit : mean);
    // Written as a negated comparison, the test also returns when the mean is not a number. During
    // a fling the threshold drops to 0, so even a faint swipe changes the speed.
    if (!(std::fabs(mean) > (isFlinging() ? 0.0f : 1.0f))) return;
    // The line height is the deceleration and the divisor for the duration below.
    if (_lineHeight <= 0) return;
    // A swipe against the running fling discards the old speed: 80 and then -60 gives -60, while
    // 80 and then 60 gives 140.
    if ((mean > 0.0f) != (_animationSpeed > 0.0f) && _animationSpeed != 0.0f) _animationSpeed = 0.0f;
    _animationSpeed += mean;
    const float deceleration = static_cast<float>(_lineHeight);
    _animationDeceleration = _animationSpeed > 0.0f ? -deceleration : deceleration;
    _initialTopOffsetY = static_cast<float>(_topOffset);
    _animationDuration = std::fabs(_animationSpeed) / deceleration;
    // At a line height of 40, a speed of 120 would take 3 s to run out; it is cut to 1.5 s and the
    // deceleration raised to -80, so the speed still reaches 0 at the end. A speed of 50 runs its
    // 1.25 s, and 30 would last 0.75 s and is not started.
    if (_animationDuration > kMaximumFlingSeconds) {
        _animationDuration = kMaximumFlingSeconds;
        _animationDeceleration = _animationSpeed / -kMaximumFlingSeconds;
    }
    if (_animationDuration >= kMinimumFlingSeconds) this->startAnimation();
}

template <typename Base>
void UITouchScrolling<Base>::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (!_scrollbarMoving) return;
    _scrollbarMoving = false;
    this->setNeedsDisplay();
}

template <typename Base>
bool UITouchScrolling<Base>::animate() {
    const double now = CACurrentMediaTime();
    const STouchScrollVariant& variant = scrollVariant();
    if (now - this->_firstAnimationTime >= _animationDuration || (variant.animateNeedsFlag && !this->_isAnimating)) {
        endFling();
        return false;
    }
    const float dt = static_cast<float>(now - this->_lastAnimationTime);
    const float speed = _animationSpeed + _animationDeceleration * dt;
    // The average of the old and new speed gives the exact distance under constant deceleration,
    // however uneven the ticks are: from 120 at -80 over 0.5 s the speed falls to 80 and the rows
    // move 50 points.
    _initialTopOffsetY += (_animationSpeed + speed) / 2.0f * dt;
    _animationSpeed = speed;
    this->_lastAnimationTime = now;
    if (variant.stopsAtEnds) {
        const float lowest = static_cast<float>(lowestTopOffset());
        if (_initialTopOffsetY > 0.0f || _initialTopOffsetY < lowest) {
            _initialTopOffsetY = _initialTopOffsetY > 0.0f ? 0.0f : lowest;
            setTopOffset(static_cast<int>(_initialTopOffsetY));
            endFling();
            return false;
        }
    }
    // The fraction stays in _initialTopOffsetY, so steps smaller than a point add up instead of
    // being lost.
    setTopOffset(static_cast<int>(std::floor(_initialTopOffsetY)));
    return true;
}

template <typename Base>
void UITouchScrolling<Base>::endFling() {
    // The speed has to go back to 0 with the flag, because touchesEnded adds the next swipe to
    // whatever is left in it.
    this->_isAnimating = false;
    _animationSpeed = _animationDuration = _animationDeceleration = 0.0f;
}

template <typename Base>
void UITouchScrolling<Base>::createGestureHandlers() {
    // Both handlers capture the bare this pointer, so the recognisers must not call them after the
    // view is gone.
    auto longPress = std::make_shared<UILongPressGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { handleLongPress(recognizer); });
    longPress->setMinimumPressDuration(0.1);
    longPress->setCancelsTouchesInView(false);
    this->addGestureRecognizer(longPress);
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { handleSwipe(recognizer); });
    swipe->setDirection(UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown);
    swipe->setCancelsTouchesInView(false);
    this->addGestureRecognizer(swipe);
}

template <typename Base>
void UITouchScrolling<Base>::handleSwipe(UIGestureRecognizer* recognizer) {
    // The cast holds because createGestureHandlers attaches this handler to the swipe recogniser
    // alone. touchesEnded only asks whether the type is 0; the fling's direction comes from the
    // sign of the speeds.
    const auto* swipe = static_cast<UISwipeGestureRecognizer*>(recognizer);
    _swipeType = swipe->recognizedDirection() == UISwipeGestureRecognizerDirectionUp ? kSwipeUp : kSwipeDown;
}

template <typename Base>
void UITouchScrolling<Base>::handleLongPress(UIGestureRecognizer* recognizer) {
    if (recognizer->state() == UIGestureRecognizerStateBegan) this->stopAnimation();
}

// The member bodies are in this source file, so each base needs its instantiation here, matched by
// an extern declaration in the header.
template class UITouchScrolling<UIBaseView>;
template class UITouchScrolling<UIBaseControl>;
