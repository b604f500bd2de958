// The music effect over a WAV file (in a host with no MIDI too), both plug-ins' latency, and the host's transport in the instrument, each against the offline host's render of the same input.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/Sanitizers.h"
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

// The frames the offline host's files keep of the output stage's delay: its render makes up only
// for the effect's queues, and the down-sampler at twice the rate delays the sound 16 frames
// (the effect's side chain a frame more).
constexpr size_t kOfflineOutputDelay = 16;

// The lag (0 to most) at which y follows x most closely over frames [from, from + n) of x.
int64_t LagOfBestMatch(const std::vector<float>& x, const std::vector<float>& y, size_t from, size_t n, int64_t most) {
    int64_t best = -1;
    double bestScore = 0.0;
    for (int64_t lag = 0; lag <= most; ++lag) {
        double xy = 0.0;
        for (size_t i = from; i < from + n && i + static_cast<size_t>(lag) < y.size(); ++i)
            xy += static_cast<double>(x[i]) * y[i + static_cast<size_t>(lag)];
        if (xy > bestScore) {
            bestScore = xy;
            best = lag;
        }
    }
    return best;
}

// The first frame from from on where x reaches the share of its peak over the frames after from.
int64_t Onset(const std::vector<float>& x, size_t from, float share) {
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i) peak = std::max(peak, std::fabs(x[i]));
    return lv2test::FirstFrameAbove(x, static_cast<int64_t>(from), share * peak);
}

std::vector<float> Noise(size_t frames, uint32_t seed, float level) {
    std::vector<float> noise(frames);
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f * level;
    }
    return noise;
}

// The latency port gives the delay the sound really has, live and as a host exports, and the
// same figure in both, so that a host's compensation lines the plug-in up to the frame whenever it
// reads it. The effect: noise through an audio-input sound (the filter bypassed, so nothing but
// the delay moves it), its best match as late as the port says. The instrument: a note through
// the same stage, as much sooner than the same note in the effect as their ports differ.
TEST(LV2EffectTest, TheLatencyPortIsTheDelayOfTheSoundLiveAndExporting) {
    // Live: the effect's queues (127, 255 above 48 kHz) and the doubled output stage (32); the
    // instrument's stage alone.
    struct SRate {
        double rate;
        float effect, instrument;
    };
    const std::vector<float> input = Noise(16384, 777, 0.25f);
    for (const SRate& r : {SRate{44100.0, 159.0f, 32.0f}, SRate{96000.0, 287.0f, 32.0f}}) {
        SCOPED_TRACE(std::to_string(r.rate));
        for (const float freewheel : {0.0f, 1.0f}) {
            SCOPED_TRACE(freewheel > 0.0f ? "exporting" : "live");
            CInstance effect(lv2test::kEffectURI, r.rate);
            ASSERT_NE(effect.instance(), nullptr);
            effect.InputLeft() = input;
            effect.InputRight() = input;
            effect.Control("freewheel") = freewheel;
            effect.Control("f1bp") = 1.0f;  // "Bypassed"
            effect.Render(16384, {256});
            EXPECT_EQ(effect.Control("latency"), r.effect);
            EXPECT_EQ(LagOfBestMatch(input, effect.Left(), 4096, 8192, 400), static_cast<int64_t>(r.effect));

            // One sine note in each plug-in, the effect's sound in both (the second oscillator,
            // and with it the input, off), once the host's values have settled: the note's onset
            // at each share of its peak.
            std::vector<std::vector<float>> played;
            for (const char* uri : {lv2test::kEffectURI, lv2test::kInstrumentURI}) {
                CInstance instance(uri, r.rate);
                ASSERT_NE(instance.instance(), nullptr);
                for (const std::string& symbol : instance.ParameterSymbols())
                    instance.Control(symbol) = effect.Control(symbol);
                instance.Control("freewheel") = freewheel;
                instance.Control("o1t1") = 0.0f;  // "Sine"
                instance.Control("o2bp") = 1.0f;  // "Bypassed"
                instance.Render(16384, {256}, {Note(8192, 0x90, 81, 100)});
                played.push_back(instance.Left());
                EXPECT_EQ(instance.Control("latency"), uri == lv2test::kEffectURI ? r.effect : r.instrument);
            }
            // Exporting, the effect's input comes a frame later than its notes (the side chain's
            // interpolation to twice the rate), and its port gives the input's delay.
            const int64_t difference = static_cast<int64_t>(r.effect - r.instrument) - (freewheel > 0.0f);
            for (const float share : {0.1f, 0.5f})
                EXPECT_EQ(Onset(played[0], 8192, share) - Onset(played[1], 8192, share), difference) << share;
        }
    }
}

