// The editor controller's persisted skin choice and the dialogs a skin switch closes.
#include <memory>
#include <vector>

#include "editor/BaseViewController.h"

void BaseViewController::changeSkinIndex(int index) {
    if (index == _currentSkinIndex) return;
    _settings->setInteger(index, "SkinIndex");
    _settings->synchronize();
    setCurrentSkinIndex(index);
}

void BaseViewController::closeAllDialogs() {
    // closeDialog takes each out of the table; the copy keeps them alive through their close.
    std::vector<std::shared_ptr<UIDialogContainer>> open;
    open.reserve(_openDialogs.size());
    for (const auto& entry : _openDialogs) open.push_back(entry.second);
    for (const auto& dialog : open) closeDialog(dialog.get());
    _openDialogs.clear();
    _modalDialog = nullptr;
}

void BaseViewController::registerOpenDialog(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal) {
    if (!dialog) return;
    _openDialogs[dialog->getDialogId()] = dialog;
    if (isModal) _modalDialog = dialog.get();
}
