// Writing a file at a path in one piece: a regular file there is replaced in one step, anything
// else there is left to its owner.
#include "platform/foundation/CFileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/RefusedFiles.h"

namespace {

std::atomic<const CFileReplacement::SSystemCalls*> g_Calls{nullptr};

int SyncDescriptor(int fd) {
    const CFileReplacement::SSystemCalls* calls = g_Calls.load(std::memory_order_acquire);
    return calls != nullptr ? calls->sync(fd) : fsync(fd);
}

int RenameFile(const char* from, const char* to) {
    const CFileReplacement::SSystemCalls* calls = g_Calls.load(std::memory_order_acquire);
    return calls != nullptr ? calls->rename(from, to) : std::rename(from, to);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts the folder's entries on the disk, so that a rename just made survives a power cut. A
// file system that cannot sync a folder (EINVAL) has nothing more to do.
bool SyncFolder(const std::string& folder, const std::string& path, std::string& error) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && (SyncDescriptor(fd) == 0 || errno == EINVAL);
    if (!ok) error = path + ": the folder could not be put on the disk (" + std::strerror(errno) + ")";
    if (fd >= 0) close(fd);
    return ok;
}

// Whether the process may not write the file by its mode: its owner, group or others' write
// permission, whichever applies (and the file's access lists); for the superuser, whom no mode
// stops, no write permission for anybody.
bool IsReadOnly(const std::string& target, const struct stat& info) {
    if (geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string ReadOnlyRefusal(const std::string& path) {
    return path + ": the file is read-only; it is left as it is and nothing was written";
}

// What a path's links lead to, as far as the process's own descriptors are concerned.
enum class eDescriptor { None, Ours, Another };

void AppendParts(const std::string& text, std::deque<std::string>& parts, bool atFront) {
    std::deque<std::string> found;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t slash = std::min(text.find('/', at), text.size());
        std::string part = text.substr(at, slash - at);
        if (!part.empty() && part != ".") found.push_back(std::move(part));
        at = slash + 1;
    }
    parts.insert(atFront ? parts.begin() : parts.end(), found.begin(), found.end());
}

bool IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether folder (free of links) is a process's folder of descriptors, /proc/PID/fd or
// /proc/PID/task/TID/fd of the proc file system; process is then PID.
bool IsDescriptorFolder(const std::string& folder, std::string& process) {
    std::deque<std::string> parts;
    AppendParts(folder, parts, false);
    const bool shape = (parts.size() == 3 || (parts.size() == 5 && parts[2] == "task" && IsNumber(parts[3]))) &&
                       parts.front() == "proc" && IsNumber(parts[1]) && parts.back() == "fd";
    struct statfs system {};
    constexpr long kProcMagic = 0x9fa0;
    if (!shape || statfs(folder.c_str(), &system) != 0 || static_cast<long>(system.f_type) != kProcMagic) return false;
    process = parts[1];
    return true;
}

// Follows the path's links one by one (as the system does) and finds whether its last one is
// an entry of a process's descriptor folder: such an entry opens the file it names afresh,
// with a position of its own (and not at all for a socket), so writing through it would
// replace, truncate or miss what the descriptor's owner writes; the descriptor itself keeps
// its position.
eDescriptor NamedDescriptor(const std::string& path, int& descriptor) {
    std::deque<std::string> todo;
    if (path.empty()) return eDescriptor::None;
    if (path[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) return eDescriptor::None;
        AppendParts(here, todo, false);
    }
    AppendParts(path, todo, false);
    std::string resolved;
    for (int links = 0; !todo.empty();) {
        const std::string part = todo.front();
        todo.pop_front();
        if (part == "..") {
            resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
            continue;
        }
        const std::string candidate = resolved + "/" + part;
        struct stat info {};
        if (lstat(candidate.c_str(), &info) != 0) return eDescriptor::None;
        if (!S_ISLNK(info.st_mode)) {
            resolved = candidate;
            continue;
        }
        std::string process;
        if (todo.empty() && IsNumber(part) && IsDescriptorFolder(resolved.empty() ? "/" : resolved, process)) {
            // A thread of this process has its folder of the same descriptors.
            const bool ours =
                process == std::to_string(getpid()) || access(("/proc/self/task/" + process).c_str(), F_OK) == 0;
            if (!ours) return eDescriptor::Another;
            descriptor = std::atoi(part.c_str());
            return eDescriptor::Ours;
        }
        char target[PATH_MAX];
        const ssize_t length = ++links > 40 ? -1 : readlink(candidate.c_str(), target, sizeof target - 1);
        if (length <= 0) return eDescriptor::None;
        target[length] = '\0';
        if (target[0] == '/') resolved.clear();
        AppendParts(target, todo, true);
    }
    return eDescriptor::None;
}

std::string DescriptorRefusal(const std::string& path) {
    return path + ": it names a descriptor of another process; it is left as it is and nothing was written";
}

// What a path names, as far as a writer is concerned.
enum class eKind { Nothing, Regular, Folder, Other, Dangling, Link, Unknown };

eKind KindAt(const std::string& path, struct stat& info, int& code) {
    code = 0;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) return eKind::Regular;
        return S_ISDIR(info.st_mode) ? eKind::Folder : eKind::Other;
    }
    code = errno;
    if (code != ENOENT) return eKind::Unknown;
    struct stat link {};
    return lstat(path.c_str(), &link) == 0 ? eKind::Dangling : eKind::Nothing;
}

