// Recognises one or more quick taps in place: each touch must lift within the tap time and
// stay within the allowed movement, and the next tap must follow within the same time.
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    // A finger held longer than this is no tap; the next tap of a multiple tap must come
    // within the same time.
    static constexpr double kMaximumTapDuration = 0.3;
    // Movement in points beyond which the touch is no tap.
    static constexpr double kAllowableMovement = 10.0;

    using UIGestureRecognizer::UIGestureRecognizer;
    const char* className() const override { return "UITapGestureRecognizer"; }

    int numberOfTapsRequired() const { return m_nTapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_nTapsRequired = taps < 1 ? 1 : taps; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    int m_nTapsRequired = 1;
    int m_nTaps = 0;
    CGPoint m_Start;
};
