// Recognises a quick straight stroke in one of its allowed directions.
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cmath>

// Touch-down records a start point and time; later moves and the lift go through evaluate, which
// compares the newest point with that start. The outcome is settled once, when the stroke is long
// enough, too slow or lifted too short. After that the state is no longer Possible and further
// calls return at once.
void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerStatePossible || touches.empty()) return;
    if (numberOfTouches() > 1) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    m_Start = touches.front()->windowLocation();
    m_dStart = touches.front()->timestamp();
}

void UISwipeGestureRecognizer::evaluate(CGPoint p, double timestamp, bool lifted) {
    if (state() != UIGestureRecognizerStatePossible) return;
    const double dx = p.x - m_Start.x, dy = p.y - m_Start.y;
    // The larger offset picks the axis, and a tie counts as horizontal.
    const bool horizontal = std::fabs(dx) >= std::fabs(dy);
    const double along = horizontal ? std::fabs(dx) : std::fabs(dy);
    const double across = horizontal ? std::fabs(dy) : std::fabs(dx);
    const int direction =
        horizontal ? (dx >= 0.0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                   : (dy >= 0.0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
    // Tested before the distance, so a stroke that reaches 40 points only after 0.5 seconds fails
    // however straight it is.
    if (timestamp - m_dStart > kMaximumDuration) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    if (along >= kMinimumDistance) {
        // With dx 42 and dy 15, along is 42 and across is 15, below 21, so a mask holding right
        // accepts it; dy 21 would fail.
        if ((m_nDirection & direction) != 0 && across < along / 2.0) {
            // Stored before the state changes, so code run by setState can already read the
            // direction.
            m_nRecognized = direction;
            setState(UIGestureRecognizerStateRecognized);
        } else {
            setState(UIGestureRecognizerStateFailed);
        }
        return;
    }
    if (lifted) setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (!touches.empty()) evaluate(touches.front()->windowLocation(), touches.front()->timestamp(), false);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (!touches.empty()) evaluate(touches.front()->windowLocation(), touches.front()->timestamp(), true);
}

void UISwipeGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    m_nRecognized = 0;
}