// What a name of the program's own holds itself, a link never followed: a link there, wherever
// it leads, is the program's to replace.
eKind KindOfName(const std::string& path, struct stat& info, int& code) {
    code = 0;
    if (lstat(path.c_str(), &info) != 0) {
        code = errno;
        return code == ENOENT ? eKind::Nothing : eKind::Unknown;
    }
    if (S_ISREG(info.st_mode)) return eKind::Regular;
    if (S_ISLNK(info.st_mode)) return eKind::Link;
    return S_ISDIR(info.st_mode) ? eKind::Folder : eKind::Other;
}

const char* Describe(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The message for something at path that this writer leaves alone.
std::string Refusal(const std::string& path, eKind kind, const struct stat& info) {
    const std::string what = kind == eKind::Dangling ? "a link that leads nowhere" : Describe(info.st_mode);
    return path + ": " + what + " is there, not a regular file; it is left as it is and nothing was written";
}

// The message for a finished file of the writer's own whose name holds something else now.
std::string FinishedRefusal(const std::string& finished) {
    return finished + ": the finished file is no longer there as a regular file (a link or something else came to " +
           "its name); it is left as it is and nothing was put in place";
}

constexpr const char kTemporaryMark[] = ".tmp-";
constexpr size_t kEnding = sizeof kTemporaryMark - 1 + ownnames::kTokenLetters;

// Creates a file of a name nobody can take first beside target (a name of the program's own, which
// a clean-up knows for its), exclusively and never through a link. The descriptor, or -1 with the
// reason.
int CreateBeside(const std::string& target, std::string& temporary, std::string& error) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = CFileReplacement::TemporaryPathBeside(target);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = temporary + ": " + std::strerror(errno);
    return -1;
}

// Where a rename's folder entry goes to the disk: at once, in a batch's Flush, or (for a staged
// file that is moved on later) nowhere.
struct SFolderEntry {
    bool flush = true;
    CFolderFlushes* batch = nullptr;
};

// Renames the finished file (its bytes already on the disk) over target (what path resolved
// to), unless what is there now is not a regular file (or, at a name of the program's own, a
// link, replaced itself) or is read-only: whatever came to the path while the file was written
// is left alone too. A finished file of the program's own is moved only while its name holds it,
// never a link that came there. Then puts the folder's new entry on the disk, or leaves it to
// the batch.
bool Install(const std::string& finished, const std::string& path, const std::string& target, std::string& error,
             SFolderEntry entry = {}, CFileReplacement::eNames names = CFileReplacement::eNames::Users) {
    using eNames = CFileReplacement::eNames;
    struct stat info {};
    int code = 0;
    const eKind now = names == eNames::Own ? KindOfName(target, info, code) : KindAt(target, info, code);
    if (now != eKind::Nothing && now != eKind::Regular && now != eKind::Link) {
        error = now == eKind::Unknown ? path + ": " + std::strerror(code) : Refusal(path, now, info);
        return false;
    }
    if (now == eKind::Regular && IsReadOnly(target, info)) {
        error = ReadOnlyRefusal(path);
        return false;
    }
    struct stat source {};
    if (names != eNames::Users && (lstat(finished.c_str(), &source) != 0 || !S_ISREG(source.st_mode))) {
        error = FinishedRefusal(finished);
        return false;
    }
    if (RenameFile(finished.c_str(), target.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!entry.flush) return true;
    if (entry.batch == nullptr) return SyncFolder(FolderOf(target), path, error);
    entry.batch->Add(FolderOf(target));
    return true;
}

// The file that a write to path replaces: path itself, or the regular file a link there leads
// to (info then that file's); false with the reason when what is there is not a regular file
// or is read-only.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& info, std::string& error) {
    info = {};
    int code = 0;
    const eKind kind = KindAt(path, info, code);
    if (kind == eKind::Unknown) {
        error = path + ": " + std::strerror(code);
        return false;
    }
    if (kind != eKind::Nothing && kind != eKind::Regular) {
        error = Refusal(path, kind, info);
        return false;
    }
    target = path;
    // A file a reader of the user's would not read for its size was told as left as it is.
    if (kind == eKind::Regular && platform::IsKeptUnread(info)) {
        error = path +
                ": a file the app did not read for its size is there; it is left as it is and nothing was "
                "written";
        return false;
    }
    if (kind == eKind::Regular) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        target = resolved;
        if (IsReadOnly(target, info)) {
            error = ReadOnlyRefusal(path);
            return false;
        }
    }
    return true;
}

