#include "ui/framework/UIViewContainer.h"

#include <algorithm>

#include "platform/uikit/UITouch.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIMultiview.h"

UIViewContainer::UIViewContainer(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle,
                                 int totalWidth, int totalHeight)
    : UIView(UIBaseView::SizedFrame(frame, backgroundImage)),
      _backgroundStyle(std::move(backgroundStyle)),
      _backgroundImage(std::move(backgroundImage)) {
    const CGSize size = bounds().size;
    _scrollHorizontal = size.width < totalWidth;
    _scrollVertical = size.height < totalHeight;
    if (_scrollHorizontal) _maxLeft = totalWidth - static_cast<int>(size.width);
    setClipsToBounds(true);
    setOpaque(_backgroundImage ? _backgroundImage->opaque() : false);
}

void UIViewContainer::attachedToMultiview() {
    for (const UIViewPtr& view : subviews()) {
        if (auto* base = dynamic_cast<UIBaseView*>(view.get())) base->attachedToMultiview();
    }
}

void UIViewContainer::detachedFromMultiview() {
    for (const UIViewPtr& view : subviews()) {
        if (auto* base = dynamic_cast<UIBaseView*>(view.get())) base->detachedFromMultiview();
    }
}

void UIViewContainer::drawRect(CGRect rect) {
    UIView::drawRect(rect);
    if (_backgroundImage && _backgroundImage->getNumberOfImages() > 0) {
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(bounds());
    } else if (_backgroundStyle) {
        _backgroundStyle->drawText("", bounds());
    }
}

UIView* UIViewContainer::hitTest(CGPoint point, UIEvent* event) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    const bool scrollable = getScrollable();
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        UIView* sub = it->get();
        UIView* hit = sub->hitTest(sub->convertPointFromView(point, this), event);
        if (hit == nullptr) continue;
        // The background of a page or a tab view inside a scrolling panel moves the panel.
        if (scrollable && (dynamic_cast<UIViewContainer*>(hit) != nullptr || dynamic_cast<UIMultiview*>(hit) != nullptr)) {
            return this;
        }
        return hit;
    }
    return this;
}

void UIViewContainer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (getScrollable()) _scrolling = true;
}

void UIViewContainer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!_scrolling || touches.empty()) return;
    UITouch* touch = *touches.begin();
    // Measured in the superview, since moving the bounds moves this view's own coordinates.
    const double dx = touch->previousLocationInView(superview()).x - touch->locationInView(superview()).x;
    CGRect b = bounds();
    b.origin.x = std::clamp(b.origin.x + dx, static_cast<double>(_minLeft), static_cast<double>(_maxLeft));
    setBounds(b);
    setNeedsDisplay();
}

void UIViewContainer::touchesEnded(const UITouchSet&, UIEvent*) { _scrolling = false; }

void UIViewContainer::touchesCancelled(const UITouchSet&, UIEvent*) { _scrolling = false; }
