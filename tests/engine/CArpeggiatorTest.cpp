// The arpeggiator's note orders per mode, lock to beat, the off pass-through and its table bounds.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/CArpeggiator.h"
#include "engine/CSynthVoice.h"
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

// Switches a record's arpeggiator on: mode, highest octave, pattern length, rate index; half
// gate, full step velocity, no swing.
void Program(SArpeggiatorChunk& c, int mode, int octaves, int steps, int rate) {
    c.m_nOff = 0;
    c.m_nMode = mode << 7;
    c.m_nOctaves = octaves << 7;
    c.m_nPatternLength = (steps - 1) << 7;
    c.m_nRate = rate << 7;
    c.m_Gate.m_nValue = 8128;
    c.m_VelocityAmount.m_nValue = 16256;
    c.m_Swing.m_nValue = 0;
    for (int i = 0; i < 32; ++i) c.m_nStepVelocity[i] = 16256;
}

// One message of a run, its time counted from the start of the first block.
struct Event {
    int status;
    int note;
    int velocity;
    int64_t time;
    bool operator==(const Event& o) const {
        return status == o.status && note == o.note && velocity == o.velocity && time == o.time;
    }
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{0x" << std::hex << e.status << std::dec << ", " << e.note << ", " << e.velocity << ", " << e.time
              << "}";
}

std::vector<Event> NoteOns(const std::vector<Event>& events) {
    std::vector<Event> ons;
    for (const Event& e : events)
        if ((e.status & 0xF0) == 0x90) ons.push_back(e);
    return ons;
}

size_t NoteOnsOf(const std::vector<Event>& events) { return NoteOns(events).size(); }

class ArpeggiatorTest : public voicetest::VoiceTest {
protected:
    void Configure(int mode, int octaves, int steps, int rate = 6) {
        Program(m_Chunk, mode, octaves, steps, rate);
        Channel().SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
        // The record the layer fills before each block.
        Layer().RefreshModuleContext();
        m_pArp = std::make_unique<CArpeggiator>(44100, Layer().GetModuleContext(), &m_Chunk);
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

    // Runs blocks of 512 frames, each with its packets; every message written, in order.
    std::vector<Event> RunAll(const std::map<int, std::vector<MidiPacket>>& schedule, int blocks) {
        std::vector<Event> events;
        for (int b = 0; b < blocks; ++b) {
            const auto found = schedule.find(b);
            const std::vector<MidiPacket>& in = found != schedule.end() ? found->second : m_Empty;
            int n = 0;
            m_pArp->DoArpeggiator(in.data(), static_cast<int>(in.size()), m_Out, &n, 2048);
            for (int i = 0; i < n; ++i)
                events.push_back({m_Out[i].status, m_Out[i].data.voice.NoteNumber, m_Out[i].data.voice.NoteVelocity,
                                  m_Out[i].timeStamp + 512 * b});
        }
        return events;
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

// In a full list a message that ends notes takes the place of the first one that only shapes the
// sound, else of the first note-on: switched off (what it passes) and running (its own note-offs).
TEST_F(ArpeggiatorTest, InAFullListANotesEndTakesThePlaceOfWhatOnlyShapesTheSound) {
    const auto controller = [](int number) {
        MidiPacket p = Key(true, number, 0);
        p.status = 0xB0;
        return p;
    };
    const auto written = [this](int n) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < n; ++i) out.emplace_back(m_Out[i].status, m_Out[i].data.data.data1);
        return out;
    };
    Configure(3, 0, 32);
    m_Chunk.m_nOff = 1 << 7;
    std::vector<MidiPacket> off = {controller(1), Key(true, 60, 0),  controller(2),
                                   controller(3), Key(false, 61, 0), Key(false, 60, 0)};
    int n = 0;
    m_pArp->DoArpeggiator(off.data(), static_cast<int>(off.size()), m_Out, &n, 4);
    EXPECT_EQ(written(n), (std::vector<std::pair<int, int>>{{0x90, 60}, {0xB0, 3}, {0x80, 61}, {0x80, 60}}));
    std::vector<MidiPacket> notes = {Key(true, 60, 0), Key(true, 62, 0), Key(false, 60, 0), Key(true, 64, 0)};
    m_pArp->DoArpeggiator(notes.data(), static_cast<int>(notes.size()), m_Out, &n, 2);
    EXPECT_EQ(written(n), (std::vector<std::pair<int, int>>{{0x90, 62}, {0x80, 60}})) << "a note-on gives way";
    // Running: the key's release behind controllers that fill the list ends the note it plays.
    Configure(3, 0, 32);
    std::vector<MidiPacket> first = {Key(true, 60, 0)};
    m_pArp->DoArpeggiator(first.data(), 1, m_Out, &n, 2048);
    ASSERT_EQ(m_pArp->GetNumberOfPlayingNotes(), 1);
    std::vector<MidiPacket> release = {controller(1), controller(2), controller(3), Key(false, 60, 10)};
    m_pArp->DoArpeggiator(release.data(), static_cast<int>(release.size()), m_Out, &n, 3);
    EXPECT_EQ(written(n), (std::vector<std::pair<int, int>>{{0xB0, 2}, {0xB0, 3}, {0x80, 60}}));
}

TEST_F(ArpeggiatorTest, ChordModesPlayTheHeldKeysOrTheStepsOffsets) {
    // 1/8 beat at 120 BPM: steps of 2756.25 samples, half gate; two steps a pattern, and the
    // octave moves on at each pattern end.
    Configure(1, 1, 2);
    auto events = RunAll({{0, {Key(true, 64, 0), Key(true, 60, 0)}}}, 24);
    EXPECT_EQ(NoteOns(events), (std::vector<Event>{{0x90, 64, 127, 0},
                                                   {0x90, 60, 127, 0},
                                                   {0x90, 64, 127, 2756},
                                                   {0x90, 60, 127, 2756},
                                                   {0x90, 76, 127, 5512},
                                                   {0x90, 72, 127, 5512},
                                                   {0x90, 76, 127, 8268},
                                                   {0x90, 72, 127, 8268},
                                                   {0x90, 64, 127, 11025},
                                                   {0x90, 60, 127, 11025}}));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[2], (Event{0x80, 64, 127, 1378}));
    EXPECT_EQ(events[3], (Event{0x80, 60, 127, 1378}));

