// The drive's transfer curve: a lead-in, four equal segments and a tail, with a handle on each
// level point and in the middle of each segment for its shape, dragged up or down.
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/views/UIGraphTags.h"

class UIDriveView : public UIBaseControl {
public:
    static constexpr int kMaxColumns = 1024;
    static constexpr int kMaxPoints = 64;

    // One section of the drawn curve: length, end level, shape and start level (0 to 1), and
    // its length in columns.
    struct TEnvelopeSection {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float scaledLength = 0.0f;
        int32_t type = 0;
    };

    // The thirteen tags: the initial level, then per segment its length, final level and shape.
    UIDriveView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
                UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr axisColor,
                UIColorPtr pointBackColor, UIColorPtr pointFrameColor);

    const char* className() const override { return "UIDriveView"; }

    // The curve and the handles' columns for a view of the given width.
    void calculateDataAndPoints(double width);
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    int getNumberOfPoints() const { return _nPoints; }
    int getPointIndex(int i) const { return _pointIndexes[i]; }
    int getPointType(int i) const { return _pointTypes[i]; }
    CGRect getPointRect(int i) const { return _points[i]; }
    int getCurrentPointIndex() const { return _currentPointIndex; }
    const float* getData() const { return _data; }
    int getDataSize() const { return _dataSize; }

private:
    float tagValue(int position) const { return graphtags::Value(_controlValues, position); }
    void addPoint(int column, int type);

    UIColorPtr _axisColor, _backColor, _frameColor, _lineColor, _lineColor2, _pointBackColor, _pointFrameColor;
    int32_t _lineWidth = 2;
    int32_t _roundRectRadius = 3;
    int32_t _numberOfSegments = 6;
    float _maxY = 1.125f, _minY = -0.125f;
    float _data[kMaxColumns] = {};
    int32_t _dataSize = 0;
    int32_t _pointIndexes[kMaxPoints] = {};
    int32_t _pointTypes[kMaxPoints] = {};
    CGRect _points[kMaxPoints] = {};
    int32_t _nPoints = 0;
    int32_t _pointRectSize = 8;
    int32_t _currentPointIndex = -1;
    int32_t _parameterIndexX = -1, _parameterIndexY = -1;
    bool _parameterXPositive = true, _parameterYPositive = true;
    float _initialValueX = 0.0f, _initialValueY = 0.0f;
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};
    TEnvelopeSection _envelopeSections[6];
};
