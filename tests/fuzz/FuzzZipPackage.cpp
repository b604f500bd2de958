// Extracts arbitrary bytes as a zip package and checks that nothing is written outside the target folder.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzTempFile.h"
#include "foundation/CFileHelpers.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static bool limited = false;
    if (!limited) {
        // An entry that inflates without end fails its write instead of filling the disk.
        rlimit limit{16u << 20, 16u << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        limited = true;
    }
    const std::string zip = WriteFuzzFile("package.zip", data, size);
    const fs::path scratch = fs::path(zip).parent_path();
    const fs::path box = scratch / "box";
    const fs::path target = box / "target";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(target / "sub", ec);
    CFileHelpers::ExtractZipFile(zip.c_str(), target.c_str());
    // Only the target folder may be below the box.
    for (fs::directory_iterator it(box, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != target) std::abort();
    // Nothing below may be a link, nor have a control character in its name.
    for (fs::recursive_directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink()) std::abort();
        for (unsigned char c : it->path().filename().string())
            if (c < 0x20 || c == 0x7F) std::abort();
    }
    fs::remove_all(box, ec);
    return 0;
}
