// The names the program gives its own files while it writes them, which a clean-up knows from any
// file of the user's.
#include "platform/foundation/OwnNames.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"

namespace ownnames {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kLetterCount = sizeof kLetters - 1;
constexpr size_t kRandomLetters = 8;
constexpr size_t kCheckLetters = kTokenLetters - kRandomLetters;
// A key file younger than this that is still short is taken for one another process is writing.
constexpr time_t kKeyBeingMadeSeconds = 10;

struct SKey {
    unsigned char bytes[16] = {};
};

// Bytes nobody can guess before they are drawn.
void RandomBytes(unsigned char* bytes, size_t size) {
    if (getrandom(bytes, size, 0) == static_cast<ssize_t>(size)) return;
    // Without the system's source a name is still taken exclusively, and a key still differs
    // from every other installation's by far more than any user's name could match.
    static std::atomic<unsigned long long> calls{0};
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = (static_cast<unsigned long long>(getpid()) << 32) ^ calls.fetch_add(1) ^
                             static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(now.tv_sec) << 20);
    for (size_t i = 0; i < size; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        bytes[i] = static_cast<unsigned char>(mix >> 56);
    }
}

uint64_t Load64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// SipHash-2-4: a keyed function of short inputs whose value nobody without the key can find.
uint64_t SipHash(const SKey& key, const std::string& data) {
    const uint64_t k0 = Load64(key.bytes), k1 = Load64(key.bytes + 8);
    uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
    uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
    const auto round = [&] {
        v0 += v1;
        v1 = Rotate(v1, 13) ^ v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16) ^ v2;
        v0 += v3;
        v3 = Rotate(v3, 21) ^ v0;
        v2 += v1;
        v1 = Rotate(v1, 17) ^ v2;
        v2 = Rotate(v2, 32);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t whole = data.size() - data.size() % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = Load64(bytes + i);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    uint64_t last = static_cast<uint64_t>(data.size()) << 56;
    for (size_t i = 0; i < data.size() % 8; ++i) last |= static_cast<uint64_t>(bytes[whole + i]) << (8 * i);
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The check's letters for a name's parts under key.
std::string Check(const SKey& key, const char* mark, const std::string& stem, const std::string& random,
                  const char* ending) {
    std::string data = mark;
    data += '\0';
    data += stem;
    data += '\0';
    data += random;
    data += '\0';
    data += ending;
    uint64_t value = SipHash(key, data);
    std::string letters(kCheckLetters, kLetters[0]);
    for (size_t i = 0; i < kCheckLetters; ++i, value /= kLetterCount) letters[i] = kLetters[value % kLetterCount];
    return letters;
}

struct SKeys {
    std::mutex lock;
    // The installation's keys as read, by the path of their file (a test's folders differ).
    std::map<std::string, SKey> shared;
    // Drawn once the process first wrote without the installation's key.
    bool hasOwn = false;
    SKey own;
};

SKeys& Keys() {
    static SKeys keys;
    return keys;
}

enum class eKeyFile { Read, Missing, Link, Short, Other, Unreadable };

// The key at path, read only as a regular file at its name: a link there is never followed.
eKeyFile ReadKeyFile(const std::string& path, SKey& key, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) return eKeyFile::Missing;
        if (::lstat(path.c_str(), &info) != 0) return eKeyFile::Unreadable;
        if (S_ISLNK(info.st_mode)) return eKeyFile::Link;
        return S_ISREG(info.st_mode) ? eKeyFile::Unreadable : eKeyFile::Other;
    }
    eKeyFile result = eKeyFile::Other;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        result = info.st_size == static_cast<off_t>(sizeof key.bytes) &&
                         ::read(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes)
                     ? eKeyFile::Read
                     : eKeyFile::Short;
    }
    ::close(fd);
    return result;
}

