// The help menu, the links it and the social buttons open, the user manual's preview, the use
// counter, the identity probe at start-up and the share sheet's done button.
#include <chrono>
#include <cstring>
#include <string>

#include "editor/BaseViewController.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"

namespace {

constexpr const char* kUserManual = "MirovelIosUserManual.pdf";
constexpr size_t kMaximumAddressLength = 1023;

// Index 0 is the manual, shown in the preview rather than opened.
const char* const kLinks[BaseViewController::kNumberOfLinks] = {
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
    DocumentPreviewDelegate(UIViewController* owner, std::shared_ptr<UIDocumentInteractionController>* viewer)
        : m_pOwner(owner), m_pViewer(viewer) {}
    UIViewController* documentInteractionControllerViewControllerForPreview(UIDocumentInteractionController*) override {
        return m_pOwner;
    }
    // The preview is calling: it is released once the call is over.
    void documentInteractionControllerDidEndPreview(UIDocumentInteractionController*) override {
        DispatchQueue::main().async([ended = std::move(*m_pViewer)]() {});
    }

private:
    UIViewController* m_pOwner;
    std::shared_ptr<UIDocumentInteractionController>* m_pViewer;
};

// Counted once per process run.
bool gUseCounted = false;

}  // namespace

bool BaseViewController::showHelpPopupMenu() {
    auto* button = dynamic_cast<UIBaseControl*>(_helpButton.get());
    _popupMenu = UIKWMenu::initWithTag(CommandTag::kPageSelector, button, this, popupMenuLooks(), "Help");
    char platformName[64] = {}, applicationName[256] = {}, pluginName[256] = {}, unused[64] = {}, version[64] = {};
    CUIHelpers::GetPluginDetails(platformName, applicationName, pluginName, unused, version, 63);
    _popupMenu->addMenuLabel(std::string("Mirovel iOS v") + std::string(version, strnlen(version, 63)));
    _popupMenu->addMenuLabel("Revision 12883, built on 12/08/2022");
    _popupMenu->addMenuSeparator();
    _popupMenu->addMenuItem("Mirovel iOS User Manual", 10);
    _popupMenu->addMenuItem("Mirovel iOS Tutorial Videos", 12);
    _popupMenu->addMenuSeparator();
    _popupMenu->addMenuItem("Report an issue", 14);
    _popupMenu->addMenuItem("Request a new feature", 15);
    showMenu(_popupMenu.get(), -1);
    return true;
}

void BaseViewController::gotoLink(int index) {
    if (index < 0 || index >= kNumberOfLinks) return;
    if (index == 0) {
        char folder[512] = {};
        CMidiSynthEngine::GetPath(folder, 511, eSettingResourceFolder);
        previewDocumentWithURL(std::string(folder) + "/" + kUserManual);
        return;
    }
    const std::string address(kLinks[index], strnlen(kLinks[index], kMaximumAddressLength));
    UIApplication::sharedApplication().openURL(address);
}

void BaseViewController::previewDocumentWithURL(const std::string& url) {
    _documentViewer = UIDocumentInteractionController::interactionControllerWithURL(url);
    if (!_documentViewerDelegate)
        _documentViewerDelegate = std::make_unique<DocumentPreviewDelegate>(this, &_documentViewer);
    _documentViewer->setDelegate(_documentViewerDelegate.get());
    _documentViewer->presentPreviewAnimated(true);
}

void BaseViewController::showRatingView() {
    // The app asks for ratings on its own schedule; the extension only counts uses.
    if (!_isAudioUnit) {
        showStandaloneRatingView();
        return;
    }
    if (gUseCounted) return;
    gUseCounted = true;
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    if (defaults.hasValueForKey("UseCount")) {
        defaults.setInteger(defaults.integerForKey("UseCount") + 1, "UseCount");
    } else {
        defaults.setInteger(1, "UseCount");
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        defaults.setInteger(std::chrono::duration_cast<std::chrono::seconds>(now).count(), "FirstRunTime");
    }
    defaults.synchronize();
}

void BaseViewController::forgetCountedUse() { gUseCounted = false; }

void BaseViewController::initializeICloud() {
    // No iCloud folder is created or used; the identity is only read.
    _iCloudToken.clear();
    _iCloudExists = false;
}

void BaseViewController::hideAirDrop(UIView* /*sender*/) {
    if (presentedViewController()) dismissViewControllerAnimated(true, nullptr);
}
