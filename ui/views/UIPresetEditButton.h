// The "Edit" button of a parameter group's panel: its menu resets, copies, pastes and locks the
// group, turns the changes since the last copy into modulation from a chosen source and loads
// the group's partial presets; a lock strip shows the lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/UIImageList.h"
#include "ui/framework/UIPopupButton.h"

class UIKWMenu;

class UIPresetEditButton : public UIPopupButton {
public:
    // The menu ids; partial presets are kPartialPreset + their position in the group's list,
    // modulation sources kModulationSource + the engine's source number.
    enum ECommand {
        kReset = 0,
        kCopy = 1,
        kPaste = 2,
        kLock = 3,
        kUnlock = 4,
        kPartialPreset = 10000,
        kModulationSource = 20000,
    };
    static constexpr int kMaximumPresetFolders = 64;

    // The background strip alone, the style as both the off and on style of the pop-up button.
    UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName, UIEditorInterface* editor,
                       UIStylePtr backgroundStyle);
    // With a lock strip, and a text of its own in the two styles.
    UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, UIImageListPtr lockImage, const char* groupName,
                       UIEditorInterface* editor, UIStylePtr offStyle, UIStylePtr onStyle, std::string buttonText);
    // The two styles and the text go to the pop-up button; the button draws its strip only.
    UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName, UIEditorInterface* editor,
                       UIStylePtr offStyle, UIStylePtr onStyle, std::string buttonText);
    ~UIPresetEditButton() override;

    const char* className() const override { return "UIPresetEditButton"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "PresetEditButton" || UIPopupButton::isTypeOf(name);
    }

    void setMenuItemNeedsRefresh(bool refresh) { _menuItemsNeedRefresh = refresh; }
    bool getMenuItemNeedsRefresh() const { return _menuItemsNeedRefresh; }
    CChunkInstance* getParameterGroup() const { return _parameterGroup; }
    UIKWMenu* getMenu() const { return _menu.get(); }
    // The group's name from the root, ':' between nested groups, at most 31 characters.
    std::string groupFullName() const;

    // Builds the menu afresh for the group's lock, changes and partial presets.
    void populateMenuItems();
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    // Acts on the live preset; reports no value and opens no undo step; the menu closes.
    bool updateValueFromMenu(UIView* menu) override;
    // The strips side by side when their widths fill the button, else the lock below.
    void drawRect(CGRect rect) override;

private:
    UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName, UIEditorInterface* editor,
                       UIStylePtr popupOffStyle, UIStylePtr popupOnStyle, std::string popupText,
                       UIImageListPtr lockImage, UIStylePtr offStyle, UIStylePtr onStyle, std::string buttonText, int);
    static CChunkInstance* FindGroup(UIEditorInterface* editor, const char* groupName);
    // The partial preset of the library's list entry (its path, '?' and its sub-folder) onto the
    // group, asked of the controller, which loads it off this thread; one that cannot be loaded
    // is told by name and leaves the sound as it was.
    void loadPartialPreset(const std::string& entry);

    std::shared_ptr<UIKWMenu> _menu;
    UIImageListPtr _lockImage;
    CGPoint _touchOrigin;
    bool _menuItemsNeedRefresh = true;
    CChunkInstance* _parameterGroup = nullptr;
    const std::vector<std::string>* _presetsList = nullptr;  // the library's
    std::string _buttonText;
    UIStylePtr _onStyle;
    UIStylePtr _offStyle;
};
