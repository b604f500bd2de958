// The linear fader of one parameter: a background, a handle that travels along it, and the knob's
// gestures, modulation display and live value laid out along a line.
#include "ui/framework/UISliderControl.h"

#include <algorithm>
#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"

namespace {

// A missing handle counts as zero size, so the travel then covers the full length of the frame.
CGSize HandleSize(const UIImageListPtr& handle) {
    return handle ? CGSizeMake(handle->getImageWidth(), handle->getImageHeight()) : CGSizeMake(0, 0);
}

float Scale(float scaleFactor, CGRect view, int type) {
    // A positive factor is a distance in points: 200 gives 0.005 of the range per point. Otherwise
    // the view's own length along the slider is used, and an empty view gives 0 instead of
    // dividing by zero.
    if (scaleFactor > 0.0f) return 1.0f / scaleFactor;
    const double extent = type == UISliderControl::kHorizontal ? view.size.width : view.size.height;
    return extent > 0 ? static_cast<float>(1.0 / extent) : 0.0f;
}

}  // namespace

UISliderControl::UISliderControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                 UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor,
                                 UIImageListPtr handleImage, int sliderType)
    // The view keeps the rectangle it is given, the handle travelling inside it: neighbouring
    // sliders' touch areas stay apart as their frames are.
    : UIModulationTargetControl(frame, CGRectMake(0, 0, frame.size.width, frame.size.height),
                                std::move(backgroundImage), group, tag, editor, std::move(viewName), quantized,
                                Scale(scaleFactor, frame, sliderType), 0.4f),
      _handleImage(std::move(handleImage)),
      _sliderType(sliderType) {
    // Runs last because it reads the handle image, the slider type and the control value.
    calculateHandlePosition();
}

// Picks the direction from the frame's shape: wider than high is horizontal, and a square frame is
// vertical.
UISliderControl::UISliderControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                 UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor,
                                 UIImageListPtr handleImage)
    : UISliderControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), quantized,
                      scaleFactor, std::move(handleImage),
                      frame.size.width > frame.size.height ? kHorizontal : kVertical) {}

// The value is clamped before it is stored because calculateHandlePosition uses _controlValue as
// it stands; a value out of range would put the handle outside the frame.
void UISliderControl::setControlValue(float value) { UIBaseControl::setControlValue(UIValueDrag::Clamp(value)); }

// Places the handle's top left corner, cut to whole points. Its travel is the frame length less
// the handle length, so the handle stays inside at both ends. Across the slider it sits at the
// frame's origin.
void UISliderControl::calculateHandlePosition() {
    const CGSize h = HandleSize(_handleImage);
    const CGRect f = _frameRect;
    const double v = _controlValue;
    double x = f.origin.x, y = f.origin.y;
    if (_sliderType == kHorizontal) {
        x = std::trunc(f.origin.x + v * (f.size.width - h.width));
    } else {
        // The y axis points down, so value 0 is at the bottom. In a frame 200 high with a handle
        // of 20, value 0.25 gives 180 - 45 = 135.
        y = std::trunc((f.origin.y + f.size.height - h.height) - v * (f.size.height - h.height));
    }
    _handleRect = CGRectMake(x, y, h.width, h.height);
}

// Gives the handle's centre along the slider, where calculateHandlePosition gives its corner. In
// the same frame of 200 with a handle of 20, value 0.25 runs from 190 towards 10 and gives 145,
// which is 135 plus half the handle.
float UISliderControl::calculatePositionForValue(float value) const {
    const float v = UIValueDrag::Clamp(value);
    const CGRect b = bounds();
    const CGSize h = HandleSize(_handleImage);
    if (_sliderType == kHorizontal) {
        const double from = b.origin.x + h.width / 2, to = b.origin.x + b.size.width - h.width / 2;
        return static_cast<float>(from + v * (to - from));
    }
    const double from = b.origin.y + b.size.height - h.height / 2, to = b.origin.y + h.height / 2;
    return static_cast<float>(from + v * (to - from));
}

// Both results describe the horizontal extent of the frame, whatever the slider's direction.
void UISliderControl::dragAxis(float& centreX, float& width) const {
    centreX = static_cast<float>(_frameRect.origin.x + _frameRect.size.width / 2);
    width = static_cast<float>(_frameRect.size.width);
}

bool UISliderControl::setLiveValue(bool hasValue, float m) {
    // Kept in half points, with -1 for no live value. Positions 145.1 and 145.4 both store 290, so
    // the result is true only when the dot would move by at least one such step or appears or
    // goes. drawRect halves the number again.
    const int pos = hasValue ? static_cast<int>(2.0f * calculatePositionForValue(m)) : -1;
    if (pos == _realtimePos) return false;
    _realtimePos = pos;
    return true;
}

