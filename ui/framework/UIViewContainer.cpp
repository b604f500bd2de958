// A panel of views with a background strip or style that clips what it holds; content wider than
// the panel scrolls sideways under a finger.
#include "ui/framework/UIViewContainer.h"

#include <algorithm>

#include "platform/uikit/UITouch.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"

namespace {

// The hints of a scrolling panel: large, centred, half-transparent white.
constexpr double kScrollLabelFontSize = 64.0;
// Taken off at the top and the bottom alike, so a hint stands 40 points shorter than its panel.
constexpr double kScrollLabelInset = 20.0;
constexpr double kScrollLabelWidth = 100.0;

// Built on the first call and shared from then on by both hints of all panels. Without a system
// font the style gets an empty family name instead of reading through a null pointer.
UIStylePtr ScrollLabelStyle() {
    static const UIStylePtr style = [] {
        const UIFontPtr font = UIFont::systemFontOfSize(kScrollLabelFontSize);
        return std::make_shared<UIStyle>(font ? font->familyName() : "", 0, static_cast<int>(kScrollLabelFontSize), 1,
                                         0.0f, nullptr, nullptr, UIHelpers::GetColor(UIColor::whiteColor(), 1.0f, 0.5f),
                                         nullptr, nullptr, nullptr, 0, true, false, false, 0);
    }();
    return style;
}

}  // namespace

// The base class is initialised before the members, so SizedFrame still sees the strip that is
// moved into _backgroundImage afterwards. The body has to use the member, since the parameter is
// empty by then.
UIViewContainer::UIViewContainer(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle,
                                 int totalWidth, int totalHeight)
    : UIView(UIBaseView::SizedFrame(frame, backgroundImage)),
      _backgroundStyle(std::move(backgroundStyle)),
      _backgroundImage(std::move(backgroundImage)) {
    const CGSize size = bounds().size;
    _scrollHorizontal = size.width < totalWidth;
    _scrollVertical = size.height < totalHeight;
    // The furthest the bounds may move right: content 500 wide in a panel 320 wide gives 180,
    // which brings the content's right edge to the panel's. Content that fits leaves 0.
    if (_scrollHorizontal) _maxLeft = totalWidth - static_cast<int>(size.width);
    setClipsToBounds(true);
    setOpaque(_backgroundImage ? _backgroundImage->opaque() : false);
}

// The hints are subviews of the superview, not of this panel, so they would stay on screen after
// it is gone.
UIViewContainer::~UIViewContainer() { hideScrollLabels(); }

// The hints become siblings of the panel, because as its own subviews they would be clipped by it
// and slide along with its bounds. Nothing happens without a superview or while hints are already
// up.
void UIViewContainer::showScrollLabels() {
    UIView* parent = superview();
    if (parent == nullptr || _scrollLabelLeft) return;
    const CGRect f = frame();
    const double top = f.origin.y + kScrollLabelInset;
    const double height = f.size.height - 2.0 * kScrollLabelInset;
    _scrollLabelLeft =
        std::make_shared<UILabelControl>(CGRectMake(f.origin.x + kScrollLabelInset, top, kScrollLabelWidth, height),
                                         nullptr, ScrollLabelStyle(), "<<", false, nullptr);
    _scrollLabelRight = std::make_shared<UILabelControl>(
        CGRectMake(f.origin.x + f.size.width - kScrollLabelInset - kScrollLabelWidth, top, kScrollLabelWidth, height),
        nullptr, ScrollLabelStyle(), ">>", false, nullptr);
    parent->addSubview(_scrollLabelLeft);
    parent->addSubview(_scrollLabelRight);
}

// Also runs when no hints were shown, as from the destructor. The reset matters as much as the
// removal: showScrollLabels does nothing while the left pointer is still set.
void UIViewContainer::hideScrollLabels() {
    if (_scrollLabelLeft) _scrollLabelLeft->removeFromSuperview();
    if (_scrollLabelRight) _scrollLabelRight->removeFromSuperview();
    _scrollLabelLeft.reset();
    _scrollLabelRight.reset();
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

// A strip with at least one frame wins, and the style is drawn only without one. Drawing into
// bounds(), whose origin moves with scrolling, keeps the background in place while the content
// slides over it.
void UIViewContainer::drawRect(CGRect rect) {
    UIView::drawRect(rect);
    if (_backgroundImage && _backgroundImage->getNumberOfImages() > 0) {
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(bounds());
    } else if (_backgroundStyle) {
        _backgroundStyle->drawText("", bounds());
    }
}

// Subviews are asked from last to first, so the one drawn on top gets the touch.
UIView* UIViewContainer::hitTest(CGPoint point, UIEvent* event) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    const bool scrollable = getScrollable();
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        UIView* sub = it->get();
        UIView* hit = sub->hitTest(sub->convertPointFromView(point, this), event);
        if (hit == nullptr) continue;
        // The background of a page or a tab view inside a scrolling panel moves the panel.
        if (scrollable &&
            (dynamic_cast<UIViewContainer*>(hit) != nullptr || dynamic_cast<UIMultiview*>(hit) != nullptr)) {
            // Claiming the touch here is what brings it to touchesBegan of this panel. Hits on
            // other kinds of view, such as controls, are returned unchanged.
            return this;
        }
        return hit;
    }
    return this;
}

void UIViewContainer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (!getScrollable()) return;
    _scrolling = true;
    showScrollLabels();
}

void UIViewContainer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!_scrolling || touches.empty()) return;
    UITouch* touch = *touches.begin();
    // Measured in the superview, since moving the bounds moves this view's own coordinates.
    const double dx = touch->previousLocationInView(superview()).x - touch->locationInView(superview()).x;
    CGRect b = bounds();
    // A finger going left from 200 to 180 gives dx 20, so the origin grows and the content follows
    // the finger. With _maxLeft 180, an origin of 170 would become 190 and is held at 180.
    b.origin.x = std::clamp(b.origin.x + dx, static_cast<double>(_minLeft), static_cast<double>(_maxLeft));
    setBounds(b);
    setNeedsDisplay();
}

void UIViewContainer::touchesEnded(const UITouchSet&, UIEvent*) {
    hideScrollLabels();
    _scrolling = false;
}

// A cancelled touch gets no touchesEnded, so the same cleanup is needed here, or the hints and the
// scrolling flag would remain.
void UIViewContainer::touchesCancelled(const UITouchSet&, UIEvent*) {
    hideScrollLabels();
    _scrolling = false;
}
