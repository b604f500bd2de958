// Several instances rendering on several threads while their wave choices change every block and
// the host loads presets beside them: the engine's worker loads what they choose and its unload
// passes free what they let go, shared by every instance of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/LilvHost.h"

namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;
using lv2test::Note;

// Six instances on three threads for blocks of 256 frames each, the host's thread loading
// presets beside them.
void RenderBesideWaveChoices(int blocks) {
    constexpr int kThreads = 3, kPerThread = 2;
    // The wave ports' range: 0 to 1316.
    constexpr int kWaves = 1317;
    const std::vector<std::string> sounds = {"Upright Thump", "Brass Section", "Church Organ"};
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        instances.push_back(std::make_unique<CInstance>(kInstrumentURI, 44100.0));
        ASSERT_NE(instances.back()->instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(*instances.back(), kInstrumentURI, sounds[static_cast<size_t>(i) % 3]));
    }

    std::atomic<int> running{kThreads};
    std::vector<std::thread> renderers;
    for (int t = 0; t < kThreads; ++t) {
        renderers.emplace_back([&, t] {
            for (int k = 0; k < kPerThread; ++k)
                instances[static_cast<size_t>(t * kPerThread + k)]->Render(256, {256}, {Note(0, 0x90, 57, 100)});
            for (int block = 1; block < blocks; ++block) {
                for (int k = 0; k < kPerThread; ++k) {
                    CInstance& host = *instances[static_cast<size_t>(t * kPerThread + k)];
                    const int seed = block * 7 + t * 131 + k * 17;
                    const int64_t at = host.Frames();
                    const auto wave = [&](int step) { return static_cast<float>((seed * step) % kWaves); };
                    host.Render(256, {128},
                                block % 24 == 12 ? std::vector<lv2test::SMidiEvent>{Note(at, 0x90, 45 + block % 24, 90)}
                                                 : std::vector<lv2test::SMidiEvent>{},
                                {},
                                {{at, "o1t1", (block / 4) % 2 == 0 ? 6.0f : 8.0f},
                                 {at, "o1w1", wave(37)},
                                 {at, "o1sw", wave(41)},
                                 {at, "o2w1", wave(43)},
                                 {at + 64, "v1w1", wave(53)},
                                 {at + 64, "v2w1", wave(59)},
                                 {at + 64, "v3w1", wave(61)}});
                }
            }
            running.fetch_sub(1);
        });
    }
    // The host loads presets into an instance of its own meanwhile and plays them.
    CInstance loading(kInstrumentURI, 44100.0);
    ASSERT_NE(loading.instance(), nullptr);
    for (int round = 0; running.load() > 0 || round < 3; ++round) {
        ASSERT_TRUE(lv2test::LoadPreset(loading, kInstrumentURI, sounds[static_cast<size_t>(round) % 3]));
        const int64_t at = loading.Frames();
        loading.Render(2048, {256}, {Note(at, 0x90, 60, 110), Note(at + 1500, 0x80, 60, 0)});
    }
    for (std::thread& renderer : renderers) renderer.join();
    for (const std::unique_ptr<CInstance>& instance : instances) {
        bool finite = true;
        for (float v : instance->Left()) finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite);
        EXPECT_GT(lv2test::RmsDecibels(instance->Left().data(), 8192), -50.0);
    }
}

// Every block picks another table or wavetable (frames of wavetables among the numbers) for the
// oscillators, their sub-oscillator and the voice LFOs, and switches the first oscillator between
// a single cycle and a wavetable, so that the worker loads and frees beside every reader. The
// ThreadSanitizer build sees each read of a table beside the worker's frees; every instance plays
// and stays finite.
TEST(LV2WaveUnloadBesideRenderTest, WaveChoicesOnSeveralThreadsBesideTheWorkersUnloadPasses) {
    RenderBesideWaveChoices(96);
}

// The same for about 20 s of audio an instance, for a measurement of repeated runs in the
// ThreadSanitizer build.
TEST(LV2WaveUnloadBesideRenderTest, DISABLED_LongWaveChoicesOnSeveralThreads) { RenderBesideWaveChoices(3500); }

}  // namespace
