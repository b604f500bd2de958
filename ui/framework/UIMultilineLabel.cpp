// A fixed list of text lines in a framed box that a finger scrolls up and down, with a flick that
// keeps it moving and slowing down for up to five seconds.
#include "ui/framework/UIMultilineLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"

namespace {

// A gesture this long or longer is a drag, not a flick.
constexpr double kFlickGestureSeconds = 1.0;
// A flick that would stop sooner than this does not continue.
constexpr float kShortestFlickSeconds = 1.0f;

}  // namespace

UIMultilineLabel::UIMultilineLabel(CGRect frame, UIImageListPtr backgroundImage, const char* controlId,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                                   std::vector<std::string> lines, int lineHeight)
    : UIBaseControl(frame, std::move(backgroundImage), nullptr, controlId, editor, std::move(viewName)),
      _lines(std::move(lines)),
      _backgroundStyle(std::move(backgroundStyle)),
      _lineHeight(lineHeight) {
    const double lw = _backgroundStyle ? _backgroundStyle->getLineWidth() : 0.0;
    _innerRect = CGRectInset(bounds(), lw, lw);
    _visibleHeight = static_cast<int32_t>(std::trunc(_innerRect.size.height));
    _totalHeight = static_cast<int32_t>(_lines.size()) * _lineHeight;
    _canScroll = _visibleHeight < _totalHeight;
    setOpaque(false);
}

void UIMultilineLabel::setTopOffset(int offset) {
    const int lowest = _canScroll ? _visibleHeight - _totalHeight : 0;
    offset = std::clamp(offset, lowest, 0);
    if (offset == _topOffset) return;
    _topOffset = offset;
    setNeedsDisplay();
}

void UIMultilineLabel::drawRect(CGRect) {
    const CGRect b = bounds();
    if (m_pOwnImage) {
        if (UIImagePtr image = m_pOwnImage->getSelectedImage()) image->drawInRect(b);
    }
    if (!_backgroundStyle) return;
    const double lw = _backgroundStyle->getLineWidth();
    _backgroundStyle->drawText("", b);
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    // A line half out of the box stops at its frame.
    CGContextSaveGState(c);
    CGContextClipToRect(c, _innerRect);
    for (size_t i = 0; i < _lines.size(); ++i) {
        const CGRect line =
            CGRectMake(std::trunc(lw), std::trunc(lw) + static_cast<double>(i) * _lineHeight + _topOffset,
                       std::trunc(b.size.width - 2.0 * lw), _lineHeight);
        if (CGRectIntersectsRect(line, _innerRect)) _backgroundStyle->drawText(_lines[i], line, true);
    }
    CGContextRestoreGState(c);
}

void UIMultilineLabel::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    // A new gesture measures its own speed: nothing of an earlier one is kept.
    _initialTouchPoint = _lastTouchPoint = touches.anyObject()->locationInView(this);
    _initialTopOffset = _topOffset;
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    stopAnimation();
}

void UIMultilineLabel::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    _lastTouchPoint = touches.anyObject()->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    if (_canScroll)
        setTopOffset(static_cast<int>(std::trunc(_lastTouchPoint.y + _initialTopOffset - _initialTouchPoint.y)));
}

void UIMultilineLabel::touchesEnded(const UITouchSet&, UIEvent*) {
    if (!_canScroll) return;
    const double moving = _lastTouchTime - _initialTouchTime;
    // A touch that never moved has no speed.
    _animationSpeed = moving > 0.0 ? static_cast<float>((_lastTouchPoint.y - _initialTouchPoint.y) / moving) : 0.0f;
    if (CACurrentMediaTime() - _initialTouchTime >= kFlickGestureSeconds || _lineHeight <= 0) return;
    _animationDeceleration =
        _animationSpeed > 0.0f ? -static_cast<float>(_lineHeight) : static_cast<float>(_lineHeight);
    _initialTopOffset = _topOffset;
    _animationDuration = std::min(kMaximumFlickSeconds, -_animationSpeed / _animationDeceleration);
    if (_animationDuration >= kShortestFlickSeconds) startAnimation();
}

bool UIMultilineLabel::animate() {
    const double now = CACurrentMediaTime();
    if (now - _firstAnimationTime >= _animationDuration) {
        _isAnimating = false;
        return false;
    }
    const double dt = now - _lastAnimationTime;
    _initialTopOffset = static_cast<int32_t>(std::trunc(_initialTopOffset + _animationSpeed * dt));
    _animationSpeed += static_cast<float>(_animationDeceleration * dt);
    _lastAnimationTime = now;
    setTopOffset(_initialTopOffset);
    return true;
}
