// The panic a host or a keyboard sends after a lost note-off: all notes off (and the mode messages that imply it) ends every note through its release, all sound off ends every sound at once, on a poly, a mono and an arpeggiated sound, with keys still held and under the sustain pedal; the keys held before count as released. A sequencer's stop ends every sound as all notes off does at its frame, and what the block plays after it sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/CArpeggiator.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/MidiPacket.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/VoiceTestFixture.h"

namespace {

using testpackets::Packet;

constexpr int kRate = 44100;
constexpr int kBlock = 256;
constexpr double kSilent = -90.0;  // dBFS
const uint8_t kKeys[] = {60, 64, 67, 72};

class AllNotesOffTest : public voicetest::InstalledDefinitionsTest {
protected:
    // The init patch as a sine with a release of a few hundred milliseconds, mono or poly, the
    // arpeggiator on or off; seeded and started.
    void Start(bool mono, bool arpeggiated, int block = kBlock) {
        m_nBlock = block;
        MakeSineChannel(kRate, block, 0.5f);
        m_pChannel->SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
        SComplexMidiSynthChunk& record = *m_pChannel->GetChunk();
        record.m_Layer.m_nParameter12 = mono ? 128 : 0;
        SArpeggiatorChunk& arp = record.m_Layer.m_Arpeggiator;
        if (arpeggiated) {
            arp.m_nOff = 0;
            arp.m_nMode = 3 << 7;  // up
            arp.m_nPatternLength = 31 << 7;
            arp.m_nRate = 6 << 7;
            arp.m_Gate.m_nValue = 16256;
        } else {
            arp.m_nOff = CArpeggiator::kStateOff;
        }
        m_pChannel->StartPlayback(true, true, true);
        m_pChannel->GetMidiChannel()->UpdateDiscreteChannelParameters();
    }

    // One block with the packets (its frames kept in the taken output); its level in dBFS over
    // both sides.
    double Block(std::vector<MidiPacket> packets) {
        std::vector<float> l(static_cast<size_t>(m_nBlock)), r(static_cast<size_t>(m_nBlock));
        EXPECT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                                  static_cast<int>(packets.size()), nullptr, nullptr,
                                                                  l.data(), r.data(), m_nBlock));
        m_Taken.insert(m_Taken.end(), l.begin(), l.end());
        m_Taken.insert(m_Taken.end(), r.begin(), r.end());
        double squares = 0.0;
        for (int i = 0; i < m_nBlock; ++i)
            squares += static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i];
        const double rms = std::sqrt(squares / (2.0 * m_nBlock));
        return rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
    }

    // Empty blocks for seconds; the loudest block's level.
    double Play(double seconds) {
        double loudest = -999.0;
        for (int b = 0; b < static_cast<int>(seconds * kRate) / m_nBlock; ++b) loudest = std::max(loudest, Block({}));
        return loudest;
    }

    // Empty blocks for seconds; the level in dBFS over all their frames.
    double Level(double seconds) {
        const size_t from = m_Taken.size();
        Play(seconds);
        double squares = 0.0;
        for (size_t i = from; i < m_Taken.size(); ++i) squares += static_cast<double>(m_Taken[i]) * m_Taken[i];
        const double rms = std::sqrt(squares / static_cast<double>(m_Taken.size() - from));
        return rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
    }

    // The frames rendered since the last take.
    std::vector<float> Take() { return std::exchange(m_Taken, {}); }

    CMidiChannel& Midi() { return *m_pChannel->GetMidiChannel(); }

    int m_nBlock = kBlock;
    std::vector<float> m_Taken;
};

