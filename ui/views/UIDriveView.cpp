// The drive's transfer curve: a lead-in, four equal segments and a tail, with a handle on each
// level point and in the middle of each segment for its shape, dragged up or down.
#include "ui/views/UIDriveView.h"

#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIShapeCurve.h"

namespace {

// drawRect sets the number of columns, has calculateDataAndPoints turn the tag values into six
// joined sections, and draws the curve and its handles from the result. The handles come out in a
// fixed order, levels at even indexes and shapes at odd ones, and touchesBegan relies on that
// order to find the tag behind the handle it hits. touchesMoved then sets that one tag from the
// drag, and the next draw rebuilds the curve and the touch rectangles.
constexpr float kEdgeLength = 8.0f / 127.0f;  // the flat lead-in and tail

}  // namespace

UIDriveView::UIDriveView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                         int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
                         UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr axisColor,
                         UIColorPtr pointBackColor, UIColorPtr pointFrameColor)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _axisColor(std::move(axisColor)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)),
      _lineColor(std::move(lineColor)),
      _lineColor2(std::move(lineColor2)),
      _pointBackColor(UIHelpers::GetColor(pointBackColor, 0.75f, 0.5f)),
      _pointFrameColor(UIHelpers::GetColor(pointFrameColor, 0.75f, 0.5f)) {
    setOpaque(false);
}

void UIDriveView::addPoint(int column, int type) {
    // The six sections make nine handles, well within the limit.
    if (_nPoints >= kMaxPoints) return;
    _pointIndexes[_nPoints] = column;
    _pointTypes[_nPoints] = type;
    ++_nPoints;
}

// _dataSize must be set first, as drawRect does: at its initial 0 the handles get their columns
// but no curve is written.
void UIDriveView::calculateDataAndPoints(double width) {
    // The lengths the parameters hold are not drawn: the engine's curve has four equal segments.
    TEnvelopeSection* s = _envelopeSections;
    s[0].values[0] = kEdgeLength;
    s[0].values[2] = 0.5f;
    // Equal start and end levels make the lead-in flat whatever its shape value.
    s[0].values[1] = s[0].values[3] = tagValue(0);
    for (int i = 1; i <= 4; ++i) {
        s[i].values[0] = 0.25f;
        // Segment i has its end level at tag position 3i - 1 and its shape at 3i: 2 and 3 for the
        // first segment, 11 and 12 for the fourth. touchesBegan uses the same positions.
        s[i].values[1] = tagValue(3 * i - 1);
        s[i].values[2] = tagValue(3 * i);
    }
    s[5].values[0] = kEdgeLength;
    s[5].values[2] = 0.5f;
    // Each section starts at the level where the one before it ends, so the curve has no jumps.
    // The tail's end level is copied from its start, which this loop has to set first.
    for (int i = 1; i < _numberOfSegments; ++i) s[i].values[3] = s[i - 1].values[1];
    s[5].values[1] = s[5].values[3];

    const float(*curves)[1025] = CDSPDisplayHelpers::GetTables().EnvelopeCurves2;
    // A view 454 wide has 450 columns, so u is 400: the lead-in takes about 25 columns and each
    // segment 100, which puts the level handles at columns 25, 125, 225, 325 and 425.
    const float u = static_cast<float>(width - 2.0 * _lineWidth) / 1.125f;
    _nPoints = 0;
    float pos = 0.0f;
    for (int i = 0; i < _numberOfSegments; ++i) {
        TEnvelopeSection& section = s[i];
        const float length = u * section.values[0];
        section.scaledLength = length;
        // The position is summed as a float and truncated only here, so each section begins at the
        // column where the last one stopped, without gaps or overlaps.
        const int a = static_cast<int>(pos), b = static_cast<int>(pos + length);
        if (i >= 1) addPoint(a, 0);
        if (i >= 1 && i <= 4) addPoint((a + b) / 2, 1);
        const float from = section.values[3], to = section.values[1];
        // The section lengths add up to slightly more than 1.125, so the tail can run past the
        // last column; the second test stops it at _dataSize. A section without columns skips the
        // loop and its division by length.
        for (int j = 0; j < b - a && a + j < _dataSize; ++j) {
            const float x = static_cast<float>(j) / length;
            _data[a + j] = from + (to - from) * UIShapeCurve::Value(curves, section.values[2], x);
        }
        pos += length;
    }
}

