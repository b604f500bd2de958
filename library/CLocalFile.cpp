// One file on the device in a snapshot of the user's files: its path under the list's root, size,
// time and MD5 digest.
#include "library/CLocalFile.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"

namespace {

// Sizes are kept in 32 bits: a file of 3221225472 bytes is recorded as 2147483647, and a negative
// size as 0.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

}  // namespace

CLocalFile::CLocalFile(const char* root, const char* path, bool readFile) {
    SetPaths(root, path);
    // Without the read nothing on disk is touched, so the record keeps size 0, time 0 and an empty
    // digest until Update or a setter changes it.
    if (!readFile) return;
    m_nLastModificationTime = CFileHelpers::GetFileLastWriteTime(m_strPath.c_str());
    m_nFileSize = ClampToInt32(CFileHelpers::GetFileSize(m_strPath.c_str()));
    char md5[33] = {};
    if (CFileHelpers::GetFileMD5Hash(m_strPath.c_str(), md5)) CStringHelpers::CopyBounded(m_strMD5Hash, md5, 32);
}

CLocalFile::CLocalFile(const char* root, const tinyxml2::XMLElement* element) {
    const char* path = element ? element->Attribute("path") : nullptr;
    SetPaths(root, path);
    if (element == nullptr) return;
    CStringHelpers::CopyBounded(m_strMD5Hash, element->Attribute("md5Hash"), sizeof m_strMD5Hash - 1);
    int64_t size = 0;
    if (element->QueryInt64Attribute("size", &size) == tinyxml2::XML_SUCCESS) m_nFileSize = ClampToInt32(size);
    if (const char* time = element->Attribute("lastModificationTime"))
        m_nLastModificationTime = CStringHelpers::ParseLongTimeString(time);
}

void CLocalFile::SetPaths(const char* root, const char* path) {
    m_strPath = path ? path : "";
    const size_t rootLength = root ? std::strlen(root) : 0;
    // The root is cut off by its length and is not compared, so the path must lie under it. With
    // root "/docs", "/docs/Presets/a.tvpr" gives "/Presets/a.tvpr", leading slash included; a path
    // shorter than the root leaves the relative path empty.
    if (m_strPath.size() >= rootLength) m_strRelativePath = m_strPath.substr(rootLength);
    for (char& c : m_strRelativePath)
        if (c == '\\') c = '/';
}

void CLocalFile::Update(int32_t size, const char* md5) {
    m_nFileSize = size;
    CStringHelpers::CopyBounded(m_strMD5Hash, md5, sizeof m_strMD5Hash - 1);
    m_nLastModificationTime = static_cast<int64_t>(std::time(nullptr));
}

// The values are copied, not the links: the record still points to its previous state afterwards.
// The deleted mark is what makes CLocalFileList::SaveFilesList pass over the record.
void CLocalFile::RevertToPreviousState() {
    if (m_pPreviousState == nullptr) {
        m_FileStatus = eFileStatusDeleted;
        return;
    }
    m_nFileSize = m_pPreviousState->m_nFileSize;
    std::memcpy(m_strMD5Hash, m_pPreviousState->m_strMD5Hash, sizeof m_strMD5Hash);
    m_nLastModificationTime = m_pPreviousState->m_nLastModificationTime;
    m_FileStatus = eFileStatusUnchanged;
}

void CLocalFile::Save(tinyxml2::XMLElement* element) const {
    if (element == nullptr) return;
    char time[32] = {};
    // The time is written as text, which the constructor taking an element reads back through
    // ParseLongTimeString; the two conversions have to stay a pair.
    CStringHelpers::ConvertLongTimeToString(static_cast<long>(m_nLastModificationTime), time, true);
    element->SetAttribute("path", m_strPath.c_str());
    element->SetAttribute("size", m_nFileSize);
    element->SetAttribute("md5Hash", m_strMD5Hash);
    element->SetAttribute("lastModificationTime", time);
}
