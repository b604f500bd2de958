#include "platform/foundation/NSUserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/foundation/PlatformEnvironment.h"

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

NSUserDefaults::NSUserDefaults(const std::string& suiteName) : m_Path(PathForSuite(suiteName)) {
    std::ifstream in(m_Path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        m_Values[line.substr(0, eq)] = line.substr(eq + 1);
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

void NSUserDefaults::setInteger(int64_t value, const std::string& key) {
    // Keys are one line without '='; others cannot be stored in the file.
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos) return;
    m_Values[key] = std::to_string(value);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) { m_Values.erase(key); }

bool NSUserDefaults::synchronize() {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), ec);
    const std::string temporary = m_Path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return false;
        for (const auto& entry : m_Values) out << entry.first << '=' << entry.second << '\n';
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(temporary, m_Path, ec);
    return !ec;
}
