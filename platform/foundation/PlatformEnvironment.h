// Folder roots, device model and bundle lookup that the device's system provides.
#pragma once

#include <string>

namespace platform {

// The well-known folders of the process. On the device they come from the system; here each
// has a root taken, in order, from an override set by a test, an environment variable, or a
// default in the user's data folder ($XDG_DATA_HOME/mirovel, else ~/.local/share/mirovel) or
// cache folder ($XDG_CACHE_HOME/mirovel, else ~/.cache/mirovel). A folder is created when it
// is first asked for.
enum class FolderKind {
    AppGroupContainer,  // shared by the app and the extension (MIROVEL_APP_GROUP_DIR)
    Library,            // the user's Library folder (MIROVEL_LIBRARY_DIR)
    Caches,             // the process's Caches folder (MIROVEL_CACHES_DIR)
    Temporary,          // the process's temporary folder (MIROVEL_TMP_DIR, then TMPDIR)
    Documents,          // the user-domain Documents folder (MIROVEL_DOCUMENTS_DIR)
};

std::string GetFolder(FolderKind kind);
// The same path, without making the folder.
std::string FolderPath(FolderKind kind);
// An empty path drops the override.
void SetFolder(FolderKind kind, const std::string& path);

// The bundle registry: the folder of a bundle found by its identifier, or empty when none is
// installed. Only the resource bundle is known here; its folder comes from an override, the
// environment variable MIROVEL_RESOURCE_ROOT, or share/mirovel found from the running program's
// place (in its folder or the one above: an installed bin/ or a build folder), and it is found
// only when that folder exists.
std::string FindBundleFolder(const std::string& identifier);
const char* ResourceBundleIdentifier();
// An empty path drops the override; a path that does not exist makes the bundle missing.
void SetResourceBundleFolder(const std::string& path);

// The device's model name ("iPad", "iPhone"); MIROVEL_DEVICE_MODEL or "iPad".
std::string GetDeviceModel();
void SetDeviceModel(const std::string& model);

// Drops every override, the main screen's bounds included (for tests).
void ResetEnvironmentOverrides();

}  // namespace platform
