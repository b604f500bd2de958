// Reads arbitrary bytes as a sample archive and checks every entry lies within the file.
#include <cstdint>

#include "FuzzTempFile.h"
#include "foundation/CMyArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = WriteFuzzFile("samples.tvar", data, size);
    CMyArchive archive(path.c_str(), true);
    // No more entries than whole directory records fit in the file.
    if (static_cast<int64_t>(archive.GetDataStart()) > static_cast<int64_t>(size)) __builtin_trap();
    for (int i = 0; i < archive.GetNumberOfFiles(); ++i) {
        const TArchiveFileDataV2* entry = archive.GetFile(i);
        if (!entry || entry->m_nIndex != i || entry->m_pArchive != &archive) __builtin_trap();
        const int64_t end = static_cast<int64_t>(archive.GetDataStart()) + entry->m_nOffset + entry->m_nSize;
        if (entry->m_nSize > 0 && end > static_cast<int64_t>(size)) __builtin_trap();
        if (archive.GetFileIndex(entry->m_szName) < 0) __builtin_trap();
    }
    return 0;
}
