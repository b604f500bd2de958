// The Audio Unit's render block at host blocks of 64, 100 and 512 frames: 8 held notes of the default sound at 44.1 kHz, through the direct path (64, 512) and the carry path (100).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "bench/BenchEnvironment.h"
#include "editor/EditorController.h"
#include "platform/audiotoolbox/AURenderEvent.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

constexpr int kNotes = 8;

// range(0): host frames per call. Reports the time per call and, as a counter, the render
// speed as a multiple of real time.
void BM_RenderBlock(benchmark::State& state) {
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    // The engine is the process's singleton: its folders go to a temporary folder and its
    // resources are the checkout's.
    static const std::filesystem::path root = [] {
        const auto folder = bench::PointFoldersAtTemp("mirovel-render-block-bench");
        platform::SetResourceBundleFolder("");
        return folder;
    }();
    const std::unique_ptr<IEditorController> controller = MakeEditorController();
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicDevice;
    const auto unit = controller->createAudioUnitWithComponentDescription(description, nullptr);
    if (!unit || !unit->allocateRenderResourcesAndReturnError(nullptr)) {
        state.SkipWithError("no unit");
        return;
    }
    const AURenderBlock render = unit->renderBlock();
    auto outputs = AllocateAudioBufferList(2);
    std::vector<AURenderEvent> notes;
    for (int i = 0; i < kNotes; ++i)
        notes.push_back(MakeMIDIRenderEvent(0, 0x90, static_cast<uint8_t>(48 + 5 * i), 100));
    AudioTimeStamp timestamp;
    AudioUnitRenderActionFlags flags = 0;
    render(&flags, &timestamp, frames, 0, outputs.get(), LinkRenderEvents(notes.data(), kNotes), nullptr);
    for (auto _ : state) {
        timestamp.mSampleTime += frames;
        outputs->mBuffers[0] = AudioBuffer{};
        outputs->mBuffers[1] = AudioBuffer{};
        render(&flags, &timestamp, frames, 0, outputs.get(), nullptr, nullptr);
        benchmark::DoNotOptimize(outputs->mBuffers[0].mData);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
    unit->deallocateRenderResources();
}

}  // namespace

BENCHMARK(BM_RenderBlock)->Arg(64)->Arg(100)->Arg(512)->Unit(benchmark::kMicrosecond);