// The effect holds a key of its own while the host has played none: its input sounds on through an
// all-notes-off and a stopped transport; once the host plays a key, the notes key the input as on
// the instrument, and it falls silent after their release. Its own key goes out as no MIDI.
TEST(LV2EffectTest, TheEffectHoldsItsOwnKeyUntilTheHostPlaysOne) {
    struct SCase {
        const char* name;
        std::vector<SMidiEvent> midi;
        std::vector<lv2test::SPositionEvent> positions;
        bool heard;
    };
    lv2test::SPositionEvent stopped;
    stopped.frame = 8192;
    stopped.speed = 0.0f;
    const std::vector<SCase> cases = {
        {"nothing", {}, {}, true},
        {"an all-notes-off", {Note(8192, 0xB0, 123, 0)}, {}, true},
        {"the transport stopping", {}, {lv2test::SPositionEvent{}, stopped}, true},
        {"a key played and let go", {Note(8192, 0x90, 64, 100), Note(12288, 0x80, 64, 0)}, {}, false},
    };
    const std::vector<float> input = Noise(65536, 99, 0.25f);
    const double level = lv2test::RmsDecibels(input.data() + 57344, 8192);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance instance(lv2test::kEffectURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        instance.InputLeft() = input;
        instance.InputRight() = input;
        instance.Render(65536, {256}, c.midi, c.positions);
        const double heard = lv2test::RmsDecibels(instance.Left().data() + 57344, 8192);
        if (c.heard)
            EXPECT_NEAR(heard, level, 6.0);
        else
            EXPECT_LT(heard, level - 60.0);
        EXPECT_TRUE(instance.MidiOut().empty());
    }
}

// The effect's starting sound hears its two inputs alike: the same signal on both comes out
// alike on both sides, and so does a lone input, as a mono track feeds it (its second input
// connected to a silent buffer or to none), heard in the middle; a stereo input whose right side
// falls silent once it has sounded keeps its sides.
TEST(LV2EffectTest, TheEffectHearsAMonoTrackOnBothSides) {
    enum ERight { kSame, kSilent, kUnconnected, kSilentLater };
    const struct {
        const char* name;
        ERight right;
    } cases[] = {{"the same signal on both inputs", kSame},
                 {"the second input silent", kSilent},
                 {"the second input unconnected", kUnconnected},
                 {"the right side falling silent", kSilentLater}};
    const std::vector<float> input = Noise(65536, 4242, 0.25f);
    double both = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance effect(lv2test::kEffectURI, 48000.0);
        ASSERT_NE(effect.instance(), nullptr);
        effect.InputLeft() = input;
        if (c.right == kSame) effect.InputRight() = input;
        if (c.right == kSilentLater) effect.InputRight().assign(input.begin(), input.begin() + 16384);
        if (c.right == kUnconnected)
            lilv_instance_connect_port(effect.instance(), effect.PortIndex("in_right"), nullptr);
        effect.Render(65536, {1024});
        const double left = lv2test::RmsDecibels(effect.Left().data() + 32768, 16384);
        const double right = lv2test::RmsDecibels(effect.Right().data() + 32768, 16384);
        if (c.right == kSilentLater) {
            EXPECT_LT(right, left - 60.0);
            continue;
        }
        EXPECT_NEAR(left, right, 3.0);
        if (c.right == kSame) both = left;
        // A lone input at the level of a stereo one.
        EXPECT_NEAR(left, both, 3.0);
    }
}