    // Step chords from the lowest held key: step 0 has its first offset off and its second at
    // +7, step 1 offsets 0 and +4.
    Configure(2, 1, 2);
    m_Chunk.m_nChordOffset1[0] = 0;
    m_Chunk.m_nChordOffset2[0] = 32 << 7;
    m_Chunk.m_nChordOffset1[1] = 25 << 7;
    m_Chunk.m_nChordOffset3[1] = 29 << 7;
    events = RunAll({{0, {Key(true, 64, 0), Key(true, 60, 0)}}}, 24);
    EXPECT_EQ(NoteOns(events), (std::vector<Event>{{0x90, 67, 127, 0},
                                                   {0x90, 60, 127, 2756},
                                                   {0x90, 64, 127, 2756},
                                                   {0x90, 79, 127, 5512},
                                                   {0x90, 72, 127, 8268},
                                                   {0x90, 76, 127, 8268},
                                                   {0x90, 67, 127, 11025}}));
    // The gate releases exactly the notes the step played.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], (Event{0x80, 67, 127, 1378}));
    EXPECT_EQ(events[2].status, 0x90);
}

TEST_F(ArpeggiatorTest, SequenceAndDownUpRepeatOrders) {
    // Mode 0: one order command a step, nine steps a pattern; the held keys sorted 60 64 67.
    Configure(0, 1, 9);
    const int commands[9] = {0, 8, 9, 3, 6, 5, 7, 2, 1};
    for (int i = 0; i < 9; ++i) m_Chunk.m_nOrderCommand[i] = commands[i] << 7;
    auto ons = Run({Key(true, 67, 0), Key(true, 60, 0), Key(true, 64, 0)}, 70);
    EXPECT_EQ(Notes(ons, 10), (std::vector<int>{60, 64, 72, 79, 76, 67, 67, 67, 64, 60}));
    // Mode 8: down and up, the turning notes twice.
    Configure(8, 1, 32);
    ons = Run({Key(true, 60, 0), Key(true, 64, 0)}, 70);
    EXPECT_EQ(Notes(ons, 10), (std::vector<int>{76, 72, 64, 60, 60, 64, 72, 76, 76, 72}));
}

TEST_F(ArpeggiatorTest, RandomOrderRepeatsWithTheChannelsSeed) {
    auto play = [this](uint32_t seed) {
        Channel().GetRenderContext()->SetRandomSeed(seed);
        Configure(0, 2, 32);
        for (int i = 0; i < 32; ++i) m_Chunk.m_nOrderCommand[i] = 4 << 7;
        return Notes(Run({Key(true, 60, 0), Key(true, 64, 0), Key(true, 67, 0)}, 140), 24);
    };
    const std::vector<int> first = play(7u);
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(play(7u), first);
    EXPECT_NE(play(8u), first);
    // Random octaves stay below the top one (modulo the octave count).
    const std::set<int> possible = {60, 64, 67, 72, 76, 79};
    for (int note : first) EXPECT_EQ(possible.count(note), 1u) << note;
}

TEST_F(ArpeggiatorTest, RatesStepLengthsSwingGateAndVelocity) {
    // The first two note-ons of one key for each rate: 120 BPM, 22050 samples a beat.
    const struct {
        int rate;
        int second;
    } rates[] = {{0, 176400}, {3, 22050}, {10, 33075}, {15, 29400}, {20, 918}, {99, 918}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.rate);
        Configure(3, 0, 32, r.rate);
        const auto ons = Run({Key(true, 60, 0)}, 400);
        ASSERT_GE(ons.size(), 2u);
        EXPECT_EQ(ons[0].second, 0);
        EXPECT_EQ(ons[1].second, r.second);
    }
    // Step lengths in grid units (1/8 beat = 2756.25): 2, 1, then indexes beyond the lane's
    // table (32 units at most, 1 at least).
    Configure(3, 0, 4);
    m_Chunk.m_nStepLength[0] = 1 << 7;
    m_Chunk.m_nStepLength[2] = 200 << 7;
    m_Chunk.m_nStepLength[3] = -5 << 7;
    auto ons = Run({Key(true, 60, 0)}, 200);
    ASSERT_GE(ons.size(), 5u);
    EXPECT_EQ((std::vector<int>{ons[0].second, ons[1].second, ons[2].second, ons[3].second, ons[4].second}),
              (std::vector<int>{0, 5512, 8268, 96468, 99225}));
    // Full swing moves the odd grid positions by three quarters of a unit; a quarter gate.
    Configure(3, 0, 32);
    for (int32_t& length : m_Chunk.m_nStepLength) length = 0;
    m_Chunk.m_Swing.m_nValue = 16256;
    m_Chunk.m_Gate.m_nValue = 4064;
    const auto events = RunAll({{0, {Key(true, 60, 0)}}}, 24);
    EXPECT_EQ(NoteOns(events), (std::vector<Event>{{0x90, 60, 127, 0},
                                                   {0x90, 60, 127, 4823},
                                                   {0x90, 60, 127, 5512},
                                                   {0x90, 60, 127, 10335},
                                                   {0x90, 60, 127, 11025}}));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], (Event{0x80, 60, 127, 1205}));
    // Velocity modes: step velocity at half amount (63) with the played velocity I.
    const int I = Channel().GetVelocity(100);
    const int modes[4][2] = {{0, 63}, {1, I}, {2, (I + 63) / 2}, {3, I * 63 / 127}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m[0]);
        Configure(3, 0, 32);
        m_Chunk.m_VelocityAmount.m_nValue = 8128;
        m_Chunk.m_nVelocityMode = m[0] << 7;
        const auto first = RunAll({{0, {Key(true, 60, 0)}}}, 1);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0].velocity, m[1]);
    }
}

