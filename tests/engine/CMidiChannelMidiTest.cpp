// The channel's MIDI: sustain, the repeated note-ons of held keys, controller smoothing, automation ramps, list bounds, remote commands, learn, MIDI output and a note from MIDI in to audio out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CWorkerJobHandlers.h"
#include "support/TestPaths.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/VoiceTestFixture.h"

namespace {

using testpackets::Packet;

// The repository's installed parameter definitions, for the scope of a test (which parameters
// ramp, which are discrete).
struct InstalledMetadata {
    InstalledMetadata()
        : loaded(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
                     (testpaths::TestsSourceDir() + "/../resources/OtherResources/ParameterMetadata.xml").c_str(),
                     nullptr) == 1) {}
    ~InstalledMetadata() { CParameterMetadata::GetInstance()->Clear(); }
    InstalledMetadata(const InstalledMetadata&) = delete;
    InstalledMetadata& operator=(const InstalledMetadata&) = delete;
    const bool loaded;
};

class ChannelMidiTest : public voicetest::VoiceTest {
protected:
    // The channel's own class: these tests read its controller, key and learn state.
    CMidiChannel& Channel() { return *MidiChannel(); }

    // A fresh engine with the given configuration and a started channel with 64-frame blocks.
    void Remake(const std::string& settings) { RemakeWithSettings(settings, 64, 64); }

    bool Render(std::vector<MidiPacket> packets, int frames = 64) {
        m_Left.assign(static_cast<size_t>(frames), 0.0f);
        m_Right.assign(static_cast<size_t>(frames), 0.0f);
        return Channel().ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                           static_cast<int>(packets.size()), nullptr, nullptr,
                                                           m_Left.data(), m_Right.data(), frames);
    }

    // The statuses and notes the channel handed to the layer in the last block.
    std::vector<std::pair<int, int>> Internal() const {
        std::vector<std::pair<int, int>> out;
        const MidiPacket* list = m_pChannel->GetInternalPacketList();
        for (int i = 0; i < m_pChannel->GetNumberOfInternalPackets(); ++i)
            out.emplace_back(list[i].status, list[i].data1);
        return out;
    }

    std::vector<float> m_Left, m_Right;
};

using Events = std::vector<std::pair<int, int>>;

TEST_F(ChannelMidiTest, SustainHoldsBackReleasedKeysAndReleasesThemAtPedalUp) {
    struct Case {
        const char* name;
        std::vector<MidiPacket> packets;
        Events expected;
        int held, sustained;
        bool pedal;
    } cases[] = {
        {"released under the pedal",
         {Packet(0xB0, 64, 127), Packet(0x90, 60, 100), Packet(0x80, 60, 0), Packet(0xB0, 64, 0, 40)},
         {{0x90, 60}, {0x80, 60}},
         0,
         0,
         false},
        {"held through the pedal passes its own note-off",
         {Packet(0x90, 60, 100), Packet(0xB0, 64, 127), Packet(0xB0, 64, 0), Packet(0x80, 60, 0)},
         {{0x90, 60}, {0x80, 60}},
         0,
         0,
         false},
        {"second pedal-down is dropped and keeps the sustained keys",
         {Packet(0xB0, 64, 100), Packet(0x90, 60, 100), Packet(0x80, 60, 0), Packet(0xB0, 64, 127)},
         {{0x90, 60}},
         0,
         1,
         true},
        {"velocity-0 note-on is a note-off; two keys released in order",
         {Packet(0xB0, 64, 127), Packet(0x90, 62, 100), Packet(0x90, 64, 100), Packet(0x90, 64, 0), Packet(0x80, 62, 0),
          Packet(0x90, 67, 100), Packet(0xB0, 64, 10)},
         {{0x90, 62}, {0x90, 64}, {0x90, 67}, {0x80, 64}, {0x80, 62}},
         1,
         0,
         false},
        {"pedal-up with the pedal up is dropped",
         {Packet(0xB0, 64, 0), Packet(0x90, 60, 100)},
         {{0x90, 60}},
         1,
         0,
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeChannel(44100);
        Channel().SetMidiMode(0);
        Channel().ProcessMidiMessages(c.packets.data(), static_cast<int>(c.packets.size()));
        EXPECT_EQ(Internal(), c.expected);
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), c.held);
        EXPECT_EQ(Channel().GetNumberOfSustainedKeys(), c.sustained);
        EXPECT_EQ(Channel().GetSustainPedal(), c.pedal);
    }
    // The released key's note-off comes at the pedal-up offset with velocity 0.
    MakeChannel(44100);
    Channel().SetMidiMode(0);
    std::vector<MidiPacket> p = {Packet(0xB0, 64, 127), Packet(0x91, 60, 100, 3), Packet(0x81, 60, 50, 5),
                                 Packet(0xB0, 64, 0, 77)};
    Channel().ProcessMidiMessages(p.data(), 4);
    ASSERT_EQ(Channel().GetNumberOfInternalPackets(), 2);
    const MidiPacket& off = Channel().GetInternalPacketList()[1];
    EXPECT_EQ(off.status, 0x81);
    EXPECT_EQ(off.data2, 0);
    EXPECT_EQ(static_cast<uint32_t>(off.sampleOffset), 77u);
}