void UISliderControl::drawTrack(CGSize handle) {
    // A slider without a background picture shows the groove its handle runs in, from the
    // handle's centre at one end to its centre at the other.
    constexpr double kWidth = 4;
    const CGRect f = _frameRect;
    // The ends lie half a handle inside the frame: 200 points with a handle of 20 give a groove of
    // 180 starting at 10. The max keeps the length at 0 when the handle is longer than the frame.
    const CGRect groove = _sliderType == kHorizontal
                              ? CGRectMake(f.origin.x + handle.width / 2, CGRectGetMidY(f) - kWidth / 2,
                                           std::max(0.0, f.size.width - handle.width), kWidth)
                              : CGRectMake(CGRectGetMidX(f) - kWidth / 2, f.origin.y + handle.height / 2, kWidth,
                                           std::max(0.0, f.size.height - handle.height));
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetShouldAntialias(c, true);
    UIHelpers::drawRectangle(groove, 2, UIColor::colorWithWhite(0.0, 0.55), UIColor::colorWithWhite(1.0, 0.25), 1);
    CGContextSetShouldAntialias(c, false);
}

// Paints from back to front: background or groove, handle, state frames, modulation bar, live dot.
// The later parts lie over the handle, so their order matters.
void UISliderControl::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    const CGRect b = bounds();
    const CGSize h = HandleSize(_handleImage);
    if (_backgroundImage) {
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(_frameRect);
    } else {
        drawTrack(h);
    }
    if (_handleImage) {
        // Setting a value does not move the handle rectangle, so it is brought up to date here,
        // before the handle and the controller mark use it.
        calculateHandlePosition();
        if (UIImagePtr image = _handleImage->getSelectedImage()) {
            image->drawInRect(_handleRect);
            if (_controlChangeType == kValueDrag || _controlChangeType == kAmountDrag) {
                // While a value or amount is dragged, a half-transparent copy of twice the size is
                // laid over the handle. Moving it back by half a handle keeps the centre: a handle
                // of 20 at 135 gets a copy of 40 at 125, both centred on 145.
                image->drawInRect(CGRectMake(std::trunc(_handleRect.origin.x - h.width / 2),
                                             std::trunc(_handleRect.origin.y - h.height / 2), std::trunc(2 * h.width),
                                             std::trunc(2 * h.height)),
                                  kCGBlendModeNormal, 0.5);
            }
        }
    }
    CGContextSetShouldAntialias(c, true);
    // The drag highlight takes the place of both the modulation frame and the controller mark.
    if (_controlState & kStateDragHover) {
        UIHelpers::drawRectangle(_frameRect, _roundRectRadius, _highlightColor, UIColor::lightGrayColor(), 2);
    } else {
        if (hasModulations()) {
            UIHelpers::drawRectangle(_frameRect, _roundRectRadius, _highlightColor2, _highlightColor2, 2);
        } else {
            // Without modulations the last live position is dropped, so the dot test further down
            // does not draw a stale one.
            _realtimePos = -1;
        }
        if (hasControllerMapping())
            UIValueDrag::DrawControllerMark(CGRectInset(_handleRect, 2, 2), _midiCCColor, false);
    }
    if (modulatedParameter() != nullptr && _modulationSource > 0) {
        float from = 0.0f, to = 0.0f;
        modulationRange(from, to);
        // The bar is measured between the handle's centres at the two ends, so its edges line up
        // with the handle positions of a vertical slider.
        const float top = static_cast<float>(_frameRect.origin.y + h.height / 2);
        const float bottom = static_cast<float>(_frameRect.origin.y + _frameRect.size.height - h.height / 2);
        const float span = bottom - top;
        const bool wide = _controlChangeType == kAmountDrag;
        const double left = std::trunc(wide ? b.origin.x : _frameRect.origin.x);
        const double width = wide ? 2 * _ringSize : _ringSize;
        // The higher value gives the upper edge, as y grows downwards. With a frame of 200 and a
        // handle of 20, the range 0.25 to 0.75 runs from 190 - 135 = 55 to 190 - 45 = 145.
        const double y0 = bottom - span * to, y1 = bottom - span * from;
        CGContextSetFillColorWithColor(c, _modulationColor->CGColor());
        CGContextFillRect(c, CGRectMake(left, y0, width, y1 - y0));
    }
    if (_realtimePos >= 0) {
        const double q = _realtimePointSize;
        // Turns half points back into points and steps back by the dot's radius to centre it:
        // position 290 with radius 3 starts at 142. Across the slider the dot sits one point in
        // from the edge.
        const double along = _realtimePos / 2.0 - q;
        const CGRect dot = _sliderType == kHorizontal ? CGRectMake(along, b.origin.y + 1, 2 * q, 2 * q)
                                                      : CGRectMake(b.origin.x + 1, along, 2 * q, 2 * q);
        UIValueDrag::DrawDot(dot, _modulatorFillColor, _modulatorFrameColor);
    }
    CGContextSetShouldAntialias(c, false);
}
