// One preset's directory entry in a preset bank file (the 3264-byte form of format version 4).
#pragma once

#include <cstddef>
#include <cstdint>

struct SPresetBankEntry {
    static constexpr int32_t kSize = 3264;
    static constexpr int32_t kSizeVersion3 = 3256;  // the same without chunk version and date

    char m_szName[64];
    char m_szId[32];        // the chunk's "PRID"
    char m_szAuthor[64];    // empty: the bank header's default author
    int32_t m_nDataOffset;  // file position of the scrambled chunk
    int32_t m_nDataLength;
    int64_t m_nPresetHash;      // the chunk's "HASH"
    uint8_t m_Extra[8];         // carried with the entry, not interpreted
    char m_szCategories[1024];  // "%"-separated; an item may carry a sub-category after "\"
    char m_szStyles[1024];
    char m_szAttributes[1024];
    int32_t m_nChunkVersion;
    int32_t m_nDate;  // seconds since 1970
};

static_assert(sizeof(SPresetBankEntry) == SPresetBankEntry::kSize);
static_assert(offsetof(SPresetBankEntry, m_nDataOffset) == 160);
static_assert(offsetof(SPresetBankEntry, m_nPresetHash) == 168);
static_assert(offsetof(SPresetBankEntry, m_szCategories) == 184);
static_assert(offsetof(SPresetBankEntry, m_szAttributes) == 2232);
static_assert(offsetof(SPresetBankEntry, m_nChunkVersion) == 3256);