TEST_F(ChannelMidiTest, OmniModeFoldsChannelsAndRewritesTheHostList) {
    Channel().SetMidiMode(16);
    std::vector<MidiPacket> p = {Packet(0x95, 60, 100)};
    Channel().ProcessMidiMessages(p.data(), 1);
    EXPECT_EQ(p[0].status, 0x90);
    EXPECT_EQ(Internal(), (Events{{0x90, 60}}));
}

TEST_F(ChannelMidiTest, ControllerSmoothingFollowsTheFilterSize) {
    Remake("MIDI CC Filter Size=9\nEngine Buffer Size=2\n");
    ASSERT_TRUE(Render({}));
    EXPECT_EQ(Channel().GetControllerSmoothingLength(), 68);
    // CC7 from 1.0 down to 64/127 over 68 sub-blocks of 64 frames.
    ASSERT_TRUE(Render({Packet(0xB0, 7, 64)}));
    EXPECT_EQ(Channel().GetControllerSteps(7, 0), 67);
    int blocks = 1;
    while (Channel().GetControllerSteps(7, 0) > 0 && blocks < 200) {
        ASSERT_TRUE(Render({}));
        ++blocks;
    }
    EXPECT_EQ(blocks, 68);
    EXPECT_NEAR(Channel().GetMidiModulationSource(7, 0), 64.0f * 128.0f / 16256.0f, 1e-4f);
    EXPECT_EQ(Channel().GetNumberOfChangedControllers(), 0);
    // Controllers that never smooth act in the sub-block they arrive in.
    ASSERT_TRUE(Render({Packet(0xB0, 121, 100), Packet(0xB0, 1, 127)}));
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(121, 0), 100.0f * 128.0f / 16256.0f);
    EXPECT_EQ(Channel().GetControllerSteps(1, 0), 67);
    // The sustain pedal is the channel's own and never reaches the controller slots.
    ASSERT_TRUE(Render({Packet(0xB0, 64, 127)}));
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(64, 0), 0.0f);
    EXPECT_TRUE(Channel().GetSustainPedal());
}

TEST_F(ChannelMidiTest, PitchBendPressureAndMpe) {
    Remake("MIDI CC Filter Size=0\nEngine Buffer Size=2\nMIDI Input Channel=17\n");
    ASSERT_TRUE(Render({}));
    // Centre, then the lowest bend, which smoothing clamps to -1.
    ASSERT_TRUE(Render({Packet(0xE2, 0, 64)}));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Render({}));
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(128, 2), 0.0f);
    ASSERT_TRUE(Render({Packet(0xE2, 0, 0)}));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Render({}));
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(128, 2), -1.0f);
    // Pressure of member channel 3 adds the master channel's, at most 1.
    ASSERT_TRUE(Render({Packet(0xD0, 64, 0), Packet(0xD3, 100, 0)}));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Render({}));
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(129, 3), 1.0f);
    // A note-on resets the jump flags of its channel: the next change is immediate.
    Channel().GetLayer()->ResetMPEControllersForChannel(4);
    Channel().SetControllerValue(1, false, false, 4, 8000);
    EXPECT_EQ(Channel().GetControllerSteps(1, 4), 1);
    Channel().SetControllerValue(1, false, false, 4, 100);
    EXPECT_GT(Channel().GetControllerSteps(1, 4), 1);
}

