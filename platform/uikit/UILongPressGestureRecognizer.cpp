// Recognises a finger held still for a minimum time: it begins at the clock step that crosses that
// time, reports moves as changes and ends when the finger lifts.
#include "platform/uikit/UILongPressGestureRecognizer.h"

#include <cmath>

// Touch-down stores the start point and schedules a check; when the delay runs out, the check
// turns Possible into Began if a finger is still down. Until then a move can fail the press by its
// distance; afterwards each move is reported as Changed. Lifting ends a press that has begun and
// fails one that has not.
void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerStatePossible || touches.empty() || numberOfTouches() > 1) return;
    m_Start = touches.front()->windowLocation();
    scheduleAfter(m_dMinimumPressDuration, [this]() {
        // The state is tested again here because a move or a lift may have failed the press during
        // the delay.
        if (state() == UIGestureRecognizerStatePossible && numberOfTouches() > 0)
            setState(UIGestureRecognizerStateBegan);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (touches.empty()) return;
    if (state() == UIGestureRecognizerStatePossible) {
        const CGPoint p = touches.front()->windowLocation();
        // Straight-line distance from touch-down: with the default of 10, an offset of (6, 8)
        // gives exactly 10 and passes, while (8, 8) gives about 11.3 and fails.
        if (std::hypot(p.x - m_Start.x, p.y - m_Start.y) > m_dAllowableMovement)
            setState(UIGestureRecognizerStateFailed);
    } else if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateEnded);
    } else if (state() == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
    }
}
