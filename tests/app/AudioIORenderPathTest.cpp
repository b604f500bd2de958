// The app's render path over a recording channel with a 64-frame sub-block: the carry for calls that are not whole blocks, the packets shifted by it or kept for the next block, calls in pieces, the MIDI lock only tried, and a flood between two calls handed on in order a block's list at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/AudioIORenderPath.h"

namespace {

// A message as status, data 1 and data 2 in one number.
uint32_t Message(uint8_t status, uint8_t data1, uint8_t data2) {
    return static_cast<uint32_t>(status) << 16 | static_cast<uint32_t>(data1) << 8 | data2;
}

// Blocks of whole 64-frame sub-blocks; each rendered frame is the next number, so delivered
// output that runs 0, 1, 2, ... lost and repeated nothing.
struct SRecordingChannel : AudioIOChannel {
    struct SBlock {
        int frames;
        std::vector<uint32_t> offsets;
        // The messages (Message), and whether a turn-off came before them.
        std::vector<uint32_t> messages;
        bool turnedOff = false;
    };
    std::vector<SBlock> blocks;
    float next = 0.0f;
    bool turnOff = false;
    // The block sizes the channel refuses (none by default).
    int refusedAbove = 8192;
    void CalculateBufferSize(int frames, int* block, int* sub) override {
        *sub = 64;
        *block = (frames + 63) / 64 * 64;
    }
    bool SetEngineBufferSize(short block, short) override { return block <= refusedAbove; }
    void TurnOffVoices() override { turnOff = true; }
    bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float*, float*, float* left, float* right,
                                           int frames) override {
        SBlock b{frames, {}, {}, turnOff};
        turnOff = false;
        for (int i = 0; i < count; ++i) {
            const uint32_t offset = packets[i].sampleOffset;  // packed: copied, never referenced
            b.offsets.push_back(offset);
            b.messages.push_back(Message(packets[i].status, packets[i].data1, packets[i].data2));
        }
        blocks.push_back(b);
        for (int i = 0; i < frames; ++i) {
            left[i] = next;
            right[i] = -next;
            next += 1.0f;
        }
        return true;
    }
};

class AudioIORenderPathTest : public ::testing::Test {
protected:
    // One call; the output is appended to what was delivered so far.
    void Call(int frames) {
        std::vector<float> left(frames, -1.0f), right(frames, -1.0f);
        path.render(channel, midi, nullptr, nullptr, left.data(), right.data(), frames);
        delivered.insert(delivered.end(), left.begin(), left.end());
        for (int i = 0; i < frames; ++i) ASSERT_EQ(right[i], -left[i]);
    }
    void ExpectContinuous() {
        for (size_t i = 0; i < delivered.size(); ++i) ASSERT_EQ(delivered[i], static_cast<float>(i)) << "frame " << i;
    }
    SRecordingChannel channel;
    AudioIOMidiBuffer midi;
    AudioIORenderPath path;
    std::vector<float> delivered;
};

TEST_F(AudioIORenderPathTest, CallsOf500FramesCarry12Then24Then36WithEachCallsPacketsShiftedByTheCarry) {
    const int carries[] = {12, 24, 36, 48, 60, 8};
    const int lastFrames[] = {500, 488, 476, 464, 452, 440};
    for (int call = 0; call < 6; ++call) {
        midi.addMidiPacket(0x90, 60, 100, 100);
        const int before = path.carry();
        Call(500);
        ASSERT_EQ(channel.blocks.size(), static_cast<size_t>(call + 1));
        EXPECT_EQ(channel.blocks.back().frames, call == 5 ? 448 : 512);
        EXPECT_EQ(channel.blocks.back().offsets, std::vector<uint32_t>{static_cast<uint32_t>(100 - before)});
        EXPECT_EQ(path.carry(), carries[call]);
        EXPECT_EQ(path.lastSampleFrames(), lastFrames[call]);
    }
    ExpectContinuous();
}

TEST_F(AudioIORenderPathTest, ACallSmallerThanTheCarryRendersNothingAndKeepsItsPacketsForTheNextBlock) {
    Call(500);
    Call(500);
    ASSERT_EQ(path.carry(), 24);
    midi.addMidiPacket(0x90, 61, 100, 9);
    Call(16);
    EXPECT_EQ(channel.blocks.size(), 2u) << "nothing rendered";
    EXPECT_EQ(path.carry(), 8);
    EXPECT_EQ(path.lastSampleFrames(), 488 + 16);
    midi.addMidiPacket(0x80, 61, 0, 30);
    Call(500);
    ASSERT_EQ(channel.blocks.size(), 3u);
    // The kept packet first, at offset 0; the new one shifted by the carry of 8.
    EXPECT_EQ(channel.blocks.back().offsets, (std::vector<uint32_t>{0, 22}));
    ExpectContinuous();
}

