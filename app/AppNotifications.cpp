// The app's push notifications: the device token and its registration, and the history of received
// notifications with their link alerts (the news list shows the history first).
#include "app/AppNotifications.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "library/CProductNews.h"
#include "library/CWebService.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"

namespace AppNotifications {

namespace {

// The history is one string in which each entry starts with the entry separator and joins title,
// body, type and data with the field separator: "<new>Sale<f>Half price<f>AppLink<f>123".
// Histories already stored are read with these same marks, so changing one would leave old entries
// unsplit.
const char kEntrySeparator[] = "<new>";
const char kFieldSeparator[] = "<f>";
// Hosts are compared whole, so a further subdomain has to be listed here before its links open.
const char* const kOwnHosts[] = {"tarvex.com", "www.tarvex.com", "news.tarvex.com"};

// A stored field never holds a separator: '&' and '<' are written as entities.
std::string EscapeField(const std::string& text) {
    // Escaping '&' as well keeps the step reversible: a text that already contains "&lt;" is
    // stored as "&amp;lt;" and comes back unchanged.
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// One pass from left to right that never looks again at what it wrote: "&amp;lt;" becomes "&lt;"
// and stays so, where replacing "&amp;" and then "&lt;" over the whole text would end in '<'. Any
// other '&' is copied as it is.
std::string UnescapeField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "&lt;") == 0) {
            out += '<';
            // Three here and one from the loop step over the four characters of the entity.
            i += 3;
        } else if (text.compare(i, 5, "&amp;") == 0) {
            out += '&';
            i += 4;
        } else {
            out += text[i];
        }
    }
    return out;
}

// There is at least one part, empty for an empty text, and a leading separator gives an empty
// first part: "<new>A<new>B" splits into "", "A" and "B".
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + separator.size();
    }
}

// HistoryItems reads title and body by position, so these two must stay first.
std::string Entry(const std::string& title, const std::string& body, const std::string& type, const std::string& data) {
    return EscapeField(title) + kFieldSeparator + EscapeField(body) + kFieldSeparator + EscapeField(type) +
           kFieldSeparator + EscapeField(data);
}

void AppendToHistory(const std::string& entry) {
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    std::vector<std::string> entries;
    for (const std::string& part : Split(defaults.stringForKey("Notifications"), kEntrySeparator))
        if (!part.empty()) entries.push_back(part);
    entries.push_back(entry);
    // Only the newest entries stay: with 50 stored, the new one makes 51 and the oldest is erased.
    // A longer stored history is cut to the limit in the same step.
    if (entries.size() > kHistoryLimit) entries.erase(entries.begin(), entries.end() - kHistoryLimit);
    std::string history;
    for (const std::string& e : entries) history += kEntrySeparator + e;
    defaults.setString(history, "Notifications");
    defaults.synchronize();
}

}  // namespace

std::string TokenText(const std::vector<uint8_t>& token) {
    std::string text;
    // Two digits and the terminating null; the byte 10 is written "0A".
    char digits[3];
    for (uint8_t byte : token) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

// True means only that a request was queued, not that the service took the token. The service is
// captured as a plain pointer, so it must stay alive until the request has ended.
bool RegisterToken(const std::string& tokenText, CWebService* service) {
    if (!service || tokenText.empty()) return false;
    if (NSUserDefaults::standardUserDefaults().stringForKey("PushToken") == tokenText) return false;
    // The request blocks for up to its time-out: it runs off the main thread, and only its
    // outcome comes back there.
    DispatchGlobalQueue::global().async([tokenText, service] {
        // On any other result "PushToken" keeps its old value, so the same token is sent again
        // when it is next registered.
        if (service->RegisterPushNotificationToken(tokenText.c_str()) != CWebService::kResultSuccess) return;
        DispatchQueue::main().async([tokenText] {
            NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
            defaults.setString(tokenText, "PushToken");
            defaults.synchronize();
        });
    });
    return true;
}

bool IsOwnAddress(const std::string& address) {
    const std::string scheme = "https://";
    // The scheme is matched in any letter case, and an address with nothing after it is refused.
    if (address.size() <= scheme.size() || strncasecmp(address.c_str(), scheme.c_str(), scheme.size()) != 0)
        return false;
    size_t end = address.find_first_of("/?#", scheme.size());
    std::string host =
        address.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
    // A port or a user name would bring ':' or '@' into this part, so such an address is refused
    // even if a listed host appears in it.
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    for (const char* own : kOwnHosts)
        if (strcasecmp(host.c_str(), own) == 0) return true;
    return false;
}

std::string LinkAddress(const std::string& type, const std::string& data) {
    if (type == "Announcement") return IsOwnAddress(data) ? data : std::string();
    if (type == "AppLink") {
        if (data.empty()) return std::string();
        // Digits only, so the data can add no path or query to the prefix it is joined to.
        for (char c : data)
            if (c < '0' || c > '9') return std::string();
        return kAppLinkPrefix + data;
    }
    return std::string();
}

// Every notification is stored, even one without a link; the type decides only whether an alert
// follows.
std::string Receive(const UNNotificationContent& content, UIViewController* presenter) {
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(content.description(), "NotificationsJson");
    defaults.synchronize();
    std::string type;
    std::string data;
    auto link = content.userInfo.find("link");
    if (link != content.userInfo.end()) {
        auto t = link->second.find("type");
        auto d = link->second.find("data");
        if (t != link->second.end()) type = t->second;
        if (d != link->second.end()) data = d->second;
    }
    AppendToHistory(Entry(content.title, content.body, type, data));
    if (type.empty() || data.empty() || (type != "Announcement" && type != "AppLink")) return std::string();
    // A known type may still give an empty address, for instance an announcement on an unlisted
    // host. The alert is shown all the same, and its OK then just closes it.
    std::string url = LinkAddress(type, data);
    auto alert = UIAlertController::alertControllerWithTitle(content.title, content.body, UIAlertControllerStyleAlert);
    // The address is captured by value because the alert is answered after this function has
    // returned.
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, [url](UIAlertAction*) {
        if (!url.empty()) UIApplication::sharedApplication().openURL(url);
    }));
    if (presenter) presenter->presentViewController(alert, true, nullptr);
    return url;
}

std::vector<std::string> HistoryItems() {
    std::vector<std::string> items;
    for (const std::string& part :
         Split(NSUserDefaults::standardUserDefaults().stringForKey("Notifications"), kEntrySeparator)) {
        // Fields are split before they are unescaped; the other way round, a '<' restored in a
        // title could form a separator.
        std::vector<std::string> fields = Split(part, kFieldSeparator);
        // Drops the empty part before the first entry separator, which has a single field.
        if (fields.size() < 2) continue;
        items.push_back(UnescapeField(fields[0]) + ". " + UnescapeField(fields[1]));
    }
    return items;
}

}  // namespace AppNotifications
