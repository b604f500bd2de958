// Writing a file at a path in one piece: a regular file there is replaced in one step, anything
// else there is left to its owner.
#include "platform/foundation/CFileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// What a path names, as far as a writer is concerned.
enum class eKind { Nothing, Regular, Folder, Other, Dangling, Unknown };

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

// Six letters or digits nobody can guess before the write.
std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the system's source the name is still taken exclusively; it is only easier to guess.
        static std::atomic<unsigned long long> calls{0};
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = (static_cast<unsigned long long>(getpid()) << 32) ^ calls.fetch_add(1) ^
                                 static_cast<unsigned long long>(now.tv_nsec);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>((mix *= 0x9E3779B97F4A7C15ull) >> 56);
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// Creates a file of a name nobody can take first beside target (its name + ".tmp-" and six
// random letters), exclusively and never through a link. The descriptor, or -1 with the reason.
int CreateBeside(const std::string& target, std::string& temporary, std::string& error) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = target + ".tmp-" + RandomSuffix();
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = temporary + ": " + std::strerror(errno);
    return -1;
}

// Renames the finished file over target (what path resolved to), unless what is there now is
// not a regular file: whatever came to the path while the file was written is left alone too.
bool Install(const std::string& finished, const std::string& path, const std::string& target, std::string& error) {
    struct stat info {};
    int code = 0;
    const eKind now = KindAt(target, info, code);
    if (now != eKind::Nothing && now != eKind::Regular) {
        error = now == eKind::Unknown ? path + ": " + std::strerror(code) : Refusal(path, now, info);
        return false;
    }
    if (std::rename(finished.c_str(), target.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The file that a write to path replaces: path itself, or the regular file a link there leads
// to (info then that file's); false with the reason when what is there is not a regular file.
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
    if (kind == eKind::Regular) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        target = resolved;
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
    int code = 0;
    if (others == eOthers::WriteInto && KindAt(path, info, code) == eKind::Other) {
        // Written into as it is: never created, emptied or replaced (a named pipe waits here
        // for its reader).
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0 || fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
            error = path + ": " + (fd < 0 ? std::strerror(errno) : "it changed while it was opened");
            if (fd >= 0) close(fd);
            return false;
        }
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
    // The file a link leads to is the one replaced, so the link stays the user's.
    std::string target;
    if (!ResolveTarget(path, target, info, error)) return false;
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
    m_strPath = path;
    m_strTarget = target;
    m_strTemporary = temporary;
    return true;
}

bool CFileReplacement::Commit(std::string& error) {
    if (m_pFile == nullptr) {
        error = "no file is open";
        return false;
    }
    const std::string& written = m_bStream ? m_strPath : m_strTemporary;
    bool ok = std::fflush(m_pFile) == 0;
    if (!ok) error = written + ": write error (" + std::strerror(errno) + ")";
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
    ok = ok && Install(m_strTemporary, m_strPath, m_strTarget, error);
    if (!ok) unlink(m_strTemporary.c_str());
    m_strTemporary.clear();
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
    m_bStream = false;
}

bool CFileReplacement::WriteWhole(const std::string& path, const void* data, size_t size, std::string& error) {
    if (data == nullptr && size > 0) {
        error = path + ": nothing to write";
        return false;
    }
    CFileReplacement file;
    if (!file.Open(path, eOthers::Refuse, error)) return false;
    if (size > 0 && std::fwrite(data, 1, size, file.File()) != size) {
        error = file.GetTemporaryPath() + ": write error (" + std::strerror(errno) + ")";
        return false;
    }
    return file.Commit(error);
}

int CFileReplacement::OpenInPlace(const std::string& path, int mode, std::string& error) {
    std::string target;
    struct stat info {};
    if (!ResolveTarget(path, target, info, error)) return -1;
    // The file a link leads to, opened without following a link that took the name meanwhile and
    // without waiting, so that a named pipe that did is refused, not waited on.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = path + ": it changed while it was opened; it is left as it is";
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

bool CFileReplacement::IsReplaceable(const std::string& path, std::string& error) {
    std::string target;
    struct stat info {};
    return ResolveTarget(path, target, info, error);
}

bool CFileReplacement::PutInPlace(const std::string& finished, const std::string& path, std::string& error) {
    std::string target;
    struct stat info {};
    return ResolveTarget(path, target, info, error) && Install(finished, path, target, error);
}
