// What the three readers of dropped files share: the bytes and type a drop delivered, and a save
// that never leaves half a file.
#include "library/DropFile.h"

#include "foundation/CFileHelpers.h"

bool CDropFile::saveFile(const std::string& path) const {
    return !path.empty() && CFileHelpers::ReplaceFile(path.c_str(), _data.data(), _data.size());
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
