// The top of a view hierarchy and the way touches come in: a test or the probe puts fingers down,
// moves and lifts them by id, and the window hit-tests, feeds the gesture recognisers and delivers
// the touches to the view each began in.
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIDropInteraction.h"
#include "platform/uikit/UIGestureRecognizer.h"

// Each finger has a record in m_Touches: its touch, the recognisers found from the hit view up
// through its ancestors when it came down, and whether the view still gets it. A finger's begin,
// move and end go to the recognisers first and to the view after, with the record looked up again
// in between, because a recogniser that succeeds calls gestureRecognized, which can take the touch
// from the view. The wheel's touch is kept outside that map. Delivery may come back into the
// window, so lists are copied and views held while they are called.
UIWindow::UIWindow(CGRect frame) : UIView(frame) {}

UIWindow::~UIWindow() {
    if (m_nWheelPause != 0) platform::MediaClock::shared().cancel(m_nWheelPause);
}

UIEvent UIWindow::makeEvent() const {
    // The event lists the fingers in order of id, as plain pointers that hold only while the
    // touches live. The wheel's touch is not among them.
    UITouchSet all;
    for (const auto& entry : m_Touches) all.push_back(entry.second.touch.get());
    return UIEvent(CACurrentMediaTime(), all);
}

UIView* UIWindow::touchView(int touchId) const {
    auto it = m_Touches.find(touchId);
    // Null can also mean a finger that is still down but was refused a view or taken from it by a
    // recogniser; isTouchDown tells these apart.
    if (it == m_Touches.end() || !it->second.deliverToView) return nullptr;
    return it->second.touch->view();
}

bool UIWindow::touchDown(int touchId, CGPoint point, double timestamp) {
    if (m_Touches.count(touchId) != 0) return false;
    // Set before the wheel's drag is ended, so that its end bears the time of this touch as well.
    platform::MediaClock::EventTimeScope at(timestamp);
    endWheelDrag();
    UIEvent probe = makeEvent();
    UIView* hit = hitTest(point, &probe);
    // An exclusive-touch view takes no second finger, and none goes elsewhere while it has one.
    for (const auto& entry : m_Touches) {
        UIView* other = entry.second.touch->view();
        if (other == nullptr || !entry.second.deliverToView) continue;
        // With a finger on view A, a second one on A is refused unless A takes multiple touches,
        // and one on view B is refused only if A or B is exclusive. Once hit is null it stays null
        // for the remaining fingers.
        if (other->isExclusiveTouch() || (hit != nullptr && hit->isExclusiveTouch()))
            hit = nullptr;
        else if (other == hit && !hit->isMultipleTouchEnabled())
            hit = nullptr;
    }
    // A refused finger is recorded too, without view or recognisers, so its later moves and lift
    // are still accepted by id.
    STouchRecord record;
    record.touch = std::make_shared<UITouch>(touchId, this, hit != nullptr ? hit->shared_from_this() : nullptr, point,
                                             CACurrentMediaTime());
    // The hit view's own recognisers come before its ancestors'. One that has already failed does
    // not join until it is reset.
    for (UIView* v = hit; v != nullptr; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (r->isEnabled() && r->state() != UIGestureRecognizerStateFailed) record.recognizers.push_back(r);
        }
    }
    record.deliverToView = hit != nullptr;
    UITouch* touch = record.touch.get();
    const auto recognizers = record.recognizers;
    // Recorded before anything is delivered: the event must list this finger, and
    // gestureRecognized finds a recogniser's touches through the map.
    m_Touches.emplace(touchId, std::move(record));

    UIEvent event = makeEvent();
    for (const auto& r : recognizers) {
        r->addTouch(touch);
        r->touchesBegan({touch}, &event);
    }
    if (hit != nullptr && m_Touches.count(touchId) != 0 && m_Touches.at(touchId).deliverToView) {
        std::shared_ptr<UIView> keep = hit->shared_from_this();
        hit->touchesBegan({touch}, &event);
    }
    return true;
}

