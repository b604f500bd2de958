// The source of a modulation matrix row: a choice writes both slots of the row and selects the
// source; the name of the source, a bar that follows its live output in the last played voice, and
// a highlighted look while it is the editor's selected source.
#include "ui/views/UIModulationSourceDropdown.h"

#include <cmath>

#include "foundation/CLivePresetInterface.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIValueDrag.h"

// The control value is a source number counted from 1, with 0 for no source. While the animation
// runs, animate() reads that source's range and output in the last voice and reduces them to a
// position in whole points, which barRect() turns into a rectangle and drawRect() fills over the
// name. A menu choice goes the other way: it is written to two neighbouring tags by moving the
// control's own tag for a moment. The look depends on the editor's selected source, so the control
// listens for changes of it until it is destroyed.
UIModulationSourceDropdown::UIModulationSourceDropdown(CGRect frame, UIImageListPtr backgroundImage,
                                                       CChunkInstance* group, const char* tag,
                                                       UIEditorInterface* editor, std::string viewName,
                                                       UIStylePtr backgroundStyle, UIStylePtr selectedStyle)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)),
      _selectedStyle(std::move(selectedStyle)),
      _tag(getControlTag()) {
    const UIColorPtr modulation = UIHelpers::GetColor(UIValueDrag::NamedColor(editor, "ModulatorColor"), 1.0f, 0.7f);
    _modulatorFillColor = UIHelpers::GetColor(modulation, 0.8f, 0.5f);
    setOpaque(false);
    if (_controller != nullptr) _controller->addModulationSourceListener(this);
    startAnimation();
}

UIModulationSourceDropdown::~UIModulationSourceDropdown() {
    if (_controller != nullptr) _controller->removeModulationSourceListener(this);
}

// The position stays -1, which removes the bar, when there is no source or preset or when either
// query fails. The preset counts sources from 0, hence k - 1. A control 102 points wide has a
// length of 100, one point being left free at each end, so the range's minimum lands on 0 and its
// maximum on 100.
bool UIModulationSourceDropdown::animate() {
    const int k = static_cast<int>(_controlValue);
    int position = -1;
    float minimum = 0.0f, maximum = 0.0f, output = 0.0f;
    if (k >= 1 && _preset != nullptr && _preset->GetLastVoiceSourceRange(k - 1, minimum, maximum) &&
        _preset->GetLastVoiceSourceOutput(k - 1, output)) {
        _bipolarModulator = minimum < 0.0f;
        // A source whose range is a single value has no length to show: it rests at the start.
        const int length = static_cast<int>(bounds().size.width - 2);
        const float p = maximum > minimum ? UIHelpers::transformCoordinateFloat(output, minimum, maximum, 0.0f,
                                                                                static_cast<float>(length))
                                          : 0.0f;
        position = static_cast<int>(std::floor(p));
    }
    // The output is compared after rounding down to whole points, so changes too small to move the
    // bar cost no redraw.
    if (position != _lastRealtimePosition) {
        _lastRealtimePosition = position;
        setNeedsDisplay();
    }
    return true;
}

// With one polarity the bar starts at the left edge and p is its length. With two, p is the end of
// a bar that grows from the middle. For bounds from 0 to 102 the middle is 51: p = 75 gives x 51
// and width 25, and p = 20 gives x 20 and width 31.
CGRect UIModulationSourceDropdown::barRect() const {
    const int p = _lastRealtimePosition;
    if (p < 0) return CGRectZero;
    const CGRect b = bounds();
    const double y = b.origin.y + 1, h = b.size.height - 2;
    if (!_bipolarModulator) return CGRectMake(b.origin.x + 1, y, p, h);
    const double m = b.origin.x + b.size.width / 2;
    if (p >= m) return CGRectMake(m, y, b.origin.x + 1 + p - m, h);
    return CGRectMake(p, y, m - p, h);
}

void UIModulationSourceDropdown::drawRect(CGRect) {
    const int k = static_cast<int>(_controlValue);
    const bool selected = k > 0 && _controller != nullptr && k == _controller->getModulationSourceIndex();
    // The name is drawn before the test for a bar, so it appears without one too, and the bar is
    // painted on top of it.
    drawElementText(k, selected ? _selectedStyle : _backgroundStyle, false);
    const CGRect bar = barRect();
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (_lastRealtimePosition < 0 || c == nullptr || !_modulatorFillColor) return;
    CGContextSetFillColorWithColor(c, _modulatorFillColor->CGColor());
    CGContextFillRect(c, bar);
}

void UIModulationSourceDropdown::menuClosing(UIView*) { _popupMenuShown = false; }

bool UIModulationSourceDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    if (item == nullptr) return false;
    // Both slots of the row take the source; no edit is opened, so no undo step is made.
    for (int i = 0; i < kNumberOfTargets; ++i) {
        // The editor is handed the control itself, not a tag and a value, so both must be in place
        // before the call. A row whose first tag is 40 writes 40 and then 41.
        setControlTag(_tag + i);
        setControlValue(static_cast<float>(item->id));
        if (_controller != nullptr) {
            _controller->onControlValueChanged(this);
            _controller->setModulationSourceIndex(item->id);
        }
    }
    // Without this the control would stay bound to the row's second slot after a choice.
    setControlTag(_tag);
    setNeedsDisplay();
    return true;
}

// Acting on the began state alone selects the source once per press, however long it is held.
void UIModulationSourceDropdown::handleLongPress(UIGestureRecognizer* recognizer) {
    if (recognizer->state() != UIGestureRecognizerStateBegan || _controller == nullptr) return;
    _controller->setModulationSourceIndex(static_cast<int>(_controlValue));
}
