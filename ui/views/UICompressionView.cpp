// The compressor's transfer curve with two handles: the threshold (sideways) and knee (up and down)
// on the curve, and the ratio near the right edge (up and down).
#include "ui/views/UICompressionView.h"

#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// drawRect renders the curve into _buffer and stores each handle's rectangle in _points.
// touchesBegan tests the finger against those rectangles, so a handle can be grabbed only where
// the last completed draw put it. A grab saves the bound tags and their values, touchesMoved works
// out new values from that start, and the redraw it requests moves the handles; touchesEnded drops
// the grab. The constants are positions in the tag list.
constexpr int kKnee = 0, kThreshold = 1, kRatio = 2;

}  // namespace

UICompressionView::UICompressionView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                     const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                     std::string viewName, UIColorPtr backColor, UIColorPtr frameColor,
                                     UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr gridColor,
                                     UIColorPtr axisColor)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _lineColor(std::move(lineColor)),
      _lineColor2(std::move(lineColor2)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)),
      _gridColor(std::move(gridColor)),
      _axisColor(std::move(axisColor)) {
    // The constructor's colour arguments have been moved from by now, so the handle colours are
    // derived from the members.
    _pointFrameColor = UIHelpers::GetColor(_frameColor, 0.75f, 0.5f);
    _pointBackColor = UIHelpers::GetColor(_backColor, 0.75f, 0.5f);
    setOpaque(false);
}

// Handle 1 stays _pointRectSize columns short of the right end; handle 0 follows the threshold.
// With 101 columns over -80 to 20 dB, a threshold value of 0.5 means -10 dB and column 70, and the
// values 0 and 1 give columns 60 and 80.
int UICompressionView::handleColumn(int i, int columns) const {
    if (i != 0) return columns - _pointRectSize;
    // The threshold spans -20 to 0 dB: its place on the graph's input axis.
    const float t = 20.0f * tagValue(kThreshold) - 20.0f;
    return static_cast<int>((t - static_cast<float>(_minDb)) * static_cast<float>(columns - 1) /
                            static_cast<float>(_maxDb - _minDb));
}

void UICompressionView::drawRect(CGRect) {
    // Always the whole view: a partial redraw must not rescale the curve.
    const CGRect r = bounds();
    const int columns = static_cast<int>(r.size.width - 2.0 * _lineWidth);
    const auto minDb = static_cast<float>(_minDb), maxDb = static_cast<float>(_maxDb);
    // _buffer holds 1024 columns. A wider view, one without inner width or a failed render passes
    // no curve on and leaves the handle rectangles as they were.
    const bool drawn = columns > 0 && columns <= 1024 &&
                       CDSPDisplayHelpers::RenderCompressorResponse(
                           _buffer, columns, tagValue(kKnee), tagValue(kThreshold), tagValue(kRatio), minDb, maxDb);
    UIHelpers::drawGraph(drawn ? _buffer : nullptr, r, minDb, maxDb, minDb, _backColor, _frameColor, _lineWidth,
                         _lineColor, _lineColor2, _roundRectRadius, true, true, false);
    if (!drawn) return;
    const CGRect inner = CGRectInset(r, 2.0 * _lineWidth, 2.0 * _lineWidth);
    for (int i = 0; i < _numberOfPoints; ++i) {
        _points[i] = UIHelpers::drawShapeAroundPoint(handleColumn(i, columns), _buffer, columns, inner, minDb, maxDb,
                                                     static_cast<float>(_pointRectSize), 0, _pointBackColor,
                                                     _pointFrameColor, i == _currentPointIndex ? 2.0f : 1.0f);
    }
}

void UICompressionView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _currentPointIndex = -1;
    _lastTouchPoint = touch->locationInView(this);
    // Handle 0 is tested first and wins where the two rectangles overlap.
    for (int i = 0; i < _numberOfPoints; ++i) {
        if (!CGRectContainsPoint(_points[i], _lastTouchPoint)) continue;
        _currentPointIndex = i;
        _initialTouchPoint = _lastTouchPoint;
        // The ratio handle has no sideways parameter: the -1 makes touchesMoved skip that axis.
        _parameterIndexX = i == 0 ? tagAt(kThreshold) : -1;
        _parameterIndexY = tagAt(i == 0 ? kKnee : kRatio);
        _initialValueX = i == 0 ? tagValue(kThreshold) : 0.0f;
        _initialValueY = tagValue(i == 0 ? kKnee : kRatio);
        setNeedsDisplay();
        break;
    }
}

void UICompressionView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr || _currentPointIndex < 0) return;
    const CGPoint p = touch->locationInView(this);
    // Both values are computed from the start of the touch rather than added up move by move, so
    // clamping one move does not shift the next. In a view 104 high, a drag of 25 downwards adds
    // 25 / 100 = 0.25 before clamping.
    const CGRect b = bounds();
    // Dragging down raises the knee or the ratio, dragging right the threshold.
    const float y = UIValueDrag::Clamp(
        _initialValueY + static_cast<float>((p.y - _initialTouchPoint.y) / (b.size.height - 2.0 * _lineWidth)));
    const float x = UIValueDrag::Clamp(
        _initialValueX + static_cast<float>((p.x - _initialTouchPoint.x) / (b.size.width - 2.0 * _lineWidth)));
    if (_parameterIndexX > 0) {
        graphtags::Set(*this, _parameterIndexX, x);
    }
    if (_parameterIndexY >= 1) {
        graphtags::Set(*this, _parameterIndexY, y);
    }
    _lastTouchPoint = p;
    setNeedsDisplay();
}

void UICompressionView::touchesEnded(const UITouchSet&, UIEvent*) {
    // With the index at -1 further moves are ignored, and the redraw shows no handle as grabbed.
    _currentPointIndex = _parameterIndexX = _parameterIndexY = -1;
    setNeedsDisplay();
}
