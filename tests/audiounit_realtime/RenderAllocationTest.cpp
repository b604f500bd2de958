// The render call allocates nothing and takes no lock but the preset lock: this executable replaces the allocation functions, the mappings and the mutex lock to count what the render thread does inside the call.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AudioIOv2.h"
#include "app/CAppEditorHost.h"
#include "app/QXMidi.h"
#include "dsp/filters_effects/CEffect.h"
#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEventLetGo.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/EngineStructures.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CPresetManager.h"
#include "lv2/CLV2Plugin.h"
#include "lv2/LV2Ports.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/uikit/UIViewController.h"
#include "support/LibraryServicesFixture.h"
#include "support/RealTimeRenders.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"
#include "tests/support/Sanitizers.h"

// The sanitizers' runtimes replace the allocation functions and the mutex lock themselves.
#define MIROVEL_COUNTING (!MIROVEL_UNDER_SANITIZER)

namespace {

// Only the thread that renders counts, and only while the flag is up.
thread_local bool t_bCounting = false;
std::atomic<int> g_nAllocations{0};
std::atomic<int> g_nReleases{0};
constexpr int kMaxLocks = 64;
void* g_Locks[kMaxLocks];
std::atomic<int> g_nLocks{0};

// A lock watched on one thread: how often it took the lock, and what it did while it held it.
thread_local bool t_bWatching = false;
thread_local bool t_bHoldsWatched = false;
std::atomic<void*> g_pWatchedLock{nullptr};
std::atomic<int> g_nWatchedHolds{0};
std::atomic<int> g_nAllocationsHeld{0};
std::atomic<int> g_nLocksHeld{0};
// The render thread's waits for the watched lock (figures only, never asserted): the longest
// and how many took longer than a tenth of a millisecond.
thread_local bool t_bTimingWaits = false;
std::atomic<int64_t> g_nLongestWait{0};
std::atomic<int> g_nLongWaits{0};
std::atomic<int> g_nTimedWaits{0};

void CountAllocation() {
    if (t_bCounting) g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (t_bHoldsWatched) g_nAllocationsHeld.fetch_add(1, std::memory_order_relaxed);
}
void CountRelease(void* p) {
    if (t_bCounting && p != nullptr) g_nReleases.fetch_add(1, std::memory_order_relaxed);
}

// Every render here runs as on a host's real-time thread, which makes nothing it lacks itself (a
// thread the system does not schedule in real time, as the tests' own are, may).
class RealTimeRenders : public testing::Environment {
public:
    void SetUp() override { m_Renders.emplace(); }
    void TearDown() override { m_Renders.reset(); }

private:
    std::optional<testsupport::RealTimeRenders> m_Renders;
};
testing::Environment* const gRealTimeRenders = testing::AddGlobalTestEnvironment(new RealTimeRenders);

}  // namespace

#if MIROVEL_COUNTING
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    CountAllocation();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    CountAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    CountAllocation();
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    CountAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    CountAllocation();
    *out = __libc_memalign(alignment, n);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
    CountRelease(p);
    __libc_free(p);
}

// Blocks of delay memory are mapped on their own, past the allocation functions.
using MapFunction = void* (*)(void*, size_t, int, int, int, off_t);
using UnmapFunction = int (*)(void*, size_t);
void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    static MapFunction real = reinterpret_cast<MapFunction>(dlsym(RTLD_NEXT, "mmap"));
    CountAllocation();
    return real(address, length, protection, flags, descriptor, offset);
}
int munmap(void* address, size_t length) {
    static UnmapFunction real = reinterpret_cast<UnmapFunction>(dlsym(RTLD_NEXT, "munmap"));
    CountRelease(address);
    return real(address, length);
}

using LockFunction = int (*)(pthread_mutex_t*);
LockFunction RealLock() {
    static LockFunction real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (t_bCounting) {
        const int n = g_nLocks.fetch_add(1, std::memory_order_relaxed);
        if (n < kMaxLocks) g_Locks[n] = mutex;
    }
    const bool watched = mutex == g_pWatchedLock.load(std::memory_order_relaxed);
    if (t_bWatching && !watched && t_bHoldsWatched) g_nLocksHeld.fetch_add(1, std::memory_order_relaxed);
    if (t_bTimingWaits && watched) {
        const auto start = std::chrono::steady_clock::now();
        const int result = RealLock()(mutex);
        const int64_t waited =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        g_nTimedWaits.fetch_add(1, std::memory_order_relaxed);
        if (waited > 100000) g_nLongWaits.fetch_add(1, std::memory_order_relaxed);
        int64_t longest = g_nLongestWait.load(std::memory_order_relaxed);
        while (waited > longest && !g_nLongestWait.compare_exchange_weak(longest, waited)) {
        }
        return result;
    }
    const int result = RealLock()(mutex);
    if (t_bWatching && watched) {
        t_bHoldsWatched = true;
        g_nWatchedHolds.fetch_add(1, std::memory_order_relaxed);
    }
    return result;
}
int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    static LockFunction real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
    if (t_bWatching && mutex == g_pWatchedLock.load(std::memory_order_relaxed)) t_bHoldsWatched = false;
    return real(mutex);
}
}