TEST_F(AudioIORenderPathTest, WholeBlocksRenderStraightAndAWaitingCarryIsDeliveredBeforeTheNextBlock) {
    Call(512);
    Call(512);
    EXPECT_EQ(path.carry(), 0);
    Call(500);
    ASSERT_EQ(path.carry(), 12);
    // A call of one engine block while a carry waits: the carry comes first, nothing is lost.
    Call(512);
    EXPECT_EQ(path.carry(), 12);
    Call(500);
    EXPECT_EQ(path.carry(), 24);
    ExpectContinuous();
}

TEST_F(AudioIORenderPathTest, CallsLongerThanTheCarryBuffersAreRenderedInPiecesThatFit) {
    midi.addMidiPacket(0x90, 60, 100, 0);
    Call(20000);
    Call(700);
    for (const auto& block : channel.blocks) EXPECT_LE(block.frames, AudioIORenderPath::kCarryCapacity);
    EXPECT_EQ(channel.blocks.front().offsets.size(), 1u);
    EXPECT_EQ(channel.blocks[1].offsets.size(), 0u) << "the packets go with the first piece only";
    ExpectContinuous();
}

TEST_F(AudioIORenderPathTest, WhileTheMidiLockIsHeldTheCallRendersWithoutTheNewPacketsAndTheyWait) {
    midi.addMidiPacket(0x90, 60, 100, 0);
    {
        std::unique_lock<std::mutex> held = midi.holdLock();
        Call(512);
    }
    EXPECT_TRUE(channel.blocks.back().offsets.empty());
    EXPECT_EQ(midi.numberOfWaitingPackets(), 1);
    Call(512);
    EXPECT_EQ(channel.blocks.back().offsets.size(), 1u);
    EXPECT_EQ(midi.numberOfWaitingPackets(), 0);
}

}  // namespace

