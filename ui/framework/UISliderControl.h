// The linear fader of one parameter: a background, a handle that travels along it, and the
// knob's gestures, modulation display and live value laid out along a line. The view is the
// slider's own rectangle, the handle travelling inside it.
#pragma once

#include "ui/framework/UIModulationTargetControl.h"

class UISliderControl : public UIModulationTargetControl {
public:
    static constexpr int kVertical = 0;
    static constexpr int kHorizontal = 1;

    // initWithFrame:BackgroundImage:ParameterGroup:Tag:Editor:ViewName:Quantized:ScaleFactor:
    // HandleImage:SliderType: a scale factor of 0 or less takes the view's own extent along
    // the slider for the whole range.
    UISliderControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                    UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor,
                    UIImageListPtr handleImage, int sliderType);
    // The same, horizontal when the rectangle is wider than high.
    UISliderControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                    UIEditorInterface* editor, std::string viewName, bool quantized, float scaleFactor,
                    UIImageListPtr handleImage);

    const char* className() const override { return "UISliderControl"; }
    bool isTypeOf(const std::string& name) const override { return name == "Slider"; }
    // Outside 0 to 1 the value is clamped.
    void setControlValue(float value) override;
    void drawRect(CGRect rect) override;

    // The handle's rectangle for the current value.
    void calculateHandlePosition();
    // The coordinate along the slider of a value, in view coordinates.
    float calculatePositionForValue(float value) const;
    CGRect getHandleRect() const { return _handleRect; }
    int getSliderType() const { return _sliderType; }
    // Twice the live value's coordinate, -1 without a dot.
    int getRealtimePos() const { return _realtimePos; }

protected:
    void dragAxis(float& centreX, float& width) const override;
    bool setLiveValue(bool hasValue, float m) override;

private:
    void drawTrack(CGSize handle);

    CGRect _handleRect{};
    UIImageListPtr _handleImage;
    int32_t _sliderType;
    int32_t _roundRectRadius = 3;
    int32_t _realtimePos = -1;
};
