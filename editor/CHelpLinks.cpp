// The help menu's and the social buttons' links, the user manual's preview and the extension's
// use counter.
#include "editor/CHelpLinks.h"

#include <chrono>
#include <cstring>
#include <string>

#include "engine/CEngineGlobals.h"
#include "foundation/eSettingTypes.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentInteractionController.h"
#include "platform/uikit/UIViewController.h"

namespace {

constexpr const char* kUserManual = "MirovelIosUserManual.pdf";
// An upper bound for the length scan in gotoLink; a longer entry would be cut to this many
// characters.
constexpr size_t kMaximumAddressLength = 1023;

// Index 0 is the manual, shown in the preview rather than opened.
const char* const kLinks[CHelpLinks::kNumberOfLinks] = {
    nullptr,
    "https://www.dravoaudio.com/mirovel",
    "https://www.youtube.com/playlist?list=MirovelIosTutorials",
    "https://www.dravoaudio.com/mirovel-ios",
    "https://www.dravoaudio.com/contact?categoryId=3",
    "https://www.dravoaudio.com/contact?categoryId=8",
    "https://www.facebook.com/dravoaudio",
    "https://www.youtube.com/@dravoaudio",
    "https://twitter.com/dravoaudio",
    "https://soundcloud.com/dravoaudio",
    "https://apps.apple.com/app/dravo-audio",
};

// The preview asks the controller for what it is shown from, and tells it when it ends.
class DocumentPreviewDelegate : public UIDocumentInteractionControllerDelegate {
public:
    // The viewer is given as the address of the owner's shared pointer, not as a copy. One
    // delegate therefore serves each later preview, and it keeps none alive; both addresses must
    // stay valid as long as it does.
    DocumentPreviewDelegate(UIViewController* owner, std::shared_ptr<UIDocumentInteractionController>* viewer)
        : m_pOwner(owner), m_pViewer(viewer) {}
    UIViewController* documentInteractionControllerViewControllerForPreview(UIDocumentInteractionController*) override {
        return m_pOwner;
    }
    // The preview is calling: it is released once the call is over.
    void documentInteractionControllerDidEndPreview(UIDocumentInteractionController*) override {
        // Moving empties the owner's pointer at once, while the queued block carries the reference
        // until the main queue runs it. Resetting it here could destroy the controller inside its
        // own callback.
        DispatchQueue::main().async([ended = std::move(*m_pViewer)]() {});
    }

private:
    UIViewController* m_pOwner;
    std::shared_ptr<UIDocumentInteractionController>* m_pViewer;
};

// Counted once per process run.
bool gUseCounted = false;

}  // namespace

CHelpLinks::CHelpLinks(UIViewController& owner) : _owner(owner) {}

CHelpLinks::~CHelpLinks() = default;

void CHelpLinks::gotoLink(int index) {
    if (index < 0 || index >= kNumberOfLinks) return;
    // The manual has to be handled before the table is read, because its entry is null and the
    // length scan below would read through it.
    if (index == 0) {
        char folder[512] = {};
        // The buffer starts zeroed and one byte fewer than its size is offered, which leaves room
        // for the terminator.
        CEngineGlobals::GetPath(folder, 511, eSettingResourceFolder);
        previewDocumentWithURL(std::string(folder) + "/" + kUserManual);
        return;
    }
    const std::string address(kLinks[index], strnlen(kLinks[index], kMaximumAddressLength));
    UIApplication::sharedApplication().openURL(address);
}

void CHelpLinks::previewDocumentWithURL(const std::string& url) {
    // Storing the controller keeps it alive while the preview is up; a preview still held from
    // before loses this reference.
    _documentViewer = UIDocumentInteractionController::interactionControllerWithURL(url);
    // Made on the first preview and reused, which works because it points at the member and not at
    // one particular controller.
    if (!_documentViewerDelegate)
        _documentViewerDelegate = std::make_unique<DocumentPreviewDelegate>(&_owner, &_documentViewer);
    // Set before presenting, since the preview asks the delegate which view controller to appear
    // from.
    _documentViewer->setDelegate(_documentViewerDelegate.get());
    _documentViewer->presentPreviewAnimated(true);
}

void CHelpLinks::countUse() {
    if (gUseCounted) return;
    // The flag belongs to the process, so several editors opened in one run count as a single use.
    gUseCounted = true;
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    // A missing UseCount marks the first run: it stores 1 and the start time in seconds. The next
    // run finds 1, stores 2 and leaves the time alone.
    if (defaults.hasValueForKey("UseCount")) {
        defaults.setInteger(defaults.integerForKey("UseCount") + 1, "UseCount");
    } else {
        defaults.setInteger(1, "UseCount");
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        defaults.setInteger(std::chrono::duration_cast<std::chrono::seconds>(now).count(), "FirstRunTime");
    }
    defaults.synchronize();
}

// Only the flag is cleared, not the stored count, so the next countUse in the same process adds
// one more.
void CHelpLinks::forgetCountedUse() { gUseCounted = false; }
