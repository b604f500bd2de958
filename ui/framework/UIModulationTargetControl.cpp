// What the knob and the slider share: a parameter edited by vertical dragging, the modulation of
// the editor's selected source shown around the control, the live modulated value of the last
// played voice, a press held still on a modulated control that drags the modulation amount instead
// of the value, the drop of a modulation source, and the control menu on a tap.
#include "ui/framework/UIModulationTargetControl.h"

#include <cmath>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CModulateableParameter.h"
#include "platform/uikit/MediaClock.h"
#include "ui/framework/IModulationSource.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"

UIModulationTargetControl::UIModulationTargetControl(CGRect viewFrame, CGRect controlRect, UIImageListPtr strip,
                                                     CChunkInstance* group, const char* tag, UIEditorInterface* editor,
                                                     std::string viewName, bool quantized, float scale, float midiAlpha)
    : UIBaseControl(viewFrame, std::move(strip), group, tag, editor, std::move(viewName)),
      _frameRect(controlRect),
      _quantized(quantized),
      _scaleFactor(scale) {
    _controlValue = UIValueDrag::Clamp(_controlValue);
    _popupMenuShown = false;
    const UIColorPtr highlight = UIValueDrag::NamedColor(editor, "HighlightColor");
    _highlightColor = UIHelpers::GetColor(highlight, 1.0f, 0.6f);
    _highlightColor2 = UIHelpers::GetColor(highlight, 1.0f, 0.5f);
    _midiCCColor = UIHelpers::GetColor(UIColor::orangeColor(), 1.0f, midiAlpha);
    _modulationColor = UIHelpers::GetColor(UIValueDrag::NamedColor(editor, "ModulatorColor"), 1.0f, 0.7f);
    UIValueDrag::LiveDotColors(editor, _modulatorFillColor, _modulatorFrameColor);
}

// Looked up afresh on each call rather than kept, and null without a preset, so callers check the
// result each time.
CModulateableParameter* UIModulationTargetControl::modulatedParameter() const {
    return _preset != nullptr ? _preset->GetModulateableParameter(_controlTag) : nullptr;
}

bool UIModulationTargetControl::hasModulations() const {
    const CModulateableParameter* parameter = modulatedParameter();
    return parameter != nullptr && parameter->GetNumberOfModulations() > 0;
}

bool UIModulationTargetControl::hasControllerMapping() const {
    return _controller != nullptr && _controller->linkedController(_controlTag) >= 0;
}

void UIModulationTargetControl::setModulationSource(int source) {
    UIBaseControl::setModulationSource(source);
    // Reset before the early return, so a control without a parameter or source ends up
    // unmodulated; touchesBegan takes a negative _modulationIndex as leave to edit the value at
    // once.
    _modulationIndex = -1;
    _modulationMatrixIndex = -1;
    const CModulateableParameter* parameter = modulatedParameter();
    if (source <= 0 || parameter == nullptr) return;
    _modulationIndex = parameter->GetModutionSourceIndex(source);
    // Two indexes name the same routing: _modulationIndex is the entry within the parameter, and
    // this one is what the controller is told when the amount changes. The preset can't be null
    // here, since the parameter came from it.
    _modulationMatrixIndex =
        _preset->FindModMatrixIndex(static_cast<int16_t>(_controlTag), static_cast<int16_t>(source));
}

bool UIModulationTargetControl::canDragFrom(UIBaseControl* control) {
    return dynamic_cast<IModulationSource*>(control) != nullptr;
}

void UIModulationTargetControl::dragEnded(UIBaseControl* control) {
    // A cross-cast from the control to the interface, null for controls that are no modulation
    // source; the base class still gets the end of the drag.
    auto* source = dynamic_cast<IModulationSource*>(control);
    if (source != nullptr && _controller != nullptr) {
        _controller->onModulationSourceDragged(static_cast<int16_t>(source->getModulationSourceIndex()),
                                               static_cast<int16_t>(_controlTag));
    }
    UIBaseControl::dragEnded(control);
}

bool UIModulationTargetControl::pointInside(CGPoint point, UIEvent*) {
    return UIValueDrag::IsInside(_frameRect, point);
}

float UIModulationTargetControl::valueForPosition(CGPoint point) const {
    float centre = 0.0f, width = 0.0f;
    dragAxis(centre, width);
    // Starts from _lastValue, which holds the control value at touch down or, after
    // enterAmountDrag, the modulation amount. That lets one calculation serve both drags.
    float v = UIValueDrag::ValueForPosition(_lastValue, _initialTouchPoint, point, centre, width, _scaleFactor);
    if (_quantized) {
        // Rounds down to one of 128 steps: 0.5 gives 63, returned as about 0.496. An amount drag
        // on a quantized control is stepped too.
        int k = static_cast<int>(127.0f * v);
        k = k < 0 ? 0 : (k > 127 ? 127 : k);
        v = static_cast<float>(k) / 127.0f;
    }
    return v;
}

void UIModulationTargetControl::enterAmountDrag() {
    const CModulateableParameter* parameter = modulatedParameter();
    // Amounts are stored with 16384 as 1.0, so 8192 becomes 0.5. Replacing _lastValue makes the
    // drag continue from the present amount.
    _lastValue = parameter != nullptr ? parameter->GetModulationAmountShort(_modulationIndex) / 16384.0f : 0.0f;
    _controlChangeType = kAmountDrag;
    setNeedsDisplay();
}

