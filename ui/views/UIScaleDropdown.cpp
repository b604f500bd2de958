// The tuning scale of the preset or of the whole instrument as a dropdown whose menu ends with the
// import and export of scales; Scala files dropped on it are saved among the user's scales,
// imported and selected as one edit.
#include "ui/views/UIScaleDropdown.h"

#include <cstring>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterValueList.h"
#include "library/DropScalaFile.h"
#include "platform/uikit/UIDropSession.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/UIDroppedFiles.h"

UIScaleDropdown::UIScaleDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                 UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)),
      _dropInteraction(std::make_shared<UIDropInteraction>(this)) {
    addInteraction(_dropInteraction);
}

void UIScaleDropdown::refreshScales() {
    // An import rebuilds the list: its length, and so the highest value, may have changed.
    setValueList(_preset != nullptr ? _preset->GetParameterValueList(getControlTag()) : nullptr);
}

void UIScaleDropdown::populateScaleMenu() {
    if (_menu) return;
    refreshScales();
    populateMenuItems();
    if (!_menu) return;
    _menu->addMenuSeparator();
    _menu->addMenuItem("Import Scales", kImportScales);
    _menu->addMenuItem("Export Scales", kExportScales);
}

void UIScaleDropdown::handleSingleTap(UIGestureRecognizer* recognizer) {
    populateScaleMenu();
    UIDropdown::handleSingleTap(recognizer);
}

bool UIScaleDropdown::updateValueFromMenu(UIView* menu) {
    const auto* kwMenu = dynamic_cast<UIKWMenu*>(menu);
    const SMenuItem* item = kwMenu != nullptr ? kwMenu->selectedItem() : nullptr;
    if (item != nullptr && item->id == kImportScales) {
        if (_controller != nullptr) _controller->importScales();
        // The next opening lists the imported scales.
        clearMenu();
        return true;
    }
    if (item != nullptr && item->id == kExportScales) {
        if (_controller != nullptr) _controller->exportScales();
        return true;
    }
    return UIDropdown::updateValueFromMenu(menu);
}

bool UIScaleDropdown::canHandleSession(const std::shared_ptr<UIDropSession>& session) {
    return session->hasItemsConformingToTypeIdentifiers(DropScalaFile::readableTypeIdentifiersForItemProvider());
}

void UIScaleDropdown::performDrop(const std::shared_ptr<UIDropSession>& session) {
    std::weak_ptr<UIView> weak = weak_from_this();
    session->loadObjectsOfClass<DropScalaFile>(
        [weak, session](const std::vector<std::shared_ptr<DropScalaFile>>& files) {
            auto self = std::dynamic_pointer_cast<UIScaleDropdown>(weak.lock());
            if (!self) return;
            // The objects come in item order, for the items that offered a scale.
            self->saveDroppedScales(files,
                                    SuggestedNames(*session, DropScalaFile::readableTypeIdentifiersForItemProvider()));
        });
}

void UIScaleDropdown::saveDroppedScales(const std::vector<std::shared_ptr<DropScalaFile>>& files,
                                        const std::vector<std::string>& suggestedNames) {
    const std::string folder = UIHelpers::getSharedDocumentsFolder() + "/Scales";
    const std::vector<std::string> paths =
        SaveDroppedFiles(std::vector<std::shared_ptr<CDropFile>>(files.begin(), files.end()), suggestedNames, folder,
                         ".scl", "Import Scales");
    if (!paths.empty() && _controller != nullptr) {
        const int scale = _controller->importScaleFiles(paths, folder);
        if (scale >= 0) {
            clearMenu();
            refreshScales();
            // The global list offers the preset's own scale first.
            const bool global = _valueList != nullptr && std::strcmp(_valueList->GetName(), "GlobalScale") == 0;
            beginEdit();
            setControlValue(static_cast<float>(scale + (global ? 1 : 0)));
            _controller->onControlValueChanged(this);
            endEdit();
        }
    }
    setNeedsDisplay();
}
