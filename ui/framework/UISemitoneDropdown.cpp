// Edits the semitone within the octave of a transpose parameter (14 bits, 128 steps a semitone,
// 8192 = none) and keeps its octave: the twelve names of a value list of the parameter definitions,
// chosen from a menu or stepped by a direct vertical drag.
#include "ui/framework/UISemitoneDropdown.h"

#include <cmath>

#include "foundation/CParameterMetadata.h"
#include "platform/uikit/MediaClock.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

namespace {
// Gives null for an index outside the definitions' lists, so callers can pass an unchecked number.
CParameterValueList* MetadataList(int index) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return index >= 0 && index < metadata->GetNumberOfValueLists() ? metadata->GetValueList(index) : nullptr;
}
}  // namespace

UISemitoneDropdown::UISemitoneDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                       const char* tag, UIEditorInterface* editor, std::string viewName,
                                       UIStylePtr backgroundStyle)
    : UISemitoneDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                         std::move(backgroundStyle), kSemitoneList) {}

UISemitoneDropdown::UISemitoneDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                       const char* tag, UIEditorInterface* editor, std::string viewName,
                                       UIStylePtr backgroundStyle, int listIndex)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)),
      _listIndex(listIndex) {
    // The list goes in first, then the value the base constructor left is split into octave and
    // semitone. Without the second call both would stay 0 whatever the value.
    setValueList(MetadataList(listIndex));
    setControlValue(_controlValue);
}

// Zero semitones give 8192 / 16256, about 0.504. The ends are -64, which gives 0, and +63, which
// gives exactly 1.
float UISemitoneDropdown::ValueOfSemitones(int semitones) {
    return static_cast<float>(semitones * 128 + 8192) / kFullScale;
}

void UISemitoneDropdown::setControlValue(float value) {
    UIBaseControl::setControlValue(value);
    // Back to whole 14-bit steps, so float error in the normalised value cannot shift the
    // semitone.
    const double q = std::floor(static_cast<double>(value) * kFullScale + 0.5);
    // Adding 63 before the floor rounds to the nearest semitone, an exact half going down. For
    // 7808 it is floor(7871 / 128) - 64 = -3.
    const int t = static_cast<int>(std::floor((q + 63.0) / 128.0)) - 64;
    // Floor, not truncation, keeps the semitone within 0 to 11 below zero too: -3 becomes octave
    // -1 and semitone 9.
    _octave = static_cast<int>(std::floor(t / 12.0));
    _semitones = t - 12 * _octave;
}

void UISemitoneDropdown::setSemitone(int semitone) {
    _semitones = semitone;
    // setControlValue splits the sum again, so the octave is kept as long as the semitone is 0 to
    // 11. Octave -1 with semitone 4 stores -8, which splits back into the same pair.
    setControlValue(ValueOfSemitones(semitone + 12 * _octave));
}

bool UISemitoneDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    // The MIDI rows share this menu, so their handler sees the id first; an id it takes changes no
    // value here.
    if (item == nullptr || handleMidiMenuItem(item->id)) return false;
    beginEdit();
    setValueIndex(valueOfMenuId(item->id));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
    setNeedsDisplay();
    return false;
}

void UISemitoneDropdown::positionChanged(CGPoint point) {
    const double height = bounds().size.height;
    if (height <= 0 || static_cast<int>(_maxValue - _minValue + 1) <= 0) return;
    // One step per full control height, truncated towards zero and counted from where the touch
    // began. Dragging up 65 points on a control 30 high gives -2, which raises the starting index
    // by 2.
    const int steps = static_cast<int>((point.y - _touchOrigin.y) / height);
    // The edit stays open between moves; touchesEnded or touchesCancelled closes it.
    beginEdit();
    setValueIndex(wrapIntoRange(_lastValue - steps));
    setNeedsDisplay();
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UISemitoneDropdown::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _touchOrigin = touch->locationInView(this);
    // Moves are measured from this index, not from the last one set, so steps do not add up twice.
    _lastValue = valueIndex();
    _lastTouchTime = CACurrentMediaTime();
}

void UISemitoneDropdown::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) positionChanged(touch->locationInView(this));
}

void UISemitoneDropdown::touchesEnded(const UITouchSet&, UIEvent*) { endEdit(); }

// A cancelled drag closes the edit as well and keeps the value it had reached.
void UISemitoneDropdown::touchesCancelled(const UITouchSet&, UIEvent*) { endEdit(); }