void* operator new(size_t n) {
    CountAllocation();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    CountAllocation();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void* operator new(size_t n, std::align_val_t a) {
    CountAllocation();
    if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept {
    CountRelease(p);
    __libc_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
#endif

namespace {

using hosttest::StandInHost;

struct Counted {
    int allocations = 0;
    int releases = 0;
    std::set<void*> locks;

    void Add(const Counted& counted) {
        allocations += counted.allocations;
        releases += counted.releases;
        locks.insert(counted.locks.begin(), counted.locks.end());
    }
};

template <typename Call>
Counted CountDuring(Call call) {
    g_nAllocations = 0;
    g_nReleases = 0;
    g_nLocks = 0;
    t_bCounting = true;
    call();
    t_bCounting = false;
    Counted counted{g_nAllocations.load(), g_nReleases.load(), {}};
    for (int i = 0; i < g_nLocks.load() && i < kMaxLocks; ++i) counted.locks.insert(g_Locks[i]);
    return counted;
}

// The lengths of the unit's render calls, in turn.
constexpr uint32_t kHostLengths[] = {512, 1, 17, 137, 4096, 100, 64, 333};

// The locks CountDuring sees taken by the preset's Lock.
std::set<void*> PresetLockOf(CComplexMidiSynthPreset* preset) {
    return CountDuring([&] {
               preset->Lock();
               preset->Unlock();
           })
        .locks;
}

// The input the render calls pull: buffers made before counting starts.
struct SPulledInput {
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);
    AURenderPullInputBlock Block() {
        return [this](AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount, NSInteger,
                      AudioBufferList* list) -> AUAudioUnitStatus {
            list->mBuffers[0].mData = left.data();
            if (list->mNumberBuffers > 1) list->mBuffers[1].mData = right.data();
            return noErr;
        };
    }
};

TEST(RenderAllocationTest, TheRenderCallAllocatesNothingAndLocksOnlyThePreset) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    // The counting itself works.
    EXPECT_GE(CountDuring([] { delete new int(3); }).allocations, 1);

    for (bool effect : {false, true}) {
        StandInHost host(effect);
        MirovelAUv3AudioUnit& unit = host.Unit();
        host.input = [](int64_t n) { return 0.25f * static_cast<float>((n % 100) - 50) / 50.0f; };
        const std::set<void*> presetLock = PresetLockOf(unit.getPreset());
        ASSERT_EQ(presetLock.size(), 1u);

        // The host's blocks, none of which allocates when called.
        int midiOut = 0;
        CEngineInterface::Instance()->SetMidiOutputEnabled(true);
        unit.setMIDIOutputEventBlock([&midiOut](AUEventSampleTime, uint8_t, NSInteger, const uint8_t*) {
            ++midiOut;
            return noErr;
        });
        unit.setMusicalContextBlock([](double* tempo, double*, NSInteger*, double*, NSInteger*, double*) {
            *tempo = 128.0;
            return true;
        });
        int64_t position = 0;
        unit.setTransportStateBlock([&position](AUHostTransportStateFlags* flags, double* sample, double*, double*) {
            *flags = AUHostTransportStateMoving;
            *sample = static_cast<double>(position);
            return true;
        });

        // Every list and buffer is made before counting starts.
        std::mt19937 random(99);
        const auto parameters = unit.parameterTree()->allParameters();
        std::vector<AURenderEvent> events(40);
        auto outputs = AllocateAudioBufferList(2);
        SPulledInput input;
        const AURenderPullInputBlock pull = input.Block();
        const AURenderBlock render = unit.renderBlock();
        int calls = 0;
        Counted total;
        for (int call = 0; call < 200; ++call) {
            const uint32_t frames = kHostLengths[call % 8];
            int n = 0;
            for (; n < 12; ++n) {
                const auto& p = parameters[random() % parameters.size()];
                float value = std::uniform_real_distribution<float>(p->minValue(), p->maxValue())(random);
                if (p->unit() == kAudioUnitParameterUnit_Indexed) value = std::floor(value + 0.5f);
                events[static_cast<size_t>(n)] =
                    MakeParameterRenderEvent(position + random() % frames, p->address(), value);
            }
            events[static_cast<size_t>(n++)] =
                MakeMIDIRenderEvent(position + random() % frames, random() % 2 ? 0x90 : 0x80,
                                    static_cast<uint8_t>(36 + random() % 60), static_cast<uint8_t>(1 + random() % 127));
            events[static_cast<size_t>(n++)] =
                MakeMIDIRenderEvent(position, 0xB0, 1, static_cast<uint8_t>(random() % 128));
            std::sort(events.begin(), events.begin() + n, [](const AURenderEvent& a, const AURenderEvent& b) {
                return a.head.eventSampleTime < b.head.eventSampleTime;
            });
            const AURenderEvent* head = LinkRenderEvents(events.data(), n);
            outputs->mBuffers[0] = AudioBuffer{};
            outputs->mBuffers[1] = AudioBuffer{};
            AudioTimeStamp timestamp;
            timestamp.mSampleTime = static_cast<double>(position);
            AudioUnitRenderActionFlags flags = 0;
            AUAudioUnitStatus status = noErr;
            const Counted counted =
                CountDuring([&] { status = render(&flags, &timestamp, frames, 0, outputs.get(), head, &pull); });
            ASSERT_EQ(status, noErr);
            total.Add(counted);
            position += frames;
            ++calls;
        }
        EXPECT_EQ(calls, 200);
        EXPECT_EQ(total.allocations, 0) << "effect " << effect;
        EXPECT_EQ(total.releases, 0) << "effect " << effect;
        for (void* lock : total.locks) EXPECT_EQ(presetLock.count(lock), 1u) << "another lock was taken";
        EXPECT_FALSE(total.locks.empty());  // the engine holds the preset lock for its call
        EXPECT_GT(midiOut, 0);
        CEngineInterface::Instance()->SetMidiOutputEnabled(false);
    }
}

// Offline and quiet, the channel steps over the quiet sub-blocks of each call; that path
// allocates nothing and takes no lock but the preset's either. The switch to offline rendering
// is left out of the count.
TEST(RenderAllocationTest, TheQuietOfflineRenderCallAllocatesNothingAndLocksOnlyThePreset) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    for (bool effect : {false, true}) {
        StandInHost host(effect);
        MirovelAUv3AudioUnit& unit = host.Unit();
        host.input = [](int64_t) { return 0.0f; };
        const std::set<void*> presetLock = PresetLockOf(unit.getPreset());
        ASSERT_EQ(presetLock.size(), 1u);
        // The effect's starting sound holds a key to play its input: the parameters' defaults
        // take none, and nothing plays.
        if (effect) unit.getPreset()->ResetParameters();
        unit.setRenderingOffline(true);

        auto outputs = AllocateAudioBufferList(2);
        SPulledInput input;
        const AURenderPullInputBlock pull = input.Block();
        const AURenderBlock render = unit.renderBlock();
        int64_t position = 0;
        const auto call = [&](uint32_t frames) {
            outputs->mBuffers[0] = AudioBuffer{};
            outputs->mBuffers[1] = AudioBuffer{};
            AudioTimeStamp timestamp;
            timestamp.mSampleTime = static_cast<double>(position);
            AudioUnitRenderActionFlags flags = 0;
            const AUAudioUnitStatus status = render(&flags, &timestamp, frames, 0, outputs.get(), nullptr, &pull);
            position += frames;
            return status;
        };
        for (int n = 0; n < 8; ++n) ASSERT_EQ(call(512), noErr);

        CChannelInterface* channel = unit.getSynth();
        ASSERT_NE(channel, nullptr);
        const uint64_t steppedBefore = channel->GetNumberOfSteppedQuietTicks();
        Counted total;
        for (int n = 0; n < 200; ++n) {
            AUAudioUnitStatus status = noErr;
            const Counted counted = CountDuring([&] { status = call(kHostLengths[n % 8]); });
            ASSERT_EQ(status, noErr);
            total.Add(counted);
        }
        EXPECT_GT(channel->GetNumberOfSteppedQuietTicks(), steppedBefore) << "effect " << effect;
        EXPECT_EQ(total.allocations, 0) << "effect " << effect;
        EXPECT_EQ(total.releases, 0) << "effect " << effect;
        for (void* lock : total.locks) EXPECT_EQ(presetLock.count(lock), 1u) << "another lock was taken";
        EXPECT_FALSE(total.locks.empty());
    }
}

// The clock a unit's blocks and a load's wait for the next block are read on: it stands still,
// so that a load always waits for the render's block, however slow the machine.
int64_t StandingClock(void*) { return int64_t{1} << 40; }

// The render's block that applies a load from another thread (a host's restore) of a sound with
// the reverb, the echo, the ensemble and the chorus, after a sound with none of them, and back,
// takes their delay memory ready made and lets it go, allocating, mapping and freeing nothing on
// the render thread, and plays them from that block on.
TEST(RenderAllocationTest, TheBlockThatAppliesASoundWithNewEffectsAllocatesAndFreesNothing) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    StandInHost host(false);
    MirovelAUv3AudioUnit& unit = host.Unit();
    CChannelInterface& channel = *unit.getSynth();
    CComplexMidiSynthPreset& preset = *unit.getPreset();
    CLayerEffectChain& chain = *channel.GetLayer()->GetEffectChain();
    int32_t* slots = channel.GetChunk()->m_Layer.m_nEffectSlots;
    const int32_t heavy[] = {CLayerEffectChain::eReverb, CLayerEffectChain::eEcho, CLayerEffectChain::eEnsemble,
                             CLayerEffectChain::eChorus};
    std::vector<unsigned char> sounds[2];
    for (int s = 0; s < 6; ++s) slots[s] = s < 4 ? heavy[s] * 128 : 0;
    ASSERT_TRUE(channel.SavePreset(sounds[1]));
    for (int s = 0; s < 6; ++s) slots[s] = 0;
    ASSERT_TRUE(channel.SavePreset(sounds[0]));
    ASSERT_EQ(channel.LoadPreset(sounds[0].data(), static_cast<int>(sounds[0].size())), 0);
    channel.SetClock(nullptr, StandingClock);

    auto outputs = AllocateAudioBufferList(2);
    SPulledInput input;
    const AURenderPullInputBlock pull = input.Block();
    const AURenderBlock render = unit.renderBlock();
    std::vector<AURenderEvent> chord(3);
    for (const int change : {1, 0, 1}) {
        SCOPED_TRACE(change != 0 ? "to the sound with them" : "to the sound without them");
        std::atomic<bool> loaded{false};
        std::atomic<int> calls{0};
        int applyingCalls = 0;
        Counted total;
        std::thread rendering([&] {
            int64_t position = 0;
            const uint32_t changes = preset.GetSoundChangeCount();
            while (!loaded.load(std::memory_order_acquire)) {
                // A chord in every block, so that the block that applies plays it in the new sound.
                for (int n = 0; n < 3; ++n)
                    chord[static_cast<size_t>(n)] =
                        MakeMIDIRenderEvent(position, 0x90, static_cast<uint8_t>(48 + 4 * n), 100);
                const AURenderEvent* head = LinkRenderEvents(chord.data(), 3);
                outputs->mBuffers[0] = AudioBuffer{};
                outputs->mBuffers[1] = AudioBuffer{};
                AudioTimeStamp timestamp;
                timestamp.mSampleTime = static_cast<double>(position);
                AudioUnitRenderActionFlags flags = 0;
                const uint32_t before = preset.GetSoundChangeCount();
                total.Add(CountDuring([&] { render(&flags, &timestamp, 64, 0, outputs.get(), head, &pull); }));
                if (preset.GetSoundChangeCount() != before && before == changes) ++applyingCalls;
                position += 64;
                calls.fetch_add(1, std::memory_order_release);
            }
        });
        // The load hands its apply to a render that has started its blocks.
        while (calls.load(std::memory_order_acquire) < 2) std::this_thread::yield();
        const std::vector<unsigned char>& sound = sounds[change];
        EXPECT_EQ(channel.LoadPreset(sound.data(), static_cast<int>(sound.size())), 0);
        loaded.store(true, std::memory_order_release);
        rendering.join();
        EXPECT_EQ(applyingCalls, 1) << "the render's block applied the load";
        EXPECT_EQ(total.allocations, 0);
        EXPECT_EQ(total.releases, 0);
        for (const int number : heavy) {
            const CEffect* effect = chain.GetEffect(number);
            EXPECT_EQ(effect->HasMemory() && effect->GetMemoryFloats() > 0, change != 0) << number;
        }
        EXPECT_EQ(chain.GetChainLength(), change != 0 ? 4 : 0);
        EXPECT_FALSE(chain.HoldsMemoryToHandOver()) << "what the apply let go, freed by the loader";
    }
}

