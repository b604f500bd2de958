// The base of the tap, long-press and swipe recognisers: a state machine fed with the touches
// of its view and of the views inside it, calling its actions as its state changes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UITouch.h"

class UIView;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer*)>;
    // initWithTarget:action:
    explicit UIGestureRecognizer(Action action = nullptr);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    virtual const char* className() const { return "UIGestureRecognizer"; }
    void addTarget(Action action);

    UIGestureRecognizerState state() const { return m_State; }
    UIView* view() const { return m_pView; }
    void setView(UIView* view) { m_pView = view; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);
    // YES (the default): once recognised, the touches stop reaching the view, which gets
    // touchesCancelled:. NO: the view keeps getting them.
    bool cancelsTouchesInView() const { return m_bCancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_bCancelsTouchesInView = cancels; }
    // The centre of the touches, or where they were last.
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return m_Touches.size(); }

    // Fed by the window.
    void addTouch(UITouch* touch);
    void removeTouch(UITouch* touch);
    bool tracks(const UITouch* touch) const;
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // Back to possible, its touches forgotten and its pending clock callbacks dropped.
    virtual void reset();
    // The state change a recogniser makes; the window hears of a recognition through it.
    void setState(UIGestureRecognizerState state);
    // For the window: a terminal state with no touch left.
    bool isFinished() const;

protected:
    // A clock callback that runs only while this recogniser lives and has not been reset.
    void scheduleAfter(double seconds, std::function<void()> callback);
    void cancelScheduled();

private:
    std::vector<Action> m_Actions;
    UIGestureRecognizerState m_State = UIGestureRecognizerStatePossible;
    UIView* m_pView = nullptr;
    bool m_bEnabled = true;
    bool m_bCancelsTouchesInView = true;
    std::vector<UITouch*> m_Touches;
    CGPoint m_LastLocation;
    std::vector<platform::MediaClock::Id> m_Scheduled;
};
