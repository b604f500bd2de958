// What every factory wave folds back, key by key, on the live or the offline path: the inharmonic content of a held note against its strongest partial, counted wherever it lies.
//
//   mirovel_wave_aliasing [--offline] [--keys A-B] [--wave TEXT] [--frames N]
//
// Each wave (or those whose name holds TEXT) plays alone on the first oscillator of the default
// sound, its filters and effects set aside, one note at velocity 100 at each key from A to B (84
// to 108 unless given) at 48 kHz. Past the attack, N frames (8192 unless given, a power of two;
// 65536 resolve the harmonics of notes from C1 up, 8192 from E2 up) are windowed (4-term
// Blackman-Harris, whose side lobes lie 92 dB down, so that a partial's skirt is not counted) and
// transformed; the strongest bin within 40 Hz of a harmonic below the Nyquist frequency is the
// reference, and the strongest bin 40 Hz or more from every harmonic is what folded back
// (factorywaves::FoldedBack). A line a wave gives the figure at each key in dB and its worst key.
//
// A harmonic k f0 far above the Nyquist frequency folds back anywhere in the band: what a
// two-point read of a level of L points per cycle adds around (L +- n) f0 for partial n lands
// there too, so the whole band is searched rather than the folds of the first harmonics alone.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/FactoryWaveNotes.h"
#include "bench/LibraryChord.h"
#include "dsp/oscillators/CFFTProcessor.h"

namespace {

constexpr double kRate = librarychord::kRate;
using factorywaves::kSkip;

// Both sides summed, from the note's first block on.
bool RenderNote(const std::string& path, bool offline, int key, size_t count, std::vector<float>& x,
                std::string& error) {
    librarychord::CChordPlayer player;
    if (!player.Prepare({"wave", path, ""}, offline, 1, error)) return false;
    factorywaves::RenderHeldNote(player, key, kSkip + count, x);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool offline = false;
    int first = 84, last = 108;
    std::string match;
    size_t count = factorywaves::kCount;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--offline") == 0) {
            offline = true;
        } else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2 || first < 0 || last > 127 || first > last) {
                std::fprintf(stderr, "--keys takes A-B, keys 0 to 127\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--wave") == 0 && i + 1 < argc) {
            match = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 1024 || n > 262144 || (n & (n - 1)) != 0) {
                std::fprintf(stderr, "--frames takes a power of two from 1024 to 262144\n");
                return 2;
            }
            count = static_cast<size_t>(n);
        } else {
            std::fprintf(stderr, "usage: %s [--offline] [--keys A-B] [--wave TEXT] [--frames N]\n", argv[0]);
            return 2;
        }
    }
    librarychord::CPrivateFolders folders;
    if (!folders.IsReady()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // A file of this process's own, as scans of both paths may run side by side.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirovel-wave-aliasing-" + std::to_string(getpid()) + ".tvpr"))
            .string();
    CFFTProcessor fft(static_cast<int32_t>(4 * count));
    std::vector<float> x;
    int failed = 0;
    const std::filesystem::path waves = std::filesystem::path(MIROVEL_RESOURCE_DIR) / "OtherResources/FactoryWaveforms";
    for (const std::string& wave : factorywaves::FactoryWaves(waves)) {
        if (!match.empty() && wave.find(match) == std::string::npos) continue;
        std::string error;
        auto unit = CFactoryLibrary::CreateUnit(error);
        if (unit == nullptr || !factorywaves::SaveWavePreset(*unit->getSynth(), wave, path)) {
            std::fprintf(stderr, "%s: no preset: %s\n", wave.c_str(), error.c_str());
            ++failed;
            continue;
        }
        std::string line;
        double worst = -200.0;
        int worstKey = first;
        for (int key = first; key <= last; ++key) {
            if (!RenderNote(path, offline, key, count, x, error)) {
                std::fprintf(stderr, "%s: %s\n", wave.c_str(), error.c_str());
                ++failed;
                break;
            }
            const double db =
                factorywaves::FoldedBack(x.data() + kSkip, count, 440.0 * std::pow(2.0, (key - 69) / 12.0), kRate, fft);
            if (db > worst) worst = db, worstKey = key;
            char text[32];
            std::snprintf(text, sizeof text, " %d:%.1f", key, db);
            line += text;
        }
        std::printf("%-34s worst %6.1f dB at %3d |%s\n", wave.c_str(), worst, worstKey, line.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove(path);
    return failed == 0 ? 0 : 1;
}
