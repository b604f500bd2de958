// One preset of the library: where it is stored and the browser's texts for it.
#pragma once

#include <cstdint>

// A plain fixed-size record. Every text ends with a NUL and is cut to its field. Value texts
// (categories, styles, attributes) end each value with '%'.
struct SPresetMetadata {
    static constexpr int kPathSize = 512;
    static constexpr int kNameSize = 64;
    static constexpr int kIdSize = 32;
    static constexpr int kValuesSize = 1024;

    int32_t m_nIndex;         // position in its list (local or online)
    uint32_t m_nKeyHash;      // lower-case hash of its key text (full path or stem key)
    int64_t m_nPresetHash;    // the preset's "HASH"
    bool m_bIsLocal;          // in the local list (else the online list)
    bool m_bIsLoaded;         // never set
    bool m_bBankFromFolders;  // bank name (and maybe a category) taken from the folders
    bool m_bIsFavourite;
    char m_szPath[kPathSize];  // file path; a bank preset: name, '@', bank file path
    char m_szName[kNameSize];
    char m_szId[kIdSize];  // "PRID"
    char m_szCategories[kValuesSize];
    char m_szStyles[kValuesSize];
    char m_szAttributes[kValuesSize];
    char m_szAuthor[kNameSize];
    char m_szCompany[kNameSize];
    char m_szBankName[kNameSize];
    char m_szBankFile[kPathSize];  // empty for a preset file
    int32_t m_nDate;               // last modification, seconds since 1970
    int32_t m_nChunkVersion;       // "VERS"
};
