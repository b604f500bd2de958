// Recognises a quick straight stroke in one of its allowed directions.
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

enum UISwipeGestureRecognizerDirection {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    // The stroke must cover this many points along its direction within the time below,
    // and move less across it than half of that.
    static constexpr double kMinimumDistance = 40.0;
    static constexpr double kMaximumDuration = 0.5;

    using UIGestureRecognizer::UIGestureRecognizer;
    const char* className() const override { return "UISwipeGestureRecognizer"; }

    // A mask of directions; right by default.
    int direction() const { return m_nDirection; }
    void setDirection(int direction) { m_nDirection = direction; }
    // The direction of the recognised stroke (0 before).
    int recognizedDirection() const { return m_nRecognized; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    void evaluate(CGPoint p, double timestamp, bool lifted);

    int m_nDirection = UISwipeGestureRecognizerDirectionRight;
    int m_nRecognized = 0;
    CGPoint m_Start;
    double m_dStart = 0.0;
};
