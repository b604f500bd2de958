// An on/off switch: a touch flips it between its off and on values, the strip or one of two texts
// shows which, and a tab view may follow it with one page for each state.
#include "ui/framework/UITwoStateButton.h"

#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIMultiview.h"

// Maps two float values to the two looks of the switch by exact comparison. The shorter
// constructors delegate to this one, which stores both values before it registers with the tab
// view, because the registration reads them. A touch goes through setControlValue, so the tab view
// hears of a flip before the controller does, both within one beginEdit and endEdit pair.
UITwoStateButton::UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, float offValue, float onValue,
                                   UIStylePtr offStyle, UIStylePtr onStyle, std::string offText, std::string onText,
                                   UIMultiview* multiView)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _offValue(offValue),
      _onValue(onValue),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _onText(std::move(onText)),
      _offText(std::move(offText)) {
    setOpaque(false);
    setMultiView(multiView);
}

UITwoStateButton::UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, float offValue, float onValue,
                                   UIMultiview* multiView)
    : UITwoStateButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), offValue, onValue,
                       nullptr, nullptr, "", "", multiView) {}

UITwoStateButton::UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName)
    : UITwoStateButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), 0.0f, 1.0f, nullptr,
                       nullptr, "", "", nullptr) {}

// The constructor calls this too, so both values must be set by then. Null leaves the switch
// without a tab view and registers nothing.
void UITwoStateButton::setMultiView(UIMultiview* multiView) {
    _multiView = multiView;
    if (_multiView == nullptr) return;
    _multiView->addButton(this, static_cast<int>(_offValue), 0);
    _multiView->addButton(this, static_cast<int>(_onValue), 1);
}

void UITwoStateButton::setControlValue(float value) {
    // Compared before the base call, which may overwrite _controlValue; afterwards the old value
    // could no longer be told from the new one.
    const bool changed = value != _controlValue;
    UIBaseControl::setControlValue(value);
    if (changed && _multiView != nullptr) _multiView->onButtonValueChanged(this);
}

bool UITwoStateButton::beginTrackingWithTouch(UITouch*, UIEvent*) {
    beginEdit();
    setControlValue(_controlValue == _offValue ? _onValue : _offValue);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
    // False ends the tracking, so one touch flips once, however the finger moves afterwards.
    return false;
}

void UITwoStateButton::drawRect(CGRect rect) {
    // A strip takes precedence over the texts. A value that is neither on nor off shows frame 0
    // here, but draws nothing without a strip.
    if (_backgroundImage) {
        drawBackgroundFrame(rect, _controlValue == _onValue ? 1 : 0);
        return;
    }
    if (_controlValue == _offValue && _offStyle) {
        _offStyle->drawText(_offText, bounds());
    } else if (_controlValue == _onValue && _onStyle) {
        _onStyle->drawText(_onText, bounds());
    }
}
