// The metadata cache of the local library, "MirovelPresets.xml" in the app-group documents folder.
#include <sys/stat.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

std::string CPresetManager::GetPresetMetadataPath() {
    char folder[512] = "";
    CEngineGlobals::GetPath(folder, 511, eSettingAppGroupFolder);
    return std::string(folder) + "/" + "MirovelPresets.xml";
}

int CPresetManager::SavePresetMetadata() {
    CLockScope lock(*this);
    XMLDocument document;
    XMLElement* root = document.NewElement("TarvexPresets");
    document.InsertEndChild(root);
    if (!m_Banks.empty()) {
        XMLElement* banks = document.NewElement("Banks");
        for (const CPresetBank* bank : m_Banks) {
            XMLElement* element = document.NewElement("Bank");
            element->SetAttribute("path", bank->GetPath());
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
        element->SetAttribute("path", record->m_szPath);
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
    return CFileHelpers::ReplaceXmlFile(GetPresetMetadataPath().c_str(), document) ? 1 : 0;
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
    if (!IsFile(path.c_str())) return 0;

    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return 0;
    const XMLElement* root = document.FirstChildElement();
    if (root == nullptr) return 1;

    if (const XMLElement* banks = root->FirstChildElement("Banks")) {
        for (const XMLElement* bank = banks->FirstChildElement(); bank; bank = bank->NextSiblingElement()) {
            const char* bankPath = bank->Attribute("path");
            if (bankPath == nullptr || strstr(bankPath, "OnlinePresets") != nullptr || !IsFile(bankPath)) continue;
            GetBank(bankPath);
        }
    }
    if (const XMLElement* presets = root->FirstChildElement("Presets")) {
        for (const XMLElement* preset = presets->FirstChildElement(); preset; preset = preset->NextSiblingElement()) {
            const char* presetPath = preset->Attribute("path");
            // A path longer than a record holds would be cut to another one.
            if (presetPath == nullptr || strlen(presetPath) > static_cast<size_t>(kMaxPathLength)) continue;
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
