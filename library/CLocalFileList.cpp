// A snapshot of the user's files under a root folder on the device, kept between synchronisations
// as "LocalFileList" XML.
#include "library/CLocalFileList.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "library/CompareSnapshots.h"
#include "library/SyncStateFiles.h"
#include "library/WriteLeftovers.h"

namespace {

namespace fs = std::filesystem;

// Only regular files count: the "every entry" listing also names sub-folders, and a link is
// neither listed nor followed, so that no file is ever listed under a second name (whose
// deletion elsewhere would unlink the one file every name leads to).
bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool HasExtension(const std::string& name, const char* extension) {
    if (extension[0] == '*') return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string found = name.substr(dot + 1);
    for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return found == extension;
}

// Whether a file the listing would take lies anywhere below the folder (links not followed).
bool HoldsFiles(const std::string& folder, const char* extension) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError) &&
            HasExtension(it->path().filename().string(), extension))
            return true;
    }
    return false;
}

// The files of one folder, then those of each sub-folder in turn down to depth levels; paths
// whole, whatever their length, so that no file is missed or taken for another. A sub-folder
// below the last level that holds files is noted, and so is each link the listing would have
// taken were it a file or a folder (one to a folder, or one of a name it takes).
void AddFolder(CLocalFileList& list, const std::string& folder, const char* extension, int depth, bool recursive,
               std::vector<std::string>& tooDeep, std::vector<std::string>& links, CSnapshotSteps* steps) {
    std::error_code error;
    std::vector<std::string> folders;
    bool leftover = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!CSnapshotSteps::Step(steps)) return;
        const std::string name = it->path().filename().string();
        const std::string path = folder + "/" + name;
        std::error_code typeError;
        // A write of the program's under way, or one killed before its end, is no file of the
        // user's to send.
        const bool written = leftovers::IsWriteLeftover(name);
        leftover = leftover || written;
        const bool taken = !written && name.find(".DS_Store") == std::string::npos && HasExtension(name, extension);
        if (it->is_symlink(typeError)) {
            if (taken || it->is_directory(typeError)) links.push_back(path);
        } else if (it->is_directory(typeError)) {
            folders.push_back(path);
        } else if (taken && path.size() <= CLocalFile::kMaxPathLength && IsRegularFile(path)) {
            list.AddFile(path.c_str());
        }
    }
    // Those whose writer has gone are taken away.
    if (leftover) leftovers::RemoveIn(folder);
    if (!recursive) return;
    for (const std::string& sub : folders) {
        if (steps != nullptr && steps->Stopped()) return;
        if (depth < CLocalFileList::kMaxFolderDepth)
            AddFolder(list, sub, extension, depth + 1, true, tooDeep, links, steps);
        else if (HoldsFiles(sub, extension))
            tooDeep.push_back(sub);
    }
}

}  // namespace

CLocalFileList::CLocalFileList(const char* root) : m_nSyncDate(static_cast<int64_t>(std::time(nullptr))) {
    CStringHelpers::CopyBounded(m_strRootPath, root, sizeof m_strRootPath - 1);
}

CLocalFileList::~CLocalFileList() = default;

CLocalFile* CLocalFileList::AddFile(const char* path, bool readFile) {
    return m_Files.Add(new CLocalFile(m_strRootPath, path, readFile));
}

void CLocalFileList::AddFilesUnderDirectory(const char* folder, bool recursive, const char* extension,
                                            CSnapshotSteps* steps) {
    if (folder == nullptr || extension == nullptr) return;
    // The folder itself is not followed either when it is a link.
    if (IsLink(folder)) {
        m_LinksNotFollowed.push_back(folder);
        return;
    }
    if (!CFileHelpers::DirectoryExists(folder)) return;
    AddFolder(*this, folder, extension, 0, recursive, m_FoldersTooDeep, m_LinksNotFollowed, steps);
}

bool CLocalFileList::SaveFilesList(const char* path, std::string* why) const {
    if (path == nullptr || *path == 0) {
        if (why != nullptr) *why = "no file name was given";
        return false;
    }
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("LocalFileList");
    document.InsertEndChild(root);
    char date[32] = {};
    CStringHelpers::ConvertLongTimeToString(static_cast<long>(m_nSyncDate), date, true);
    root->SetAttribute("syncDate", date);
    root->SetAttribute("rootPath", m_strRootPath);
    for (const CLocalFile* file : m_Files) {
        const eFileStatus status = file->GetFileStatus();
        if (status == eFileStatusDeleted || status == eFileStatusDeleteQueued) continue;
        file->Save(root->InsertNewChildElement("LocalFile"));
    }
    // The previous list is what the next run compares with: a half-written one would read
    // as files deleted on the device.
    std::string error;
    const bool written = syncstate::WriteXml(path, document, error);
    if (why != nullptr) *why = error;
    return written;
}

bool CLocalFileList::LoadFilesList(const char* path, std::string* unread, CSnapshotSteps* steps) {
    if (path == nullptr) return true;
    tinyxml2::XMLDocument document;
    std::string why;
    const syncstate::eRead read = syncstate::ReadXml(path, document, why);
    if (read == syncstate::eRead::Missing) return true;
    const tinyxml2::XMLElement* root = read == syncstate::eRead::Read ? document.FirstChildElement() : nullptr;
    if (root == nullptr) {
        if (unread != nullptr) *unread = why.empty() ? "it holds no list" : why;
        return false;
    }
    CStringHelpers::CopyBounded(m_strRootPath, root->Attribute("rootPath"), sizeof m_strRootPath - 1);
    if (const char* date = root->Attribute("syncDate")) m_nSyncDate = CStringHelpers::ParseLongTimeString(date);
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!CSnapshotSteps::Step(steps)) return false;
        // No file has a longer path: such a record names nothing the scan could find.
        const char* path = e->Attribute("path");
        if (path != nullptr && strnlen(path, CLocalFile::kMaxPathLength + 1) > CLocalFile::kMaxPathLength) continue;
        m_Files.Add(new CLocalFile(m_strRootPath, e));
    }
    return true;
}

bool CLocalFileList::CompareWithPreviousState(const CLocalFileList& previous, CSnapshotSteps* steps) {
    // The record of a file that is gone reads nothing: its path comes from a saved list, which
    // could name a device or a pipe that never ends or never answers.
    return CompareSnapshots(
        *this, previous,
        [this](const CLocalFile& gone) { return m_Files.Add(new CLocalFile(m_strRootPath, gone.GetPath(), false)); },
        steps);
}
