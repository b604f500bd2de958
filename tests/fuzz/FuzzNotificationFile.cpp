// Reads arbitrary bytes as a notification file handed to the app, and checks that a file read
// once reads again to the same notification when written back as the reader takes it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/CNotificationFile.h"
#include "foundation/CCommonHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 17)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    SNotificationFile notification;
    std::string error;
    if (!ParseNotificationJson(text, notification, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::string again = "{\"title\": " + CCommonHelpers::JsonQuoted(notification.content.title) +
                        ", \"body\": " + CCommonHelpers::JsonQuoted(notification.content.body) +
                        ", \"tapped\": " + (notification.tapped ? "true" : "false");
    auto link = notification.content.userInfo.find("link");
    if (link != notification.content.userInfo.end()) {
        again += ", \"link\": {";
        bool first = true;
        for (const auto& [key, value] : link->second) {
            again += (first ? "" : ", ") + CCommonHelpers::JsonQuoted(key) + ": " + CCommonHelpers::JsonQuoted(value);
            first = false;
        }
        again += "}";
    }
    again += "}";
    SNotificationFile reread;
    if (!ParseNotificationJson(again, reread, error)) std::abort();
    if (reread.content.title != notification.content.title || reread.content.body != notification.content.body ||
        reread.tapped != notification.tapped || reread.content.userInfo != notification.content.userInfo)
        std::abort();
    return 0;
}
