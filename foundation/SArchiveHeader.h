// The 148-byte header at the start of a sample archive.
#pragma once

#include <cstddef>
#include <cstdint>

struct SArchiveHeader {
    static constexpr int32_t kSize = 148;

    int32_t m_nMagic;    // MakeFourCC("TVAR"), stored little-endian: the file begins "RAVT"
    int32_t m_nVersion;  // at most 2
    int32_t m_nUnused;
    char m_szProduct[132];  // "TV1"
    int32_t m_nNumberOfFiles;
};

static_assert(sizeof(SArchiveHeader) == SArchiveHeader::kSize);
static_assert(offsetof(SArchiveHeader, m_szProduct) == 12);
static_assert(offsetof(SArchiveHeader, m_nNumberOfFiles) == 144);
