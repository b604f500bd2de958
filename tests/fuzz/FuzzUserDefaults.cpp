// Reads arbitrary bytes as a suite of user defaults, and checks that each value read, and a
// text with line breaks stored beside them, are written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzTempFile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static bool ready = false;
    if (!ready) {
        const std::string probe = WriteFuzzFile("probe", nullptr, 0);
        platform::SetFolder(platform::FolderKind::AppGroupContainer, probe.substr(0, probe.rfind('/')) + "/AppGroup");
        ready = true;
    }
    const std::string path = NSUserDefaults::PathForSuite("fuzz");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();

    // The keys the file's lines name (the text before their first "=").
    std::vector<std::string> keys;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < text.size() && keys.size() < 64;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const size_t eq = text.find('=', start);
        if (eq != std::string::npos && eq > start && eq < end) keys.push_back(text.substr(start, eq - start));
        start = end + 1;
    }
    NSUserDefaults read("fuzz");
    read.setString("two\nlines\\n=\r", "fuzz.added");
    read.setInteger(-42, "fuzz.number");
    if (!read.synchronize()) std::abort();
    NSUserDefaults again("fuzz");
    if (again.stringForKey("fuzz.added") != "two\nlines\\n=\r" || again.integerForKey("fuzz.number") != -42)
        std::abort();
    for (const std::string& key : keys) {
        if (read.hasValueForKey(key) != again.hasValueForKey(key)) std::abort();
        if (read.stringForKey(key) != again.stringForKey(key)) std::abort();
    }
    return 0;
}
