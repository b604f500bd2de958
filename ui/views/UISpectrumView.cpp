// A frequency response drawn from its parameters, with handles on the curve that a finger drags
// (frequency sideways, gain or resonance up and down): the base of the equaliser, filter, phaser
// and chorus displays.
#include "ui/views/UISpectrumView.h"

#include <cmath>

#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"

// Turns parameter values into a curve with handles, and finger moves back into parameter values.
// Derived classes compute the curve in render and name each handle's parameters in handleTags.
// drawRect fills _buffer, copies one height per column into _heights and keeps each handle's
// rectangle in _points. touchesBegan measures against those rectangles, so a handle is picked
// where the last draw put it. While a handle is dragged _currentPointIndex holds its number; -1
// means no drag, and moves are then ignored.
UISpectrumView::UISpectrumView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                               const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                               std::string viewName, UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr backColor,
                               UIColorPtr frameColor, UIColorPtr gridColor, UIColorPtr axisColor,
                               UIColorPtr pointBackColor, UIColorPtr pointFrameColor, int maxResponseDb,
                               int minResponseDb, int yAxisSpacingDb, UIStylePtr axisTextStyle,
                               int xAxisSpacingSemitones, int yAxisWidth, int /*pointRectSize*/, bool showAxis)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _lineColor(std::move(lineColor)),
      _lineColor2(std::move(lineColor2)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)),
      _gridColor(std::move(gridColor)),
      _axisColor(std::move(axisColor)),
      _pointBackColor(UIHelpers::GetColor(pointBackColor, 0.75f, 0.5f)),
      _pointFrameColor(UIHelpers::GetColor(pointFrameColor, 0.75f, 0.5f)),
      _pointBackColor2(UIHelpers::GetColor(pointBackColor, 0.5f, 0.5f)),
      _pointFrameColor2(UIHelpers::GetColor(pointFrameColor, 0.5f, 0.5f)),
      _maxResponseDb(maxResponseDb),
      _minResponseDb(minResponseDb),
      _yAxisSpacingDb(yAxisSpacingDb),
      _axisTextStyle(std::move(axisTextStyle)),
      _xAxisSpacingSemitones(xAxisSpacingSemitones),
      _yAxisWidth(yAxisWidth),
      _showAxis(showAxis) {
    setOpaque(false);
}

// Scales the handle's sideways value to the graph: 0.5 over 296 columns gives column 148. The
// fraction is cut off, not rounded.
int UISpectrumView::handleColumn(int i, int columns) const {
    int x = -1, y = -1;
    handleTags(i, x, y);
    return static_cast<int>(tagValue(x) * static_cast<float>(columns));
}

void UISpectrumView::drawRect(CGRect) {
    // Always the whole view: a partial redraw must not rescale the curve.
    const CGRect r = bounds();
    const bool pairs = dataContainsMinMax();
    // A pair takes two floats per column, so the 1024 floats of _buffer hold only 512 columns.
    const int limit = pairs ? kBufferSize / 2 : kBufferSize;
    // A view wider than the buffer holds shows its background only: the graph would read past it.
    const int columns = static_cast<int>(r.size.width - 2.0 * _lineWidth);
    // The column count is tested before render runs, because render fills a fixed array. A view
    // 300 points wide loses 2 points of line on each side and asks for 296 columns.
    const bool drawn = columns > 0 && columns <= limit && render(_buffer, columns);
    const auto minDb = static_cast<float>(_minResponseDb), maxDb = static_cast<float>(_maxResponseDb);
    const int width = pairs && _isEditing ? 2 * _lineWidth : _lineWidth;
    UIHelpers::drawGraph(drawn ? _buffer : nullptr, r, minDb, maxDb, minDb, _backColor, _frameColor, width, _lineColor,
                         _lineColor2, _roundRectRadius, true, true, pairs);
    // Without a curve the handles have no height to sit on: none is drawn and _points keeps its
    // earlier rectangles.
    if (!drawn) return;
    // Handles of a pair curve ride on its upper edge: entry 2c is the low value, 2c + 1 the high
    // one.
    for (int c = 0; c < columns; ++c) _heights[c] = pairs ? _buffer[2 * c + 1] : _buffer[c];
    const CGRect inner = CGRectInset(r, 2.0 * _lineWidth, 2.0 * _lineWidth);
    for (int i = 0; i < _numberOfPoints; ++i) {
        const int column = handleColumn(i, columns);
        const bool current = i == _currentPointIndex;
        _points[i] = UIHelpers::drawShapeAroundPoint(column, _heights, columns, inner, minDb, maxDb,
                                                     static_cast<float>(_pointRectSize), 0, _pointBackColor,
                                                     _pointFrameColor, current ? 2.0f : 1.0f);
        // The ring's rectangle is not stored, so _points[i] stays that of the small handle, whose
        // centre touchesBegan measures from.
        if (current && _isEditing && drawsHighlight()) {
            UIHelpers::drawShapeAroundPoint(column, _heights, columns, inner, minDb, maxDb,
                                            static_cast<float>(_highlightRadius), 1, _pointBackColor, _pointFrameColor,
                                            3.0f);
        }
    }
}

