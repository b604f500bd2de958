// The metadata cache of the local library, "MirovelPresets.xml" in the app-group documents folder; it names the files of the factory and the user's folders relative to them.
#include <sys/stat.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// A file's state as one look at it gives it: whether something other than a folder is there
// (through links), its last write time and its size as CFileHelpers reads them. One stat per
// entry instead of one per question, since the cache is checked on every start.
struct SFileState {
    bool isFile = false;
    int32_t time = 0;
    int64_t size = 0;
};

SFileState StateOf(const char* path) {
    SFileState state;
    struct stat info;
    if (path == nullptr || path[0] == '\0' || ::stat(path, &info) != 0) return state;
    state.isFile = !S_ISDIR(info.st_mode);
    state.time = static_cast<int32_t>(info.st_mtime);
    state.size = static_cast<int64_t>(info.st_size);
    return state;
}

bool IsFile(const char* path) { return StateOf(path).isFile; }

const char* AttributeText(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

// A decimal number as atoi reads it, held to the int range.
int ParseInt(const char* text) {
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

// The folders the index names its files by, so that a moved install or another copy of the
// program reads the files of its own: "factory", this program's factory presets folder, and
// "user", the app-group folder the user's own files are in. A file in neither keeps its
// absolute path.
struct SIndexRoots {
    std::string factory = CEngineGlobals::GetPath(eSettingPresetsFolder);
    std::string user = CEngineGlobals::GetPath(eSettingAppGroupFolder);
};

// The rest of path after folder + "/", or empty when path does not lie in folder.
std::string InsideOf(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return std::string();
    return path.substr(folder.size() + 1);
}

void SetIndexPath(XMLElement* element, const char* path, const SIndexRoots& roots) {
    for (const auto& [name, folder] : {std::pair{"factory", &roots.factory}, std::pair{"user", &roots.user}}) {
        const std::string rest = InsideOf(path, *folder);
        if (rest.empty()) continue;
        element->SetAttribute("root", name);
        element->SetAttribute("path", rest.c_str());
        return;
    }
    element->SetAttribute("path", path);
}

// A relative path that stays inside the folder it is joined to: every "/"-separated part a safe
// name (no empty part, so no leading "/", and no "." or "..").
bool StaysInside(const std::string& relative) {
    for (size_t at = 0; at <= relative.size();) {
        const size_t end = std::min(relative.find('/', at), relative.size());
        if (!CFileHelpers::IsSafeNameComponent(relative.c_str() + at, end - at)) return false;
        at = end + 1;
    }
    return true;
}

// Whether path lies in the factory folder ("Presets" or "Partial Presets" beside
// "OtherResources/ParameterMetadata.xml", as every installed resource tree has them) of another
// copy of the program than this one: an index an earlier build wrote names such files by their
// absolute paths, and they would list every factory preset twice.
bool InAnotherCopysFactory(const std::string& path, const SIndexRoots& roots) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::path folder = fs::path(path).parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        if (name != "Presets" && name != "Partial Presets") continue;
        if (!fs::is_regular_file(folder.parent_path() / "OtherResources" / "ParameterMetadata.xml", ec)) continue;
        const std::string own =
            name == "Presets" ? roots.factory : CEngineGlobals::GetPath(eSettingPartialPresetsFolder);
        return own.empty() || !(folder == fs::path(own) || fs::equivalent(folder, own, ec));
    }
    return false;
}

// The file an entry of the index names: its root's folder joined to its relative path, or its
// absolute path (an index written before the roots, or a file outside them); empty when it names
// no file of this program's (an unknown root, a path that leaves its root, another copy's
// factory presets).
std::string IndexPath(const XMLElement* element, const SIndexRoots& roots) {
    const char* path = element->Attribute("path");
    if (path == nullptr) return std::string();
    const char* root = element->Attribute("root");
    if (root == nullptr) {
        if (path[0] != '/' || InAnotherCopysFactory(path, roots)) return std::string();
        return path;
    }
    const std::string* folder =
        strcmp(root, "factory") == 0 ? &roots.factory : (strcmp(root, "user") == 0 ? &roots.user : nullptr);
    if (folder == nullptr || folder->empty() || !StaysInside(path)) return std::string();
    return *folder + "/" + path;
}

}  // namespace

std::string CPresetManager::GetPresetMetadataPath() {
    return CEngineGlobals::GetPath(eSettingAppGroupFolder) + "/MirovelPresets.xml";
}

