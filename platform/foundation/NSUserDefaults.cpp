// User defaults of one suite, kept as a small key=value file: the app-group suites in the app-group
// container, the process's standard suite in its Library folder.
#include "platform/foundation/NSUserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"

std::string NSUserDefaults::PathForSuite(const std::string& suiteName) {
    std::string name;
    // The suite name becomes a file name: anything but letters, digits, '.', '-' and '_' is '_'.
    for (char c : suiteName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name += plain ? c : '_';
    }
    if (name.find_first_not_of('.') == std::string::npos) name.append(1, '_');
    return platform::GetFolder(platform::FolderKind::AppGroupContainer) + "/Preferences/" + name + ".txt";
}

std::string NSUserDefaults::PathForStandardSuite() {
    return platform::GetFolder(platform::FolderKind::Library) + "/Preferences/standard.txt";
}

namespace {

// A suite holds a few settings: a file of more is no suite of this program's.
constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;

// A value is one line of the file: backslashes and line breaks are written as escapes.
std::string EscapeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string UnescapeValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

NSUserDefaults::NSUserDefaults(const std::string& suiteName) : m_Path(PathForSuite(suiteName)) { read(); }

NSUserDefaults::NSUserDefaults(SFile file) : m_Path(std::move(file.path)) { read(); }

NSUserDefaults NSUserDefaults::standardUserDefaults() { return NSUserDefaults(SFile{PathForStandardSuite()}); }

void NSUserDefaults::read() {
    // A save killed before its rename leaves its temporary file beside the suite's, which no
    // later save takes again: it goes at the process's first read of the suite.
    {
        static std::mutex lock;
        static std::set<std::string> cleaned;
        std::lock_guard<std::mutex> guard(lock);
        if (cleaned.insert(m_Path).second) CFileReplacement::RemoveLeftoversOf(m_Path);
    }
    // Only a regular file of a suite's size is read: a named pipe there would hold the start until
    // someone wrote. What is there instead is told and left as it is; the suite starts empty.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(m_Path, error);
    if (!std::filesystem::exists(status)) return;
    if (!std::filesystem::is_regular_file(status)) {
        platform::TellRefusedFile(m_Path, "it is not a regular file (a named pipe, a device or a folder)");
        return;
    }
    if (std::filesystem::file_size(m_Path, error) > kMaxFileBytes) {
        // Told as left as it is, and so it stays: the suite is not written over it.
        struct stat info {};
        if (::stat(m_Path.c_str(), &info) == 0) platform::KeepUnread(info);
        platform::TellRefusedFile(m_Path, "it is larger than " + std::to_string(kMaxFileBytes >> 20) +
                                              " MB, more than any user defaults hold");
        return;
    }
    std::ifstream in(m_Path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        m_Values[line.substr(0, eq)] = UnescapeValue(line.substr(eq + 1));
    }
}

int64_t NSUserDefaults::integerForKey(const std::string& key) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0' || errno != 0) return 0;
    return static_cast<int64_t>(v);
}

namespace {
// Keys are one line without '='; others cannot be stored in the file.
bool IsStorableKey(const std::string& key) { return !key.empty() && key.find_first_of("=\r\n") == std::string::npos; }
}  // namespace

void NSUserDefaults::setInteger(int64_t value, const std::string& key) {
    if (IsStorableKey(key)) m_Values[key] = std::to_string(value);
}

std::string NSUserDefaults::stringForKey(const std::string& key) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() ? it->second : std::string();
}

void NSUserDefaults::setString(const std::string& value, const std::string& key) {
    if (IsStorableKey(key)) m_Values[key] = value;
}

void NSUserDefaults::removeObjectForKey(const std::string& key) { m_Values.erase(key); }

bool NSUserDefaults::synchronize() {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), ec);
    std::string text;
    for (const auto& entry : m_Values) text += entry.first + '=' + EscapeValue(entry.second) + '\n';
    std::string error;
    return CFileReplacement::WriteWhole(m_Path, text.data(), text.size(), error);
}
