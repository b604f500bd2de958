// What the three readers of dropped files share: the bytes and type a drop delivered, and a save
// that never leaves half a file.
#include "library/DropFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/CFileHelpers.h"

bool CDropFile::saveFile(const std::string& path) const {
    if (path.empty()) return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < _data.size();) {
        const ssize_t n = ::write(fd, _data.data() + done, _data.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

bool CDropFile::safeFileName(const std::string& suggestedName, std::string& out) {
    char name[CFileHelpers::kPathBufferSize];
    // A name with a NUL inside would be cut somewhere else than its caller thinks.
    const bool ok = suggestedName.find('\0') == std::string::npos &&
                    CFileHelpers::GetSafeFileName(suggestedName.c_str(), name, sizeof name);
    out = ok ? name : "";
    return ok;
}

std::string CDropFile::saveFileInFolder(const std::string& folder, const std::string& suggestedName) const {
    std::string name;
    if (folder.empty() || !safeFileName(suggestedName, name)) return std::string();
    const std::string path = folder + "/" + name;
    return saveFile(path) ? path : std::string();
}
