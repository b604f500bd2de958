// A dropdown whose "Banks" menu lists the sub-folders of one folder and that remembers the chosen
// one by name; the file dialogs pair it with a folder list box.
#include "ui/framework/UIFolderDropdown.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIKWMenu.h"

UIFolderDropdown::UIFolderDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                                   const std::string& initialFolder)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)) {
    _folders.reserve(10);
    setInitialFolderPath(initialFolder);
}

void UIFolderDropdown::setInitialFolderPath(const std::string& folder) {
    _initialFolderPath = ExpandFolderPlaceholders(folder);
    _selectedFolderName.reset();
    _folders.clear();
    std::error_code error;
    std::filesystem::directory_iterator entries(_initialFolderPath, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code statError;
        if (std::filesystem::is_directory(std::filesystem::path(_initialFolderPath) / name, statError)) {
            _folders.push_back(name);
        }
    }
    _minValue = 0.0f;
    _maxValue = static_cast<float>(_folders.size()) - 1.0f;
}

void UIFolderDropdown::setSelectedFolderName(std::optional<std::string> name) {
    _selectedFolderName = std::move(name);
    setNeedsDisplay();
}

std::optional<std::string> UIFolderDropdown::getSelectedFolderPath() const {
    if (!_selectedFolderName) return std::nullopt;
    return (std::filesystem::path(_initialFolderPath) / *_selectedFolderName).string();
}

void UIFolderDropdown::refreshMenuItems() {
    clearMenu();
    setInitialFolderPath(_initialFolderPath);
}

void UIFolderDropdown::populateFolderMenu() {
    if (_menu) return;
    _menu = UIKWMenu::initWithControl(this, _controller, menuLooks(), std::string("Banks"));
    // The folder shown is chosen again by its row's tap, as any other is.
    _menu->setCanSelectSameMenuItem(true);
    for (size_t i = 0; i < _folders.size(); ++i) _menu->addMenuItem(_folders[i], static_cast<int>(i));
}

int UIFolderDropdown::chosenRow() const {
    if (!_selectedFolderName) return -1;
    const auto at = std::find(_folders.begin(), _folders.end(), *_selectedFolderName);
    return at == _folders.end() ? -1 : static_cast<int>(at - _folders.begin());
}

void UIFolderDropdown::handleSingleTap(UIGestureRecognizer*) {
    if (_menu && _menu->isVisible()) {
        if (_controller != nullptr) _controller->hideMenu(_menu.get());
        return;
    }
    populateFolderMenu();
    if (_controller == nullptr) return;
    _popupMenuShown = true;
    _controller->showMenu(_menu.get(), chosenRow());
}

bool UIFolderDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    if (item == nullptr) return false;
    setSelectedFolderName(item->text);
    setControlValue(static_cast<float>(item->id));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    return true;
}

void UIFolderDropdown::drawRect(CGRect) {
    if (!_backgroundStyle) return;
    const std::string text = _selectedFolderName.value_or("");
    _backgroundStyle->drawText(text, text, bounds(), false);
}
