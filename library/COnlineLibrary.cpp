// What goes up to the public online library: the choice of presets among those offered, and the
// object keys of the files under the documents root.
#include "library/COnlineLibrary.h"

#include "library/CCloudKey.h"
#include "library/CCloudSync.h"
#include "library/SPresetMetadata.h"

namespace {

// A text shorter than the start compares unequal, and an empty start matches whatever the text is.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

enum class EVerdict { Upload, OutsideFolder, Blank, Foreign };

EVerdict Check(const SPresetMetadata& preset, const std::string& presetsFolder, const std::string& userName) {
    // A record of a bank names "name@bank path": only a preset file of its own goes up.
    const std::string path = preset.m_szPath;
    // The folder ends in "/", so with root "/docs" the path "/docs/Presets/a.tvpr" passes while
    // "/docs/PresetsOld/a.tvpr" does not.
    if (!StartsWith(path, presetsFolder) || path.find('@') != std::string::npos) return EVerdict::OutsideFolder;
    // Values are separated by "%": "Bass%" names a category, while "" and "%Bass%" count as blank
    // because the first value is empty.
    if (preset.m_szCategories[0] == 0 || preset.m_szCategories[0] == '%') return EVerdict::Blank;
    if (preset.m_szAuthor[0] == 0 || userName.empty() || userName != preset.m_szAuthor) return EVerdict::Foreign;
    return EVerdict::Upload;
}

}  // namespace

COnlineLibrary::SChoice COnlineLibrary::ChooseUploads(const std::vector<const SPresetMetadata*>& presets,
                                                      bool currentOnly, const std::string& documentsRoot,
                                                      const std::string& userName) {
    SChoice choice;
    const std::string presetsFolder = documentsRoot + "/Presets/";
    bool blank = false, foreign = false;
    for (const SPresetMetadata* preset : presets) {
        if (preset == nullptr) continue;
        std::string key;
        EVerdict verdict = Check(*preset, presetsFolder, userName);
        // The key built here is dropped; the call only tests that the path can become one, so that
        // no path is offered that UploadKey would refuse later.
        if (verdict == EVerdict::Upload && !UploadKey(documentsRoot, preset->m_szPath, key))
            verdict = EVerdict::OutsideFolder;
        blank = blank || verdict == EVerdict::Blank;
        foreign = foreign || verdict == EVerdict::Foreign;
        if (verdict == EVerdict::Upload) choice.paths.push_back(preset->m_szPath);
        // Null entries were skipped above, so this stops after the first real preset, whether it
        // passed or was refused.
        if (currentOnly) break;
    }
    if (choice.paths.empty()) {
        // One accepted preset is enough for the question. With none, a blank category outranks a
        // foreign author, whatever the order of the presets.
        choice.message = blank ? kBlankCategory : (foreign ? kForeignAuthor : kNotInPresetsFolder);
        return choice;
    }
    choice.question = choice.paths.size() == 1 ? kAskUploadOne : kAskUploadMany;
    return choice;
}

bool COnlineLibrary::UploadKey(const std::string& documentsRoot, const std::string& path, std::string& key) {
    key.clear();
    if (documentsRoot.empty() || !StartsWith(path, documentsRoot + "/")) return false;
    // The pointer moves past the root but keeps the slash: root "/docs" and path
    // "/docs/Presets/a.tvpr" hand "/Presets/a.tvpr" to ObjectKey.
    const std::string candidate =
        CCloudSync::ObjectKey(CCloudSync::kOnlineLibraryPrefix, path.c_str() + documentsRoot.size());
    if (!CCloudKey::IsUsableKey(CCloudSync::kOnlineLibraryPrefix, candidate.c_str())) return false;
    // The key is filled in after the check has passed, so a false result leaves it empty.
    key = candidate;
    return true;
}
