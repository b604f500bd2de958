// A sample archive: header and directory of the packed sound files, looked up by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/SArchiveHeader.h"
#include "foundation/TArchiveFileDataV2.h"

// File layout (little-endian): the 148-byte SArchiveHeader, N directory entries of 204 bytes,
// then the entries' bytes in directory order without gaps from 148 + 204 × N. The archive
// reads no packed bytes itself: a reader opens GetPath() and reads an entry's m_nSize bytes at
// GetDataStart() + its m_nOffset, which Load has checked to lie within the file.
class CMyArchive {
public:
    // A count above this is taken for a corrupt file (the directory alone would be 13 MB).
    static constexpr int32_t kMaxFiles = 65536;
    static constexpr int32_t kMaxPathLength = 511;

    // Stores the path; with load set and the file present, loads it.
    CMyArchive(const char* path, bool load);
    ~CMyArchive();
    CMyArchive(const CMyArchive&) = delete;
    CMyArchive& operator=(const CMyArchive&) = delete;

    // Reads header and directory. False, with no entries, when the file cannot be read, is not
    // an archive of this product (magic "TVAR", version at most 2, product "TV1"), holds a
    // negative or corrupt count, or names bytes beyond its end.
    bool Load();

    int GetNumberOfFiles() const { return static_cast<int>(m_Entries.size()); }
    // The entry at index; null outside 0 to GetNumberOfFiles() - 1.
    TArchiveFileDataV2* GetFile(int index);
    // Position of the entry with the same lower-case name hash, or -1; the second text has no
    // effect.
    int GetFileIndex(const char* name, const char* unused = nullptr) const;

    const char* GetPath() const { return m_szPath; }
    const SArchiveHeader& GetHeader() const { return m_Header; }
    int32_t GetDataStart() const { return m_nDataStart; }

private:
    void Reset();

    char m_szPath[kMaxPathLength + 1] = {};
    SArchiveHeader m_Header = {};
    int32_t m_nDataStart = 0;
    int64_t m_nRunningTotal = 0;
    std::vector<std::unique_ptr<TArchiveFileDataV2>> m_Entries;
    std::map<uint32_t, int32_t> m_NameIndex;
};
