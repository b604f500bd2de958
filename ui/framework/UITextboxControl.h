// A typed entry bound to a command tag: one line with a Return that reports it to the editor,
// or a text area when the box is taller than two lines of its font; the editor reads and writes
// its text as C strings.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UITextboxControl : public UIBaseControl {
public:
    UITextboxControl(CGRect frame, UIEditorInterface* editor, const char* tag, std::string viewName,
                     UIStylePtr backgroundStyle);

    const char* className() const override { return "UITextboxControl"; }

    bool isMultiline() const { return _multiline; }
    // The one-line entry; null for a text area.
    UITextField* getTextField() const { return _textField.get(); }
    UITextView* getTextView() const { return _textView.get(); }
    void setText(const std::string& text);
    std::string getText() const;
    // At most maxLength bytes of the text, zeros after it up to maxLength and none beyond: callers
    // pass one less than their zeroed buffer. A character is never cut in two.
    void getCText(char* buffer, int maxLength) const;
    // One-line boxes take the text; every box forgets that its text changed.
    void setCText(const char* text);
    bool getTextChanged() const { return _textChanged; }
    // The Return key: the editor is told, the keyboard goes and the text becomes the last accepted.
    void returnPressed();

private:
    std::shared_ptr<UITextField> _textField;
    std::shared_ptr<UITextView> _textView;
    UIStylePtr _backgroundStyle;
    bool _multiline = false;
    bool _textChanged = false;
    std::optional<std::string> _oldText;
};
