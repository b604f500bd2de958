// A frequency response drawn from its parameters, with handles on the curve that a finger drags
// (frequency sideways, gain or resonance up and down): the base of the equaliser, filter,
// phaser and chorus displays.
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"
#include "ui/views/UIGraphTags.h"

class UISpectrumView : public UIBaseControl {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kMaxPoints = 4;

    // initWithFrame:...:LineColor:LineColor2:BackColor:FrameColor:GridColor:AxisColor:
    // PointBackColor:PointFrameColor:MaxResponseDb:MinResponseDb:YAxisSpacingDb:AxisTextStyle:
    // XAxisSpacingSemitones:YAxisWidth:PointRectSize:ShowAxis: (the grid, axis and axis text
    // are kept but not drawn; handles are always 8 points).
    UISpectrumView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                   int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr lineColor,
                   UIColorPtr lineColor2, UIColorPtr backColor, UIColorPtr frameColor, UIColorPtr gridColor,
                   UIColorPtr axisColor, UIColorPtr pointBackColor, UIColorPtr pointFrameColor, int maxResponseDb,
                   int minResponseDb, int yAxisSpacingDb, UIStylePtr axisTextStyle, int xAxisSpacingSemitones,
                   int yAxisWidth, int pointRectSize, bool showAxis);

    void drawRect(CGRect rect) override;
    // The equalisers' touches: the handle nearest to the finger, within the capture radius.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    int getNumberOfPoints() const { return _numberOfPoints; }
    int getCurrentPointIndex() const { return _currentPointIndex; }
    CGRect getPointRect(int i) const { return _points[i]; }
    // The handle's column in a graph of `columns` columns.
    int handleColumn(int i, int columns) const;

protected:
    // The response over `columns` columns into out; false when it cannot be drawn.
    virtual bool render(float* out, int columns) const = 0;
    // The tag positions handle i moves sideways and up or down (-1 none).
    virtual void handleTags(int /*i*/, int& x, int& y) const { x = y = -1; }
    // The renderer writes (low, high) pairs.
    virtual bool dataContainsMinMax() const { return false; }
    // The drag ring around the handle being dragged.
    virtual bool drawsHighlight() const { return true; }
    float tagValue(int position) const { return graphtags::Value(_controlValues, position); }
    int tagAt(int position) const { return graphtags::Tag(_controlTags, position); }
    // Begins the drag of handle i from p: its parameters, their values, an edit.
    void beginHandle(int i, CGPoint p);
    // The move of the finger to p: the frequency sideways, the gain up and down.
    void moveHandle(CGPoint p);

    UIColorPtr _lineColor, _lineColor2, _backColor, _frameColor, _gridColor, _axisColor, _pointBackColor,
        _pointFrameColor, _pointBackColor2, _pointFrameColor2;
    int32_t _maxResponseDb, _minResponseDb, _yAxisSpacingDb;
    UIStylePtr _axisTextStyle;
    int32_t _xAxisSpacingSemitones, _yAxisWidth;
    bool _showAxis;
    int32_t _pointRectSize = 8;
    int32_t _highlightRadius = 30;
    int32_t _roundRectRadius = 3;
    int32_t _lineWidth = 2;
    int32_t _numberOfPoints = 0;
    int32_t _currentPointIndex = -1;
    int32_t _parameterIndexX = -1, _parameterIndexY = -1;
    float _initialValueX = 0.0f, _initialValueY = 0.0f;
    CGRect _points[kMaxPoints] = {};
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};

private:
    float _buffer[kBufferSize] = {};
    float _heights[kBufferSize] = {};  // the curve's height per column, where handles sit
};
