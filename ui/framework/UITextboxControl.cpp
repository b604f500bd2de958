// A typed entry bound to a command tag: one line with a Return that reports it to the editor, or a
// text area when the box is taller than two lines of its font; the editor reads and writes its text
// as C strings.
#include "ui/framework/UITextboxControl.h"

#include <cstring>

#include "ui/framework/UIEditorInterface.h"

// Wraps one of two native entries, chosen once from the box height and kept for the control's
// life, and tracks whether the text differs from the last accepted one. Text set by the editor
// becomes that accepted text and clears the flag; Return in the one-line field reports to the
// editor and then compares. Reading goes through getText whichever entry exists.
UITextboxControl::UITextboxControl(CGRect frame, UIEditorInterface* editor, const char* tag, std::string viewName,
                                   UIStylePtr backgroundStyle)
    : UIBaseControl(frame, nullptr, nullptr, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)) {
    const UIFontPtr font = _backgroundStyle ? _backgroundStyle->getFont() : nullptr;
    // Without a font the box is always one line. A font with line height 15 needs a box higher
    // than 30; exactly 30 is still one line.
    _multiline = font && bounds().size.height > 2.0 * font->lineHeight();
    setOpaque(false);
    const CGRect area = CGRectMake(0, 0, bounds().size.width, bounds().size.height);
    UIColorPtr back = _backgroundStyle ? _backgroundStyle->getBackColor() : nullptr;
    UIColorPtr text = _backgroundStyle ? _backgroundStyle->getTextColor() : nullptr;
    if (_multiline) {
        _textView = std::make_shared<UITextView>(area);
        _textView->setFont(font);
        _textView->setTextColor(text);
        _textView->setBackgroundColor(back);
        addSubview(_textView);
        return;
    }
    _textField = std::make_shared<UITextField>(area);
    _textField->setFont(font);
    _textField->setBackgroundColor(back);
    _textField->setTextColor(text);
    if (_backgroundStyle && _backgroundStyle->getLineWidth() > 0) {
        CALayer& layer = _textField->layer();
        layer.cornerRadius = _backgroundStyle->getRoundedRectRadius();
        layer.borderColor = _backgroundStyle->getLineColor();
        layer.borderWidth = _backgroundStyle->getLineWidth();
        _textField->setClipsToBounds(true);
        _textField->setBorderStyle(UITextBorderStyleRoundedRect);
    }
    // A text area returns before this point, so its Return key is not connected to returnPressed.
    _textField->addTarget([this](UIControl*, unsigned) { returnPressed(); }, UIControlEventEditingDidEndOnExit);
    addSubview(_textField);
}

void UITextboxControl::setText(const std::string& text) {
    if (_textField) _textField->setText(text);
    if (_textView) _textView->setText(text);
    _textChanged = false;
    _oldText = text;
    setNeedsDisplay();
}

std::string UITextboxControl::getText() const {
    if (_textField) return _textField->text();
    if (_textView) return _textView->text();
    return std::string();
}

void UITextboxControl::getCText(char* buffer, int maxLength) const {
    if (buffer == nullptr || maxLength <= 0) return;
    const std::string text = getText();
    size_t n = std::min(text.size(), static_cast<size_t>(maxLength));
    // Back to the start of a character when the cut falls inside one.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, text.data(), n);
    // Text that fills maxLength leaves no zero here, so the terminator has to come from the
    // caller's extra byte.
    std::memset(buffer + n, 0, static_cast<size_t>(maxLength) - n);
}

void UITextboxControl::setCText(const char* text) {
    if (_textField && text != nullptr) {
        _textField->setText(text);
        _oldText = std::string(text);
    }
    _textChanged = false;
    setNeedsDisplay();
}

void UITextboxControl::returnPressed() {
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    if (_textField) _textField->resignFirstResponder();
    // Read after the editor was told, so a text it set in that call is the one compared and kept.
    const std::string text = getText();
    // With no accepted text yet, the first Return counts as a change, even for an empty entry.
    _textChanged = !_oldText || *_oldText != text;
    _oldText = text;
}