// Whether a file of the program's own may be written at its name (info then what the name holds
// itself): nothing there, a regular file that is not read-only, or a link, which is replaced as a
// name; false with the reason for anything else.
bool CheckOwnName(const std::string& path, struct stat& info, std::string& error) {
    info = {};
    int code = 0;
    const eKind kind = KindOfName(path, info, code);
    if (kind == eKind::Unknown) {
        error = path + ": " + std::strerror(code);
        return false;
    }
    if (kind == eKind::Folder || kind == eKind::Other) {
        error = Refusal(path, kind, info);
        return false;
    }
    if (kind == eKind::Regular && IsReadOnly(path, info)) {
        error = ReadOnlyRefusal(path);
        return false;
    }
    return true;
}

// A copy of the process's descriptor that path names, to write into at its position (shared
// with the descriptor, so what its owner writes before and after stays in order). -1 with the
// reason when it is not open for writing, or leads to a folder, or (for a writer that does not
// stream) to anything but a regular file; info is what it leads to.
int CopyOfDescriptor(const std::string& path, int descriptor, bool regularOnly, struct stat& info, std::string& error) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fstat(descriptor, &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    if (S_ISDIR(info.st_mode) || (regularOnly && !S_ISREG(info.st_mode))) {
        error = Refusal(path, eKind::Other, info);
        return -1;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        error = path + ": its descriptor is open for reading only; nothing was written";
        return -1;
    }
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) error = path + ": " + std::strerror(errno);
    return copy;
}

