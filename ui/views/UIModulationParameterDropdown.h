// The target parameter of a modulation slot: its name, "--" for none, and a menu of every
// parameter that can be modulated, one sub-menu per run of a parameter group.
#pragma once

#include "ui/framework/UIDropdown.h"

class UIModulationParameterDropdown : public UIDropdown {
public:
    // tag is the slot's target tag.
    UIModulationParameterDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                  UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle);

    const char* className() const override { return "UIModulationParameterDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "ModulationParameterDropdown"; }

    // Builds the menu of targets unless there is one.
    void populateTargetMenu();
    void drawRect(CGRect rect) override;
    bool updateValueFromMenu(UIView* menu) override;
    void handleSingleTap(UIGestureRecognizer* recognizer) override;
    // A press does not step through targets.
    void handleLongPress(UIGestureRecognizer*) override {}
    // The text the closed dropdown shows.
    std::string displayText() const;

protected:
    bool drawsMidiFrame() const override { return false; }
};
