// The spinning busy indicator: shown while animating, hidden when stopped if asked to.
#pragma once

#include "platform/uikit/UIView.h"

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
public:
    // initWithActivityIndicatorStyle: 37 by 37 points for the large style, 20 by 20 otherwise;
    // stopped, and hidden while stopped.
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);
    const char* className() const override { return "UIActivityIndicatorView"; }

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_Style; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_bAnimating; }
    bool hidesWhenStopped() const { return m_bHidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    // Twelve spokes, the brightest at the top.
    void drawRect(CGRect rect) override;

private:
    UIActivityIndicatorViewStyle m_Style;
    bool m_bAnimating = false;
    bool m_bHidesWhenStopped = true;
};
