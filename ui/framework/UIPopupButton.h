// A button that shows itself pressed while the menu or dialog it opened is open; what it opens
// is its subclasses' affair.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIPopupButton : public UIBaseControl {
public:
    // Released.
    UIPopupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                  std::string buttonText);

    const char* className() const override { return "UIPopupButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "PopupButton"; }

    bool getPressed() const { return _pressed; }
    void setPressed(bool pressed) { _pressed = pressed; }
    // No redraw.
    const std::string& getText() const { return _buttonText; }
    void setText(std::string text) { _buttonText = std::move(text); }

    // A closing menu releases the button that opened it.
    void menuClosing(UIView* menu) override;

    // With a strip: its pressed frame and no text; without: the text.
    void drawRect(CGRect rect) override;

protected:
    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    std::string _buttonText;
    bool _pressed = false;
};
