// The music effect over a WAV file and the host's transport in the instrument, each against the offline host's render of the same input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using lv2test::CInstance;
using lv2test::Note;
using lv2test::SMidiEvent;

// The first frame where the plug-in's stereo output, from the given frame on, and the offline
// host's interleaved file differ; -1 when they agree over the file's length.
int64_t FirstDifference(const CInstance& instance, const std::vector<float>& offline, size_t from = 0) {
    for (size_t i = 0; i < offline.size() / 2 && from + i < instance.Left().size(); ++i)
        if (std::memcmp(&offline[2 * i], &instance.Left()[from + i], sizeof(float)) != 0 ||
            std::memcmp(&offline[2 * i + 1], &instance.Right()[from + i], sizeof(float)) != 0)
            return static_cast<int64_t>(i);
    return -1;
}

const std::vector<std::vector<uint32_t>>& HostBlockings() {
    static const std::vector<std::vector<uint32_t>> blockings = {{256}, {1}, {64}, {1024}, {37, 129, 7, 1000, 3}};
    return blockings;
}

// A chord held over a two-part input (a 220 Hz tone, then a noise burst) through the effect as a
// host exports it, in host blocks of every kind: after the latency the plug-in reports, the
// offline host's bits for the same input file. The first oscillator playing the input, the input
// sounds, and each kind of blocks gives the bits of the first.
TEST(LV2EffectTest, TheEffectOverAWaveFileRendersTheOfflineHostsBits) {
    testsupport::TempFolder folder;
    const int frames = 44100;
    std::vector<float> left(frames), right(frames);
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float tone = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / 44100.0));
        const float burst = static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f * 0.2f;
        left[static_cast<size_t>(i)] = i < frames / 2 ? tone : burst;
        right[static_cast<size_t>(i)] = i < frames / 2 ? -tone : burst;
    }
    ASSERT_TRUE(lv2test::WriteFloatWave(folder.File("input.wav"), left, right, 44100));
    const std::vector<SMidiEvent> notes = {Note(0, 0x90, 48, 100), Note(0, 0x90, 55, 100), Note(30000, 0x80, 48, 0),
                                           Note(30000, 0x80, 55, 0)};
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("chord.mid"), lv2test::StandardMidiFile(notes, 120.0, 44100.0)));

    ASSERT_EQ(testsupport::RunQuietly({testpaths::RenderExecutable(), "--effect", "--input", folder.File("input.wav"),
                                       "--midi", folder.File("chord.mid"), "--block", "256", "--bits", "32", "--tail",
                                       "0", "-o", folder.File("offline.wav")}),
              0);
    const std::vector<float> offline = lv2test::ReadFloatWave(folder.File("offline.wav"));
    ASSERT_EQ(offline.size(), 2u * frames);

    std::vector<float> heardFirst;
    for (const std::vector<uint32_t>& blocks : HostBlockings()) {
        SCOPED_TRACE("blocks of " + std::to_string(blocks[0]));
        for (const bool hearsInput : {false, true}) {
            CInstance instance(lv2test::kEffectURI, 44100.0);
            ASSERT_NE(instance.instance(), nullptr);
            instance.InputLeft() = left;
            instance.InputRight() = right;
            instance.Control("freewheel") = 1.0f;
            if (hearsInput) instance.Control("o1t1") = 9.0f;  // "Audio In Left"
            instance.Render(frames + 1024, blocks, notes, {lv2test::SPositionEvent{}});
            const float latency = instance.Control("latency");
            // Less than one engine sub-block, the same for every kind of blocks.
            EXPECT_GT(latency, 0.0f);
            EXPECT_LT(latency, 256.0f);
            if (!hearsInput) {
                EXPECT_EQ(FirstDifference(instance, offline, static_cast<size_t>(latency)), -1);
                EXPECT_GT(lv2test::RmsDecibels(instance.Left().data(), frames), -60.0);
                continue;
            }
            // The tone at 220 Hz comes through while the chord is held.
            const float* held = instance.Left().data() + 4410;
            EXPECT_NEAR(lv2test::MeasurePitch(held, 8192, 220.0, 44100.0), 220.0, 220.0 * (1.0 / 1731.0));
            EXPECT_GT(lv2test::RmsDecibels(held, 8192), -30.0);
            if (heardFirst.empty())
                heardFirst = instance.Left();
            else
                EXPECT_TRUE(instance.Left() == heardFirst);
        }
    }
}

