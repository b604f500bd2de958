// Builds the factory library with a unit of its own, and compares an installed library with what
// its sources give.
#include "tools/gen/presetgen/CFactoryLibraryBuild.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CChannelInterface.h"
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"
#include "tools/render/CFactoryLibrary.h"

namespace {

// The preset and bank files below a folder, by their paths relative to it.
void ListPresetFiles(const std::string& root, const std::string& relative, std::map<std::string, std::string>& out) {
    // The first call passes an empty relative path, so keys start with a slash, as in
    // "/Folder/Name.tvpr", and two trees can be compared key by key. A folder that cannot be
    // opened adds nothing: if the installed folder is absent, Check reports each wanted file as
    // missing.
    DIR* dir = opendir((root + relative).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative + "/" + name;
        struct stat info {};
        if (stat((root + path).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            ListPresetFiles(root, path, out);
        } else if (name.size() > 5 &&
                   (name.compare(name.size() - 5, 5, ".tvpr") == 0 || name.compare(name.size() - 5, 5, ".tvpb") == 0)) {
            std::ifstream in(root + path, std::ios::binary);
            out[path] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    closedir(dir);
}

// Opening the path as a folder doubles as the test for one; what does not open goes to
// std::remove. Children are removed first because rmdir takes only an empty folder.
void RemoveTree(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir != nullptr) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") RemoveTree(path + "/" + name);
        }
        closedir(dir);
        rmdir(path.c_str());
    } else {
        std::remove(path.c_str());
    }
}

// All sources are read before the first file is written, so an error in reading them leaves the
// presets folder untouched. An error while writing can leave earlier files there. The unit stays
// alive to the end because the generator works on that unit's preset. Templates are left out of
// the count.
bool Generate(const std::string& sources, const std::string& presets, int& count, std::string& error) {
    const std::unique_ptr<MirovelAUv3AudioUnit> unit = CFactoryLibrary::CreateUnit(error);
    if (unit == nullptr) return false;
    CFactoryPresetGenerator generator(*unit->getSynth()->GetPreset());
    if (!generator.ReadSources(sources, error) || !generator.WriteAll(presets, error)) return false;
    count = 0;
    for (const SFactoryPresetSource& source : generator.GetPresets()) count += source.isTemplate ? 0 : 1;
    return true;
}

}  // namespace

bool CFactoryLibraryBuild::Write(const std::string& sources, const std::string& presets, std::string& report,
                                 std::string& error) {
    int count = 0;
    if (!Generate(sources, presets, count, error)) return false;
    report = "wrote " + std::to_string(count) + " factory sounds below " + presets + "\n";
    return true;
}

bool CFactoryLibraryBuild::Check(const std::string& sources, const std::string& presets, std::string& report,
                                 std::string& error) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/mirovel-presets-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error = "no temporary folder";
        return false;
    }
    const std::string scratch = pattern;
    int count = 0;
    // The result is kept rather than acted on at once, so that the scratch folder is removed after
    // a failure too.
    const bool generated = Generate(sources, scratch, count, error);
    std::map<std::string, std::string> wanted, installed;
    ListPresetFiles(scratch, "", wanted);
    ListPresetFiles(presets, "", installed);
    RemoveTree(scratch);
    if (!generated) return false;
    report.clear();
    for (const auto& [path, bytes] : wanted) {
        const auto found = installed.find(path);
        if (found == installed.end())
            report += "missing: " + path + "\n";
        else if (found->second != bytes)
            report += "differs from its source: " + path + "\n";
    }
    for (const auto& [path, bytes] : installed)
        if (wanted.count(path) == 0) report += "not from a source: " + path + "\n";
    // False has two meanings here: with a filled report the libraries differ, while a failure to
    // generate sets the error and leaves the report as the caller passed it.
    return report.empty();
}
