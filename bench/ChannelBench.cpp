// Block overhead of an empty channel: geometry, layer stand-in, master gain, down-sampling and meters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/EngineStructures.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

// An engine whose settings ask for the given "Engine Quality" (oversampling factor - 1), read
// from a configuration in a temporary app-group folder.
std::unique_ptr<CMidiSynthEngine> MakeEngine(int quality) {
    namespace fs = std::filesystem;
    // The quality is part of the folder name, so each oversampling factor has its own
    // configuration; the benchmark builds the same name again to delete it.
    const fs::path root = fs::temp_directory_path() / ("mirovel-bench-" + std::to_string(quality));
    fs::create_directories(root / "Config");
    {
        // The inner scope closes the stream, so the text is flushed to disk before LoadSettings
        // runs.
        std::ofstream config(root / "Config" / "MirovelIosConfig.txt", std::ios::binary);
        config << "Type=Tarvex General Settings\r\nVersion=1.0\r\nEngine Quality=" << quality << "\r\n";
    }
    // The override has to come before the documents folder is fetched, and both before
    // LoadSettings, or the engine would not be pointed at this configuration.
    platform::SetFolder(platform::FolderKind::AppGroupContainer, root.string());
    CFileHelpers::GetAppGroupDocumentsFolder(CMidiSynthEngine::UserDocumentsFolder, 512);
    auto engine = std::make_unique<CMidiSynthEngine>();
    engine->LoadSettings();
    return engine;
}

// range(0): host frames; range(1): oversampling factor.
void BM_EmptyChannelBlock(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    std::unique_ptr<CMidiSynthEngine> engine = MakeEngine(factor - 1);
    auto channel = NewChannel(engine.get(), 44100, ePluginFormatAudioUnit);
    int block = 0, sub = 0;
    // The channel picks the block size from the requested frames, so the buffers, the render call
    // and the item count all use block, not frames.
    channel->CalculateBufferSize(frames, &block, &sub);
    channel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub));
    channel->StartPlayback(true, true, true);
    channel->GetChunk()->m_MasterVolume.m_nValue = 16256;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    for (auto _ : state) {
        channel->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    // A run at another factor is reported as an error, so its timing is not taken for the
    // requested one.
    if (channel->GetRenderContext()->GetOverSampleFactor() != factor)
        state.SkipWithError("oversampling factor not in force");
    // Items are stereo frames: a block of 512 counts 512 per iteration, though 1024 samples are
    // rendered.
    state.SetItemsProcessed(state.iterations() * block);
    // The channel was made with a raw pointer to the engine, so it goes first.
    channel.reset();
    engine.reset();
    platform::ResetEnvironmentOverrides();
    std::error_code ec;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("mirovel-bench-" + std::to_string(factor - 1)), ec);
}

}  // namespace

// Pairs are frames, then factor: {512, 4} asks for quality 3. The 128-frame run shows how much of
// the cost is per block.
BENCHMARK(BM_EmptyChannelBlock)->Args({512, 1})->Args({128, 1})->Args({512, 2})->Args({512, 4});
