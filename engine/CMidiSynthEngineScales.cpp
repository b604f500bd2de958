// The engine's Scala scales: reading scale and keyboard-mapping files, the scale list and imports.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/SScalaKeyboardMapping.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/RefusedFiles.h"

namespace {

// How deep below a scales folder sub-folders are searched.
constexpr int kMaxScaleFolderDepth = 8;

void FreeLines(std::vector<char*>& lines) {
    for (char* line : lines) delete[] line;
    lines.clear();
}

// Reads a scale or mapping file of the user's folders: a named pipe there must not hold the
// start, nor a huge file fill the memory; such files are refused before a byte is read.
eScalaLoadResults ReadLines(const char* path, std::vector<char*>& lines) {
    switch (CUserFile::ReadLines(path, CUserFile::kMaxScaleBytes, lines)) {
        case CUserFile::kOK: return eScalaLoadOK;
        case CUserFile::kNotRegular: return eScalaLoadNotRegular;
        case CUserFile::kTooLarge: return eScalaLoadTooLarge;
        case CUserFile::kCannotOpen:
        case CUserFile::kReadError: break;
    }
    return eScalaLoadCannotRead;
}

bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Whether a relative path could leave the folder it is joined to.
bool LeavesFolder(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return true;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

void ShowMessage(const char* text, const char* path) {
    char message[256];
    snprintf(message, sizeof(message), "%s%s", text, path ? path : "");
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, message, eMessageBoxButtonsOK, eMessageBoxTypeError);
}

}  // namespace

SScalaKeyboardMapping* CMidiSynthEngine::LoadScalaKeyboardMapping(const char* path, eScalaLoadResults* result) {
    eScalaLoadResults local;
    if (result == nullptr) result = &local;
    std::vector<char*> lines;
    *result = ReadLines(path, lines);
    if (*result != eScalaLoadOK) {
        FreeLines(lines);
        return nullptr;
    }
    std::unique_ptr<SScalaKeyboardMapping> mapping(new SScalaKeyboardMapping());
    *result = CScalaTuneDefinition::ParseKeyboardMappingLines(lines, *mapping);
    FreeLines(lines);
    if (*result != eScalaLoadOK) return nullptr;
    return mapping.release();
}

CScalaTuneDefinition* CMidiSynthEngine::LoadScalaTuneDefinition(const char* path, const char* category,
                                                                eScalaLoadResults* result) {
    eScalaLoadResults local;
    if (result == nullptr) result = &local;
    if (path == nullptr || path[0] == '\0') {
        *result = eScalaLoadCannotRead;
        return nullptr;
    }

    // A keyboard mapping beside the scale: the same path with the extension kbm. A mapping that
    // is there but malformed refuses the scale rather than playing it with another layout.
    std::unique_ptr<SScalaKeyboardMapping> mapping;
    std::string scalePath = path;
    size_t extension = scalePath.rfind(".scl");
    if (extension == std::string::npos) extension = scalePath.rfind(".SCL");
    if (extension != std::string::npos) {
        std::string mappingPath = scalePath.substr(0, extension) + ".kbm" + scalePath.substr(extension + 4);
        if (CFileHelpers::FileExists(mappingPath.c_str())) {
            mapping.reset(LoadScalaKeyboardMapping(mappingPath.c_str(), result));
            if (*result == eScalaLoadNotRegular) *result = eScalaLoadMappingNotRegular;
            if (*result == eScalaLoadTooLarge) *result = eScalaLoadMappingTooLarge;
            if (!mapping) return nullptr;
        }
    }

    std::vector<char*> lines;
    *result = ReadLines(path, lines);
    if (*result != eScalaLoadOK) {
        FreeLines(lines);
        return nullptr;
    }
    char description[128];
    int count = 0;
    float cents[CScalaTuneDefinition::kMaxDegrees + 1];
    *result = CScalaTuneDefinition::ParseScaleLines(lines, description, count, cents);
    FreeLines(lines);
    if (*result != eScalaLoadOK) return nullptr;
    if (mapping) {
        *result = CScalaTuneDefinition::CheckKeyboardMapping(*mapping, count);
        if (*result != eScalaLoadOK) return nullptr;
    }

    char name[64];
    name[0] = '\0';
    CFileHelpers::GetFileName(path, name, false, sizeof(name));
    return new CScalaTuneDefinition(name, category, description, count, cents, m_nGlobalScaleRootNote,
                                    mapping.release(), 0);
}

