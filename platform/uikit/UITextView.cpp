// A multi-line text, word-wrapped in its bounds, editable as the first responder.
#include "platform/uikit/UITextView.h"

#include "platform/uikit/NSStringDrawing.h"

// Keeps typed text and tells an optional delegate about edits and about gaining or losing the
// first-responder role. A lift inside the view asks for that role, insertText works only while it
// is held, and drawRect wraps the text in an inset rectangle.
UITextView::UITextView(CGRect frame) : UITextHolding<UIView>(frame, 12.0) {}

void UITextView::insertText(const std::string& text) {
    if (!isFirstResponder()) return;
    mutableText() += text;
    setNeedsDisplay();
    if (m_pDelegate != nullptr) m_pDelegate->textViewDidChange(this);
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!UIView::becomeFirstResponder()) return false;
    // Called only once the base class has granted the role; a refused request has already returned
    // false.
    if (m_pDelegate != nullptr) m_pDelegate->textViewDidBeginEditing(this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    UIView::resignFirstResponder();
    if (m_pDelegate != nullptr) m_pDelegate->textViewDidEndEditing(this);
    return true;
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!touches.empty() && pointInside(touches.front()->locationInView(this), event)) becomeFirstResponder();
}

// The text container's insets: 8 points above and below, 5 at the sides.
void UITextView::drawRect(CGRect) {
    auto paragraph = std::make_shared<NSParagraphStyle>();
    paragraph->alignment = textAlignment();
    paragraph->lineBreakMode = NSLineBreakByWordWrapping;
    const CGRect b = bounds();
    // The insets come off both sides: bounds of 200 by 100 leave 190 by 84 for the text.
    NSStringDrawing::drawInRect(text(), CGRectMake(5.0, 8.0, b.size.width - 10.0, b.size.height - 16.0),
                                NSStringAttributes{font(), textColor(), paragraph});
}
