// Several instances rendering on several threads beside what loads and frees their waves: their
// wave choices changed every block while the host loads presets beside them, and a host that loads
// its presets into the rendering instances, saves and restores them, with the editor open on one
// or not. The engine's worker loads what they choose and its unload passes free what they let go,
// shared by every instance of the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lv2/ui/CLV2EditorUI.h"
#include "support/XvfbServer.h"
#include "tests/lv2/LilvHost.h"
#include "tests/lv2/XWindowProbe.h"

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

// The instrument's editor as a host shows it: its X11 UI in a window of the host's on an X server
// of the test's own, over the instance's handle. The host's thread calls its idle.
class CEditorOnInstance {
public:
    CEditorOnInstance() : m_Server(m_Folder, 1280, 800) {}
    ~CEditorOnInstance() { Close(); }

    // False when the server did not start or the UI refused.
    bool Open(const CInstance& instance, int width, int height) {
        if (m_Server.Display().empty()) return false;
        setenv("DISPLAY", m_Server.Display().c_str(), 1);
        m_Window = lv2test::OpenHostWindow(m_Server.Display(), width, height);
        std::string binary;
        LilvUIs* uis = lilv_plugin_get_uis(lv2test::Plugin(kInstrumentURI));
        LILV_FOREACH(uis, i, uis) {
            const LilvUI* ui = lilv_uis_get(uis, i);
            if (std::strcmp(lilv_node_as_uri(lilv_ui_get_uri(ui)), "urn:dravo-audio:mirovel#ui") != 0) continue;
            char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            binary = path != nullptr ? path : "";
            lilv_free(path);
        }
        lilv_uis_free(uis);
        m_pModule = m_Window != 0 && !binary.empty() ? dlopen(binary.c_str(), RTLD_NOW) : nullptr;
        const auto descriptors = m_pModule != nullptr
                                     ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(m_pModule, "lv2ui_descriptor"))
                                     : nullptr;
        for (uint32_t i = 0; descriptors != nullptr && (m_pDescriptor = descriptors(i)) != nullptr; ++i)
            if (std::strcmp(m_pDescriptor->URI, "urn:dravo-audio:mirovel#ui") == 0) break;
        if (m_pDescriptor == nullptr) return false;
        const LV2_Feature map = {LV2_URID__map, lv2test::UridMap()};
        const LV2_Feature access = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance.instance())};
        const LV2_Feature parent = {LV2_UI__parent, reinterpret_cast<void*>(m_Window)};
        const LV2_Feature* features[] = {&map, &access, &parent, nullptr};
        LV2UI_Widget widget = nullptr;
        // What the editor writes to the host's ports stays the editor's: the host plays its presets.
        m_UI = m_pDescriptor->instantiate(
            m_pDescriptor, kInstrumentURI, "", [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
            nullptr, &widget, features);
        m_pIdle = static_cast<const LV2UI_Idle_Interface*>(m_pDescriptor->extension_data(LV2_UI__idleInterface));
        m_pInspect = static_cast<const SLV2EditorInspect*>(m_pDescriptor->extension_data(CLV2EditorUI::kInspectURI));
        return m_UI != nullptr && m_pIdle != nullptr && m_pInspect != nullptr;
    }
    void Idle(int passes) {
        for (int i = 0; i < passes; ++i) EXPECT_EQ(m_pIdle->idle(m_UI), 0);
    }
    // The frames the editor put on its window.
    long Frames() const { return m_pInspect->frames(m_UI); }
    void Close() {
        if (m_UI != nullptr) m_pDescriptor->cleanup(m_UI);
        m_UI = nullptr;
        lv2test::CloseHostWindow(m_Window);
        m_Window = 0;
    }

private:
    testsupport::TempFolder m_Folder;
    testsupport::XvfbServer m_Server;
    unsigned long m_Window = 0;
    void* m_pModule = nullptr;
    const LV2UI_Descriptor* m_pDescriptor = nullptr;
    LV2UI_Handle m_UI = nullptr;
    const LV2UI_Idle_Interface* m_pIdle = nullptr;
    const SLV2EditorInspect* m_pInspect = nullptr;
};

// An instance the host renders on one of its threads and stops running (the render thread leaves
// it out of its blocks) while the host's thread restores a preset or a state into it: the state
// interface's restore is an instantiation call, and the plug-in does not offer a restore beside
// run().
struct SHostedInstance {
    enum : int { kRunning, kStopAsked, kStopped };
    std::unique_ptr<CInstance> instance;
    std::atomic<int> state{kRunning};
    std::atomic<int> blocks{0};
    int presets = 0, restores = 0;
    std::string last;  // the sound restored last

    // On the host's thread: the restore between two of the render thread's blocks.
    template <typename Restore>
    void RestoreStopped(Restore restore) {
        state.store(kStopAsked);
        while (state.load() != kStopped) std::this_thread::yield();
        restore(*instance);
        state.store(kRunning);
    }
};

