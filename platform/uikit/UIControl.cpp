// A view that tracks one touch from down to up and sends its actions for control events.
#include "platform/uikit/UIControl.h"

#include <algorithm>

// Keeps a list of actions, each with a mask of events, and turns the touch callbacks into calls of
// them. The touch taken in touchesBegan is followed until it ends or is cancelled, and other
// touches are ignored meanwhile. State and tracking hooks are settled before the actions are sent.
// An empty action is dropped here, so the sending loop can call its entries unchecked.
void UIControl::addTarget(Action action, unsigned events) {
    if (action) m_Targets.push_back(STarget{std::move(action), events});
}

void UIControl::removeAllTargets() { m_Targets.clear(); }

void UIControl::sendActionsForControlEvents(unsigned events) {
    // The control is held alive and the list copied, so an action may change the targets or
    // release the control while the loop runs.
    std::shared_ptr<UIView> keep = shared_from_this();
    const std::vector<STarget> targets = m_Targets;
    for (const STarget& t : targets) {
        // An action gets only the bits it asked for: with mask 0x44, a send of 0x14 calls it once
        // with 0x04.
        if ((t.events & events) != 0) t.action(this, events & t.events);
    }
}

bool UIControl::beginTrackingWithTouch(UITouch*, UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouch(UITouch*, UIEvent*) { return true; }
void UIControl::endTrackingWithTouch(UITouch*, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

UIView* UIControl::hitTest(CGPoint point, UIEvent* event) {
    if (!m_bEnabled) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::insideWithSlop(UITouch* touch) const {
    const CGPoint p = touch->locationInView(this);
    // A negative inset grows the bounds: a control 100 wide from 0 counts touches from -70 to 170
    // as inside.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), p);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (!m_bEnabled || touches.empty() || m_pTrackedTouch != nullptr) return;
    m_pTrackedTouch = touches.front();
    m_bTouchInside = true;
    m_bHighlighted = true;
    m_bTracking = beginTrackingWithTouch(m_pTrackedTouch, event);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (m_pTrackedTouch == nullptr || std::find(touches.begin(), touches.end(), m_pTrackedTouch) == touches.end())
        return;
    const bool wasInside = m_bTouchInside;
    m_bTouchInside = insideWithSlop(m_pTrackedTouch);
    m_bHighlighted = m_bTouchInside;
    // After a false the hooks stop, but the touch is still followed and its drag events are still
    // sent.
    if (m_bTracking) m_bTracking = continueTrackingWithTouch(m_pTrackedTouch, event);
    unsigned events = m_bTouchInside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // A crossing joins the drag event in one send: leaving gives 0x08 | 0x20 = 0x28.
    if (wasInside != m_bTouchInside)
        events |= m_bTouchInside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (m_pTrackedTouch == nullptr || std::find(touches.begin(), touches.end(), m_pTrackedTouch) == touches.end())
        return;
    UITouch* touch = m_pTrackedTouch;
    m_bTouchInside = insideWithSlop(touch);
    if (m_bTracking) endTrackingWithTouch(touch, event);
    // Cleared before the send, so an action finds the control no longer tracking; m_bTouchInside
    // keeps its last value.
    m_bTracking = false;
    m_bHighlighted = false;
    m_pTrackedTouch = nullptr;
    sendActionsForControlEvents(m_bTouchInside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (m_pTrackedTouch == nullptr || std::find(touches.begin(), touches.end(), m_pTrackedTouch) == touches.end())
        return;
    if (m_bTracking) cancelTrackingWithEvent(event);
    m_bTracking = false;
    m_bHighlighted = false;
    m_pTrackedTouch = nullptr;
    sendActionsForControlEvents(UIControlEventTouchCancel);
}
