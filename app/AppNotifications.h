// The app's push notifications: the device token and its registration, and the history of
// received notifications with their link alerts (the news list shows the history first).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/UNUserNotificationCenter.h"

class CWebService;
class UIViewController;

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

}  // namespace AppNotifications
