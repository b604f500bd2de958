// Calls that bring the unit more MIDI than the engine takes in a block: a call after one whose events wait for the next block, a call of far more events than one block's list; every event waits its turn, so every note ends and every note struck sounds; past the room the values a later one overrides go first (a bend before them kept), then notes struck and released within the call, and the last note-on stays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/CChannelInterface.h"
#include "tests/audiounit/StandInHost.h"
#include "tests/support/SpectrumMeasure.h"

namespace crowdedcalls {
namespace {

using hosttest::Decibels;
using hosttest::Midi;
using hosttest::StandInHost;

constexpr double kRate = 44100.0;
constexpr uint32_t kLength = 512;
constexpr int64_t kSecond = static_cast<int64_t>(kRate);

constexpr double kE4 = 329.63;

// A controller of no mapping, its value stepping: what only shapes the sound, in bulk.
hosttest::HostEvent Filler(int64_t time, int n) { return Midi(time, 0xB0, 16, static_cast<uint8_t>(n % 128)); }

// count events spread over the call's frames from start, the last of them the last event.
std::vector<hosttest::HostEvent> Spread(int64_t start, int count, const hosttest::HostEvent& last) {
    std::vector<hosttest::HostEvent> events;
    for (int n = 0; n + 1 < count; ++n) events.push_back(Filler(start + n * (kLength - 1) / count, n));
    events.push_back(last);
    events.back().time = start + kLength - 1;
    events.back().event.MIDI.eventSampleTime = events.back().time;
    return events;
}

struct SFullListCase {
    const char* name;
    // The events of the call before, in its last frames (they wait for the next block) or in its
    // first.
    int waiting;
    bool atTheEnd;
    int count;
};

class FullListAtACallsStartTest : public ::testing::TestWithParam<SFullListCase> {};

// A key struck, a call whose events wait for the next block, then a call of events whose last is
// the key's note-off: the note ends.
TEST_P(FullListAtACallsStartTest, TheNoteOffLastInTheCallEndsTheNote) {
    const SFullListCase c = GetParam();
    StandInHost host;
    ASSERT_EQ(host.Call(kLength, {Midi(0, 0x90, 60, 100)}), noErr);
    ASSERT_EQ(host.Render(kSecond / 2, {kLength}), noErr);
    std::vector<hosttest::HostEvent> first;
    for (int n = 0; n < c.waiting; ++n) first.push_back(Filler(host.sampleTime + (c.atTheEnd ? kLength - 1 : 0), n));
    ASSERT_EQ(host.Call(kLength, first), noErr);
    const int64_t off = host.sampleTime + kLength - 1;
    ASSERT_EQ(host.Call(kLength, Spread(host.sampleTime, c.count, Midi(0, 0x80, 60, 0))), noErr);
    ASSERT_EQ(host.Render(5 * kSecond, {kLength}), noErr);
    EXPECT_GT(Decibels(host, off - kSecond / 4, kSecond / 8), -40.0) << "the key sounded";
    EXPECT_LT(Decibels(host, off + 4 * kSecond, kSecond / 4), -60.0) << "the note sounds on";
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
}

const SFullListCase kFullListCases[] = {
    {"FewWaitThenAFullList", 12, true, 4096},
    {"ManyWaitThenALongList", 2040, true, 4000},
    {"NoneWaitsThenAFullList", 2040, false, 4096},
};

INSTANTIATE_TEST_SUITE_P(Calls, FullListAtACallsStartTest, ::testing::ValuesIn(kFullListCases),
                         [](const ::testing::TestParamInfo<SFullListCase>& info) {
                             return std::string(info.param.name);
                         });

// One call of 10,000 events over keys struck before it: note-offs first, in the middle and last
// end their notes, and the note-ons among them, past any one list's size, sound until their own
// note-offs end them.
TEST(CrowdedCallsTest, OneCallOfTenThousandEventsEndsEveryNoteAndPlaysEveryNoteOn) {
    StandInHost host;
    ASSERT_EQ(host.Call(kLength, {Midi(0, 0x90, 48, 100), Midi(0, 0x90, 52, 100), Midi(0, 0x90, 55, 100)}), noErr);
    ASSERT_EQ(host.Render(kSecond / 2, {kLength}), noErr);
    const int64_t start = host.sampleTime;
    std::vector<hosttest::HostEvent> call;
    for (int n = 0; n < 10000; ++n) call.push_back(Filler(start + n * (kLength - 1) / 10000, n));
    auto place = [&call](int n, uint8_t status, uint8_t key, uint8_t velocity) {
        call[static_cast<size_t>(n)] = Midi(call[static_cast<size_t>(n)].time, status, key, velocity);
    };
    place(0, 0x80, 48, 0);
    place(5000, 0x80, 52, 0);
    place(5001, 0x90, 66, 100);
    place(9998, 0x90, 70, 100);
    place(9999, 0x80, 55, 0);
    ASSERT_EQ(host.Call(kLength, call), noErr);
    ASSERT_EQ(host.Render(4 * kSecond, {kLength}), noErr);
    // Long after the call, what sounds is the two keys it struck (no harmonic of the keys it let go).
    const size_t from = static_cast<size_t>(start + 3 * kSecond), to = static_cast<size_t>(start + 4 * kSecond);
    auto at = [&](double frequency) { return hosttest::MagnitudeAt(host.left, from, to, frequency, kRate); };
    const double fSharp4 = at(369.99), aSharp4 = at(466.16), unplayed = at(277.18);
    EXPECT_GT(fSharp4, 10.0 * unplayed) << "F#4 struck in the middle of the call";
    EXPECT_GT(aSharp4, 10.0 * unplayed) << "A#4 struck at the call's end";
    EXPECT_LT(at(130.81), 0.05 * fSharp4) << "C3 let go first in the call";
    EXPECT_LT(at(164.81), 0.05 * fSharp4) << "E3 let go in the middle of the call";
    EXPECT_LT(at(196.00), 0.05 * fSharp4) << "G3 let go last in the call";
    const int64_t off = host.sampleTime;
    ASSERT_EQ(host.Call(kLength, {Midi(off, 0x80, 66, 0), Midi(off, 0x80, 70, 0)}), noErr);
    ASSERT_EQ(host.Render(5 * kSecond, {kLength}), noErr);
    EXPECT_LT(Decibels(host, off + 4 * kSecond, kSecond / 4), -60.0) << "a note sounds on";
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
}

// A call past the unit's room, almost all of it controller values: those go, the oldest first,
// and the note-on among them sounds while the note-offs end their notes, first and last.
TEST(CrowdedCallsTest, ACallPastTheRoomLetsGoOfControllerValuesAndKeepsTheNotes) {
    StandInHost host;
    ASSERT_EQ(host.Call(kLength, {Midi(0, 0x90, 48, 100), Midi(0, 0x90, 55, 100)}), noErr);
    ASSERT_EQ(host.Render(kSecond / 2, {kLength}), noErr);
    const int64_t start = host.sampleTime;
    const int count = MirovelAUv3AudioUnit::kEventRoom + 4000;
    std::vector<hosttest::HostEvent> call;
    for (int n = 0; n < count; ++n) call.push_back(Filler(start + n * (kLength - 1) / count, n));
    call.front() = Midi(call.front().time, 0x80, 48, 0);
    call[static_cast<size_t>(count / 2)] = Midi(call[static_cast<size_t>(count / 2)].time, 0x90, 66, 100);
    call.back() = Midi(call.back().time, 0x80, 55, 0);
    ASSERT_EQ(host.Call(kLength, call), noErr);
    ASSERT_EQ(host.Render(2 * kSecond, {kLength}), noErr);
    const size_t from = static_cast<size_t>(start + kSecond), to = static_cast<size_t>(start + 2 * kSecond);
    auto at = [&](double frequency) { return hosttest::MagnitudeAt(host.left, from, to, frequency, kRate); };
    EXPECT_GT(at(369.99), 10.0 * at(277.18)) << "F#4 struck in the middle of the call";
    EXPECT_LT(at(196.00), 0.05 * at(369.99)) << "G3 let go last in the call";
    const int64_t off = host.sampleTime;
    ASSERT_EQ(host.Call(kLength, {Midi(off, 0x80, 66, 0)}), noErr);
    ASSERT_EQ(host.Render(5 * kSecond, {kLength}), noErr);
    EXPECT_LT(Decibels(host, off + 4 * kSecond, kSecond / 4), -60.0) << "a note sounds on";
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
}

// The pitch of the strongest component between 300 and 700 Hz over a second of the output from a
// frame.
double PitchAt(const StandInHost& host, int64_t from) {
    const size_t at = static_cast<size_t>(from), n = static_cast<size_t>(kSecond);
    const double coarse = hosttest::PeakFrequency(host.left, at, at + n, 300.0, 700.0, kRate);
    return testsupport::MeasurePitch(host.left.data() + at, n, coarse, kRate);
}

// One call past the room: a bend at its start, then 16,384 values of one controller, then E4. The
// values a later one overrides go (six and a block's list more), the bend that nothing overrides stays: E4 plays at
// the bend, as it does after the bend alone, struck where the flood's E4 reaches the channel (the
// block that serves the list's last place), and ends at its note-off.
TEST(CrowdedCallsTest, ABendBeforeAFloodOfOneControllersValuesBendsTheNoteBehindThem) {
    constexpr int kValues = 16384;
    const int64_t start = kSecond / 2 / kLength * kLength;
    const int64_t served =
        start + (MirovelAUv3AudioUnit::kEventRoom - 4 - 1) / CChannelInterface::kPacketListCapacity * kLength;
    double pitch[2] = {};
    for (const bool flood : {false, true}) {
        SCOPED_TRACE(flood ? "the flood" : "the bend alone");
        StandInHost host;
        ASSERT_EQ(host.Render(start, {kLength}), noErr);
        std::vector<hosttest::HostEvent> call = {Midi(start, 0xE0, 0, 0x60)};
        if (flood) {
            for (int n = 0; n < kValues; ++n) call.push_back(Filler(start + n * (kLength - 1) / kValues, n));
            call.push_back(Midi(start + kLength - 1, 0x90, 64, 100));
        }
        ASSERT_EQ(host.Call(kLength, call), noErr);
        ASSERT_EQ(host.Render(served - host.sampleTime, {kLength}), noErr);
        ASSERT_EQ(host.Call(kLength, flood ? std::vector<hosttest::HostEvent>{}
                                           : std::vector<hosttest::HostEvent>{Midi(served, 0x90, 64, 100)}),
                  noErr);
        const SLetGoTally gone = host.Unit().takeLetGone();
        // Six for the room and a block's list more of them.
        EXPECT_EQ(gone.overridden, flood ? 6u + CChannelInterface::kPacketListCapacity : 0u);
        EXPECT_EQ(gone.shaping + gone.endedNotes + gone.noteOns + gone.ends + gone.others, 0u);
        ASSERT_EQ(host.Render(2 * kSecond, {kLength}), noErr);
        pitch[flood ? 1 : 0] = PitchAt(host, served + kSecond / 2);
        const int64_t off = host.sampleTime;
        ASSERT_EQ(host.Call(kLength, {Midi(off, 0x80, 64, 0)}), noErr);
        ASSERT_EQ(host.Render(5 * kSecond, {kLength}), noErr);
        EXPECT_LT(Decibels(host, off + 4 * kSecond, kSecond / 4), -60.0) << "the note sounds on";
        EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
    }
    EXPECT_GT(pitch[0], kE4 * 1.03) << "the bend raises E4";
    EXPECT_NEAR(1200.0 * std::log2(pitch[1] / pitch[0]), 0.0, 1.0) << pitch[1] << " Hz, bent " << pitch[0];
}

// One call of 33,000 notes struck and released, then E4: the oldest notes go whole (note-on and
// note-off), no note-off goes alone, and E4, the newest note-on, sounds and ends at its note-off.
TEST(CrowdedCallsTest, AFloodOfNotesStruckAndReleasedPlaysTheLastNoteOnBehindThem) {
    constexpr int kNotes = 33000;
    StandInHost host;
    ASSERT_EQ(host.Render(kSecond / 2, {kLength}), noErr);
    const int64_t start = host.sampleTime;
    std::vector<hosttest::HostEvent> call;
    for (int n = 0; n < kNotes; ++n) {
        const int64_t at = start + n * (kLength - 1) / kNotes;
        const uint8_t key = static_cast<uint8_t>(36 + n % 24);
        call.push_back(Midi(at, 0x90, key, 100));
        call.push_back(Midi(at, 0x80, key, 0));
    }
    call.push_back(Midi(start + kLength - 1, 0x90, 64, 100));
    ASSERT_EQ(host.Call(kLength, call), noErr);
    const SLetGoTally gone = host.Unit().takeLetGone();
    EXPECT_GT(gone.endedNotes, 0u);
    EXPECT_EQ(gone.noteOns + gone.ends + gone.others, 0u) << "a note-on alone or an end";
    ASSERT_EQ(host.Render(3 * kSecond, {kLength}), noErr);
    const size_t from = static_cast<size_t>(start + 2 * kSecond), to = static_cast<size_t>(start + 3 * kSecond);
    EXPECT_GT(Decibels(host, start + 2 * kSecond, kSecond / 4), -40.0) << "E4 sounds";
    EXPECT_GT(hosttest::MagnitudeAt(host.left, from, to, kE4, kRate),
              10.0 * hosttest::MagnitudeAt(host.left, from, to, 277.18, kRate));
    const int64_t off = host.sampleTime;
    ASSERT_EQ(host.Call(kLength, {Midi(off, 0x80, 64, 0)}), noErr);
    ASSERT_EQ(host.Render(5 * kSecond, {kLength}), noErr);
    EXPECT_LT(Decibels(host, off + 4 * kSecond, kSecond / 4), -60.0) << "a note sounds on";
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
}

}  // namespace
}  // namespace crowdedcalls
