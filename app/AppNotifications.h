// The app's push notifications: the device token and its registration, the history of received
// notifications with their link alerts, and the news list built from the history and the
// catalogue's current news.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/UNUserNotificationCenter.h"

class CWebService;
class CProductMetadata;
class UIViewController;

// The list box the news are shown in.
class INewsList {
public:
    virtual ~INewsList() = default;
    virtual void removeAllItems() = 0;
    virtual void addItem(const char* text, int64_t value) = 0;
};

namespace AppNotifications {

// The history keeps this many notifications, the newest last.
constexpr size_t kHistoryLimit = 50;
// Alerts of "AppLink" notifications open this address followed by the store id.
constexpr const char* kAppLinkPrefix = "store-apps://app/id";

// The token's bytes as upper-case hexadecimal, two digits a byte.
std::string TokenText(const std::vector<uint8_t>& token);

// Sends a token the service has not accepted yet ("PushToken" differs) on the global queue; when
// the service accepts it, "PushToken" is stored from the main queue. False when nothing is sent.
bool RegisterToken(const std::string& tokenText, CWebService* service);

// Whether an announcement's address may be opened: https to one of the maker's own hosts.
bool IsOwnAddress(const std::string& address);
// The address an alert for this link opens; empty when the link opens nothing.
std::string LinkAddress(const std::string& type, const std::string& data);

// Records a received notification in "NotificationsJson" and "Notifications" and, for a link of
// a known type, presents an alert from presenter (when given). Returns the address the alert's
// OK opens (empty when none).
std::string Receive(const UNNotificationContent& content, UIViewController* presenter);

// The history's items, oldest first: "title. body", separators restored.
std::vector<std::string> HistoryItems();

// Clears the list, then adds the history (value 0) and the catalogue's news current on today
// (YYYYMMDD; 0: the local date) with their ids.
void LoadNews(INewsList& list, const CProductMetadata* catalogue, int32_t today = 0);

}  // namespace AppNotifications
