// The base of the tap, long-press and swipe recognisers: a state machine fed with the touches of
// its view and of the views inside it, calling its actions as its state changes.
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// An empty action is dropped here and in addTarget, because setState calls each stored one and
// calling an empty std::function throws.
UIGestureRecognizer::UIGestureRecognizer(Action action) {
    if (action) m_Actions.push_back(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() { cancelScheduled(); }

void UIGestureRecognizer::addTarget(Action action) {
    if (action) m_Actions.push_back(std::move(action));
}

// Disabling a gesture in progress first reports Cancelled to the actions, then resets. The order
// matters: reset() writes the state directly and tells nobody. Enabling only sets the flag.
void UIGestureRecognizer::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    if (!enabled) {
        if (m_State == UIGestureRecognizerStateBegan || m_State == UIGestureRecognizerStateChanged) {
            setState(UIGestureRecognizerStateCancelled);
        }
        reset();
    }
}

// Averages the tracked touches in window coordinates: (10, 20) and (30, 40) give (20, 30). With a
// null view, or before the recogniser has a view, the point stays in those coordinates.
CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    CGPoint p = m_LastLocation;
    if (!m_Touches.empty()) {
        double x = 0.0, y = 0.0;
        for (const UITouch* t : m_Touches) {
            x += t->windowLocation().x;
            y += t->windowLocation().y;
        }
        p = CGPointMake(x / m_Touches.size(), y / m_Touches.size());
    }
    if (view == nullptr || m_pView == nullptr) return p;
    return view->convertPointFromView(p, m_pView->window());
}

void UIGestureRecognizer::addTouch(UITouch* touch) {
    // A touch added twice is stored once, so it doesn't weigh double in the average.
    if (!tracks(touch)) m_Touches.push_back(touch);
    m_LastLocation = touch->windowLocation();
}

void UIGestureRecognizer::removeTouch(UITouch* touch) {
    // Recorded so that locationInView still answers with the lifting point after the last touch is
    // gone.
    m_LastLocation = touch->windowLocation();
    m_Touches.erase(std::remove(m_Touches.begin(), m_Touches.end(), touch), m_Touches.end());
}

bool UIGestureRecognizer::tracks(const UITouch* touch) const {
    return std::find(m_Touches.begin(), m_Touches.end(), touch) != m_Touches.end();
}

void UIGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!touches.empty()) m_LastLocation = touches.front()->windowLocation();
}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {}
// A gesture that had begun is cancelled and its actions run; one still possible fails silently.
// Terminal states stay as they are.
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (m_State == UIGestureRecognizerStateBegan || m_State == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateCancelled);
    } else if (m_State == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
    }
}

void UIGestureRecognizer::reset() {
    cancelScheduled();
    m_State = UIGestureRecognizerStatePossible;
    m_Touches.clear();
}

bool UIGestureRecognizer::isFinished() const {
    return m_Touches.empty() &&
           (m_State == UIGestureRecognizerStateEnded || m_State == UIGestureRecognizerStateCancelled ||
            m_State == UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Cancelled passes even when disabled, because setEnabled clears the flag before cancelling.
    if (!m_bEnabled && state != UIGestureRecognizerStateCancelled) return;
    // An action may release the last outside reference, and members are still used after the loop.
    // The recogniser must therefore be owned by a shared_ptr, or shared_from_this throws.
    std::shared_ptr<UIGestureRecognizer> keep = shared_from_this();
    m_State = state;
    if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateEnded) {
        if (m_pView != nullptr) {
            // The window hears of the recognition before any action runs.
            if (UIWindow* window = m_pView->window()) window->gestureRecognized(this);
        }
    }
    if (state != UIGestureRecognizerStatePossible && state != UIGestureRecognizerStateFailed) {
        // Iterates over a copy, since an action may call addTarget and reallocate the vector. An
        // action added this way is first called at the next state change.
        const std::vector<Action> actions = m_Actions;
        for (const Action& action : actions) action(this);
    }
    if (state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled ||
        state == UIGestureRecognizerStateFailed) {
        cancelScheduled();
    }
}

void UIGestureRecognizer::scheduleAfter(double seconds, std::function<void()> callback) {
    // A weak reference, so that a pending callback doesn't keep the recogniser alive.
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    // The clock takes an absolute time, hence the current time plus the delay. The id stays in the
    // list after its callback has run, until cancelScheduled clears it.
    m_Scheduled.push_back(platform::MediaClock::shared().schedule(CACurrentMediaTime() + seconds, [weak, callback]() {
        if (weak.lock()) callback();
    }));
}

void UIGestureRecognizer::cancelScheduled() {
    for (platform::MediaClock::Id id : m_Scheduled) platform::MediaClock::shared().cancel(id);
    m_Scheduled.clear();
}
