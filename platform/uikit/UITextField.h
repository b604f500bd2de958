// A one-line editable text: its text, font, colours and border, editing actions and the
// first-responder role while it edits.
#pragma once

#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITextHolding.h"

class UITextField;

enum UITextBorderStyle {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) {}
    // The return key: YES ends the editing.
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
    virtual void textFieldDidEndEditing(UITextField*) {}
};

class UITextField : public UITextHolding<UIControl> {
public:
    explicit UITextField(CGRect frame);
    const char* className() const override { return "UITextField"; }

    UITextBorderStyle borderStyle() const { return m_BorderStyle; }
    void setBorderStyle(UITextBorderStyle style) { m_BorderStyle = style; }
    UITextFieldDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(UITextFieldDelegate* delegate) { m_pDelegate = delegate; }
    bool isEditing() const { return isFirstResponder(); }

    // Typing while editing: the text changes and EditingChanged is sent.
    void insertText(const std::string& text);
    void deleteBackward();
    // The return key: the delegate is asked, EditingDidEndOnExit sent and the editing ended.
    void returnKey();

    bool canBecomeFirstResponder() const override;
    // EditingDidBegin and EditingDidEnd, with the delegate's calls.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // A tap that lifts inside starts the editing.
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    UITextBorderStyle m_BorderStyle = UITextBorderStyleNone;
    UITextFieldDelegate* m_pDelegate = nullptr;
};
