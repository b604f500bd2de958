// The 412-byte header at the start of a preset bank file.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct SPresetBankHeader {
    static constexpr int32_t kSize = 412;

    int32_t m_nType;       // "tvbp" (extension "tvpb") or "iosb"
    uint32_t m_nVersion;   // 4 (current) or 3
    uint64_t m_nChecksum;  // CFileHelpers::CalculateFileChecksum(path, 16) of the finished file
    int32_t m_nNumberOfPresets;
    uint8_t m_Seed[8];  // eight nibbles of the scrambler seed, most significant first
    char m_szProduct[64];
    char m_szBankName[64];
    char m_szAuthor[64];  // default author of entries without one
    char m_szCompany[64];
    uint8_t m_Reserved[128];
};
#pragma pack(pop)

static_assert(sizeof(SPresetBankHeader) == SPresetBankHeader::kSize);
static_assert(offsetof(SPresetBankHeader, m_nNumberOfPresets) == 16);
static_assert(offsetof(SPresetBankHeader, m_szProduct) == 28);
static_assert(offsetof(SPresetBankHeader, m_szBankName) == 92);
static_assert(offsetof(SPresetBankHeader, m_szCompany) == 220);
static_assert(offsetof(SPresetBankHeader, m_Reserved) == 284);
