// A curve-shape parameter (an envelope segment's shape, an oscillator or velocity curve) drawn
// as the segment the engine makes of it and edited by vertical dragging in 128 steps; a tap
// opens the control menu.
#pragma once

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UICurveView : public UIBaseControl {
public:
    // analogEnvelope: the value covers the band 0.2 to 0.45 of the shapes; reverseDisplay: the
    // shape is drawn falling and dragging up raises the value.
    UICurveView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, bool analogEnvelope,
                bool reverseDisplay);

    const char* className() const override { return "UICurveView"; }
    bool isTypeOf(const std::string& name) const override { return name == "CurveView"; }

    float valueForPosition(CGPoint point) const;
    void positionChanged(CGPoint point);
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    int getControlChangeType() const { return _controlChangeType; }
    // The drawn columns, (low, high) pairs.
    const float* getRenderBuffer() const { return _renderBuffer; }

private:
    UIStylePtr _backgroundStyle;
    CGPoint _touchOrigin{};
    float _lastValue = 0.0f;
    float _scaleFactor = 1.0f / 64.0f;
    bool _analogEnvelope;
    bool _reverseDisplay;
    float _renderBuffer[256] = {};
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};
    double _initialTouchTime = 0.0, _lastTouchTime = 0.0;
    float _initialValue = 0.0f;
    int32_t _controlChangeType = 0;
};
