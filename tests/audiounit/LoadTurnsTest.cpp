// Loads of one channel's sound in turn: a whole preset (a host's restore) and an oscillator's partial preset from its edit button, asked in either order while the other stages or at once beside a render, each land whole and say truly what they did; and the waves they staged are held by exactly the choices that play them at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEnginePresetServices.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CRenderHandOver.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "tests/audiounit/StandInHost.h"
#include "tests/support/TestSupport.h"

namespace loadturns {
namespace {

using hosttest::StandInHost;

int Index(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }
CWaveTableManager& Manager() { return *CEngineInterface::Instance()->GetWaveTables(); }

// Every value of the sound, read under the preset lock.
std::vector<float> Values(StandInHost& host) {
    const CLivePresetInterface& preset = *LivePresetInterface(host.Unit().getPreset());
    const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
    std::vector<float> values;
    for (int i = 0; i < preset.GetNumberOfParameters(); ++i) values.push_back(preset.GetParameterFloatValue(i));
    return values;
}

// Whether the values outside oscillator 1's group (from first, count of them) are the same.
bool SameOutside(const std::vector<float>& a, const std::vector<float>& b, int first, int count) {
    for (size_t i = 0; i < a.size(); ++i) {
        const int index = static_cast<int>(i);
        if ((index < first || index >= first + count) && a[i] != b[i]) return false;
    }
    return true;
}

// Every table's and wavetable's holders' references, under the manager's lock.
std::vector<int> HolderCounts() {
    CWaveTableManager& m = Manager();
    const CLockScope<CWaveTableManager> lock(&m);
    std::vector<int> counts;
    for (int i = 0; i < m.GetNumberOfWavetables(); ++i) counts.push_back(m.GetWavetable(i)->GetHolderReferenceCount());
    for (int i = 0; i < m.GetNumberOfWavesequences(); ++i)
        counts.push_back(m.GetWavesequence(i)->GetHolderReferenceCount());
    return counts;
}

// Oscillator 1's partial preset: a level and single cycle "Analog\Pulse 33".
bool WritePartialPreset(const std::string& path) {
    KWChunkDataParser partial;
    partial.AddInt16("VERS", 61);
    partial.AddInt16("GRPn", 1);
    partial.AddChar("GRP0", "x");
    partial.AddInt16("xo1vl", 3333);
    partial.AddInt16("xo1t1", static_cast<int16_t>(6 * 128));
    partial.AddInt64("xo1w1", 0);
    partial.AddChar("xo1w1name", "Analog\\Pulse 33");
    return fixtures::WriteBytes(path, fixtures::SerializeChunk(partial, "Pulse", MakeFourCC("tvpp")));
}

// The engine's services, with a step run once, on the thread of the first whole preset's parse
// (its first wave resolved) or of the first partial preset's staging.
class CSteppingServices : public CEnginePresetServices {
public:
    CSteppingServices() {
        m_pPrevious = CPresetEngineServices::Get();
        if (auto* engine = dynamic_cast<CEnginePresetServices*>(m_pPrevious)) SetEngine(engine->GetEngine());
        CPresetEngineServices::Register(this);
    }
    ~CSteppingServices() override { CPresetEngineServices::Register(m_pPrevious); }
    void LoadWaveResource(CMidiChannel* channel, int kind, int index) override {
        Step(inWholeParse);
        CEnginePresetServices::LoadWaveResource(channel, kind, index);
    }
    void StageWaveResources(CMidiChannel* channel, const std::function<void()>& stage) override {
        Step(inPartialStaging);
        CEnginePresetServices::StageWaveResources(channel, stage);
    }
    std::function<void()> inWholeParse, inPartialStaging;

private:
    static void Step(std::function<void()>& step) {
        const std::function<void()> once = std::move(step);
        step = nullptr;
        if (once) once();
    }
    CPresetEngineServices* m_pPrevious = nullptr;
};

class LoadTurnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::PrepareProcess();
        m_pHost = std::make_unique<StandInHost>();
        group = Preset().GetChunkInstance("o1");
        ASSERT_NE(group, nullptr);
        first = group->GetFirstParameterIndex(nullptr);
        count = group->GetChunkDefinition()->GetNumberOfParameters();
        ASSERT_TRUE(WritePartialPreset(partial));
        // Two whole sounds apart in every group: the cutoff, oscillator 1's level and the name.
        for (const auto& [name, cutoff, level] : {std::tuple{"First", 0.2f, 0.9f}, std::tuple{"Second", 0.8f, 0.1f}}) {
            {
                const CLockScope<CChannelInterface> lock(Synth());
                Preset().SetParameterNormalizedFloatValue(Index("f1cf"), cutoff, false);
                Preset().SetParameterNormalizedFloatValue(Index("o1vl"), level, false);
                Preset().SetName(name);
            }
            std::vector<unsigned char> chunk;
            ASSERT_TRUE(Synth()->SavePreset(chunk));
            wholes.push_back(chunk);
        }
        // Each sound as a load of it leaves the values, and the first with the partial preset on it.
        for (const std::vector<unsigned char>& whole : wholes) {
            ASSERT_EQ(Restore(whole), 0);
            sounds.push_back(Values(Host()));
        }
        ASSERT_EQ(Restore(wholes[0]), 0);
        ASSERT_EQ(Preset().LoadParameterGroupFile(partial.c_str(), group), 1);
        firstWithPartial = Values(Host());
        ASSERT_FALSE(SameOutside(sounds[0], sounds[1], first, count));
        ASSERT_NE(firstWithPartial, sounds[0]);
    }
    void TearDown() override { m_pHost.reset(); }

