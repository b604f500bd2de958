// A momentary command button: its value is 1 while the finger is down and 0 after; only the
// press is reported. A disabled button takes no touch and shows its text in the disabled style.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIPushButton : public UIBaseControl {
public:
    UIPushButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                 UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                 std::string buttonText, UIStylePtr disabledStyle = nullptr);

    const char* className() const override { return "UIPushButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "PushButton"; }

    bool getPressed() const { return _pressed; }
    void setPressed(bool pressed) { _pressed = pressed; }
    // No redraw.
    const std::string& getText() const { return _buttonText; }
    void setText(std::string text) { _buttonText = std::move(text); }
    bool getDisabled() const { return _disabled; }
    void setDisabled(bool disabled);

    // Stores and redraws every time.
    void setControlValue(float value) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    void release();

    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    UIStylePtr _disabledStyle;
    std::string _buttonText;
    bool _pressed = false;
    bool _disabled = false;
};