// A URID map over a table of this process, for the plug-ins run in it.
LV2_URID_Map& ProcessUridMap() {
    static std::map<std::string, LV2_URID> ids;
    static LV2_URID_Map map = {&ids, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                                   auto& table = *static_cast<std::map<std::string, LV2_URID>*>(handle);
                                   const auto found = table.find(uri);
                                   if (found != table.end()) return found->second;
                                   const LV2_URID id = static_cast<LV2_URID>(table.size() + 1);
                                   table[uri] = id;
                                   return id;
                               }};
    return map;
}

// The features the plug-ins of this process are made with: the process's URID map.
const LV2_Feature* const* ProcessFeatures() {
    static const LV2_Feature mapFeature = {LV2_URID__map, &ProcessUridMap()};
    static const LV2_Feature* const features[] = {&mapFeature, nullptr};
    return features;
}

// The LV2 plug-ins' run(): the host's MIDI, transport and parameter ports turned into the unit's
// events, block lengths of every kind, MIDI out forged into the host's sequence.
TEST(RenderAllocationTest, ThePlugInsRunAllocatesNothingAndLocksOnlyThePreset) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    hosttest::PrepareProcess();
    LV2_URID_Map& map = ProcessUridMap();
    for (bool effect : {false, true}) {
        std::unique_ptr<CLV2Plugin> plugin(CLV2Plugin::Instantiate(effect, 44100.0, nullptr, ProcessFeatures()));
        ASSERT_NE(plugin, nullptr);
        const std::set<void*> presetLock = PresetLockOf(plugin->GetUnit().getPreset());
        CEngineInterface::Instance()->SetMidiOutputEnabled(true);
        const size_t parameters = lv2ports::ParametersInPortOrder(*plugin->GetUnit().parameterTree()).size();
        std::vector<float> controls(parameters, 0.0f);
        for (size_t i = 0; i < parameters; ++i)
            plugin->ConnectPort(lv2ports::FirstParameterPort(effect) + static_cast<uint32_t>(i), &controls[i]);
        std::vector<float> left(4096), right(4096), inLeft(4096, 0.1f), inRight(4096, -0.1f);
        float latency = 0.0f, freewheel = 0.0f;
        std::vector<uint8_t> eventsIn(1 << 16), eventsOut(1 << 16);
        plugin->ConnectPort(lv2ports::kOutLeft, left.data());
        plugin->ConnectPort(lv2ports::kOutRight, right.data());
        plugin->ConnectPort(lv2ports::kInLeft, inLeft.data());
        plugin->ConnectPort(lv2ports::kInRight, inRight.data());
        plugin->ConnectPort(lv2ports::kLatency, &latency);
        plugin->ConnectPort(lv2ports::kFreewheel, &freewheel);
        plugin->ConnectPort(lv2ports::kEventsIn, eventsIn.data());
        plugin->ConnectPort(lv2ports::kEventsOut, eventsOut.data());
        plugin->Activate();
        std::mt19937 random(7);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        Counted total;
        int midiOut = 0;
        for (int call = 0; call < 200; ++call) {
            const uint32_t frames = kHostLengths[call % 8];
            // The host's sequence, written before counting starts.
            lv2_atom_forge_set_buffer(&forge, eventsIn.data(), eventsIn.size());
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&forge, &object, 0, map.map(map.handle, LV2_TIME__Position));
            lv2_atom_forge_key(&forge, map.map(map.handle, LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, 100.0f + static_cast<float>(call % 40));
            lv2_atom_forge_key(&forge, map.map(map.handle, LV2_TIME__speed));
            lv2_atom_forge_float(&forge, call % 50 < 45 ? 1.0f : 0.0f);
            lv2_atom_forge_pop(&forge, &object);
            for (int n = 0; n < 6; ++n) {
                const uint8_t note[3] = {static_cast<uint8_t>(random() % 2 ? 0x90 : 0x80),
                                         static_cast<uint8_t>(36 + random() % 60),
                                         static_cast<uint8_t>(1 + random() % 127)};
                lv2_atom_forge_frame_time(&forge, static_cast<int64_t>(n * frames / 6));
                lv2_atom_forge_atom(&forge, 3, map.map(map.handle, LV2_MIDI__MidiEvent));
                lv2_atom_forge_write(&forge, note, 3);
            }
            // Now and then a host's sequence out of time order: an event behind the last one.
            if (call % 3 == 0) {
                const uint8_t off[3] = {0x80, 60, 0};
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_atom(&forge, 3, map.map(map.handle, LV2_MIDI__MidiEvent));
                lv2_atom_forge_write(&forge, off, 3);
            }
            lv2_atom_forge_pop(&forge, &sequence);
            reinterpret_cast<LV2_Atom*>(eventsOut.data())->size = static_cast<uint32_t>(eventsOut.size() - 8);
            for (int n = 0; n < 12; ++n) {
                const size_t i = random() % parameters;
                controls[i] = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            }
            freewheel = call >= 150 ? 1.0f : 0.0f;
            total.Add(CountDuring([&] { plugin->Run(frames); }));
            // The arpeggiating default sound's MIDI output, forged into the host's sequence.
            const LV2_Atom_Sequence* out = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
            LV2_ATOM_SEQUENCE_FOREACH(out, event) {
                if (event->body.type == map.map(map.handle, LV2_MIDI__MidiEvent) &&
                    event->time.frames < static_cast<int64_t>(frames))
                    ++midiOut;
            }
        }
        EXPECT_GT(midiOut, 0) << "effect " << effect;
        EXPECT_EQ(total.allocations, 0) << "effect " << effect;
        EXPECT_EQ(total.releases, 0) << "effect " << effect;
        for (void* lock : total.locks) EXPECT_EQ(presetLock.count(lock), 1u) << "another lock was taken";
        EXPECT_FALSE(total.locks.empty());
        CEngineInterface::Instance()->SetMidiOutputEnabled(false);
    }
}

