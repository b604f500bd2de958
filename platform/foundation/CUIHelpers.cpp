// The resource-bundle location and the message routine that engine code hands its messages to.
#include "platform/foundation/CUIHelpers.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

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
// Cut to the buffer, the end mark included.
bool WriteTerminated(const std::string& text, char* path, int maxLength) {
    if (text.empty()) return false;
    size_t n = text.size();
    if (n > static_cast<size_t>(maxLength - 1)) n = static_cast<size_t>(maxLength - 1);
    std::memcpy(path, text.data(), n);
    path[n] = 0;
    return true;
}

// At most maxLength characters, zeros after a shorter text and no end mark beyond maxLength.
void CopyAtMost(const std::string& text, char* out, int maxLength) {
    if (out == nullptr || maxLength <= 0) return;
    std::strncpy(out, text.c_str(), static_cast<size_t>(maxLength));
}

std::string FileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string BundleFolder() { return platform::FindBundleFolder(platform::ResourceBundleIdentifier()); }

}  // namespace

bool CUIHelpers::GetDllPath(char* path, int maxLength) {
    if (!path || maxLength <= 0) return false;
    return WriteTerminated(BundleFolder(), path, maxLength);
}

bool CUIHelpers::GetDllBinaryFile(char* path, int maxLength) { return GetDllPath(path, maxLength); }

bool CUIHelpers::GetApplicationPath(char* path, int maxLength) {
    if (!path || maxLength <= 0 || BundleFolder().empty()) return false;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    return WriteTerminated(program.string(), path, maxLength);
}

void CUIHelpers::GetPluginDetails(char* platformName, char* applicationName, char* pluginName, char*, char* version,
                                  int maxLength) {
    char application[1024] = {0};
    char plugin[1024] = {0};
    GetApplicationPath(application, sizeof application);
    GetDllPath(plugin, sizeof plugin);
    CopyAtMost("MacOSX", platformName, maxLength);
    CopyAtMost(application[0] != 0 ? FileName(application) : "", applicationName, maxLength);
    CopyAtMost(plugin[0] != 0 ? FileName(plugin) : "", pluginName, maxLength);
    CopyAtMost("1.5.4,64bit", version, maxLength);
}

int CUIHelpers::DisplayMessage(void*, const char* title, const char* text, eMessageBoxButtons, eMessageBoxTypes) {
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
