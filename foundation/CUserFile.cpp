// Opens a file the user may have put anywhere only when it is a regular file no larger than its
// reader takes.
#include "foundation/CUserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/CFileHelpers.h"
#include "platform/foundation/RefusedFiles.h"

namespace {

// Open with further flags of the open (O_NOFOLLOW); refused (when given) is the file as found
// where it is refused for its size.
CUserFile::EResult OpenWith(const char* path, uint64_t maxBytes, int flags, int& fd, uint64_t& size,
                            struct stat* refused = nullptr) {
    using R = CUserFile::EResult;
    fd = -1;
    size = 0;
    // Describe tells the open's own error; none is left over from before.
    errno = 0;
    if (path == nullptr || path[0] == '\0') return R::kCannotOpen;
    // Non-blocking, so that a named pipe cannot hold the open; it is refused below.
    const int opened = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
    // A link not followed is no regular file at the name, nor is a socket (which no open reads)
    // or a device without its driver.
    if (opened < 0)
        return (errno == ELOOP && (flags & O_NOFOLLOW) != 0) || errno == ENXIO ? R::kNotRegular : R::kCannotOpen;
    struct stat info {};
    R result = R::kOK;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode))
        result = R::kNotRegular;
    else if (static_cast<uint64_t>(info.st_size) > maxBytes)
        result = R::kTooLarge;
    if (result == R::kTooLarge && refused != nullptr) *refused = info;
    if (result != R::kOK) {
        ::close(opened);
        return result;
    }
    // Reads of a regular file never wait; the stream's reads go on as for any file.
    const int status = ::fcntl(opened, F_GETFL);
    if (status >= 0) ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK);
    fd = opened;
    size = static_cast<uint64_t>(info.st_size);
    return R::kOK;
}

}  // namespace

CUserFile::EResult CUserFile::Open(const char* path, uint64_t maxBytes, int& fd, uint64_t& size) {
    return OpenWith(path, maxBytes, 0, fd, size);
}

CUserFile::EResult CUserFile::OpenAtOwnName(const char* path, uint64_t maxBytes, int& fd, uint64_t& size) {
    return OpenWith(path, maxBytes, O_NOFOLLOW, fd, size);
}

FILE* CUserFile::OpenStream(const char* path, uint64_t maxBytes, EResult& result) {
    int fd = -1;
    uint64_t size = 0;
    result = Open(path, maxBytes, fd, size);
    if (result != kOK) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        result = kCannotOpen;
    }
    return file;
}

int CUserFile::Open(const char* path, uint64_t maxBytes, uint64_t& size, std::string& error) {
    int fd = -1;
    const EResult result = Open(path, maxBytes, fd, size);
    if (result != kOK) error = Describe(result, path, maxBytes);
    return fd;
}

std::string CUserFile::Describe(EResult result, const char* path, uint64_t maxBytes) {
    const std::string name = path != nullptr ? path : "";
    switch (result) {
        case kOK: return name;
        case kCannotOpen: return name + ": " + (errno != 0 ? std::strerror(errno) : "cannot be opened");
        case kNotRegular: return name + ": not a regular file";
        case kTooLarge: return name + ": the file is larger than " + std::to_string(maxBytes) + " bytes";
        case kReadError: return name + ": read error";
    }
    return name;
}

bool CUserFile::ReadAt(int fd, uint64_t offset, void* bytes, size_t length, const char* path, std::string& error) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t got = ::pread(fd, p, length, static_cast<off_t>(offset));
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

namespace {

// The rest of the stream, read to its end rather than trusting the size (a file may change
// while it is read): kTooLarge once it holds more than maxBytes.
CUserFile::EResult ReadToEnd(FILE* file, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (bytes.size() + got > maxBytes) return CUserFile::kTooLarge;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) return std::ferror(file) ? CUserFile::kReadError : CUserFile::kOK;
    }
}

}  // namespace

bool CUserFile::Read(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    EResult result = kOK;
    FILE* file = OpenStream(path, maxBytes, result);
    if (file == nullptr) {
        error = Describe(result, path, maxBytes);
        return false;
    }
    result = ReadToEnd(file, maxBytes, bytes);
    std::fclose(file);
    if (result == kOK) return true;
    error = Describe(result, path, maxBytes);
    bytes.clear();
    return false;
}

