// One packed file of a sample archive: its 204-byte directory entry and where its bytes lie.
#pragma once

#include <cstddef>
#include <cstdint>

class CMyArchive;

struct TArchiveFileDataV2 {
    static constexpr int32_t kDirectoryEntrySize = 204;
    static constexpr int32_t kKindWaveform = 1;

    // The directory entry as the file holds it.
    char m_szName[192];  // such as "Saw.wav"
    uint32_t m_nSize;    // bytes of the packed file
    int32_t m_nKind;     // kKindWaveform: a waveform source
    uint8_t m_nFlag;     // the waveform manager loads kind-1 entries whose flag is 0
    uint8_t m_Unused[3];

    int32_t m_nOffset;       // of its bytes from the start of the archive's data area
    int64_t m_nUser1;        // zero when read
    int64_t m_nUser2;        // zero when read
    CMyArchive* m_pArchive;  // the archive it belongs to
    int32_t m_nIndex;        // its position in the directory
};

static_assert(offsetof(TArchiveFileDataV2, m_nOffset) == TArchiveFileDataV2::kDirectoryEntrySize);
