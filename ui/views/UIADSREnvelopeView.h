// One envelope drawn as its attack, decay, sustain and release: a press dragged sideways on a
// segment changes its time, up or down its shape; a dot follows the envelope of the last
// played voice.
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/views/UIGraphTags.h"

class UIGestureRecognizer;

class UIADSREnvelopeView : public UIBaseControl {
public:
    // The eleven tags of one envelope group in their order: initial level, attack time, attack
    // level, attack shape, decay time, sustain level, decay shape, release time, final level,
    // release shape, envelope type.
    UIADSREnvelopeView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                       int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
                       UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr segmentColor);
    ~UIADSREnvelopeView() override;

    const char* className() const override { return "UIADSREnvelopeView"; }

    void handleLongPress(UIGestureRecognizer* recognizer);
    // The segment under p (0 attack, 1 decay, 2 release, -1 none) and the parameters it edits.
    void getParameterIndexesFromPoint(CGPoint p);
    void positionChanged(CGPoint p);
    // The height of column `column`'s high value between bottom (0) and top (1).
    float getWaveformY(int column, float top, float bottom) const;
    bool animate() override;
    void drawRect(CGRect rect) override;

    int getCurrentSegmentIndex() const { return _currentSegmentIndex; }
    int getParameterIndexX() const { return _parameterIndexX; }
    int getParameterIndexY() const { return _parameterIndexY; }
    int getRealtimeXPosition() const { return _realtimeXPosition; }
    int getModulationSourceIndex() const { return _modulationSourceIndex; }

private:
    // The lengths of the three segments: 1 to 128 each.
    void segmentLengths(int& a, int& d, int& r) const;
    float tagValue(int position) const { return graphtags::Value(_controlValues, position); }
    // The graph's column count for a width.
    int columnsFor(double width) const;

    UIColorPtr _axisColor, _backColor, _frameColor, _lineColor, _lineColor2, _segmentColor, _pointBackColor,
        _pointFrameColor;
    int32_t _lineWidth = 2;
    int32_t _roundRectRadius = 3;
    int32_t _pointRectSize = 8;
    int32_t _currentSegmentIndex = -1;
    int32_t _parameterIndexX = -1, _parameterIndexY = -1;
    float _initialValueX = 0.0f, _initialValueY = 0.0f;
    float _renderBuffer[1024] = {};
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};
    bool _hadVoice = false;
    int32_t _realtimeXPosition = -1;
    int32_t _modulationRectSize = 5;
    int32_t _modulationSourceIndex = -1;
    UIColorPtr _modulatorFillColor, _modulatorFrameColor;
};
