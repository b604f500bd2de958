// Shared set-up for the benchmarks: engine tables and an engine whose folders live in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CSettings.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace bench {

// The engine's global tables at the given sampling rate (envelope durations and filter tables
// as a channel at that rate uses them).
inline void PrepareEngineTables(int rate) {
    CMidiSynthEngine::InitializeStaticTables();
    CMidiSynthEngine::CalculateEnvelopeDurations(rate, 1.0f, 11000.0f);
    CMidiSynthEngine::CalculateFilterTables(rate, 20000.0f, 0.5f, 200.0f, 32);
}

// An engine with its wavetable manager over the installed parameter definitions and the global
// tables at a rate, for benchmarks that build channels themselves; undone when it goes.
class CChannelBenchEngine {
public:
    explicit CChannelBenchEngine(int rate) {
        PrepareEngineTables(rate);
        const std::string metadata =
            std::string(MIROVEL_SOURCE_DIR) + "/resources/OtherResources/ParameterMetadata.xml";
        // Without the definitions a patch would be a record of zeros, whose arpeggiator runs.
        m_bLoaded = CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(metadata.c_str(), nullptr) == 1;
        m_pEngine = std::make_unique<CMidiSynthEngine>();
        // The installed configuration's oversampling for live and offline rendering, as
        // mirovel-render and the unit start with: without it both paths would run unoversampled.
        auto config = std::make_unique<CSettings>("Config", 0, nullptr);
        const std::string configPath = std::string(MIROVEL_SOURCE_DIR) + "/resources/Config/MirovelIosConfig.txt";
        if (config->LoadSettings(configPath.c_str()) == 0) {
            m_pEngine->SetEngineQuality(config->GetSettingInt("Engine Quality"));
            m_pEngine->SetOfflineEngineQuality(config->GetSettingInt("Offline Engine Quality"));
        } else {
            m_bLoaded = false;
        }
        m_pManager = std::make_unique<CWaveTableManager>(m_pEngine.get());
        m_pEngine->SetWaveTables(m_pManager.get());
    }
    ~CChannelBenchEngine() {
        m_pEngine->SetWaveTables(nullptr);
        m_pManager.reset();
        m_pEngine.reset();
        CParameterMetadata::GetInstance()->Clear();
    }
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
    CMidiSynthEngine::ReadPathsFromFile();
    CFileHelpers::GetPublicDocumentsFolder(CMidiSynthEngine::AllDocumentsFolder, 512);
    CFileHelpers::GetAppGroupDocumentsFolder(CMidiSynthEngine::UserDocumentsFolder, 512);
    return root;
}

// Undoes PointFoldersAtTemp: the platform's folders back to their defaults, the folder removed.
inline void RemoveTempFolders(const std::filesystem::path& root) {
    platform::ResetEnvironmentOverrides();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace bench
