// The rotary knob of one parameter: a filmstrip frame for the value, the selected source's
// modulation as an arc from 130 degrees (value 0) over the top to 50 degrees (value 1), the
// last played voice's modulated value as a dot on the rim. Its view is twice the knob's size:
// the outer half is drawing room for the enlarged picture during a drag and takes no touches.
#pragma once

#include "ui/framework/UIModulationTargetControl.h"

class UIKnobControl : public UIModulationTargetControl {
public:
    // initWithFrame:BackgroundImage:ParameterGroup:Tag:Editor:ViewName:Quantized:ScaleFactor:
    // frame is the knob in its parent; scaleFactor the points of drag for the whole range.
    UIKnobControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor);

    const char* className() const override { return "UIKnobControl"; }
    bool isTypeOf(const std::string& name) const override { return name == "Knob"; }
    // Outside 0 to 1 the value is clamped; a change within one frame does not redraw.
    void setControlValue(float value) override;
    void drawRect(CGRect rect) override;

    int getImageIndex() const { return _imageIndex; }
    // Whole degrees, -1 without a dot.
    int getRealtimeAngle() const { return _realtimeAngle; }
    std::optional<int> inspectedImageFrame() const override { return _imageIndex; }

protected:
    void dragAxis(float& centreX, float& width) const override;
    bool setLiveValue(bool hasValue, float m) override;

private:
    int32_t _imageIndex = 0;
    int32_t _startAngle = 130;
    int32_t _sweepAngle = 280;
    int32_t _realtimeAngle = -1;
};
