// The preview and "open in" of one document, recorded instead of shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

class UIDocumentInteractionController;
class UIView;
class UIViewController;

class UIDocumentInteractionControllerDelegate {
public:
    virtual ~UIDocumentInteractionControllerDelegate() = default;
    virtual UIViewController* documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController* controller) = 0;
    virtual void documentInteractionControllerDidEndPreview(UIDocumentInteractionController*) {}
};

class UIDocumentInteractionController {
public:
    // interactionControllerWithURL: a file path.
    static std::shared_ptr<UIDocumentInteractionController> interactionControllerWithURL(const std::string& url);
    explicit UIDocumentInteractionController(std::string url) : m_strUrl(std::move(url)) {}

    const std::string& URL() const { return m_strUrl; }
    // Not owned.
    void setDelegate(UIDocumentInteractionControllerDelegate* delegate) { m_pDelegate = delegate; }
    UIDocumentInteractionControllerDelegate* delegate() const { return m_pDelegate; }

    // presentPreviewAnimated: recorded; false without a delegate that names a controller.
    bool presentPreviewAnimated(bool animated);
    // dismissPreviewAnimated: the delegate hears the end of the preview.
    void dismissPreviewAnimated(bool animated);
    bool isPreviewShown() const { return m_bShown; }

    // The documents previewed so far, the oldest first.
    static std::vector<std::string> previewedDocuments();
    static void forgetPreviewedDocuments();

private:
    std::string m_strUrl;
    UIDocumentInteractionControllerDelegate* m_pDelegate = nullptr;
    bool m_bShown = false;
};
