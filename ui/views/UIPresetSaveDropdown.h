// The save button: a pop-up button whose "Save Preset" menu holds the file commands that apply
// to the current preset; the chosen command is its value, which the editor carries out.
#pragma once

#include <memory>

#include "ui/framework/UIPopupButton.h"

class UIKWMenu;
struct SPresetMetadata;

class UIPresetSaveDropdown : public UIPopupButton {
public:
    // The commands, as the menu ids and the value reported.
    enum ECommand {
        kSavePreset = 0,
        kSavePresetAs = 1,
        kRenamePreset = 2,
        kDeletePreset = 5,
        kSetAsDefaultPreset = 6,
        kExportPreset = 7,
        kUploadPreset = 8,
    };

    UIPresetSaveDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                         UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                         std::string buttonText);
    ~UIPresetSaveDropdown() override;

    const char* className() const override { return "UIPresetSaveDropdown"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "PresetSaveDropdown" || UIPopupButton::isTypeOf(name);
    }

    // No redraw; the menu is rebuilt at the next tap.
    void setCurrentPreset(SPresetMetadata* record);
    SPresetMetadata* getCurrentPreset() const { return _pMetadata; }
    void setMenuItemNeedsRefresh(bool refresh) { _menuItemsNeedRefresh = refresh; }
    bool getMenuItemNeedsRefresh() const { return _menuItemsNeedRefresh; }
    UIKWMenu* getMenu() const { return _menu.get(); }

    // Rebuilds the menu when marked: the save, rename and delete rows only for a preset file
    // that is not a factory preset,
    // the upload and export rows only for one the public library would take.
    void populateMenuItems();
    // Opens the menu, or closes the open one.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    // Reports the chosen command; the menu closes.
    bool updateValueFromMenu(UIView* menu) override;

private:
    std::shared_ptr<UIKWMenu> _menu;
    CGPoint _touchOrigin;
    bool _menuItemsNeedRefresh = true;
    SPresetMetadata* _pMetadata = nullptr;
};
