// A three-way switch: each touch steps its value down by one, from 0 round to 2, and the strip
// frame and the state's own text show it.
#include "ui/framework/UITristateButton.h"

#include "ui/framework/UIButtonHelpers.h"
#include "ui/framework/UIEditorInterface.h"

UITristateButton::UITristateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr firstStyle,
                                   UIStylePtr secondStyle, UIStylePtr thirdStyle, std::string firstText,
                                   std::string secondText, std::string thirdText)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _textValues{std::move(firstText), std::move(secondText), std::move(thirdText)},
      _styles{std::move(firstStyle), std::move(secondStyle), std::move(thirdStyle)} {
    setOpaque(false);
}

void UITristateButton::setControlValue(float value) {
    const float wrapped = UIButtonHelpers::WrapValue(value, _minValue, _maxValue);
    if (wrapped == _controlValue) return;
    _controlValue = wrapped;
    setNeedsDisplay();
}

bool UITristateButton::beginTrackingWithTouch(UITouch*, UIEvent*) {
    beginEdit();
    setControlValue(_controlValue - 1.0f);
    setNeedsDisplay();
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
    return true;
}

void UITristateButton::drawRect(CGRect rect) {
    // A value pushed outside the states by automation still draws a state.
    const int state = UIButtonHelpers::StateOf(_controlValue, _maxValue);
    drawBackgroundFrame(rect, state);
    if (_styles[state]) _styles[state]->drawText(_textValues[state], bounds());
}
