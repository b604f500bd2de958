// A momentary command button: its value is 1 while the finger is down and 0 after; only the press
// is reported.
#include "ui/framework/UIPushButton.h"

#include "ui/framework/UIButtonHelpers.h"
#include "ui/framework/UIEditorInterface.h"

UIPushButton::UIPushButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                           UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                           std::string buttonText, UIStylePtr disabledStyle)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _disabledStyle(std::move(disabledStyle)),
      _buttonText(std::move(buttonText)) {
    setOpaque(false);
}

void UIPushButton::setDisabled(bool disabled) {
    _disabled = disabled;
    setNeedsDisplay();
}

void UIPushButton::setControlValue(float value) {
    _controlValue = value;
    setNeedsDisplay();
}

void UIPushButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesBegan(touches, event);
    if (_disabled) return;
    _pressed = true;
    setControlValue(1.0f);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UIPushButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesEnded(touches, event);
    release();
}

// A finger the system takes away releases the button as a lift does, so it is not left pressed.
void UIPushButton::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    release();
}

void UIPushButton::release() {
    if (_disabled) return;
    _pressed = false;
    setControlValue(0.0f);
}

void UIPushButton::drawRect(CGRect rect) {
    drawBackgroundFrame(rect, UIButtonHelpers::PressedFrame(_backgroundImage, _pressed));
    if (_disabled && _disabledStyle) {
        _disabledStyle->drawText(_buttonText, bounds());
        return;
    }
    UIButtonHelpers::DrawText(_buttonText, bounds(), _onStyle, _offStyle, _pressed);
}