TEST_F(ChannelMidiTest, MappedControllersMoveTheirParameters) {
    const InstalledMetadata metadata;
    ASSERT_TRUE(metadata.loaded);
    Remake("MIDI CC Filter Size=9\nEngine Buffer Size=2\n");
    ASSERT_TRUE(Render({}));
    CLivePresetInterface* preset = LivePresetInterface(Channel().GetPreset());
    ASSERT_FALSE(preset->IsParameterDiscrete(0));
    ASSERT_TRUE(preset->IsParameterDiscrete(12));
    preset->AddControllerParameterMapping(20, 0, 0);    // master volume
    preset->AddControllerParameterMapping(21, 12, 0);   // the layer's mono switch
    preset->AddControllerParameterMapping(128, 10, 0);  // pitch bend onto the layer's level
    Record().m_MasterVolume.m_nValue = 0;
    LayerChunk().m_nParameter12 = 0;
    LayerChunk().m_OutputLevel.m_nValue = 8000;
    Channel().SetEditorAttached(true);
    CMessageQueue* out = Channel().GetOutputMessageQueue();
    while (out->ReadNextMessage() != nullptr) {
    }
    // The continuous parameter follows the smoothed controller and is reported.
    ASSERT_TRUE(Render({Packet(0xB0, 20, 127), Packet(0xB0, 21, 127), Packet(0xE0, 0, 0)}));
    EXPECT_GT(Record().m_MasterVolume.m_nValue, 0);
    EXPECT_LT(Record().m_MasterVolume.m_nValue, 16256 / 60);
    bool reported = false;
    while (SMessageQueueSlot* slot = out->ReadNextMessage())
        reported =
            reported || (slot->type == eUIMessageParameterUpdate && slot->payload.parameterUpdate.parameterIndex == 0);
    EXPECT_TRUE(reported);
    // The discrete one steps at once.
    EXPECT_GT(LayerChunk().m_nParameter12, 127);
    EXPECT_EQ(Channel().GetControllerSteps(21, 0), 0);
    for (int i = 1; i < 68; ++i) ASSERT_TRUE(Render({}));
    EXPECT_EQ(Record().m_MasterVolume.m_nValue, 16256);
    // A bend below the centre holds a bound parameter at 0, never below its range.
    EXPECT_EQ(LayerChunk().m_OutputLevel.m_nValue, 0);
}

// A controller's value reaches its bound parameter also where its slot stands at that value
// already: its first value at the slot's rest value (0, the volume's 127, the pan's 64, the bend's
// centre), and the same value again after another hand (the host, the editor) moved the
// parameter. Only a value both the slot and every bound parameter stand at changes nothing.
TEST_F(ChannelMidiTest, AControllersValueReachesItsParameterWhereItsSlotStandsAtItAlready) {
    const InstalledMetadata metadata;
    ASSERT_TRUE(metadata.loaded);
    const struct {
        const char* name;
        MidiPacket packet;
        int16_t controller;
        short value;
        int32_t cell;
    } cases[] = {{"controller 20 at 0", Packet(0xB0, 20, 0), 20, 0, 0},
                 {"the volume at 127", Packet(0xB0, 7, 127), 7, 127 * 128, 16256},
                 {"the pan at 64", Packet(0xB0, 10, 64), 10, 64 * 128, 8192},
                 {"the bend's centre", Packet(0xE0, 0, 64), 128, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Remake("MIDI CC Filter Size=9\nEngine Buffer Size=2\n");
        ASSERT_TRUE(Render({}));
        CLivePresetInterface* preset = LivePresetInterface(Channel().GetPreset());
        preset->AddControllerParameterMapping(c.controller, 0, 0);  // master volume
        for (const char* step : {"the first value", "the value again after the parameter moved"}) {
            preset->SetParameterNormalizedFloatValue(0, 0.3f, false);
            ASSERT_NE(Record().m_MasterVolume.m_nValue, c.cell);
            ASSERT_TRUE(Render({c.packet}));
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(Render({}));
            EXPECT_EQ(Record().m_MasterVolume.m_nValue, c.cell) << step;
        }
        Channel().SetControllerValue(c.controller, false, false, 0, c.value);
        EXPECT_EQ(Channel().GetNumberOfChangedControllers(), 0) << "a value the slot and the parameter stand at";
    }
}

// With no room left in the block's list, a value is set at once: on its slot, and on the
// parameters bound to it.
TEST_F(ChannelMidiTest, AChangedListThatIsFullAppliesAtOnce) {
    const InstalledMetadata metadata;
    ASSERT_TRUE(metadata.loaded);
    Remake("MIDI CC Filter Size=9\nEngine Buffer Size=2\n");
    ASSERT_TRUE(Render({}));
    LivePresetInterface(Channel().GetPreset())->AddControllerParameterMapping(20, 0, 0);  // master volume
    Record().m_MasterVolume.m_nValue = 0;
    for (int c = 0; c < 16; ++c)
        for (int n = 1; n <= 9; ++n) Channel().SetControllerValue(n + 10, false, false, static_cast<short>(c), 5000);
    EXPECT_EQ(Channel().GetNumberOfChangedControllers(), 128);
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(19, 15), 5000.0f / 16256.0f);
    Channel().SetControllerValue(20, false, false, 0, 16256);
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(20, 0), 1.0f);
    EXPECT_EQ(Record().m_MasterVolume.m_nValue, 16256);
}