// The messages of one call past the room: a bend, controller values, notes struck and released,
// and a last note; the unit's waiting list and the plug-in's run let go of some of them every call
// (overridden values and notes struck and released, never a note-on alone or an end), and
// allocate nothing for it.
std::vector<std::array<uint8_t, 3>> FloodMessages(int call) {
    std::vector<std::array<uint8_t, 3>> flood = {{0xE0, 0, static_cast<uint8_t>(64 + call % 32)}};
    for (int n = 0; n < 20000; ++n) {
        const uint8_t key = static_cast<uint8_t>(36 + n / 4 % 24);
        if (n % 4 == 0)
            flood.push_back({0x90, key, 100});
        else if (n % 4 == 1)
            flood.push_back({0x80, key, 0});
        else
            flood.push_back({0xB0, static_cast<uint8_t>(1 + n % 3), static_cast<uint8_t>(n % 128)});
    }
    flood.push_back({0x90, 64, 100});
    flood.push_back({0x80, 64, 0});
    return flood;
}

TEST(RenderAllocationTest, ACallPastTheRoomLetsGoAndAllocatesNothing) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    constexpr uint32_t kFrames = 512;
    constexpr int kCalls = 8;
    {
        SCOPED_TRACE("the unit's render");
        StandInHost host;
        MirovelAUv3AudioUnit& unit = host.Unit();
        std::vector<std::vector<AURenderEvent>> calls(kCalls);
        for (int call = 0; call < kCalls; ++call) {
            const std::vector<std::array<uint8_t, 3>> flood = FloodMessages(call);
            for (size_t n = 0; n < flood.size(); ++n)
                calls[static_cast<size_t>(call)].push_back(MakeMIDIRenderEvent(
                    call * kFrames + static_cast<AUEventSampleTime>(n * (kFrames - 1) / flood.size()), flood[n][0],
                    flood[n][1], flood[n][2]));
        }
        auto outputs = AllocateAudioBufferList(2);
        const AURenderBlock render = unit.renderBlock();
        Counted total;
        for (int call = 0; call < kCalls; ++call) {
            std::vector<AURenderEvent>& events = calls[static_cast<size_t>(call)];
            const AURenderEvent* head = LinkRenderEvents(events.data(), static_cast<int>(events.size()));
            outputs->mBuffers[0] = AudioBuffer{};
            outputs->mBuffers[1] = AudioBuffer{};
            AudioTimeStamp timestamp;
            timestamp.mSampleTime = static_cast<double>(call * kFrames);
            AudioUnitRenderActionFlags flags = 0;
            AUAudioUnitStatus status = noErr;
            total.Add(
                CountDuring([&] { status = render(&flags, &timestamp, kFrames, 0, outputs.get(), head, nullptr); }));
            ASSERT_EQ(status, noErr);
            const SLetGoTally gone = unit.takeLetGone();
            EXPECT_GT(gone.overridden, 0u) << call;
            EXPECT_EQ(gone.ends + gone.noteOns, 0u) << call;
        }
        EXPECT_EQ(total.allocations, 0);
        EXPECT_EQ(total.releases, 0);
    }
    {
        SCOPED_TRACE("the plug-in's run");
        hosttest::PrepareProcess();
        LV2_URID_Map& map = ProcessUridMap();
        std::unique_ptr<CLV2Plugin> plugin(CLV2Plugin::Instantiate(false, 44100.0, nullptr, ProcessFeatures()));
        ASSERT_NE(plugin, nullptr);
        std::vector<float> left(4096), right(4096);
        float latency = 0.0f, freewheel = 0.0f;
        std::vector<uint8_t> eventsIn(1 << 20), eventsOut(1 << 16);
        plugin->ConnectPort(lv2ports::kOutLeft, left.data());
        plugin->ConnectPort(lv2ports::kOutRight, right.data());
        plugin->ConnectPort(lv2ports::kLatency, &latency);
        plugin->ConnectPort(lv2ports::kFreewheel, &freewheel);
        plugin->ConnectPort(lv2ports::kEventsIn, eventsIn.data());
        plugin->ConnectPort(lv2ports::kEventsOut, eventsOut.data());
        plugin->Activate();
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        const LV2_URID midiEvent = map.map(map.handle, LV2_MIDI__MidiEvent);
        Counted total;
        for (int call = 0; call < kCalls; ++call) {
            lv2_atom_forge_set_buffer(&forge, eventsIn.data(), eventsIn.size());
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
            const std::vector<std::array<uint8_t, 3>> flood = FloodMessages(call);
            for (size_t n = 0; n < flood.size(); ++n) {
                lv2_atom_forge_frame_time(&forge, static_cast<int64_t>(n * (kFrames - 1) / flood.size()));
                lv2_atom_forge_atom(&forge, 3, midiEvent);
                ASSERT_NE(lv2_atom_forge_write(&forge, flood[n].data(), 3), 0u) << "the sequence holds the flood";
            }
            lv2_atom_forge_pop(&forge, &sequence);
            reinterpret_cast<LV2_Atom*>(eventsOut.data())->size = static_cast<uint32_t>(eventsOut.size() - 8);
            total.Add(CountDuring([&] { plugin->Run(kFrames); }));
        }
        EXPECT_EQ(total.allocations, 0);
        EXPECT_EQ(total.releases, 0);
        EXPECT_GT(plugin->GetUnit().takeLetGone().overridden, 0u) << "the unit's list let go behind the runs";
    }
}

