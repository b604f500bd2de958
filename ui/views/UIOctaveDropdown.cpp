// Edits the octave of a transpose parameter and keeps its semitone: the twin of the semitone
// dropdown over the list of octave names, element k standing for octave k - 3.
#include "ui/views/UIOctaveDropdown.h"

#include "foundation/CParameterValueList.h"

UIOctaveDropdown::UIOctaveDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle)
    : UISemitoneDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                         std::move(backgroundStyle), kOctaveList) {
    setValueList(_valueList);
}

void UIOctaveDropdown::setValueList(CParameterValueList* list) {
    UISemitoneDropdown::setValueList(list);
    _minValue = static_cast<float>(kLowestOctave);
    _maxValue = static_cast<float>(numberOfElements() - 1 + kLowestOctave);
}

void UIOctaveDropdown::setOctave(int octave) {
    _octave = octave;
    setControlValue(ValueOfSemitones(_semitones + 12 * octave));
}

void UIOctaveDropdown::drawRect(CGRect rect) {
    // Below the lowest octave there is nothing to show; above the list the last name and frame
    // stand for it.
    if (_octave < kLowestOctave) return;
    UISemitoneDropdown::drawRect(rect);
}
