// The render tool's view of the installed factory library: a sound by its name, and the library by
// category.
#include "tools/render/CFactoryLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CEngineInterface.h"
#include "foundation/CMyStringList.h"
#include "foundation/CPresetBank.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "tools/render/CRenderInputs.h"

namespace {

// Finds factory sounds in the running engine's preset library and groups their names by category,
// besides creating units. The lookup and the listing begin alike: start the library, lock its
// manager, collect the records of the factory bank, and copy out what is needed before unlocking.
// The records are plain pointers obtained from the manager, so nothing that leaves the lock refers
// to them. The text listing is only a formatting of the category data.
constexpr const char* kFactoryBank = "Factory Presets";

// The running engine's preset library (the engine and its library start with the first call of
// the process); the caller holds the library while it reads it.
CPresetManager* StartLibrary(std::shared_ptr<CLibraryServices>& library, std::string& error) {
    // The shared pointer goes back to the caller along with the raw manager pointer, so the
    // caller's copy keeps the services object alive for as long as the manager is in use.
    library = CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    CPresetManager* manager = library != nullptr ? library->Services().presets : nullptr;
    if (manager == nullptr) error = "the engine did not start, so the preset library is not there";
    return manager;
}

// The factory sounds of the library, in its order.
std::vector<const SPresetMetadata*> FactoryRecords(CPresetManager& manager) {
    std::vector<const SPresetMetadata*> records;
    // Collects pointers, not copies, so the caller locks the manager before this call and reads
    // the records before unlocking. The bank name must match exactly, case included.
    for (const SPresetMetadata* record : manager.GetLocalPresets())
        if (std::strcmp(record->m_szBankName, kFactoryBank) == 0) records.push_back(record);
    return records;
}

}  // namespace

std::unique_ptr<MirovelAUv3AudioUnit> CFactoryLibrary::CreateUnit(std::string& error, bool effect) {
    auto unit = std::make_unique<MirovelAUv3AudioUnit>();
    const AudioComponentDescription description = MirovelAUv3AudioUnit::componentDescription(effect);
    NSError unitError;
    // A unit without a synth counts as a failure even when initialisation succeeds. The early
    // return destroys the half-made unit.
    if (!unit->initWithComponentDescription(description, &unitError, effect) || unit->getSynth() == nullptr) {
        error = "the unit could not be created: " + unitError.localizedDescription;
        return nullptr;
    }
    return unit;
}

bool CFactoryLibrary::IsPresetPath(const std::string& text) {
    struct stat info {};
    // The length test comes first so that size() - 5 cannot wrap; "Lead.tvpr" has 9 characters and
    // is compared from index 4. The stat call resolves a bare name in the current directory, so
    // text equal to a sound's name is still a path when such a file lies there.
    return text.find('/') != std::string::npos || (text.size() > 5 && text.compare(text.size() - 5, 5, ".tvpr") == 0) ||
           stat(text.c_str(), &info) == 0;
}

bool CFactoryLibrary::FindPreset(const std::string& name, NSData& chunk, std::string& error) {
    std::shared_ptr<CLibraryServices> library;
    CPresetManager* manager = StartLibrary(library, error);
    if (manager == nullptr) return false;
    manager->Lock();
    // Copies that outlive the lock. An empty found also serves as the mark for no match.
    std::string path, bankFile, found;
    for (const SPresetMetadata* record : FactoryRecords(*manager)) {
        if (!CStringHelpers::StringsAreEqual(record->m_szName, name.c_str(), true)) continue;
        path = record->m_szPath;
        bankFile = record->m_szBankFile;
        found = record->m_szName;
        // The first match in library order wins when several sounds share a name.
        break;
    }
    bool ok = !found.empty();
    // A bank file name means the sound lives inside a bank. Its bytes are copied into chunk while
    // the lock is still held, because data is a raw pointer obtained from that bank.
    if (ok && !bankFile.empty()) {
        CPresetBank* bank = manager->GetBank(bankFile.c_str());
        int32_t length = 0;
        const uint8_t* data = bank != nullptr ? bank->GetPresetBinaryData(found.c_str(), &length) : nullptr;
        ok = data != nullptr && length > 0;
        if (ok)
            chunk.assign(data, data + length);
        else
            error = "\"" + found + "\" cannot be read from its bank " + bankFile;
    }
    manager->Unlock();
    if (found.empty()) {
        error = "no factory preset is named \"" + name + "\" (--list-presets lists them)";
        return false;
    }
    // A sound with its own file is read after unlocking, from the copied path, so the library is
    // not held during disk access.
    if (ok && bankFile.empty()) ok = CUserFile::Read(path.c_str(), CRenderInputs::kMaxPresetFileSize, chunk, error);
    return ok;
}

bool CFactoryLibrary::ListByCategory(Categories& categories, size_t& soundCount, std::string& error) {
    std::shared_ptr<CLibraryServices> library;
    CPresetManager* manager = StartLibrary(library, error);
    if (manager == nullptr) return false;
    // The main categories in the order of the engine's tree, then any others the sounds name.
    std::vector<std::string> order;
    const CEngineInterface* engine = CEngineInterface::Instance();
    if (const CMyStringList* tree = engine != nullptr ? engine->GetPresetCategories() : nullptr) {
        for (int i = 0; i < tree->Count(); ++i) {
            const char* item = tree->GetString(i);
            // Keeps main categories only: "Bass" is taken, "Bass\Sub" is not.
            if (item != nullptr && item[0] != '\0' && item[0] != '\\' && std::strchr(item, '\\') == nullptr)
                order.emplace_back(item);
        }
    }
    // The map sorts by name, so the display sequence is kept apart in order.
    std::map<std::string, std::vector<std::string>> byCategory;
    manager->Lock();
    const std::vector<const SPresetMetadata*> records = FactoryRecords(*manager);
    for (const SPresetMetadata* record : records) {
        std::vector<std::string> seen;
        const std::string all = record->m_szCategories;
        // Splits the list at '%' and keeps the part of each item before its first backslash.
        // "Bass\Sub%Bass\Deep%Lead" gives Bass, Bass and Lead; the second Bass is skipped through
        // seen, so the sound is listed once under each.
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('%', at);
            const std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? all.size() : end + 1;
            const std::string top = item.substr(0, item.find('\\'));
            if (top.empty() || std::find(seen.begin(), seen.end(), top) != seen.end()) continue;
            seen.push_back(top);
            if (std::find(order.begin(), order.end(), top) == order.end()) order.push_back(top);
            byCategory[top].push_back(record->m_szName);
        }
    }
    manager->Unlock();
    // Counts records, not listed names: a sound under two categories counts once.
    soundCount = records.size();
    categories.clear();
    for (const std::string& category : order) {
        const auto names = byCategory.find(category);
        // Tree categories without a factory sound are left out.
        if (names != byCategory.end()) categories.emplace_back(category, names->second);
    }
    return true;
}

bool CFactoryLibrary::List(std::string& text, std::string& error) {
    Categories categories;
    size_t count = 0;
    if (!ListByCategory(categories, count, error)) return false;
    text = std::to_string(count) + " factory presets\n";
    for (const auto& [category, names] : categories) {
        text += category + "\n";
        for (const std::string& name : names) text += "  " + name + "\n";
    }
    return true;
}
