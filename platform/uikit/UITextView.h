// A multi-line text, word-wrapped in its bounds, editable as the first responder.
#pragma once

#include <string>

#include "platform/uikit/UITextHolding.h"
#include "platform/uikit/UIView.h"

// Pairs a multi-line text view with a delegate that hears when editing begins, when typing changes
// the text and when editing ends. The text and its style live in the UITextHolding base, and the
// view adds the editable flag and the editing steps.
class UITextView;

// The methods have empty bodies, so a delegate overrides just the ones it needs.
class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual void textViewDidBeginEditing(UITextView*) {}
    virtual void textViewDidChange(UITextView*) {}
    virtual void textViewDidEndEditing(UITextView*) {}
};

class UITextView : public UITextHolding<UIView> {
public:
    explicit UITextView(CGRect frame);
    const char* className() const override { return "UITextView"; }

    bool isEditable() const { return m_bEditable; }
    void setEditable(bool editable) { m_bEditable = editable; }
    UITextViewDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(UITextViewDelegate* delegate) { m_pDelegate = delegate; }

    // Typing while editing; a return key types a line break.
    void insertText(const std::string& text);

    bool canBecomeFirstResponder() const override { return m_bEditable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    bool m_bEditable = true;
    // Not owned: the delegate must outlive its use here or be cleared with setDelegate(nullptr).
    UITextViewDelegate* m_pDelegate = nullptr;
};