// The effect with nothing but its input, as a host with no MIDI (and no URID map) runs it over a
// file: its own sound plays the file through the filter and the effects, at about its level and
// as late as its latency, and it says in the host's log what it goes without.
TEST(LV2EffectTest, LV2ApplyRunsTheEffectOverAFile) {
    if (testsupport::RunQuietly({"/bin/sh", "-c", "command -v lv2apply"}) != 0) GTEST_SKIP() << "no lv2apply";
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which lv2apply lacks";
    testsupport::TempFolder folder;
    const std::vector<float> input = Noise(48000, 4242, 0.25f);
    ASSERT_TRUE(lv2test::WriteFloatWave(folder.File("noise.wav"), input, input, 48000));
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"LV2_PATH=" + testpaths::BuildDir() + "/lv2", "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
         "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
         "MIROVEL_CACHES_DIR=" + folder.File("Caches"), "MIROVEL_TMP_DIR=" + folder.File("tmp")});
    ASSERT_EQ(
        testsupport::RunQuietly({"/bin/sh", "-c",
                                 "exec lv2apply -i '" + folder.File("noise.wav") + "' -o '" + folder.File("out.wav") +
                                     "' " + lv2test::kEffectURI + " 2>'" + folder.File("log.txt") + "'"},
                                &environment),
        0)
        << testsupport::ReadTextFile(folder.File("log.txt"));
    const std::vector<float> output = lv2test::ReadFloatWave(folder.File("out.wav"));
    ASSERT_EQ(output.size(), 2 * input.size());
    std::vector<float> left(input.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = output[2 * i];
    // The filter's phase adds a frame or so to the delay at 48 kHz's 159.
    const int64_t lag = LagOfBestMatch(input, left, 8192, 16384, 400);
    EXPECT_GE(lag, 159);
    EXPECT_LE(lag, 161);
    const double in = lv2test::RmsDecibels(input.data() + 8192, 32768);
    const double out = lv2test::RmsDecibels(left.data() + 8192 + 159, 32768);
    EXPECT_NEAR(out, in, 6.0);
    EXPECT_NE(testsupport::ReadTextFile(folder.File("log.txt")).find("no URID map"), std::string::npos);
}