    StandInHost& Host() { return *m_pHost; }
    CChannelInterface* Synth() { return Host().Unit().getSynth(); }
    CLivePresetInterface& Preset() { return *LivePresetInterface(Host().Unit().getPreset()); }
    int Restore(const std::vector<unsigned char>& whole) {
        return Synth()->LoadPreset(whole.data(), static_cast<int>(whole.size()));
    }

    testsupport::TempFolder folder;
    const std::string partial = folder.File("Pulse.tvpp");
    std::unique_ptr<StandInHost> m_pHost;
    CChunkInstance* group = nullptr;
    int first = 0, count = 0;
    std::vector<std::vector<unsigned char>> wholes;
    std::vector<std::vector<float>> sounds;
    std::vector<float> firstWithPartial;
};

// The second load is asked on a thread of its own while the first stages (the whole preset's
// parse, the partial preset's staging), and given a while to cut in, which it must not: it lands
// after the first, and each says it loaded. The whole preset first: the partial preset's oscillator
// on the first sound; the partial preset first: the first sound whole.
TEST_F(LoadTurnsTest, AWholeAndAPartialPresetAskedWhileTheOtherStagesEachLandAfterIt) {
    const struct {
        const char* name;
        bool wholeFirst;
    } orders[] = {{"whole preset first", true}, {"partial preset first", false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        ASSERT_EQ(Restore(wholes[1]), 0);
        CSteppingServices services;
        std::atomic<int> wholeResult{-100}, partialResult{-100};
        std::atomic<bool> secondDone{false};
        std::thread second;
        const auto askSecond = [&] {
            second = std::thread([&] {
                if (order.wholeFirst)
                    partialResult = Preset().LoadParameterGroupFile(partial.c_str(), group);
                else
                    wholeResult = Restore(wholes[0]);
                secondDone = true;
            });
            // A chance to cut in, not a measure: what the test holds does not depend on it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (!secondDone.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        };
        (order.wholeFirst ? services.inWholeParse : services.inPartialStaging) = askSecond;
        if (order.wholeFirst)
            wholeResult = Restore(wholes[0]);
        else
            partialResult = Preset().LoadParameterGroupFile(partial.c_str(), group);
        ASSERT_TRUE(second.joinable()) << "the second load was asked";
        second.join();
        EXPECT_EQ(wholeResult.load(), 0);
        EXPECT_EQ(partialResult.load(), 1) << "a partial preset of the group is refused";
        EXPECT_EQ(Values(Host()), order.wholeFirst ? firstWithPartial : sounds[0]);
        EXPECT_STREQ(Preset().GetName(), "First");
    }
}

// A loader restores the two sounds in turn while the edit button loads the partial preset again
// and again and the host renders all along: each restore that says it loaded has its sound in place
// outside the oscillator once it returns, each partial preset loads, and at the end the waves are
// held as after the first sound's load alone.
TEST_F(LoadTurnsTest, RestoresBesidePartialPresetsAndARenderEachLandWhole) {
    ASSERT_EQ(Restore(wholes[0]), 0);
    const std::vector<int> held = HolderCounts();
    std::atomic<bool> loading{true};
    std::atomic<int> partials{0}, refused{0};
    std::thread render([&] {
        while (loading.load()) Host().Call(256);
    });
    std::thread edits([&] {
        while (loading.load()) {
            (Preset().LoadParameterGroupFile(partial.c_str(), group) == 1 ? partials : refused).fetch_add(1);
            std::this_thread::yield();
        }
    });
    int lost = 0, failed = 0;
    for (int load = 0; load < 120; ++load) {
        const size_t which = static_cast<size_t>(load % 2);
        if (Restore(wholes[which]) != 0) {
            ++failed;
            continue;
        }
        if (!SameOutside(Values(Host()), sounds[which], first, count)) ++lost;
    }
    loading = false;
    edits.join();
    render.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(lost, 0) << "restores that said they loaded, with another sound in place";
    EXPECT_EQ(refused.load(), 0);
    EXPECT_GT(partials.load(), 0);
    ASSERT_EQ(Restore(wholes[0]), 0);
    EXPECT_EQ(HolderCounts(), held);
}

// Loads of every kind on threads of their own (restores of the two sounds, the partial preset, the
// defaults) beside a render that plays blocks and stops while they go on: the loads it took it
// applied at its blocks' starts, those after its stop the loaders applied themselves once no block
// came. Each lands once, whichever did it (the sound changes once per load), each says it loaded,
// and none waits on after the render has gone; the waves are held as after the first sound's load
// alone at the end.
TEST_F(LoadTurnsTest, LoadsOnSeveralThreadsBesideARenderThatStopsEachLandOnce) {
    ASSERT_EQ(Restore(wholes[0]), 0);
    const std::vector<int> held = HolderCounts();
    CComplexMidiSynthPreset& live = *Host().Unit().getPreset();
    constexpr int kEach = 24;
    const uint32_t before = live.GetSoundChangeCount();
    std::atomic<bool> rendering{true};
    std::thread render([&] {
        // Until half the loads have landed.
        while (live.GetSoundChangeCount() - before < 2 * kEach) Host().Call(256);
        rendering = false;
    });
    std::atomic<int> failed{0};
    std::vector<std::thread> loaders;
    for (size_t which = 0; which < wholes.size(); ++which)
        loaders.emplace_back([&, which] {
            for (int load = 0; load < kEach; ++load)
                if (Restore(wholes[which]) != 0) failed.fetch_add(1);
        });
    loaders.emplace_back([&] {
        for (int load = 0; load < kEach; ++load)
            if (Preset().LoadParameterGroupFile(partial.c_str(), group) != 1) failed.fetch_add(1);
    });
    loaders.emplace_back([&] {
        for (int load = 0; load < kEach; ++load) Synth()->ResetPresetToParameterDefaults();
    });
    for (std::thread& loader : loaders) loader.join();
    render.join();
    EXPECT_FALSE(rendering.load());
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(live.GetSoundChangeCount() - before, static_cast<uint32_t>(4 * kEach));
    EXPECT_FALSE(live.HandOver().IsHandedOver());
    ASSERT_EQ(Restore(wholes[0]), 0);
    EXPECT_EQ(Values(Host()), sounds[0]);
    EXPECT_EQ(HolderCounts(), held);
}

}  // namespace
}  // namespace loadturns