TEST_F(ChannelMidiTest, AutomationRampsAndRefusesIndexesOutsideTheRecord) {
    // The installed definitions say which parameters ramp.
    const InstalledMetadata metadata;
    ASSERT_TRUE(metadata.loaded);
    Remake("Mouse Filter Size=9\nEngine Buffer Size=2\n");
    ASSERT_TRUE(Render({}));
    CLivePresetInterface* preset = LivePresetInterface(Channel().GetPreset());
    int index = -1;
    for (int i = 1; i < preset->GetNumberOfParameters() && index < 0; ++i)
        if (preset->GetModulateableParameter(i) != nullptr) index = i;
    ASSERT_GE(index, 0);
    CModulateableParameter* parameter = preset->GetModulateableParameter(index);
    parameter->m_nValue = 0;
    Channel().SetParameterValueAutomated(index, 1.0f, false);
    EXPECT_EQ(Channel().GetNumberOfAutomations(), 1);
    EXPECT_EQ(parameter->m_nValue, 0);
    ASSERT_TRUE(Render({}));
    const int32_t after = parameter->m_nValue;
    EXPECT_GT(after, 0);
    EXPECT_LT(after, 16256);
    for (int i = 0; i < Channel().GetAutomationSmoothingLength() + 2; ++i) ASSERT_TRUE(Render({}));
    EXPECT_NEAR(parameter->m_nValue, 16256, 2);
    EXPECT_EQ(Channel().GetNumberOfAutomations(), 0);
    // Already current: set directly without a ramp.
    Channel().SetParameterValueAutomated(index, parameter->m_nValue / 16256.0f, false);
    EXPECT_EQ(Channel().GetNumberOfAutomations(), 0);
    // Where a glide lands is known before it starts, and nothing changes for the asking; a copy
    // of the cells (a save's) takes a glide on its way at its end, and a start over (an export's)
    // lands it there at once.
    parameter->m_nValue = 0;
    const int32_t end = Channel().GetAutomatedValueEnd(index, 0.8f);
    EXPECT_EQ(parameter->m_nValue, 0);
    EXPECT_EQ(end, 13005);  // 0.8 of the full scale, as a value set at once
    Channel().SetParameterValueAutomated(index, 0.8f, false);
    ASSERT_TRUE(Render({}));
    const int32_t midway = parameter->m_nValue;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, end);
    std::vector<int32_t> cells(static_cast<size_t>(preset->GetNumberOfParameters()), -7);
    Channel().CopyGlideEnds(cells.data(), static_cast<int>(cells.size()));
    EXPECT_EQ(cells[static_cast<size_t>(index)], end);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), -7), static_cast<long>(cells.size()) - 1);
    EXPECT_EQ(parameter->m_nValue, midway);
    // Room for the cells below the glide's alone: it is left out.
    cells.assign(cells.size(), -7);
    Channel().CopyGlideEnds(cells.data(), index);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), -7), static_cast<long>(cells.size()));
    Channel().ResetControllers();
    EXPECT_EQ(parameter->m_nValue, end);
    EXPECT_EQ(Channel().GetNumberOfAutomations(), 0);
    Channel().CopyGlideEnds(cells.data(), static_cast<int>(cells.size()));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), -7), static_cast<long>(cells.size()));
    // Outside 0..878 nothing changes and nothing is listed.
    ASSERT_EQ(preset->GetNumberOfParameters(), 879);
    for (int bad : {-1, 879, 100000}) {
        Channel().SetParameterValueAutomated(bad, 0.5f, true);
        EXPECT_EQ(Channel().GetNumberOfAutomations(), 0);
    }
}