// What a call on this thread did while it held the lock: how often it took it, the allocations and
// the other locks it made meanwhile.
struct SWatched {
    int holds = 0;
    int allocations = 0;
    int locks = 0;
};

template <typename Call>
SWatched WatchDuring(void* lock, Call call) {
    g_pWatchedLock = lock;
    g_nWatchedHolds = 0;
    g_nAllocationsHeld = 0;
    g_nLocksHeld = 0;
    t_bWatching = true;
    call();
    t_bWatching = false;
    t_bHoldsWatched = false;
    return SWatched{g_nWatchedHolds.load(), g_nAllocationsHeld.load(), g_nLocksHeld.load()};
}

// An instrument of this process with its ports connected and every buffer made, which renders
// a held chord and saves as a host does.
struct SPlugInHost {
    SPlugInHost() : plugin(CLV2Plugin::Instantiate(false, 44100.0, nullptr, ProcessFeatures())) {
        if (plugin == nullptr) return;
        // The ports hold the unit's values, as a host's ports hold the defaults the bundle gives.
        const auto parameters = lv2ports::ParametersInPortOrder(*plugin->GetUnit().parameterTree());
        controls.assign(parameters.size(), 0.0f);
        for (size_t i = 0; i < controls.size(); ++i) {
            controls[i] = parameters[i]->value();
            plugin->ConnectPort(lv2ports::FirstParameterPort(false) + static_cast<uint32_t>(i), &controls[i]);
        }
        for (const auto& [port, data] :
             std::vector<std::pair<uint32_t, void*>>{{lv2ports::kOutLeft, left.data()},
                                                     {lv2ports::kOutRight, right.data()},
                                                     {lv2ports::kLatency, &latency},
                                                     {lv2ports::kFreewheel, &freewheel},
                                                     {lv2ports::kEventsIn, eventsIn.data()},
                                                     {lv2ports::kEventsOut, eventsOut.data()}})
            plugin->ConnectPort(port, data);
        plugin->Activate();
    }
    // One block; a chord pressed in the first.
    void Run(uint32_t frames, LV2_URID_Map& map) {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, eventsIn.data(), eventsIn.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        for (const uint8_t key : {48, 55, 64}) {
            if (blocks > 0) break;
            const uint8_t note[3] = {0x90, key, 100};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, 3, map.map(map.handle, LV2_MIDI__MidiEvent));
            lv2_atom_forge_write(&forge, note, 3);
        }
        lv2_atom_forge_pop(&forge, &sequence);
        reinterpret_cast<LV2_Atom*>(eventsOut.data())->size = static_cast<uint32_t>(eventsOut.size() - 8);
        plugin->Run(frames);
        ++blocks;
    }
    // The state a host stores: the unit's sound, and the stale ports where there are any.
    static LV2_State_Status Store(LV2_State_Handle handle, uint32_t, const void*, size_t size, uint32_t, uint32_t) {
        static_cast<SPlugInHost*>(handle)->stored += size;
        return LV2_STATE_SUCCESS;
    }
    LV2_State_Status Save() { return plugin->Save(Store, this); }

    std::unique_ptr<CLV2Plugin> plugin;
    std::vector<float> controls;
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);
    float latency = 0.0f, freewheel = 0.0f;
    std::vector<uint8_t> eventsIn = std::vector<uint8_t>(1 << 16), eventsOut = std::vector<uint8_t>(1 << 16);
    int blocks = 0;
    size_t stored = 0;
};

// A host's save beside the render holds the preset lock, which the render waits on, for a copy of
// the values alone: while it holds it, it allocates nothing and takes no other lock (the state
// is built and stored after it). Saved with values still gliding to the host's changes and with
// port values no run() has read yet.
TEST(RenderAllocationTest, ThePlugInsSaveHoldsThePresetLockForACopyAlone) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    hosttest::PrepareProcess();
    LV2_URID_Map& map = ProcessUridMap();
    SPlugInHost host;
    ASSERT_NE(host.plugin, nullptr);
    const std::set<void*> presetLocks = PresetLockOf(host.plugin->GetUnit().getPreset());
    ASSERT_EQ(presetLocks.size(), 1u);
    void* presetLock = *presetLocks.begin();
    // The watch itself sees what is done under the lock.
    const SWatched seen = WatchDuring(presetLock, [&] {
        host.plugin->GetUnit().getPreset()->Lock();
        delete new int(3);
        host.plugin->GetUnit().getPreset()->Unlock();
        delete new int(4);
    });
    EXPECT_EQ(seen.holds, 1);
    EXPECT_EQ(seen.allocations, 1);

    for (int block = 0; block < 40; ++block) host.Run(256, map);
    const struct {
        const char* name;
        int blocksAfter;
    } cases[] = {{"the ports not read yet", 0}, {"the values gliding", 2}, {"the values arrived", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < host.controls.size(); i += 7) host.controls[i] = host.controls[i] > 0.5f ? 0.2f : 0.7f;
        for (int block = 0; block < c.blocksAfter; ++block) host.Run(64, map);
        host.stored = 0;
        LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
        const SWatched saved = WatchDuring(presetLock, [&] { status = host.Save(); });
        EXPECT_EQ(status, LV2_STATE_SUCCESS);
        EXPECT_GT(host.stored, 1000u);
        EXPECT_GE(saved.holds, 1);
        EXPECT_EQ(saved.allocations, 0);
        EXPECT_EQ(saved.locks, 0);
    }
}

// The state a host keeps of a save, each key's value, handed back at its restore.
struct SKeptState {
    std::map<uint32_t, std::pair<uint32_t, std::vector<uint8_t>>> values;
    static LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t) {
        const uint8_t* bytes = static_cast<const uint8_t*>(value);
        static_cast<SKeptState*>(handle)->values[key] = {type, std::vector<uint8_t>(bytes, bytes + size)};
        return LV2_STATE_SUCCESS;
    }
    static const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
        const auto& values = static_cast<const SKeptState*>(handle)->values;
        const auto found = values.find(key);
        if (found == values.end()) return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.second.data();
    }
};