TEST_F(ArpeggiatorTest, ATiedStepSlidesIntoTheNext) {
    Configure(3, 0, 32);
    m_Chunk.m_nTie[0] = 1;
    std::vector<bool> slides;
    for (int b = 0; b < 20; ++b) {
        int n = 0;
        std::vector<MidiPacket> in;
        if (b == 0) in = {Key(true, 60, 0), Key(true, 64, 0)};
        m_pArp->DoArpeggiator(in.data(), static_cast<int>(in.size()), m_Out, &n, 2048);
        for (int i = 0; i < n; ++i)
            if ((m_Out[i].status & 0xF0) == 0x90) slides.push_back(m_Out[i].slide);
    }
    ASSERT_GE(slides.size(), 3u);
    EXPECT_EQ(std::vector<bool>(slides.begin(), slides.begin() + 3), (std::vector<bool>{false, true, false}));
}

TEST_F(ArpeggiatorTest, AKeyJoiningAChordTakesTheOctaveItSoundsIn) {
    // One step a pattern: the chord alternates between octave 0 and 1. A key pressed while
    // the upper chord sounds joins it there and its release releases that note.
    Configure(1, 1, 1);
    const auto events = RunAll({{0, {Key(true, 60, 0)}}, {5, {Key(true, 64, 440)}}, {6, {Key(false, 64, 428)}}}, 12);
    std::vector<Event> fromSecondStep;
    for (const Event& e : events)
        if (e.time >= 2756) fromSecondStep.push_back(e);
    EXPECT_EQ(fromSecondStep, (std::vector<Event>{{0x90, 72, 127, 2756},
                                                  {0x90, 76, 127, 3000},
                                                  {0x80, 76, 0, 3500},
                                                  {0x80, 72, 127, 4134},
                                                  {0x90, 60, 127, 5512}}));
}

