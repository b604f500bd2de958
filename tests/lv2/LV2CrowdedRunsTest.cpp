// Runs of the instrument that bring more MIDI than the engine takes in a block: a run after one whose events wait for the next block, and a run of 10,000 events; every note ends and every note struck sounds, at short and long blocks; past the room the values a later one overrides go first (a bend before them kept), then notes struck and released within the run, and the last note-on stays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/SpectrumMeasure.h"

namespace lv2crowdedruns {
namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kSecond = static_cast<int64_t>(kRate);

// A controller of no mapping, its value stepping: what only shapes the sound, in bulk.
lv2test::SMidiEvent Filler(int64_t frame, int n) {
    return lv2test::Note(frame, 0xB0, 16, static_cast<uint8_t>(n % 128));
}

double FrequencyOfKey(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Church Organ sustains while a key is held and is silent soon after its release.
struct SInstrument {
    explicit SInstrument(uint32_t length) : block(length) {
        EXPECT_NE(instance.instance(), nullptr);
        EXPECT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "Church Organ"));
    }
    // Renders up to frame end (a whole number of blocks from where it stands).
    void RenderTo(int64_t end, const std::vector<lv2test::SMidiEvent>& midi = {}) {
        instance.Render(end - instance.Frames(), {block}, midi);
    }
    double DecibelsAt(int64_t frame) const {
        return lv2test::RmsDecibels(instance.Left().data() + frame, static_cast<size_t>(kSecond / 4));
    }
    double MagnitudeOfKey(int64_t from, int key) const {
        return testsupport::HannBinMagnitude(instance.Left().data() + from, 4410, FrequencyOfKey(key), kRate);
    }
    uint32_t block;
    lv2test::CInstance instance{lv2test::kInstrumentURI, kRate};
};

class LV2CrowdedRunsTest : public ::testing::TestWithParam<uint32_t> {};

// A key struck, a run whose events fall in its last frames (they wait for the next block), then a
// run of 4,096 events whose last is the key's note-off: the note ends.
TEST_P(LV2CrowdedRunsTest, AFullRunAfterWaitingEventsEndsTheNoteItReleasesLast) {
    SInstrument organ(GetParam());
    const int64_t b = organ.block;
    organ.RenderTo(kSecond / 2 / b * b, {lv2test::Note(0, 0x90, 60, 100)});
    std::vector<lv2test::SMidiEvent> midi;
    const int64_t waiting = organ.instance.Frames() + b - 1;
    for (int n = 0; n < 2040; ++n) midi.push_back(Filler(waiting, n));
    const int64_t full = waiting + 1;
    for (int n = 0; n + 1 < 4096; ++n) midi.push_back(Filler(full + n * (b - 1) / 4096, n));
    const int64_t off = full + b - 1;
    midi.push_back(lv2test::Note(off, 0x80, 60, 0));
    organ.RenderTo(full + b + 5 * kSecond / b * b, midi);
    EXPECT_GT(organ.DecibelsAt(full - kSecond / 4), -40.0) << "the key sounded";
    EXPECT_LT(organ.DecibelsAt(off + 4 * kSecond), -60.0) << "the note sounds on";
}

// One run of 10,000 events over keys struck before it: note-offs first, in the middle and last end
// their notes, and the note-ons among them sound until their own note-offs.
TEST_P(LV2CrowdedRunsTest, ARunOfTenThousandEventsEndsEveryNoteAndPlaysEveryNoteOn) {
    SInstrument organ(GetParam());
    const int64_t b = organ.block;
    organ.RenderTo(kSecond / 2 / b * b,
                   {lv2test::Note(0, 0x90, 48, 100), lv2test::Note(0, 0x90, 52, 100), lv2test::Note(0, 0x90, 55, 100)});
    const int64_t start = organ.instance.Frames();
    std::vector<lv2test::SMidiEvent> midi;
    for (int n = 0; n < 10000; ++n) midi.push_back(Filler(start + n * (b - 1) / 10000, n));
    auto place = [&midi](int n, uint8_t status, uint8_t key, uint8_t velocity) {
        midi[static_cast<size_t>(n)] = lv2test::Note(midi[static_cast<size_t>(n)].frame, status, key, velocity);
    };
    place(0, 0x80, 48, 0);
    place(5000, 0x80, 52, 0);
    place(5001, 0x90, 66, 100);
    place(9998, 0x90, 70, 100);
    place(9999, 0x80, 55, 0);
    const int64_t off = start + 4 * kSecond / b * b;
    midi.push_back(lv2test::Note(off, 0x80, 66, 0));
    midi.push_back(lv2test::Note(off, 0x80, 70, 0));
    organ.RenderTo(off + 5 * kSecond / b * b, midi);
    // Before the two keys the run struck are let go, they alone sound (no harmonic of the keys it
    // let go of falls on theirs).
    const int64_t before = off - kSecond / 2;
    const double unplayed = organ.MagnitudeOfKey(before, 61);
    EXPECT_GT(organ.MagnitudeOfKey(before, 66), 10.0 * unplayed) << "struck in the middle of the run";
    EXPECT_GT(organ.MagnitudeOfKey(before, 70), 10.0 * unplayed) << "struck at the run's end";
    for (int key : {48, 52, 55})
        EXPECT_LT(organ.MagnitudeOfKey(before, key), 0.05 * organ.MagnitudeOfKey(before, 66)) << key;
    EXPECT_LT(organ.DecibelsAt(off + 4 * kSecond), -60.0) << "a note sounds on";
}

