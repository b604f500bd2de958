// Recognises one or more quick taps in place: each touch must lift within the tap time and stay
// within the allowed movement, and the next tap must follow within the same time.
#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerStatePossible || touches.empty()) return;
    if (numberOfTouches() > 1) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    cancelScheduled();
    m_Start = touches.front()->windowLocation();
    scheduleAfter(kMaximumTapDuration, [this]() {
        if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
    });
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (state() != UIGestureRecognizerStatePossible || touches.empty()) return;
    const CGPoint p = touches.front()->windowLocation();
    if (std::hypot(p.x - m_Start.x, p.y - m_Start.y) > kAllowableMovement) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (state() != UIGestureRecognizerStatePossible) return;
    cancelScheduled();
    if (++m_nTaps >= m_nTapsRequired) {
        setState(UIGestureRecognizerStateRecognized);
        return;
    }
    // Wait for the next tap.
    scheduleAfter(kMaximumTapDuration, [this]() {
        if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
    });
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    m_nTaps = 0;
}
