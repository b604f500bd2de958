// Library edits after the editor saved, renamed or deleted a preset, and questions about a preset's files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/SPeriodicWaveform.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CStringHelpers.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SParameterDefinition.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"

namespace {

// The buffer starts empty and GetPath is given one byte less than its size, so the result is an
// empty string if nothing is written and still ends in a zero if it is filled.
std::string AppGroupFolder() {
    char folder[512] = "";
    CEngineGlobals::GetPath(folder, 511, eSettingAppGroupFolder);
    return folder;
}

// Adds the paths of the table's sources whose text begins with the user folder. The pointers lead
// into the source objects themselves, so the list is usable only while those waveforms stay
// loaded.
void CollectUserSources(const CPeriodicWaveTable* table, const std::string& userFolder,
                        std::vector<const char*>& files) {
    if (table == nullptr) return;
    // The stored count is held to the size of m_pSources, so a negative or oversized one cannot
    // lead the loop outside the array.
    const int count = std::clamp(table->m_nSourceCount, 0, CPeriodicWaveTable::kMaxSources);
    for (int s = 0; s < count; ++s) {
        const SPeriodicWaveform* source = table->m_pSources[s];
        if (source == nullptr || source->m_nWaveformType != 0) continue;
        if (strncmp(source->m_szFilePath, userFolder.c_str(), userFolder.size()) != 0) continue;
        // Compared by text and not by pointer, because two sources may name the same file. The
        // list also holds what earlier tables added, so a file shared between tables is entered
        // once.
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&](const char* file) { return strcmp(file, source->m_szFilePath) == 0; });
        if (!listed) files.push_back(source->m_szFilePath);
    }
}

// The place a path leads to, links and "." and ".." resolved as far as the path exists.
std::filesystem::path Resolved(const std::string& path) {
    // With an error_code the call reports a failure instead of throwing. The fallback then only
    // tidies "." and ".." in the text and leaves links as they are.
    std::error_code failure;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, failure);
    return failure ? std::filesystem::path(path).lexically_normal() : resolved;
}

// Compares whole path parts, not characters: "/a/Presets2/x" does not lie in "/a/Presets", while
// the folder itself counts as lying in it.
bool LiesIn(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto inside = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++inside) {
        // A folder given with a trailing separator ends in an empty part.
        if (part->empty() && std::next(part) == folder.end()) break;
        // The end test has to come first, as a path with fewer parts than the folder runs out
        // before the folder does.
        if (inside == path.end() || *inside != *part) return false;
    }
    return true;
}

}  // namespace

// Both sides are resolved before they are compared, so a path that reaches a factory folder
// through a link or through ".." is recognised too. A null or empty path is no factory path.
bool CPresetManager::IsFactoryPresetPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::filesystem::path resolved = Resolved(path);
    for (eSettingTypes kind : {eSettingPresetsFolder, eSettingPartialPresetsFolder}) {
        char folder[512] = "";
        CEngineGlobals::GetPath(folder, 511, kind);
        // An empty folder must be skipped: it has no parts to compare, and LiesIn would then say
        // yes to every path.
        if (folder[0] != '\0' && LiesIn(resolved, Resolved(folder))) return true;
    }
    return false;
}

// A preset inside a bank file has no file of its own that could be changed, so m_szBankFile must
// be empty.
bool CPresetManager::IsChangeablePresetFile(const SPresetMetadata* record) {
    return record != nullptr && record->m_szBankFile[0] == '\0' && !IsFactoryPresetPath(record->m_szPath);
}