// Makes the key's file afresh where nothing stands at its name; false where something came first.
bool MakeKeyFile(const std::string& path, SKey& key) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    RandomBytes(key.bytes, sizeof key.bytes);
    const bool written = ::write(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes);
    // On the disk before any name made under it can be.
    const bool kept = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!kept) ::unlink(path.c_str());
    return kept;
}

// The installation's key, read (and, for a writer, made where none is yet); false where none can
// be had now. Called under the keys' lock.
bool SharedKey(SKeys& keys, bool make, SKey& key) {
    // The folder is not made here: a process that has not made it (a tool that writes a file and
    // starts no engine) leaves nothing in the user's folders but what it writes.
    const std::string folder = platform::FolderPath(platform::FolderKind::AppGroupContainer);
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    const std::string path = folder + "/" + kKeyFile;
    if (const auto found = keys.shared.find(path); found != keys.shared.end()) {
        key = found->second;
        return true;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const eKeyFile read = ReadKeyFile(path, key, info);
        if (read == eKeyFile::Read) {
            keys.shared[path] = key;
            return true;
        }
        if (!make) return false;
        switch (read) {
            case eKeyFile::Missing: break;
            // A link is taken away as a name, never followed; a key cut short by a kill (not one
            // another process is writing this moment) is no key.
            case eKeyFile::Link: ::unlink(path.c_str()); break;
            case eKeyFile::Short:
                if (std::time(nullptr) - info.st_mtime < kKeyBeingMadeSeconds) return false;
                ::unlink(path.c_str());
                break;
            case eKeyFile::Other: platform::TellRefusedFile(path, platform::kNotARegularFile); return false;
            default: return false;
        }
        if (MakeKeyFile(path, key)) {
            keys.shared[path] = key;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool IsLetter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string Beside(const std::string& path, const char* mark, const char* ending) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t added = std::strlen(mark) + kTokenLetters + std::strlen(ending);
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t most = (limit > static_cast<long>(added) ? static_cast<size_t>(limit) : NAME_MAX) - added;
    if (stem.size() > most) {
        size_t keep = most;
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem.resize(keep);
    }
    unsigned char bytes[kRandomLetters] = {};
    RandomBytes(bytes, sizeof bytes);
    std::string random;
    for (unsigned char b : bytes) random += kLetters[b % kLetterCount];
    SKeys& keys = Keys();
    SKey key;
    {
        std::lock_guard<std::mutex> guard(keys.lock);
        if (!SharedKey(keys, true, key)) {
            if (!keys.hasOwn) RandomBytes(keys.own.bytes, sizeof keys.own.bytes);
            keys.hasOwn = true;
            key = keys.own;
        }
    }
    return folder + stem + mark + random + Check(key, mark, stem, random, ending) + ending;
}

bool Carries(const std::string& name, const char* mark, const char* ending, std::string* stem) {
    const size_t markSize = std::strlen(mark), endingSize = std::strlen(ending);
    if (name.size() <= markSize + kTokenLetters + endingSize) return false;
    const size_t token = name.size() - endingSize - kTokenLetters;
    const size_t stemSize = token - markSize;
    if (name.compare(name.size() - endingSize, endingSize, ending) != 0 || name.compare(stemSize, markSize, mark) != 0)
        return false;
    for (size_t i = token; i < token + kTokenLetters; ++i)
        if (!IsLetter(name[i])) return false;
    const std::string before = name.substr(0, stemSize);
    const std::string random = name.substr(token, kRandomLetters);
    const std::string check = name.substr(token + kRandomLetters, kCheckLetters);
    SKeys& keys = Keys();
    bool carries = false;
    {
        std::lock_guard<std::mutex> guard(keys.lock);
        SKey key;
        carries = (SharedKey(keys, false, key) && Check(key, mark, before, random, ending) == check) ||
                  (keys.hasOwn && Check(keys.own, mark, before, random, ending) == check);
    }
    if (carries && stem != nullptr) *stem = before;
    return carries;
}

}  // namespace ownnames
