// Reads a whole input file of the render tool into memory, refusing files larger than a limit.
#include "tools/render/CToolInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens an input path as a regular file of limited size and reads it whole or in pieces at given
// offsets. Both ways begin with the same opening step, which examines the descriptor it holds and
// not the path, so the file that was checked is the file that is read. The whole-file reader
// closes the descriptor itself, through the stdio stream it wraps around it.
std::string TooLarge(const char* path, size_t maxSize) {
    return std::string(path) + ": the file is larger than " + std::to_string(maxSize) + " bytes";
}

}  // namespace

int CToolInputFile::Open(const char* path, size_t maxSize, uint64_t& size, std::string& error) {
    size = 0;
    // Non-blocking, so that a FIFO named as input cannot hold the open; it is refused below.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = std::string(path) + ": not a regular file";
        close(fd);
        return -1;
    }
    if (static_cast<uint64_t>(info.st_size) > maxSize) {
        error = TooLarge(path, maxSize);
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

bool CToolInputFile::ReadAt(int fd, uint64_t offset, void* bytes, size_t length, const char* path, std::string& error) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    while (length > 0) {
        // pread may deliver fewer bytes than asked, so pointer, offset and length move on together
        // until nothing is left. It does not move the descriptor's own position.
        const ssize_t got = pread(fd, p, length, static_cast<off_t>(offset));
        // A signal arrived before any byte was read; the same request is made again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = std::string(path) + (got < 0 ? ": read error" : ": the file was cut short while it was read");
            return false;
        }
        p += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool CToolInputFile::Read(const char* path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = Open(path, maxSize, size, error);
    if (fd < 0) return false;
    // Once this succeeds the stream owns the descriptor and fclose closes both; only the failure
    // path closes it directly.
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // Read to the end rather than trusting the size: a file may change while it is read.
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        // Tested before appending, so the vector never grows past the limit; exactly maxSize bytes
        // still pass.
        if (bytes.size() + got > maxSize) {
            error = TooLarge(path, maxSize);
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes needs a second pass that gets 0.
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                error = std::string(path) + ": read error";
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    // A caller never sees part of a file after a failure.
    if (!ok) bytes.clear();
    return ok;
}
