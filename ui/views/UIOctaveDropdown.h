// Edits the octave of a transpose parameter and keeps its semitone: the twin of the semitone
// dropdown over the list of octave names, element k standing for octave k - 3.
#pragma once

#include "ui/framework/UISemitoneDropdown.h"

class UIOctaveDropdown : public UISemitoneDropdown {
public:
    static constexpr int kOctaveList = 111;
    static constexpr int kLowestOctave = -3;

    UIOctaveDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle);

    const char* className() const override { return "UIOctaveDropdown"; }

    void setOctave(int octave);
    void drawRect(CGRect rect) override;

protected:
    // The range runs from the lowest octave over the list.
    void setValueList(CParameterValueList* list) override;
    int valueIndex() const override { return _octave; }
    void setValueIndex(int index) override { setOctave(index); }
    int elementIndex() const override { return _octave - kLowestOctave; }
    int valueOfMenuId(int id) const override { return id + kLowestOctave; }
};
