// A sample archive: header and directory of the packed sound files, looked up by name.
#include "foundation/CMyArchive.h"

#include <cstdio>
#include <cstring>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "foundation/FourCC.h"

CMyArchive::CMyArchive(const char* path, bool load) {
    if (path) {
        size_t n = strnlen(path, kMaxPathLength);
        std::memcpy(m_szPath, path, n);
        m_szPath[n] = 0;
    }
    if (load && path && CFileHelpers::FileExists(m_szPath)) Load();
}

CMyArchive::~CMyArchive() = default;

void CMyArchive::Reset() {
    m_Entries.clear();
    m_NameIndex.clear();
    m_nDataStart = 0;
    m_nRunningTotal = 0;
}

bool CMyArchive::Load() {
    Reset();
    FILE* file = CFileHelpers::OpenFile(m_szPath, "rb");
    if (!file) return false;
    int64_t fileSize = -1;
    if (fseeko(file, 0, SEEK_END) == 0) fileSize = ftello(file);
    if (fileSize < 0 || fseeko(file, 0, SEEK_SET) != 0 ||
        std::fread(&m_Header, 1, sizeof m_Header, file) != sizeof m_Header) {
        std::fclose(file);
        std::memset(&m_Header, 0, sizeof m_Header);
        return false;
    }
    // Only the product code's text counts, not the bytes after its NUL.
    const int32_t count = m_Header.m_nNumberOfFiles;
    if (m_Header.m_nMagic != MakeFourCC("TVAR") || m_Header.m_nVersion > 2 ||
        std::memcmp(m_Header.m_szProduct, "TV1", 4) != 0 || count < 0 || count > kMaxFiles) {
        std::fclose(file);
        return false;
    }

    m_nDataStart = SArchiveHeader::kSize + TArchiveFileDataV2::kDirectoryEntrySize * count;
    // Every entry's offset is counted from the end of the directory the header claims: a
    // directory that runs past the end of the file leaves no entry where it says, so the archive
    // is damaged rather than holding empty entries.
    if (static_cast<int64_t>(m_nDataStart) > fileSize) {
        std::fclose(file);
        Reset();
        return false;
    }
    m_Entries.reserve(count);
    bool valid = true;
    for (int32_t i = 0; i < count && valid; ++i) {
        auto entry = std::make_unique<TArchiveFileDataV2>();
        std::memset(entry.get(), 0, sizeof(TArchiveFileDataV2));
        if (std::fread(entry.get(), 1, TArchiveFileDataV2::kDirectoryEntrySize, file) !=
            TArchiveFileDataV2::kDirectoryEntrySize) {
            valid = false;
            break;
        }
        entry->m_szName[sizeof entry->m_szName - 1] = 0;
        entry->m_nOffset = static_cast<int32_t>(m_nRunningTotal);
        entry->m_pArchive = this;
        entry->m_nIndex = i;
        // Every entry's bytes must lie within the file, and its offset within 32 bits.
        const int64_t end = static_cast<int64_t>(m_nDataStart) + m_nRunningTotal + entry->m_nSize;
        if (m_nRunningTotal > INT32_MAX || (entry->m_nSize > 0 && end > fileSize)) valid = false;
        m_NameIndex[CStringHelpers::GetHashCodeLowercase(entry->m_szName)] = i;
        m_nRunningTotal += entry->m_nSize;
        m_Entries.push_back(std::move(entry));
    }
    std::fclose(file);
    if (!valid) {
        Reset();
        return false;
    }
    return true;
}

TArchiveFileDataV2* CMyArchive::GetFile(int index) {
    if (index < 0 || index >= GetNumberOfFiles()) return nullptr;
    return m_Entries[index].get();
}

int CMyArchive::GetFileIndex(const char* name, const char*) const {
    if (!name) return -1;
    auto it = m_NameIndex.find(CStringHelpers::GetHashCodeLowercase(name));
    return it == m_NameIndex.end() ? -1 : it->second;
}
