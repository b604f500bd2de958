// Folder roots, device model and bundle lookup that the device's system provides.
#include "platform/foundation/PlatformEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/MainScreen.h"

namespace platform {
namespace {

struct Overrides {
    std::mutex lock;
    std::string folders[5];
    std::string resourceFolder;
    std::string deviceModel;
};

Overrides& EnvironmentState() {
    static Overrides s;
    return s;
}

std::string FromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = FromEnvironment("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// A base folder of the desktop's conventions: the variable when it holds an absolute path (a
// relative one is to be ignored), else its fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallback) {
    const std::string value = FromEnvironment(variable);
    if (!value.empty() && value.front() == '/') return StripTrailingSeparators(value);
    return HomeFolder() + "/" + fallback;
}

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/mirovel"; }

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The resources that come with the program, found from the program's own place: share/mirovel
// beside it (a build folder's programs) or beside the folder it is in (an installed bin/, the
// build's tools/ and tests/). No path of the source tree is built in, so an installed copy runs
// wherever it is put.
std::string ResourcesBesideProgram() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return std::string();
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate : {folder / "share/mirovel", folder.parent_path() / "share/mirovel"}) {
        if (IsDirectory(candidate.string())) return candidate.string();
    }
    return std::string();
}

}  // namespace

std::string FolderPath(FolderKind kind) {
    std::string path;
    {
        Overrides& s = EnvironmentState();
        std::lock_guard<std::mutex> g(s.lock);
        path = s.folders[static_cast<int>(kind)];
    }
    if (path.empty()) {
        switch (kind) {
            case FolderKind::AppGroupContainer:
                path = FromEnvironment("MIROVEL_APP_GROUP_DIR");
                if (path.empty()) path = UserDataFolder() + "/AppGroup";
                break;
            case FolderKind::Library:
                path = FromEnvironment("MIROVEL_LIBRARY_DIR");
                if (path.empty()) path = UserDataFolder() + "/Library";
                break;
            case FolderKind::Caches:
                path = FromEnvironment("MIROVEL_CACHES_DIR");
                if (path.empty()) path = XdgFolder("XDG_CACHE_HOME", ".cache") + "/mirovel";
                break;
            case FolderKind::Temporary:
                path = FromEnvironment("MIROVEL_TMP_DIR");
                if (path.empty()) path = FromEnvironment("TMPDIR");
                if (path.empty()) path = "/tmp";
                break;
            case FolderKind::Documents:
                path = FromEnvironment("MIROVEL_DOCUMENTS_DIR");
                if (path.empty()) path = UserDataFolder() + "/Documents";
                break;
        }
    }
    return StripTrailingSeparators(path);
}

std::string GetFolder(FolderKind kind) {
    const std::string path = FolderPath(kind);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

void SetFolder(FolderKind kind, const std::string& path) {
    Overrides& s = EnvironmentState();
    std::lock_guard<std::mutex> g(s.lock);
    s.folders[static_cast<int>(kind)] = path;
}

const char* ResourceBundleIdentifier() { return "com.tarvex.MirovelFramework"; }

std::string FindBundleFolder(const std::string& identifier) {
    if (identifier != ResourceBundleIdentifier()) return std::string();
    std::string path;
    {
        Overrides& s = EnvironmentState();
        std::lock_guard<std::mutex> g(s.lock);
        path = s.resourceFolder;
    }
    if (path.empty()) path = FromEnvironment("MIROVEL_RESOURCE_ROOT");
    if (path.empty()) path = ResourcesBesideProgram();
    path = StripTrailingSeparators(path);
    return IsDirectory(path) ? path : std::string();
}

void SetResourceBundleFolder(const std::string& path) {
    Overrides& s = EnvironmentState();
    std::lock_guard<std::mutex> g(s.lock);
    s.resourceFolder = path;
}

std::string GetDeviceModel() {
    {
        Overrides& s = EnvironmentState();
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.deviceModel.empty()) return s.deviceModel;
    }
    std::string model = FromEnvironment("MIROVEL_DEVICE_MODEL");
    return model.empty() ? std::string("iPad") : model;
}

void SetDeviceModel(const std::string& model) {
    Overrides& s = EnvironmentState();
    std::lock_guard<std::mutex> g(s.lock);
    s.deviceModel = model;
}

void ResetEnvironmentOverrides() {
    SetMainScreenBounds(0.0, 0.0);
    Overrides& s = EnvironmentState();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& f : s.folders) f.clear();
    s.resourceFolder.clear();
    s.deviceModel.clear();
}

}  // namespace platform
