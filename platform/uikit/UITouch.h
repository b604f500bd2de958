// One finger on the screen: a stable id, its phase, time, place and the view it began in.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/CGGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

class UITouch {
public:
    UITouch(int touchId, UIWindow* window, std::shared_ptr<UIView> view, CGPoint location, double timestamp);

    int touchId() const { return m_nId; }
    UITouchPhase phase() const { return m_Phase; }
    double timestamp() const { return m_dTimestamp; }
    int tapCount() const { return 1; }
    // The view hit at touch-down; moves and the end go to it even outside it (null: none).
    UIView* view() const { return m_pView.get(); }
    UIWindow* window() const { return m_pWindow; }
    // In the view's coordinates; null: the window's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    CGPoint windowLocation() const { return m_Location; }

    // Set by the window as the finger moves.
    void update(UITouchPhase phase, CGPoint location, double timestamp);

private:
    int m_nId;
    UIWindow* m_pWindow;
    std::shared_ptr<UIView> m_pView;
    UITouchPhase m_Phase = UITouchPhaseBegan;
    CGPoint m_Location;
    CGPoint m_Previous;
    double m_dTimestamp;
};

// The touches of one call.
class UITouchSet : public std::vector<UITouch*> {
public:
    using std::vector<UITouch*>::vector;
    // anyObject: one of the touches, or null for none.
    UITouch* anyObject() const { return empty() ? nullptr : front(); }
};

class UIEvent {
public:
    UIEvent(double timestamp, UITouchSet allTouches) : m_dTimestamp(timestamp), m_AllTouches(std::move(allTouches)) {}
    double timestamp() const { return m_dTimestamp; }
    const UITouchSet& allTouches() const { return m_AllTouches; }
    UITouchSet touchesForView(const UIView* view) const;

private:
    double m_dTimestamp;
    UITouchSet m_AllTouches;
};