TEST_F(ArpeggiatorTest, AFullGateStepsNoteOffSharesTheNextNoteOnsOffset) {
    Configure(3, 0, 32);
    m_Chunk.m_nFullGate[0] = 1;
    const auto events = RunAll({{0, {Key(true, 60, 0), Key(true, 64, 0)}}}, 12);
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(std::vector<Event>(events.begin(), events.begin() + 5), (std::vector<Event>{{0x90, 60, 127, 0},
                                                                                          {0x80, 60, 127, 2756},
                                                                                          {0x90, 64, 127, 2756},
                                                                                          {0x80, 64, 127, 4134},
                                                                                          {0x90, 60, 127, 5512}}));
}

TEST_F(ArpeggiatorTest, StepsKeepTheirLengthAfterHoursOfRunning) {
    // Eight beats a step at 120 BPM: 176400 samples. Past 2^30 samples a float clock holds
    // only multiples of 128, and the steps would drift by up to 64 samples each.
    Configure(3, 0, 32, 0);
    m_pArp->SetBufferSize(1024, 8192);
    int n = 0;
    std::vector<MidiPacket> key = {Key(true, 60, 0)};
    m_pArp->DoArpeggiator(key.data(), 1, m_Out, &n, 2048);
    const int64_t start = int64_t{1} << 30;
    std::vector<int64_t> ons;
    for (int64_t b = 1; b * 8192 < start + 5 * 176400; ++b) {
        m_pArp->DoArpeggiator(nullptr, 0, m_Out, &n, 2048);
        if (b * 8192 < start) continue;
        for (int i = 0; i < n; ++i)
            if ((m_Out[i].status & 0xF0) == 0x90) ons.push_back(b * 8192 + m_Out[i].timeStamp);
    }
    ASSERT_GE(ons.size(), 4u);
    for (size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(ons[i] % 176400, 0) << ons[i];
}

// The arpeggiator inside a channel's layer.
class ArpeggiatorChannelTest : public voicetest::VoiceTest {
protected:
    void Remake(const std::string& settings) {
        RemakeWithSettings(settings, 512, 64);
        Channel().SetMidiMode(0);
    }

    // The layer's messages of one block of the channel's MIDI (no rendering), times counted
    // from the first block.
    std::vector<Event> Block(std::vector<MidiPacket> packets, int block) {
        Channel().ProcessMidiMessages(packets.empty() ? nullptr : packets.data(), static_cast<int>(packets.size()));
        return Messages(block);
    }

    std::vector<Event> Messages(int block) const {
        std::vector<Event> events;
        const SMidiMessage* m = m_pChannel->GetLayer()->GetMessages();
        for (int i = 0; i < m_pChannel->GetLayer()->GetNumberOfMessages(); ++i)
            events.push_back(
                {m[i].status, m[i].data.voice.NoteNumber, m[i].data.voice.NoteVelocity, m[i].timeStamp + 512 * block});
        return events;
    }

    bool Render(std::vector<MidiPacket> packets) {
        std::vector<float> left(512), right(512);
        return Channel().ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                           static_cast<int>(packets.size()), nullptr, nullptr,
                                                           left.data(), right.data(), 512);
    }

    SArpeggiatorChunk& Arp() { return LayerChunk().m_Arpeggiator; }
};

