// A step button (the previous and next preset arrows, say): each tap adds its step to the value,
// wrapping round its range, and the button shows itself pressed while the finger is down.
#include "ui/framework/UIUpDownButton.h"

#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterValueList.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIButtonHelpers.h"
#include "ui/framework/UIEditorInterface.h"

// Separates the pressed look from the step: the touch handlers only set and clear the pressed
// flag, while the value moves in handleSingleTap, which the tap recognizer installed here calls.
// The step runs between beginEdit and endEdit, and the controller hears of it before the edit
// closes. The range is fixed once, at construction, from the value list of the preset.
UIUpDownButton::UIUpDownButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                               UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                               std::string buttonText, int increment)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _buttonText(std::move(buttonText)),
      _increment(increment) {
    setOpaque(false);
    // A command or setting, which the preset does not store, steps through its metadata's list
    // as a discrete parameter does (the editor's page selector, say).
    const bool command = _preset != nullptr && _controlTag >= 0 && _preset->GetParameterName(_controlTag) == nullptr;
    if (_preset != nullptr && (command || _preset->IsParameterDiscrete(_controlTag))) {
        if (const CParameterValueList* list = _preset->GetParameterValueList(_controlTag)) {
            // The maximum is the last index, so a list of 5 entries gives 0 to 4. An empty list
            // would give -1, so it leaves the default of 1.
            if (list->GetNumberOfElements() > 0) _maxValue = list->GetNumberOfElements() - 1;
        }
    }
    // The callback holds a bare pointer to the button, so it must not run after the button is
    // gone.
    addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer* recognizer) {
        if (recognizer->state() == UIGestureRecognizerStateEnded) handleSingleTap(recognizer->locationInView(this));
    }));
}

UIUpDownButton::UIUpDownButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                               UIEditorInterface* editor, std::string viewName, int increment)
    : UIUpDownButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), nullptr, nullptr, "",
                     increment) {}

void UIUpDownButton::setPressed(bool pressed) {
    // A tap and the end of its touch both clear the flag; whichever comes second causes no redraw.
    if (pressed == _pressed) return;
    _pressed = pressed;
    setNeedsDisplay();
}

void UIUpDownButton::setControlValue(float value) {
    const float wrapped = UIButtonHelpers::WrapValue(value, _minValue, _maxValue);
    // With a range of 0 to 4, a step up from 4 gives 5 and wraps to 0; a step down from 0 gives -1
    // and wraps to 4.
    if (wrapped == _controlValue) return;
    _controlValue = wrapped;
    setNeedsDisplay();
}

void UIUpDownButton::handleSingleTap(CGPoint) {
    setPressed(false);
    beginEdit();
    setControlValue(_controlValue + static_cast<float>(_increment));
    // Told even when the wrap lands on the old value, as with a list of one entry.
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
}

void UIUpDownButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesBegan(touches, event);
    setPressed(true);
}

void UIUpDownButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesEnded(touches, event);
    setPressed(false);
}

// A cancelled touch does not reach touchesEnded, so without this the button would stay drawn as
// pressed.
void UIUpDownButton::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    setPressed(false);
}

void UIUpDownButton::drawRect(CGRect rect) {
    drawBackgroundFrame(rect, UIButtonHelpers::PressedFrame(_backgroundImage, _pressed));
    UIButtonHelpers::DrawText(_buttonText, bounds(), _onStyle, _offStyle, _pressed);
}