// A block's input beyond the internal list waits, in order, for the next block's start, where it
// is served before that block's own (the keyboard's notes among them); the sustained list is
// bounded, and a pedal's release whose note-offs do not fit behind the block's earlier packets
// waits for a block with room for all of them.
TEST_F(ChannelMidiTest, PacketListsStayWithinTheirCapacityAndTheRestWaitsForTheNextBlock) {
    Channel().SetMidiMode(0);
    constexpr int kList = CMidiChannel::kPacketListCapacity;
    // A host list twice the internal list's size.
    std::vector<MidiPacket> p;
    for (int i = 0; i < 2 * kList; ++i)
        p.push_back(Packet(static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i % 128), 100, 7));
    Channel().ProcessMidiMessages(p.data(), static_cast<int>(p.size()));
    EXPECT_EQ(Channel().GetNumberOfInternalPackets(), kList);
    EXPECT_EQ(Channel().GetLayer()->GetNumberOfMessages(), kList);
    EXPECT_EQ(Channel().GetNumberOfHeldKeys(), CMidiChannel::kKeyListCapacity);
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), CMidiChannel::kHeldBackCapacity);
    EXPECT_FALSE(Channel().HoldsBackEvents());
    SMidiMessage key{};
    key.status = 0x90;
    key.data.voice.NoteNumber = 1;
    key.data.voice.NoteVelocity = 1;
    for (int i = 0; i < 8; ++i) Channel().GetInputMessageQueue()->WriteMidiMessage(key);
    Channel().ProcessMidiMessages(nullptr, 0);
    ASSERT_EQ(Channel().GetNumberOfInternalPackets(), kList);
    const MidiPacket* list = Channel().GetInternalPacketList();
    for (const int i : {0, kList - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].status, p[static_cast<size_t>(kList + i)].status);
        EXPECT_EQ(list[i].data1, p[static_cast<size_t>(kList + i)].data1);
        EXPECT_EQ(static_cast<uint32_t>(list[i].sampleOffset), 0u) << "at the block's start";
    }
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), 8) << "the keyboard's notes, behind them";
    Channel().ProcessMidiMessages(nullptr, 0);
    EXPECT_EQ(Internal(), Events(8, {0x90, 1}));
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), 0);

    // Every held key released under the pedal: the sustained list is bounded.
    std::vector<MidiPacket> q = {Packet(0xB0, 64, 127)};
    for (int i = 0; i < kList; ++i)
        q.push_back(Packet(static_cast<uint8_t>(0x80 | (i % 16)), static_cast<uint8_t>(i % 128), 0));
    Channel().ProcessMidiMessages(q.data(), static_cast<int>(q.size()));
    EXPECT_EQ(Channel().GetNumberOfSustainedKeys(), CMidiChannel::kKeyListCapacity);
    EXPECT_EQ(Channel().GetNumberOfInternalPackets(), 0);
    // The release behind a controller: its 2048 note-offs wait for the next block.
    std::vector<MidiPacket> r = {Packet(0xB0, 1, 5), Packet(0xB0, 64, 0)};
    Channel().ProcessMidiMessages(r.data(), 2);
    EXPECT_EQ(Internal(), Events(1, {0xB0, 1}));
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), 1);
    Channel().ProcessMidiMessages(nullptr, 0);
    EXPECT_EQ(Channel().GetNumberOfInternalPackets(), CMidiChannel::kKeyListCapacity);
    EXPECT_EQ(Channel().GetNumberOfSustainedKeys(), 0);
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), 0);
}

// A change of the "MIDI Input Channel" setting while a block's input waits beyond its internal
// list: the next block's start ends what sounds (its all-notes-off first), then serves what
// waited, in its order and in the new mode (folded into channel 1 in omni), so that none of it is
// dropped, and the key that waited plays until its own note-off.
TEST_F(ChannelMidiTest, EventsWaitingAcrossAChangeOfTheInputChannelPlayAfterItInTheNewMode) {
    const std::pair<int, int> changes[] = {{17, 16}, {16, 0}, {0, 16}, {16, 17}, {1, 0}};
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(testing::Message() << "MIDI input channel " << from << " to " << to);
        Remake("Engine Buffer Size=2\nMIDI Input Channel=" + std::to_string(from) + "\n");
        ASSERT_TRUE(Render({Packet(0x91, 60, 100)}));
        std::vector<MidiPacket> flood(CMidiChannel::kPacketListCapacity, Packet(0xB1, 1, 5));
        flood.push_back(Packet(0x91, 64, 100));
        flood.push_back(Packet(0xB1, 7, 90));
        ASSERT_TRUE(Render(flood));
        ASSERT_EQ(Channel().GetNumberOfHeldBackEvents(), 2);
        Interface()->SetMidiInputChannel(to);
        ASSERT_TRUE(Render({Packet(0x91, 67, 100)}));
        const int folded = to == 16 ? 0xB0 : 0xB1;
        const int key = to == 16 ? 0x90 : 0x91;
        EXPECT_EQ(Internal(), (Events{{0xB0, 123}, {key, 64}, {folded, 7}, {key, 67}}));
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 2) << "the key that waited, and the block's own";
        ASSERT_TRUE(Render({Packet(0x81, 60, 0), Packet(0x81, 67, 0)}));
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 1);
        ASSERT_TRUE(Render({Packet(0x81, 64, 0)}));
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 0);
        for (int blocks = 0; Channel().GetNumberOfVoices() > 0 && blocks < 44100 * 5 / 64; ++blocks)
            ASSERT_TRUE(Render({}));
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0) << "voices sounding 5 s after the last release";
    }
}

