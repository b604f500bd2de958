// A step button (the previous and next preset arrows, say): each tap adds its step to the
// value, wrapping round its range, and the button shows itself pressed while the finger is down.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIUpDownButton : public UIBaseControl {
public:
    // The range is 0 to 1, or to the last entry of a discrete parameter's value list.
    UIUpDownButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                   UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                   std::string buttonText, int increment);
    UIUpDownButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                   UIEditorInterface* editor, std::string viewName, int increment);

    const char* className() const override { return "UIUpDownButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "UpDownButton"; }

    bool getPressed() const { return _pressed; }
    void setPressed(bool pressed);
    int getMaxValue() const { return _maxValue; }

    // Wraps into the range: above becomes 0, below becomes the maximum.
    void setControlValue(float value) override;
    void handleSingleTap(CGPoint point);
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    std::string _buttonText;
    bool _pressed = false;
    int32_t _increment;
    int32_t _minValue = 0;
    int32_t _maxValue = 1;
};
