#include "platform/uikit/UIDocumentPickerViewController.h"

#include <algorithm>

namespace {
std::vector<std::shared_ptr<UIDocumentPickerViewController>>& OpenPickers() {
    static std::vector<std::shared_ptr<UIDocumentPickerViewController>> pickers;
    return pickers;
}
}  // namespace

void UIDocumentPickerViewController::wasPresented() {
    OpenPickers().push_back(std::static_pointer_cast<UIDocumentPickerViewController>(shared_from_this()));
}

void UIDocumentPickerViewController::wasDismissed() {
    auto& open = OpenPickers();
    open.erase(std::remove_if(open.begin(), open.end(), [this](const auto& p) { return p.get() == this; }), open.end());
}

std::shared_ptr<UIDocumentPickerViewController> UIDocumentPickerViewController::currentPicker() {
    return OpenPickers().empty() ? nullptr : OpenPickers().back();
}

bool UIDocumentPickerViewController::pickDocuments(const std::vector<std::string>& urls) {
    std::shared_ptr<UIDocumentPickerViewController> picker = currentPicker();
    if (!picker) return false;
    OpenPickers().pop_back();
    picker->dismissViewControllerAnimated(true, nullptr);
    if (UIDocumentPickerDelegate* delegate = picker->m_pDelegate) {
        if (urls.empty())
            delegate->documentPickerWasCancelled(picker.get());
        else
            delegate->documentPickerDidPickDocumentsAtURLs(picker.get(), urls);
    }
    return true;
}

void UIDocumentPickerViewController::forgetOpenPickers() { OpenPickers().clear(); }
