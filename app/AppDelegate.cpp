// The standalone app's delegate: launch (badge and notification set-up), files opened with the app,
// termination, and the push notifications with their device token.
#include "app/AppDelegate.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "app/AppNotifications.h"
#include "engine/CMidiSynthEngine.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Badge, sound and alert.
constexpr int kAuthorizationOptions = 7;
constexpr int kPresentationOptionAlert = 4;

}  // namespace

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
        DispatchQueue::main().async(
            [] { UNUserNotificationCenter::currentNotificationCenter().registerForRemoteNotifications(); });
    });
    return true;
}

bool AppDelegate::openURL(const std::string& path) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (regular && !error && size > kMaxOpenedFileBytes) {
        const std::string text = path + "\nis larger than any preset or bank the app reads (" +
                                 std::to_string(kMaxOpenedFileBytes >> 20) + " MB).";
        CUIHelpers::DisplayMessage(nullptr, "File too large", text.c_str(), eMessageBoxButtonsOK, eMessageBoxTypeError);
        return false;
    }
    // A file within the limit may still be more than the memory left; that is told, not fatal.
    try {
        DropPresetFile::Data data;
        if (regular && !error && size > 0) {
            std::ifstream in(path, std::ios::binary);
            data.resize(static_cast<size_t>(size));
            if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) data.clear();
        }
        if (data.empty()) {
            CUIHelpers::DisplayMessage(nullptr, "Could not open file", path.c_str(), eMessageBoxButtonsOK,
                                       eMessageBoxTypeError);
            return false;
        }
        if (!m_Loader) return false;
        const size_t slash = path.find_last_of('/');
        return m_Loader(std::make_shared<DropPresetFile>(std::move(data), DropPresetFile::kPresetDocumentType),
                        slash == std::string::npos ? path : path.substr(slash + 1));
    } catch (const std::bad_alloc&) {
        const std::string text = path + "\nneeds more memory than is free.";
        CUIHelpers::DisplayMessage(nullptr, "Could not open file", text.c_str(), eMessageBoxButtonsOK,
                                   eMessageBoxTypeError);
        return false;
    }
}

void AppDelegate::applicationWillTerminate() {
    if (CMidiSynthEngine* engine =
            CMidiSynthEngine::GetInstance(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100))
        engine->SaveSettings();
}

void AppDelegate::willPresentNotification(const UNNotificationContent& content,
                                          const std::function<void(int)>& completion) {
    m_strUrl = AppNotifications::Receive(content, m_pRoot);
    if (completion) completion(kPresentationOptionAlert);
}

void AppDelegate::didReceiveNotificationResponse(const UNNotificationContent& content,
                                                 const std::function<void()>& completion) {
    m_strUrl = AppNotifications::Receive(content, m_pRoot);
    if (completion) completion();
}

void AppDelegate::didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) {
    m_strToken = AppNotifications::TokenText(deviceToken);
    // A token that comes before the engine's web service exists is sent at the next launch.
    AppNotifications::RegisterToken(m_strToken, CMidiSynthEngine::m_pWebService);
}
