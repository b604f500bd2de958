// A three-way switch: each touch steps its value down by one, from 0 round to 2, and the strip
// frame and the state's own text show it.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UITristateButton : public UIBaseControl {
public:
    UITristateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr firstStyle, UIStylePtr secondStyle,
                     UIStylePtr thirdStyle, std::string firstText, std::string secondText, std::string thirdText);

    const char* className() const override { return "UITristateButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "TristateButton"; }

    // Wraps into 0 to 2: above becomes 0, below becomes 2.
    void setControlValue(float value) override;
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    std::string _textValues[3];
    UIStylePtr _styles[3];
    int32_t _minValue = 0;
    int32_t _maxValue = 2;
};
