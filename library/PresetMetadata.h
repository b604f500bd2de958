// The browser's copy of one library record, with its position in the filtered result.
#pragma once

#include <cstdint>
#include <string>

struct SPresetMetadata;

// The values are copied when the wrapper is made and do not follow later changes of the record;
// metadata() points at the record itself, which the preset manager owns.
class PresetMetadata {
public:
    PresetMetadata() = default;
    PresetMetadata(SPresetMetadata* record, int index) { initWithPresetMetadata(record, index); }

    // Copies every value of the record (a null record leaves the wrapper empty).
    PresetMetadata* initWithPresetMetadata(SPresetMetadata* record, int index);

    bool isLocal() const { return m_bIsLocal; }
    bool isLoaded() const { return m_bIsLoaded; }
    bool isFavourite() const { return m_bIsFavourite; }
    int hashValue() const { return m_nHashValue; }
    int index() const { return m_nIndex; }
    long long presetHash() const { return m_nPresetHash; }
    const std::string& path() const { return m_strPath; }
    const std::string& name() const { return m_strName; }
    const std::string& identifier() const { return m_strIdentifier; }
    const std::string& category() const { return m_strCategory; }
    const std::string& style() const { return m_strStyle; }
    const std::string& attributes() const { return m_strAttributes; }
    const std::string& authorName() const { return m_strAuthorName; }
    const std::string& companyName() const { return m_strCompanyName; }
    const std::string& bankName() const { return m_strBankName; }
    const std::string& bankFile() const { return m_strBankFile; }
    SPresetMetadata* metadata() const { return m_pMetadata; }

private:
    bool m_bIsLocal = false;
    bool m_bIsLoaded = false;
    bool m_bIsFavourite = false;
    int m_nHashValue = 0;
    int m_nIndex = 0;
    long long m_nPresetHash = 0;
    std::string m_strPath;
    std::string m_strName;
    std::string m_strIdentifier;
    std::string m_strCategory;
    std::string m_strStyle;
    std::string m_strAttributes;
    std::string m_strAuthorName;
    std::string m_strCompanyName;
    std::string m_strBankName;
    std::string m_strBankFile;
    SPresetMetadata* m_pMetadata = nullptr;
};