TEST_F(ArpeggiatorChannelTest, SwitchedOffItPassesTheBlockAsItCameWithTheVelocityCurve) {
    Remake("");
    MidiPacket pressure = Key(true, 60, 9);
    pressure.status = 0xA0;
    pressure.data2 = 33;
    MidiPacket controller = Key(true, 1, 12);
    controller.status = 0xB3;
    controller.data2 = 90;
    MidiPacket bend = Key(true, 0, 30);
    bend.status = 0xE0;
    bend.data2 = 70;
    std::vector<MidiPacket> packets = {Key(true, 60, 5),   pressure, controller,
                                       Key(false, 60, 20), bend,     Key(true, 62, 511)};
    Channel().ProcessMidiMessages(packets.data(), static_cast<int>(packets.size()));
    const MidiPacket* in = Channel().GetInternalPacketList();
    const SMidiMessage* out = Layer().GetMessages();
    ASSERT_EQ(Layer().GetNumberOfMessages(), Channel().GetNumberOfInternalPackets());
    ASSERT_EQ(Layer().GetNumberOfMessages(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].status, in[i].status);
        EXPECT_EQ(out[i].data.data.data1, in[i].data1);
        const bool noteOn = (in[i].status & 0xF0) == 0x90;
        EXPECT_EQ(out[i].data.data.data2, noteOn ? Channel().GetVelocity(in[i].data2) : in[i].data2);
        EXPECT_EQ(static_cast<int64_t>(out[i].timeStamp), static_cast<int64_t>(in[i].sampleOffset));
        EXPECT_EQ(static_cast<int>(out[i].arpeggiatorStep), -1);
        EXPECT_FALSE(out[i].slide);
        EXPECT_EQ(static_cast<int>(out[i].layerIndex), 0);
    }
}

TEST_F(ArpeggiatorChannelTest, SwitchingItOffReleasesWhatItPlays) {
    Remake("");
    Program(Arp(), 3, 0, 32, 6);
    Arp().m_Gate.m_nValue = 16256;
    EXPECT_EQ(NoteOnsOf(Block({Key(true, 60, 0)}, 0)), 1u);
    Arp().m_nOff = CArpeggiator::kStateOff;
    MidiPacket controller = Key(true, 7, 100);
    controller.status = 0xB0;
    EXPECT_EQ(Block({controller}, 1), (std::vector<Event>{{0x80, 60, 0, 512}, {0xB0, 7, 100, 612}}));
    // On again: it starts afresh, with no key held.
    Arp().m_nOff = 0;
    EXPECT_TRUE(Block({}, 2).empty());
    EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
}

TEST_F(ArpeggiatorChannelTest, ArpeggiatedNotesReachTheVoicesInTimeWithTheHostTempo) {
    Remake("Engine Buffer Size=2\n");
    Record().m_MasterVolume.m_nValue = 16256;
    Program(Arp(), 3, 0, 32, 3);  // a step a beat
    Channel().SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
    ASSERT_TRUE(Render({}));
    std::vector<int64_t> times;
    std::vector<int> notes;
    for (int b = 1; b < 230; ++b) {
        ASSERT_TRUE(
            Render(b == 1 ? std::vector<MidiPacket>{Key(true, 67, 0), Key(true, 60, 0)} : std::vector<MidiPacket>{}));
        for (const Event& e : NoteOns(Messages(b - 1))) {
            times.push_back(e.time);
            notes.push_back(e.note);
            // The step's note is the one the last voice given a note plays.
            ASSERT_NE(Layer().GetLastVoice(), nullptr);
            EXPECT_EQ(Layer().GetLastVoice()->GetCurrentNote(), e.note);
        }
        // After the third step the host slows to 60 BPM: the step that is already scheduled
        // keeps its time, the next ones last 44100 samples.
        if (b == 87) Channel().SetTempoBPMSongPositionTimeSignature(60.0f, 2.0f, 4, 4);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 22050, 44100, 66150, 110250}));
    EXPECT_EQ(notes, (std::vector<int>{60, 67, 60, 67, 60}));
    EXPECT_GE(Channel().GetNumberOfVoices(), 1);
}

TEST_F(ArpeggiatorChannelTest, LockToBeatStartsOnTheHostsBeatGrid) {
    // A step a beat at 120 BPM: 22050 samples; the window after a beat is 44100 / 300 = 147.
    const struct {
        const char* settings;
        float songPosition;
        int64_t firstNote;
    } cases[] = {
        {"Arp Lock To Beat=yes\n", 0.5f, 11025},      // half a beat before the next: waits for it
        {"Arp Lock To Beat=yes\n", 1.002f, 0},        // 44 samples after a beat: at once
        {"Arp Lock To Beat=yes\n", 0.998f, 45},       // just before a beat: waits the 45 samples
        {"Arp Lock To Beat=no\n", 0.5f, 0},           // not locked: at once
        {"Arp Lock To Beat=yes\n", 30000.5f, 11025},  // hours into a song: still on the grid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + std::to_string(c.songPosition));
        Remake(c.settings);
        Program(Arp(), 3, 0, 32, 3);
        Channel().SetTempoBPMSongPositionTimeSignature(120.0f, c.songPosition, 4, 4);
        std::vector<Event> ons = NoteOns(Block({Key(true, 60, 0)}, 0));
        for (int b = 1; b < 30 && ons.empty(); ++b) ons = NoteOns(Block({}, b));
        ASSERT_FALSE(ons.empty());
        EXPECT_EQ(ons[0].time, c.firstNote);
    }
}