// A host writes its control ports on its render thread and may connect a port to another buffer
// between blocks: no callback but run() touches a port's buffer. The ports here lie in a page that
// no thread may read or write while the host saves (with a change no run() has taken yet and a
// value gliding), restores, activates the instance again and connects its ports anew, and the
// editor takes the unit's changes and asks about a host's value: a touch ends the process.
TEST(LV2PortBufferTest, NoCallbackButRunTouchesAPortsBuffer) {
    hosttest::PrepareProcess();
    LV2_URID_Map& map = ProcessUridMap();
    SPlugInHost host;
    ASSERT_NE(host.plugin, nullptr);
    const size_t count = host.controls.size() + 2;
    const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = (count * sizeof(float) + pageSize - 1) / pageSize * pageSize;
    void* page = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    float* ports = static_cast<float*>(page);
    const uint32_t first = lv2ports::FirstParameterPort(false);
    auto connect = [&] {
        for (size_t i = 0; i < host.controls.size(); ++i)
            host.plugin->ConnectPort(first + static_cast<uint32_t>(i), &ports[i]);
        host.plugin->ConnectPort(lv2ports::kLatency, &ports[count - 2]);
        host.plugin->ConnectPort(lv2ports::kFreewheel, &ports[count - 1]);
    };
    std::copy(host.controls.begin(), host.controls.end(), ports);
    ports[count - 1] = 0.0f;
    connect();
    for (int block = 0; block < 8; ++block) host.Run(256, map);
    // One port set and taken (its value may still glide), the next one set and not taken yet.
    ports[0] = ports[0] > 0.5f ? 0.1f : 0.9f;
    host.Run(64, map);
    ports[1] = ports[1] > 0.5f ? 0.1f : 0.9f;

    ASSERT_EQ(mprotect(page, bytes, PROT_NONE), 0);
    SKeptState kept;
    const LV2_State_Status saved = host.plugin->Save(SKeptState::Store, &kept);
    const LV2_State_Status restored = host.plugin->Restore(SKeptState::Retrieve, &kept);
    host.plugin->Activate();
    connect();
    std::vector<std::pair<uint32_t, float>> changes;
    host.plugin->TakeUnitChanges(changes);
    const bool own = host.plugin->IsHostsOwnValue(0, 0.5f);
    ASSERT_EQ(mprotect(page, bytes, PROT_READ | PROT_WRITE), 0);
    EXPECT_EQ(saved, LV2_STATE_SUCCESS);
    EXPECT_EQ(restored, LV2_STATE_SUCCESS);
    EXPECT_FALSE(kept.values.empty());
    EXPECT_TRUE(own);
    // run() still takes the ports, and writes the latency there.
    ports[count - 2] = -1.0f;
    host.Run(256, map);
    EXPECT_GE(ports[count - 2], 0.0f);
    munmap(page, bytes);
}

// The render's waits for the preset lock while a host saves every 100 ms beside it, printed for a
// report (not a test: wall-clock figures): the render thread paced as a live host's at
// MIROVEL_LV2_BLOCK frames (256) for MIROVEL_LV2_SECONDS (10).
TEST(DISABLED_LV2SaveLockWaits, Print) {
    hosttest::PrepareProcess();
    LV2_URID_Map& map = ProcessUridMap();
    const char* block = std::getenv("MIROVEL_LV2_BLOCK");
    const char* seconds = std::getenv("MIROVEL_LV2_SECONDS");
    const uint32_t frames = block != nullptr ? static_cast<uint32_t>(std::atoi(block)) : 256u;
    const int blocks = static_cast<int>((seconds != nullptr ? std::atof(seconds) : 10.0) * 44100.0 / frames);
    SPlugInHost host;
    ASSERT_NE(host.plugin, nullptr);
    g_pWatchedLock = *PresetLockOf(host.plugin->GetUnit().getPreset()).begin();
    std::atomic<bool> rendering{true};
    int saves = 0;
    std::thread saver([&] {
        while (rendering.load()) {
            host.plugin->Save(SPlugInHost::Store, &host);
            ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    t_bTimingWaits = true;
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(frames * 1e9 / 44100.0));
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) {
        for (size_t c = 0; c < host.controls.size(); c += 97) host.controls[c] = (i / 8) % 2 != 0 ? 0.3f : 0.6f;
        host.Run(frames, map);
        next += period;
        std::this_thread::sleep_until(next);
    }
    t_bTimingWaits = false;
    rendering = false;
    saver.join();
    std::printf("blocks of %u frames: %d blocks, %d saves, %d lock waits timed, longest %.3f ms, %d over 0.1 ms\n",
                frames, blocks, saves, g_nTimedWaits.load(), static_cast<double>(g_nLongestWait.load()) / 1e6,
                g_nLongWaits.load());
}

// The MIDI the sound sends (here the notes it plays) leaves the plug-in as late as its sound, live
// and exporting, whatever the host's blocks: a host that makes up for the latency port lines both
// up. The effect's own key, which the host's note takes over from, goes out as none.
TEST(LV2MidiOutputTest, TheSoundsMidiComesAsLateAsTheSound) {
    hosttest::PrepareProcess();
    LV2_URID_Map& map = ProcessUridMap();
    const LV2_URID midiEvent = map.map(map.handle, LV2_MIDI__MidiEvent);
    CEngineInterface::Instance()->SetMidiOutputEnabled(true);
    struct SSent {
        int64_t frame;
        uint8_t status;
    };
    for (const bool effect : {false, true}) {
        for (const float mode : {0.0f, 1.0f}) {
            for (const uint32_t frames : {256u, 100u, 37u}) {
                SCOPED_TRACE(std::string(effect ? "effect" : "instrument") + (mode > 0.0f ? " exporting" : " live") +
                             " in blocks of " + std::to_string(frames));
                std::unique_ptr<CLV2Plugin> plugin(
                    CLV2Plugin::Instantiate(effect, 44100.0, nullptr, ProcessFeatures()));
                ASSERT_NE(plugin, nullptr);
                std::vector<float> left(frames), right(frames), in(frames);
                std::vector<uint8_t> eventsIn(4096), eventsOut(4096);
                float latency = 0.0f, freewheel = mode;
                for (const auto& [port, data] :
                     std::vector<std::pair<uint32_t, void*>>{{lv2ports::kOutLeft, left.data()},
                                                             {lv2ports::kOutRight, right.data()},
                                                             {lv2ports::kInLeft, in.data()},
                                                             {lv2ports::kInRight, in.data()},
                                                             {lv2ports::kLatency, &latency},
                                                             {lv2ports::kFreewheel, &freewheel},
                                                             {lv2ports::kEventsIn, eventsIn.data()},
                                                             {lv2ports::kEventsOut, eventsOut.data()}})
                    if (effect || (port != lv2ports::kInLeft && port != lv2ports::kInRight))
                        plugin->ConnectPort(port, data);
                plugin->Activate();
                const std::pair<int64_t, uint8_t> notes[2] = {{1024, 0x90}, {4096, 0x80}};
                std::vector<SSent> sent;
                LV2_Atom_Forge forge;
                lv2_atom_forge_init(&forge, &map);
                for (int64_t at = 0; at < 8192; at += frames) {
                    lv2_atom_forge_set_buffer(&forge, eventsIn.data(), eventsIn.size());
                    LV2_Atom_Forge_Frame sequence;
                    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
                    for (const auto& [frame, status] : notes) {
                        if (frame < at || frame >= at + frames) continue;
                        const uint8_t bytes[3] = {status, 60, static_cast<uint8_t>(status == 0x90 ? 100 : 0)};
                        lv2_atom_forge_frame_time(&forge, frame - at);
                        lv2_atom_forge_atom(&forge, 3, midiEvent);
                        lv2_atom_forge_write(&forge, bytes, 3);
                    }
                    lv2_atom_forge_pop(&forge, &sequence);
                    reinterpret_cast<LV2_Atom*>(eventsOut.data())->size = static_cast<uint32_t>(eventsOut.size() - 8);
                    plugin->Run(frames);
                    const LV2_Atom_Sequence* out = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
                    LV2_ATOM_SEQUENCE_FOREACH(out, event) {
                        if (event->body.type == midiEvent)
                            sent.push_back(SSent{at + event->time.frames,
                                                 static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body))[0]});
                    }
                }
                ASSERT_EQ(sent.size(), 2u);
                for (size_t i = 0; i < 2; ++i) {
                    EXPECT_EQ(sent[i].status & 0xF0, notes[i].second) << i;
                    EXPECT_EQ(sent[i].frame, notes[i].first + static_cast<int64_t>(latency)) << i;
                }
            }
        }
    }
    CEngineInterface::Instance()->SetMidiOutputEnabled(false);
}

