// One object of the cloud bucket in a listing snapshot: key, path below the prefix, digest, time, size and its links.
#pragma once

#include <cstdint>
#include <string>

#include "library/eFileStatus.h"

class CLocalFile;
namespace tinyxml2 {
class XMLElement;
}

class CBucketFile {
public:
    CBucketFile(const char* prefix, const char* key, int32_t size, int64_t lastModified, const char* md5);
    // From a "Contents" element of a listing.
    CBucketFile(const char* prefix, const tinyxml2::XMLElement* contents);
    CBucketFile(const CBucketFile&) = delete;
    CBucketFile& operator=(const CBucketFile&) = delete;

    // The MD5 digest an ETag stands for: the 32 characters after an opening double quote (up
    // to a closing one), otherwise the whole text up to 255 characters. out holds 256 bytes.
    static void ReadETag(const char* text, char* out);

    bool IsFolder() const { return m_bFolder; }
    eFileStatus GetFileStatus() const { return m_FileStatus; }
    CBucketFile* GetPreviousState() const { return m_pPreviousState; }
    CBucketFile* GetNextState() const { return m_pNextState; }
    const char* GetPath() const { return m_strPath.c_str(); }
    const char* GetRelativePath() const { return m_strRelativePath.c_str(); }
    const char* GetPrefix() const { return m_strPrefix.c_str(); }
    const char* GetMD5Hash() const { return m_strMD5Hash; }
    int32_t GetMetaGeneration() const { return m_nMetaGeneration; }
    int64_t GetLastModified() const { return m_nLastModified; }
    int32_t GetSize() const { return m_nSize; }
    CLocalFile* GetLocalFile() const { return m_pLocalFile; }
    void SetFileStatus(eFileStatus status) { m_FileStatus = status; }
    // The object as an upload left it.
    void Update(int32_t size, int64_t lastModified, const char* md5);
    void SetPreviousState(CBucketFile* file) { m_pPreviousState = file; }
    void SetNextState(CBucketFile* file) { m_pNextState = file; }
    void SetLocalFile(CLocalFile* file) { m_pLocalFile = file; }

private:
    void SetKey(const char* prefix, const char* key);

    // Whole, however long: the listing's reader has checked the key (CCloudKey).
    std::string m_strPath;
    std::string m_strRelativePath;
    std::string m_strPrefix;
    char m_strMD5Hash[256] = {};
    int32_t m_nMetaGeneration = 0;
    int64_t m_nLastModified = 0;
    int32_t m_nSize = 0;
    bool m_bFolder = false;
    CLocalFile* m_pLocalFile = nullptr;
    CBucketFile* m_pPreviousState = nullptr;
    CBucketFile* m_pNextState = nullptr;
    eFileStatus m_FileStatus = eFileStatusUnchanged;
};
