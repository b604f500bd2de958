// Favourites ("FavouritePresets.txt"), recent presets, templates, user preset folders and the Audio Unit's factory presets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "foundation/CUserFile.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"

namespace {

// The first record whose name begins with the text and is longer than it.
SPresetMetadata* FindPresetByNamePrefix(const std::vector<SPresetMetadata*>& list, const char* prefix) {
    const size_t length = strlen(prefix);
    for (SPresetMetadata* record : list)
        if (strlen(record->m_szName) > length && strncmp(record->m_szName, prefix, length) == 0) return record;
    return nullptr;
}

// A setting's text. The configuration splits a value at its commas, so a path that holds
// commas comes back as several items, which are joined again (blanks next to a comma are lost).
std::string ReadFolderSetting(const CSettings* settings, const char* key) {
    std::string text;
    for (int i = 0; i < CSettings::kMaxItems; ++i) {
        // The first missing item ends the value, so the items are joined without gaps.
        const char* item = settings->GetSetting(key, i);
        if (item == nullptr) break;
        if (i > 0) text += ",";
        text += item;
    }
    return text;
}

}  // namespace

std::string CPresetManager::GetFavouritePresetsPath() {
    return CEngineGlobals::GetPath(eSettingAppGroupFolder) + "/FavouritePresets.txt";
}

// ---- Favourites ----

