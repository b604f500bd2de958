// Bank files in the library: loading, look-up by path or name, and the records of their presets.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "foundation/CXorTable.h"
#include "foundation/FourCC.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CFileReplacement.h"

namespace {

// The highest bank format version the library accepts.
constexpr uint32_t kMaxBankVersion = 4;

// The format version stored in a bank file's header (the loaded header of a version-3 bank
// already reads 4); 0 when it cannot be read.
uint32_t ReadStoredBankVersion(const char* path) {
    FILE* file = CFileHelpers::OpenFile(path, "rb");
    if (file == nullptr) return 0;
    uint8_t bytes[8] = {};
    // Both a file shorter than eight bytes and one that cannot be opened give 0. AddBank then
    // treats the bank as older than version 4 and uses its default values.
    const size_t read = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    if (read != sizeof bytes) return 0;
    // The version is the little-endian number in bytes 4 to 7: 03 00 00 00 reads as 3 on any host.
    return static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
           (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
}

// Paths, file names and bank names share one map of lowercase hashes, so "Keys" and "KEYS" find
// the same bank.
int32_t BankKey(const char* text) { return static_cast<int32_t>(CStringHelpers::GetHashCodeLowercase(text)); }

}  // namespace

// Tries the text as a full key first, then its file name alone, and loads it as a path only when
// neither is known. A path in another folder can therefore be answered by a listed bank with the
// same file name. Returns null for empty text or a bank that AddBank turns down.
CPresetBank* CPresetManager::GetBank(const char* path) {
    if (IsEmpty(path)) return nullptr;
    // AddBank and AddBankPreset take this lock again while it is held here, so it must allow
    // nesting on one thread.
    CLockScope lock(*this);
    auto found = m_BankMap.find(BankKey(path));
    if (found == m_BankMap.end()) {
        char fileName[CFileHelpers::kPathBufferSize];
        CFileHelpers::GetFileName(path, fileName, false, sizeof fileName);
        if (fileName[0] != '\0') found = m_BankMap.find(BankKey(fileName));
    }
    const int index = found != m_BankMap.end() ? found->second : AddBank(path);
    if (index < 0 || static_cast<size_t>(index) >= m_Banks.size()) return nullptr;
    return m_Banks[static_cast<size_t>(index)];
}

int CPresetManager::AddBank(const char* path) {
    if (IsEmpty(path)) return -1;
    CLockScope lock(*this);
    // A path already listed gives back its index, so its presets are not entered twice. The
    // comparison is exact, unlike the map keys.
    for (size_t i = 0; i < m_Banks.size(); ++i)
        if (strcmp(m_Banks[i]->GetPath(), path) == 0) return static_cast<int>(i);

    // Loaded first: a bank that does not read whole (cut short, damaged), or is no regular file,
    // is not listed and its file not opened again.
    auto bank = std::make_unique<CPresetBank>(false);
    if (!bank->Load(path)) return -1;
    const int32_t fileTime = CFileHelpers::GetFileLastWriteTime(path);
    const uint32_t storedVersion = ReadStoredBankVersion(path);
    const SPresetBankHeader& header = bank->GetHeader();
    // Every refusal comes before the first change to the lists, so a rejected bank leaves no key,
    // index or preset behind.
    if ((header.m_nType != MakeFourCC("tvbp") && header.m_nType != MakeFourCC("iosb")) ||
        header.m_nVersion > kMaxBankVersion)
        return -1;

    // The header's texts come from the file: copied with their end mark.
    char headerName[64], headerAuthor[64], headerCompany[64];
    CopyText(headerName, sizeof headerName, header.m_szBankName);
    CopyText(headerAuthor, sizeof headerAuthor, header.m_szAuthor);
    CopyText(headerCompany, sizeof headerCompany, header.m_szCompany);
    char fileName[CFileHelpers::kPathBufferSize];
    CFileHelpers::GetFileName(path, fileName, false, sizeof fileName);

    // The size before the push is the index the bank will get. The map entries below rely on
    // m_Banks growing by exactly one before the lock is released.
    const int32_t index = static_cast<int32_t>(m_Banks.size());
    // Plain assignment lets the newest bank take over a name two banks share; the older one is
    // still reached by its path.
    m_BankMap[BankKey(path)] = index;
    if (headerName[0] != '\0') m_BankMap[BankKey(headerName)] = index;
    if (fileName[0] != '\0' && strcmp(fileName, headerName) != 0) m_BankMap[BankKey(fileName)] = index;
    // Taken before the move, which empties bank. The object itself stays where it is, so loaded
    // and header remain valid in the loop below.
    CPresetBank* loaded = bank.get();
    m_OwnedBanks.push_back(std::move(bank));
    m_Banks.push_back(loaded);

    for (int i = 0; i < loaded->GetNumberOfPresets(); ++i) {
        SPresetBankEntry* entry = loaded->GetPresetMetadata(i);
        if (entry == nullptr) continue;
        // The entry's texts come from the file; keep them within their fields.
        entry->m_szName[sizeof entry->m_szName - 1] = '\0';
        entry->m_szId[sizeof entry->m_szId - 1] = '\0';
        entry->m_szAuthor[sizeof entry->m_szAuthor - 1] = '\0';
        entry->m_szCategories[sizeof entry->m_szCategories - 1] = '\0';
        entry->m_szStyles[sizeof entry->m_szStyles - 1] = '\0';
        entry->m_szAttributes[sizeof entry->m_szAttributes - 1] = '\0';
        int chunkVersion = 60;
        int date = fileTime;
        // Both versions are needed: a file stored as 3 shows 4 in its loaded header, but the
        // stored 3 keeps chunk version 60 and the file's write time.
        if (storedVersion >= 4 && header.m_nVersion >= 4) {
            chunkVersion = entry->m_nChunkVersion;
            date = entry->m_nDate;
        }
        // Runs after the texts are terminated and before the record is made, so what it changes in
        // them reaches the record.
        if (m_pEngine != nullptr)
            m_pEngine->MapPresetCategoryToNKS(entry->m_szCategories, entry->m_szAttributes, chunkVersion, 1023);
        AddBankPreset(chunkVersion, date, loaded->GetPath(), entry->m_szName, entry->m_szId, entry->m_nPresetHash,
                      entry->m_szCategories, entry->m_szStyles, entry->m_szAttributes,
                      entry->m_szAuthor[0] != '\0' ? entry->m_szAuthor : headerAuthor, headerCompany, headerName);
    }
    return index;
}

bool CPresetManager::CopyBank(const CPresetBank& bank, const std::string& destination, std::string& error) {
    const int64_t length = bank.GetBankBytes();
    uint64_t size = 0;
    const int source = CUserFile::Open(bank.GetPath(), CUserFile::kMaxBankBytes, size, error);
    if (source < 0) return false;
    // A longer file is accepted, but only the first length bytes are copied; a shorter one can no
    // longer hold the bank that was read.
    if (length <= 0 || size < static_cast<uint64_t>(length)) {
        ::close(source);
        error = std::string(bank.GetPath()) + ": the file changed after it was read";
        return false;
    }
    CFileReplacement copy;
    if (!copy.Open(destination, CFileReplacement::eOthers::Refuse, error)) {
        ::close(source);
        return false;
    }
    std::vector<uint8_t> block(size_t(1) << 16);
    bool written = true;
    for (int64_t at = 0; written && at < length;) {
        // The last block is cut to what remains: 150000 bytes go as 65536, 65536 and 18928.
        const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), length - at));
        written = CUserFile::ReadAt(source, static_cast<uint64_t>(at), block.data(), want, bank.GetPath(), error);
        if (written && std::fwrite(block.data(), 1, want, copy.File()) != want) {
            error = copy.GetTemporaryPath() + ": the copy could not be written";
            written = false;
        }
        at += static_cast<int64_t>(want);
    }
    ::close(source);
    // The flush must come before the check below, which reads the copy by its path and would miss
    // bytes still in the stream's buffer. After a failed read or write it is skipped, and the
    // earlier error stands.
    if (!written || std::fflush(copy.File()) != 0) {
        if (written) error = copy.GetTemporaryPath() + ": the copy could not be written";
        copy.Abort();
        return false;
    }
    // Only a copy that reads as the bank that was checked takes the name.
    CPresetBank check(false);
    const std::string& copied = copy.GetTemporaryPath();
    // The loader follows the source bank's header type, not the temporary file's name.
    const bool iosb = bank.GetHeader().m_nType == MakeFourCC("iosb");
    if (!(iosb ? check.LoadIOSB(copied.c_str()) : check.LoadTVBP(copied.c_str())) ||
        check.GetNumberOfPresets() != bank.GetNumberOfPresets() || check.GetBankBytes() != length) {
        error = "the copy does not read as the bank" + (check.GetError().empty() ? "" : ": " + check.GetError());
        copy.Abort();
        return false;
    }
    return copy.Commit(error);
}

