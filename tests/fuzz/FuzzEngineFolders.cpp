// The platform folders of a fuzz process, in its scratch folder, for targets that go through the
// engine's locations.
#include "FuzzEngineFolders.h"

#include "FuzzTempFile.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"

// Takes the scratch folder from the path of an empty probe file, places the platform folders below
// it, and only then has the engine read its locations. The static string doubles as the done flag:
// once it is filled, later calls return it at once.
std::string SetUpFuzzEngineFolders() {
    static std::string scratch;
    if (!scratch.empty()) return scratch;
    const std::string probe = WriteFuzzFile("probe", nullptr, 0);
    // Cuts the file name off: "/x/probe" becomes "/x".
    scratch = probe.substr(0, probe.rfind('/'));
    platform::SetFolder(platform::FolderKind::AppGroupContainer, scratch + "/AppGroup");
    platform::SetFolder(platform::FolderKind::Library, scratch + "/Library");
    platform::SetFolder(platform::FolderKind::Caches, scratch + "/Caches");
    platform::SetFolder(platform::FolderKind::Temporary, scratch + "/tmp");
    // Resources are read from the source tree, not from scratch.
    platform::SetResourceBundleFolder(MIROVEL_SOURCE_DIR "/resources");
    CEngineGlobals::ReadPathsFromFile();
    CFileHelpers::GetPublicDocumentsFolder(CEngineGlobals::AllDocumentsFolder, 512);
    CFileHelpers::GetAppGroupDocumentsFolder(CEngineGlobals::UserDocumentsFolder, 512);
    return scratch;
}
