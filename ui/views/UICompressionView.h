// The compressor's transfer curve with two handles: the threshold (sideways) and knee (up and
// down) on the curve, and the ratio near the right edge (up and down).
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/views/UIGraphTags.h"

class UICompressionView : public UIBaseControl {
public:
    // Tags "cmkn" (knee), "cmth" (threshold), "cmrt" (ratio).
    UICompressionView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                      int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
                      UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr gridColor,
                      UIColorPtr axisColor);
    const char* className() const override { return "UICompressionView"; }

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // The column of handle i in a graph of `columns` columns.
    int handleColumn(int i, int columns) const;
    int getCurrentPointIndex() const { return _currentPointIndex; }
    CGRect getPointRect(int i) const { return _points[i]; }

private:
    float tagValue(int position) const { return graphtags::Value(_controlValues, position); }
    int tagAt(int position) const { return graphtags::Tag(_controlTags, position); }

    UIColorPtr _lineColor, _lineColor2, _backColor, _frameColor, _gridColor, _axisColor, _pointFrameColor,
        _pointBackColor;
    int32_t _lineWidth = 2;
    int32_t _minDb = -80, _maxDb = 20;
    int32_t _pointRectSize = 8;
    int32_t _roundRectRadius = 3;
    int32_t _numberOfPoints = 2;
    int32_t _currentPointIndex = -1;
    int32_t _parameterIndexX = -1, _parameterIndexY = -1;
    float _initialValueX = 0.0f, _initialValueY = 0.0f;
    CGRect _points[2] = {};
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};
    float _buffer[1024] = {};
};
