// The tempo of the standalone app: shown with one decimal, changed by dragging up and down, and
// typed into a small field that a tap opens; the editor disables it while the tempo comes from
// elsewhere.
#include "ui/framework/UITempoTextboxControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Beats per minute for each point of vertical drag.
constexpr double kTempoPerPoint = 0.5;

}  // namespace

UITempoTextboxControl::UITempoTextboxControl(CGRect frame, UIEditorInterface* editor, const char* tag,
                                             std::string viewName, UIStylePtr backgroundStyle, UIStylePtr disabledStyle)
    : UIBaseControl(frame, nullptr, nullptr, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _disabledStyle(std::move(disabledStyle)) {
    // The style may have round corners or no fill, so what lies behind has to show through.
    setOpaque(false);
    // The stored tempo starts at 0, outside the allowed range, so this call passes the equality
    // test in setTempo and also writes the first text, 120.0.
    setTempo(120.0);
}

// Changes the value and its text without telling the editor, which can therefore call it without
// being called back. Dragging and Return report the change themselves.
void UITempoTextboxControl::setTempo(double tempo) {
    // Not a number leaves the tempo as it is.
    if (std::isnan(tempo)) return;
    tempo = std::clamp(tempo, kMinimumTempo, kMaximumTempo);
    if (tempo == _tempo) return;
    _tempo = tempo;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tempo);
    _tempoText = text;
    setNeedsDisplay();
}

void UITempoTextboxControl::setDisabled(bool disabled) {
    if (disabled == _disabled) return;
    _disabled = disabled;
    setNeedsDisplay();
}

void UITempoTextboxControl::createTextfield() {
    if (_textField) return;
    const UIStylePtr& style = _backgroundStyle;
    const double r = style ? style->getRoundedRectRadius() : 0.0;
    const CGSize size = bounds().size;
    // The field is set in by the corner radius so that it doesn't cover the round corners: a box
    // 80 by 24 with radius 3 gets a field of 74 by 18 at 3, 3.
    _textField = std::make_shared<UITextField>(
        CGRectMake(r, r, std::trunc(size.width - 2.0 * r), std::trunc(size.height - 2.0 * r)));
    if (style) {
        _textField->setFont(style->getFont());
        _textField->setBackgroundColor(style->getBackColor());
        _textField->setTextColor(style->getTextColor());
    }
    _textField->setTextAlignment(NSTextAlignmentCenter);
    _textField->setText("");
    _textField->addTarget([this](UIControl*, unsigned) { returnPressed(); }, UIControlEventEditingDidEndOnExit);
    addSubview(_textField);
    _editingTextbox = true;
    _textField->becomeFirstResponder();
    setNeedsDisplay();
}

// Does nothing when no field is open, so it may be called twice.
void UITempoTextboxControl::removeTextfield() {
    if (!_textField) return;
    _textField->removeFromSuperview();
    // The field may be the one calling: it is let go once its call is over.
    DispatchQueue::main().async([field = std::move(_textField)] {});
    _textField.reset();
    _editingTextbox = false;
    setNeedsDisplay();
}

void UITempoTextboxControl::returnPressed() {
    if (!_textField) return;
    // Text without a leading number reads as 0, so an empty field or letters close it with the
    // tempo unchanged. A typed 500 is accepted and held at 240.
    const double typed = std::strtod(_textField->text().c_str(), nullptr);
    if (typed > 0.0) {
        setTempo(typed);
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    }
    _textField->resignFirstResponder();
    removeTextfield();
}

void UITempoTextboxControl::drawRect(CGRect) {
    const UIStylePtr& style = _disabled ? _disabledStyle : _backgroundStyle;
    // While the field is open an empty text is passed, which paints the box but no number behind
    // the typing.
    if (style) style->drawText(_textField ? std::string() : _tempoText, bounds());
}

void UITempoTextboxControl::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    // Recorded even while disabled, so a control enabled in mid-touch still measures from this
    // touch.
    _touchOrigin = touches.anyObject()->locationInView(this);
    _initialTempo = _tempo;
    _initialTouchTime = CACurrentMediaTime();
}

void UITempoTextboxControl::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (_disabled || touches.empty()) return;
    const CGPoint at = touches.anyObject()->locationInView(this);
    // View coordinates grow downwards, so moving up raises the tempo. Counting from the start of
    // the touch avoids adding up steps: from 120, 30 points up gives 135, and returning to the
    // start gives 120 again.
    setTempo(_initialTempo + kTempoPerPoint * (_touchOrigin.y - at.y));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UITempoTextboxControl::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (_disabled || touches.empty()) return;
    const CGPoint at = touches.anyObject()->locationInView(this);
    if (UIHelpers::IsClick(CACurrentMediaTime() - _initialTouchTime, _touchOrigin, at)) createTextfield();
}