TEST_F(ArpeggiatorChannelTest, ACrawlingHostTempoHoldsTheStep) {
    // 0.0001 BPM: about 2.6e10 samples a beat, beyond an int; the step waits instead of
    // repeating every sub-block.
    Remake("");
    Program(Arp(), 3, 0, 32, 6);
    Channel().SetTempoBPMSongPositionTimeSignature(0.0001f, 0.0f, 4, 4);
    size_t ons = NoteOnsOf(Block({Key(true, 60, 0)}, 0));
    for (int b = 1; b < 20; ++b) ons += NoteOnsOf(Block({}, b));
    EXPECT_EQ(ons, 1u);
}

TEST_F(ArpeggiatorChannelTest, ATurnOffEmptiesTheArpeggiator) {
    Remake("Engine Buffer Size=2\n");
    Program(Arp(), 3, 0, 32, 6);
    ASSERT_TRUE(Render({Key(true, 60, 0), Key(true, 64, 0)}));
    ASSERT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 2);
    ASSERT_GE(Channel().GetNumberOfVoices(), 1);
    Channel().StopPlayback();
    ASSERT_TRUE(Render({}));
    EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
    ASSERT_GE(Layer().GetNumberOfMessages(), 1);
    EXPECT_EQ(Layer().GetMessages()[0].status & 0xF0, 0x80);
    EXPECT_EQ(static_cast<int64_t>(Layer().GetMessages()[0].timeStamp), 0);
    for (int b = 0; b < 20; ++b) {
        ASSERT_TRUE(Render({}));
        EXPECT_EQ(NoteOnsOf(Messages(0)), 0u);
    }
}

TEST_F(ArpeggiatorChannelTest, AllNotesOffBetweenStepsStopsThePattern) {
    // Eight beats a step (176400 samples) and the shortest gate: the voice ends long before
    // the next step, while the key is still held.
    Remake("Engine Buffer Size=2\n");
    Program(Arp(), 3, 0, 32, 0);
    Arp().m_Gate.m_nValue = 0;
    ASSERT_TRUE(Render({Key(true, 60, 0)}));
    int block = 1;
    for (; block < 300 && Channel().GetNumberOfVoices() > 0; ++block) ASSERT_TRUE(Render({}));
    ASSERT_EQ(Channel().GetNumberOfVoices(), 0);
    MidiPacket allOff = Key(true, 123, 0);
    allOff.status = 0xB0;
    allOff.data2 = 0;
    ASSERT_TRUE(Render({allOff}));
    size_t ons = 0;
    for (++block; block < 400; ++block) {
        ASSERT_TRUE(Render({}));
        ons += NoteOnsOf(Messages(0));
    }
    EXPECT_EQ(Layer().GetArpeggiator()->GetNumberOfNotes(), 0);
    EXPECT_EQ(ons, 0u);
}

TEST_F(ArpeggiatorChannelTest, ALargeBlockAtFactorFourIsOneArpeggiatorBlock) {
    // 8192 frames at factor 4 is 32768 engine frames; 1/8 beat is 11025 engine frames.
    Remake("");
    Channel().SetPlaybackRate(44100, 4);
    ASSERT_EQ(Channel().GetRenderContext()->GetOverSampleFactor(), 4);
    ASSERT_TRUE(Channel().SetEngineBufferSize(8192, 64));
    Channel().SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
    Program(Arp(), 3, 0, 32, 6);
    std::vector<int64_t> times;
    for (int b = 0; b < 2; ++b) {
        const std::vector<MidiPacket> in =
            b == 0 ? std::vector<MidiPacket>{Key(true, 60, 0)} : std::vector<MidiPacket>{};
        for (const Event& e : NoteOns(Block(in, 0))) times.push_back(e.time + 32768 * b);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 11025, 22050, 33075, 44100, 55125}));
}

}  // namespace