// Flushes the stream and puts its bytes on the disk; false with the reason.
bool FlushToDisk(FILE* file, const std::string& written, std::string& error) {
    if (std::fflush(file) != 0 || SyncDescriptor(fileno(file)) != 0) {
        error = written + ": write error (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool CFileReplacement::Open(const std::string& path, eOthers others, std::string& error) {
    Abort();
    if (path.empty()) {
        error = "no file name was given";
        return false;
    }
    struct stat info {};
    int descriptor = -1;
    // A name of the program's own is never resolved: whatever a link there leads to, an open
    // descriptor included, is not its own.
    const eDescriptor named = others == eOthers::Own ? eDescriptor::None : NamedDescriptor(path, descriptor);
    if (named == eDescriptor::Another) {
        error = DescriptorRefusal(path);
        return false;
    }
    int code = 0;
    if (named == eDescriptor::Ours || (others == eOthers::WriteInto && KindAt(path, info, code) == eKind::Other)) {
        // Written into as it is: never created, emptied or replaced (a named pipe waits here
        // for its reader); a descriptor of the process's through itself, at its position.
        const int fd = named == eDescriptor::Ours
                           ? CopyOfDescriptor(path, descriptor, others != eOthers::WriteInto, info, error)
                           : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (named == eDescriptor::Ours && fd < 0) return false;
        // What the process printed before, still in its buffers, reaches the descriptor first.
        if (named == eDescriptor::Ours) {
            std::fflush(stdout);
            std::fflush(stderr);
        }
        struct stat opened {};
        if (fd < 0 || fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode) ||
            (named != eDescriptor::Ours && S_ISREG(opened.st_mode))) {
            error = path + ": " + (fd < 0 ? std::strerror(errno) : "it changed while it was opened");
            if (fd >= 0) close(fd);
            return false;
        }
        // "w" leaves the descriptor's file as it is: nothing is emptied, and a descriptor that
        // appends goes on appending.
        m_pFile = fdopen(fd, "wb");
        if (m_pFile == nullptr) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        m_bStream = true;
        m_strPath = path;
        return true;
    }
    // The file a link leads to is the one replaced, so the link stays the user's; at a name of the
    // program's own the name itself is.
    std::string target;
    if (!(others == eOthers::Own ? CheckOwnName(path, info, error) : ResolveTarget(path, target, info, error)))
        return false;
    if (others == eOthers::Own) target = path;
    // Until the file is renamed into place (or removed), a clean-up of its folder in any process
    // leaves it.
    COwnFolder::CWriting writing(target);
    if (writing.HeldElsewhere()) {
        error = target + ": " + COwnFolder::CWriting::kHeldElsewhere;
        return false;
    }
    std::string temporary;
    const int fd = CreateBeside(target, temporary, error);
    if (fd < 0) return false;
    if (S_ISREG(info.st_mode) && fchmod(fd, info.st_mode & 07777) != 0) {
        error = temporary + ": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    m_pFile = fdopen(fd, "wb");
    if (m_pFile == nullptr) {
        error = temporary + ": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    m_bStream = false;
    m_bOwn = others == eOthers::Own;
    m_strPath = path;
    m_strTarget = target;
    m_strTemporary = temporary;
    m_Writing = std::move(writing);
    return true;
}

bool CFileReplacement::Commit(std::string& error, CFolderFlushes* folders) {
    if (m_pFile == nullptr) {
        error = "no file is open";
        return false;
    }
    const std::string& written = m_bStream ? m_strPath : m_strTemporary;
    // A stream is the user's to keep; a file that takes another's place is on the disk first.
    bool ok = m_bStream ? std::fflush(m_pFile) == 0 : FlushToDisk(m_pFile, written, error);
    if (!ok && m_bStream) error = written + ": write error (" + std::strerror(errno) + ")";
    const int closed = std::fclose(m_pFile);
    m_pFile = nullptr;
    if (ok && closed != 0) {
        error = written + ": write error (" + std::strerror(errno) + ")";
        ok = false;
    }
    if (m_bStream) {
        m_bStream = false;
        return ok;
    }
    ok = ok &&
         Install(m_strTemporary, m_strPath, m_strTarget, error, {true, folders}, m_bOwn ? eNames::Own : eNames::Users);
    // (After the rename, a folder that could not be synced, the name is gone: nothing is removed.)
    if (!ok) unlink(m_strTemporary.c_str());
    m_strTemporary.clear();
    m_Writing.Release();
    return ok;
}

void CFileReplacement::Abort() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTemporary.empty()) {
        unlink(m_strTemporary.c_str());
        m_strTemporary.clear();
    }
    m_Writing.Release();
    m_bStream = false;
    m_bOwn = false;
}

namespace {

// The whole of the bytes at path through a replacement opened for others.
bool WriteWith(const std::string& path, const void* data, size_t size, CFileReplacement::eOthers others,
               std::string& error, CFolderFlushes* folders) {
    if (data == nullptr && size > 0) {
        error = path + ": nothing to write";
        return false;
    }
    CFileReplacement file;
    if (!file.Open(path, others, error)) return false;
    if (size > 0 && std::fwrite(data, 1, size, file.File()) != size) {
        error = (file.IsStream() ? path : file.GetTemporaryPath()) + ": write error (" + std::strerror(errno) + ")";
        return false;
    }
    return file.Commit(error, folders);
}

}  // namespace

bool CFileReplacement::WriteWhole(const std::string& path, const void* data, size_t size, std::string& error,
                                  CFolderFlushes* folders) {
    return WriteWith(path, data, size, eOthers::Refuse, error, folders);
}

bool CFileReplacement::ReplaceOwn(const std::string& path, const void* data, size_t size, std::string& error) {
    return WriteWith(path, data, size, eOthers::Own, error, nullptr);
}

std::string CFileReplacement::TemporaryPathBeside(const std::string& path) {
    return ownnames::Beside(path, kTemporaryMark);
}

bool CFileReplacement::IsTemporaryName(const std::string& name) { return ownnames::Carries(name, kTemporaryMark); }

