// The save button: a pop-up button whose "Save Preset" menu holds the file commands that apply to
// the current preset; the chosen command is its value, which the editor carries out.
#include "ui/views/UIPresetSaveDropdown.h"

#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

UIPresetSaveDropdown::UIPresetSaveDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                           const char* tag, UIEditorInterface* editor, std::string viewName,
                                           UIStylePtr offStyle, UIStylePtr onStyle, std::string buttonText)
    : UIPopupButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(offStyle),
                    std::move(onStyle), std::move(buttonText)) {}

UIPresetSaveDropdown::~UIPresetSaveDropdown() { UIKWMenu::release(_menu, _controller); }

void UIPresetSaveDropdown::setCurrentPreset(SPresetMetadata* record) {
    _pMetadata = record;
    _menuItemsNeedRefresh = true;
}

void UIPresetSaveDropdown::populateMenuItems() {
    if (!_menuItemsNeedRefresh && _menu) return;
    UIKWMenu::release(_menu, _controller);
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, nullptr);
    looks.scrollbarWidth = 20;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string("Save Preset"));
    _menu->setCanSelectSameMenuItem(true);
    // A factory preset is offered as a bank's preset is: saved only as a copy, never renamed or
    // deleted.
    const bool presetFile = CPresetManager::IsChangeablePresetFile(_pMetadata);
    const std::string name = _pMetadata != nullptr ? _pMetadata->m_szName : "";
    if (presetFile) _menu->addMenuItem("Save Preset", kSavePreset);
    _menu->addMenuItem("Save Preset As", kSavePresetAs);
    if (presetFile) {
        _menu->addMenuSeparator();
        _menu->addMenuItem("Rename " + name, kRenamePreset);
        _menu->addMenuItem("Delete " + name, kDeletePreset);
        _menu->addMenuSeparator();
    }
    _menu->addMenuItem("Set as Default Preset", kSetAsDefaultPreset);
    CPresetManager* library = _controller != nullptr ? _controller->getPresetManager() : nullptr;
    if (presetFile && library != nullptr && library->CanUploadPreset(_pMetadata) == 0) {
        _menu->addMenuSeparator();
        _menu->addMenuItem("Upload to Public Library", kUploadPreset);
        _menu->addMenuItem("Export Preset", kExportPreset);
    }
    _menuItemsNeedRefresh = false;
}

void UIPresetSaveDropdown::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) _touchOrigin = touch->locationInView(this);
    // A file gone since the editor last looked is not offered by the menu about to open.
    if (_controller != nullptr && !(_menu && _menu->isVisible())) _controller->followPresetFiles();
    populateMenuItems();
    if (_controller == nullptr) return;
    if (_menu->isVisible()) {
        setPressed(false);
        setNeedsDisplay();
        _controller->hideMenu(_menu.get());
        return;
    }
    setPressed(true);
    setNeedsDisplay();
    _controller->showMenu(_menu.get(), -1);
}

bool UIPresetSaveDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    setPressed(false);
    setNeedsDisplay();
    if (item == nullptr) return true;
    setControlValue(static_cast<float>(item->id));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    return true;
}