// Program 3 of MIDI bank 0 is Church Organ.
void ChurchOrganAtProgram3() {
    CPresetManager* library = testsupport::LibraryServicesOf().presets;
    ASSERT_NE(library, nullptr);
    const std::string organ = testpaths::TestsSourceDir() + "/../resources/Presets/Keys/Church Organ.tvpr";
    SPresetMetadata* record = library->AddPreset(CLivePresetInterface::kVersion, 0, true, organ.c_str(), "Program3", 0,
                                                 "", "", "", "", "", "");
    ASSERT_NE(record, nullptr);
    library->SetProgramInMidiBank(0, 3, record);
}

// With the editor open (its view built, so that it is the preset's client as it registers), a
// live program change's block, with the host's parameter changes and a voice-mode switch in it,
// and the blocks while the worker loads and the render puts the sound in place: the notices to
// the editor are kept for it without allocating, and it finds them on its main thread.
TEST(RenderAllocationTest, TheEditorsNoticesInAProgramChangesBlocksAllocateNothing) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    hosttest::PrepareProcess();
    ASSERT_NO_FATAL_FAILURE(ChurchOrganAtProgram3());

    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    host.Controller().viewController().view()->setFrame(CGRectMake(0, 0, 1024, 335));
    DispatchQueue::main().drain();
    ASSERT_TRUE(unit.getSynth()->IsEditorAttached());

    // The host writes back the values it shows, as a host with the plug-in's controls open does
    // after the unit changed its sound: each lands at once, and the editor hears of it.
    const auto parameters = unit.parameterTree()->allParameters();
    std::vector<AURenderEvent> events;
    std::set<int> written;
    for (size_t i = 0; i < parameters.size() && events.size() < 24; i += parameters.size() / 24) {
        const auto& p = parameters[i];
        if (p->unit() == kAudioUnitParameterUnit_Indexed) continue;
        events.push_back(MakeParameterRenderEvent(0, p->address(), p->value()));
        written.insert(CParameterMetadata::GetInstance()->GetInternalParameterIndex(static_cast<int>(p->address())));
    }
    events.push_back(MakeMIDIRenderEvent(0, 0xB0, 0, 0));
    events.push_back(MakeMIDIRenderEvent(0, 0xC0, 3, 0));
    events.push_back(MakeMIDIRenderEvent(0, 0xB0, 126, 1));
    events.push_back(MakeMIDIRenderEvent(0, 0xB0, 127, 0));
    events.push_back(MakeMIDIRenderEvent(0, 0x90, 60, 100));
    auto outputs = AllocateAudioBufferList(2);
    const AURenderBlock render = unit.renderBlock();
    int64_t position = 0;
    auto call = [&](const AURenderEvent* head) {
        for (AURenderEvent& event : events) event.head.eventSampleTime = position;
        outputs->mBuffers[0] = AudioBuffer{};
        outputs->mBuffers[1] = AudioBuffer{};
        AudioTimeStamp timestamp;
        timestamp.mSampleTime = static_cast<double>(position);
        AudioUnitRenderActionFlags flags = 0;
        const AUAudioUnitStatus status = render(&flags, &timestamp, 512, 0, outputs.get(), head, nullptr);
        position += 512;
        return status;
    };
    for (int n = 0; n < 8; ++n) ASSERT_EQ(call(nullptr), noErr);
    // What the warm-up told the editor is taken; the change's own notices follow.
    unit.editorNotices().Take([] {}, [](int) {}, [] {});

    const uint64_t soundBefore = unit.getPreset()->GetSoundChangeCount();
    Counted total;
    AUAudioUnitStatus status = noErr;
    total.Add(CountDuring([&] { status = call(LinkRenderEvents(events.data(), static_cast<int>(events.size()))); }));
    ASSERT_EQ(status, noErr);
    // Blocks go on while the worker loads, until the sound is in place and a few after it (the
    // events the change held back served); whichever thread puts it in place, the render
    // allocates nothing.
    for (int n = 0; n < 20000 && unit.getPreset()->GetSoundChangeCount() == soundBefore; ++n) {
        total.Add(CountDuring([&] { status = call(nullptr); }));
        ASSERT_EQ(status, noErr);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_NE(unit.getPreset()->GetSoundChangeCount(), soundBefore) << "the program never loaded";
    ASSERT_TRUE(CEngineInterface::Instance()->GetWorkerThread()->GetMessageQueue()->WaitForWrittenMessages());
    for (int n = 0; n < 4; ++n) {
        total.Add(CountDuring([&] { status = call(nullptr); }));
        ASSERT_EQ(status, noErr);
    }
    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.releases, 0);

    // What the editor shows of it: the load, and the parameters the host and the switch set.
    int loaded = 0;
    std::set<int> shown;
    unit.editorNotices().Take([] {}, [&shown](int index) { shown.insert(index); }, [&loaded] { ++loaded; });
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(shown.count(ParameterIndex::kVoiceMode), 1u);
    for (const int index : written) EXPECT_EQ(shown.count(index), 1u) << index;
}

