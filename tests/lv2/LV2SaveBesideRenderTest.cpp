// A host's saves of the plug-in's state from a thread of its own while instances render, and its restores on that thread.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/LilvHost.h"

namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;
using lv2test::Note;

// The state interface lets a host save while run() renders (restore is an instantiation call, so
// it goes to an instance that does not render meanwhile): each instance renders on a thread of
// its own, its volume automated every block (the host writing the port on that thread, between
// its run() calls, as hosts write their control ports) and an export started now and then (the
// unit starts over, ending its glides), while the host's thread saves every instance in turn,
// restores each state into an instance of its own and makes and frees another instance. The
// ThreadSanitizer build sees each save beside a render and the host's port writes: a save reads
// no port; every state restores a sound that plays.
TEST(LV2SaveBesideRenderTest, SavesAndRestoresOnTheHostsThreadWhileInstancesRender) {
    const std::vector<std::string> sounds = {"Upright Thump", "Brass Section", "Church Organ"};
    std::vector<std::unique_ptr<CInstance>> rendering;
    for (const std::string& sound : sounds) {
        rendering.push_back(std::make_unique<CInstance>(kInstrumentURI, 44100.0));
        ASSERT_NE(rendering.back()->instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(*rendering.back(), kInstrumentURI, sound));
    }
    CInstance restored(kInstrumentURI, 44100.0);
    ASSERT_NE(restored.instance(), nullptr);

    std::atomic<bool> saving{true};
    std::atomic<int> started{0};
    std::vector<std::thread> renderers;
    for (const std::unique_ptr<CInstance>& instance : rendering) {
        renderers.emplace_back([&saving, &started, &instance] {
            CInstance& host = *instance;
            host.Render(256, {256}, {Note(0, 0x90, 57, 100)});
            started.fetch_add(1);
            for (int block = 1; saving.load() || block < 16; ++block) {
                const int64_t at = host.Frames();
                // Now and then an export starts (freewheeling on), and the unit starts over under
                // the save's feet, its values still gliding.
                host.Control("freewheel") = block % 8 == 4 ? 1.0f : 0.0f;
                host.Render(256, {128}, {}, {}, {{at + 64, "mvlm", block % 2 == 0 ? 0.3f : 0.7f}});
            }
        });
    }
    while (started.load() < static_cast<int>(rendering.size())) std::this_thread::yield();

    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < rendering.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + sounds[i]);
            // The host's own port values are its business; the plug-in's state is the save's.
            LilvState* state = rendering[i]->Save(false);
            ASSERT_NE(state, nullptr);
            restored.Restore(state);
            lilv_state_free(state);
            const int64_t at = restored.Frames();
            restored.Render(8192, {256}, {Note(at, 0x90, 60, 110), Note(at + 6000, 0x80, 60, 0)});
            EXPECT_GT(lv2test::RmsDecibels(restored.Left().data() + at + 1024, 4096), -50.0);
        }
        // A new instance beside the saves and the renders.
        CInstance another(kInstrumentURI, 44100.0);
        EXPECT_NE(another.instance(), nullptr);
    }
    saving.store(false);
    for (std::thread& renderer : renderers) renderer.join();
    for (const std::unique_ptr<CInstance>& instance : rendering)
        EXPECT_GT(lv2test::RmsDecibels(instance->Left().data(), 8192), -50.0);
}

}  // namespace
