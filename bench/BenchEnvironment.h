// Shared set-up for the benchmarks: engine tables and an engine whose folders live in a temporary folder.
#pragma once

#include <filesystem>
#include <system_error>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace bench {

// The engine's global tables at the given sampling rate (envelope durations and filter tables
// as a channel at that rate uses them).
inline void PrepareEngineTables(int rate) {
    CMidiSynthEngine::InitializeStaticTables();
    CMidiSynthEngine::CalculateEnvelopeDurations(rate, 1.0f, 11000.0f);
    CMidiSynthEngine::CalculateFilterTables(rate, 20000.0f, 0.5f, 200.0f, 32);
}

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
