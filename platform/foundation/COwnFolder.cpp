// A folder of the program's own that a clean-up removes files from, and the lock by which a
// writer keeps a clean-up from the files it is writing.
#include "platform/foundation/COwnFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/foundation/RefusedFiles.h"

namespace platform {

std::string KindOf(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) return "a link that leads nowhere";
        return S_ISDIR(target.st_mode) ? "a link to a folder" : S_ISREG(target.st_mode) ? "a link to a file" : "a link";
    }
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

}  // namespace platform

namespace {

// flock, again after a signal.
int Lock(int descriptor, int operation) {
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The names directly in the folder open at descriptor, read from a descriptor of their own so
// that the folder's stays where it is.
std::vector<std::string> NamesIn(int descriptor) {
    std::vector<std::string> names;
    const int listing = ::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

}  // namespace

COwnFolder::COwnFolder(const std::string& path) : m_strPath(path) {
    m_nFolder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_nFolder >= 0) return;
    const int code = errno;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        m_bMissing = errno == ENOENT;
        if (!m_bMissing) m_strKind = std::string("a name that cannot be looked at (") + std::strerror(errno) + ")";
        return;
    }
    m_strKind = S_ISDIR(info.st_mode) ? std::string("a folder that cannot be opened (") + std::strerror(code) + ")"
                                      : platform::KindOf(path, info.st_mode);
}

COwnFolder::~COwnFolder() {
    if (m_nFolder >= 0) ::close(m_nFolder);
}

std::string COwnFolder::Refusal() const {
    return m_strPath + " is " + m_strKind +
           ", where the program keeps files of its own: it is taken as yours, and nothing in it is removed";
}

COwnFolder::SRemoved COwnFolder::RemoveFiles(const OwnName& own) {
    SRemoved result;
    if (m_nFolder < 0 || !own) return result;
    // Where the lock cannot be had (a writer holds it, or the file system keeps no locks), no
    // file can be known for a finished writer's.
    if (Lock(m_nFolder, LOCK_EX | LOCK_NB) != 0) {
        result.busy = true;
        return result;
    }
    for (const std::string& name : NamesIn(m_nFolder)) {
        if (!own(name)) continue;
        struct stat info {};
        if (::fstatat(m_nFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlinkat(m_nFolder, name.c_str(), 0) == 0) ++result.removed;
    }
    Lock(m_nFolder, m_bShared ? LOCK_SH : LOCK_UN);
    return result;
}

bool COwnFolder::HoldShared() {
    if (m_nFolder < 0) return false;
    m_bShared = Lock(m_nFolder, LOCK_SH) == 0;
    return m_bShared;
}

bool COwnFolder::OwnOrTold() const {
    if (!IsOwn() && !IsMissing()) platform::TellKeptFolder(Refusal());
    return IsOwn();
}

size_t COwnFolder::CleanUp(const std::string& path, const OwnName& own) {
    COwnFolder folder(path);
    return folder.OwnOrTold() ? folder.RemoveFiles(own).removed : 0;
}

// ---- Writers ----

COwnFolder::CWriting::CWriting(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    m_nFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    // A clean-up holds the lock only while it removes what it found, never while it waits.
    if (m_nFolder >= 0 && Lock(m_nFolder, LOCK_SH) != 0) Release();
}

COwnFolder::CWriting::CWriting(CWriting&& other) noexcept : m_nFolder(std::exchange(other.m_nFolder, -1)) {}

COwnFolder::CWriting& COwnFolder::CWriting::operator=(CWriting&& other) noexcept {
    if (this != &other) {
        Release();
        m_nFolder = std::exchange(other.m_nFolder, -1);
    }
    return *this;
}

void COwnFolder::CWriting::Release() {
    if (m_nFolder >= 0) ::close(m_nFolder);
    m_nFolder = -1;
}
