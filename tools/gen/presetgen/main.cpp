// Writes the factory sounds from their sources into the installed Presets folder, or checks that the installed files match them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/foundation/PlatformEnvironment.h"
#include "tools/gen/presetgen/CFactoryLibraryBuild.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[1], "--check") == 0)) {
        std::fputs(
            "usage: mirovel-presetgen SOURCES PRESETS          write the sounds of SOURCES/*.txt into PRESETS\n"
            "       mirovel-presetgen --check SOURCES PRESETS  exit 1 when PRESETS differs from what SOURCES gives\n",
            stderr);
        return 2;
    }
    // The engine starts over empty folders of its own, so the user's settings and controller
    // mappings never reach the written files: they follow from the sources alone.
    char scratch[] = "/tmp/mirovel-presetgen-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::fputs("mirovel-presetgen: no temporary folder\n", stderr);
        return 1;
    }
    const std::string root = scratch;
    platform::SetFolder(platform::FolderKind::AppGroupContainer, root + "/AppGroup");
    platform::SetFolder(platform::FolderKind::Library, root + "/Library");
    platform::SetFolder(platform::FolderKind::Caches, root + "/Caches");
    platform::SetFolder(platform::FolderKind::Temporary, root + "/tmp");
    const bool check = argc == 4;
    const std::string sources = argv[argc - 2], presets = argv[argc - 1];
    std::string error, report;
    const bool ok = check ? CFactoryLibraryBuild::Check(sources, presets, report, error)
                          : CFactoryLibraryBuild::Write(sources, presets, report, error);
    if (!error.empty()) std::fprintf(stderr, "mirovel-presetgen: %s\n", error.c_str());
    std::fputs(report.c_str(), stdout);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return ok ? 0 : 1;
}
