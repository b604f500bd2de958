// The knob of one modulation slot's amount (the stored amount / 16384; for an additive slot
// 0.5 is no modulation). It drags and taps like the parameter knob but has no modulation arc,
// no live dot, no long press and takes no dropped source; a slot that is not additive may
// show a strip of its own.
#pragma once

#include "ui/framework/UIKnobControl.h"

class UIModulationAmountKnob : public UIKnobControl {
public:
    // initWithFrame:BackgroundImage:ParameterGroup:Tag:Editor:ViewName:UnipolarImage:
    UIModulationAmountKnob(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                           UIEditorInterface* editor, std::string viewName, UIImageListPtr unipolarImage);

    const char* className() const override { return "UIModulationAmountKnob"; }
    bool isTypeOf(const std::string& name) const override { return name == "ModulationAmountKnob"; }
    bool canDragFrom(UIBaseControl* /*control*/) override { return false; }
    void drawRect(CGRect rect) override;

    // The slot 0 to 35 of the amount tag (0 for a tag of 0 or less).
    int getSlot() const { return _slot; }
    // The slot's type (1 additive, 0 scaling) as the editor last read it under the preset lock: a
    // load on a worker rewrites the matrix while the window draws. Until one is shown the knob
    // reads its preset through the editor, under the preset lock.
    void showModulationType(int type);

private:
    int32_t _slot;
    int _shownType = -1;
    UIImageListPtr _unipolarImage;
};
