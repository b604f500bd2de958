// The standalone app's delegate: launch (badge and notification set-up), files opened with the app,
// termination, and the push notifications with their device token.
#include "app/AppDelegate.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "app/AppNotifications.h"
#include "editor/CImportExport.h"
#include "engine/CEngineInterface.h"
#include "foundation/CUserFile.h"
#include "library/CLibraryServices.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Badge, sound and alert.
constexpr int kAuthorizationOptions = 7;
// The alert bit alone: a notification that arrives while the app is in front is shown without
// sound or badge.
constexpr int kPresentationOptionAlert = 4;

}  // namespace

// The centre was handed a plain pointer to this object, which must not outlive it. It is cleared
// only while it still points here, so a delegate set later by someone else stays.
AppDelegate::~AppDelegate() {
    UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
    if (center.delegate() == this) center.setDelegate(nullptr);
}

bool AppDelegate::applicationDidFinishLaunching() {
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
    center.setDelegate(this);
    // Refused or not, the app registers; only a failed request stops it.
    center.requestAuthorization(kAuthorizationOptions, [](bool, const std::string& error) {
        if (!error.empty()) return;
        // The centre may answer on a thread of its own, hence the hop to the main queue. Neither
        // lambda captures the delegate, so a late answer does not depend on it being alive.
        DispatchQueue::main().async(
            [] { UNUserNotificationCenter::currentNotificationCenter().registerForRemoteNotifications(); });
    });
    return true;
}

// The extension is compared in lower case: "Loop.WAV" gives ".wav" and the sound file limit, while
// a name with no extension gets the preset limit. The cast to unsigned char matters because
// tolower is undefined for the negative values a plain char can hold.
uint64_t AppDelegate::MaxOpenedFileBytes(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".scl") return CUserFile::kMaxScaleBytes;
    if (extension == ".wav" || extension == ".wave") return CUserFile::kMaxWaveBytes;
    return CUserFile::kMaxPresetBytes;
}

AppDelegate::EOpenedFile AppDelegate::ReadOpenedFile(const std::string& path, uint64_t maxBytes,
                                                     std::vector<uint8_t>& bytes) {
    bytes.clear();
    int fd = -1;
    uint64_t size = 0;
    // The limit goes to Open, so a file over it is turned down before a buffer is allocated for
    // it.
    const CUserFile::EResult opened = CUserFile::Open(path.c_str(), maxBytes, fd, size);
    if (opened == CUserFile::kTooLarge) return EOpenedFile::kTooLarge;
    if (opened != CUserFile::kOK) return EOpenedFile::kUnreadable;
    // The descriptor is open from here on. Failures below are noted in result instead of returning
    // at once, so that every path reaches the close.
    EOpenedFile result = EOpenedFile::kRead;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        result = EOpenedFile::kNoMemory;
    }
    std::string error;
    // After a failed allocation the read is skipped and kNoMemory stands; otherwise exactly the
    // size reported by Open is asked for.
    if (result == EOpenedFile::kRead && !CUserFile::ReadAt(fd, 0, bytes.data(), bytes.size(), path.c_str(), error))
        result = EOpenedFile::kUnreadable;
    ::close(fd);
    // A failed read may have filled part of the buffer; callers get the whole file or an empty
    // vector.
    if (result != EOpenedFile::kRead) bytes.clear();
    return result;
}

// With no root view controller nothing is shown, and the false that openURL returns is the only
// sign of the failure.
void AppDelegate::tellOpenFailed(const std::string& title, const std::string& text) {
    auto alert = UIAlertController::alertControllerWithTitle(title, text, UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, nullptr));
    if (m_pRoot != nullptr) m_pRoot->presentViewController(alert, true, nullptr);
}

bool AppDelegate::openURL(const std::string& path) {
    // Bank files branch off before the read, so the preset size limit does not apply to them.
    // Without an importer the answer is false and no alert appears.
    if (CImportExport::IsBankFile(path)) return m_BankImporter && m_BankImporter(path);
    DropPresetFile::Data data;
    // What the app is handed goes to the preset reader: a larger file is refused unread.
    EOpenedFile read = ReadOpenedFile(path, CUserFile::kMaxPresetBytes, data);
    // No reader takes an empty file.
    if (read == EOpenedFile::kRead && data.empty()) read = EOpenedFile::kUnreadable;
    if (read == EOpenedFile::kTooLarge) {
        // The shift by 20 turns bytes into whole megabytes: 8388608 would read as 8.
        tellOpenFailed("File too large", path + "\nis larger than any preset the app reads (" +
                                             std::to_string(CUserFile::kMaxPresetBytes >> 20) + " MB).");
        return false;
    }
    // Put together before the load, so the handler below already has its text when memory has run
    // out.
    const std::string noMemory = path + "\nneeds more memory than is free.";
    if (read != EOpenedFile::kRead) {
        tellOpenFailed("Could not open file", read == EOpenedFile::kNoMemory ? noMemory : path);
        return false;
    }
    if (!m_Loader) return false;
    const size_t slash = path.find_last_of('/');
    // The load may still want more memory than is left; that is told, not fatal.
    try {
        // The bytes are moved into the preset file, not copied, so data must not be used after
        // this. The name is what follows the last slash: "/tmp/a/Pad.x" has it at index 6 and
        // gives "Pad.x"; a path without a slash is passed whole.
        return m_Loader(std::make_shared<DropPresetFile>(std::move(data), DropPresetFile::kPresetDocumentType),
                        slash == std::string::npos ? path : path.substr(slash + 1));
    } catch (const std::bad_alloc&) {
        tellOpenFailed("Could not open file", noMemory);
        return false;
    }
}

void AppDelegate::applicationWillTerminate() {
    CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    // Without an engine instance there are no settings to save.
    if (CEngineInterface* engine = CEngineInterface::Instance()) engine->SaveSettings();
}

void AppDelegate::willPresentNotification(const UNNotificationContent& content,
                                          const std::function<void(int)>& completion) {
    // Each notification replaces the address, with an empty string when its link opens nothing.
    m_strUrl = AppNotifications::Receive(content, m_pRoot);
    // The system waits for this answer before it decides how to show the notification.
    if (completion) completion(kPresentationOptionAlert);
}

void AppDelegate::didReceiveNotificationResponse(const UNNotificationContent& content,
                                                 const std::function<void()>& completion) {
    m_strUrl = AppNotifications::Receive(content, m_pRoot);
    if (completion) completion();
}

// The token's text is kept whether or not it is sent. With no services source the service is null,
// and RegisterToken then sends nothing.
void AppDelegate::didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) {
    m_strToken = AppNotifications::TokenText(deviceToken);
    // A token that comes before the web service exists (or with no services handed) is sent at
    // the next launch.
    AppNotifications::RegisterToken(m_strToken, m_Services ? m_Services().webService : nullptr);
}