SPresetMetadata* CPresetManager::AddBankPreset(int chunkVersion, int date, const char* bankPath, const char* name,
                                               const char* id, long long presetHash, const char* categories,
                                               const char* styles, const char* attributes, const char* author,
                                               const char* company, const char* bankName) {
    if (bankPath == nullptr || name == nullptr) return nullptr;
    CLockScope lock(*this);
    SPresetMetadata* record = NewRecord();
    record->m_bIsLocal = true;
    record->m_nChunkVersion = chunkVersion;
    record->m_nDate = date;
    record->m_nPresetHash = presetHash;
    CopyText(record->m_szName, sizeof record->m_szName, name);
    // The path of a bank preset is its name, "@" and the bank's path: "Glass" in "/b/Keys" becomes
    // "Glass@/b/Keys". It starts from the record's own name, already cut to its field.
    CopyText(record->m_szPath, sizeof record->m_szPath, record->m_szName);
    AppendText(record->m_szPath, sizeof record->m_szPath, "@");
    AppendText(record->m_szPath, sizeof record->m_szPath, bankPath);
    // A filled bank file marks the record as a bank's; SavePresetMetadata leaves such records out
    // of the index.
    CopyText(record->m_szBankFile, sizeof record->m_szBankFile, bankPath);
    CopyText(record->m_szId, sizeof record->m_szId, id);
    CopyText(record->m_szAuthor, sizeof record->m_szAuthor, author);
    CopyText(record->m_szCompany, sizeof record->m_szCompany, company);
    CopyText(record->m_szBankName, sizeof record->m_szBankName, bankName);
    // Hashed only once the path is complete, since m_KeyMap finds the record by this value.
    record->m_nKeyHash = CStringHelpers::GetHashCodeLowercase(record->m_szPath);
    EnterTexts(record, categories, nullptr, styles, attributes, true);

    record->m_nIndex = static_cast<int32_t>(m_LocalPresets.size());
    m_LocalPresets.push_back(record);
    // A second preset with the same path takes over the key, while both records stay in
    // m_LocalPresets.
    m_KeyMap[MapKey(record->m_nKeyHash)] = record->m_nIndex;
    return record;
}

void CPresetManager::ClearBanksList() {
    CLockScope lock(*this);
    // The bank objects stay allocated (see Threads): a preset load may still read one.
    m_Banks.clear();
    // Cleared together with m_Banks, because its values are positions in that list and would
    // otherwise point at whichever banks are added next. Preset records are not removed here.
    m_BankMap.clear();
}

unsigned char* CPresetManager::CreateXorTable(int seed, int size) {
    return CXorTable::Create(static_cast<int32_t>(seed), static_cast<int32_t>(size));
}
