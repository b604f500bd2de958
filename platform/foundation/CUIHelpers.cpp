#include "platform/foundation/CUIHelpers.h"

#include <cstring>
#include <mutex>

#include "platform/foundation/PlatformEnvironment.h"

namespace {
struct MessageLog {
    std::mutex lock;
    std::string title;
    std::string text;
    int count = 0;
};
MessageLog& Log() {
    static MessageLog log;
    return log;
}
}  // namespace

bool CUIHelpers::GetDllPath(char* path, int maxLength) {
    if (!path || maxLength <= 0) return false;
    std::string folder = platform::FindBundleFolder(platform::ResourceBundleIdentifier());
    if (folder.empty()) return false;
    size_t n = folder.size();
    if (n > static_cast<size_t>(maxLength - 1)) n = static_cast<size_t>(maxLength - 1);
    std::memcpy(path, folder.data(), n);
    path[n] = 0;
    return true;
}

int CUIHelpers::DisplayMessage(void*, const char* title, const char* text, eMessageBoxButtons,
                               eMessageBoxTypes) {
    MessageLog& log = Log();
    std::lock_guard<std::mutex> g(log.lock);
    log.title = title ? title : "";
    log.text = text ? text : "";
    ++log.count;
    return 1;
}

std::string CUIHelpers::GetLastMessageTitle() {
    std::lock_guard<std::mutex> g(Log().lock);
    return Log().title;
}

std::string CUIHelpers::GetLastMessageText() {
    std::lock_guard<std::mutex> g(Log().lock);
    return Log().text;
}

int CUIHelpers::GetMessageCount() {
    std::lock_guard<std::mutex> g(Log().lock);
    return Log().count;
}

void CUIHelpers::ClearMessages() {
    std::lock_guard<std::mutex> g(Log().lock);
    Log().title.clear();
    Log().text.clear();
    Log().count = 0;
}
