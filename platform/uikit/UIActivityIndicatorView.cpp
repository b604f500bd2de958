// The spinning busy indicator: shown while animating, hidden when stopped if asked to.
#include "platform/uikit/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIGraphics.h"

// Draws twelve fading spokes around the centre of the bounds and ties the view's visibility to its
// animating flag. It starts hidden to match the initial state of stopped and hiding when stopped;
// starting shows it and asks for a redraw, and stopping hides it only if that setting is still on.
UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(style == UIActivityIndicatorViewStyleWhiteLarge ? CGRectMake(0, 0, 37, 37) : CGRectMake(0, 0, 20, 20)),
      m_Style(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

void UIActivityIndicatorView::startAnimating() {
    m_bAnimating = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    m_bAnimating = false;
    if (m_bHidesWhenStopped) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_bHidesWhenStopped = hides;
    // Takes effect at once on a stopped indicator: passing false makes it visible while still.
    if (!m_bAnimating) setHidden(hides);
}

void UIActivityIndicatorView::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    const CGRect b = bounds();
    const double cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
    const double outer = std::min(b.size.width, b.size.height) / 2.0;
    const double grey = m_Style == UIActivityIndicatorViewStyleGray ? 0.5 : 1.0;
    // The large 37-point size gives a radius of 18.5 and lines about 3.1 wide; at 20 points 10 / 6
    // falls below the minimum, so 2 is used.
    CGContextSetLineWidth(c, std::max(2.0, outer / 6.0));
    CGContextSetLineCap(c, kCGLineCapRound);
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees; sine for x and minus cosine for y put spoke 0 straight up.
        const double angle = i * M_PI / 6.0;
        // Opacity falls from 1.0 at spoke 0 to about 0.21 at spoke 11, so the last spoke stays
        // visible.
        CGContextSetRGBStrokeColor(c, grey, grey, grey, 1.0 - i / 14.0);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, cx + std::sin(angle) * outer * 0.45, cy - std::cos(angle) * outer * 0.45);
        CGContextAddLineToPoint(c, cx + std::sin(angle) * outer * 0.9, cy - std::cos(angle) * outer * 0.9);
        CGContextStrokePath(c);
    }
}
