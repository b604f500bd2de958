#include "tools/render/CToolInputFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CToolInputFile::Read(const char* path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    struct stat info {};
    if (stat(path, &info) != 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::string(path) + ": not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > maxSize) {
        error = std::string(path) + ": the file is larger than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    // Read to the end rather than trusting the size: a file may change while it is read.
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (bytes.size() + got > maxSize) {
            error = std::string(path) + ": the file is larger than " + std::to_string(maxSize) + " bytes";
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                error = std::string(path) + ": read error";
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}