bool CFileReplacement::IsTemporaryNameOf(const std::string& name, const std::string& of) {
    std::string stem;
    if (!ownnames::Carries(name, kTemporaryMark, "", &stem)) return false;
    if (stem == of) return true;
    // A name too long for the folder with the ending was cut short: only the longest that fits is
    // its form. A temporary file of a temporary file (a download's pages written in one piece) is
    // of the name the first was written beside.
    return (stem.size() < of.size() && stem.size() + kEnding >= NAME_MAX - 3 &&
            of.compare(0, stem.size(), stem) == 0) ||
           IsTemporaryNameOf(stem, of);
}

void CFileReplacement::RemoveLeftoversOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    COwnFolder(slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1)))
        .RemoveFiles([&name](const std::string& entry) { return IsTemporaryNameOf(entry, name); });
}

bool CFileReplacement::RemoveOwnName(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    platform::TellRefusedFile(path, platform::kNotARegularFile);
    return false;
}

bool CFileReplacement::CopyWhole(const std::string& source, const std::string& path, std::string& error,
                                 CFolderFlushes* folders) {
    FILE* in = std::fopen(source.c_str(), "rb");
    struct stat info {};
    if (in == nullptr || fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = source + ": " + (in == nullptr ? std::strerror(errno) : "not a regular file; nothing was copied");
        if (in != nullptr) std::fclose(in);
        return false;
    }
    CFileReplacement file;
    bool ok = file.Open(path, eOthers::Refuse, error);
    char buffer[65536];
    while (ok) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got == 0) break;
        if (std::fwrite(buffer, 1, got, file.File()) != got) {
            error = (file.IsStream() ? path : file.GetTemporaryPath()) + ": write error (" + std::strerror(errno) + ")";
            ok = false;
        }
    }
    if (ok && std::ferror(in)) {
        error = source + ": read error";
        ok = false;
    }
    std::fclose(in);
    return ok && file.Commit(error, folders);
}

bool CFileReplacement::OpenInPlace(const std::string& path, int mode, SInPlace& opened, std::string& error) {
    std::string closing;
    CloseInPlace(opened, closing);
    int descriptor = -1;
    switch (NamedDescriptor(path, descriptor)) {
        case eDescriptor::Another: error = DescriptorRefusal(path); return false;
        case eDescriptor::Ours: {
            struct stat info {};
            const int file = CopyOfDescriptor(path, descriptor, true, info, error);
            if (file < 0) return false;
            int rewrite = file;
            if ((fcntl(file, F_GETFL) & O_APPEND) != 0) {
                // A descriptor that appends writes every byte at the file's end, an offset given
                // or not: what is rewritten goes through an opening of the same file of its own.
                rewrite = open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
                struct stat again {};
                if (rewrite < 0 || fstat(rewrite, &again) != 0 || again.st_dev != info.st_dev ||
                    again.st_ino != info.st_ino) {
                    error = path +
                            ": its file, which the descriptor appends to, cannot be opened again to keep "
                            "what is written up to date (" +
                            std::strerror(rewrite < 0 ? errno : ESTALE) + "); nothing was written";
                    if (rewrite >= 0) close(rewrite);
                    close(file);
                    return false;
                }
            }
            opened.file = file;
            opened.rewrite = rewrite;
            opened.descriptor = true;
            opened.target.clear();
            return true;
        }
        case eDescriptor::None: break;
    }
    std::string target;
    struct stat info {};
    if (!ResolveTarget(path, target, info, error)) return false;
    // The file a link leads to, opened without following a link that took the name meanwhile and
    // without waiting, so that a named pipe that did is refused, not waited on.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat now {};
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        error = path + ": it changed while it was opened; it is left as it is";
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    opened.file = fd;
    opened.rewrite = fd;
    opened.descriptor = false;
    opened.target = target;
    return true;
}

int CFileReplacement::OpenInPlace(const std::string& path, int mode, std::string& error) {
    SInPlace opened;
    if (!OpenInPlace(path, mode, opened, error)) return -1;
    if (opened.rewrite != opened.file) close(opened.rewrite);
    return opened.file;
}

