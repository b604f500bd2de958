#include "platform/foundation/PlatformEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/MainScreen.h"

#ifndef MIROVEL_DEFAULT_RESOURCE_DIR
#define MIROVEL_DEFAULT_RESOURCE_DIR "resources"
#endif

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

}  // namespace

std::string GetFolder(FolderKind kind) {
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
                if (path.empty()) path = HomeFolder() + "/.local/share/mirovel/AppGroup";
                break;
            case FolderKind::Library:
                path = FromEnvironment("MIROVEL_LIBRARY_DIR");
                if (path.empty()) path = HomeFolder() + "/.local/share/mirovel/Library";
                break;
            case FolderKind::Caches:
                path = FromEnvironment("MIROVEL_CACHES_DIR");
                if (path.empty()) path = HomeFolder() + "/.cache/mirovel";
                break;
            case FolderKind::Temporary:
                path = FromEnvironment("MIROVEL_TMP_DIR");
                if (path.empty()) path = FromEnvironment("TMPDIR");
                if (path.empty()) path = "/tmp";
                break;
            case FolderKind::Documents:
                path = FromEnvironment("MIROVEL_DOCUMENTS_DIR");
                if (path.empty()) path = HomeFolder() + "/.local/share/mirovel/Documents";
                break;
        }
    }
    path = StripTrailingSeparators(path);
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
    if (path.empty()) path = MIROVEL_DEFAULT_RESOURCE_DIR;
    path = StripTrailingSeparators(path);
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::string();
    return path;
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
