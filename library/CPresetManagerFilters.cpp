// The preset browser's filters and name search over the local or the online library.
#include <cstring>
#include <ctime>
#include <string>

#include "engine/CEngineGlobals.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "library/CPresetManager.h"
#include "library/PresetFilterText.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"

namespace {

using presetfilter::IsAllFilter;

// The earliest date a record may have, in seconds: 86400 is one day, 604800 is 7 days and 2592000
// is 30 days. Any other filter gives 0, which sets no limit in time.
int64_t DateThreshold(ePresetDateFilter filter) {
    const int64_t now = static_cast<int64_t>(time(nullptr));
    switch (static_cast<int>(filter)) {
        case ePresetDateFilterLastDay: return now - 86400;
        case ePresetDateFilterLastWeek: return now - 604800;
        case ePresetDateFilterLastMonth: return now - 2592000;
        default: return 0;
    }
}

}  // namespace

// One matching value is enough. In "Bass%Lead%" both "Bass" and "Lead" are tried. Each value must
// be closed by the separator, because the loop does not look at text after the last one.
bool CPresetManager::ValuesExistInString(const char* filter, const char* text, char separator) {
    if (IsAllFilter(filter)) return true;
    // A filter without a separator is a single value and is searched for whole.
    if (strchr(filter, separator) == nullptr) return CStringHelpers::ContainsSubstring(text, filter, true);
    const char* start = filter;
    for (const char* end = strchr(start, separator); end != nullptr; end = strchr(start, separator)) {
        const std::string value(start, static_cast<size_t>(end - start));
        if (CStringHelpers::ContainsSubstring(text, value.c_str(), true)) return true;
        start = end + 1;
    }
    return false;
}

// The preset must be a file of its own, lie under the given folder and carry an author that counts
// as the user.
bool CPresetManager::IsMyPreset(const SPresetMetadata* record, const char* folder) {
    if (record == nullptr || record->m_szBankFile[0] != '\0') return false;
    if (IsEmpty(folder) || strstr(record->m_szPath, folder) == nullptr) return false;
    const CSettings* settings = CEngineGlobals::GetSettings();
    const char* user = settings != nullptr ? settings->GetSetting("User Name") : nullptr;
    // The author the user's copies carry counts as theirs too.
    const char* author = settings != nullptr ? settings->GetSetting("Default Preset Author") : nullptr;
    return CStringHelpers::StringsAreEqual(record->m_szAuthor, user, true) ||
           CStringHelpers::StringsAreEqual(record->m_szAuthor, "AppStore User", true) ||
           (author != nullptr && CStringHelpers::StringsAreEqual(record->m_szAuthor, author, true));
}

// Fills the result with the records that pass the filters, in the order of the library's list. The
// date, author and bank filters apply in every case; category, style and attributes only when no
// name is searched for.
void CPresetManager::GetPresets(std::vector<PresetMetadata>& result, const char* category, const char* style,
                                const char* attributes, const char* author, const char* bank, const char* name,
                                ePresetDateFilter dateFilter, bool local) {
    CLockScope lock(*this);
    result.clear();
    const int64_t threshold = DateThreshold(dateFilter);
    char folder[512] = "";
    CEngineGlobals::GetPath(folder, 511, eSettingAppGroupFolder);
    const std::string myPresetsFolder = std::string(folder) + "/" + "Presets";
    // The two special bank names are looked for in the filter text, so they also work next to
    // ordinary banks in a list of several.
    const bool wantsFavourites = bank != nullptr && strstr(bank, "My Favourites") != nullptr;
    const bool wantsMyPresets = bank != nullptr && strstr(bank, "My Presets") != nullptr;

    const bool searching = !IsEmpty(name);
    char search[64 + 1] = "";
    if (searching) {
        // CopyText is given 64 of the 65 bytes, which leaves room for the "%" even after a name
        // that fills its share.
        CopyText(search, 64, name);
        AppendText(search, sizeof search, "%");
    }

    for (SPresetMetadata* record : ListOf(local)) {
        if (record->m_nDate < threshold) continue;
        if (!ValuesExistInString(author, record->m_szAuthor, '%')) continue;
        // Any one of the three is enough: the record's own bank, its favourite flag, or being the
        // user's own file.
        const bool bankPasses = ValuesExistInString(bank, record->m_szBankName, '%') ||
                                (wantsFavourites && record->m_bIsFavourite) ||
                                (wantsMyPresets && IsMyPreset(record, myPresetsFolder.c_str()));
        if (!bankPasses) continue;
        if (searching) {
            // The added "%" makes the search match only at the end of a value: "Bass" finds "Deep
            // Bass%" but not "Bassoon%". The preset's name is searched without it, so there the
            // text may stand anywhere.
            const bool found = CStringHelpers::ContainsSubstring(record->m_szCategories, search, true) ||
                               CStringHelpers::ContainsSubstring(record->m_szStyles, search, true) ||
                               CStringHelpers::ContainsSubstring(record->m_szAttributes, search, true) ||
                               CStringHelpers::ContainsSubstring(record->m_szName, name, true);
            if (!found) continue;
        } else if (!ValuesExistInString(category, record->m_szCategories, '%') ||
                   !ValuesExistInString(style, record->m_szStyles, '%') ||
                   !ValuesExistInString(attributes, record->m_szAttributes, '%')) {
            continue;
        }
        // The second argument is the entry's position in the result, counted from 0, since the
        // size is taken before the entry is added.
        result.emplace_back(record, static_cast<int>(result.size()));
    }
}