// A chord held over a two-part input (a 220 Hz tone, then a noise burst) through the effect's own
// sound as a host exports it, in host blocks of every kind: the offline host's bits for the same
// input file, the latency the plug-in reports later but for what the offline host's file keeps.
// The tone comes through, and each kind of blocks gives the bits of the first.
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

    ASSERT_EQ(testsupport::RunShowingFailures({testpaths::RenderExecutable(), "--effect", "--input",
                                               folder.File("input.wav"), "--midi", folder.File("chord.mid"), "--block",
                                               "256", "--bits", "32", "--tail", "0", "-o", folder.File("offline.wav")}),
              0);
    const std::vector<float> offline = lv2test::ReadFloatWave(folder.File("offline.wav"));
    ASSERT_EQ(offline.size(), 2u * frames);

    std::vector<float> heardFirst;
    for (const std::vector<uint32_t>& blocks : HostBlockings()) {
        SCOPED_TRACE("blocks of " + std::to_string(blocks[0]));
        CInstance instance(lv2test::kEffectURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        instance.InputLeft() = left;
        instance.InputRight() = right;
        instance.Control("freewheel") = 1.0f;
        instance.Render(frames + 1024, blocks, notes, {lv2test::SPositionEvent{}});
        // The same for every kind of blocks.
        const float latency = instance.Control("latency");
        EXPECT_EQ(latency, 159.0f);
        EXPECT_EQ(FirstDifference(instance, offline, static_cast<size_t>(latency) - (kOfflineOutputDelay + 1)), -1);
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

// In a process of its own (the engine starts once a process): the user's folders hold named pipes
// for a scale and a waveform and a file larger than any waveform when the first instance starts
// the engine.
TEST(DISABLED_LV2LogStep, Run) {
    lv2test::World();
    const std::string group = std::getenv("MIROVEL_APP_GROUP_DIR");
    const std::string waveforms = group + "/Waveforms";
    std::filesystem::create_directories(waveforms);
    std::filesystem::create_directories(group + "/Scales");
    ASSERT_EQ(0, ::mkfifo((waveforms + "/Pipe.wav").c_str(), 0600));
    ASSERT_EQ(0, ::mkfifo((group + "/Scales/Pipe.scl").c_str(), 0600));
    ASSERT_TRUE(testsupport::WriteTextFile(waveforms + "/Huge.wav", ""));
    std::filesystem::resize_file(waveforms + "/Huge.wav", uintmax_t{3} << 30);
    for (const char* uri : {lv2test::kInstrumentURI, lv2test::kEffectURI}) {
        CInstance instance(uri, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
    }
    const std::vector<std::string> logged = lv2test::LoggedMessages();
    auto count = [&logged](const std::string& text) {
        return std::count_if(logged.begin(), logged.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // Each told once in the process, whichever instance comes first.
    EXPECT_EQ(count("the waveform file " + waveforms + "/Pipe.wav was not loaded: it is not a regular file"), 1);
    EXPECT_EQ(count("the waveform file " + waveforms + "/Huge.wav was not loaded: it is larger than 1 GB"), 1);
    EXPECT_EQ(count("the scale file " + group + "/Scales/Pipe.scl was not loaded: it is not a regular file"), 1);
    EXPECT_EQ(count("mirovel: vector form "), 1);
}

// What the unit refuses at its start and the table of vector forms go through the host's log.
TEST(LV2LogTest, RefusedUserFilesAndTheVectorFormsGoToTheHostsLog) {
    testsupport::TempFolder folder;
    EXPECT_EQ(lv2test::RunStep("LV2LogStep", "log", folder.Path()), 0);
}

// The arpeggiating default sound follows the host's tempo: at 150 beats a minute its render is
// the offline host's of a song at that tempo, and not the one at 120.
TEST(LV2TransportTest, TheHostsTempoDrivesTheTempoSyncedSound) {
    testsupport::TempFolder folder;
    const std::vector<SMidiEvent> notes = {Note(0, 0x90, 60, 100),   Note(0, 0x90, 64, 100),
                                           Note(0, 0x90, 67, 100),   Note(66150, 0x80, 60, 0),
                                           Note(66150, 0x80, 64, 0), Note(66150, 0x80, 67, 0)};
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("fast.mid"), lv2test::StandardMidiFile(notes, 150.0, 44100.0)));
    ASSERT_EQ(testsupport::RunShowingFailures({testpaths::RenderExecutable(), "--preset", "ARP Multisaw", "--midi",
                                               folder.File("fast.mid"), "--block", "256", "--bits", "32", "--tail",
                                               "0.5", "-o", folder.File("fast.wav")}),
              0);
    const std::vector<float> offline = lv2test::ReadFloatWave(folder.File("fast.wav"));
    ASSERT_GE(offline.size(), 2u * 88000u);

    for (const float tempo : {150.0f, 120.0f}) {
        CInstance instance(lv2test::kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "ARP Multisaw"));
        instance.Control("freewheel") = 1.0f;
        lv2test::SPositionEvent rolling;
        rolling.tempo = tempo;
        instance.Render(88320, {256}, notes, {rolling});
        // Exporting, the plug-in lines its sound up with its live latency.
        const size_t from = static_cast<size_t>(instance.Control("latency")) - kOfflineOutputDelay;
        if (tempo == 150.0f)
            EXPECT_EQ(FirstDifference(instance, offline, from), -1);
        else
            EXPECT_NE(FirstDifference(instance, offline, from), -1);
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

// A key pressed in the run where the host's transport stops (two frames into it), struck again
// 0.4 s later with no note-off between and released once (the pedal let up after it where the
// sound is played with one): 0.6 s after the release the sound is as quiet as the key struck once
// is there, for a sustained organ, a mono lead, a mono legato bass and a piano, at the host's
// lengths.
TEST(LV2TransportTest, AKeyPressedWhereTheTransportStopsEndsAtItsOneNoteOff) {
    struct SSound {
        const char* name;
        bool pedal;
    };
    const SSound sounds[] = {
        {"Church Organ", false}, {"Soft Sine Lead", false}, {"Acid Line", false}, {"Digital Grand", true}};
    for (const SSound& sound : sounds) {
        for (const uint32_t length : {512u, 256u, 64u, 100u}) {
            SCOPED_TRACE(testing::Message() << sound.name << ", " << length << "-frame runs");
            double levels[2] = {};
            for (const bool again : {false, true}) {
                CInstance instance(lv2test::kInstrumentURI, 44100.0);
                ASSERT_NE(instance.instance(), nullptr);
                ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, sound.name));
                const int64_t run = (22050 + length - 1) / length * length;
                lv2test::SPositionEvent rolling, stopped;
                stopped.frame = run + 2;
                stopped.speed = 0.0f;
                const int64_t pressed = run + length / 2, off = pressed + 17640 + 13230;
                const int64_t released = sound.pedal ? off + 2205 : off;
                std::vector<SMidiEvent> midi;
                if (sound.pedal) midi.push_back(Note(0, 0xB0, 64, 127));
                midi.push_back(Note(0, 0x90, 48, 100));
                midi.push_back(Note(pressed, 0x90, 60, 100));
                if (again) midi.push_back(Note(pressed + 17640, 0x90, 60, 100));
                midi.push_back(Note(off, 0x80, 60, 0));
                if (sound.pedal) midi.push_back(Note(released, 0xB0, 64, 0));
                instance.Render(released + 30870, {length}, midi, {rolling, stopped});
                levels[again] = lv2test::RmsDecibels(instance.Left().data() + released + 26460, 4410);
            }
            EXPECT_LT(levels[1], levels[0] + 6.0) << "dBFS 0.6 s after the release, against the key struck once";
        }
    }
}

// The host's export of the instance's sound, freewheeling with the transport rolling from its
// start, the keys held for its first half: its left channel, then its right.
std::vector<float> Export(CInstance& instance, const std::vector<uint8_t>& keys, int64_t frames) {
    instance.Control("freewheel") = 1.0f;
    const int64_t start = instance.Frames();
    std::vector<SMidiEvent> notes;
    for (const uint8_t key : keys) notes.push_back(Note(start, 0x90, key, 100));
    for (const uint8_t key : keys) notes.push_back(Note(start + frames / 2, 0x80, key, 0));
    lv2test::SPositionEvent rolling;
    rolling.frame = start;
    instance.Render(frames, {256}, notes, {rolling});
    instance.Control("freewheel") = 0.0f;
    std::vector<float> both(instance.Left().end() - frames, instance.Left().end());
    both.insert(both.end(), instance.Right().end() - frames, instance.Right().end());
    return both;
}

// The first frame where two exports of frames each (left, then right) differ; -1 for none.
int64_t FirstDifferentFrame(const std::vector<float>& a, const std::vector<float>& b, int64_t frames) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int64_t>(i % frames);
    return -1;
}

// A host's export (freewheeling) renders the same bits whatever the instance did before it: the
// host's cycles of a session load, a deactivation and activation, notes played live whose tails
// still ring when the export starts, the transport stopped before it. The two exports of each
// sound are the same instance's, so that only its history differs.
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
            exports.push_back(Export(instance, c.keys, kExport));
        }
        EXPECT_GT(lv2test::RmsDecibels(exports[0].data(), kExport), -50.0);
        EXPECT_EQ(FirstDifferentFrame(exports[0], exports[1], kExport), -1);
    }
}