TEST_F(ChannelMidiTest, TheLayersMessageListKeepsTheTurnOffFirstAndTheExcessWaits) {
    Remake("Engine Buffer Size=2\n");
    ASSERT_TRUE(Render({Packet(0x90, 60, 100), Packet(0x90, 62, 100), Packet(0x90, 64, 100)}));
    ASSERT_EQ(Channel().GetNumberOfVoices(), 3);
    Channel().TurnOffVoices(true);
    // A full internal list behind the turn-off's all-notes-off: 2049 packets for 2048 places.
    std::vector<MidiPacket> p(CMidiChannel::kPacketListCapacity, Packet(0xB0, 1, 5));
    Channel().ProcessMidiMessages(p.data(), static_cast<int>(p.size()));
    ASSERT_EQ(Channel().GetNumberOfInternalPackets(), CMidiChannel::kPacketListCapacity);
    ASSERT_EQ(Channel().GetLayer()->GetNumberOfMessages(), CMidiChannel::kPacketListCapacity);
    const SMidiMessage* m = Channel().GetLayer()->GetMessages();
    EXPECT_EQ(m[0].status, 0xB0);
    EXPECT_EQ(m[0].data.data.data1, 123);
    EXPECT_EQ(static_cast<int64_t>(m[0].timeStamp), 0);
    EXPECT_EQ(m[1].data.data.data1, 1);
    EXPECT_EQ(m[CMidiChannel::kPacketListCapacity - 1].status, 0xB0);
    EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 0) << "the three keys count as released";
    EXPECT_EQ(Channel().GetNumberOfHeldBackEvents(), 1) << "the last controller, for the next block";
}

// Where the unit drops a host's repeats, a note-on for a key the channel holds at that place
// among the messages it serves is dropped; an all-notes-off, a stop, a turn-off, a reset or a
// start before it lets go of the key, and the key pressed after one plays, as a key released is.
// Without, each note-on is handed on.
TEST_F(ChannelMidiTest, ANoteOnForAKeyHeldWhereItIsServedIsDroppedWhereTheHostsRepeatsAre) {
    enum EBetween { kNothing, kTurnOff, kReset, kStart };
    struct Case {
        const char* name;
        bool drops;
        std::vector<MidiPacket> first;
        EBetween between;
        std::vector<MidiPacket> second;
        Events expected;  // what the second block hands the layer
        int held;
    } cases[] = {
        {"struck again", true, {Packet(0x90, 60, 100)}, kNothing, {Packet(0x90, 60, 90)}, {}, 1},
        {"struck again in its block",
         true,
         {},
         kNothing,
         {Packet(0x90, 60, 100), Packet(0x90, 60, 90, 9)},
         {{0x90, 60}},
         1},
        {"released and struck again",
         true,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0x80, 60, 0), Packet(0x90, 60, 90, 9)},
         {{0x80, 60}, {0x90, 60}},
         1},
        {"after all notes off",
         true,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0xB0, 123, 0), Packet(0x90, 60, 90, 9)},
         {{0xB0, 123}, {0x90, 60}},
         1},
        {"before all notes off",
         true,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0x90, 60, 90), Packet(0xB0, 123, 0, 9)},
         {{0xB0, 123}},
         0},
        {"after a stop",
         true,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0xFC, 0, 0), Packet(0x90, 60, 90, 9)},
         {{0xB0, 123}, {0xFC, 0}, {0x90, 60}},
         1},
        {"after a turn-off asked between the blocks",
         true,
         {Packet(0x90, 60, 100)},
         kTurnOff,
         {Packet(0x90, 60, 90)},
         {{0xB0, 123}, {0x90, 60}},
         1},
        {"after a reset", true, {Packet(0x90, 60, 100)}, kReset, {Packet(0x90, 60, 90)}, {{0x90, 60}}, 1},
        {"after a start", true, {Packet(0x90, 60, 100)}, kStart, {Packet(0x90, 60, 90)}, {{0x90, 60}}, 1},
        {"released under the pedal",
         true,
         {Packet(0xB0, 64, 127), Packet(0x90, 60, 100), Packet(0x80, 60, 0)},
         kNothing,
         {Packet(0x90, 60, 90)},
         {{0x90, 60}},
         1},
        {"held on another MIDI channel",
         true,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0x91, 60, 90)},
         {{0x91, 60}},
         2},
        {"struck again where repeats are not dropped",
         false,
         {Packet(0x90, 60, 100)},
         kNothing,
         {Packet(0x90, 60, 90)},
         {{0x90, 60}},
         2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeChannel(44100);
        Channel().SetMidiMode(0);
        Channel().SetDropsRepeatedNoteOns(c.drops);
        Channel().ProcessMidiMessages(c.first.data(), static_cast<int>(c.first.size()));
        if (c.between == kTurnOff) Channel().TurnOffVoices(false);
        if (c.between == kReset) Channel().Reset();
        if (c.between == kStart) Channel().StartPlayback(true, true, true);
        Channel().ProcessMidiMessages(c.second.data(), static_cast<int>(c.second.size()));
        EXPECT_EQ(Internal(), c.expected);
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), c.held);
    }
}