int CPresetManager::LoadFavouritePresets() {
    CLockScope lock(*this);
    // Cleared before the file is opened: if it cannot be opened, the list of names is left empty
    // and 0 is returned.
    m_FavouriteNames.Clear();
    FILE* file = CUserFile::OpenOwnStream(GetFavouritePresetsPath().c_str(), CUserFile::kMaxOwnListBytes);
    if (file == nullptr) return 0;
    char line[512];
    while (fgets(line, 511, file) != nullptr) {
        size_t length = strlen(line);
        // Skips blank lines, which hold nothing but their line end.
        if (length < 2) continue;
        // Two rounds remove either kind of line end: "Pad\r\n" goes from 5 characters to 3,
        // "Pad\n" from 4 to 3.
        for (int k = 0; k < 2 && length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n'); ++k)
            line[--length] = '\0';
        if (char* backslash = strchr(line, '\\')) *backslash = '\0';
        // Cut to the length SaveFavouritePresets writes, which the test for a shortened name below
        // relies on. For a shorter line this only writes past its end, within the buffer.
        line[kFavouriteFileNameLength] = '\0';
        if (line[0] == '\0') continue;

        // The local library is asked first, so a local preset wins over an online one of the same
        // name.
        SPresetMetadata* record = FindPresetByName(line, true);
        if (record == nullptr) record = FindPresetByName(line, false);
        // The file keeps 39 characters of a name; a longer name is found by its beginning,
        // after every exact match was tried.
        if (record == nullptr && strlen(line) == static_cast<size_t>(kFavouriteFileNameLength)) {
            record = FindPresetByNamePrefix(m_LocalPresets, line);
            if (record == nullptr) record = FindPresetByNamePrefix(m_OnlinePresets, line);
        }
        // A name without a record does not enter the list, so the next SaveFavouritePresets no
        // longer writes it.
        if (record == nullptr) continue;
        // The record's full name is entered, not the line, which may have been shortened.
        m_FavouriteNames.Add(record->m_szName, false, false);
        record->m_bIsFavourite = true;
    }
    fclose(file);
    // Both libraries offer the bank name, which GetPresets answers from the favourite flag and not
    // only from a record's bank.
    for (CMyStringList* banks : {&m_LocalBanks, &m_OnlineBanks})
        if (banks->IndexOf("My Favourites") < 0) banks->Add("My Favourites", false, false);
    return 1;
}

// Writes the whole list anew, one name a line, so the file mirrors m_FavouriteNames and an empty
// list gives an empty file.
int CPresetManager::SaveFavouritePresets() {
    CLockScope lock(*this);
    std::string text;
    for (int i = 0; i < m_FavouriteNames.Count(); ++i) {
        const char* name = m_FavouriteNames.GetString(i);
        if (name == nullptr || name[0] == '\0') continue;
        // Names longer than kFavouriteFileNameLength are cut here, and LoadFavouritePresets finds
        // them again by their beginning.
        text.append(name, strnlen(name, kFavouriteFileNameLength));
        text += '\n';
    }
    return CFileHelpers::ReplaceFile(GetFavouritePresetsPath().c_str(), text.data(), text.size()) ? 1 : 0;
}

// Changes only the name list and the record's flag, which must agree. The file follows when
// SaveFavouritePresets is called.
void CPresetManager::AddFavouritePreset(SPresetMetadata* record) {
    if (record == nullptr) return;
    CLockScope lock(*this);
    m_FavouriteNames.Add(record->m_szName, false, false);
    record->m_bIsFavourite = true;
}

void CPresetManager::RemoveFavouritePreset(SPresetMetadata* record) {
    if (record == nullptr) return;
    CLockScope lock(*this);
    m_FavouriteNames.Remove(record->m_szName);
    record->m_bIsFavourite = false;
}

int CPresetManager::GetNumberOfFavouritePresets() const {
    // Counts names, online favourites included, so it can differ from the size of
    // GetFavouritePresets, which goes through the local records only.
    CLockScope lock(*this);
    return m_FavouriteNames.Count();
}

// The returned list is a member that the next call clears and fills again, so a caller that needs
// it longer has to copy it.
std::vector<SPresetMetadata*>& CPresetManager::GetFavouritePresets() {
    CLockScope lock(*this);
    m_FavouritesResult.clear();
    for (SPresetMetadata* record : m_LocalPresets)
        if (record->m_bIsFavourite) m_FavouritesResult.push_back(record);
    return m_FavouritesResult;
}

// ---- Recent presets and templates ----

void CPresetManager::AddRecentPreset(SPresetMetadata* record) {
    if (record == nullptr) return;
    CLockScope lock(*this);
    for (auto it = m_RecentPresets.begin(); it != m_RecentPresets.end(); ++it) {
        if (*it == record) {
            // An earlier entry is removed so that a record stands in the list once, at its newest
            // place. Erasing makes the iterator invalid, hence the loop must end here.
            m_RecentPresets.erase(it);
            break;
        }
    }
    m_RecentPresets.push_back(record);
}

std::vector<SPresetMetadata*>& CPresetManager::GetRecentPresets() {
    CLockScope lock(*this);
    std::vector<SPresetMetadata*> kept;
    m_RecentResult.clear();
    for (SPresetMetadata* record : m_RecentPresets) {
        // A rebuild may have replaced the record that was remembered, so the one now listed for it
        // is looked up and takes its place.
        SPresetMetadata* now = FindListedPreset(record);
        if (now == nullptr) {
            // A preset whose file is gone is remembered but not returned, so it shows up again
            // once the file is back. Any other unlisted record is dropped.
            if (IsGone(record) && std::find(kept.begin(), kept.end(), record) == kept.end()) kept.push_back(record);
        } else if (std::find(m_RecentResult.begin(), m_RecentResult.end(), now) == m_RecentResult.end()) {
            // Two remembered records may lead to the same listed one, which is why it is entered
            // only if it is not there yet.
            m_RecentResult.push_back(now);
            kept.push_back(now);
        }
    }
    m_RecentPresets.swap(kept);
    return m_RecentResult;
}

std::vector<SPresetMetadata*>& CPresetManager::GetTemplatePresets() {
    CLockScope lock(*this);
    m_TemplatesResult.clear();
    for (SPresetMetadata* record : m_LocalPresets)
        if (strstr(record->m_szAttributes, "Template") != nullptr) m_TemplatesResult.push_back(record);
    return m_TemplatesResult;
}

// ---- User preset folders ----

void CPresetManager::AddUserPresetsFolder(const char* folder) {
    if (IsEmpty(folder)) return;
    CLockScope lock(*this);
    const std::string factory = CEngineGlobals::GetPath(eSettingPresetsFolder);
    // An empty factory path has to be ruled out first: strstr finds an empty text in every string,
    // and each folder would be refused.
    if (!factory.empty() && strstr(folder, factory.c_str()) != nullptr) return;
    std::string text = folder;
    // Shortened before the comparison below, so that an overlong folder given twice is recognised
    // as the same one.
    if (text.size() > static_cast<size_t>(kMaxPathLength)) text.resize(kMaxPathLength);

    int found = -1;
    for (int i = 0; i < m_nUserFolders; ++i)
        if (m_UserFolders[i] == text) found = i;
    if (found >= 0) {
        // The folder used last belongs at the end. Adding A to A, B, C swaps it with C and gives
        // C, B, A.
        std::swap(m_UserFolders[found], m_UserFolders[m_nUserFolders - 1]);
    } else {
        // With every place taken, the folder kept longest makes room for the new one.
        if (m_nUserFolders == kMaxUserFolders) {
            // Everything moves down one place and the first is lost. The last place is then free
            // and is filled below.
            for (int i = 1; i < kMaxUserFolders; ++i) m_UserFolders[i - 1] = std::move(m_UserFolders[i]);
            --m_nUserFolders;
        }
        m_UserFolders[m_nUserFolders++] = text;
    }
    m_nLastUserFolder = m_nUserFolders - 1;
}

void CPresetManager::LoadUserPresetFolders() {
    CLockScope lock(*this);
    const CSettings* settings = CEngineGlobals::GetSettings();
    if (settings == nullptr) return;
    // The keys count from 1 and the first missing number ends the reading, so they must be stored
    // without gaps, as SaveUserPresetFolders does.
    for (int digit = 1; digit <= kMaxUserFolders; ++digit) {
        const std::string key = "UserPresetsFolder" + std::to_string(digit);
        if (settings->GetSetting(key.c_str()) == nullptr) break;
        AddUserPresetsFolder(ReadFolderSetting(settings, key.c_str()).c_str());
    }
    for (int i = 0; i < m_nUserFolders; ++i) AddPresetSearchPath(m_UserFolders[i].c_str(), true);
    // Read after the numbered folders, so that this one ends up in the last place and
    // m_nLastUserFolder points to it.
    if (settings->GetSetting("LastUserPresetsFolder") != nullptr)
        AddUserPresetsFolder(ReadFolderSetting(settings, "LastUserPresetsFolder").c_str());
}

void CPresetManager::SaveUserPresetFolders() {
    CLockScope lock(*this);
    CSettings* settings = CEngineGlobals::GetSettings();
    if (settings == nullptr) return;
    for (int i = 0; i < m_nUserFolders; ++i) {
        const std::string key = "UserPresetsFolder" + std::to_string(i + 1);
        // The path is passed as one item, with a null ending the list. ReadFolderSetting joins it
        // again if it holds commas.
        const char* items[] = {m_UserFolders[i].c_str(), nullptr};
        settings->SetSettings(key.c_str(), items);
    }
    if (const char* last = GetLastUserPresetsFolder()) {
        const char* items[] = {last, nullptr};
        settings->SetSettings("LastUserPresetsFolder", items);
    }
}

// Returns null for an index outside the folders in use. The pointer belongs to the stored string
// and holds only until the folders change.
const char* CPresetManager::GetUserPresetsFolder(int index) const {
    return index >= 0 && index < m_nUserFolders ? m_UserFolders[index].c_str() : nullptr;
}

const char* CPresetManager::GetLastUserPresetsFolder() const { return GetUserPresetsFolder(m_nLastUserFolder); }

// ---- The Audio Unit's factory presets ----

std::vector<AUAudioUnitPreset> CPresetManager::GetAudioUnitFactoryPresets() const {
    CLockScope lock(*this);
    std::vector<AUAudioUnitPreset> presets;
    presets.reserve(100);
    // A preset's number is its position among the factory presets alone, 0 for the first, so the
    // numbers depend on the order of the local list.
    for (const SPresetMetadata* record : m_LocalPresets)
        if (strcmp(record->m_szBankName, "Factory Presets") == 0)
            presets.emplace_back(static_cast<int64_t>(presets.size()), record->m_szName);
    return presets;
}
