// The source of a modulation matrix row: a choice writes both slots of the row and selects the
// source; the name of the source, a bar that follows its live output in the last played voice,
// and a highlighted look while it is the editor's selected source. A press makes it selected.
#pragma once

#include "ui/framework/UIDropdown.h"

class UIModulationSourceDropdown : public UIDropdown {
public:
    // The slots one choice writes: the tag's and the next.
    static constexpr int kNumberOfTargets = 2;
    static constexpr int kMaximumSourceSubMenus = 16;

    // tag is the source (or via) tag of the row's first slot.
    UIModulationSourceDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                               UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                               UIStylePtr selectedStyle);
    ~UIModulationSourceDropdown() override;

    const char* className() const override { return "UIModulationSourceDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "ModulationSourceDropdown"; }

    bool animate() override;
    void drawRect(CGRect rect) override;
    // The menu is kept for the next tap.
    void menuClosing(UIView* menu) override;
    bool updateValueFromMenu(UIView* menu) override;
    void handleLongPress(UIGestureRecognizer* recognizer) override;

    // The bar's length in points, -1 without one.
    int getRealtimePosition() const { return _lastRealtimePosition; }
    bool isBipolar() const { return _bipolarModulator; }
    // The bar's rectangle for the current position (empty without a bar).
    CGRect barRect() const;

protected:
    int rootScrollbarWidth() const override { return 20; }
    int maximumSubMenus() const override { return kMaximumSourceSubMenus; }
    bool hasMidiMenuItems() const override { return false; }
    bool drawsMidiFrame() const override { return false; }

private:
    UIStylePtr _selectedStyle;
    UIColorPtr _modulatorFillColor;
    int32_t _lastRealtimePosition = 0;
    int32_t _tag;
    bool _bipolarModulator = false;
};
