// A button that shows itself pressed while the menu or dialog it opened is open; what it opens is
// its subclasses' affair.
#include "ui/framework/UIPopupButton.h"

#include "ui/framework/UIButtonHelpers.h"

UIPopupButton::UIPopupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                             std::string buttonText)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _buttonText(std::move(buttonText)) {
    setOpaque(false);
}

void UIPopupButton::menuClosing(UIView* menu) {
    UIBaseControl::menuClosing(menu);
    if (!_pressed) return;
    _pressed = false;
    setNeedsDisplay();
}

void UIPopupButton::drawRect(CGRect rect) {
    if (_backgroundImage) {
        drawBackgroundFrame(rect, UIButtonHelpers::PressedFrame(_backgroundImage, _pressed));
        return;
    }
    UIButtonHelpers::DrawText(_buttonText, bounds(), _onStyle, _offStyle, _pressed);
}