int CPresetManager::SavePresetMetadata() {
    CLockScope lock(*this);
    XMLDocument document;
    XMLElement* root = document.NewElement("TarvexPresets");
    document.InsertEndChild(root);
    const SIndexRoots roots;
    if (!m_Banks.empty()) {
        XMLElement* banks = document.NewElement("Banks");
        for (const CPresetBank* bank : m_Banks) {
            XMLElement* element = document.NewElement("Bank");
            SetIndexPath(element, bank->GetPath(), roots);
            banks->InsertEndChild(element);
        }
        root->InsertEndChild(banks);
    }
    XMLElement* presets = document.NewElement("Presets");
    for (const SPresetMetadata* record : m_LocalPresets) {
        if (record->m_szBankFile[0] != '\0') continue;  // bank presets come back with their bank
        XMLElement* element = document.NewElement("Preset");
        element->SetAttribute("id", record->m_szId);
        element->SetAttribute("name", record->m_szName);
        SetIndexPath(element, record->m_szPath, roots);
        element->SetAttribute("attributes", record->m_szAttributes);
        element->SetAttribute("styles", record->m_szStyles);
        element->SetAttribute("categories", record->m_szCategories);
        element->SetAttribute("author", record->m_szAuthor);
        element->SetAttribute("company", record->m_szCompany);
        element->SetAttribute("lastModifiedDate", std::to_string(record->m_nDate).c_str());
        // With the time, the size tells a file replaced outside the app from the one read.
        element->SetAttribute("fileSize", std::to_string(CFileHelpers::GetFileSize(record->m_szPath)).c_str());
        element->SetAttribute("chunkVersion", std::to_string(record->m_nChunkVersion).c_str());
        // A folder-derived bank is not stored: the folders give it again when the cache is read.
        element->SetAttribute("bank", record->m_bBankFromFolders ? "" : record->m_szBankName);
        char hash[24];
        CStringHelpers::ConvertInt64ToString(record->m_nPresetHash, hash);
        element->SetAttribute("presetHash", hash);
        presets->InsertEndChild(element);
    }
    root->InsertEndChild(presets);
    // The index is the program's own: a link at its name is replaced, never written through.
    return CFileHelpers::ReplaceOwnXmlFile(GetPresetMetadataPath().c_str(), document) ? 1 : 0;
}

int CPresetManager::LoadPresetMetadata() {
    CLockScope lock(*this);
    const std::string path = GetPresetMetadataPath();
    CSettings* settings = CEngineGlobals::GetSettings();
    int force = 0;
    if (settings != nullptr) {
        force = settings->GetSettingInt("Force Rebuilding of Presets");
        settings->SetSetting("Force Rebuilding of Presets", 0);
    }
    if (force != 0) return 0;
    if (m_pEngine == nullptr || m_pEngine->GetSettingsVersion() < kMinCacheVersion) return 0;
    // Read only at its own name (a link there is no index of the program's); a folder or a pipe
    // there is told and left, and the library is scanned afresh.
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!CFileHelpers::LoadOwnXmlFile(path.c_str(), document)) return 0;
    const XMLElement* root = document.FirstChildElement();
    if (root == nullptr) return 1;

    const SIndexRoots roots;
    if (const XMLElement* banks = root->FirstChildElement("Banks")) {
        for (const XMLElement* bank = banks->FirstChildElement(); bank; bank = bank->NextSiblingElement()) {
            const std::string bankPath = IndexPath(bank, roots);
            if (bankPath.empty() || bankPath.find("OnlinePresets") != std::string::npos || !IsFile(bankPath.c_str()))
                continue;
            GetBank(bankPath.c_str());
        }
    }
    if (const XMLElement* presets = root->FirstChildElement("Presets")) {
        for (const XMLElement* preset = presets->FirstChildElement(); preset; preset = preset->NextSiblingElement()) {
            const std::string path = IndexPath(preset, roots);
            const char* presetPath = path.c_str();
            // A path longer than a record holds would be cut to another one.
            if (path.empty() || path.size() > static_cast<size_t>(kMaxPathLength)) continue;
            const SFileState file = StateOf(presetPath);
            if (!file.isFile) continue;
            if (FindFiledPreset(presetPath, true) != nullptr) continue;  // listed twice
            const char* date = preset->Attribute("lastModifiedDate");
            const char* size = preset->Attribute("fileSize");
            // A file whose time or size is not the one its entry was read at has been replaced
            // since: the scan reads it afresh.
            if (date == nullptr || size == nullptr || ParseInt(date) != file.time ||
                strtoll(size, nullptr, 10) != file.size)
                continue;
            const char* version = preset->Attribute("chunkVersion");
            const char* hash = preset->Attribute("presetHash");
            AddPreset(version != nullptr ? ParseInt(version) : 60, ParseInt(date), true, presetPath,
                      AttributeText(preset, "id"), hash != nullptr ? CStringHelpers::ConvertStringToInt64(hash) : 0,
                      AttributeText(preset, "categories"), AttributeText(preset, "styles"),
                      AttributeText(preset, "attributes"), AttributeText(preset, "author"),
                      AttributeText(preset, "company"), AttributeText(preset, "bank"));
        }
    }
    return 1;
}
