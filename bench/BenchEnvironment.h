// Shared set-up for the benchmarks: engine tables and an engine whose folders live in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"

class CMidiSynthEngine;

namespace bench {

// The engine's global tables at the given sampling rate (envelope durations and filter tables
// as a channel at that rate uses them).
inline void PrepareEngineTables(int rate) {
    CSynthTables::InitializeStaticTables();
    CSynthTables::CalculateEnvelopeDurations(rate, 1.0f, 11000.0f);
    CSynthTables::CalculateFilterTables(rate, 20000.0f, 0.5f, 200.0f, 32);
}

// An engine with its wavetable manager over the installed parameter definitions and the global
// tables at a rate, for benchmarks that build channels themselves; undone when it goes. It is made
// in the benchmarks' environment source, so that a benchmark that only hands the engine on does
// not include its class.
class CChannelBenchEngine {
public:
    explicit CChannelBenchEngine(int rate);
    ~CChannelBenchEngine();
    CChannelBenchEngine(const CChannelBenchEngine&) = delete;
    CChannelBenchEngine& operator=(const CChannelBenchEngine&) = delete;

    // False when the installed parameter definitions or configuration could not be read.
    bool IsLoaded() const { return m_bLoaded; }
    CMidiSynthEngine* Get() const { return m_pEngine.get(); }

private:
    bool m_bLoaded = false;
    std::unique_ptr<CMidiSynthEngine> m_pEngine;
    std::unique_ptr<CWaveTableManager> m_pManager;
};

// Points the platform's app-group, Library, Caches, temp and resource folders into a fresh
// folder under the system temp folder and reads the engine's paths from it. Returns the folder.
inline std::filesystem::path PointFoldersAtTemp(const char* name) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / name;
    for (const char* sub : {"AppGroup", "Library", "Caches", "tmp", "Resources"}) fs::create_directories(root / sub);
    platform::SetFolder(platform::FolderKind::AppGroupContainer, (root / "AppGroup").string());
    platform::SetFolder(platform::FolderKind::Library, (root / "Library").string());
    platform::SetFolder(platform::FolderKind::Caches, (root / "Caches").string());
    platform::SetFolder(platform::FolderKind::Temporary, (root / "tmp").string());
    platform::SetResourceBundleFolder((root / "Resources").string());
    CEngineGlobals::ReadPathsFromFile();
    CFileHelpers::GetPublicDocumentsFolder(CEngineGlobals::AllDocumentsFolder, 512);
    CFileHelpers::GetAppGroupDocumentsFolder(CEngineGlobals::UserDocumentsFolder, 512);
    return root;
}

// Undoes PointFoldersAtTemp: the platform's folders back to their defaults, the folder removed.
inline void RemoveTempFolders(const std::filesystem::path& root) {
    platform::ResetEnvironmentOverrides();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace bench