// Messages handed between two calls, more than a block's list and up to past the room, then the
// calls that follow: every block hands the channel no more than its list, the channel gets what
// it was handed in order, what the room cannot hold lets go of the oldest controller values
// first, then the oldest note-ons, never a note's end (past that, a turn-off before the next
// block), and a block that cannot render keeps what it was handed.
TEST_F(AudioIORenderPathTest, AFloodBetweenTwoCallsReachesTheChannelInOrderAListAtATimeAndNoEndIsLost) {
    const auto on = [](int key) { return Message(0x90, static_cast<uint8_t>(key), 100); };
    const auto off = [](int key) { return Message(0x80, static_cast<uint8_t>(key), 0); };
    const auto values = [](int n) {
        std::vector<uint32_t> list;
        for (int i = 0; i < n; ++i) list.push_back(Message(0xB0, 1, static_cast<uint8_t>(i % 128)));
        return list;
    };
    const auto notes = [&](int n) {
        std::vector<uint32_t> list;
        for (int i = 0; i < n; ++i) {
            list.push_back(on(36 + i % 60));
            list.push_back(off(36 + i % 60));
        }
        return list;
    };
    const auto join = [](std::vector<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> list;
        for (const auto& part : parts) list.insert(list.end(), part.begin(), part.end());
        return list;
    };
    struct SStep {
        std::vector<uint32_t> sent;
        std::vector<int> calls;
        // The channel refuses blocks above this during the step's calls.
        int refusedAbove = 8192;
    };
    struct SCase {
        const char* what;
        std::vector<SStep> steps;
        // Values and note-ons let go alone, notes let go whole (note-on and note-off), ends lost.
        size_t valuesLetGo, noteOnsLetGo, notesLetGo, endsLost;
        bool turnOff;
    };
    const std::vector<int> drain(14, 512);
    const SCase cases[] = {
        {"3,000 controller values between a chord and its note-offs",
         {{join({{on(60), on(64), on(67)}, values(3000), {off(60), off(64), off(67)}}), drain}},
         0,
         0,
         0,
         0,
         false},
        {"4,000 notes struck and ended", {{notes(4000), drain}}, 0, 0, 0, 0, false},
        // Past the room of 16,384: each pass lets go of a block's list more than it needs.
        {"20,000 controller values between a chord and its note-offs",
         {{join({{on(60), on(64), on(67)}, values(20000), {off(60), off(64), off(67)}}), drain}},
         4098,
         0,
         0,
         0,
         false},
        // The values a later one overrides go first: the bend before them, which none overrides,
        // stays.
        {"a bend, then 20,000 values of one controller and a note",
         {{join({{Message(0xE0, 0, 96)}, values(20000), {on(60), off(60)}}), drain}},
         4098,
         0,
         0,
         0,
         false},
        // The oldest notes go whole: each key's first strike, which may find the key held from
        // before, stays with its note-off.
        {"12,000 notes struck and ended", {{notes(12000), drain}}, 0, 0, 4100, 0, false},
        // Nothing but ends left to let go of: the last ones are lost and the next block starts
        // with a turn-off; the note struck after it plays.
        {"17,000 note-offs after a note-on",
         {{join({{on(60)}, std::vector<uint32_t>(17000, off(61))}), drain}, {{on(62)}, {512}}},
         0,
         1,
         0,
         616,
         true},
        // A call smaller than the carry renders nothing and keeps its list while a flood comes.
        {"a flood behind a call that rendered nothing",
         {{{}, {500, 500}}, {{on(60)}, {16}}, {join({values(3000), {off(60)}}), drain}},
         0,
         0,
         0,
         0,
         false},
        {"a note behind a call no block covers", {{{on(60)}, {600}, 512}, {{off(60)}, {512, 512}}}, 0, 0, 0, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        channel = SRecordingChannel{};
        AudioIOMidiBuffer fresh;
        AudioIORenderPath pathOfCase;
        std::vector<uint32_t> sent;
        for (const SStep& step : c.steps) {
            for (const uint32_t m : step.sent) fresh.addMidiPacket(m >> 16, (m >> 8) & 0xFF, m & 0xFF, 0);
            sent.insert(sent.end(), step.sent.begin(), step.sent.end());
            channel.refusedAbove = step.refusedAbove;
            for (const int frames : step.calls) {
                std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
                pathOfCase.render(channel, fresh, nullptr, nullptr, left.data(), right.data(), frames);
            }
        }
        EXPECT_EQ(fresh.numberOfWaitingPackets(), 0);
        std::vector<uint32_t> received;
        int turnOffs = 0;
        for (const auto& block : channel.blocks) {
            EXPECT_LE(block.messages.size(), static_cast<size_t>(AudioIOMidiBuffer::kBlockCapacity));
            received.insert(received.end(), block.messages.begin(), block.messages.end());
            turnOffs += block.turnedOff ? 1 : 0;
        }
        // In order: what arrived is what was sent with some left out.
        size_t at = 0;
        for (const uint32_t m : received) {
            while (at < sent.size() && sent[at] != m) ++at;
            ASSERT_LT(at, sent.size()) << "out of order or never sent";
            ++at;
        }
        const auto count = [](const std::vector<uint32_t>& list, const std::function<bool(uint32_t)>& kind) {
            size_t n = 0;
            for (const uint32_t m : list) n += kind(m) ? 1 : 0;
            return n;
        };
        const auto isValue = [](uint32_t m) { return m >> 16 == 0xB0; };
        const auto isOn = [](uint32_t m) { return m >> 16 == 0x90; };
        const auto isEnd = [](uint32_t m) { return m >> 16 == 0x80; };
        EXPECT_EQ(count(sent, isValue) - count(received, isValue), c.valuesLetGo);
        EXPECT_EQ(count(sent, isOn) - count(received, isOn), c.noteOnsLetGo + c.notesLetGo);
        EXPECT_EQ(count(sent, isEnd) - count(received, isEnd), c.notesLetGo + c.endsLost);
        EXPECT_EQ(turnOffs, c.turnOff ? 1 : 0);
        const auto isOther = [&](uint32_t m) { return !isValue(m) && !isOn(m) && !isEnd(m); };
        EXPECT_EQ(count(received, isOther), count(sent, isOther)) << "a bend or another message let go";
        // The values that went are the oldest.
        std::vector<uint32_t> sentValues, receivedValues;
        for (const uint32_t m : sent)
            if (isValue(m)) sentValues.push_back(m);
        for (const uint32_t m : received)
            if (isValue(m)) receivedValues.push_back(m);
        EXPECT_TRUE(std::equal(receivedValues.rbegin(), receivedValues.rend(), sentValues.rbegin()));
        // Every note-on that came has its note-off behind it, where no turn-off stands for them.
        if (!c.turnOff) {
            bool sounding[128] = {};
            for (const uint32_t m : received)
                if (isOn(m) || isEnd(m)) sounding[(m >> 8) & 0x7F] = isOn(m);
            for (int key = 0; key < 128; ++key) EXPECT_FALSE(sounding[key]) << key;
        }
    }
}
