#include "ui/views/UIScaleDropdown.h"

#include <filesystem>
#include <system_error>

#include "library/DropScalaFile.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/uikit/UIDropSession.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"

namespace {

// A suggested name that steps out of its folder is no name a user gives a scale.
bool ClimbsFolders(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

UIScaleDropdown::UIScaleDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                 UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)),
      _dropInteraction(std::make_shared<UIDropInteraction>(this)) {
    addInteraction(_dropInteraction);
}

void UIScaleDropdown::populateScaleMenu() {
    if (_menu) return;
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
            std::vector<std::string> names;
            for (const UIDragItem& item : session->items()) {
                if (item.itemProvider->hasItemConformingToTypeIdentifier(DropScalaFile::kReadableTypes[0])) {
                    names.push_back(item.itemProvider->suggestedName());
                }
            }
            self->saveDroppedScales(files, names);
        });
}

void UIScaleDropdown::saveDroppedScales(const std::vector<std::shared_ptr<DropScalaFile>>& files,
                                        const std::vector<std::string>& suggestedNames) {
    const std::string folder = UIHelpers::getSharedDocumentsFolder() + "/Scales";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size() && i < suggestedNames.size(); ++i) {
        const std::string& name = suggestedNames[i];
        std::string path;
        if (!ClimbsFolders(name)) path = files[i]->saveFileInFolder(folder, name + ".scl");
        if (path.empty() || path.size() > 511) {
            CUIHelpers::DisplayMessage(
                nullptr, "Import Scales",
                ("The scale \"" + name + "\" was not saved: its name is not a file name.").c_str(),
                eMessageBoxButtonsOK, eMessageBoxTypeError);
            continue;
        }
        paths.push_back(path);
    }
    if (!paths.empty() && _controller != nullptr) {
        const int position = _controller->importScaleFiles(paths, folder);
        if (position >= 0) {
            clearMenu();
            beginEdit();
            setControlValue(static_cast<float>(position));
            _controller->onControlValueChanged(this);
            endEdit();
        }
    }
    setNeedsDisplay();
}