std::string CMidiSynthEngine::CategoryForScale(const char* file, const char* scalesFolder) const {
    char folder[512];
    char relative[512];
    folder[0] = relative[0] = '\0';
    CFileHelpers::GetFilePath(file, folder, sizeof(folder));
    CFileHelpers::GetSubDirectoryName(folder, scalesFolder, relative, sizeof(relative));
    std::string category = "User";
    if (relative[0] != '\0') {
        CStringHelpers::ReplaceChar(relative, '/', '\\');
        category += "\\";
        category += relative;
    }
    return category;
}

void CMidiSynthEngine::ReadScaleFiles(const char* folder, bool sortFiles, std::vector<SRefusedScale>& refused) {
    std::vector<char*> files;
    CFileHelpers::GetFilesUnderDirectory(folder, "scl", files);
    std::vector<char*> subFolders;
    CFileHelpers::GetSubDirectories(folder, subFolders, 512, 0, kMaxScaleFolderDepth);
    CStringHelpers::SortStrings(subFolders, 0, -999);
    for (char* sub : subFolders) CFileHelpers::GetFilesUnderDirectory(sub, "scl", files);
    FreeLines(subFolders);
    if (sortFiles) CStringHelpers::SortStrings(files, 0, -999);
    for (char* file : files) {
        std::string category = CategoryForScale(file, folder);
        eScalaLoadResults result = eScalaLoadOK;
        if (CScalaTuneDefinition* scale = LoadScalaTuneDefinition(file, category.c_str(), &result))
            m_ScaleList.push_back(scale);
        else
            refused.push_back({file, result});
    }
    FreeLines(files);
}

void CMidiSynthEngine::LoadScalaTuneDefinitions() {
    m_RefusedScales.clear();
    m_bGlobalScaleMissing = false;
    char folder[512];
    folder[0] = '\0';
    GetPath(folder, 511, eSettingScalesFolder);
    if (!CFileHelpers::DirectoryExists(folder)) {
        ShowMessage("Tarvex could not find scale definitions folder :\n", folder);
        return;
    }
    ReadScaleFiles(folder, true, m_RefusedScales);

    char group[512];
    group[0] = '\0';
    GetPath(group, 511, eSettingAppGroupFolder);
    std::string userFolder = std::string(group) + "/Scales";
    if (!CFileHelpers::DirectoryExists(userFolder.c_str())) CFileHelpers::CreateFolder(userFolder.c_str());
    ReadScaleFiles(userFolder.c_str(), false, m_RefusedScales);

    if (CStringHelpers::StringsAreEqual(m_strGlobalScaleName, "Preset", true)) {
        m_nGlobalScaleIndex = 0;
    } else if (!m_ScaleList.empty()) {
        int index = -1;
        for (size_t i = 0; i < m_ScaleList.size() && index < 0; ++i)
            if (CStringHelpers::StringsAreEqual(m_ScaleList[i]->GetName(), m_strGlobalScaleName, true))
                index = static_cast<int>(i);
        // The configured name stays (and is saved) while "Chromatic" plays for it, so that a
        // scale mended or installed later is the one chosen again.
        m_bGlobalScaleMissing = index < 0;
        if (index < 0) index = GetScaleIndex("Chromatic");
        m_nGlobalScaleIndex = index + 1;
        m_ScaleList[index]->LoadScale();
    }
    if (m_RefusedScales.empty()) return;
    std::string message = DescribeRefusedScales(m_RefusedScales);
    if (m_bGlobalScaleMissing)
        message += std::string("\"Global Scale Definition\" names \"") + m_strGlobalScaleName +
                   "\", which is not loaded: \"Chromatic\" plays in its place.";
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, message.c_str(), eMessageBoxButtonsOK,
                               eMessageBoxTypeError);
}

std::string CEngineInterface::DescribeRefusedScales(const std::vector<SRefusedScale>& refused) {
    // A long list is cut, so that a message box can still show it.
    constexpr size_t kMostListed = 12;
    std::string text =
        refused.size() == 1 ? "This scale file was not loaded:\n" : "These scale files were not loaded:\n";
    for (size_t i = 0; i < refused.size() && i < kMostListed; ++i) {
        const std::string& path = refused[i].path;
        const size_t slash = path.find_last_of('/');
        text += (slash == std::string::npos ? path : path.substr(slash + 1)) + ": " +
                CScalaTuneDefinition::DescribeLoadResult(refused[i].reason) + ".\n";
    }
    if (refused.size() > kMostListed) text += "and " + std::to_string(refused.size() - kMostListed) + " more.\n";
    return text;
}