// Three hundred keys held on fifteen MIDI channels (an MPE controller's or several tracks'), then
// one more struck twice and released once where the host's repeats are dropped: the list holds
// every key, the second strike is seen as a repeat, and once every key is up every voice ends. In
// MPE and in a mode that keeps the channels apart.
TEST_F(ChannelMidiTest, AKeyStruckAgainBesideHundredsHeldOnOtherChannelsEndsAtItsOneNoteOff) {
    for (const int mode : {17, 0}) {
        SCOPED_TRACE(testing::Message() << "MIDI input channel " << mode);
        Remake("Engine Buffer Size=2\nMIDI Input Channel=" + std::to_string(mode) + "\n");
        Channel().SetDropsRepeatedNoteOns(true);
        std::vector<MidiPacket> held, released;
        for (int c = 1; c < 16; ++c) {
            for (int key = 40; key < 60; ++key) {
                held.push_back(Packet(static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(key), 100));
                released.push_back(Packet(static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(key), 0));
            }
        }
        ASSERT_TRUE(Render(held));
        ASSERT_TRUE(Render({Packet(0x95, 70, 100)}));
        ASSERT_TRUE(Render({Packet(0x95, 70, 90)}));
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 301);
        ASSERT_TRUE(Render({Packet(0x85, 70, 0)}));
        ASSERT_TRUE(Render(released));
        EXPECT_EQ(Channel().GetNumberOfHeldKeys(), 0);
        for (int blocks = 0; Channel().GetNumberOfVoices() > 0 && blocks < 44100 * 20 / 64; ++blocks)
            ASSERT_TRUE(Render({}));
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0) << "voices sounding 20 s after the last release";
    }
}

TEST_F(ChannelMidiTest, MidiOutputSkipsDataBytesAndKeepsWithinTheRoom) {
    Channel().SetMidiMode(0);
    std::vector<MidiPacket> p = {Packet(0x90, 60, 100, 5), Packet(0x40, 1, 2, 6), Packet(0xB0, 1, 3, 7),
                                 Packet(0x80, 60, 0, 9)};
    Channel().ProcessMidiMessages(p.data(), 4);
    MidiPacket out[4] = {};
    int count = -1;
    EXPECT_TRUE(Channel().SendMidiOutputEvents(&count, out, 4));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0].status, 0x90);
    EXPECT_EQ(static_cast<uint32_t>(out[0].sampleOffset), 5u);
    EXPECT_EQ(out[1].status, 0xB0);
    EXPECT_EQ(out[2].status, 0x80);
    EXPECT_TRUE(Channel().SendMidiOutputEvents(&count, out, 2));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(Channel().SendMidiOutputEvents(&count, nullptr, 4));
    EXPECT_EQ(count, 0);
}

