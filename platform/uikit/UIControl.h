// A view that tracks one touch from down to up and sends its actions for control events.
#pragma once

#include <functional>
#include <vector>

#include "platform/uikit/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x00000FFFu,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

class UIControl : public UIView {
public:
    // A touch that strays this far outside the bounds still counts as inside.
    static constexpr double kTouchSlop = 70.0;

    using UIView::UIView;
    const char* className() const override { return "UIControl"; }

    using Action = std::function<void(UIControl* sender, unsigned events)>;
    // addTarget:action:forControlEvents:
    void addTarget(Action action, unsigned events);
    void removeAllTargets();
    // sendActionsForControlEvents: every action registered for any of the events, in order.
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool isSelected() const { return m_bSelected; }
    void setSelected(bool selected) { m_bSelected = selected; }
    bool isHighlighted() const { return m_bHighlighted; }
    void setHighlighted(bool highlighted) { m_bHighlighted = highlighted; }
    bool isTracking() const { return m_bTracking; }
    bool isTouchInside() const { return m_bTouchInside; }

    // The tracking calls of a subclass; a NO from begin or continue ends the tracking.
    virtual bool beginTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual bool continueTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual void cancelTrackingWithEvent(UIEvent* event);

    // A disabled control takes no touch: hit testing passes through it.
    UIView* hitTest(CGPoint point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    bool insideWithSlop(UITouch* touch) const;

    struct STarget {
        Action action;
        unsigned events;
    };
    std::vector<STarget> m_Targets;
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    bool m_bTracking = false;
    bool m_bTouchInside = false;
    UITouch* m_pTrackedTouch = nullptr;
};