// Returns 1 once both the file and its record carry the new name. Each return of 0 comes before
// the record is touched.
int CPresetManager::RenamePreset(SPresetMetadata* record, const char* newPath) {
    if (record == nullptr || newPath == nullptr) return 0;
    // Refused before the file is moved, so that the disk never holds a name the library has no
    // room for.
    if (strlen(newPath) > static_cast<size_t>(kMaxPathLength)) return 0;
    // Both ends are checked: a factory file may not be renamed, and no file may be moved into a
    // factory folder.
    if (IsFactoryPresetPath(record->m_szPath) || IsFactoryPresetPath(newPath)) return 0;
    CLockScope lock(*this);
    // A record the caller kept from before a rebuild is no longer in the library; its path
    // leads to the record that is.
    record = FindListedPreset(record);
    if (record == nullptr) return 0;
    // The file goes first, while m_szPath still holds the old path. If this fails, the record and
    // the key map still describe what is on disk.
    if (!CFileHelpers::RenameFileTo(record->m_szPath, newPath)) return 0;

    CFileHelpers::GetFileName(newPath, record->m_szName, false, sizeof record->m_szName);
    CopyText(record->m_szPath, sizeof record->m_szPath, newPath);
    const uint32_t oldKey = record->m_nKeyHash;
    auto entry = m_KeyMap.find(MapKey(oldKey));
    // The entry is dropped only if it leads to this record. If another preset of the same key
    // holds it, it has to stay.
    if (entry != m_KeyMap.end() && entry->second == record->m_nIndex) {
        // Neither loop stops at a match, so with several records of the key the last one met gets
        // the entry.
        m_KeyMap.erase(entry);
        // Another record of the same key (a preset of the same name elsewhere) takes the entry.
        for (bool local : {true, false})
            for (const SPresetMetadata* other : ListOf(local))
                if (other != record && other->m_nKeyHash == oldKey) m_KeyMap[MapKey(oldKey)] = other->m_nIndex;
    }
    record->m_nKeyHash = GetStemKeyHash(newPath);
    // Overwrites an entry another record may have had under this key, so the preset just renamed
    // is the one the key finds.
    m_KeyMap[MapKey(record->m_nKeyHash)] = record->m_nIndex;
    return 1;
}

int CPresetManager::DeletePreset(const char* path) {
    if (IsFactoryPresetPath(path)) return 0;
    CLockScope lock(*this);
    SPresetMetadata* record = FindPresetByPath(path, true);
    // A file the library does not list is left alone on disk.
    if (record == nullptr) return 0;
    // A file already gone (deleted outside the app) leaves the list as one deleted here does.
    if (!CFileHelpers::DeleteExistingFile(path) && CFileHelpers::FileExists(path)) return 0;
    TakeOutOfList(record);
    return 1;
}

// The caller holds the lock and passes a record that is in m_LocalPresets: the result of the
// search goes straight to erase, which must not be given the end of the list.
void CPresetManager::TakeOutOfList(SPresetMetadata* record) {
    // The record stays allocated: the recent list, the MIDI banks and the user interface may
    // still refer to it.
    m_LocalPresets.erase(std::find(m_LocalPresets.begin(), m_LocalPresets.end(), record));
    // Until the map is rebuilt it can still lead to the record just removed.
    RebuildKeyMap(false);
    ++m_nListChanges;
}

// Brings the listed record up to date from the values the editor saved, without reading the file
// again. A path the local library does not list changes nothing.
void CPresetManager::UpdatePreset(int chunkVersion, int date, const char* path, long long presetHash,
                                  const char* categories, const char* styles, const char* attributes,
                                  const char* author, const char* company, const char* bank) {
    CLockScope lock(*this);
    SPresetMetadata* record = FindPresetByPath(path, true);
    if (record == nullptr) return;
    // Emptied first, so that nothing of the preset's earlier state remains beneath the texts
    // entered below.
    record->m_szCategories[0] = '\0';
    record->m_szStyles[0] = '\0';
    record->m_szAttributes[0] = '\0';
    record->m_szAuthor[0] = '\0';
    record->m_szCompany[0] = '\0';
    record->m_szBankName[0] = '\0';
    record->m_nPresetHash = presetHash;
    record->m_nChunkVersion = chunkVersion;
    record->m_nDate = date;

    // The folders give the bank and category exactly as the scan gives them to the saved file.
    char folderCategory[64] = "";
    char folderBank[64] = "";
    // A result of 1 means the folders decide the bank, otherwise the bank passed in is used. The
    // flag is kept because KeepGoneFiles later has to know which of the two it was.
    record->m_bBankFromFolders =
        GetPresetBankNameAndInstrumentType(record->m_szPath, nullptr, bank, folderCategory, folderBank) == 1;
    CopyText(record->m_szBankName, sizeof record->m_szBankName, record->m_bBankFromFolders ? folderBank : bank);
    CopyText(record->m_szAuthor, sizeof record->m_szAuthor, author);
    CopyText(record->m_szCompany, sizeof record->m_szCompany, company);
    EnterTexts(record, categories, folderCategory, styles, attributes, true);
    // GetPresets answers the bank name "My Presets" with the user's own files, so the name must be
    // on offer once one is saved. The test keeps repeated saves from adding it again.
    CMyStringList& banks = GetBanks(record->m_bIsLocal);
    if (banks.IndexOf("My Presets") < 0) banks.Add("My Presets", false, false);
}