// The sounds whose exports the processes below compare: the reverb's drifting lines ring through
// the first, the oscillators' drifts move the next two, the last plays the sub-oscillator's noise
// recordings from segments its channel picks.
struct SDriftingSound {
    const char* name;
    std::vector<uint8_t> keys;
};
const std::vector<SDriftingSound>& DriftingSounds() {
    static const std::vector<SDriftingSound> sounds = {{"Jazz Box", {48, 55, 64}},
                                                       {"Dark Drift Pad", {45, 57, 64}},
                                                       {"Tape Strings", {48, 60, 67}},
                                                       {"Whisper Pad", {48, 60, 67}}};
    return sounds;
}
constexpr int64_t kProcessExport = 44100;

// Each drifting sound's first export in an instance of its own, after a history: the instances
// the process made and freed before it, then the live blocks of 256 frames the instance played
// (a note among them) before the host started the export. The exports, by sound.
std::vector<std::vector<float>> ExportAfter(int instancesBefore, int liveBlocks) {
    std::vector<std::vector<float>> exports;
    for (int i = 0; i < instancesBefore; ++i) {
        CInstance before(lv2test::kInstrumentURI, 44100.0);
        before.Render(512, {256}, {Note(0, 0x90, 60, 100)});
    }
    for (const SDriftingSound& sound : DriftingSounds()) {
        CInstance instance(lv2test::kInstrumentURI, 44100.0);
        if (instance.instance() == nullptr || !lv2test::LoadPreset(instance, lv2test::kInstrumentURI, sound.name))
            return {};
        const int64_t live = 256 * static_cast<int64_t>(liveBlocks);
        if (live > 0) instance.Render(live, {256}, {Note(10, 0x90, 62, 100), Note(live / 2, 0x80, 62, 0)});
        exports.push_back(Export(instance, sound.keys, kProcessExport));
    }
    return exports;
}