bool UIWindow::touchMove(int touchId, CGPoint point, double timestamp) {
    auto it = m_Touches.find(touchId);
    if (it == m_Touches.end()) return false;
    platform::MediaClock::EventTimeScope at(timestamp);
    UITouch* touch = it->second.touch.get();
    touch->update(UITouchPhaseMoved, point, CACurrentMediaTime());
    UIEvent event = makeEvent();
    const auto recognizers = it->second.recognizers;
    for (const auto& r : recognizers) {
        if (r->tracks(touch)) r->touchesMoved({touch}, &event);
    }
    // A recogniser may have ended this finger or cancelled its view, so the earlier iterator is
    // not relied on.
    auto again = m_Touches.find(touchId);
    if (again != m_Touches.end() && again->second.deliverToView && touch->view() != nullptr) {
        std::shared_ptr<UIView> keep = touch->view()->shared_from_this();
        touch->view()->touchesMoved({touch}, &event);
    }
    return true;
}

bool UIWindow::touchUp(int touchId, CGPoint point, double timestamp) { return endTouch(touchId, &point, timestamp); }

bool UIWindow::scrollWheel(CGPoint point, double notches, double timestamp) {
    if (!(notches != 0.0)) return false;
    platform::MediaClock::EventTimeScope at(timestamp);
    UIEvent probe = makeEvent();
    for (UIView* v = hitTest(point, &probe); v != nullptr; v = v->superview()) {
        const WheelResponse response = v->wheelResponse();
        // A view that takes no wheel passes it to its parent; the first that does gets it all.
        if (response == WheelResponse::None) continue;
        // A value moves by whole notches, a touch pad's fractions summed until they make one:
        // a drag shorter than a finger's shake would be a tap, which opens the control's menu.
        if (response == WheelResponse::ValueDrag) {
            // Turns of 0.5 and then 0.75 give no notch, then one, with 0.25 left over. Truncation
            // goes toward zero, so -1.5 gives -1 and leaves -0.5.
            m_dWheelNotches += notches;
            notches = std::trunc(m_dWheelNotches);
            m_dWheelNotches -= notches;
            // The turn counts as taken, but it opens no drag and does not restart the pause.
            if (notches == 0.0) return true;
        }
        // Two notches away from the user drag a scroll 80 points down, but a value 8 points up, as
        // y grows downward.
        const double drag =
            response == WheelResponse::Scroll ? notches * kWheelScrollPoints : -notches * kWheelValuePoints;
        std::shared_ptr<UIView> keep = v->shared_from_this();
        const double now = CACurrentMediaTime();
        if (response == WheelResponse::ValueDrag) {
            // Only one value drag is open at a time, so another view's must end before this one
            // begins.
            if (m_pWheelView != keep) endWheelDrag();
            UIEvent event = makeEvent();
            if (!m_pWheelTouch) {
                m_pWheelView = keep;
                m_pWheelTouch = std::make_unique<UITouch>(kWheelTouchId, this, keep, point, now);
                v->touchesBegan({m_pWheelTouch.get()}, &event);
            }
            // The drag goes on from where the last notch left it, wherever the pointer is now.
            const CGPoint from = m_pWheelTouch->locationInView(nullptr);
            m_pWheelTouch->update(UITouchPhaseMoved, CGPointMake(from.x, from.y + drag), now);
            if (m_pWheelView) m_pWheelView->touchesMoved({m_pWheelTouch.get()}, &event);
            platform::MediaClock& clock = platform::MediaClock::shared();
            // Each whole notch restarts the wait: with notches at 10.0 and 10.3 seconds the drag
            // ends at 10.8.
            if (m_nWheelPause != 0) clock.cancel(m_nWheelPause);
            // The window's end cancels the pause, so the callback never outlives it.
            m_nWheelPause = clock.schedule(now + kWheelGesturePause, [this] {
                // Cleared first, so that endWheelDrag does not cancel the pause that is just
                // firing.
                m_nWheelPause = 0;
                endWheelDrag();
            });
            return true;
        }
        // This touch lives only for this call, so the view must not keep its pointer after
        // touchesEnded.
        UITouch touch(kWheelTouchId, this, keep, point, now);
        UIEvent event = makeEvent();
        v->touchesBegan({&touch}, &event);
        const CGPoint to = CGPointMake(point.x, point.y + drag);
        touch.update(UITouchPhaseMoved, to, now);
        v->touchesMoved({&touch}, &event);
        touch.update(UITouchPhaseEnded, to, now);
        v->touchesEnded({&touch}, &event);
        return true;
    }
    return false;
}

bool UIWindow::touchCancel(int touchId) { return endTouch(touchId, nullptr); }

