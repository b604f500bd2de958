// What every view of the editor has in common: an optional background strip, the editor controller,
// a registration under a view name, a share in the controller's animation tick, the tab container's
// page notifications and the tooltip and MIDI hooks.
#include "ui/framework/UIBaseView.h"

#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "ui/framework/UIEditorInterface.h"

// Sizes a view from its strip, lists it by name and manages its place in the controller's
// animation tick. Create finishes what the constructor cannot: once a shared pointer owns the
// view, it registers the name and lists a running animation again. _isAnimating keeps the starts
// and stops paired.
CGRect UIBaseView::SizedFrame(CGRect frame, const UIImageListPtr& strip) {
    if (strip) {
        if (frame.size.width == 0) frame.size.width = strip->getImageWidth();
        if (frame.size.height == 0) frame.size.height = strip->getImageHeight();
    }
    frame.size.width = std::trunc(frame.size.width);
    frame.size.height = std::trunc(frame.size.height);
    return frame;
}

// The base class is initialised before the members, so SizedFrame still sees the strip that
// _backgroundImage then takes over by move.
UIBaseView::UIBaseView(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor, std::string viewName)
    : UIControl(SizedFrame(frame, backgroundImage)),
      _backgroundImage(std::move(backgroundImage)),
      _controller(editor),
      m_strViewName(std::move(viewName)) {
    setOpaque(false);
}

// shared_from_this throws while no shared pointer owns the view, which is why this cannot run in
// the constructor.
void UIBaseView::registerViewName() {
    if (_controller != nullptr && !m_strViewName.empty()) _controller->addView(shared_from_this(), m_strViewName);
}

void UIBaseView::relistAnimation() {
    if (!_isAnimating || _controller == nullptr) return;
    // Removing first avoids a second entry for the same view.
    _controller->removeAnimatedControl(this);
    _controller->addAnimatedControl(this);
}

void UIBaseView::startAnimation() {
    if (_isAnimating) return;
    _firstAnimationTime = _lastAnimationTime = CACurrentMediaTime();
    _isAnimating = true;
    if (_controller != nullptr) _controller->addAnimatedControl(this);
}

void UIBaseView::stopAnimation() {
    if (!_isAnimating) return;
    if (_controller != nullptr) _controller->removeAnimatedControl(this);
    _isAnimating = false;
}

void UIBaseView::StopAnimationsIn(UIView& view) {
    if (auto* base = dynamic_cast<UIBaseView*>(&view)) base->stopAnimation();
    // The walk goes on below views that are not a UIBaseView, so an animated view inside a plain
    // container is stopped too.
    for (const UIViewPtr& child : view.subviews()) StopAnimationsIn(*child);
}

void UIBaseView::drawRect(CGRect rect) {
    UIControl::drawRect(rect);
    if (!_backgroundImage) return;
    // The image is scaled to the whole bounds, not to the rectangle being redrawn.
    if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(bounds());
}

void UIBaseView::getTooltipName(char* name, char* value) {
    if (name != nullptr) name[0] = '\0';
    if (value != nullptr) value[0] = '\0';
}

bool UIBaseView::processMidiMessage(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, float) { return false; }
