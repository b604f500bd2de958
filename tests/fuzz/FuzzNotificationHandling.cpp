// Hands arbitrary bytes to the app as a received notification (through the notification file's
// reader) and checks what the app then records and offers to open.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTempFile.h"
#include "app/AppNotifications.h"
#include "app/CNotificationFile.h"
#include "platform/foundation/PlatformEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static bool ready = false;
    if (!ready) {
        const std::string probe = WriteFuzzFile("probe", nullptr, 0);
        const std::string scratch = probe.substr(0, probe.rfind('/'));
        platform::SetFolder(platform::FolderKind::AppGroupContainer, scratch + "/AppGroup");
        platform::SetFolder(platform::FolderKind::Library, scratch + "/Library");
        ready = true;
    }
    SNotificationFile notification;
    std::string error;
    if (!ParseNotificationJson(std::string(reinterpret_cast<const char*>(data), size), notification, error)) return 0;
    const std::string address = AppNotifications::Receive(notification.content, nullptr);
    // Only the maker's own pages or the store's app links are ever offered.
    if (!address.empty() && !AppNotifications::IsOwnAddress(address) &&
        address.rfind(AppNotifications::kAppLinkPrefix, 0) != 0)
        std::abort();
    if (AppNotifications::HistoryItems().size() > AppNotifications::kHistoryLimit) std::abort();
    return 0;
}