TEST_F(AllNotesOffTest, EndsEveryNoteWithKeysStillHeld) {
    const struct {
        const char* name;
        bool mono, arpeggiated;
        uint8_t controller;
        bool pedal;
    } cases[] = {
        {"poly, all notes off", false, false, 123, false},
        {"mono, all notes off", true, false, 123, false},
        {"mono, all notes off, two keys under the pedal", true, false, 123, true},
        {"poly, all notes off, two keys under the pedal", false, false, 123, true},
        {"arpeggiated, all notes off", false, true, 123, false},
        {"mono, the poly switch", true, false, 127, false},
        {"poly, all sound off", false, false, 120, false},
        {"mono, all sound off", true, false, 120, false},
        {"arpeggiated mono, all sound off, under the pedal", true, true, 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.mono, c.arpeggiated);
        std::vector<MidiPacket> keys;
        if (c.pedal) keys.push_back(Packet(0xB0, 64, 127));
        for (uint8_t key : kKeys) keys.push_back(Packet(0x90, key, 100));
        Block(keys);
        if (c.pedal) Block({Packet(0x80, kKeys[1], 0), Packet(0x80, kKeys[3], 0)});  // released under the pedal
        ASSERT_GT(Play(0.5), -40.0) << "the keys sound";
        Block({Packet(0xB0, c.controller, 0, 100)});
        EXPECT_EQ(Midi().GetNumberOfHeldKeys(), 0);
        EXPECT_EQ(Midi().GetNumberOfSustainedKeys(), 0);
        EXPECT_EQ(Midi().GetSustainPedal(), c.pedal) << "the pedal's own state stays";
        EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
        if (c.controller == 120) {
            EXPECT_LT(Block({}), kSilent) << "at once";
        }
        Play(2.0);
        EXPECT_LT(Block({}), kSilent) << "2 s after the panic";
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
        // The keys held before count as released: their note-offs, and the pedal's release, do
        // nothing.
        std::vector<MidiPacket> offs;
        for (uint8_t key : kKeys) offs.push_back(Packet(0x80, key, 0));
        if (c.pedal) offs.push_back(Packet(0xB0, 64, 0));
        EXPECT_LT(Block(offs), kSilent);
        EXPECT_LT(Play(0.5), kSilent);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
        // And a key played afterwards sounds as before.
        Block({Packet(0x90, 62, 100)});
        EXPECT_GT(Play(0.3), -40.0) << "a key played after the panic";
    }
}

// A stop in the block's MIDI (alone, or a restart: stop and start) ends what sounded before it,
// and the key played after it in the same block sounds 2 s later as the key played alone does, at
// every block length and whether the channel listens to one MIDI channel or folds them all.
TEST_F(AllNotesOffTest, AKeyAfterAStopInItsBlockSoundsAsTheKeyAlone) {
    constexpr uint8_t kLater = 62;
    for (const int block : {512, 256, 64}) {
        for (const int mode : {0, 16}) {
            for (const bool restart : {false, true}) {
                SCOPED_TRACE(testing::Message() << block << "-frame blocks, MIDI mode " << mode
                                                << (restart ? ", stop and start" : ", stop"));
                const uint32_t stop = static_cast<uint32_t>(block / 4), key = static_cast<uint32_t>(block / 2);
                Start(false, false, block);
                Midi().SetMidiMode(mode);
                Block({Packet(0x90, kLater, 100, key)});
                const double alone = Level(2.0);
                ASSERT_GT(alone, -40.0) << "the key alone sounds";

                Start(false, false, block);
                Midi().SetMidiMode(mode);
                std::vector<MidiPacket> held;
                for (uint8_t k : kKeys) held.push_back(Packet(0x90, k, 100));
                Block(held);
                ASSERT_GT(Play(0.3), -40.0) << "the keys before the stop sound";
                std::vector<MidiPacket> packets = {Packet(0xFC, 0, 0, stop)};
                if (restart) packets.push_back(Packet(0xFA, 0, 0, stop));
                packets.push_back(Packet(0x90, kLater, 100, key));
                Block(packets);
                EXPECT_EQ(Midi().GetNumberOfHeldKeys(), 1) << "the keys before the stop count as released";
                EXPECT_NEAR(Level(2.0), alone, 0.5) << "dB";
                EXPECT_EQ(Channel().GetNumberOfVoices(), 1);
            }
        }
    }
}

// The sounds an ender ends in the tests that hold it to an all-notes-off's frames.
struct SEndedSound {
    const char* name;
    bool mono, arpeggiated, pedal;
};
const SEndedSound kEndedSounds[] = {
    {"poly", false, false, false},
    {"mono", true, false, false},
    {"arpeggiated", false, true, false},
    {"poly, under the pedal", false, false, true},
    {"mono, under the pedal", true, false, true},
};