// A process of its own (a step of LV2ExportTest.ProcessesOfDifferentHistoriesExportTheSameBits):
// the exports after the history the step names ("INSTANCES BLOCKS"), each sound's as
// export-N.wav in the step's folder.
TEST(DISABLED_LV2ExportStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    int instances = 0, blocks = 0;
    ASSERT_EQ(std::sscanf(step, "%d %d", &instances, &blocks), 2) << step;
    const std::vector<std::vector<float>> exports = ExportAfter(instances, blocks);
    ASSERT_EQ(exports.size(), DriftingSounds().size());
    for (size_t i = 0; i < exports.size(); ++i) {
        const std::vector<float>& both = exports[i];
        const std::vector<float> left(both.begin(), both.begin() + kProcessExport);
        const std::vector<float> right(both.begin() + kProcessExport, both.end());
        ASSERT_TRUE(
            lv2test::WriteFloatWave(std::string(folder) + "/export-" + std::to_string(i) + ".wav", left, right, 44100));
    }
}

// An export's bits are the session's alone: processes that made and freed other instances before,
// or whose instance played live for a while before the export, export the bits of a process whose
// first instance exports at once, and so does this process, whatever it ran before.
TEST(LV2ExportTest, ProcessesOfDifferentHistoriesExportTheSameBits) {
    testsupport::TempFolder folder;
    const std::vector<std::string> histories = {"0 0", "0 10", "2 400"};
    std::vector<std::vector<std::vector<float>>> exports;  // by history, by sound
    for (size_t h = 0; h < histories.size(); ++h) {
        const std::string place = folder.File("history-" + std::to_string(h));
        ASSERT_TRUE(std::filesystem::create_directories(place));
        ASSERT_EQ(lv2test::RunStep("LV2ExportStep", histories[h], place), 0) << histories[h];
        exports.emplace_back();
        for (size_t i = 0; i < DriftingSounds().size(); ++i) {
            const std::vector<float> interleaved =
                lv2test::ReadFloatWave(place + "/export-" + std::to_string(i) + ".wav");
            ASSERT_EQ(interleaved.size(), 2u * kProcessExport) << histories[h];
            std::vector<float> both(interleaved.size());
            for (int64_t f = 0; f < kProcessExport; ++f) {
                both[f] = interleaved[2 * f];
                both[kProcessExport + f] = interleaved[2 * f + 1];
            }
            exports.back().push_back(std::move(both));
        }
    }
    exports.push_back(ExportAfter(1, 3));
    ASSERT_EQ(exports.back().size(), DriftingSounds().size());
    for (size_t i = 0; i < DriftingSounds().size(); ++i) {
        SCOPED_TRACE(DriftingSounds()[i].name);
        EXPECT_GT(lv2test::RmsDecibels(exports[0][i].data(), kProcessExport), -50.0);
        for (size_t h = 1; h < exports.size(); ++h)
            EXPECT_EQ(FirstDifferentFrame(exports[0][i], exports[h][i], kProcessExport), -1)
                << (h < histories.size() ? "after \"" + histories[h] + "\"" : std::string("in this process"));
    }
}

}  // namespace