// The arpeggiating default sound follows the host's tempo: at 150 beats a minute its render is
// the offline host's of a song at that tempo, and not the one at 120.
TEST(LV2TransportTest, TheHostsTempoDrivesTheTempoSyncedSound) {
    testsupport::TempFolder folder;
    const std::vector<SMidiEvent> notes = {Note(0, 0x90, 60, 100),   Note(0, 0x90, 64, 100),
                                           Note(0, 0x90, 67, 100),   Note(66150, 0x80, 60, 0),
                                           Note(66150, 0x80, 64, 0), Note(66150, 0x80, 67, 0)};
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("fast.mid"), lv2test::StandardMidiFile(notes, 150.0, 44100.0)));
    ASSERT_EQ(testsupport::RunQuietly({testpaths::RenderExecutable(), "--preset", "ARP Multisaw", "--midi",
                                       folder.File("fast.mid"), "--block", "256", "--bits", "32", "--tail", "0.5", "-o",
                                       folder.File("fast.wav")}),
              0);
    const std::vector<float> offline = lv2test::ReadFloatWave(folder.File("fast.wav"));
    ASSERT_GE(offline.size(), 2u * 88000u);

    // The offline host's unit is the second of its process; so is each of these.
    lv2test::World();
    { CInstance first(lv2test::kInstrumentURI, 44100.0); }
    for (const float tempo : {150.0f, 120.0f}) {
        CInstance instance(lv2test::kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "ARP Multisaw"));
        instance.Control("freewheel") = 1.0f;
        lv2test::SPositionEvent rolling;
        rolling.tempo = tempo;
        instance.Render(88320, {256}, notes, {rolling});
        if (tempo == 150.0f)
            EXPECT_EQ(FirstDifference(instance, offline), -1);
        else
            EXPECT_NE(FirstDifference(instance, offline), -1);
    }
}

// The host stopping its transport ends the notes, as it does in the unit: what sounds a moment
// later is the release's tail, far below the rolling level.
TEST(LV2TransportTest, TheHostStoppingItsTransportEndsTheNotes) {
    CInstance instance(lv2test::kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "Upright Thump"));
    lv2test::SPositionEvent rolling, stopped;
    stopped.frame = 22050;
    stopped.speed = 0.0f;
    instance.Render(66150, {512}, {Note(0, 0x90, 57, 100)}, {rolling, stopped});
    const double playing = lv2test::RmsDecibels(instance.Left().data() + 11025, 11025);
    const double after = lv2test::RmsDecibels(instance.Left().data() + 55125, 11025);
    EXPECT_GT(playing, -40.0);
    EXPECT_LT(after, playing - 40.0);
}

// A host's export (freewheeling) renders the same bits whatever the instance did before it: the
// host's cycles of a session load, a deactivation and activation, notes played live whose tails
// still ring when the export starts, the transport stopped before it. The two exports of each sound are the same instance's, so
// that only its history differs.
TEST(LV2ExportTest, TwoExportsAfterDifferentHistoriesAreTheSameBits) {
    struct SCase {
        const char* what;
        const char* sound;  // empty: the default sound
        std::vector<uint8_t> keys;
        // Ports set before the exports.
        std::vector<std::pair<const char*, float>> ports;
    };
    const std::vector<SCase> cases = {
        {"the default sound", "", {69}, {}},
        {"the default sound, its oscillator and envelope drifting", "", {69}, {{"o1dr", 0.6f}, {"e1dr", 0.6f}}},
        {"String Ensemble", "String Ensemble", {48, 55, 64}, {}},
        {"Warm Analog Pad", "Warm Analog Pad", {57, 64}, {}}};
    constexpr int64_t kExport = 44100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance instance(lv2test::kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        if (c.sound[0] != '\0') {
            ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, c.sound));
        }
        for (const auto& [symbol, value] : c.ports) instance.Control(symbol) = value;
        std::vector<std::vector<float>> exports;
        for (int history = 0; history < 2; ++history) {
            if (history == 1) {
                // Live cycles with notes and the transport stopped, a deactivation and activation,
                // more cycles in other blocks and a note still sounding when the export starts.
                const int64_t at = instance.Frames();
                lv2test::SPositionEvent stopped;
                stopped.frame = at;
                stopped.speed = 0.0f;
                instance.Render(6000, {1000}, {Note(at + 100, 0x90, 60, 90), Note(at + 3000, 0x80, 60, 0)}, {stopped});
                instance.Reactivate();
                const int64_t later = instance.Frames();
                instance.Render(9000, {37, 256}, {Note(later + 10, 0x90, 67, 110)});
            }
            instance.Control("freewheel") = 1.0f;
            const int64_t start = instance.Frames();
            std::vector<SMidiEvent> notes;
            for (const uint8_t key : c.keys) notes.push_back(Note(start, 0x90, key, 100));
            for (const uint8_t key : c.keys) notes.push_back(Note(start + kExport / 2, 0x80, key, 0));
            lv2test::SPositionEvent rolling;
            rolling.frame = start;
            instance.Render(kExport, {256}, notes, {rolling});
            instance.Control("freewheel") = 0.0f;
            std::vector<float> both(instance.Left().end() - kExport, instance.Left().end());
            both.insert(both.end(), instance.Right().end() - kExport, instance.Right().end());
            exports.push_back(std::move(both));
        }
        EXPECT_GT(lv2test::RmsDecibels(exports[0].data(), kExport), -50.0);
        int64_t firstDifference = -1;
        for (size_t i = 0; i < exports[0].size() && firstDifference < 0; ++i)
            if (std::memcmp(&exports[0][i], &exports[1][i], sizeof(float)) != 0)
                firstDifference = static_cast<int64_t>(i % kExport);
        EXPECT_EQ(firstDifference, -1);
    }
}

}  // namespace
