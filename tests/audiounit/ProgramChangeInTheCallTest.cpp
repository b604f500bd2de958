// A note that follows a program change of the MIDI banks, or a voice-mode switch, in the host's call: it plays the new sound for its whole length, offline (an export) from its own frame and live once the worker's load is in place, as the same note a call later does; a key held across the change is no louder after its release than without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CTarvexWorkerThread.h"
#include "tests/audiounit/StandInHost.h"

namespace programchangetest {
namespace {

using hosttest::Midi;
using hosttest::StandInHost;

constexpr double kRate = 44100.0;
constexpr int64_t Seconds(double seconds) { return static_cast<int64_t>(seconds * kRate); }
constexpr uint8_t kKey = 60;
constexpr uint8_t kHeldKey = 48;

// Renders up to frame end in calls of the length; live, the call that holds a program change and
// the next (the unit takes an event at its sub-block's end, which may fall in the next call) are
// followed by the worker's load, as a host's next call comes a call's time later.
void RenderTo(StandInHost& host, int64_t end, uint32_t length, const std::vector<hosttest::HostEvent>& events,
              bool live) {
    while (host.sampleTime < end) {
        const int64_t start = host.sampleTime;
        ASSERT_EQ(host.Call(length, events), noErr);
        const bool change = std::any_of(events.begin(), events.end(), [&](const hosttest::HostEvent& e) {
            return e.time >= start - length && e.time < start + length && (e.event.MIDI.data[0] & 0xF0) == 0xC0;
        });
        if (live && change) {
            ASSERT_TRUE(CEngineInterface::Instance()->GetWorkerThread()->GetMessageQueue()->WaitForWrittenMessages());
        }
    }
}

struct SHeard {
    double level = -999.0;         // dBFS of the note over 0.5 s from where it may sound
    double harmonics[3] = {};      // partials 2 to 4 against the fundamental, dB (at least -40)
    double afterRelease = -999.0;  // dBFS 1 s after the held key's release
};

double Decibels(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -999.0; }

SHeard Listen(const StandInHost& host, int64_t from, int64_t releasedAt) {
    SHeard heard;
    const size_t a = static_cast<size_t>(from), b = static_cast<size_t>(from + Seconds(0.5));
    const double l = hosttest::Rms(host.left, a, b), r = hosttest::Rms(host.right, a, b);
    heard.level = Decibels(std::sqrt((l * l + r * r) / 2.0));
    const double f0 = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    const double fundamental = hosttest::MagnitudeAt(host.left, a, b, f0, kRate);
    for (int k = 2; k <= 4; ++k)
        heard.harmonics[k - 2] =
            std::max(-40.0, Decibels(hosttest::MagnitudeAt(host.left, a, b, k * f0, kRate) / fundamental));
    if (releasedAt >= 0) {
        const size_t at = static_cast<size_t>(releasedAt + Seconds(1.0));
        heard.afterRelease = Decibels(hosttest::Rms(host.left, at, at + static_cast<size_t>(Seconds(0.1))));
    }
    return heard;
}

// The change, the change behind one to a program the banks leave empty, or none.
enum class EChange { kProgram, kBehindAnEmptyProgram, kNone };

// Church Organ from the start with key 48 held, the change (CC 0 and program 1) a quarter into the
// call at 0.3 s, key 60 struck delay frames after it (unless not asked), held 0.6 s; key 48
// released 0.2 s after the change's call.
SHeard Play(uint32_t length, bool live, EChange change, int64_t delay, bool strike = true) {
    hosttest::AssignOrganAndLead();
    StandInHost host(false, kRate);
    host.Unit().setRenderingOffline(!live);
    const int64_t call = (Seconds(0.3) + length - 1) / length * length;
    const int64_t at = call + length / 4;
    const int64_t struck = at + delay;
    const int64_t released = call + length + Seconds(0.2);
    std::vector<hosttest::HostEvent> events = {Midi(0, 0xB0, 0, 0), Midi(0, 0xC0, 0, 0), Midi(0, 0x90, kHeldKey, 100)};
    if (change == EChange::kBehindAnEmptyProgram) events.push_back(Midi(at, 0xC0, 5, 0));
    if (change != EChange::kNone) {
        events.push_back(Midi(at, 0xB0, 0, 0));
        events.push_back(Midi(at, 0xC0, 1, 0));
    }
    if (strike) {
        events.push_back(Midi(struck, 0x90, kKey, 100));
        events.push_back(Midi(struck + Seconds(0.6), 0x80, kKey, 0));
    }
    events.push_back(Midi(released, 0x80, kHeldKey, 0));
    std::stable_sort(events.begin(), events.end(),
                     [](const hosttest::HostEvent& x, const hosttest::HostEvent& y) { return x.time < y.time; });
    RenderTo(host, std::max(struck, released) + Seconds(1.2), length, events, live);
    // Live the note sounds once the load is in place: here from the call after the change's, or the
    // one after that where the unit took the change at its sub-block's end.
    const int64_t from = std::max(struck, live ? call + 2 * length : struck) + 128;
    return Listen(host, from, released);
}

const uint32_t kLengths[] = {1024, 512, 256, 64};

struct SPlacing {
    const char* name;
    int64_t delay;
};
const SPlacing kPlacings[] = {{"at the change's frame", 0},
                              {"one frame after it", 1},
                              {"32 frames after it", 32},
                              {"20 ms after it", Seconds(0.02)}};

void ExpectSameNote(const SHeard& heard, const SHeard& reference) {
    EXPECT_NEAR(heard.level, reference.level, 3.0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(heard.harmonics[k], reference.harmonics[k], 6.0) << "partial " << k + 2;
}

// At every host length, offline and live: the note plays the new program as the same note one
// call later does, and the key held across the change ends at its release.
TEST(ProgramChangeInTheCallTest, TheNoteAfterTheChangePlaysTheNewSoundAsItDoesACallLater) {
    for (const bool live : {false, true}) {
        for (const uint32_t length : kLengths) {
            SCOPED_TRACE(std::string(live ? "live" : "offline") + ", calls of " + std::to_string(length));
            const SHeard later = Play(length, live, EChange::kProgram, length);
            // The new sound is not the old one: the organ's partials differ.
            const SHeard organ = Play(length, live, EChange::kNone, length);
            // The key held across the change, with no key struck after it.
            const double heldAfter = Play(length, live, EChange::kProgram, 0, false).afterRelease;
            const double heldWithout = Play(length, live, EChange::kNone, 0, false).afterRelease;
            EXPECT_LE(heldAfter, heldWithout + 0.5);
            EXPECT_GT(std::fabs(organ.harmonics[0] - later.harmonics[0]) +
                          std::fabs(organ.harmonics[1] - later.harmonics[1]) +
                          std::fabs(organ.harmonics[2] - later.harmonics[2]),
                      18.0);
            for (const SPlacing& placing : kPlacings) {
                SCOPED_TRACE(placing.name);
                ExpectSameNote(Play(length, live, EChange::kProgram, placing.delay), later);
                ExpectSameNote(Play(length, live, EChange::kBehindAnEmptyProgram, placing.delay), later);
            }
        }
    }
}

// CC 126 (mono) on a poly sound and CC 127 (poly) on a mono one, then a key in the same call, at
// the switch's frame or just after: the key plays as it does alone.
TEST(ProgramChangeInTheCallTest, AKeyAfterAVoiceModeSwitchInItsCallPlaysAsAlone) {
    struct SSwitch {
        const char* sound;
        uint8_t controller;
    };
    const SSwitch switches[] = {{"Keys/Church Organ", 126}, {"Synth Lead/Soft Sine Lead", 127}};
    for (const SSwitch& change : switches) {
        for (const uint32_t length : kLengths) {
            for (const int64_t delay : {int64_t{0}, int64_t{1}, int64_t{32}}) {
                SCOPED_TRACE(std::string(change.sound) + ", CC " + std::to_string(change.controller) + ", calls of " +
                             std::to_string(length) + ", key " + std::to_string(delay) + " frames after");
                double levels[2] = {};
                for (const bool switched : {false, true}) {
                    StandInHost host(false, kRate);
                    ASSERT_EQ(host.Unit().getSynth()->LoadPreset(hosttest::FactoryPresetPath(change.sound).c_str(), -1),
                              0);
                    const int64_t at = (Seconds(0.3) + length - 1) / length * length + length / 4;
                    std::vector<hosttest::HostEvent> events;
                    if (switched) events.push_back(Midi(at, 0xB0, change.controller, 0));
                    events.push_back(Midi(at + delay, 0x90, kKey, 100));
                    events.push_back(Midi(at + delay + Seconds(0.8), 0x80, kKey, 0));
                    ASSERT_EQ(host.Render(at + Seconds(1.0), {length}, events), noErr);
                    levels[switched ? 1 : 0] = Listen(host, at + delay + 128, -1).level;
                }
                EXPECT_NEAR(levels[1], levels[0], 6.0);
            }
        }
    }
}

// Live in calls of 256 frames: Church Organ, then the change to Soft Sine Lead with C4 and
// held - 1 controllers at one frame, the worker's load done before the next call (a host a
// second late), whose after events end with C4's note-off at its frame 128 (and, struck, E4
// after it, released 0.5 s later). Levels in dBFS: C4 a second after its note-off, E4 while it
// is held against C4 there (the partials' magnitudes), E4 a second after its own note-off.
struct SFlood {
    double c4After = -999.0;
    double e4OverC4 = -999.0;
    double e4After = -999.0;
};

SFlood PlayTheFlood(int held, int after, bool strike) {
    hosttest::AssignOrganAndLead();
    CMessageQueue* worker = CEngineInterface::Instance()->GetWorkerThread()->GetMessageQueue();
    StandInHost host(false, kRate);
    constexpr uint32_t kCall = 256;
    EXPECT_EQ(host.Call(kCall, {Midi(0, 0xB0, 0, 0), Midi(0, 0xC0, 0, 0)}), noErr);
    EXPECT_TRUE(worker->WaitForWrittenMessages());
    EXPECT_EQ(host.Render(Seconds(0.2) / kCall * kCall, {kCall}), noErr);
    const int64_t change = host.sampleTime;
    std::vector<hosttest::HostEvent> flood = {Midi(change, 0xC0, 1, 0), Midi(change, 0x90, kKey, 100)};
    for (int i = 0; i < held - 1; ++i) flood.push_back(Midi(change, 0xB0, 16, static_cast<uint8_t>(i % 128)));
    EXPECT_EQ(host.Call(kCall, flood), noErr);
    EXPECT_TRUE(worker->WaitForWrittenMessages());
    const int64_t next = host.sampleTime, off = next + 128;
    std::vector<hosttest::HostEvent> events;
    for (int i = 0; i < after - 1 - (strike ? 1 : 0); ++i)
        events.push_back(Midi(next, 0xB0, 16, static_cast<uint8_t>(i % 128)));
    events.push_back(Midi(off, 0x80, kKey, 0));
    constexpr uint8_t kE4 = kKey + 4;
    if (strike) {
        events.push_back(Midi(off, 0x90, kE4, 100));
        events.push_back(Midi(off + Seconds(0.5), 0x80, kE4, 0));
    }
    EXPECT_EQ(host.Render(Seconds(2.0) / kCall * kCall, {kCall}, events), noErr);
    SFlood heard;
    heard.c4After = hosttest::Decibels(host, off + Seconds(1.0), Seconds(0.1));
    if (strike) {
        const size_t a = static_cast<size_t>(off + Seconds(0.1)), b = static_cast<size_t>(off + Seconds(0.4));
        const auto at = [](uint8_t key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); };
        heard.e4OverC4 = Decibels(hosttest::MagnitudeAt(host.left, a, b, at(kE4), kRate) /
                                  hosttest::MagnitudeAt(host.left, a, b, at(kKey), kRate));
        heard.e4After = hosttest::Decibels(host, off + Seconds(1.5), Seconds(0.1));
    }
    return heard;
}

// What waited behind the change is served whole, in order, with the next call's events behind
// it (across the calls after it where the engine's list is full): C4 ends, and E4 sounds and
// ends as it does with nothing held back before it.
TEST(ProgramChangeInTheCallTest, AFloodHeldBackBehindTheChangeIsServedWholeInOrder) {
    const struct {
        int held, after;
    } cases[] = {{1948, 100}, {1949, 100}, {2040, 10}, {2047, 10}, {2047, 100}, {2047, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held, then " + std::to_string(c.after));
        EXPECT_LT(PlayTheFlood(c.held, c.after, false).c4After, -60.0);
    }
    const SFlood alone = PlayTheFlood(1, 10, true);
    ASSERT_GT(alone.e4OverC4, 20.0);
    for (const auto& c : {cases[2], cases[5]}) {
        SCOPED_TRACE(std::to_string(c.held) + " held, then " + std::to_string(c.after) + ", E4 struck last");
        const SFlood heard = PlayTheFlood(c.held, c.after, true);
        EXPECT_GT(heard.e4OverC4, 20.0) << "E4 sounds, C4 does not";
        EXPECT_NEAR(heard.e4After, alone.e4After, 1.5);
    }
}

// Sounds whose effects and voice mode differ from the organ's: a percussive one, a wavetable lead
// and a mono lead. Program i of MIDI bank 1.
const char* const kLevelSounds[] = {"Mallets/Marimba Wood", "Wavetable/Sync Sweep Lead", "Synth Lead/Soft Sine Lead"};

// Offline in calls of the length: the organ chosen at the start, then from the call at 0.1 s,
// offset frames into it, CC 0 and the program of bank 1 with a chord at the same frame (change),
// or the chord alone with that program chosen at the start. The chord's level in dBFS in the
// change's call from its frame and in each of the next three calls.
std::vector<double> ChordLevels(uint32_t length, int program, int64_t offset, bool change) {
    StandInHost host(false, kRate);
    host.Unit().setRenderingOffline(true);
    const int64_t call = (Seconds(0.1) + length - 1) / length * length;
    const int64_t at = call + offset;
    std::vector<hosttest::HostEvent> events = {Midi(0, 0xB0, 0, change ? 0 : 1),
                                               Midi(0, 0xC0, static_cast<uint8_t>(change ? 0 : program), 0)};
    if (change) {
        events.push_back(Midi(at, 0xB0, 0, 1));
        events.push_back(Midi(at, 0xC0, static_cast<uint8_t>(program), 0));
    }
    for (const uint8_t key : {48, 55, 60, 64}) events.push_back(Midi(at, 0x90, key, 100));
    EXPECT_EQ(host.Render(call + 4 * static_cast<int64_t>(length), {length}, events), noErr);
    const std::string file = kLevelSounds[program];
    EXPECT_EQ(std::string(LivePresetInterface(host.Unit().getSynth()->GetPreset())->GetName()),
              file.substr(file.find('/') + 1));
    std::vector<double> levels;
    for (int k = 0; k < 4; ++k) {
        const int64_t from = k == 0 ? at : call + k * static_cast<int64_t>(length);
        levels.push_back(hosttest::Decibels(host, from, call + (k + 1) * static_cast<int64_t>(length) - from));
    }
    return levels;
}

// Offline, a chord struck with a program change plays from its first frame as it plays with its
// sound chosen before: in the change's call (from the change at the call's start, a frame into
// it or halfway) and in each of the three calls after it, within 1 dB, at every call length.
TEST(ProgramChangeInTheCallTest, AChordStruckWithAnOfflineChangePlaysAtItsSoundsLevelFromItsFirstFrame) {
    hosttest::AssignOrganAndLead();
    for (int program = 0; program < 3; ++program) hosttest::AssignProgram(1, program, kLevelSounds[program]);
    for (const uint32_t length : {64u, 256u, 1024u, 4096u}) {
        for (int program = 0; program < 3; ++program) {
            for (const int64_t offset : {int64_t{0}, int64_t{1}, int64_t{length / 2}}) {
                SCOPED_TRACE(std::string(kLevelSounds[program]) + ", calls of " + std::to_string(length) +
                             ", the change " + std::to_string(offset) + " frames into its call");
                const std::vector<double> changed = ChordLevels(length, program, offset, true);
                const std::vector<double> chosen = ChordLevels(length, program, offset, false);
                ASSERT_GT(chosen[3], -60.0) << "the chord sounds";
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(changed[k], chosen[k], 1.0) << "call " << k << " after the change's";
            }
        }
    }
}

// The figures: the note's level in the change's call and a call later, at each length.
TEST(DISABLED_ProgramChangeFigures, Print) {
    for (const bool live : {false, true}) {
        for (const uint32_t length : kLengths) {
            std::printf("%s, calls of %u: a call later %.1f dBFS;", live ? "live" : "offline", length,
                        Play(length, live, EChange::kProgram, length).level);
            for (const SPlacing& placing : kPlacings)
                std::printf(" %s %.1f;", placing.name, Play(length, live, EChange::kProgram, placing.delay).level);
            std::printf("\n");
        }
    }
}

}  // namespace
}  // namespace programchangetest
