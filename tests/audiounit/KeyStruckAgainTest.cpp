// A key the host strikes again before its note-off, around everything that ends every note (the host's mode messages and stops, its transport stopping, the editor's panic, the resets, a sound restored, a change of the input channel) and after a message of its own number: the key plays after each strike, and nothing sounds once its one note-off (and the pedal's release) has passed, whatever the call the key falls in and whatever the host's lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "engine/CChannelInterface.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::Decibels;
using hosttest::Midi;
using hosttest::StandInHost;

constexpr double kRate = 44100.0;
int64_t Seconds(double seconds) { return static_cast<int64_t>(seconds * kRate); }

// A sustained organ, a mono lead, a mono legato bass and a piano played with the pedal.
struct SSound {
    const char* file;
    bool pedal;
};
const SSound kSounds[] = {{"Keys/Church Organ", false},
                          {"Synth Lead/Soft Sine Lead", false},
                          {"Bass/Acid Line", false},
                          {"Keys/Digital Grand", true}};

// The test's name names the sound.
void PrintTo(const SSound& sound, std::ostream* os) { *os << sound.file; }

std::string PathOf(const SSound& sound) {
    return testpaths::TestsSourceDir() + "/../resources/Presets/" + sound.file + ".tvpr";
}

enum class EEnder {
    kAllNotesOff,
    kAllSoundOff,
    kMidiStop,
    kTransportStop,
    kPanic,
    kUnitReset,
    kChannelReset,
    kStartOver,
    kStateRestored,
    kSoundLoaded,
    kInputChannelChanged,
};

struct SEnder {
    const char* name;
    EEnder ender;
};
const SEnder kEnders[] = {
    {"all notes off", EEnder::kAllNotesOff},
    {"all sound off", EEnder::kAllSoundOff},
    {"a MIDI stop", EEnder::kMidiStop},
    {"the transport stopping", EEnder::kTransportStop},
    {"the editor's panic", EEnder::kPanic},
    {"a unit reset", EEnder::kUnitReset},
    {"a channel reset", EEnder::kChannelReset},
    {"a start over", EEnder::kStartOver},
    {"a state restored", EEnder::kStateRestored},
    {"the sound loaded again", EEnder::kSoundLoaded},
    {"the input channel changed", EEnder::kInputChannelChanged},
};

// Where the key's two strikes fall: before the ender's call, in it after the ender (halfway and
// three quarters into the call; a MIDI ender stands a quarter into it), or in calls after it.
enum EWhen { kBeforeTheCall, kInTheCall, kLaterInTheCall, kAfterTheCall, kLaterStill };
struct SStrikes {
    const char* name;
    EWhen first, second;
};
const SStrikes kStrikes[] = {
    {"pressed before the ender's call, again in it", kBeforeTheCall, kInTheCall},
    {"pressed before the ender's call, again after it", kBeforeTheCall, kAfterTheCall},
    {"pressed twice in the ender's call", kInTheCall, kLaterInTheCall},
    {"pressed in the ender's call, again after it", kInTheCall, kAfterTheCall},
    {"pressed after the ender's call, again later", kAfterTheCall, kLaterStill},
};

const uint32_t kLengths[] = {512, 256, 64, 100};

struct SPlayed {
    double struckAgain = 0.0;   // dBFS over the 0.1 s before the note-off
    double afterRelease = 0.0;  // dBFS over 0.1 s from 0.6 s (or the time asked) after the last release
};

