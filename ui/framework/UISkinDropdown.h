// Chooses the art of the app's iPad editor: a dropdown of the two skin sets, "Blue Skin" (0)
// and "Metallic Skin" (1), whatever value list its tag's parameter has. Every behaviour it does
// not name here is the dropdown's: the choice as one edit, the press-and-hold drag (which
// flips the value, wrapping), the orange frame of a linked MIDI controller.
#pragma once

#include <array>

#include "ui/framework/UIDropdown.h"

class UISkinDropdown : public UIDropdown {
public:
    static constexpr std::array<const char*, 2> kSkinNames = {"Blue Skin", "Metallic Skin"};

    UISkinDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                   UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle);

    const char* className() const override { return "UISkinDropdown"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "SkinDropdown" || UIBaseControl::isTypeOf(name);
    }

    // The two skin sets, ids their values; no sub-menus, separators or MIDI-learn rows.
    void populateMenuItems() override;
    // The entry of the value, always as text, over the strip's first frame.
    void drawRect(CGRect rect) override;

    // The entry of a value held to the two: below 0 the first, above 1 the last.
    static int EntryOfValue(float value);

protected:
    // The menu opens on the entry drawn; it always has its two.
    int elementIndex() const override { return EntryOfValue(_controlValue); }
    bool hasMenuEntries() const override { return true; }
};
