// What the knob and the slider share: a parameter edited by vertical dragging, the modulation
// of the editor's selected source shown around the control, the live modulated value of the
// last played voice, a press held still on a modulated control that drags the modulation
// amount instead of the value, the drop of a modulation source, and the control menu on a tap.
#pragma once

#include <string>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"

class CModulateableParameter;

class UIModulationTargetControl : public UIBaseControl {
public:
    // Gesture states.
    static constexpr int kIdle = 0;
    static constexpr int kPending = 1;  // pressed on a modulated control: value or amount?
    static constexpr int kValueDrag = 2;
    static constexpr int kAmountDrag = 3;

    // viewFrame is the view's frame, controlRect the control drawn inside it; scale is the
    // value change per point of drag.
    UIModulationTargetControl(CGRect viewFrame, CGRect controlRect, UIImageListPtr strip, CChunkInstance* group,
                              const char* tag, UIEditorInterface* editor, std::string viewName, bool quantized,
                              float scale, float midiAlpha);

    void setModulationSource(int source) override;
    bool canDragFrom(UIBaseControl* control) override;
    void dragEnded(UIBaseControl* control) override;
    bool pointInside(CGPoint point, UIEvent* event) override;
    bool animate() override;

    float valueForPosition(CGPoint point) const;
    void positionChanged(CGPoint point);
    // The wheel moves the value as a vertical drag does.
    WheelResponse wheelResponse() const override { return WheelResponse::ValueDrag; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    int getControlChangeType() const { return _controlChangeType; }
    int getModulationIndex() const { return _modulationIndex; }
    int getModulationMatrixIndex() const { return _modulationMatrixIndex; }
    CGRect getFrameRect() const { return _frameRect; }
    float getScaleFactor() const { return _scaleFactor; }

protected:
    // The horizontal centre and the width against which sideways finger movement is measured.
    virtual void dragAxis(float& centreX, float& width) const = 0;
    // The live marker for the modulated value m (none when hasValue is false); true when it
    // moved, which redraws.
    virtual bool setLiveValue(bool hasValue, float m) = 0;

    // Null when the parameter takes no modulation.
    CModulateableParameter* modulatedParameter() const;
    bool hasModulations() const;
    bool hasControllerMapping() const;
    // The ends, 0 to 1, of the range the selected source moves the value through.
    void modulationRange(float& from, float& to) const;

    CGRect _frameRect;
    CGPoint _initialTouchPoint{};
    CGPoint _lastTouchPoint{};
    double _initialTouchTime = 0.0;
    double _lastTouchTime = 0.0;
    float _maxDistance = 0.0f;
    bool _quantized;
    int32_t _controlChangeType = kIdle;
    float _scaleFactor;
    float _lastValue = 0.0f;
    float _initialValue = 0.0f;
    int32_t _ringSize = 6;
    int32_t _modulationIndex = -1;
    int32_t _modulationMatrixIndex = -1;
    int32_t _realtimePointSize = 4;
    UIColorPtr _highlightColor, _highlightColor2, _modulationColor, _modulatorFillColor, _modulatorFrameColor,
        _midiCCColor;

private:
    void enterAmountDrag();
};
