// A small preset library for the fuzz targets of its readers: an engine object, the scratch folders
// and two preset files.
#include "FuzzPresetLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzEngineFolders.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "library/SPresetMetadata.h"
#include "tests/foundation/PresetContainerFixtures.h"

namespace {

// Keeps one engine and two preset files for the whole process and gives each input a preset
// manager of its own. Engine() builds the shared part on its first call, and the other helpers
// call it before they use a path. FuzzPresetManager writes the input before LoadPresets, so the
// scan runs with it in place, and CheckPresetRecords then looks at the records that came out.
CMidiSynthEngine& Engine() {
    static CMidiSynthEngine* engine = nullptr;
    if (engine != nullptr) return *engine;
    SetUpFuzzEngineFolders();
    engine = new CMidiSynthEngine();
    char folder[512] = "";
    CMidiSynthEngine::GetPath(folder, 511, eSettingAppGroupFolder);
    const std::string presets = std::string(folder) + "/Presets";
    // The parent comes first, since Presets lies inside it.
    CFileHelpers::CreateFolder(folder);
    CFileHelpers::CreateFolder(presets.c_str());
    for (const char* name : {"Bright Lead", "Deep Bass"}) {
        KWChunkDataParser codec;
        codec.AddInt16("VERS", 61);
        codec.AddChar("PRID", "0123456789ABCDEF");
        codec.AddChar("PCT1", "Lead%");
        if (!fixtures::WriteBytes(presets + "/" + name + ".tvpr", fixtures::SerializeChunk(codec, name))) std::abort();
    }
    return *engine;
}

}  // namespace

std::string FuzzPresetFolder() {
    Engine();
    char folder[512] = "";
    CMidiSynthEngine::GetPath(folder, 511, eSettingAppGroupFolder);
    return std::string(folder) + "/Presets";
}

std::unique_ptr<CPresetManager> FuzzPresetManager(std::string (*path)(), const uint8_t* data, size_t size) {
    // Has to run before path() is called, or the input would be written over a file in the user's
    // own folders.
    Engine();
    return FuzzPresetManager(path(), data, size);
}

std::unique_ptr<CPresetManager> FuzzPresetManager(const std::string& path, const uint8_t* data, size_t size) {
    CMidiSynthEngine& engine = Engine();
    FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input skips fwrite and leaves an empty file. The result of fclose counts too,
    // because buffered bytes may fail only when they are flushed.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
    auto manager = std::make_unique<CPresetManager>(&engine);
    manager->LoadPresets();
    return manager;
}

void CheckPresetRecords(const CPresetManager& manager) {
    for (const SPresetMetadata* record : manager.GetLocalPresets()) {
        // A text fits only if its terminator lies inside the field, so a length equal to the
        // field's size aborts.
        if (strnlen(record->m_szName, sizeof record->m_szName) == sizeof record->m_szName ||
            strnlen(record->m_szPath, sizeof record->m_szPath) == sizeof record->m_szPath ||
            strnlen(record->m_szBankName, sizeof record->m_szBankName) == sizeof record->m_szBankName)
            std::abort();
    }
}