// The pitch of the strongest component between 300 and 700 Hz over a second from a frame.
double PitchAt(const SInstrument& instrument, int64_t from) {
    const float* x = instrument.instance.Left().data() + from;
    double coarse = 300.0, strongest = -1.0;
    for (double f = 300.0; f <= 700.0; f += 0.5) {
        const double magnitude = testsupport::HannBinMagnitude(x, static_cast<size_t>(kSecond), f, kRate);
        if (magnitude > strongest) {
            strongest = magnitude;
            coarse = f;
        }
    }
    return testsupport::MeasurePitch(x, static_cast<size_t>(kSecond), coarse, kRate);
}

// One run past the room: a bend at its start, then 16,384 values of one controller, then E4: the
// values a later one overrides go, the lone bend stays, and E4 plays at the bend, as after the
// bend alone with E4 struck where the run's E4 reaches the engine, and ends at its note-off.
TEST_P(LV2CrowdedRunsTest, ABendBeforeAFloodOfOneControllersValuesBendsTheNoteBehindThem) {
    constexpr int kValues = 16384;
    double pitch[2] = {};
    for (const bool flood : {false, true}) {
        SCOPED_TRACE(flood ? "the flood" : "the bend alone");
        SInstrument organ(GetParam());
        const int64_t b = organ.block;
        const int64_t start = kSecond / 2 / b * b;
        // The block that serves E4: the unit's list keeps its room less a block's list of the
        // values a later one overrides, and hands the engine a block's list at a time.
        const int64_t served = start + (16384 - 4 - 1 - 2048) / 2048 * b;
        organ.RenderTo(start);
        std::vector<lv2test::SMidiEvent> midi = {lv2test::Note(start, 0xE0, 0, 0x60)};
        if (flood) {
            for (int n = 0; n < kValues; ++n) midi.push_back(Filler(start + n * (b - 1) / kValues, n));
            midi.push_back(lv2test::Note(start + b - 1, 0x90, 64, 100));
        } else {
            midi.push_back(lv2test::Note(served, 0x90, 64, 100));
        }
        const int64_t off = served + 2 * kSecond / b * b;
        midi.push_back(lv2test::Note(off, 0x80, 64, 0));
        organ.RenderTo(off + 5 * kSecond / b * b, midi);
        pitch[flood ? 1 : 0] = PitchAt(organ, served + kSecond / 2);
        EXPECT_GT(organ.DecibelsAt(served + kSecond), -40.0) << "E4 sounds";
        EXPECT_LT(organ.DecibelsAt(off + 4 * kSecond), -60.0) << "the note sounds on";
    }
    EXPECT_GT(pitch[0], 329.63 * 1.03) << "the bend raises E4";
    EXPECT_NEAR(1200.0 * std::log2(pitch[1] / pitch[0]), 0.0, 1.0) << pitch[1] << " Hz, bent " << pitch[0];
}

// One run of 33,000 notes struck and released, then E4: the oldest notes go whole, and E4, the
// newest note-on, sounds and ends at its note-off.
TEST_P(LV2CrowdedRunsTest, AFloodOfNotesStruckAndReleasedPlaysTheLastNoteOnBehindThem) {
    constexpr int kNotes = 33000;
    SInstrument organ(GetParam());
    const int64_t b = organ.block;
    const int64_t start = kSecond / 2 / b * b;
    organ.RenderTo(start);
    std::vector<lv2test::SMidiEvent> midi;
    for (int n = 0; n < kNotes; ++n) {
        const int64_t at = start + n * (b - 1) / kNotes;
        const uint8_t key = static_cast<uint8_t>(36 + n % 24);
        midi.push_back(lv2test::Note(at, 0x90, key, 100));
        midi.push_back(lv2test::Note(at, 0x80, key, 0));
    }
    midi.push_back(lv2test::Note(start + b - 1, 0x90, 64, 100));
    const int64_t off = start + 3 * kSecond / b * b;
    midi.push_back(lv2test::Note(off, 0x80, 64, 0));
    organ.RenderTo(off + 5 * kSecond / b * b, midi);
    const int64_t before = off - kSecond / 2;
    EXPECT_GT(organ.DecibelsAt(before), -40.0) << "E4 sounds";
    EXPECT_GT(organ.MagnitudeOfKey(before, 64), 10.0 * organ.MagnitudeOfKey(before, 61));
    EXPECT_LT(organ.DecibelsAt(off + 4 * kSecond), -60.0) << "a note sounds on";
}

INSTANTIATE_TEST_SUITE_P(Blocks, LV2CrowdedRunsTest, ::testing::Values(256u, 1024u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param) + "Frames";
                         });

}  // namespace
}  // namespace lv2crowdedruns
