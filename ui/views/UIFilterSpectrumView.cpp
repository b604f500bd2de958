// A voice filter's response with one handle, cutoff sideways and resonance up and down, which a
// touch anywhere in the view drags.
#include "ui/views/UIFilterSpectrumView.h"

#include "ui/views/CDSPDisplayHelpers.h"

bool UIFilterSpectrumView::render(float* out, int columns) const {
    // The filter type is a stepped parameter: its value is its step number.
    return CDSPDisplayHelpers::RenderFilterResponse(out, columns, tagValue(0), tagValue(1), tagValue(3),
                                                    static_cast<int>(tagValue(2)), tagValue(4) != 0.0f ? 1 : 0);
}

void UIFilterSpectrumView::handleTags(int i, int& x, int& y) const {
    x = i == 0 ? 0 : -1;
    y = i == 0 ? 1 : -1;
}

void UIFilterSpectrumView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    beginHandle(0, touch->locationInView(this));
    // The handle is never drawn as the current one.
    _currentPointIndex = -1;
    _touching = true;
}

void UIFilterSpectrumView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr || !_touching) return;
    positionChanged(touch->locationInView(this));
}

void UIFilterSpectrumView::touchesEnded(const UITouchSet&, UIEvent*) {
    if (!_touching) return;
    _touching = false;
    endEdit();
    setNeedsDisplay();
}

void UIFilterSpectrumView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    if (!_touching) return;
    _touching = false;
    cancelEdit();
    setNeedsDisplay();
}