void UISpectrumView::beginHandle(int i, CGPoint p) {
    _lastTouchPoint = _initialTouchPoint = p;
    _currentPointIndex = i;
    int x = -1, y = -1;
    handleTags(i, x, y);
    _parameterIndexX = tagAt(x);
    _parameterIndexY = tagAt(y);
    _initialValueX = tagValue(x);
    _initialValueY = tagValue(y);
    if (_parameterIndexX >= 0) setControlTag(_parameterIndexX);
    beginEdit();
    setNeedsDisplay();
}

// Each move is measured from the first touch and the starting values, not from the previous move.
// Rounding therefore does not add up, and a finger that overshoots a limit picks the value up
// again where it passed that limit.
void UISpectrumView::moveHandle(CGPoint p) {
    const CGRect b = bounds();
    // Screen y grows downwards, hence the minus. In a view 204 points high the divisor is 200, so
    // a finger 50 points above its start raises 0.5 to 0.75.
    const float y = UIValueDrag::Clamp(
        _initialValueY - static_cast<float>((p.y - _initialTouchPoint.y) / (b.size.height - 2.0 * _lineWidth)));
    const float x = UIValueDrag::Clamp(
        _initialValueX + static_cast<float>((p.x - _initialTouchPoint.x) / (b.size.width - 2.0 * _lineWidth)));
    if (_parameterIndexX > 0) {
        graphtags::Set(*this, _parameterIndexX, x);
    }
    if (_parameterIndexY > 0) {
        graphtags::Set(*this, _parameterIndexY, y);
    }
    _lastTouchPoint = p;
    setNeedsDisplay();
}

void UISpectrumView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    // Cleared first, so a touch that hits no handle leaves the move and end handlers nothing to
    // do.
    _currentPointIndex = -1;
    if (touch == nullptr) return;
    const CGPoint p = touch->locationInView(this);
    int nearest = -1;
    float best = 0.0f;
    for (int i = 0; i < _numberOfPoints; ++i) {
        const auto dx = static_cast<float>(CGRectGetMidX(_points[i]) - p.x);
        const auto dy = static_cast<float>(CGRectGetMidY(_points[i]) - p.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        // On equal distances the later handle wins.
        if (nearest < 0 || d <= best) {
            nearest = i;
            best = d;
        }
    }
    // With no handles best is still 0 and would pass for a hit, so nearest is tested too. A touch
    // exactly 30 points from the centre already misses.
    if (nearest < 0 || best >= static_cast<float>(_highlightRadius)) return;
    beginHandle(nearest, p);
}

void UISpectrumView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr || _currentPointIndex < 0) return;
    moveHandle(touch->locationInView(this));
}

void UISpectrumView::touchesEnded(const UITouchSet&, UIEvent*) {
    // A touch that took no handle began no edit, so there is none to end.
    if (_currentPointIndex < 0) return;
    endEdit();
    _currentPointIndex = _parameterIndexX = _parameterIndexY = -1;
    setNeedsDisplay();
}

void UISpectrumView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // The base class is told of the cancel even when no handle is held; a held one then leaves
    // through cancelEdit instead of endEdit.
    UIBaseControl::touchesCancelled(touches, event);
    if (_currentPointIndex < 0) return;
    cancelEdit();
    _currentPointIndex = _parameterIndexX = _parameterIndexY = -1;
    setNeedsDisplay();
}
