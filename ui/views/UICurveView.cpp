// A curve-shape parameter (an envelope segment's shape, an oscillator or velocity curve) drawn as
// the segment the engine makes of it and edited by vertical dragging in 128 steps; a tap opens the
// control menu.
#include "ui/views/UICurveView.h"

#include "platform/uikit/MediaClock.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIShapeCurve.h"

// The control value selects a shape from the shared envelope tables, and drawRect samples that
// shape into _renderBuffer on each draw. A touch opens an edit and fixes its origin and start
// value; each move turns the distance from there into one of 128 steps, stores it and tells the
// controller. Ending the touch hands its duration and end points to UIValueDrag::EndTouch, while a
// cancelled touch cancels the edit. _controlChangeType is 2 while a touch is being followed and 0
// otherwise.
UICurveView::UICurveView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                         UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                         bool analogEnvelope, bool reverseDisplay)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _analogEnvelope(analogEnvelope),
      _reverseDisplay(reverseDisplay) {
    setOpaque(false);
}

void UICurveView::drawRect(CGRect rect) {
    if (_backgroundImage) drawBackgroundFrame(rect, _backgroundImage->getSelectedIndex());
    if (!_backgroundStyle) return;
    const CGRect b = bounds();
    const double inset = 2.0 * _backgroundStyle->getLineWidth();
    // A line width of 1 and a view 104 wide give an inset of 2 and n = 100. The loop below
    // includes n itself, so n = 127 fills all 128 pairs of the buffer.
    const int n = static_cast<int>(b.size.width - 2.0 * inset);
    // The buffer holds 128 columns: a wider view (no skin has one) shows its background only.
    if (n < 0 || n > 127) {
        _backgroundStyle->drawGraph(nullptr, b, 0.0f, 1.0f, 0.0f, "");
        return;
    }
    float e = _controlValue;
    // This affects the drawing alone: a value of 0.5 is drawn with shape 0.325 while _controlValue
    // stays 0.5.
    if (_analogEnvelope) e = 0.24999999f * e + 0.2f;
    const float(*curves)[1025] = CDSPDisplayHelpers::GetTables().EnvelopeCurves2;
    for (int i = 0; i <= n; ++i) {
        // Dividing by n + 1 keeps x below 1: the last of 128 columns lies at 127/128.
        const float x = static_cast<float>(i) / static_cast<float>(n + 1);
        float y = UIShapeCurve::Value(curves, e, x);
        if (_reverseDisplay) y = 1.0f - y;
        _renderBuffer[2 * i] = _renderBuffer[2 * i + 1] = y;
    }
    _backgroundStyle->drawGraph(_renderBuffer, b, 0.0f, 1.0f, 0.0f, "");
}

float UICurveView::valueForPosition(CGPoint point) const {
    const CGRect b = bounds();
    // The shared drag raises the value as the finger goes up: a normal curve rises downwards.
    CGPoint p = point;
    // Mirrors the finger about the touch's origin: with the origin at 50, a finger at 60 counts as
    // 40.
    if (!_reverseDisplay) p.y = 2.0 * _touchOrigin.y - point.y;
    const float v =
        UIValueDrag::ValueForPosition(_lastValue, _touchOrigin, p, static_cast<float>(b.origin.x + b.size.width / 2),
                                      static_cast<float>(b.size.width), _scaleFactor);
    // Truncates instead of rounding: 0.5 gives 63.5, then step 63 and the value 63/127, about
    // 0.496.
    int k = static_cast<int>(127.0f * v);
    k = k < 0 ? 0 : (k > 127 ? 127 : k);
    return static_cast<float>(k) / 127.0f;
}

void UICurveView::positionChanged(CGPoint point) {
    const float v = valueForPosition(point);
    // Movement within one step reports nothing. A stored value that is not a multiple of 1/127
    // differs from every step, so the first move replaces it.
    if (v == _controlValue) return;
    setControlValue(v);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UICurveView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _lastTouchPoint = _initialTouchPoint = _touchOrigin = touch->locationInView(this);
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    // _lastValue and _touchOrigin keep these values for the whole touch, as valueForPosition
    // measures from them.
    _lastValue = _initialValue = _controlValue;
    _controlChangeType = 2;
    beginEdit();
}

void UICurveView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr || _controlChangeType != 2) return;
    _lastTouchPoint = touch->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    positionChanged(_lastTouchPoint);
}

void UICurveView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (_controlChangeType != 2) return;
    UITouch* touch = touches.anyObject();
    // Without a touch in the set, the last point seen stands in for the end.
    const CGPoint end = touch != nullptr ? touch->locationInView(this) : _lastTouchPoint;
    UIValueDrag::EndTouch(*this, CACurrentMediaTime() - _initialTouchTime, _initialTouchPoint, end, true,
                          _initialValue);
    _controlChangeType = 0;
    setNeedsDisplay();
}

void UICurveView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    // Only a touch that opened an edit may cancel one.
    if (_controlChangeType == 2) cancelEdit();
    _controlChangeType = 0;
    setNeedsDisplay();
}
