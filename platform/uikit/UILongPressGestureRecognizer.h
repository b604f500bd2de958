// Recognises a finger held still for a minimum time: it begins at the clock step that crosses
// that time, reports moves as changes and ends when the finger lifts.
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    const char* className() const override { return "UILongPressGestureRecognizer"; }

    double minimumPressDuration() const { return m_dMinimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_dMinimumPressDuration = seconds < 0.0 ? 0.0 : seconds; }
    // Points the finger may move before the press begins.
    double allowableMovement() const { return m_dAllowableMovement; }
    void setAllowableMovement(double points) { m_dAllowableMovement = points; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    double m_dMinimumPressDuration = 0.5;
    double m_dAllowableMovement = 10.0;
    CGPoint m_Start;
};