// The sound's key 48 held from the start (so that the ender has something to end), the pedal
// down with it where the sound is played with one; key 60 struck twice where the strikes fall,
// released once 1.2 s after the second strike (long enough for a voice an ender let go of to fade),
// the pedal let up 0.05 s later; in calls of the length throughout, the ender's call starting at
// 0.5 s.
SPlayed Play(const SSound& sound, EEnder ender, const SStrikes& strikes, uint32_t length, double measured = 0.6) {
    SPlayed played;
    // MPE from the start where the ender changes the setting, to omni.
    std::optional<hosttest::InputChannel> setting;
    if (ender == EEnder::kInputChannelChanged) setting.emplace(17);
    StandInHost host(false, kRate);
    const std::string path = PathOf(sound);
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
    const int64_t call = (Seconds(0.5) + length - 1) / length * length;
    auto at = [&](EWhen when) {
        switch (when) {
            case kBeforeTheCall: return call - Seconds(0.25);
            case kInTheCall: return call + length / 2;
            case kLaterInTheCall: return call + 3 * length / 4;
            case kAfterTheCall: return call + length + Seconds(0.2);
            case kLaterStill: return call + length + Seconds(0.6);
        }
        return int64_t{0};
    };
    const int64_t first = at(strikes.first), second = at(strikes.second);
    const int64_t off = second + Seconds(1.2);
    const int64_t released = sound.pedal ? off + Seconds(0.05) : off;
    std::vector<hosttest::HostEvent> events;
    if (sound.pedal) events.push_back(Midi(0, 0xB0, 64, 127));
    events.push_back(Midi(0, 0x90, 48, 100));
    if (strikes.first == kBeforeTheCall) events.push_back(Midi(first, 0x90, 60, 100));
    const int64_t midiEnder = call + length / 4;
    if (ender == EEnder::kAllNotesOff) events.push_back(Midi(midiEnder, 0xB0, 123, 0));
    if (ender == EEnder::kAllSoundOff) events.push_back(Midi(midiEnder, 0xB0, 120, 0));
    if (ender == EEnder::kMidiStop) events.push_back(Midi(midiEnder, 0xFC, 0, 0));
    if (strikes.first != kBeforeTheCall) events.push_back(Midi(first, 0x90, 60, 100));
    if (strikes.second != strikes.first) events.push_back(Midi(second, 0x90, 60, 100));
    events.push_back(Midi(off, 0x80, 60, 0));
    if (sound.pedal) events.push_back(Midi(released, 0xB0, 64, 0));
    if (ender == EEnder::kTransportStop) {
        host.Unit().setTransportStateBlock(
            [&host, call](AUHostTransportStateFlags* flags, double* position, double*, double*) {
                *flags = host.sampleTime < call ? AUHostTransportStateMoving : 0;
                *position = static_cast<double>(host.sampleTime);
                return true;
            });
    }
    EXPECT_EQ(host.Render(call, {length}, events), noErr);
    MirovelAUv3AudioUnit& unit = host.Unit();
    switch (ender) {
        case EEnder::kPanic: unit.getSynth()->TurnOffVoices(false); break;
        case EEnder::kUnitReset: unit.reset(); break;
        case EEnder::kChannelReset: unit.getSynth()->Reset(); break;
        case EEnder::kStartOver: CHostLoop::StartOver(unit, 1); break;
        case EEnder::kStateRestored: unit.setFullState(unit.fullState()); break;
        case EEnder::kSoundLoaded: EXPECT_EQ(unit.getSynth()->LoadPreset(path.c_str(), -1), 0); break;
        case EEnder::kInputChannelChanged: setting->Set(16); break;
        default: break;
    }
    EXPECT_EQ(host.Render(released + Seconds(measured + 0.1) - call, {length}, events), noErr);
    played.struckAgain = Decibels(host, off - Seconds(0.1), Seconds(0.1));
    played.afterRelease = Decibels(host, released + Seconds(measured), Seconds(0.1));
    return played;
}

class KeyStruckAgainTest : public ::testing::TestWithParam<SSound> {};

