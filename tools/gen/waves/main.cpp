// mirovel-gen-waves FOLDER writes the factory waves into the folder, one sub-folder per
// category; mirovel-gen-waves --check FOLDER exits 1 when the folder differs from what it
// would write (a file missing, different or extra).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tools/gen/waves/CFactoryWaves.h"

namespace fs = std::filesystem;

namespace {

// Brings a folder in line with the generated waves, or reports how it differs. main first lists
// the sound files present, then strikes each generated path off that list while comparing bytes
// through ReadFile, so what is left at the end is extra. Both modes share this walk: a plain run
// writes differing files and deletes the extra ones, while a check only prints and counts them.
bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Sound files below the folder, as paths relative to it.
std::set<std::string> InstalledFiles(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    // A folder that does not exist yet gives an empty set, so a first run can create everything.
    if (!fs::is_directory(folder, error)) return files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, error)) {
        const std::string extension = e.path().extension().string();
        // Other file types are not listed and so are neither reported nor deleted. generic_string
        // uses forward slashes, which lets the names match the category/name.wav paths that main
        // erases.
        if (e.is_regular_file() && (extension == ".wav" || extension == ".aif"))
            files.insert(fs::relative(e.path(), folder).generic_string());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fputs(
            "usage: mirovel-gen-waves FOLDER          write the factory waves into FOLDER\n"
            "       mirovel-gen-waves --check FOLDER  exit 1 when FOLDER differs from what it would write\n",
            stderr);
        return 2;
    }
    const fs::path folder = argv[argc - 1];
    // Listed before anything is written, so the set describes the folder as it was found.
    std::set<std::string> extra = InstalledFiles(folder);
    int differences = 0, written = 0;
    const auto files = CFactoryWaves::Files();
    for (const auto& [relative, bytes] : files) {
        const fs::path path = folder / relative;
        extra.erase(relative);
        std::vector<uint8_t> installed;
        const bool same = ReadFile(path, installed) && installed == bytes;
        // Files that already match are not rewritten, so a repeated run on an unchanged folder
        // reports 0 written.
        if (same) continue;
        if (check) {
            std::printf("%s: %s\n", installed.empty() ? "missing" : "different", relative.c_str());
            ++differences;
            continue;
        }
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // This also catches a failed create_directories, as the stream then cannot open. Files
        // written earlier stay, and extra ones are not yet deleted.
        if (!out) {
            std::fprintf(stderr, "mirovel-gen-waves: cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    for (const std::string& relative : extra) {
        if (check) {
            std::printf("extra: %s\n", relative.c_str());
            ++differences;
        } else {
            std::error_code error;
            // Only the file goes, so a category folder emptied this way remains. A failed removal
            // does not change the exit code.
            fs::remove(folder / relative, error);
        }
    }
    if (check) return differences == 0 ? 0 : 1;
    std::printf("%zu waves, %d written\n", files.size(), written);
    return 0;
}
