// A text shown by the skin or the editor: one line in its style, a multi-line text wrapped to the
// label's width that a finger scrolls when it is taller than the label, or a shadow: a frame of a
// strip laid over other views at an opacity.
#include "ui/framework/UILabelControl.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Room kept free beside the wrapped lines.
constexpr int kWrapMargin = 18;

}  // namespace

UILabelControl::UILabelControl(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle,
                               const std::string& text, bool multiLine, UIEditorInterface* editor, std::string viewName)
    : UIBaseControl(frame, std::move(backgroundImage), nullptr, static_cast<const char* const*>(nullptr), 0, editor,
                    std::move(viewName)),
      _multiLine(multiLine),
      _backgroundStyle(std::move(backgroundStyle)),
      m_pLink(std::make_shared<SLink>(SLink{this})) {
    const double lw = _backgroundStyle ? _backgroundStyle->getLineWidth() : 0.0;
    _innerRect = CGRectInset(bounds(), lw, lw);
    setOpaque(false);
    setUserInteractionEnabled(false);
    setText(text);
}

UILabelControl::UILabelControl(CGRect frame, int opacity, UIImageListPtr shadowImage, UIEditorInterface* editor,
                               std::string viewName)
    : UIBaseControl(frame, std::move(shadowImage), nullptr, static_cast<const char* const*>(nullptr), 0, editor,
                    std::move(viewName)),
      _multiLine(false),
      m_pLink(std::make_shared<SLink>(SLink{this})) {
    _innerRect = bounds();
    setOpaque(false);
    setUserInteractionEnabled(false);
    setAlpha(opacity / 100.0);
}

UILabelControl::~UILabelControl() { m_pLink->label = nullptr; }

void UILabelControl::setText(const std::string& text) {
    std::shared_ptr<SLink> link = m_pLink;
    DispatchQueue::main().async([link, text] {
        if (link->label != nullptr) link->label->layoutText(text);
    });
}

void UILabelControl::postRedraw() {
    std::shared_ptr<SLink> link = m_pLink;
    DispatchQueue::main().async([link] {
        if (link->label != nullptr) link->label->setNeedsDisplay();
    });
}

void UILabelControl::layoutText(const std::string& text) {
    const double lw = _backgroundStyle ? _backgroundStyle->getLineWidth() : 0.0;
    const UIFontPtr& font = _backgroundStyle ? _backgroundStyle->getFont() : nullptr;
    _lineHeight = static_cast<int32_t>(std::floor((font ? font->lineHeight() : 0.0) + 2.0));
    _visibleHeight = static_cast<int32_t>(std::floor(_innerRect.size.height));
    _numberOfLinesPerPage = _multiLine && _lineHeight > 0 ? _visibleHeight / _lineHeight : 1;
    if (_multiLine && _backgroundStyle) {
        const int width = static_cast<int>(std::floor(bounds().size.width - 2.0 * lw)) - kWrapMargin;
        _lines = UIHelpers::SeparateTextIntoLines(text, _backgroundStyle->getTextAttributes(), _lineHeight, width);
    } else {
        _lines = {text};
    }
    _totalNumberOfLines = static_cast<int32_t>(_lines.size());
    _totalHeight = _totalNumberOfLines * _lineHeight;
    _canScroll = _multiLine && _innerRect.size.height < _totalHeight;
    _topOffset = 0;
    _firstLine = 0;
    setUserInteractionEnabled(_canScroll);
    setNeedsDisplay();
}

std::string UILabelControl::getText() const { return _lines.empty() ? std::string() : _lines.front(); }

void UILabelControl::setFirstLine(int line) {
    const int last = _lineHeight > 0 ? std::max(0, (_totalHeight - _visibleHeight) / _lineHeight) : 0;
    line = std::clamp(line, 0, last);
    _firstLine = line;
    _topOffset = -line * _lineHeight;
    postRedraw();
}

void UILabelControl::setTopOffset(int offset) {
    offset = _canScroll ? std::clamp(offset, _visibleHeight - _totalHeight, 0) : 0;
    if (offset == _topOffset) return;
    _topOffset = offset;
    _firstLine = _lineHeight > 0 ? -offset / _lineHeight : 0;
    postRedraw();
}

CGRect UILabelControl::textRect() const {
    const CGRect b = bounds();
    // Only a line without a fill of its own moves: a filled label keeps its box where it stands.
    double red = 0, green = 0, blue = 0, alpha = 0;
    const UIColorPtr& fill = _backgroundStyle->getBackColor();
    if (fill && fill->getRed(&red, &green, &blue, &alpha) && alpha > 0) return b;
    const UIFontPtr& font = _backgroundStyle->getFont();
    if (!font) return b;
    // The part of the label that the views around it show.
    CGRect visible = b;
    for (const UIView* v = superview(); v != nullptr; v = v->superview()) {
        if (v->clipsToBounds()) visible = CGRectIntersection(visible, v->convertRect(v->bounds(), this));
    }
    // A line that an edge would cut moves away from that edge, as far as the line's own height
    // asks, to stand whole in the part still shown (or as near to it as the label reaches).
    if (CGRectIsEmpty(visible) || visible.size.height >= b.size.height) return b;
    const double height = std::min(b.size.height, std::max(visible.size.height, font->lineHeight()));
    const bool cutBelow = CGRectGetMaxY(visible) < CGRectGetMaxY(b);
    return CGRectMake(b.origin.x, cutBelow ? CGRectGetMaxY(visible) - height : visible.origin.y, b.size.width, height);
}

void UILabelControl::drawRect(CGRect rect) {
    UIBaseView::drawRect(rect);
    if (!_backgroundStyle) return;
    const CGRect b = bounds();
    if (!_multiLine) {
        _backgroundStyle->drawText(getText(), textRect());
        return;
    }
    _backgroundStyle->drawText("", b);
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    const double lw = _backgroundStyle->getLineWidth();
    CGContextSaveGState(c);
    CGContextClipToRect(c, _innerRect);
    for (int i = _firstLine; i < _totalNumberOfLines && i <= _firstLine + _numberOfLinesPerPage; ++i) {
        const CGRect line =
            CGRectMake(b.origin.x + lw, _topOffset + i * _lineHeight, b.size.width - 2.0 * lw, _lineHeight);
        _backgroundStyle->drawText(_lines[static_cast<size_t>(i)], line, true);
    }
    CGContextRestoreGState(c);
}

UIView* UILabelControl::hitTest(CGPoint point, UIEvent* event) {
    if (!_multiLine) return nullptr;
    return UIBaseControl::hitTest(point, event);
}

void UILabelControl::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (!_canScroll || touches.empty()) return;
    _initialTouchPoint = _lastTouchPoint = touches.anyObject()->locationInView(this);
    _initialTopOffset = _topOffset;
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    stopAnimation();
}

void UILabelControl::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!_canScroll || touches.empty()) return;
    _lastTouchPoint = touches.anyObject()->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    setTopOffset(static_cast<int>(std::floor(_lastTouchPoint.y + _initialTopOffset - _initialTouchPoint.y)));
}

// The text stays where the finger left it: a label has no fling.
void UILabelControl::touchesEnded(const UITouchSet&, UIEvent*) {}

void UILabelControl::touchesCancelled(const UITouchSet&, UIEvent*) {}
