// One slot of the layer's insert-effect chain: the effect's name in capitals, lit while the
// effect runs and dark when it is bypassed or the slot is empty. It follows the effect's bypass
// parameter as well as its own, a tap shows the effect's page of the effects tab view and a
// press-and-hold opens the menu of effects.
#pragma once

#include "ui/framework/UIDropdown.h"

class UIInsertDropdown : public UIDropdown {
public:
    static constexpr int kNumberOfEffects = 11;
    // The bypass parameter's tag of effects 1 to 11.
    static const char* const kBypassTags[kNumberOfEffects];

    UIInsertDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                     UIMultiview* multiView);
    ~UIInsertDropdown() override;

    const char* className() const override { return "UIInsertDropdown"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "InsertDropdown" || UIDropdown::isTypeOf(name);
    }

    // The slot parameter shows the slot's effect, the linked bypass parameter its bypass value.
    void setControlTag(int tag) override;
    void setControlValue(float value) override;

    void handleSingleTap(UIGestureRecognizer* recognizer) override;
    void handleLongPress(UIGestureRecognizer* recognizer) override;
    bool updateValueFromMenu(UIView* menu) override;
    void drawRect(CGRect rect) override;

    int getInsertParameterIndex() const { return _insertParameterIndex; }
    int getBypassParameterIndex() const { return _bypassParameterIndex; }
    float getInsertParameterValue() const { return _insertParameterValue; }
    float getBypassParameterValue() const { return _bypassParameterValue; }
    // A bypass parameter is linked and lets the effect run.
    bool isActive() const { return _bypassParameterIndex > 0 && _bypassParameterValue <= 0; }

private:
    void releaseBypass();

    int32_t _insertParameterIndex;
    int32_t _bypassParameterIndex = 0;
    float _insertParameterValue = -1.0f;
    float _bypassParameterValue = 0.0f;
    UIStylePtr _selectedStyle;
    UIColorPtr _highlightColor;
};