void UIWindow::endWheelDrag() {
    if (m_nWheelPause != 0) platform::MediaClock::shared().cancel(m_nWheelPause);
    m_nWheelPause = 0;
    if (!m_pWheelTouch) return;
    // Taken off the window first: what the view does as the drag ends may turn the wheel again.
    const std::unique_ptr<UITouch> touch = std::move(m_pWheelTouch);
    const std::shared_ptr<UIView> view = std::move(m_pWheelView);
    // It is lifted where the last notch left it, so the end adds no movement.
    touch->update(UITouchPhaseEnded, touch->locationInView(nullptr), CACurrentMediaTime());
    UIEvent event = makeEvent();
    if (view) view->touchesEnded({touch.get()}, &event);
}

void UIWindow::cancelAllTouches() {
    // The wheel's drag ends as a lift, while the fingers are cancelled. Each endTouch erases its
    // record, so the first one is read afresh until none is left.
    endWheelDrag();
    while (!m_Touches.empty()) endTouch(m_Touches.begin()->first, nullptr);
}

bool UIWindow::endTouch(int touchId, const CGPoint* liftedAt, double timestamp) {
    auto it = m_Touches.find(touchId);
    if (it == m_Touches.end()) return false;
    platform::MediaClock::EventTimeScope at(timestamp);
    const bool cancelled = liftedAt == nullptr;
    // The copy keeps the touch and its recognisers alive if the map changes during delivery. Its
    // deliverToView may go stale, so the flag is read from the map again below.
    STouchRecord record = it->second;
    UITouch* touch = record.touch.get();
    touch->update(cancelled ? UITouchPhaseCancelled : UITouchPhaseEnded,
                  cancelled ? touch->windowLocation() : *liftedAt, CACurrentMediaTime());
    UIEvent event = makeEvent();
    for (const auto& r : record.recognizers) {
        if (!r->tracks(touch)) continue;
        if (cancelled)
            r->touchesCancelled({touch}, &event);
        else
            r->touchesEnded({touch}, &event);
        r->removeTouch(touch);
    }
    // A recogniser that recognised on the lift may have cancelled the view's touches.
    const bool deliver = m_Touches.count(touchId) != 0 && m_Touches.at(touchId).deliverToView;
    if (deliver && touch->view() != nullptr) {
        std::shared_ptr<UIView> keep = touch->view()->shared_from_this();
        if (cancelled)
            touch->view()->touchesCancelled({touch}, &event);
        else
            touch->view()->touchesEnded({touch}, &event);
    }
    // Erased only after delivery, so that until then the event and gestureRecognized still find
    // the finger. Erasing by id does nothing if the record has already gone.
    m_Touches.erase(touchId);
    // Finished recognisers are reset last, which lets the next touchDown take up one that had
    // failed.
    for (const auto& r : record.recognizers) {
        if (r->isFinished()) r->reset();
    }
    return true;
}

void UIWindow::gestureRecognized(UIGestureRecognizer* recognizer) {
    for (auto& entry : m_Touches) {
        STouchRecord& record = entry.second;
        const bool involved = std::any_of(record.recognizers.begin(), record.recognizers.end(),
                                          [recognizer](const auto& r) { return r.get() == recognizer; });
        if (!involved) continue;
        for (const auto& other : record.recognizers) {
            // Only recognisers still undecided fail; one that has already begun goes on.
            if (other.get() != recognizer && other->state() == UIGestureRecognizerStatePossible) {
                other->setState(UIGestureRecognizerStateFailed);
            }
        }
        if (recognizer->cancelsTouchesInView() && record.deliverToView && record.touch->view() != nullptr) {
            // Cleared before the view is told, so a nested call cannot cancel it twice and the
            // later lift is not delivered to it.
            record.deliverToView = false;
            UIEvent event = makeEvent();
            std::shared_ptr<UIView> keep = record.touch->view()->shared_from_this();
            record.touch->view()->touchesCancelled({record.touch.get()}, &event);
        }
    }
}

bool UIWindow::performDrop(const std::shared_ptr<UIDropSession>& session, CGPoint point) {
    if (!session) return false;
    UIEvent event = makeEvent();
    // The session is offered from the hit view outward, and the first interaction to take it ends
    // the search.
    for (UIView* v = hitTest(point, &event); v != nullptr; v = v->superview()) {
        for (const auto& interaction : v->interactions()) {
            if (interaction->offerDrop(session)) return true;
        }
    }
    return false;
}
