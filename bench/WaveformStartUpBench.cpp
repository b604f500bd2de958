// The waveform manager's start-up with and without the factory waves installed, the factory catalogue already written: the ratio of the two is what the installed set costs a start. Both read the build's resource folder, where the build writes the factory waves.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchEnvironment.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMidiSynthEngine.h"
#include "library/CLibraryServices.h"

namespace {

namespace fs = std::filesystem;

// Whether a resource folder's factory waveform folder holds the waves.
bool HasFactoryWaves(const fs::path& resources) {
    const fs::path folder = resources / "OtherResources" / "FactoryWaveforms";
    std::error_code ec;
    return fs::is_directory(folder, ec) && !fs::is_empty(folder, ec);
}

// range(0): 1 with the factory waves in the resource folder, 0 with none (the five drawn
// shapes alone). The first start writes the catalogue; the timed starts read it.
void BM_WaveformManagerStartUp(benchmark::State& state) {
    const bool installed = state.range(0) != 0;
    const fs::path root = bench::PointFoldersAtTemp(installed ? "mirovel-bench-waves" : "mirovel-bench-no-waves");
    const fs::path folder = root / "Resources" / "OtherResources" / "FactoryWaveforms";
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (installed) {
        fs::create_directories(folder);
        fs::copy(fs::path(MIROVEL_RESOURCE_DIR) / "OtherResources/FactoryWaveforms", folder,
                 fs::copy_options::recursive, ec);
        if (ec || !HasFactoryWaves(root / "Resources")) {
            state.SkipWithError("the factory waves are not built");
            bench::RemoveTempFolders(root);
            return;
        }
    }
    {
        auto engine = std::make_unique<CMidiSynthEngine>();
        auto first = std::make_unique<CWaveTableManager>(engine.get());
        state.counters["tables"] = first->GetNumberOfWavetables();
        state.counters["wavetables"] = first->GetNumberOfWavesequences();
        first.reset();
        for (auto _ : state) {
            auto manager = std::make_unique<CWaveTableManager>(engine.get());
            benchmark::DoNotOptimize(manager->GetNumberOfWavetables());
        }
    }
    bench::RemoveTempFolders(root);
}
BENCHMARK(BM_WaveformManagerStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole engine's start and end over the installed resources (factory presets, scales,
// definitions), range(0) as above: what a host waits for when it opens the unit.
void BM_EngineStartUp(benchmark::State& state) {
    const bool installed = state.range(0) != 0;
    const fs::path root = bench::PointFoldersAtTemp(installed ? "mirovel-bench-engine-waves" : "mirovel-bench-engine");
    const fs::path source = MIROVEL_RESOURCE_DIR;
    const fs::path resources = root / "Resources";
    std::error_code ec;
    fs::remove_all(resources, ec);
    fs::create_directories(resources / "OtherResources");
    // The build's resource folder links the checkout's files; the copies are of their contents.
    for (const fs::directory_entry& e : fs::directory_iterator(source)) {
        if (e.path().filename() == "OtherResources") continue;
        fs::copy(e.path(), resources / e.path().filename(), fs::copy_options::recursive, ec);
    }
    for (const fs::directory_entry& e : fs::directory_iterator(source / "OtherResources")) {
        if (!installed && e.path().filename() == "FactoryWaveforms") continue;
        fs::copy(e.path(), resources / "OtherResources" / e.path().filename(), fs::copy_options::recursive, ec);
    }
    if (installed && !HasFactoryWaves(resources)) {
        state.SkipWithError("the factory waves are not built");
        bench::RemoveTempFolders(root);
        return;
    }
    auto start = [] {
        const std::shared_ptr<CLibraryServices> library =
            CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
        benchmark::DoNotOptimize(library);
        const int tables = library->Services().waveforms->GetNumberOfWavetables();
        CMidiSynthEngine::ReleaseInstance();
        return tables;
    };
    state.counters["tables"] = start();  // writes the catalogues
    for (auto _ : state) start();
    bench::RemoveTempFolders(root);
}
BENCHMARK(BM_EngineStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
