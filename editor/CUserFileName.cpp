// The check of a file or folder name the user typed or picked, and the one way such a name is
// joined to its folder: what could leave the folder, hide the file or be cut short is refused.
#include "editor/CUserFileName.h"

#include "foundation/CFileHelpers.h"

bool CUserFileName::IsAcceptable(const std::string& name) {
    // A safe component is one name without separators or control characters; a user's name
    // may not hide its file or hold a step up either.
    return CFileHelpers::IsSafeNameComponent(name.c_str(), name.size()) && name.front() != '.' &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool CUserFileName::JoinPath(const std::string& folder, const std::string& name, std::string& path) {
    if (!IsAcceptable(name)) return false;
    std::string joined = folder + "/" + name;
    if (joined.size() > kMaxPathLength) return false;
    path = std::move(joined);
    return true;
}