CUserFile::EResult CUserFile::ReadLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines) {
    EResult result = kOK;
    FILE* file = OpenStream(path, maxBytes, result);
    if (file == nullptr) return result;
    const bool read = CFileHelpers::ReadLinesFromStream(file, lines);
    std::fclose(file);
    return read ? kOK : kReadError;
}

namespace {

// A refusal of a file that is there, in the start's words. A file too large for its reader
// (found as info) at a name of the program's own (flags O_NOFOLLOW) is removed while the name
// still holds it; one of the user's is kept unread, no writer of the user's files writing over it.
void TellOwnRefusal(CUserFile::EResult result, const char* path, uint64_t maxBytes, int flags,
                    const struct stat& info) {
    if (result == CUserFile::kNotRegular) {
        platform::TellRefusedFile(path, platform::kNotARegularFile);
        return;
    }
    if (result != CUserFile::kTooLarge) return;
    const std::string reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if ((flags & O_NOFOLLOW) == 0) {
        platform::KeepUnread(info);
        platform::TellRefusedFile(path, reason);
        return;
    }
    struct stat there {};
    // Another file at the name already (the program's own, written meanwhile) is not refused.
    if (::lstat(path, &there) != 0 || there.st_dev != info.st_dev || there.st_ino != info.st_ino) return;
    if (::unlink(path) == 0)
        platform::TellRefusedFile(path, reason, platform::kRemovedFromOwnName);
    else
        platform::TellRefusedFile(path, reason + " (it could not be removed: " + std::strerror(errno) + ")");
}

// OpenOwnStream and OpenOwnNameStream: flags O_NOFOLLOW for a file at its own name, where a link
// is no file of the program's and is told nothing.
FILE* OpenOwnWith(const char* path, uint64_t maxBytes, int flags) {
    int fd = -1;
    uint64_t size = 0;
    struct stat refused {};
    const CUserFile::EResult result = OpenWith(path, maxBytes, flags, fd, size, &refused);
    FILE* file = result == CUserFile::kOK ? ::fdopen(fd, "rb") : nullptr;
    if (result == CUserFile::kOK && file == nullptr) ::close(fd);
    struct stat info {};
    const bool link = (flags & O_NOFOLLOW) != 0 && result == CUserFile::kNotRegular && ::lstat(path, &info) == 0 &&
                      S_ISLNK(info.st_mode);
    if (result != CUserFile::kOK && !link) TellOwnRefusal(result, path, maxBytes, flags, refused);
    return file;
}

bool ReadOwnWith(const char* path, uint64_t maxBytes, int flags, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* file = OpenOwnWith(path, maxBytes, flags);
    if (file == nullptr) return false;
    const CUserFile::EResult result = ReadToEnd(file, maxBytes, bytes);
    // A file that grew past the limit while it was read is refused as it stands now.
    struct stat grown {};
    if (result == CUserFile::kTooLarge) ::fstat(::fileno(file), &grown);
    std::fclose(file);
    TellOwnRefusal(result, path, maxBytes, flags, grown);
    if (result != CUserFile::kOK) bytes.clear();
    return result == CUserFile::kOK;
}

bool ReadOwnLinesWith(const char* path, uint64_t maxBytes, int flags, std::vector<char*>& lines) {
    FILE* file = OpenOwnWith(path, maxBytes, flags);
    if (file == nullptr) return false;
    const bool read = CFileHelpers::ReadLinesFromStream(file, lines);
    std::fclose(file);
    return read;
}

}  // namespace

FILE* CUserFile::OpenOwnStream(const char* path, uint64_t maxBytes) { return OpenOwnWith(path, maxBytes, 0); }

bool CUserFile::ReadOwn(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    return ReadOwnWith(path, maxBytes, 0, bytes);
}

bool CUserFile::ReadOwnLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines) {
    return ReadOwnLinesWith(path, maxBytes, 0, lines);
}

FILE* CUserFile::OpenOwnNameStream(const char* path, uint64_t maxBytes) {
    return OpenOwnWith(path, maxBytes, O_NOFOLLOW);
}

bool CUserFile::ReadOwnName(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    return ReadOwnWith(path, maxBytes, O_NOFOLLOW, bytes);
}

bool CUserFile::ReadOwnNameLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines) {
    return ReadOwnLinesWith(path, maxBytes, O_NOFOLLOW, lines);
}
