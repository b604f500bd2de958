// A push notification read from a JSON file, as mirovel-app --notify delivers it: one object with
// the texts "title" and "body", the object "link" of texts, and "tapped" (false: it arrives in the
// foreground, true: the user tapped it).
#include "app/CNotificationFile.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "foundation/CUserFile.h"

namespace {

// The notification file is small; a larger one is not a notification.
constexpr size_t kMaximumFileSize = 64 * 1024;
// The notification object and its link object: anything nested deeper is refused while it is
// read, before the parser builds it.
constexpr int kMaximumDepth = 2;

struct SNotificationTooDeep {};

// The library's own words for why it stopped, without its numbering.
std::string ParseErrorText(const nlohmann::json::exception& error) {
    std::string text = error.what();
    const size_t end = text.find("] ");
    return end != std::string::npos ? text.substr(end + 2) : text;
}

bool ReadText(const nlohmann::json& value, const char* key, std::string& out, std::string& error) {
    if (!value.is_string()) {
        error = std::string("\"") + key + "\" is not a text";
        return false;
    }
    out = value.get<std::string>();
    return true;
}

}  // namespace

bool ParseNotificationJson(const std::string& text, SNotificationFile& notification, std::string& error) {
    if (text.size() > kMaximumFileSize) {
        error = "the notification is larger than " + std::to_string(kMaximumFileSize) + " bytes";
        return false;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaximumDepth) throw SNotificationTooDeep{};
            return true;
        });
    } catch (const nlohmann::json::exception& failure) {
        // Bad syntax, and also a number past the range of a double (out of range).
        error = ParseErrorText(failure);
        return false;
    } catch (const SNotificationTooDeep&) {
        error = "the notification is nested deeper than its link object";
        return false;
    }
    if (!document.is_object()) {
        error = "the notification is not an object";
        return false;
    }
    SNotificationFile result;
    for (const auto& [key, value] : document.items()) {
        bool ok = true;
        if (key == "title") {
            ok = ReadText(value, "title", result.content.title, error);
        } else if (key == "body") {
            ok = ReadText(value, "body", result.content.body, error);
        } else if (key == "tapped") {
            ok = value.is_boolean();
            if (ok)
                result.tapped = value.get<bool>();
            else
                error = "\"tapped\" is neither true nor false";
        } else if (key == "link") {
            ok = value.is_object();
            if (!ok) error = "\"link\" is not an object";
            std::map<std::string, std::string>& link = result.content.userInfo["link"];
            for (auto entry = value.begin(); ok && entry != value.end(); ++entry)
                ok = ReadText(entry.value(), entry.key().c_str(), link[entry.key()], error);
        } else {
            // Unknown keys are refused, so a misspelt key does not pass unnoticed.
            error = "the unknown key \"" + key + "\"";
            ok = false;
        }
        if (!ok) return false;
    }
    notification = std::move(result);
    return true;
}

bool ReadNotificationFile(const std::string& path, SNotificationFile& notification, std::string& error) {
    // A named pipe or a folder named here is refused unread, never waited on.
    std::vector<uint8_t> bytes;
    if (!CUserFile::Read(path.c_str(), kMaximumFileSize, bytes, error)) {
        error = "cannot read " + error;
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    if (!ParseNotificationJson(text, notification, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
