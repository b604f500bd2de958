// A snapshot of the user's files under a root folder on the device, kept between synchronisations
// as "LocalFileList" XML.
#include "library/CLocalFileList.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "library/CompareSnapshots.h"

namespace {

// Only regular files count: the "every entry" listing also names sub-folders, and a name cut
// by the listing's fixed-size entries names no file (or another one's prefix).
bool IsRegularFile(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void AddAndRelease(CLocalFileList& list, std::vector<char*>& paths) {
    for (char* path : paths) {
        if (std::strstr(path, ".DS_Store") == nullptr && IsRegularFile(path)) list.AddFile(path);
        delete[] path;
    }
    paths.clear();
}

}  // namespace

CLocalFileList::CLocalFileList(const char* root) : m_nSyncDate(static_cast<int64_t>(std::time(nullptr))) {
    CStringHelpers::CopyBounded(m_strRootPath, root, sizeof m_strRootPath - 1);
}

CLocalFileList::~CLocalFileList() {
    for (CLocalFile* file : m_Files) delete file;
}

CLocalFile* CLocalFileList::AddFile(const char* path) {
    m_Files.push_back(new CLocalFile(m_strRootPath, path));
    return m_Files.back();
}

void CLocalFileList::AddFilesUnderDirectory(const char* folder, bool recursive, const char* extension) {
    if (folder == nullptr || !CFileHelpers::DirectoryExists(folder)) return;
    std::vector<char*> paths;
    CFileHelpers::GetFilesUnderDirectory(folder, extension, paths);
    AddAndRelease(*this, paths);
    if (!recursive) return;
    std::vector<char*> folders;
    CFileHelpers::GetSubDirectories(folder, folders, CFileHelpers::kPathBufferSize, 1, kMaxFolderDepth);
    for (char* sub : folders) {
        CFileHelpers::GetFilesUnderDirectory(sub, extension, paths);
        AddAndRelease(*this, paths);
        delete[] sub;
    }
}

bool CLocalFileList::SaveFilesList(const char* path) const {
    if (path == nullptr || *path == 0) return false;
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
    const std::string temporary = std::string(path) + ".tmp";
    if (document.SaveFile(temporary.c_str()) != tinyxml2::XML_SUCCESS ||
        !CFileHelpers::RenameFileTo(temporary.c_str(), path)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool CLocalFileList::LoadFilesList(const char* path) {
    if (path == nullptr || !CFileHelpers::FileExists(path)) return true;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr) return false;
    CStringHelpers::CopyBounded(m_strRootPath, root->Attribute("rootPath"), sizeof m_strRootPath - 1);
    if (const char* date = root->Attribute("syncDate")) m_nSyncDate = CStringHelpers::ParseLongTimeString(date);
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
        m_Files.push_back(new CLocalFile(m_strRootPath, e));
    return true;
}

void CLocalFileList::CompareWithPreviousState(const CLocalFileList& previous) {
    // The record of a file that is gone reads nothing: its path comes from a saved list, which
    // could name a device or a pipe that never ends or never answers.
    CompareSnapshots(*this, previous, [this](const CLocalFile& gone) {
        m_Files.push_back(new CLocalFile(m_strRootPath, gone.GetPath(), false));
        return m_Files.back();
    });
}

CLocalFile* CLocalFileList::GetFile(int index) const {
    return index >= 0 && index < GetNumberOfFiles() ? m_Files[static_cast<size_t>(index)] : nullptr;
}

CLocalFile* CLocalFileList::GetFile(const char* path) const { return FindSnapshotRecord(m_Files, path); }