TEST_F(ChannelMidiTest, MidiOutputCountsInTheHostsFrames) {
    // Quality 1 renders at twice the rate; the layer's messages count oversampled frames.
    Remake("Engine Buffer Size=2\nEngine Quality=1\n");
    ASSERT_TRUE(Render({}));
    ASSERT_EQ(Channel().GetOverSampleFactor(), 2);
    ASSERT_TRUE(Render({Packet(0x90, 60, 100, 37), Packet(0x80, 60, 0, 63)}));
    MidiPacket out[4] = {};
    int count = 0;
    ASSERT_TRUE(Channel().SendMidiOutputEvents(&count, out, 4));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(static_cast<uint32_t>(out[0].sampleOffset), 37u);
    EXPECT_EQ(static_cast<uint32_t>(out[1].sampleOffset), 63u);
}

TEST_F(ChannelMidiTest, RemoteCommandsAndLearn) {
    Remake("Engine Buffer Size=2\n");
    ASSERT_TRUE(Render({}));
    CMessageQueue* out = Channel().GetOutputMessageQueue();
    while (out->ReadNextMessage() != nullptr) {
    }
    // Controller 101 value 1 (the default pair of command 0) posts notice 1 and is not applied.
    ASSERT_TRUE(Render({Packet(0xB0, 101, 1)}));
    SMessageQueueSlot* slot = out->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, 1);
    EXPECT_FLOAT_EQ(Channel().GetMidiModulationSource(101, 0), 0.0f);
    EXPECT_EQ(Channel().GetLastControllerNumber(), 101);
    // Learning command 3 takes the next controller as its pair.
    Channel().SetLearningTarget(-2 - 3, false);
    ASSERT_TRUE(Render({Packet(0xB0, 20, 9)}));
    EXPECT_EQ(Channel().GetLearningTarget(), -1);
    EXPECT_EQ(Channel().GetRemoteControllerIndex(3), 20);
    EXPECT_EQ(Channel().GetRemoteControllerValue(3), 9);
    while (out->ReadNextMessage() != nullptr) {
    }
    ASSERT_TRUE(Render({Packet(0xB0, 20, 9)}));
    slot = out->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, 4);
    // A parameter target waits for a controller other than 0.
    CMessageQueue worker;
    Channel().SetWorkerQueue(&worker);
    Channel().SetLearningTarget(5, false);
    ASSERT_TRUE(Render({Packet(0xB0, 0, 3)}));
    EXPECT_EQ(Channel().GetLearningTarget(), 5);
    ASSERT_TRUE(Render({Packet(0xB0, 21, 3)}));
    EXPECT_EQ(Channel().GetLearningTarget(), -1);
    EXPECT_EQ(worker.ReadNextMessage(), nullptr);
    // Learning globally posts the save to the worker instead of writing from the render thread.
    Channel().SetLearningTarget(5, true);
    ASSERT_TRUE(Render({Packet(0xB0, 22, 3)}));
    EXPECT_EQ(Channel().GetLearningTarget(), -1);
    slot = worker.ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageSaveGlobalMidiMappings);
    EXPECT_EQ(worker.ReadNextMessage(), nullptr);
}

TEST_F(ChannelMidiTest, VelocityCurveEnds) {
    // Curve parameter 0: velocity 0 reads the first curve's entry 0; 127 its last step.
    const float* curve = CSynthTables::EnvelopeCurves[0];
    EXPECT_EQ(Channel().GetVelocity(0), static_cast<short>(127.0f * curve[0] + 0.1f));
    const float fv = 255.0f / 256.0f;
    EXPECT_EQ(Channel().GetVelocity(127),
              static_cast<short>(127.0f * (curve[1023] + fv * (curve[1024] - curve[1023])) + 0.1f));
}

TEST_F(ChannelMidiTest, ANoteFromMidiInSoundsReleasesAndFreesItsVoice) {
    Remake("Engine Buffer Size=2\n");
    Record().m_MasterVolume.m_nValue = 16256;
    ASSERT_TRUE(Render({}));
    ASSERT_TRUE(Render({Packet(0x90, 60, 110, 10)}));
    EXPECT_EQ(Channel().GetNumberOfVoices(), 1);
    float energy = 0.0f;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Render({}));
        for (float v : m_Left) energy += v * v;
    }
    EXPECT_GT(energy, 0.0f);
    ASSERT_TRUE(Render({Packet(0x80, 60, 0, 3)}));
    int blocks = 0;
    while (Channel().GetNumberOfVoices() > 0 && blocks < 44100 * 20 / 64) {
        ASSERT_TRUE(Render({}));
        ++blocks;
    }
    EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
}

}  // namespace
