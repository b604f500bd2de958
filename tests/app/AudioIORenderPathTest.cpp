// The app's render path over a recording channel with a 64-frame sub-block: the carry for calls that are not whole blocks, the packets shifted by it or kept for the next block, calls in pieces, and the MIDI lock only tried.
#include <gtest/gtest.h>

#include <vector>

#include "app/AudioIORenderPath.h"

namespace {

// Blocks of whole 64-frame sub-blocks; each rendered frame is the next number, so delivered
// output that runs 0, 1, 2, ... lost and repeated nothing.
struct SRecordingChannel : AudioIOChannel {
    struct SBlock {
        int frames;
        std::vector<uint32_t> offsets;
    };
    std::vector<SBlock> blocks;
    float next = 0.0f;
    void CalculateBufferSize(int frames, int* block, int* sub) override {
        *sub = 64;
        *block = (frames + 63) / 64 * 64;
    }
    bool SetEngineBufferSize(short block, short) override { return block <= 8192; }
    bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float*, float*, float* left, float* right,
                                           int frames) override {
        SBlock b{frames, {}};
        for (int i = 0; i < count; ++i) {
            const uint32_t offset = packets[i].sampleOffset;  // packed: copied, never referenced
            b.offsets.push_back(offset);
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