// For every ender, every place of the two strikes and every host length: the key still sounds up
// to its note-off (a strike after the ender plays), and 0.6 s after its one release the sound is
// as quiet as the key struck once and released is there (a voice left over sounds at its
// sustained level).
TEST_P(KeyStruckAgainTest, TheKeyPlaysAndEndsAtItsOneNoteOff) {
    const SSound sound = GetParam();
    // The key struck once after all notes off: its level 0.6 s after its release.
    const SPlayed once = Play(sound, EEnder::kAllNotesOff, {"", kAfterTheCall, kAfterTheCall}, 512);
    ASSERT_GT(once.struckAgain, -40.0) << "the key sounds";
    ASSERT_LT(once.afterRelease, once.struckAgain - 10.0) << "the release is heard to fall";
    const double quiet = std::max(once.afterRelease + 6.0, -100.0);
    for (const SEnder& ender : kEnders) {
        for (const SStrikes& strikes : kStrikes) {
            for (const uint32_t length : kLengths) {
                SCOPED_TRACE(testing::Message()
                             << ender.name << ", " << strikes.name << ", " << length << "-frame calls");
                const SPlayed played = Play(sound, ender.ender, strikes, length);
                EXPECT_GT(played.struckAgain, once.struckAgain - 12.0) << "dBFS before the note-off";
                EXPECT_LT(played.afterRelease, quiet) << "dBFS 0.6 s after the release";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, KeyStruckAgainTest, ::testing::ValuesIn(kSounds),
                         [](const testing::TestParamInfo<SSound>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// A message for the key's number between its two strikes (the pedal on key 64, the key's own
// pressure) leaves the key held: the second strike is a repeat, and 0.6 s after the key's one
// release and the pedal's the organ is as quiet as after the key struck once.
TEST(KeyStruckAgainTest, AMessageOfTheKeysNumberBetweenItsStrikesLeavesItHeld) {
    const SSound organ = kSounds[0];
    struct SCase {
        const char* name;
        uint8_t key, status, value;
    } cases[] = {{"the pedal on key 64", 64, 0xB0, 127}, {"the key's pressure", 60, 0xA0, 90}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        double levels[2] = {};
        for (const bool again : {false, true}) {
            StandInHost host(false, kRate);
            const std::string path = PathOf(organ);
            ASSERT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
            const int64_t released = Seconds(1.5);
            std::vector<hosttest::HostEvent> events = {Midi(0, 0x90, c.key, 100),
                                                       Midi(Seconds(0.2), c.status, c.key, c.value)};
            if (again) events.push_back(Midi(Seconds(0.5), 0x90, c.key, 100));
            events.push_back(Midi(Seconds(1.0), 0x80, c.key, 0));
            events.push_back(Midi(released, 0xB0, 64, 0));
            ASSERT_EQ(host.Render(released + Seconds(0.7), {512}, events), noErr);
            levels[again] = Decibels(host, released + Seconds(0.6), Seconds(0.1));
        }
        EXPECT_LT(levels[1], levels[0] + 6.0) << "dBFS 0.6 s after the release, against the key struck once";
    }
}

// Figures: the level 0.6 s and 3 s after the one release of a key pressed in the call of a
// transport stop, the editor's panic or a reset and struck again after it, for each sound and
// host length, beside the key struck once. Prints; asserts nothing.
TEST(DISABLED_KeyStruckAgainFigures, Print) {
    const SEnder enders[] = {{"struck once", EEnder::kAllNotesOff},
                             {"transport stop", EEnder::kTransportStop},
                             {"panic", EEnder::kPanic},
                             {"channel reset", EEnder::kChannelReset},
                             {"unit reset", EEnder::kUnitReset}};
    for (const double measured : {0.6, 3.0}) {
        std::printf("dBFS %.1f s after the release, in 512-, 256-, 64- and 100-frame calls\n", measured);
        for (const SEnder& ender : enders) {
            const bool once = ender.ender == EEnder::kAllNotesOff;
            const SStrikes strikes = {"", once ? kAfterTheCall : kInTheCall, kAfterTheCall};
            for (const SSound& sound : kSounds) {
                std::printf("  %-15s %-26s", ender.name, sound.file);
                for (const uint32_t length : kLengths)
                    std::printf(" %7.1f", Play(sound, ender.ender, strikes, length, measured).afterRelease);
                std::printf("\n");
            }
        }
    }
}

}  // namespace
