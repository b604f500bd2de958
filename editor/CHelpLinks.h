// The help menu's and the social buttons' links, the user manual's preview and the extension's
// use counter.
#pragma once

#include <memory>
#include <string>

class UIDocumentInteractionController;
class UIDocumentInteractionControllerDelegate;
class UIViewController;

class CHelpLinks {
public:
    static constexpr int kNumberOfLinks = 11;

    // The preview is shown from the owner's view.
    explicit CHelpLinks(UIViewController& owner);
    ~CHelpLinks();
    CHelpLinks(const CHelpLinks&) = delete;
    CHelpLinks& operator=(const CHelpLinks&) = delete;

    // 0 previews the manual; 1 to 10 open their address; any other index does nothing.
    void gotoLink(int index);
    void previewDocumentWithURL(const std::string& url);
    // The open preview, or null.
    UIDocumentInteractionController* documentViewer() const { return _documentViewer.get(); }
    // One use per process run in the standard defaults ("UseCount", and "FirstRunTime" with the
    // first); forgetCountedUse starts a new run.
    static void countUse();
    static void forgetCountedUse();

private:
    UIViewController& _owner;
    std::shared_ptr<UIDocumentInteractionController> _documentViewer;
    std::unique_ptr<UIDocumentInteractionControllerDelegate> _documentViewerDelegate;
};
