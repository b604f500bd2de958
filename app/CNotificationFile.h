// A push notification read from a JSON file, as mirovel-app --notify delivers it: one object
// with the texts "title" and "body", the object "link" of texts, and "tapped" (false: it arrives
// in the foreground, true: the user tapped it).
#pragma once

#include <string>

#include "platform/foundation/UNUserNotificationCenter.h"

struct SNotificationFile {
    UNNotificationContent content;
    bool tapped = false;
};

// False with the reason: text that is not JSON (UTF-8), larger than 64 KB or nested deeper
// than the link object, a value of the wrong type, or an unknown key.
bool ParseNotificationJson(const std::string& text, SNotificationFile& notification, std::string& error);
bool ReadNotificationFile(const std::string& path, SNotificationFile& notification, std::string& error);