// What sounds at a stop (a key pressed earlier in the block too) ends at the stop's frame exactly
// as at an all-notes-off there, on a poly, a mono and an arpeggiated sound, under the pedal too.
TEST_F(AllNotesOffTest, AStopEndsWhatSoundsAtItsFrameAsAllNotesOffThere) {
    constexpr uint32_t kAt = 3 * kBlock / 4;
    for (const SEndedSound& c : kEndedSounds) {
        SCOPED_TRACE(c.name);
        std::vector<float> rendered[2];
        for (const bool stop : {false, true}) {
            Start(c.mono, c.arpeggiated);
            std::vector<MidiPacket> keys;
            if (c.pedal) keys.push_back(Packet(0xB0, 64, 127));
            for (uint8_t key : kKeys) keys.push_back(Packet(0x90, key, 100));
            Block(keys);
            if (c.pedal) Block({Packet(0x80, kKeys[1], 0)});
            Play(0.3);
            Take();
            Block({Packet(0x90, 62, 100, kBlock / 4), stop ? Packet(0xFC, 0, 0, kAt) : Packet(0xB0, 123, 0, kAt)});
            EXPECT_EQ(Midi().GetNumberOfHeldKeys(), 0);
            EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
            Play(2.0);
            EXPECT_LT(Block({}), kSilent) << "2 s after";
            rendered[stop] = Take();
        }
        EXPECT_TRUE(rendered[0] == rendered[1]) << "the stop renders as all notes off at its frame";
    }
}

// A change of the "MIDI Input Channel" setting while keys are held on channels 1, 2 and 16, from
// each kind of value to every other (channels 1, 2 and 16, omni, MPE), on a poly, a mono and an
// arpeggiated sound, under the pedal too: every note ends at the next block's start exactly as at
// an all-notes-off there (the same frames, the later note-offs and the pedal's release doing
// nothing), and keys struck after it play in the new mode: folded into channel 1 in omni, on
// their own channels else, a mono sound's voice for each member channel in MPE and one else.
TEST_F(AllNotesOffTest, AChangeOfTheInputChannelEndsEveryNoteAsAllNotesOffAtTheBlocksStart) {
    const int values[] = {0, 1, 15, 16, 17};
    const std::vector<MidiPacket> keys = {Packet(0x90, 60, 100), Packet(0x91, 64, 100), Packet(0x9F, 67, 100)};
    const std::vector<MidiPacket> offs = {Packet(0x80, 60, 0), Packet(0x81, 64, 0), Packet(0x8F, 67, 0),
                                          Packet(0xB0, 64, 0)};
    for (const SEndedSound& c : kEndedSounds) {
        for (const int from : values) {
            for (const int to : values) {
                if (from == to) continue;
                SCOPED_TRACE(testing::Message() << c.name << ", " << from << " to " << to);
                std::vector<float> rendered[2];
                for (const bool change : {false, true}) {
                    Interface()->SetMidiInputChannel(from);
                    Start(c.mono, c.arpeggiated);
                    if (c.pedal) Block({Packet(0xB0, 64, 127)});
                    Block(keys);
                    if (c.pedal) Block({Packet(0x81, 64, 0)});  // released under the pedal
                    ASSERT_GT(Play(0.3), -40.0) << "the keys sound";
                    Take();
                    if (change) Interface()->SetMidiInputChannel(to);
                    Block(change ? std::vector<MidiPacket>{} : std::vector<MidiPacket>{Packet(0xB0, 123, 0)});
                    EXPECT_EQ(Midi().GetNumberOfHeldKeys(), 0);
                    EXPECT_EQ(Midi().GetNumberOfSustainedKeys(), 0);
                    EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
                    Block(offs);
                    Play(2.0);
                    EXPECT_LT(Block({}), kSilent) << "2 s after";
                    EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
                    rendered[change] = Take();
                }
                EXPECT_TRUE(rendered[0] == rendered[1]) << "the change renders as all notes off at the block's start";
                Block({Packet(0x91, 62, 100), Packet(0x92, 65, 100)});
                const MidiPacket* list = Midi().GetInternalPacketList();
                ASSERT_EQ(Midi().GetNumberOfInternalPackets(), 2);
                EXPECT_EQ(list[0].status, to == 16 ? 0x90 : 0x91);
                EXPECT_EQ(list[1].status, to == 16 ? 0x90 : 0x92);
                if (c.mono && !c.arpeggiated) {
                    EXPECT_EQ(Channel().GetNumberOfVoices(), to == 17 ? 2 : 1) << "the later keys' voices";
                }
                EXPECT_GT(Play(0.3), -40.0) << "the later keys sound";
                Block({Packet(0x81, 62, 0), Packet(0x82, 65, 0)});
                Play(2.0);
                EXPECT_LT(Block({}), kSilent) << "2 s after the later keys' release";
                EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
            }
        }
    }
}

}  // namespace