std::vector<std::string> CMidiSynthEngine::GetScaleWarnings() const {
    std::vector<std::string> warnings;
    for (const SRefusedScale& scale : m_RefusedScales) {
        warnings.push_back("the scale file " + scale.path +
                           " was not loaded: " + CScalaTuneDefinition::DescribeLoadResult(scale.reason));
    }
    if (m_bGlobalScaleMissing) {
        warnings.push_back(std::string("\"Global Scale Definition\" names \"") + m_strGlobalScaleName +
                           "\", which is not loaded; \"Chromatic\" plays in its place");
    }
    return warnings;
}

std::vector<std::string> CMidiSynthEngine::GetStartUpWarnings() const {
    std::vector<std::string> warnings = GetScaleWarnings();
    if (const CWaveTableManager* waveforms = m_pWaveTables) {
        for (std::string& warning : waveforms->GetRefusedFileWarnings()) warnings.push_back(std::move(warning));
    }
    // The settings, lists, index, caches and user defaults a start found in place but would not
    // read.
    for (std::string& refused : platform::RefusedFiles()) warnings.push_back(std::move(refused));
    return warnings;
}

int CMidiSynthEngine::GetScaleIndex(const char* name) const {
    for (size_t i = 0; i < m_ScaleList.size(); ++i)
        if (CStringHelpers::StringsAreEqual(m_ScaleList[i]->GetName(), name, true)) return static_cast<int>(i);
    return 0;
}

CScalaTuneDefinition* CMidiSynthEngine::GetScale(int index) const {
    if (index < 0 || index >= static_cast<int>(m_ScaleList.size())) return nullptr;
    return m_ScaleList[index];
}

CScalaTuneDefinition* CMidiSynthEngine::GetGlobalScale() const { return GetScale(m_nGlobalScaleIndex - 1); }

void CMidiSynthEngine::SetGlobalScaleRootNote(int rootNote) {
    m_nGlobalScaleRootNote = rootNote;
    for (CScalaTuneDefinition* scale : m_ScaleList) scale->SetRootNote(rootNote);
}

bool CMidiSynthEngine::ImportScales(const std::vector<std::string>& files, const char* sourceRoot,
                                    const char* scalesFolder, int& firstIndex, std::vector<SRefusedScale>* refused) {
    firstIndex = -1;
    if (files.empty()) return false;
    if (scalesFolder == nullptr || scalesFolder[0] == '\0') return true;

    // Copy every file first, so that a keyboard mapping is in place when its scale loads.
    std::vector<std::string> destinations;
    for (const std::string& source : files) {
        char relative[512];
        relative[0] = '\0';
        if (sourceRoot != nullptr && sourceRoot[0] != '\0')
            CFileHelpers::GetSubDirectoryName(source.c_str(), sourceRoot, relative, sizeof(relative));
        // A file outside the source root, or a relative path that climbs out of the scales
        // folder, goes directly into the scales folder under its own name.
        if (LeavesFolder(relative)) CFileHelpers::GetFileName(source.c_str(), relative, true, sizeof(relative));
        if (relative[0] == '\0') continue;
        std::string destination = std::string(scalesFolder) + "/" + relative;
        if (destination != source) {
            char destinationFolder[512];
            destinationFolder[0] = '\0';
            CFileHelpers::GetFilePath(destination.c_str(), destinationFolder, sizeof(destinationFolder));
            if (destinationFolder[0] != '\0' && !CFileHelpers::DirectoryExists(destinationFolder))
                CFileHelpers::CreateFolder(destinationFolder);
            if (!CFileHelpers::CopyFileTo(source.c_str(), destination.c_str())) continue;
        }
        destinations.push_back(destination);
    }

    for (const std::string& destination : destinations) {
        if (!EndsWith(destination, ".scl") && !EndsWith(destination, ".SCL")) continue;
        char name[64];
        name[0] = '\0';
        CFileHelpers::GetFileName(destination.c_str(), name, false, sizeof(name));
        int index = -1;
        for (size_t i = 0; i < m_ScaleList.size() && index < 0; ++i)
            if (strcmp(m_ScaleList[i]->GetName(), name) == 0) index = static_cast<int>(i);
        if (index < 0) {
            std::string category = CategoryForScale(destination.c_str(), scalesFolder);
            eScalaLoadResults result = eScalaLoadOK;
            if (CScalaTuneDefinition* scale = LoadScalaTuneDefinition(destination.c_str(), category.c_str(), &result)) {
                m_ScaleList.push_back(scale);
                index = static_cast<int>(m_ScaleList.size()) - 1;
            } else if (refused != nullptr) {
                refused->push_back({destination, result});
            }
        }
        if (index >= 0 && firstIndex < 0) firstIndex = index;
    }
    return true;
}
