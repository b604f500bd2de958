// The engine's global MIDI mappings: loading the keys, merging, removal, saving, the export text, MIDI learn and the worker's save.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CSettings.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/CWorkerJobHandlers.h"
#include "foundation/EngineStructures.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/PresetChannelFixture.h"

namespace {

using Entry = std::tuple<int, int, int>;  // parameter, controller, channel

// The tests follow a mapping through its stations: numbered keys in the settings, the engine's
// table, the keys written back, and the configuration file. MIDI learn is a second way into the
// table, and its save travels through the worker's queue. The engine's table holds one controller
// for each pair of parameter and channel, whereas a preset can hold several controllers for the
// same parameter.
class GlobalMidiMappingsTest : public presetchannel::PresetChannelTest {
protected:
    void SetUp() override {
        PresetChannelTest::SetUp();
        m_nVolume = Index("mvlm");
        m_nTranspose = Index("mtun");
    }

    // An entry puts the parameter first, while GetGlobalMidiMapping returns the controller first.
    // The vector keeps the table's order, which the tests compare too.
    std::vector<Entry> Table() const {
        std::vector<Entry> out;
        for (int i = 0; i < m_pEngine->GetNumberOfGlobalMidiMappings(); ++i) {
            int16_t controller = 0, parameter = 0, channel = 0;
            EXPECT_TRUE(m_pEngine->GetGlobalMidiMapping(i, &controller, &parameter, &channel));
            out.emplace_back(parameter, controller, channel);
        }
        return out;
    }

