// A one-line editable text: its text, font, colours and border, editing actions and the
// first-responder role while it edits.
#include "platform/uikit/UITextField.h"

#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// Removes the last character, keeping multi-byte characters whole.
void EraseLastCharacter(std::string& text) {
    if (text.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, then erases to the
    // end: for the bytes 61 C3 A9, i goes from 2 to 1 and only 61 stays.
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

}  // namespace

UITextField::UITextField(CGRect frame) : UITextHolding<UIControl>(frame, 17.0) { setOpaque(false); }

void UITextField::insertText(const std::string& text) {
    if (!isEditing()) return;
    // Typed text goes at the end of the string; there is no insertion point.
    mutableText() += text;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::deleteBackward() {
    if (!isEditing() || text().empty()) return;
    EraseLastCharacter(mutableText());
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::returnKey() {
    if (!isEditing()) return;
    // A delegate that answers false stops everything here: no action is sent and the field keeps
    // editing. Without a delegate, return ends the editing.
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldReturn(this)) return;
    // Sent while the field still edits; resignFirstResponder then sends EditingDidEnd, so the
    // return key yields both, in this order.
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    resignFirstResponder();
}

bool UITextField::canBecomeFirstResponder() const { return isEnabled(); }

bool UITextField::becomeFirstResponder() {
    // A field already editing reports success without asking the delegate or sending the begin
    // events twice.
    if (isFirstResponder()) return true;
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldBeginEditing(this)) return false;
    // The role is requested only after the delegate agrees, and the begin events go out only if
    // the base class grants it.
    if (!UIView::becomeFirstResponder()) return false;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (m_pDelegate != nullptr) m_pDelegate->textFieldDidBeginEditing(this);
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    UIView::resignFirstResponder();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (m_pDelegate != nullptr) m_pDelegate->textFieldDidEndEditing(this);
    return true;
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Worked out before the base class handles the lift but used after it, so the control's own
    // handling comes before editing starts.
    const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this), event);
    UIControl::touchesEnded(touches, event);
    if (inside && isEnabled()) becomeFirstResponder();
}

void UITextField::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    double inset = 2.0;
    if (m_BorderStyle == UITextBorderStyleRoundedRect) {
        CGContextSetRGBFillColor(c, 1.0, 1.0, 1.0, 1.0);
        CGContextSetRGBStrokeColor(c, 0.8, 0.8, 0.8, 1.0);
        CGContextSetLineWidth(c, 1.0);
        CGContextBeginPath(c);
        // Moved in by half the line width, the 1-point stroke stays wholly inside the bounds.
        CGContextAddRoundedRect(c, CGRectInset(b, 0.5, 0.5), 5.0);
        CGContextDrawPath(c, kCGPathFillStroke);
        inset = 7.0;
    } else if (m_BorderStyle == UITextBorderStyleLine || m_BorderStyle == UITextBorderStyleBezel) {
        CGContextSetRGBStrokeColor(c, 0.0, 0.0, 0.0, 1.0);
        CGContextStrokeRectWithWidth(c, CGRectInset(b, 0.5, 0.5), 1.0);
    }
    auto paragraph = std::make_shared<NSParagraphStyle>();
    paragraph->alignment = textAlignment();
    paragraph->lineBreakMode = NSLineBreakByClipping;
    const NSStringAttributes attributes{font(), textColor(), paragraph};
    const double h = font()->lineHeight();
    // One line of text, centred vertically: bounds of 200 by 31 with a line height of 21 and an
    // inset of 7 give a rectangle 186 wide at y 5.
    NSStringDrawing::drawInRect(text(), CGRectMake(inset, (b.size.height - h) / 2.0, b.size.width - 2.0 * inset, h),
                                attributes);
}
