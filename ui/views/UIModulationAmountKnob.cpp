// The knob of one modulation slot's amount (the stored amount / 16384; for an additive slot 0.5 is
// no modulation).
#include "ui/views/UIModulationAmountKnob.h"

#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/ParameterNames.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIValueDrag.h"

// Paints one image of a strip, picked by the knob's value, with the strip itself chosen by the
// slot's modulation type. The slot is fixed at construction as the tag's distance from
// kMatrixAmounts, while the type comes from showModulationType() or, until that is called, from
// the preset.
UIModulationAmountKnob::UIModulationAmountKnob(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                               const char* tag, UIEditorInterface* editor, std::string viewName,
                                               UIImageListPtr unipolarImage)
    : UIKnobControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), false, 64.0f),
      _slot(_controlTag > 0 ? _controlTag - ParameterIndex::kMatrixAmounts : 0),
      _unipolarImage(std::move(unipolarImage)) {
    setNeedsDisplay();
}

void UIModulationAmountKnob::showModulationType(int type) {
    if (type == _shownType) return;
    _shownType = type;
    setNeedsDisplay();
}

void UIModulationAmountKnob::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    // The type read below stays local, so each draw asks the preset again until
    // showModulationType() supplies one.
    int type = _shownType;
    if (type < 0 && _controller != nullptr)
        _controller->readPreset([&](const CLivePresetInterface& preset) { type = preset.GetModulationType(_slot); });
    if (type < 0) type = 0;
    // Type 1 uses the background strip, and so does any type when no unipolar strip was given.
    const UIImageListPtr& strip = _unipolarImage && type != 1 ? _unipolarImage : _backgroundImage;
    if (strip) {
        strip->setSelectedIndex(getImageIndex());
        if (UIImagePtr image = strip->getSelectedImage()) {
            image->drawInRect(_frameRect);
            // During a value drag a second, half-transparent copy fills the whole bounds.
            if (_controlChangeType == kValueDrag) image->drawInRect(bounds(), kCGBlendModeNormal, 0.5);
        }
    }
    if (hasControllerMapping()) UIValueDrag::DrawControllerMark(CGRectInset(_frameRect, 2, 2), _midiCCColor, true);
}
