// Tempo from MIDI beat clock: 64 kept intervals make one published mean, per source.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/MidiClockTempoEstimator.h"
#include "platform/coremidi/MIDIFakeDevices.h"

namespace fake = platform::coremidi::fake;

namespace {

constexpr uint64_t kMicrosecond = 1000;  // host ticks are nanoseconds

// The published estimate is global while the interval history lives in each SMidiClockState, so a
// fresh state alone does not isolate a test: the estimate is reset before and after each one.
class MidiClockTempoEstimatorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMidiBeatClockTempoEstimate(); }
    void TearDown() override { ResetMidiBeatClockTempoEstimate(); }

    static void Feed(SMidiClockState& state, const std::vector<fake::SPacket>& packets) {
        // The named local keeps the packet bytes alive while the estimator reads them through the
        // cast pointer.
        auto words = fake::MakePacketList(packets);
        MidiClockTempoEstimator(reinterpret_cast<const MIDIPacketList*>(words.data()), state);
    }
    // count clocks, one list each, the first at start.
    static uint64_t Clocks(SMidiClockState& state, int count, uint64_t start, uint64_t intervalMicroseconds) {
        uint64_t time = start;
        for (int i = 0; i < count; ++i, time += intervalMicroseconds * kMicrosecond) Feed(state, {{time, {0xF8}}});
        // The loop has already stepped past the last clock, so one interval is taken back to
        // return that clock's own time. Callers place later packets relative to it.
        return time - intervalMicroseconds * kMicrosecond;
    }
    // MIDI clock runs at 24 per quarter note. The narrowing to float matches the precision of the
    // published value, which the exact comparisons depend on.
    static double TempoOf(double microseconds) { return static_cast<float>(1000000.0 / microseconds / 24.0 * 60.0); }
};

TEST_F(MidiClockTempoEstimatorTest, ASteadyClockPublishesItsTempoAfter65ClocksAndNothingBefore) {
    SMidiClockState state;
    // 64 clocks span only 63 intervals, one short of a mean.
    Clocks(state, 64, 1000000000, 20833);
    EXPECT_EQ(MidiBeatClockTempoEstimate(), 0.0);
    Feed(state, {{1000000000 + 64 * 20833 * kMicrosecond, {0xF8}}});
    EXPECT_DOUBLE_EQ(MidiBeatClockTempoEstimate(), TempoOf(20833));
    EXPECT_NEAR(MidiBeatClockTempoEstimate(), 120.00192, 1e-5);
}

// At 24 clocks a beat, 241 BPM is 2500000 / 241 = 10373.4 microseconds, so 10374 is kept and 10373
// dropped. Clocks with equal times, interval 0, are dropped too.
TEST_F(MidiClockTempoEstimatorTest, IntervalsAreKeptBelow241BpmAndUpTo250Milliseconds) {
    struct SCase {
        uint64_t microseconds;
        double published;
    } cases[] = {
        {10374, 240.98708}, {10373, 0.0}, {250000, 10.0}, {250001, 0.0}, {0, 0.0},
    };
    for (const SCase& c : cases) {
        // Without this, a case expecting 0.0 would read the tempo left by the case before it.
        ResetMidiBeatClockTempoEstimate();
        SMidiClockState state;
        Clocks(state, 65, 1000000000, c.microseconds);
        EXPECT_NEAR(MidiBeatClockTempoEstimate(), c.published, 1e-5) << c.microseconds << " us";
    }
}

TEST_F(MidiClockTempoEstimatorTest, OtherMessagesAndAClockAfterOtherBytesLeaveTheStateAsItWas) {
    SMidiClockState state;
    uint64_t last = Clocks(state, 10, 1000000000, 20833);
    SMidiClockState before = state;
    // The first packet ends in a clock byte but starts with a note-on, so it does not count as a
    // clock; the last packet is empty.
    Feed(state, {{last + 5000000, {0x90, 60, 100, 0xF8}}, {last + 6000000, {0xFE}}, {last + 7000000, {}}});
    MidiClockTempoEstimator(nullptr, state);
    EXPECT_EQ(state.previousClockTime, before.previousClockTime);
    EXPECT_EQ(state.currentClockTime, before.currentClockTime);
    EXPECT_EQ(state.ringIndex, before.ringIndex);
    EXPECT_EQ(std::memcmp(state.ring, before.ring, sizeof(state.ring)), 0);
}

TEST_F(MidiClockTempoEstimatorTest, EachSourceMeasuresItsOwnClockWhenStreamsInterleave) {
    SMidiClockState first, second;
    // With one shared history the intervals would alternate between 7000 and 13833 microseconds
    // and never be 20833.
    uint64_t a = 1000000000, b = a + 7000 * kMicrosecond;
    for (int i = 0; i < 65; ++i) {
        Feed(first, {{a, {0xF8}}});
        Feed(second, {{b, {0xF8}}});
        a += 20833 * kMicrosecond;
        b += 20833 * kMicrosecond;
    }
    EXPECT_DOUBLE_EQ(MidiBeatClockTempoEstimate(), TempoOf(20833));
}

TEST_F(MidiClockTempoEstimatorTest, AClockThatStopsAndStartsAgainKeepsNoValueAcrossThePause) {
    SMidiClockState state;
    uint64_t last = Clocks(state, 30, 1000000000, 20833);
    // 29 intervals, then a pause of two seconds that counts for nothing, then 35 more.
    Clocks(state, 35, last + 2000000 * kMicrosecond, 20833);
    // The 35 clocks after the pause add 34 intervals, making 29 + 34 = 63; the next clock brings
    // the 64th. Intervals from before the pause still count.
    EXPECT_EQ(MidiBeatClockTempoEstimate(), 0.0);
    Feed(state, {{last + 2000000 * kMicrosecond + 35 * 20833 * kMicrosecond, {0xF8}}});
    EXPECT_DOUBLE_EQ(MidiBeatClockTempoEstimate(), TempoOf(20833));
}

}  // namespace