// The app's render callback, from the output's call through the carry path and the MIDI lists,
// with the beat-clock tempo sent on every call and the voice mode switched now and then.
TEST(RenderAllocationTest, TheAppsRenderCallbackAllocatesNothingAndLocksOnlyThePreset) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    // The engine of the units' tests is the one the host plays; the host is kept for the rest of
    // the process, since its release would delete that engine.
    hosttest::PrepareProcess();
    platform::coremidi::fake::Install();
    auto manual = std::make_unique<AudioOutputManual>();
    AudioOutputManual* output = manual.get();
    InstallAudioOutputBackend(std::move(manual));
    struct STempo : AudioIOv2Delegate {
        int calls = 0;
        void tempoChanged(double) override { ++calls; }
    };
    static STempo delegate;
    static AudioIOv2* host = new AudioIOv2();
    host->setDelegate(&delegate);
    AVAudioSession::sharedInstance().setPreferredIOBufferDuration(0.01, nullptr);
    ASSERT_TRUE(host->start());
    host->midiController()->setMidiBeatClockEnabled(true);
    const std::set<void*> presetLock = PresetLockOf(host->synthData()->synthPreset);
    std::mt19937 random(5);
    const uint32_t lengths[] = {500, 512, 16, 1, 333, 4096, 8192, 64};
    Counted total;
    for (int call = 0; call < 160; ++call) {
        for (int n = 0; n < 8; ++n)
            host->midiBuffer().addMidiPacket(random() % 2 ? 0x90 : 0x80, static_cast<uint32_t>(36 + random() % 60),
                                             static_cast<uint32_t>(1 + random() % 127), 0);
        // The mono and poly switches set the voice mode, a change the preset tells its client of
        // on the render thread.
        if (call % 10 == 0) host->midiBuffer().addMidiPacket(0xB0, call % 20 == 0 ? 126 : 127, 0, 0);
        const Counted counted = CountDuring([&] { ASSERT_TRUE(output->render(lengths[call % 8])); });
        total.Add(counted);
    }
    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.releases, 0);
    for (void* lock : total.locks) EXPECT_EQ(presetLock.count(lock), 1u) << "another lock was taken";

    // The reverb put into the first slot as a block takes it, on a thread the system schedules as
    // it does any (a desktop sound server's, as this test's is): the device's deadline holds all
    // the same, so the blocks ask the engine's worker for its memory and make none themselves.
    SetRealTimeThreadQuery(nullptr);
    ASSERT_FALSE(IsCallingThreadRealTime()) << "the test's thread runs under the system's usual policy";
    CChannelInterface& channel = *ChannelInterface(host->synthData()->midiChannel);
    const CEffect* reverb = channel.GetLayer()->GetEffectChain()->GetEffect(CLayerEffectChain::eReverb);
    ASSERT_FALSE(reverb->HasMemory());
    channel.GetChunk()->m_Layer.m_nEffectSlots[0] = CLayerEffectChain::eReverb * 128;
    channel.SetEffectOrderingChanged();
    Counted taking;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reverb->HasMemory() && std::chrono::steady_clock::now() < until)
        taking.Add(CountDuring([&] { ASSERT_TRUE(output->render(512)); }));
    SetRealTimeThreadQuery([] { return true; });
    EXPECT_TRUE(reverb->HasMemory()) << "the worker made it";
    EXPECT_EQ(taking.allocations, 0);
    EXPECT_EQ(taking.releases, 0);
    host->stop();
}

// The app's window open (its editor's view built over the app's host), a live program change's
// block with a voice-mode switch and a chord in it, and the blocks while the worker loads and the
// render puts the sound in place: the app's render callback allocates nothing and locks only the
// preset, and the editor finds the switch on the host's board.
TEST(RenderAllocationTest, TheAppsRenderCallbackInAProgramChangesBlocksWithTheEditorOpenAllocatesNothing) {
    if (!MIROVEL_COUNTING) GTEST_SKIP() << "the sanitizers own the allocation functions";
    hosttest::PrepareProcess();
    ASSERT_NO_FATAL_FAILURE(ChurchOrganAtProgram3());
    platform::coremidi::fake::Install();
    auto manual = std::make_unique<AudioOutputManual>();
    AudioOutputManual* output = manual.get();
    InstallAudioOutputBackend(std::move(manual));
    AVAudioSession::sharedInstance().setPreferredIOBufferDuration(0.01, nullptr);
    platform::SetMainScreenBounds(667, 375);
    // Kept for the rest of the process, as the host of the test before: its end would end the
    // engine the units' tests share.
    static IEditorController* controller = MakeEditorController(CAppEditorHost::Factory()).release();
    controller->viewController().view()->setFrame(CGRectMake(0, 0, 667, 375));
    controller->viewController().viewDidLoad();
    DispatchQueue::main().drain();
    auto* app = static_cast<CAppEditorHost*>(controller->audioController());
    ASSERT_NE(app, nullptr);
    AudioIOv2& host = app->audio();
    CChannelInterface* channel = ChannelInterface(host.synthData()->midiChannel);
    // The editor's start started the output; a run of the test again starts it anew.
    if (!host.running()) {
        ASSERT_TRUE(host.start());
    }
    ASSERT_TRUE(channel->IsEditorAttached());
    const std::set<void*> presetLock = PresetLockOf(host.synthData()->synthPreset);
    for (int n = 0; n < 8; ++n) ASSERT_TRUE(output->render(512));
    host.editorNotices().Take([] {}, [](int) {}, [] {});

    CComplexMidiSynthPreset* preset = host.synthData()->synthPreset;
    const uint64_t soundBefore = preset->GetSoundChangeCount();
    AudioIOMidiBuffer& midi = host.midiBuffer();
    midi.addMidiPacket(0xB0, 0, 0, 0);
    midi.addMidiPacket(0xC0, 3, 0, 0);
    midi.addMidiPacket(0xB0, 126, 1, 0);
    midi.addMidiPacket(0xB0, 127, 0, 0);
    midi.addMidiPacket(0x90, 60, 100, 0);
    Counted total;
    total.Add(CountDuring([&] { ASSERT_TRUE(output->render(512)); }));
    for (int n = 0; n < 20000 && preset->GetSoundChangeCount() == soundBefore; ++n) {
        total.Add(CountDuring([&] { ASSERT_TRUE(output->render(512)); }));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_NE(preset->GetSoundChangeCount(), soundBefore) << "the program never loaded";
    ASSERT_TRUE(CEngineInterface::Instance()->GetWorkerThread()->GetMessageQueue()->WaitForWrittenMessages());
    for (int n = 0; n < 4; ++n) total.Add(CountDuring([&] { ASSERT_TRUE(output->render(512)); }));
    midi.addMidiPacket(0x80, 60, 0, 0);
    total.Add(CountDuring([&] { ASSERT_TRUE(output->render(512)); }));
    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.releases, 0);
    for (void* lock : total.locks) EXPECT_EQ(presetLock.count(lock), 1u) << "another lock was taken";
    std::set<int> shown;
    host.editorNotices().Take([] {}, [&shown](int index) { shown.insert(index); }, [] {});
    EXPECT_EQ(shown.count(ParameterIndex::kVoiceMode), 1u);
    host.stop();
    DispatchQueue::main().clear();
    platform::SetMainScreenBounds(0, 0);
}

}  // namespace