bool CFileReplacement::CloseInPlace(SInPlace& opened, std::string& error) {
    bool ok = true;
    if (opened.rewrite >= 0 && opened.rewrite != opened.file) close(opened.rewrite);
    if (opened.file >= 0 && close(opened.file) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    opened = SInPlace{};
    return ok;
}

bool CFileReplacement::IsReplaceable(const std::string& path, std::string& error) {
    int descriptor = -1;
    if (NamedDescriptor(path, descriptor) != eDescriptor::None) {
        error = path + ": it names an open descriptor, which is written into, never replaced";
        return false;
    }
    std::string target;
    struct stat info {};
    return ResolveTarget(path, target, info, error);
}

namespace {

// PutInPlace and StageInPlace: the finished file renamed over the regular file path leads to
// (or, at a name of the program's own, over the name itself), its bytes first put on the disk
// where flushBytes says so.
bool MoveInPlace(const std::string& finished, const std::string& path, CFileReplacement::eNames names,
                 std::string& error, SFolderEntry entry, bool flushBytes) {
    using eNames = CFileReplacement::eNames;
    // A name of the program's own is never resolved: what a link there leads to is not its own.
    std::string target = path;
    if (names != eNames::Own) {
        int descriptor = -1;
        if (NamedDescriptor(path, descriptor) != eDescriptor::None) {
            error = path + ": it names an open descriptor, which is written into, never replaced";
            return false;
        }
        struct stat info {};
        if (!ResolveTarget(path, target, info, error)) return false;
    }
    if (flushBytes) {
        // The finished file's bytes go to the disk before it takes the old file's place (where
        // the user's finished name is a link, the bytes of the file it leads to, and the link is
        // moved; a finished file of the program's own is never reached through a link).
        const int follow = names == eNames::Users ? 0 : O_NOFOLLOW;
        const int fd = open(finished.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | follow);
        const bool synced = fd >= 0 && SyncDescriptor(fd) == 0;
        if (!synced)
            error = fd < 0 && errno == ELOOP
                        ? FinishedRefusal(finished)
                        : finished + ": it could not be put on the disk (" + std::strerror(errno) + ")";
        if (fd >= 0) close(fd);
        if (!synced) return false;
    }
    return Install(finished, path, target, error, entry, names);
}

}  // namespace

bool CFileReplacement::PutInPlace(const std::string& finished, const std::string& path, eNames names,
                                  std::string& error, CFolderFlushes* folders, bool flushed) {
    return MoveInPlace(finished, path, names, error, {true, folders}, !flushed);
}

std::vector<bool> CFileReplacement::FlushFiles(const std::vector<std::string>& files) {
    // Each flush waits for the disk; several waiting at once share its commits.
    constexpr size_t kAtOnce = 8;
    std::vector<char> flushed(files.size(), 0);
    std::atomic<size_t> next{0};
    const auto flush = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            const int fd = open(files[i].c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            flushed[i] = fd >= 0 && SyncDescriptor(fd) == 0;
            if (fd >= 0) close(fd);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(kAtOnce, files.size()); ++i) helpers.emplace_back(flush);
    flush();
    for (std::thread& helper : helpers) helper.join();
    return std::vector<bool>(flushed.begin(), flushed.end());
}

bool CFileReplacement::StageInPlace(const std::string& finished, const std::string& path, std::string& error) {
    return MoveInPlace(finished, path, eNames::Own, error, {false, nullptr}, false);
}

bool CFileReplacement::NamesOpenDescriptor(const std::string& path) {
    int descriptor = -1;
    return NamedDescriptor(path, descriptor) != eDescriptor::None;
}

void CFileReplacement::SetSystemCalls(const SSystemCalls* calls) { g_Calls.store(calls, std::memory_order_release); }

bool CFolderFlushes::MakeFolders(const std::string& folder, std::error_code& error) {
    std::error_code ignored;
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, ignored);
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    error.clear();
    std::filesystem::create_directories(folder, error);
    for (const std::filesystem::path& made : missing)
        if (std::filesystem::is_directory(made, ignored))
            Add(made.has_parent_path() ? made.parent_path().string() : ".");
    return !error && std::filesystem::is_directory(folder, ignored);
}

CFolderFlushes::~CFolderFlushes() {
    std::string ignored;
    Flush(ignored);
}

bool CFolderFlushes::Flush(std::string& error) {
    bool ok = true;
    for (const std::string& folder : m_Folders) {
        std::string failed;
        if (!SyncFolder(folder, folder, failed) && ok) {
            error = failed;
            ok = false;
        }
    }
    m_Folders.clear();
    return ok;
}
