// Edits the semitone within the octave of a transpose parameter (14 bits, 128 steps a
// semitone, 8192 = none) and keeps its octave: the twelve names of a value list of the
// parameter definitions, chosen from a menu or stepped by a direct vertical drag. Its control
// value is the parameter's normalised value. The octave dropdown is its twin.
#pragma once

#include "ui/framework/UIDropdown.h"

class UISemitoneDropdown : public UIDropdown {
public:
    static constexpr int kSemitoneList = 112;
    static constexpr float kFullScale = 16256.0f;  // the largest 14-bit value in use

    UISemitoneDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                       UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle);

    const char* className() const override { return "UISemitoneDropdown"; }

    // Stores the value and splits it into octave and semitone.
    void setControlValue(float value) override;
    void setSemitone(int semitone);
    int getOctave() const { return _octave; }
    int getSemitones() const { return _semitones; }

    bool updateValueFromMenu(UIView* menu) override;
    // Every step reports, also one that lands on the same value.
    void positionChanged(CGPoint point) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // The normalised value of a transpose of so many semitones.
    static float ValueOfSemitones(int semitones);

protected:
    // Takes the value list of that number from the parameter definitions (none when missing).
    UISemitoneDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                       UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, int listIndex);

    int valueIndex() const override { return _semitones; }
    void setValueIndex(int index) override { setSemitone(index); }
    bool drawsMidiFrame() const override { return false; }
    // The value a menu row's id stands for.
    virtual int valueOfMenuId(int id) const { return id; }

    int32_t _octave = 0;
    int32_t _semitones = 0;
    int32_t _listIndex;
};
