// The null check of the factory library: every sound's seeded 8-note chord on the live and the offline path, recorded into a folder once, and later renders compared with it sample by sample (bit-identical, or how far below the old render the difference lies).
//
//   mirovel_library_null record DIR [--part K/N] [--rate HZ]
//   mirovel_library_null compare DIR [--part K/N] [--limit DB]
//
// A render holds the chord for 1.5 s and renders 0.5 s of its release, at 48 kHz in 256-frame
// blocks, seed 1; --rate records at another rate, which the folder keeps for compare. compare prints one line per sound and path and fails when a render differs by
// more than the limit (-100 dB by default: the largest difference against the old render's peak).
//
// --part K/N renders every Nth sound from the Kth, so that N processes share the work. A sound's
// render also depends on the sounds the same process rendered before it (the recorded noise
// models are the process's, and every player moves their shared segment cursor), so a folder
// recorded in N parts is compared in the same N parts: record keeps N in the folder, and compare
// refuses another.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/LibraryChord.h"

namespace {

using librarychord::CChordPlayer;
using librarychord::SSound;

constexpr int kHeldBlocks = 281;    // 1.5 s
constexpr int kReleaseBlocks = 94;  // 0.5 s
constexpr uint32_t kSeed = 1;

// Both sides interleaved, the whole render.
bool RenderChord(const SSound& sound, bool offline, int rate, std::vector<float>& out, std::string& error) {
    CChordPlayer player;
    if (!player.Prepare(sound, offline, kSeed, error, rate)) return false;
    out.clear();
    for (int b = 0; b < kHeldBlocks + kReleaseBlocks; ++b) {
        player.Render(b == 0, b == kHeldBlocks);
        for (int i = 0; i < player.GetBlock(); ++i) {
            out.push_back(player.Left()[i]);
            out.push_back(player.Right()[i]);
        }
    }
    return true;
}

std::string FileName(size_t index, const SSound& sound, bool offline) {
    std::string name = sound.IsDefault() ? std::string("default") : sound.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03zu-", index);
    return prefix + name + (offline ? "-offline.f32" : "-live.f32");
}

bool ReadFloats(const std::filesystem::path& path, std::vector<float>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamsize size = in.tellg();
    if (size < 0 || size % static_cast<std::streamsize>(sizeof(float)) != 0) return false;
    out.resize(static_cast<size_t>(size) / sizeof(float));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

bool WriteFloats(const std::filesystem::path& path, const std::vector<float>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    return static_cast<bool>(out);
}

// The number of parts the folder was recorded in (1 when it keeps none).
int RecordedParts(const std::filesystem::path& folder) {
    std::ifstream in(folder / "parts.txt");
    int parts = 1;
    if (in) in >> parts;
    return parts;
}

// The rate the folder was recorded at (48 kHz when it keeps none).
int RecordedRate(const std::filesystem::path& folder) {
    std::ifstream in(folder / "rate.txt");
    int rate = librarychord::kRate;
    if (in) in >> rate;
    return rate;
}

int Usage() {
    std::fprintf(stderr, "usage: mirovel_library_null record|compare DIR [--part K/N] [--limit DB] [--rate HZ]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    if (mode != "record" && mode != "compare") return Usage();
    int part = 0, parts = 1;
    double limitDb = -100.0;
    int rate = librarychord::kRate;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--part" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d/%d", &part, &parts) != 2 || parts < 1 || part < 1 || part > parts)
                return Usage();
            --part;
        } else if (option == "--limit" && i + 1 < argc) {
            limitDb = std::atof(argv[++i]);
        } else if (option == "--rate" && i + 1 < argc && mode == "record") {
            rate = std::atoi(argv[++i]);
            if (rate <= 0) return Usage();
        } else {
            return Usage();
        }
    }
    const librarychord::CPrivateFolders folders;
    if (!folders.IsReady()) {
        std::fprintf(stderr, "mirovel_library_null: no temporary folder\n");
        return 1;
    }
    std::string error;
    const std::vector<SSound> sounds = librarychord::LibrarySounds(error);
    if (sounds.size() < 2) {
        std::fprintf(stderr, "mirovel_library_null: no factory library: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder);
    if (mode == "record") {
        std::ofstream out(folder / "parts.txt", std::ios::trunc);
        out << parts << "\n";
        std::ofstream rateOut(folder / "rate.txt", std::ios::trunc);
        rateOut << rate << "\n";
    } else if (RecordedParts(folder) != parts) {
        std::fprintf(stderr,
                     "mirovel_library_null: %s was recorded in %d parts; compare it with --part K/%d: a "
                     "sound's render depends on the sounds rendered before it in the same process\n",
                     folder.c_str(), RecordedParts(folder), RecordedParts(folder));
        return 2;
    } else {
        rate = RecordedRate(folder);
    }
    int failures = 0, identical = 0, close = 0;
    for (size_t s = 0; s < sounds.size(); ++s) {
        if (static_cast<int>(s % static_cast<size_t>(parts)) != part) continue;
        for (const bool offline : {false, true}) {
            const SSound& sound = sounds[s];
            const std::filesystem::path file = folder / FileName(s, sound, offline);
            std::vector<float> now;
            if (!RenderChord(sound, offline, rate, now, error)) {
                std::printf("%-28s %-7s FAILED: %s\n", sound.Title().c_str(), offline ? "offline" : "live",
                            error.c_str());
                ++failures;
                continue;
            }
            if (mode == "record") {
                if (!WriteFloats(file, now)) {
                    std::fprintf(stderr, "mirovel_library_null: cannot write %s\n", file.c_str());
                    return 1;
                }
                continue;
            }
            std::vector<float> old;
            if (!ReadFloats(file, old) || old.size() != now.size()) {
                std::printf("%-28s %-7s no recorded render of this length\n", sound.Title().c_str(),
                            offline ? "offline" : "live");
                ++failures;
                continue;
            }
            double peak = 0.0, largest = 0.0;
            bool same = true;
            for (size_t i = 0; i < now.size(); ++i) {
                same = same && std::memcmp(&now[i], &old[i], sizeof(float)) == 0;
                peak = std::max(peak, std::fabs(static_cast<double>(old[i])));
                largest = std::max(largest, std::fabs(static_cast<double>(now[i]) - old[i]));
            }
            if (same) {
                ++identical;
                std::printf("%-28s %-7s bit-identical\n", sound.Title().c_str(), offline ? "offline" : "live");
                continue;
            }
            const double db = peak > 0.0 && largest > 0.0 ? 20.0 * std::log10(largest / peak) : 0.0;
            const bool within = largest > 0.0 && db <= limitDb;
            if (within)
                ++close;
            else
                ++failures;
            std::printf("%-28s %-7s differs, largest difference %.1f dB against the peak%s\n", sound.Title().c_str(),
                        offline ? "offline" : "live", db, within ? "" : "  OVER THE LIMIT");
        }
    }
    if (mode == "compare")
        std::printf("%d bit-identical, %d within %.0f dB, %d failed\n", identical, close, limitDb, failures);
    return failures == 0 ? 0 : 1;
}