    int m_nVolume = -1;
    int m_nTranspose = -1;
};

// In the expected entries the first number is a placeholder, 0 for volume and 1 for transpose,
// because the real numbers are known only after the lookup in SetUp.
TEST_F(GlobalMidiMappingsTest, LoadReadsKeysUpToTheFirstGapAndMergesEqualBindings) {
    const struct {
        const char* name;
        std::string keys;
        std::vector<Entry> expected;  // with V = volume, T = transpose
    } cases[] = {
        {"a gap stops the reading",
         "Global Midi Mapping 00=mvlm,74,1\r\nGlobal Midi Mapping 02=mtun,75,1\r\n",
         {{0, 74, 1}}},
        {"controller 0 and an unknown name are skipped, later keys still read",
         "Global Midi Mapping 00=mvlm,0,1\r\nGlobal Midi Mapping 01=nosuch,7,1\r\n"
         "Global Midi Mapping 02=mtun,75,2\r\n",
         {{1, 75, 2}}},
        {"equal parameter and channel merge, the later controller wins",
         "Global Midi Mapping 00=mvlm,74,1\r\nGlobal Midi Mapping 01=mvlm,75,1\r\n",
         {{0, 75, 1}}},
        {"the same parameter on two channels stays twice",
         "Global Midi Mapping 00=mvlm,74,1\r\nGlobal Midi Mapping 01=mvlm,74,2\r\n",
         {{0, 74, 1}, {0, 74, 2}}},
        {"a missing channel reads as 0", "Global Midi Mapping 00=mtun,9\r\n", {{1, 9, 0}}},
        {"a key with one item ends the reading",
         "Global Midi Mapping 00=mvlm\r\nGlobal Midi Mapping 01=mtun,9,1\r\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildEngine();
        LoadWith(c.keys);
        std::vector<Entry> expected;
        for (const Entry& e : c.expected)
            expected.emplace_back(std::get<0>(e) == 0 ? m_nVolume : m_nTranspose, std::get<1>(e), std::get<2>(e));
        // The return value counts the entries after merging: two keys for the same parameter and
        // channel give 1.
        EXPECT_EQ(Engine().LoadGlobalMidiMappings(), static_cast<int>(expected.size()));
        EXPECT_EQ(Table(), expected);
    }
}

TEST_F(GlobalMidiMappingsTest, AddMergesUntilTheTableIsFullAndRemoveTakesTheFirstMatch) {
    CMidiSynthEngine& e = Engine();
    e.AddGlobalMidiMapping(m_nVolume, 74, 1);
    e.AddGlobalMidiMapping(m_nVolume, 75, 2);
    e.AddGlobalMidiMapping(m_nTranspose, 76, 1);
    // Same parameter and channel as the first entry, so controller 77 replaces 74 in place and the
    // order stays.
    e.AddGlobalMidiMapping(m_nVolume, 77, 1);
    EXPECT_EQ(Table(), (std::vector<Entry>{{m_nVolume, 77, 1}, {m_nVolume, 75, 2}, {m_nTranspose, 76, 1}}));
    // Removal goes by parameter alone and takes one entry. The volume mapping on channel 2 remains
    // and moves to the front.
    e.RemoveGlobalMidiMapping(m_nVolume);
    EXPECT_EQ(Table(), (std::vector<Entry>{{m_nVolume, 75, 2}, {m_nTranspose, 76, 1}}));
    e.RemoveGlobalMidiMapping(500);
    EXPECT_EQ(e.GetNumberOfGlobalMidiMappings(), 2);

    // Each turn uses a new parameter on channel 3, which no earlier entry has. A repeated pair
    // would merge, the count would not grow and the loop would not advance.
    for (int i = 0; e.GetNumberOfGlobalMidiMappings() < CMidiSynthEngine::kMaxGlobalMidiMappings; ++i)
        e.AddGlobalMidiMapping(10 + i, 20, 3);
    const std::vector<Entry> full = Table();
    e.AddGlobalMidiMapping(m_nVolume, 99, 2);  // an existing binding: still unchanged when full
    e.AddGlobalMidiMapping(600, 99, 2);
    EXPECT_EQ(Table(), full);
    int16_t c = -7;
    // The first index past a full table. The call reports failure, leaves the output as it was and
    // accepts null for values the caller does not want.
    EXPECT_FALSE(e.GetGlobalMidiMapping(CMidiSynthEngine::kMaxGlobalMidiMappings, &c, nullptr, nullptr));
    EXPECT_EQ(c, -7);
}

TEST_F(GlobalMidiMappingsTest, SaveWritesOneKeyPerEntryAndClearLeavesNone) {
    // This key is only in the settings, since LoadGlobalMidiMappings is not called. Saving must
    // still remove it, or it would survive as a leftover beside the newly numbered keys.
    LoadWith("Global Midi Mapping 05=mvlm,1,1\r\n");
    CMidiSynthEngine& e = Engine();
    e.AddGlobalMidiMapping(m_nTranspose, 74, 1);
    e.AddGlobalMidiMapping(m_nVolume, 11, 0);
    e.SaveGlobalMidiMappings();
    CSettings* s = CMidiSynthEngine::GetSettings();
    EXPECT_EQ(s->FindKeyIndex("Global Midi Mapping 05"), -1);
    // Items count from 0 as name, controller and channel, so finding item 2 shows that the key is
    // complete.
    ASSERT_NE(s->GetSetting("Global Midi Mapping 00", 2), nullptr);
    EXPECT_STREQ(s->GetSetting("Global Midi Mapping 00", 0), "mtun");
    EXPECT_STREQ(s->GetSetting("Global Midi Mapping 00", 1), "74");
    EXPECT_STREQ(s->GetSetting("Global Midi Mapping 00", 2), "1");
    EXPECT_STREQ(s->GetSetting("Global Midi Mapping 01", 0), "mvlm");
    EXPECT_EQ(s->FindKeyIndex("Global Midi Mapping 02"), -1);
    // The export text puts a colon after the key and ends each entry with a line feed.
    EXPECT_STREQ(e.GetMidiParamsStr(), "Global Midi Mapping 00:mtun,74,1\nGlobal Midi Mapping 01:mvlm,11,0\n");

    // What was saved loads back into the same table.
    ASSERT_TRUE(e.SaveConfig());
    RebuildEngine();
    Engine().LoadSettings();
    Engine().LoadGlobalMidiMappings();
    EXPECT_EQ(Table(), (std::vector<Entry>{{m_nTranspose, 74, 1}, {m_nVolume, 11, 0}}));

    Engine().ClearGlobalMidiMappings();
    EXPECT_EQ(Engine().GetNumberOfGlobalMidiMappings(), 0);
    EXPECT_STREQ(Engine().GetMidiParamsStr(), "");
    // No SaveGlobalMidiMappings comes between, so clearing must itself have removed the keys from
    // the settings.
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_EQ(testsupport::ReadTextFile(UserConfigPath()).find("Global Midi Mapping"), std::string::npos);
}

TEST_F(GlobalMidiMappingsTest, GlobalLearnBindsInTheEngineAndThePresetAndTheWorkerSaves) {
    LoadWith("Engine Buffer Size=2\r\n");
    MakeChannel(44100);
    ASSERT_TRUE(Channel().SetEngineBufferSize(64, 64));
    CTarvexWorkerThread worker;
    // The channel only posts the save to this queue; the file is written when the worker runs
    // further down.
    Channel().SetWorkerQueue(worker.GetMessageQueue());
    std::vector<float> left(64), right(64);
    // Sends one MIDI message along with a block of 64 frames. Learning happens while that block is
    // processed.
    auto render = [&](uint8_t status, uint8_t d1, uint8_t d2) {
        MidiPacket p = testpackets::Packet(status, d1, d2);
        return Channel().ProcessMidiMessagesAndRenderAudio(&p, 1, nullptr, nullptr, left.data(), right.data(), 64);
    };
    // Learning for the preset binds there only.
    Channel().SetLearningTarget(m_nTranspose, false);
    // Status 0xB0 is a control change, here for controller 21. The low four bits carry the
    // channel, and 0xB3 below is stored as channel 3.
    ASSERT_TRUE(render(0xB0, 21, 5));
    EXPECT_EQ(Engine().GetNumberOfGlobalMidiMappings(), 0);
    int16_t controller = 0, channel = 0, position = 0;
    EXPECT_EQ(Channel().GetPreset()->GetControllerMappingForParameter(m_nTranspose, controller, channel, position), 1);
    EXPECT_EQ(controller, 21);
    // Learning globally on MIDI channel 3 binds in both and posts the save.
    Channel().SetLearningTarget(m_nVolume, true);
    ASSERT_TRUE(render(0xB3, 22, 5));
    EXPECT_EQ(Table(), (std::vector<Entry>{{m_nVolume, 22, 3}}));
    EXPECT_EQ(Channel().GetPreset()->GetControllerMappingForParameter(m_nVolume, controller, channel, position), 1);
    EXPECT_EQ(controller, 22);
    EXPECT_EQ(channel, 3);

    // The worker runs the engine's save job: the key reaches the configuration file.
    CMidiSynthEngine::m_pInstance = &Engine();
    CMidiSynthEngine::RegisterJobHandlers();
    // Queued behind the save, so the worker handles the save first and then stops. Run is called
    // on the test's own thread, and its result of 2 matches these two messages.
    worker.GetMessageQueue()->WriteMessage(eUIMessageQuitWorker);
    // An empty sleep function keeps the test from waiting in real time.
    worker.SetSleepFunction([](void*, const timespec&) {}, nullptr);
    EXPECT_EQ(worker.Run(), 2);
    CWorkerJobHandlers::SetEngineHandlers(nullptr);
    CMidiSynthEngine::m_pInstance = nullptr;
    EXPECT_NE(testsupport::ReadTextFile(UserConfigPath()).find("Global Midi Mapping 00=mvlm,22,3"), std::string::npos);
}

// The preset keeps a separate mapping for each controller, even though all of them drive the same
// parameter. The loop makes four more attempts than there are spare records, and exactly those
// four must be refused.
TEST_F(GlobalMidiMappingsTest, LearnOnTheRenderThreadDrawsOnlyOnSpareRecords) {
    CComplexMidiSynthPreset* preset = Channel().GetPreset();
    int learnt = 0;
    // Every new controller takes one spare record; once they are spent, learning refuses.
    for (int controller = 1; controller <= CComplexMidiSynthPreset::kSpareMappings + 4; ++controller)
        learnt += preset->LearnControllerParameterMapping(static_cast<int16_t>(controller),
                                                          static_cast<int16_t>(m_nVolume), 0)
                      ? 1
                      : 0;
    EXPECT_EQ(learnt, CComplexMidiSynthPreset::kSpareMappings);
    EXPECT_EQ(preset->GetNumberOfControllerMappings(), CComplexMidiSynthPreset::kSpareMappings);
    // Reclaiming off the render thread refills the spares.
    preset->ReclaimRetiredMappings();
    // Without the refill this call would be refused like the last four in the loop.
    EXPECT_TRUE(preset->LearnControllerParameterMapping(100, static_cast<int16_t>(m_nVolume), 0));
}

}  // namespace
