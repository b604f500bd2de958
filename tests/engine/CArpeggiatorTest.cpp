// The arpeggiator's note orders per mode, lock to beat, the off pass-through and its table bounds.
#include "engine/CArpeggiator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/MidiPacket.h"
#include "foundation/CModulateableParameter.h"
#include "tests/engine/VoiceTestFixture.h"

namespace {

MidiPacket Key(bool on, int note, uint32_t offset) {
    MidiPacket p{};
    p.sampleOffset = offset;
    p.status = on ? 0x90 : 0x80;
    p.data1 = static_cast<uint8_t>(note);
    p.data2 = on ? 100 : 0;
    return p;
}

class ArpeggiatorTest : public voicetest::VoiceTest {
protected:
    void Configure(int mode, int octaves, int steps, int rate = 6) {
        m_Chunk.m_nOff = 0;
        m_Chunk.m_nMode = mode << 7;
        m_Chunk.m_nOctaves = octaves << 7;
        m_Chunk.m_nPatternLength = (steps - 1) << 7;
        m_Chunk.m_nRate = rate << 7;
        m_Chunk.m_Gate.m_nValue = 8128;
        m_Chunk.m_VelocityAmount.m_nValue = 16256;
        m_Chunk.m_Swing.m_nValue = 0;
        for (int i = 0; i < 32; ++i) m_Chunk.m_nStepVelocity[i] = 16256;
        Channel().SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
        m_pArp = std::make_unique<CArpeggiator>(44100, &Layer(), &Channel(), &Engine(), &m_Chunk);
        m_pArp->SetBufferSize(64, 512);
    }

    // Runs blocks, the packets in the first; the note-ons (note, offset from the first block).
    std::vector<std::pair<int, int>> Run(std::vector<MidiPacket> first, int blocks) {
        std::vector<std::pair<int, int>> ons;
        for (int b = 0; b < blocks; ++b) {
            int n = 0;
            const std::vector<MidiPacket>& in = b == 0 ? first : m_Empty;
            m_pArp->DoArpeggiator(in.data(), static_cast<int>(in.size()), m_Out, &n, 2048);
            for (int i = 0; i < n; ++i)
                if ((m_Out[i].status & 0xF0) == 0x90 && m_Out[i].data.voice.NoteVelocity > 0)
                    ons.emplace_back(m_Out[i].data.voice.NoteNumber, static_cast<int>(m_Out[i].timeStamp) + 512 * b);
        }
        return ons;
    }

    static std::vector<int> Notes(const std::vector<std::pair<int, int>>& ons, size_t count) {
        std::vector<int> notes;
        for (size_t i = 0; i < ons.size() && i < count; ++i) notes.push_back(ons[i].first);
        return notes;
    }

    SArpeggiatorChunk m_Chunk;
    std::unique_ptr<CArpeggiator> m_pArp;
    SMidiMessage m_Out[2048];
    std::vector<MidiPacket> m_Empty;
};

TEST_F(ArpeggiatorTest, NoteOrdersPerMode) {
    const struct {
        int mode, octaves;
        std::vector<int> keys;
        std::vector<int> expected;
    } cases[] = {
        {3, 2, {64, 60, 67}, {60, 64, 67, 72, 76, 79, 84, 88, 91, 60}},
        {4, 1, {60, 64}, {76, 72, 64, 60, 76}},
        {5, 1, {60, 64}, {60, 64, 72, 76, 72, 64, 60, 64}},
        {6, 1, {60, 64}, {60, 64, 72, 76, 76, 72, 64, 60, 60, 64}},
        {7, 1, {60, 64}, {76, 72, 64, 60, 64, 72, 76, 72}},
        {9, 0, {67, 60, 64}, {67, 60, 64, 67}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Configure(c.mode, c.octaves, 32);
        std::vector<MidiPacket> keys;
        for (int k : c.keys) keys.push_back(Key(true, k, 0));
        const auto ons = Run(keys, 70);
        EXPECT_EQ(Notes(ons, c.expected.size()), c.expected);
    }
    // Mode 3, two octaves, three keys: nine different notes before the first comes back.
    Configure(3, 2, 16);
    const auto ons = Run({Key(true, 60, 0), Key(true, 64, 0), Key(true, 67, 0)}, 70);
    const std::vector<int> nine = Notes(ons, 9);
    EXPECT_EQ(std::set<int>(nine.begin(), nine.end()).size(), 9u);
}

TEST_F(ArpeggiatorTest, LockToBeatStartsAtOnceNearABoundaryElseWaits) {
    RebuildEngine();
    LoadWith("Arp Lock To Beat=yes\n");
    MakeChannel(44100);
    // 1/8 beat at 120 BPM: 2756.25 samples per step; the window is 44100 / 300 = 147 samples.
    Configure(3, 0, 32);
    auto soon = Run({Key(true, 60, 10)}, 2);
    ASSERT_FALSE(soon.empty());
    EXPECT_EQ(soon[0].second, 10);
    Configure(3, 0, 32);
    auto late = Run({Key(true, 60, 500)}, 8);
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late[0].second, 2756);
}

TEST_F(ArpeggiatorTest, ReleasingTheLastKeySilencesAtTheReleaseOffset) {
    Configure(3, 0, 32);
    int n = 0;
    std::vector<MidiPacket> in = {Key(true, 60, 0)};
    m_pArp->DoArpeggiator(in.data(), 1, m_Out, &n, 2048);
    ASSERT_EQ(n, 1);
    in = {Key(false, 60, 100)};
    m_pArp->DoArpeggiator(in.data(), 1, m_Out, &n, 2048);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(m_Out[0].status, 0x80);
    EXPECT_EQ(static_cast<int64_t>(m_Out[0].timeStamp), 100);
    EXPECT_EQ(m_pArp->GetNextStepTime(), -1.0f);
    EXPECT_EQ(m_pArp->GetNumberOfNotes(), 0);
}

TEST_F(ArpeggiatorTest, TablesAndOutputStayInBounds) {
    Configure(3, 0, 32, 99);
    for (int i = 0; i < 32; ++i) m_Chunk.m_nStepLength[i] = 200 << 7;
    m_pArp->ReadParameters();
    EXPECT_EQ(m_pArp->GetRateIndex(), CArpeggiator::kNumberOfRates - 1);
    m_Chunk.m_nRate = -5 << 7;
    m_pArp->ReadParameters();
    EXPECT_EQ(m_pArp->GetRateIndex(), 0);
    // Off: packets pass, and never beyond the room given.
    m_Chunk.m_nOff = 1 << 7;
    std::vector<MidiPacket> many(100, Key(true, 60, 0));
    int n = 0;
    m_pArp->DoArpeggiator(many.data(), 100, m_Out, &n, 10);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(static_cast<int>(m_Out[0].arpeggiatorStep), -1);
    // Running: a chord of 100 keys in mode 1 into a room of 5.
    Configure(1, 0, 32);
    for (int i = 0; i < 32; ++i) m_Chunk.m_nStepLength[i] = 200 << 7;
    std::vector<MidiPacket> chord;
    for (int k = 0; k < 100; ++k) chord.push_back(Key(true, k, 0));
    m_pArp->DoArpeggiator(chord.data(), 100, m_Out, &n, 5);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(m_pArp->GetNumberOfNotes(), 100);
}

}  // namespace