// Runs the gesture's state machine. A move that leaves kPending only switches state; the next one
// changes the value or amount, counting travel from the original touch point.
void UIModulationTargetControl::positionChanged(CGPoint point) {
    switch (_controlChangeType) {
        case kPending: {
            const float dx = static_cast<float>(point.x - _initialTouchPoint.x);
            const float dy = static_cast<float>(point.y - _initialTouchPoint.y);
            // Keeps the farthest distance reached, so returning to the start doesn't undo it. A
            // control 60 points wide becomes a value drag at 30 points, and this test comes before
            // the time test.
            _maxDistance = std::fmax(_maxDistance, std::sqrt(dx * dx + dy * dy));
            if (_maxDistance >= static_cast<float>(_frameRect.size.width) / 2.0f) {
                _controlChangeType = kValueDrag;
                // The edit opens here, not at touch down, because an amount drag must not leave a
                // value edit open.
                beginEdit();
            } else if (_lastTouchTime - _initialTouchTime > 0.5) {
                enterAmountDrag();
            }
            break;
        }
        case kValueDrag: {
            const float v = valueForPosition(point);
            if (v != _controlValue) {
                setControlValue(v);
                if (_controller != nullptr) _controller->onControlValueChanged(this);
            }
            break;
        }
        case kAmountDrag: {
            const float a = valueForPosition(point);
            // The render thread reads the entry's amount as an atomic cell (relaxed).
            if (CModulateableParameter* parameter = modulatedParameter()) {
                parameter->SetModulationAmount(_modulationIndex, static_cast<int16_t>(a * 16384.0f));
            }
            if (_controller != nullptr)
                _controller->onModulationAmountChanged(static_cast<int16_t>(_modulationMatrixIndex), a);
            // The control value hasn't changed, so the redraw for the new amount is requested
            // explicitly.
            setNeedsDisplay();
            break;
        }
        default: break;
    }
}

void UIModulationTargetControl::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _initialTouchPoint = _lastTouchPoint = touch->locationInView(this);
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    _lastValue = _initialValue = _controlValue;
    _maxDistance = 0.0f;
    // Without a modulation from the selected source there is nothing to choose between, so the
    // edit begins at once.
    if (_modulationIndex < 0) {
        _controlChangeType = kValueDrag;
        beginEdit();
    } else {
        _controlChangeType = kPending;
        // A finger held still sends no moves, so animate has to time the press.
        startAnimation();
    }
}

void UIModulationTargetControl::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _lastTouchPoint = touch->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    positionChanged(_lastTouchPoint);
}

void UIModulationTargetControl::touchesEnded(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    const CGPoint end = touch != nullptr ? touch->locationInView(this) : _lastTouchPoint;
    // Must run before the state is reset: the flag tells EndTouch whether beginEdit was called for
    // this touch.
    UIValueDrag::EndTouch(*this, CACurrentMediaTime() - _initialTouchTime, _initialTouchPoint, end,
                          _controlChangeType == kValueDrag, _initialValue);
    _controlChangeType = kIdle;
    setNeedsDisplay();
}

void UIModulationTargetControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    // Only a value drag has opened an edit that can be cancelled.
    if (_controlChangeType == kValueDrag) cancelEdit();
    _controlChangeType = kIdle;
    setNeedsDisplay();
}

bool UIModulationTargetControl::animate() {
    float m = 0.0f;
    bool hasValue = false;
    // The parameter's value and routing are the preset's, which a restore rewrites meanwhile.
    if (_controller != nullptr)
        _controller->readPreset(
            [&](const CLivePresetInterface& preset) { hasValue = preset.GetLastVoiceModulatedValue(_controlTag, m); });
    if (setLiveValue(hasValue, m)) setNeedsDisplay();
    // A value drag needs no more long-press timing, so the animation ends.
    if (_controlChangeType == kValueDrag) {
        _isAnimating = false;
        return false;
    }
    if (_controlChangeType == kPending) {
        _lastTouchTime = CACurrentMediaTime();
        if (UIHelpers::IsLongPress(_lastTouchTime - _initialTouchTime, _initialTouchPoint, _lastTouchPoint)) {
            enterAmountDrag();
            _isAnimating = false;
            setNeedsDisplay();
            return false;
        }
    }
    return true;
}

// Gives the stretch of values the selected source can reach, for drawing around the control.
// Without a parameter the amount is 0, and both ends meet at the same value.
void UIModulationTargetControl::modulationRange(float& from, float& to) const {
    const CModulateableParameter* parameter = modulatedParameter();
    const float a = parameter != nullptr ? parameter->GetModulationAmount(_modulationIndex) : 0.0f;
    const int t = parameter != nullptr ? parameter->GetModulationType(_modulationIndex) : 0;
    float lo = 0.0f, hi = 1.0f;
    if (_preset == nullptr || !_preset->GetLastVoiceSourceRange(_modulationSource - 1, lo, hi)) {
        // Set again because the failed call may have written to them.
        lo = 0.0f;
        hi = 1.0f;
    }
    const float v = _controlValue;
    if (t < 1) {
        // Types below 1 scale the value: with value 0.8, amount 0.25 and hi 1 the range is 0.6 to
        // 0.8.
        from = (1.0f - a) * hi * v;
        to = hi * v;
    } else {
        // Other types add to the value. A negative amount swaps the ends, so they are sorted:
        // value 0.5, amount -0.25 and a source from 0 to 1 give 0.25 to 0.5.
        from = UIValueDrag::Clamp(std::fmin(v + lo * a, v + hi * a));
        to = UIValueDrag::Clamp(std::fmax(v + lo * a, v + hi * a));
    }
}
