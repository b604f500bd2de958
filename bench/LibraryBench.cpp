// The factory library's render cost, sound by sound: each sound's 8-note chord held on the live path and on the offline path at 48 kHz, the CPU time per voice-sample and the multiple of real time, and each as a ratio to the default sound's in the same run.
//
//   mirovel_library_bench [--seconds S] [--save-default-preset FILE.tvpr] [benchmark options]
//
// Every sound renders S seconds (10 by default) of its chord, struck with the first block and held,
// in 256-frame host blocks after 16 blocks of attack, on a unit of its own; a chord that dies away
// costs what its dying away costs. The default sound runs first and last, and the ratios are to
// the mean of its two runs on the same path. After the benchmark's own lines comes one table of
// every sound (Markdown), then the median and the largest ratio of each path.
// --save-default-preset writes the default sound as a preset file and exits (for playing it
// through the render tool).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/LibraryChord.h"

namespace {

using librarychord::CChordPlayer;
using librarychord::SSound;

constexpr int kAttackBlocks = 16;
constexpr uint32_t kSeed = 1;

struct SFigures {
    double nsPerVoiceSample = 0.0;
    double realtime = 0.0;
    int voices = 0, factor = 0, subBlock = 0;
};

struct SResults {
    std::vector<std::string> order;                              // sound titles, as run
    std::map<std::string, std::vector<SFigures>> live, offline;  // one entry per run of a sound
};

SResults g_Results;

void RunChord(benchmark::State& state, const SSound& sound, bool offline) {
    CChordPlayer player;
    std::string error;
    if (!player.Prepare(sound, offline, kSeed, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    player.Render(true);
    for (int i = 1; i < kAttackBlocks; ++i) player.Render();
    int voices = 0;
    for (auto _ : state) {
        player.Render();
        benchmark::DoNotOptimize(player.Left());
        voices = std::max(voices, player.GetVoices());
    }
    const double audioSeconds = static_cast<double>(player.GetBlock()) / librarychord::kRate;
    state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(static_cast<double>(librarychord::kChordNotes * player.GetBlock()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voices"] = voices;
    state.counters["factor"] = player.GetFactor();
    state.counters["sub_block"] = player.GetSubBlock();
}

// The console's lines as usual (coloured only on a terminal); every run's figures kept for the table.
class CLibraryReporter : public benchmark::ConsoleReporter {
public:
    CLibraryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            const std::string path = name.substr(0, slash);
            std::string title = name.substr(slash + 1);
            const size_t cut = title.find("/iterations:");
            if (cut != std::string::npos) title.erase(cut);
            const auto counter = [&run](const char* key) {
                const auto found = run.counters.find(key);
                return found != run.counters.end() ? static_cast<double>(found->second) : 0.0;
            };
            SFigures f;
            f.nsPerVoiceSample = counter("ns_per_voice_sample");
            f.realtime = counter("realtime_x");
            f.voices = static_cast<int>(counter("voices"));
            f.factor = static_cast<int>(counter("factor"));
            f.subBlock = static_cast<int>(counter("sub_block"));
            if (std::find(g_Results.order.begin(), g_Results.order.end(), title) == g_Results.order.end())
                g_Results.order.push_back(title);
            (path == "offline" ? g_Results.offline : g_Results.live)[title].push_back(f);
        }
    }
};

double Mean(const std::vector<SFigures>& runs) {
    double sum = 0.0;
    for (const SFigures& f : runs) sum += f.nsPerVoiceSample;
    return runs.empty() ? 0.0 : sum / static_cast<double>(runs.size());
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void PrintTable() {
    const std::string reference = SSound{}.Title();
    const double liveDefault = Mean(g_Results.live[reference]);
    const double offlineDefault = Mean(g_Results.offline[reference]);
    std::printf(
        "\n| sound | voices | live ns/voice-sample | live x real time | live ratio | offline ns/voice-sample | "
        "offline x real time | offline ratio |\n|---|---|---|---|---|---|---|---|\n");
    std::vector<double> liveRatios, offlineRatios;
    std::string liveWorst, offlineWorst;
    double liveMax = 0.0, offlineMax = 0.0;
    int liveOver = 0, offlineOver = 0;
    for (const std::string& title : g_Results.order) {
        const std::vector<SFigures>& live = g_Results.live[title];
        const std::vector<SFigures>& offline = g_Results.offline[title];
        const double liveNs = Mean(live), offlineNs = Mean(offline);
        const double liveRatio = liveDefault > 0.0 ? liveNs / liveDefault : 0.0;
        const double offlineRatio = offlineDefault > 0.0 ? offlineNs / offlineDefault : 0.0;
        const int voices =
            std::max(live.empty() ? 0 : live.front().voices, offline.empty() ? 0 : offline.front().voices);
        std::printf("| %s | %d | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |\n", title.c_str(), voices, liveNs,
                    live.empty() ? 0.0 : live.front().realtime, liveRatio, offlineNs,
                    offline.empty() ? 0.0 : offline.front().realtime, offlineRatio);
        if (title == reference) continue;
        if (!live.empty()) {
            liveRatios.push_back(liveRatio);
            liveOver += liveRatio > 2.0 ? 1 : 0;
            if (liveRatio > liveMax) liveMax = liveRatio, liveWorst = title;
        }
        if (!offline.empty()) {
            offlineRatios.push_back(offlineRatio);
            offlineOver += offlineRatio > 2.0 ? 1 : 0;
            if (offlineRatio > offlineMax) offlineMax = offlineRatio, offlineWorst = title;
        }
    }
    const auto path = [](const std::map<std::string, std::vector<SFigures>>& runs, const std::string& name) {
        const auto found = runs.find(name);
        return found != runs.end() && !found->second.empty() ? found->second.front() : SFigures{};
    };
    const SFigures liveRef = path(g_Results.live, reference), offlineRef = path(g_Results.offline, reference);
    std::printf(
        "\nlive (%dx, %d-frame sub-blocks): the default sound %.1f ns per voice-sample; median ratio %.2f, "
        "largest %.2f (%s), %d sounds above 2x\n",
        liveRef.factor, liveRef.subBlock, liveDefault, Median(liveRatios), liveMax, liveWorst.c_str(), liveOver);
    std::printf(
        "offline (%dx, %d-frame sub-blocks): the default sound %.1f ns per voice-sample; median ratio %.2f, "
        "largest %.2f (%s), %d sounds above 2x\n",
        offlineRef.factor, offlineRef.subBlock, offlineDefault, Median(offlineRatios), offlineMax, offlineWorst.c_str(),
        offlineOver);
}

// The default sound as a preset file, as the render tool plays one.
int SaveDefaultPreset(const char* path) {
    CChordPlayer player;
    std::string error;
    if (!player.Prepare(SSound{}, true, kSeed, error) || !player.SavePreset(path)) {
        std::fprintf(stderr, "mirovel_library_bench: the default sound could not be saved to %s %s\n", path,
                     error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    std::vector<char*> rest{argv[0]};
    const librarychord::CPrivateFolders folders;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (option == "--save-default-preset" && i + 1 < argc) {
            return SaveDefaultPreset(argv[i + 1]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::string error;
    const std::vector<SSound> sounds = librarychord::LibrarySounds(error);
    if (!folders.IsReady() || sounds.size() < 2 || seconds <= 0.0) {
        std::fprintf(stderr, "mirovel_library_bench: no factory library: %s\n", error.c_str());
        return 1;
    }
    const auto iterations =
        static_cast<benchmark::IterationCount>(std::ceil(seconds * librarychord::kRate / librarychord::kHostBlock));
    std::vector<SSound> runs = sounds;
    runs.push_back(SSound{});  // the default sound again, last
    for (const SSound& sound : runs) {
        std::string label = sound.Title();
        for (const bool offline : {false, true}) {
            benchmark::RegisterBenchmark((std::string(offline ? "offline/" : "live/") + label).c_str(),
                                         [sound, offline](benchmark::State& state) { RunChord(state, sound, offline); })
                ->Iterations(iterations)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    CLibraryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