// The number of a wavetable's frame among the waves the LFO's port lists, which a voice LFO, an
// oscillator playing single cycles or a sub-oscillator plays alone (the frames follow the first,
// which the list names "NAME, frame 1"); -1 when the list has no such wavetable.
int FrameNumber(const std::string& wavetable, int frame) {
    const LilvPlugin* plugin = lv2test::Plugin(kInstrumentURI);
    LilvNode* symbol = lilv_new_string(lv2test::World(), "v1w1");
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
    lilv_node_free(symbol);
    LilvScalePoints* points = port != nullptr ? lilv_port_get_scale_points(plugin, port) : nullptr;
    int number = -1;
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        if (wavetable + ", frame 1" == lilv_node_as_string(lilv_scale_point_get_label(point)))
            number = static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(point))) + frame - 1;
    }
    lilv_scale_points_free(points);
    return number;
}

// Six instances on three threads rendering blocks of 256 frames (each at least that many), while
// the host's thread, at least that many times, loads a factory preset into one of them, saves
// another beside its render and restores that state into a third, and restores a sound of its
// own into a fourth; with an editor, the editor is open on the first instance and the host's
// thread calls its idle between those. The factory presets scan wavetables under an LFO or play
// a single cycle or a plain shape under one; the host's own sounds play frames of those
// wavetables alone, on their LFOs and oscillators. So the wavetables go from instance to instance
// and out of every one while another instance reads their frames: the worker loads and frees the
// tables the oscillators, the wave sequences' members and the LFOs read, and the editor's
// displays with them.
void HostPresetsBesideRenders(int blocks, int hostSteps, bool editor) {
    constexpr int kThreads = 3, kPerThread = 2, kInstances = kThreads * kPerThread;
    const std::vector<std::string> presets = {
        "Vowel Morph Pad",    "Alarm Siren",     "PWM Sweep Strings", "Glass Keys",          "Harmonic Scanner",
        "Spectral Drift Pad", "Tonewheel Organ", "Resonance Bass",    "Drawbar Morph Organ", "Space Drone"};
    // The host's own sounds: factory presets whose wave ports play frames of the wavetables above
    // (the oscillator of the single-cycle presets among them), saved with the ports' values as a
    // host saves a user's preset.
    struct SFrame {
        const char* symbol;
        const char* wavetable;
        int frame;
    };
    struct SOwnSound {
        const char* preset;
        SFrame frames[3];
    };
    const SOwnSound ownSounds[] = {
        {"Alarm Siren", {{"v1w1", "Formant A To U Low", 6}, {"v2w1", "PWM Sweep", 10}, {"v3w1", "Harmonic Sweep", 4}}},
        {"Space Drone", {{"v1w1", "Spectral Drift", 8}, {"v2w1", "PD Resonance", 3}, {"v3w1", "Shimmer", 12}}},
        {"Tonewheel Organ",
         {{"o1w1", "Formant A To U Low", 20}, {"v1w1", "Drawbar Morph", 5}, {"o1sw", "PWM Sweep", 30}}},
        {"Glass Keys", {{"v1w1", "Harmonic Sweep", 20}, {"v2w1", "Spectral Drift", 25}, {"o1w1", "Shimmer", 3}}}};
    if (editor && !testsupport::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    std::vector<LilvState*> own;
    {
        CInstance maker(kInstrumentURI, 44100.0);
        ASSERT_NE(maker.instance(), nullptr);
        for (const SOwnSound& sound : ownSounds) {
            ASSERT_TRUE(lv2test::LoadPreset(maker, kInstrumentURI, sound.preset));
            for (const SFrame& frame : sound.frames) {
                const int number = FrameNumber(frame.wavetable, frame.frame);
                ASSERT_GE(number, 0) << frame.wavetable;
                maker.Control(frame.symbol) = static_cast<float>(number);
            }
            maker.Render(256, {256});
            own.push_back(maker.Save());
            ASSERT_NE(own.back(), nullptr);
        }
    }

    if (editor) setenv("MIROVEL_DEVICE_MODEL", "iPad", 1);
    std::vector<std::unique_ptr<SHostedInstance>> hosted;
    for (int i = 0; i < kInstances; ++i) {
        hosted.push_back(std::make_unique<SHostedInstance>());
        hosted.back()->instance = std::make_unique<CInstance>(kInstrumentURI, 44100.0);
        ASSERT_NE(hosted.back()->instance->instance(), nullptr);
        hosted.back()->last = presets[static_cast<size_t>(i) % presets.size()];
        ASSERT_TRUE(lv2test::LoadPreset(*hosted.back()->instance, kInstrumentURI, hosted.back()->last));
    }
    std::unique_ptr<CEditorOnInstance> shown;
    if (editor) {
        shown = std::make_unique<CEditorOnInstance>();
        ASSERT_TRUE(shown->Open(*hosted[0]->instance, 1024, 335)) << "the editor did not open";
    }

    std::atomic<bool> hosting{true};
    std::atomic<int> done{0};
    std::vector<std::thread> renderers;
    for (int t = 0; t < kThreads; ++t) {
        renderers.emplace_back([&, t] {
            for (bool more = true; more;) {
                more = hosting.load();
                for (int k = 0; k < kPerThread; ++k) {
                    SHostedInstance& h = *hosted[static_cast<size_t>(t * kPerThread + k)];
                    int expected = SHostedInstance::kStopAsked;
                    if (!h.state.compare_exchange_strong(expected, SHostedInstance::kStopped) &&
                        expected == SHostedInstance::kRunning) {
                        CInstance& host = *h.instance;
                        const int block = h.blocks.load();
                        const int64_t at = host.Frames();
                        // A note every eight blocks, each held for twelve: two sound at once.
                        const auto key = [&](int from) {
                            return static_cast<uint8_t>(48 + (from / 8 + t * 5 + k * 3) % 24);
                        };
                        std::vector<lv2test::SMidiEvent> notes;
                        if (block % 8 == 0) notes.push_back(Note(at, 0x90, key(block), 100));
                        if (block % 8 == 4 && block >= 12) notes.push_back(Note(at, 0x80, key(block - 12), 0));
                        host.Render(256, {256}, notes);
                        if (h.blocks.fetch_add(1) + 1 == blocks) done.fetch_add(1);
                    }
                    more = more || h.blocks.load() < blocks;
                }
            }
        });
    }

    size_t loads = 0, saves = 0, owns = 0;
    for (int step = 0; step < hostSteps || done.load() < kInstances; ++step) {
        // Each instance in turn, the kind of step moving on a round, so that every instance meets
        // all three.
        const size_t into = static_cast<size_t>(step) % kInstances;
        SHostedInstance& target = *hosted[into];
        switch ((step + step / kInstances) % 3) {
            case 0:
                // A factory preset from the host's preset menu.
                target.RestoreStopped([&](CInstance& instance) {
                    target.last = presets[loads++ % presets.size()];
                    EXPECT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, target.last));
                });
                ++target.presets;
                break;
            case 1: {
                // Another instance's state saved beside its render with the host's values of its
                // ports, as a session save takes it (the host's thread alone writes those).
                const SHostedInstance& source = *hosted[(into + 1 + saves++ % (kInstances - 1)) % kInstances];
                LilvState* saved = source.instance->Save();
                // The render threads are joined below, whatever this finds.
                EXPECT_NE(saved, nullptr);
                if (saved == nullptr) break;
                target.RestoreStopped([&](CInstance& instance) { instance.Restore(saved); });
                target.last = source.last + ", saved";
                lilv_state_free(saved);
                ++target.restores;
                break;
            }
            default:
                // One of the host's own sounds, every other one its ports first, as a session's load
                // sets them.
                target.RestoreStopped(
                    [&](CInstance& instance) { instance.Restore(own[owns % own.size()], owns % 2 == 1); });
                target.last = std::string(ownSounds[owns % own.size()].preset) + ", the host's own";
                ++owns;
                ++target.restores;
                break;
        }
        if (shown) shown->Idle(2);
    }
    hosting.store(false);
    for (std::thread& renderer : renderers) renderer.join();
    if (shown) {
        shown->Idle(4);
        EXPECT_GT(shown->Frames(), 0);
        shown->Close();
    }
    for (LilvState* state : own) lilv_state_free(state);

    for (size_t i = 0; i < hosted.size(); ++i) {
        SCOPED_TRACE("instance " + std::to_string(i) + ", " + hosted[i]->last);
        CInstance& instance = *hosted[i]->instance;
        EXPECT_GT(hosted[i]->presets, 0);
        EXPECT_GT(hosted[i]->restores, 0);
        // A note more of the sound restored last, which plays (its key may be one the render
        // thread still holds from before the restore, pressed again), and all of it finite.
        const int64_t at = instance.Frames();
        instance.Render(12288, {256}, {Note(at, 0x90, 60, 110)});
        EXPECT_GT(lv2test::RmsDecibels(instance.Left().data() + at + 8192, 4096), -60.0);
        bool finite = true;
        for (float v : instance.Left()) finite = finite && std::isfinite(v);
        for (float v : instance.Right()) finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite);
    }
}

// The host's presets, saves and restores beside renders on several threads, with the editor open
// on one instance and without: the ThreadSanitizer build sees every read of a wave table beside
// the worker's unload passes and the restores; every instance stays finite.
TEST(LV2WaveUnloadBesideRenderTest, PresetsLoadedSavedAndRestoredIntoInstancesRenderingOnSeveralThreads) {
    HostPresetsBesideRenders(48, 18, false);
}

TEST(LV2WaveUnloadBesideRenderTest, PresetsLoadedSavedAndRestoredBesideRendersWithTheEditorOpenOnOne) {
    HostPresetsBesideRenders(48, 18, true);
}

// The same for 15 s of audio an instance, for a measurement of repeated runs in the
// ThreadSanitizer build.
TEST(LV2WaveUnloadBesideRenderTest, DISABLED_LongPresetsLoadedSavedAndRestoredOnSeveralThreads) {
    HostPresetsBesideRenders(2584, 18, false);
}

TEST(LV2WaveUnloadBesideRenderTest, DISABLED_LongPresetsLoadedSavedAndRestoredWithTheEditorOpen) {
    HostPresetsBesideRenders(2584, 18, true);
}

}  // namespace
