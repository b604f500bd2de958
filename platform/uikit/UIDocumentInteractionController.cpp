// The preview and "open in" of one document, recorded instead of shown.
#include "platform/uikit/UIDocumentInteractionController.h"

namespace {
// Records the path of each preview presented in one list shared by all controllers, and tells the
// delegate when a shown preview is dismissed.
std::vector<std::string>& Previewed() {
    static std::vector<std::string> documents;
    return documents;
}
}  // namespace

std::shared_ptr<UIDocumentInteractionController> UIDocumentInteractionController::interactionControllerWithURL(
    const std::string& url) {
    return std::make_shared<UIDocumentInteractionController>(url);
}

bool UIDocumentInteractionController::presentPreviewAnimated(bool) {
    // The controller the delegate names is only tested for null; a refusal records nothing.
    if (m_pDelegate == nullptr || m_pDelegate->documentInteractionControllerViewControllerForPreview(this) == nullptr)
        return false;
    m_bShown = true;
    Previewed().push_back(m_strUrl);
    return true;
}

void UIDocumentInteractionController::dismissPreviewAnimated(bool) {
    if (!m_bShown) return;
    // Cleared before the delegate is called, so a second dismissal from inside its callback
    // returns at once.
    m_bShown = false;
    if (m_pDelegate != nullptr) m_pDelegate->documentInteractionControllerDidEndPreview(this);
}

std::vector<std::string> UIDocumentInteractionController::previewedDocuments() { return Previewed(); }
void UIDocumentInteractionController::forgetPreviewedDocuments() { Previewed().clear(); }
