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
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/foundation/BoundedLock.h"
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

// How long a writer waits for a clean-up of its folder: one of the program's holds the lock a
// millisecond or so; one held longer is another process's stopped inside its clean-up.
constexpr double kWriterWaitSeconds = 0.25;

// The folders (device and inode) whose lock another process held past a writer's wait: the next
// writer into one looks once without waiting, so that a start's writes do not wait in turn, until
// one finds it free again.
std::mutex gHeldLock;
std::set<std::pair<dev_t, ino_t>> gHeldFolders;

// The folder's lock shared, as a writer holds it, waited for a short while at most (none for a
// folder found held before); a folder held past it is told, once a process, among the start's
// messages.
platform::ELockWait LockShared(int descriptor, const std::string& folder) {
    struct stat info {};
    const bool known = ::fstat(descriptor, &info) == 0;
    const std::pair<dev_t, ino_t> key(info.st_dev, info.st_ino);
    bool heldBefore = false;
    {
        const std::lock_guard<std::mutex> guard(gHeldLock);
        heldBefore = known && gHeldFolders.count(key) > 0;
    }
    const platform::ELockWait result = platform::LockWithin(descriptor, LOCK_SH, heldBefore ? 0.0 : kWriterWaitSeconds);
    const bool held = result == platform::ELockWait::HeldElsewhere;
    if (known) {
        const std::lock_guard<std::mutex> guard(gHeldLock);
        if (held)
            gHeldFolders.insert(key);
        else
            gHeldFolders.erase(key);
    }
    if (held) platform::TellHeldFolder(folder);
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

COwnFolder::COwnFolder(const std::string& path) : m_strPath(path) { Open(AT_FDCWD, path); }

COwnFolder::COwnFolder(const COwnFolder& parent, const std::string& name) : m_strPath(parent.m_strPath + "/" + name) {
    if (parent.IsOwn()) {
        Open(parent.m_nFolder, name);
        return;
    }
    m_bMissing = parent.m_bMissing;
    m_strKind = parent.m_strKind;
}

void COwnFolder::Open(int at, const std::string& name) {
    m_nFolder = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_nFolder >= 0) return;
    const int code = errno;
    struct stat info {};
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Below a name that is no folder (a link to a file where the cache folder was), nothing
        // can stand.
        m_bMissing = errno == ENOENT || errno == ENOTDIR;
        if (!m_bMissing) m_strKind = std::string("a name that cannot be looked at (") + std::strerror(errno) + ")";
        return;
    }
    m_strKind = S_ISDIR(info.st_mode) ? std::string("a folder that cannot be opened (") + std::strerror(code) + ")"
                                      : platform::KindOf(m_strPath, info.st_mode);
}

COwnFolder::~COwnFolder() {
    if (m_nFolder >= 0) ::close(m_nFolder);
}

std::string COwnFolder::Refusal() const {
    return m_strPath + " is " + m_strKind +
           ", where the program keeps files of its own: it is taken as yours, and nothing in it is removed";
}

std::vector<COwnFolder::SEntry> COwnFolder::Entries() const {
    std::vector<SEntry> entries;
    if (m_nFolder < 0) return entries;
    for (std::string& name : NamesIn(m_nFolder)) {
        struct stat info {};
        if (::fstatat(m_nFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back({std::move(name), static_cast<mode_t>(info.st_mode & S_IFMT)});
    }
    return entries;
}

COwnFolder::SRemoved COwnFolder::RemoveFiles(const OwnName& own, int depth) {
    SRemoved result;
    if (m_nFolder < 0 || !own) return result;
    // Where the lock cannot be had (a writer holds it, or the file system keeps no locks), no
    // file can be known for a finished writer's.
    if (Lock(m_nFolder, LOCK_EX | LOCK_NB) != 0) {
        result.busy = true;
        return result;
    }
    std::vector<std::string> folders;
    for (const SEntry& entry : Entries()) {
        if (S_ISDIR(entry.type)) folders.push_back(entry.name);
        if (!S_ISREG(entry.type) || !own(entry.name)) continue;
        if (::unlinkat(m_nFolder, entry.name.c_str(), 0) == 0) ++result.removed;
    }
    // Back to the run's shared hold (another clean-up may take the lock as it changes hands:
    // waited for a short while at most), else let go.
    if (m_bShared)
        m_bShared = LockShared(m_nFolder, m_strPath) == platform::ELockWait::Taken;
    else
        Lock(m_nFolder, LOCK_UN);
    // Each folder within under its own lock, which its writers hold.
    if (depth > 0) {
        for (const std::string& name : folders) {
            const SRemoved inside = COwnFolder(*this, name).RemoveFiles(own, depth - 1);
            result.removed += inside.removed;
            result.busy = result.busy || inside.busy;
        }
    }
    return result;
}

bool COwnFolder::MakeFolder(const std::string& name) {
    return m_nFolder >= 0 && (::mkdirat(m_nFolder, name.c_str(), 0777) == 0 || errno == EEXIST);
}

bool COwnFolder::RemoveFolder(const std::string& name, int depth) {
    COwnFolder folder(*this, name);
    if (folder.IsMissing()) return true;
    if (!folder.IsOwn() || depth < 0 || Lock(folder.m_nFolder, LOCK_EX | LOCK_NB) != 0) return false;
    bool emptied = true;
    for (const SEntry& entry : folder.Entries()) {
        // A link, whatever it leads to, goes as a name; a folder as a folder of its own.
        const bool gone = S_ISDIR(entry.type)
                              ? folder.RemoveFolder(entry.name, depth - 1)
                              : ::unlinkat(folder.m_nFolder, entry.name.c_str(), 0) == 0 || errno == ENOENT;
        emptied = gone && emptied;
    }
    Lock(folder.m_nFolder, LOCK_UN);
    return emptied && (::unlinkat(m_nFolder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool COwnFolder::HoldShared() {
    if (m_nFolder < 0) return false;
    const platform::ELockWait wait = LockShared(m_nFolder, m_strPath);
    m_bShared = wait == platform::ELockWait::Taken;
    return wait != platform::ELockWait::HeldElsewhere;
}

bool COwnFolder::OwnOrTold() const {
    // A folder the start could not make has been told as such.
    if (!IsOwn() && !IsMissing() && !platform::IsToldUnmade(m_strPath)) platform::TellKeptFolder(Refusal());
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
    // A clean-up holds the lock only while it removes what it found, never while it waits: one
    // that holds it longer is stopped, and the writer goes without its file this time.
    if (m_nFolder < 0) return;
    const platform::ELockWait wait = LockShared(m_nFolder, folder);
    m_bHeldElsewhere = wait == platform::ELockWait::HeldElsewhere;
    if (wait != platform::ELockWait::Taken) Release();
}

COwnFolder::CWriting::CWriting(CWriting&& other) noexcept
    : m_nFolder(std::exchange(other.m_nFolder, -1)), m_bHeldElsewhere(std::exchange(other.m_bHeldElsewhere, false)) {}

COwnFolder::CWriting& COwnFolder::CWriting::operator=(CWriting&& other) noexcept {
    if (this != &other) {
        Release();
        m_nFolder = std::exchange(other.m_nFolder, -1);
        m_bHeldElsewhere = std::exchange(other.m_bHeldElsewhere, false);
    }
    return *this;
}

void COwnFolder::CWriting::Release() {
    if (m_nFolder >= 0) ::close(m_nFolder);
    m_nFolder = -1;
}