// Sorts the local list only. The key map is rebuilt after the sort, as TakeBackReturnedPresets
// does after its own.
void CPresetManager::SortPresets() {
    CLockScope lock(*this);
    SortPresetMetadata(m_LocalPresets, 0, -99999);
    RebuildKeyMap(false);
}

// Returns 0 if the preset can be uploaded, otherwise a sum of reasons: 1 for a bank's preset or
// one outside the user's folder, 2 for no author, 4 for no category. A user preset lacking author
// and category gives 2 + 4 = 6, and a null record gives all three, 7.
int CPresetManager::CanUploadPreset(const SPresetMetadata* record) const {
    if (record == nullptr) return 7;
    int reasons = 0;
    const std::string userPresets = AppGroupFolder() + "/" + "Presets";
    if (record->m_szBankFile[0] != '\0' || strstr(record->m_szPath, userPresets.c_str()) == nullptr) reasons += 1;
    if (record->m_szAuthor[0] == '\0') reasons += 2;
    // Values are separated by "%", so a text that begins with one has an empty first category and
    // counts as having none.
    if (record->m_szCategories[0] == '\0' || record->m_szCategories[0] == '%') reasons += 4;
    return reasons;
}

// Finds the user's own waveform files a preset depends on without loading the preset into the
// engine: the checksums in its chunk are looked up among the loaded waveforms, and the sources of
// the hits are collected. Paths are appended to the caller's list, which is not cleared.
void CPresetManager::GetPresetUserWaveformSampleScaleFiles(const char* presetPath, std::vector<const char*>& files) {
    if (IsEmpty(presetPath)) return;
    CLockScope lock(*this);
    CWaveTableManager* waveforms = CLibraryServices::WaveformsOf(m_pEngine);
    const CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    if (waveforms == nullptr || master == nullptr) return;
    const std::string userFolder = AppGroupFolder() + "/" + "Waveforms";
    // The parser is a member shared by the manager's methods, and loading replaces the chunk it
    // holds, so the lock must be held until the last Find call.
    KWChunkDataParser& parser = *m_pMetadataParser;
    if (parser.LoadChunkFromFile(presetPath, true, false) != 0) return;
    short version = 59;
    parser.FindInt16("VERS", &version);

    const int count = master->GetNumberOfParameters();
    // A negative count is raised to 0 before it sizes the vector, since as an unsigned size it
    // would become enormous.
    std::vector<int> values(static_cast<size_t>(std::max(count, 0)), 0);
    // Held across the loop because indexes and table pointers are used after they were looked up.
    // The loop leaves an iteration only by continue; a return inside it would skip the Unlock
    // below.
    waveforms->Lock();
    for (int i = 0; i < count; ++i) {
        const SParameterDefinition* parameter = master->GetParameter(i);
        if (parameter == nullptr) continue;
        if (!parameter->isWaveform) {
            short value = 0;
            // Values are kept in steps of 128, so a default is scaled to match: a default of 2
            // becomes 256, which the division by 128 further down turns back into 2.
            values[static_cast<size_t>(i)] =
                parser.FindInt16(parameter->id, &value) ? value : parameter->defaultValue * 128;
            continue;
        }
        long long checksum = 0;
        if (!parser.FindInt64(parameter->id, &checksum)) continue;
        const int typeIndex = parameter->waveTypeParameterIndex;
        // The type is taken from values already read, so the type parameter has to stand before
        // its waveform in the master chunk. Index 0 counts as having no type, and such a parameter
        // is treated as a plain waveform.
        const bool hasType = typeIndex > 0 && typeIndex < count;
        const int type = hasType ? values[static_cast<size_t>(typeIndex)] / 128 : eBasicOscWaveWaveform;
        if (type == eBasicOscWaveWavetable) {
            const int index = waveforms->GetWavesequenceIndexByChecksum64(checksum, false, version);
            if (index < 0 || index >= waveforms->GetNumberOfWavesequences()) continue;
            // Only the first frame of the sequence is asked for its sources.
            const CWavesequence* sequence = waveforms->GetWavesequence(index);
            if (sequence != nullptr && !sequence->m_Frames.empty())
                CollectUserSources(sequence->m_Frames.front(), userFolder, files);
        } else if (type == eBasicOscWaveWaveform) {
            const int index = waveforms->GetWavetableIndexByChecksum64(checksum, false, version);
            if (index < 0 || index >= waveforms->GetNumberOfWavetables()) continue;
            // A null table needs no test here, as CollectUserSources returns at once for it.
            CollectUserSources(waveforms->GetWavetable(index), userFolder, files);
        }
    }
    waveforms->Unlock();
}
