// A scratch file per fuzz process for readers that take a path.
#include "FuzzTempFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Makes one scratch folder per process at the first write and removes it at normal exit. Folder()
// holds its path, and an empty string means it is not made yet.
std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ec;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

}  // namespace

std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
    if (Folder().empty()) {
        char pattern[] = "/dev/shm/mirovel-fuzz-XXXXXX";
        char fallback[] = "/tmp/mirovel-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, so the patterns are writable arrays.
        const char* made = access("/dev/shm", W_OK) == 0 ? mkdtemp(pattern) : nullptr;
        if (!made) made = mkdtemp(fallback);
        if (!made) std::abort();
        Folder() = made;
        // Registered after Folder()'s string was constructed, so it runs before that string is
        // destroyed.
        std::atexit(RemoveFolder);
    }
    std::string path = Folder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}