void UIDriveView::drawRect(CGRect) {
    // Always the whole view: a partial redraw must not rescale the curve.
    const CGRect r = bounds();
    const int columns = static_cast<int>(r.size.width - 2.0 * _lineWidth);
    _dataSize = columns < 0 ? 0 : (columns > kMaxColumns ? kMaxColumns : columns);
    calculateDataAndPoints(r.size.width);
    // The range from -0.125 to 1.125 leaves a margin around the levels 0 and 1.
    UIHelpers::drawGraph(_data, r, _minY, _maxY, 0.5f, _backColor, _frameColor, _lineWidth, _lineColor, _lineColor2,
                         _roundRectRadius, true, true, false);
    const CGRect inner = CGRectInset(r, 2.0 * _lineWidth, 2.0 * _lineWidth);
    for (int i = 0; i < _nPoints; ++i) {
        _points[i] = UIHelpers::drawShapeAroundPoint(
            _pointIndexes[i], _data, _dataSize, inner, _minY, _maxY, static_cast<float>(_pointRectSize), _pointTypes[i],
            _pointBackColor, _pointFrameColor, i == _currentPointIndex ? 2.0f : 1.0f);
    }
}

void UIDriveView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _currentPointIndex = -1;
    _parameterIndexX = _parameterIndexY = -1;
    _lastTouchPoint = touch->locationInView(this);
    // Handles are tested from left to right and the first hit wins.
    for (int i = 0; i < _nPoints; ++i) {
        if (CGRectContainsPoint(_points[i], _lastTouchPoint)) {
            _currentPointIndex = i;
            break;
        }
    }
    if (_currentPointIndex < 0) return;
    _initialTouchPoint = _lastTouchPoint;
    _parameterXPositive = _parameterYPositive = true;
    const int b = _currentPointIndex;
    int position = 0;
    if (b % 2 == 1) {
        const int s = (b - 1) / 2;
        // Handles 1, 3, 5 and 7 lead to tag positions 3, 6, 9 and 12.
        position = 3 * s + 3;
        // A rising segment's shape rises as the finger goes down.
        auto at = [this](int point) {
            // The curve stops at kMaxColumns, so in a very wide view a handle's column can lie
            // beyond it; such a point counts as level 0.
            const int column = point < _nPoints ? _pointIndexes[point] : 0;
            return column >= 0 && column < _dataSize ? _data[column] : 0.0f;
        };
        // Compares the drawn levels on either side of the shape handle. The direction is settled
        // here and holds for the whole drag.
        _parameterYPositive = at(b - 1) >= at(b + 1);
    } else if (b >= 2) {
        // Handles 2, 4, 6 and 8 lead to tag positions 2, 5, 8 and 11; handle 0 keeps position 0,
        // the initial level.
        position = 3 * (b / 2 - 1) + 2;
    }
    // If fewer tags are bound, _parameterIndexY stays -1 and touchesMoved changes nothing.
    if (position < static_cast<int>(_controlTags.size())) {
        _parameterIndexY = _controlTags[static_cast<size_t>(position)];
        _initialValueY = tagValue(position);
    }
    setNeedsDisplay();
}

void UIDriveView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr || _currentPointIndex < 0) return;
    _lastTouchPoint = touch->locationInView(this);
    double dy = _lastTouchPoint.y - _initialTouchPoint.y;
    // Screen y grows downwards, so the sign is turned to make an upward drag raise the value.
    if (_parameterYPositive) dy = -dy;
    const float v =
        UIValueDrag::Clamp(_initialValueY + static_cast<float>(dy / (bounds().size.height - 2.0 * _lineWidth)));
    if (_parameterIndexY < 1) return;
    graphtags::Set(*this, _parameterIndexY, v);
    setNeedsDisplay();
}

void UIDriveView::touchesEnded(const UITouchSet&, UIEvent*) {
    _currentPointIndex = _parameterIndexX = _parameterIndexY = -1;
    setNeedsDisplay();
}
