// The rotary knob of one parameter: a filmstrip frame for the value, the selected source's
// modulation as an arc from 130 degrees (value 0) over the top to 50 degrees (value 1), the last
// played voice's modulated value as a dot on the rim.
#include "ui/framework/UIKnobControl.h"

#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIValueDrag.h"

namespace {

// Core Graphics and the math library take radians, while the knob keeps its angles in whole
// degrees.
constexpr double kRadiansPerDegree = 3.14159265 / 180.0;

}  // namespace

// The view gets twice the knob's frame and the knob itself is drawn in the inner frame. The points
// of drag are inverted into value per point: 200 points for the whole range become 0.005. A scale
// factor of zero or less gives 0 instead of a division by zero.
UIKnobControl::UIKnobControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor)
    : UIModulationTargetControl(UIValueDrag::DoubledFrame(frame), UIValueDrag::InnerFrame(frame),
                                std::move(backgroundImage), group, tag, editor, std::move(viewName), quantized,
                                scaleFactor > 0.0f ? 1.0f / scaleFactor : 0.0f, 0.5f) {
    _imageIndex = UIValueDrag::FrameIndex(_controlValue, _backgroundImage ? _backgroundImage->getNumberOfImages() : 0);
}

// The value is stored before the frame test, so a small change is kept even when it picks the same
// picture. With several tags the slot of the current parameter is kept in step with the shown
// value.
void UIKnobControl::setControlValue(float value) {
    value = UIValueDrag::Clamp(value);
    if (value == _controlValue) return;
    _controlValue = value;
    if (_numberOfTags >= 2) _controlValues[_currentParameterIndex] = value;
    const int index = UIValueDrag::FrameIndex(value, _backgroundImage ? _backgroundImage->getNumberOfImages() : 0);
    if (index == _imageIndex) return;
    _imageIndex = index;
    setNeedsDisplay();
}

// The bounds are those of the doubled view, so the width handed out is twice the knob's.
void UIKnobControl::dragAxis(float& centreX, float& width) const {
    const CGRect b = bounds();
    centreX = static_cast<float>(b.origin.x + b.size.width / 2);
    width = static_cast<float>(b.size.width);
}

bool UIKnobControl::setLiveValue(bool hasValue, float m) {
    const int angle = hasValue ? (_startAngle + static_cast<int>(m * static_cast<float>(_sweepAngle))) % 360 : -1;
    if (angle == _realtimeAngle) return false;
    _realtimeAngle = angle;
    return true;
}

void UIKnobControl::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    const CGRect b = bounds();
    const bool dragging = _controlChangeType == kValueDrag || _controlChangeType == kAmountDrag;
    CGContextSetShouldAntialias(c, false);
    if (_backgroundImage) {
        // The frame is chosen on the list just before it is fetched, so the picture does not
        // depend on the index the list held before.
        _backgroundImage->setSelectedIndex(_imageIndex);
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) {
            image->drawInRect(_frameRect);
            // During a drag the same picture is laid over the whole doubled view at half opacity,
            // on top of the knob at its normal size.
            if (dragging) image->drawInRect(b, kCGBlendModeNormal, 0.5);
        }
    }
    CGContextSetShouldAntialias(c, true);
    if (_controlState & kStateDragHover) {
        const CGRect ring = CGRectInset(_frameRect, 2, 2);
        CGContextSetLineWidth(c, 4);
        CGContextSetFillColorWithColor(c, _highlightColor->CGColor());
        CGContextSetStrokeColorWithColor(c, UIColor::lightGrayColor()->CGColor());
        CGContextFillEllipseInRect(c, ring);
        CGContextStrokeEllipseInRect(c, ring);
    } else {
        if (hasModulations()) {
            CGContextSetFillColorWithColor(c, _highlightColor2->CGColor());
            CGContextFillEllipseInRect(c, _frameRect);
        } else {
            // Without modulations a dot left from earlier must go, so the angle is reset before
            // the dot is drawn below.
            _realtimeAngle = -1;
        }
        if (hasControllerMapping()) UIValueDrag::DrawControllerMark(CGRectInset(_frameRect, 2, 2), _midiCCColor, true);
    }
    if (modulatedParameter() != nullptr && _modulationSource > 0) {
        // At rest the arc follows the knob; during a change it moves out to the enlarged picture,
        // and it doubles its width while the amount is dragged.
        const CGRect ring = _controlChangeType == kIdle ? _frameRect : b;
        const int width = _controlChangeType == kAmountDrag ? 2 * _ringSize : _ringSize;
        float from = 0.0f, to = 0.0f;
        modulationRange(from, to);
        // These angles are not reduced to 360, so an arc over the right side keeps its end above
        // its start: a range of 0.25 to 1 runs from 200 to 410 degrees.
        const double start =
            (_startAngle + static_cast<int>(from * static_cast<float>(_sweepAngle))) * kRadiansPerDegree;
        const double end = (_startAngle + static_cast<int>(to * static_cast<float>(_sweepAngle))) * kRadiansPerDegree;
        // The stroke lies half its width to each side of the radius, so its outer edge stays one
        // point inside the ring. A ring 60 wide with a stroke of 4 gives 27, and an outer edge at
        // 29 of 30.
        const double r = (ring.size.width - width) / 2 - 1;
        const double cx = CGRectGetMidX(ring), cy = CGRectGetMidY(ring);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, cx + r * std::cos(start), cy + r * std::sin(start));
        CGContextAddArc(c, cx, cy, r, start, end, 0);
        CGContextSetLineWidth(c, width);
        CGContextSetStrokeColorWithColor(c, _modulationColor->CGColor());
        CGContextStrokePath(c);
    }
    if (_realtimeAngle >= 0) {
        // The dot's centre is drawn in by its own radius so that it touches the rim from inside: a
        // knob 60 wide and a dot radius of 3 put it 27 from the middle. It keeps to the knob's
        // normal size during a drag too.
        const double radius = _frameRect.size.width / 2;
        const double q = _realtimePointSize;
        const double theta = _realtimeAngle * kRadiansPerDegree;
        const double x = _frameRect.origin.x + radius + (radius - q) * std::cos(theta);
        const double y = _frameRect.origin.y + radius + (radius - q) * std::sin(theta);
        UIValueDrag::DrawDot(CGRectMake(x - q, y - q, 2 * q, 2 * q), _modulatorFillColor, _modulatorFrameColor);
    }
    CGContextSetShouldAntialias(c, false);
}
