// The top of a view hierarchy and the way touches come in: a test or the probe puts fingers
// down, moves and lifts them by id, and the window hit-tests, feeds the gesture recognisers
// and delivers the touches to the view each began in.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class UIDropSession;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRect{});
    ~UIWindow() override;
    const char* className() const override { return "UIWindow"; }

    // Points are in the window's coordinates. A finger id already down, or not down, is
    // refused with false.
    // Each at the media time the touch happened (below 0: now), which is what the views and
    // recognisers see as the time while it is delivered, however late that is.
    bool touchDown(int touchId, CGPoint point, double timestamp = -1.0);
    bool touchMove(int touchId, CGPoint point, double timestamp = -1.0);
    bool touchUp(int touchId, CGPoint point, double timestamp = -1.0);
    // The system takes the finger away (touchesCancelled:).
    bool touchCancel(int touchId);
    // A mouse wheel turned by notches (positive: away from the user) with the pointer at point:
    // the view that takes it (wheelResponse) gets a finger's drag of kWheelScrollPoints or
    // kWheelValuePoints a notch; no gesture recogniser and no other view sees it. False when no
    // view under the point takes a wheel. A scroll is begun, moved and ended at once. A value's
    // notches are one drag, as a finger's over the control is (one edit, one undo step): begun
    // at the first notch, moved at each, and ended once the wheel rests for kWheelGesturePause
    // of media time, another view takes the wheel or a finger comes down.
    static constexpr double kWheelScrollPoints = 40.0;
    static constexpr double kWheelValuePoints = 4.0;
    static constexpr double kWheelGesturePause = 0.5;
    static constexpr int kWheelTouchId = -1;
    bool scrollWheel(CGPoint point, double notches, double timestamp = -1.0);
    // Every finger still down is taken away, as when the app ends: the views that hold them
    // hear of it while their editor still stands.
    void cancelAllTouches();
    bool isTouchDown(int touchId) const { return m_Touches.count(touchId) != 0; }
    // The view a finger is delivered to (null: none or not down).
    UIView* touchView(int touchId) const;

    // A drop at the point: the frontmost view under it (or an ancestor) with a drop
    // interaction whose delegate takes the session performs it; false when none does.
    bool performDrop(const std::shared_ptr<UIDropSession>& session, CGPoint point);

    // From a recogniser that has begun or recognised: the other recognisers of its touches
    // fail, and unless it lets them through, its touches' views get touchesCancelled:.
    void gestureRecognized(UIGestureRecognizer* recognizer);

private:
    struct STouchRecord {
        std::shared_ptr<UITouch> touch;
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
        bool deliverToView = true;
    };
    UIEvent makeEvent() const;
    // The lift (at the point) or, without one, the cancel of a finger.
    bool endTouch(int touchId, const CGPoint* liftedAt, double timestamp = -1.0);

    std::map<int, STouchRecord> m_Touches;
    // Ends the wheel's open drag of a value, if one is open.
    void endWheelDrag();

    // Notches of the wheel not yet a whole one for a value.
    double m_dWheelNotches = 0.0;
    // The wheel's open drag of a value: its view, its touch, and the pause that ends it.
    std::shared_ptr<UIView> m_pWheelView;
    std::unique_ptr<UITouch> m_pWheelTouch;
    uint64_t m_nWheelPause = 0;
};
