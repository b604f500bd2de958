// The browser's copy of one library record, with its position in the filtered result.
#include "library/PresetMetadata.h"

#include <cstring>

#include "library/SPresetMetadata.h"

namespace {

// The record's texts are cut to their fields, but a record filled by hand may lack the NUL.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

PresetMetadata* PresetMetadata::initWithPresetMetadata(SPresetMetadata* record, int index) {
    *this = PresetMetadata();
    m_nIndex = index;
    m_pMetadata = record;
    if (record == nullptr) return this;
    m_bIsLocal = record->m_bIsLocal;
    m_bIsLoaded = record->m_bIsLoaded;
    m_bIsFavourite = record->m_bIsFavourite;
    m_nHashValue = static_cast<int>(record->m_nKeyHash);
    m_nPresetHash = record->m_nPresetHash;
    m_strPath = FieldText(record->m_szPath, sizeof record->m_szPath);
    m_strName = FieldText(record->m_szName, sizeof record->m_szName);
    m_strIdentifier = FieldText(record->m_szId, sizeof record->m_szId);
    m_strCategory = FieldText(record->m_szCategories, sizeof record->m_szCategories);
    m_strStyle = FieldText(record->m_szStyles, sizeof record->m_szStyles);
    m_strAttributes = FieldText(record->m_szAttributes, sizeof record->m_szAttributes);
    m_strAuthorName = FieldText(record->m_szAuthor, sizeof record->m_szAuthor);
    m_strCompanyName = FieldText(record->m_szCompany, sizeof record->m_szCompany);
    m_strBankName = FieldText(record->m_szBankName, sizeof record->m_szBankName);
    m_strBankFile = FieldText(record->m_szBankFile, sizeof record->m_szBankFile);
    return this;
}
