// One finger on the screen: a stable id, its phase, time, place and the view it began in.
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// Keeps a finger's current and previous points in window coordinates and converts them to a view's
// coordinates on request. Both points start equal, so a new touch shows no movement, and update
// shifts them along. An event picks out its touches by the view each one holds.
UITouch::UITouch(int touchId, UIWindow* window, std::shared_ptr<UIView> view, CGPoint location, double timestamp)
    : m_nId(touchId),
      m_pWindow(window),
      m_pView(std::move(view)),
      m_Location(location),
      m_Previous(location),
      m_dTimestamp(timestamp) {}

CGPoint UITouch::locationInView(const UIView* view) const {
    if (view == nullptr || m_pWindow == nullptr) return m_Location;
    return view->convertPointFromView(m_Location, m_pWindow);
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    if (view == nullptr || m_pWindow == nullptr) return m_Previous;
    return view->convertPointFromView(m_Previous, m_pWindow);
}

void UITouch::update(UITouchPhase phase, CGPoint location, double timestamp) {
    m_Phase = phase;
    // Must come before m_Location is overwritten, or both points would be equal.
    m_Previous = m_Location;
    m_Location = location;
    m_dTimestamp = timestamp;
}

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet touches;
    for (UITouch* t : m_AllTouches) {
        // Matches the exact view, so touches held by its subviews are left out.
        if (t->view() == view) touches.push_back(t);
    }
    return touches;
}
