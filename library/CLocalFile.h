// One file on the device in a snapshot of the user's files: its path under the list's root, size, time and MD5 digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/eFileStatus.h"

namespace tinyxml2 {
class XMLElement;
}

class CLocalFile {
public:
    // The longest path the device's file system opens (PATH_MAX without its NUL).
    static constexpr size_t kMaxPathLength = 4095;

    // Reads size, modification time and MD5 digest from the file system (unless readFile is
    // false); a path that does not exist gives size 0, time 0 and an empty digest.
    CLocalFile(const char* root, const char* path, bool readFile = true);
    // From a "LocalFile" element of a saved list.
    CLocalFile(const char* root, const tinyxml2::XMLElement* element);
    CLocalFile(const CLocalFile&) = delete;
    CLocalFile& operator=(const CLocalFile&) = delete;

    // New contents: the size and digest are stored and the time becomes now.
    void Update(int32_t size, const char* md5);
    // Forgets what a run saw of the file when the job queued for it did not succeed, so that
    // the next run finds the same difference and tries again: the previous snapshot's size,
    // digest and time come back (marked unchanged) or, for a file the previous snapshot did
    // not hold, the record is marked deleted and so stays out of a saved list.
    void RevertToPreviousState();
    // Writes path, size, digest and time as the element's attributes, in that order.
    void Save(tinyxml2::XMLElement* element) const;

    const char* GetPath() const { return m_strPath.c_str(); }
    const char* GetRelativePath() const { return m_strRelativePath.c_str(); }
    const char* GetMD5Hash() const { return m_strMD5Hash; }
    int64_t GetLastModificationTime() const { return m_nLastModificationTime; }
    int32_t GetFileSize() const { return m_nFileSize; }
    eFileStatus GetFileStatus() const { return m_FileStatus; }
    CLocalFile* GetPreviousState() const { return m_pPreviousState; }
    CLocalFile* GetNextState() const { return m_pNextState; }
    void SetFileStatus(eFileStatus status) { m_FileStatus = status; }
    void SetPreviousState(CLocalFile* file) { m_pPreviousState = file; }
    void SetNextState(CLocalFile* file) { m_pNextState = file; }

private:
    void SetPaths(const char* root, const char* path);

    // Whole, however long: a cut path would name another file, or none.
    std::string m_strPath;
    std::string m_strRelativePath;
    char m_strMD5Hash[64] = {};
    int64_t m_nLastModificationTime = 0;
    int32_t m_nFileSize = 0;
    eFileStatus m_FileStatus = eFileStatusUnchanged;
    CLocalFile* m_pPreviousState = nullptr;
    CLocalFile* m_pNextState = nullptr;
};
