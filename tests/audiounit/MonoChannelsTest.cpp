// A mono or legato sound played from several MIDI channels at once (two tracks of a host into one unit, a split keyboard): its one voice follows a key still held on any channel, a key released on one channel never comes back through another's note-off, and nothing sounds once the last key is up; in MPE each member channel's voice follows that channel's keys alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/CChannelInterface.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"

namespace {

constexpr double kMonoRate = 44100.0;
int64_t MonoSeconds(double seconds) { return static_cast<int64_t>(seconds * kMonoRate); }

// A mono lead, a mono legato bass and a mono lead with glide.
const char* const kMonoSounds[] = {"Synth Lead/Soft Sine Lead", "Bass/Acid Line", "Synth Lead/Classic Mono Lead"};

struct SKey {
    uint8_t channel;  // 0 is MIDI channel 1
    uint8_t key;
};

// Keys pressed in their order 0.3 s apart, then released in the order given (indexes into the
// keys) 0.3 s apart, then key 62 on channel 1 pressed and released. With the pedal, it is down
// from the start and let up 0.15 s before key 62.
struct SMonoCase {
    const char* name;
    std::vector<SKey> keys;
    std::vector<int> releases;
    bool pedal = false;
};

const SMonoCase kMonoCases[] = {
    {"one key on channels 1 and 2, released on 1 first", {{0, 60}, {1, 60}}, {0, 1}},
    {"one key on channels 1 and 2, released on 2 first", {{0, 60}, {1, 60}}, {1, 0}},
    {"two keys on channels 1 and 2, the first released first", {{0, 60}, {1, 64}}, {0, 1}},
    {"two keys on channels 1 and 2, the later released first", {{0, 60}, {1, 64}}, {1, 0}},
    {"three keys on channels 1 to 3, released in order", {{0, 60}, {1, 64}, {2, 67}}, {0, 1, 2}},
    {"three keys on channels 1 to 3, released the other way", {{0, 60}, {1, 64}, {2, 67}}, {2, 1, 0}},
    {"three keys on channels 1 to 3, the sounding one released between", {{0, 67}, {1, 60}, {2, 64}}, {2, 0, 1}},
    {"three keys on channel 1, the sounding one released between", {{0, 67}, {0, 60}, {0, 64}}, {2, 0, 1}},
    {"one key on channels 1 and 2 under the pedal, released on 2 first", {{0, 60}, {1, 60}}, {1, 0}, true},
    {"two keys on channels 1 and 2 under the pedal, the later released first", {{0, 60}, {1, 64}}, {1, 0}, true},
};

constexpr uint8_t kLaterKey = 62;

double KeyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

struct SMonoPlayed {
    std::vector<int> sounding;  // the key heard over 0.1 s before each release, the later key's last
    double afterRelease = 0.0;  // dBFS over 0.1 s from 1.2 s after the last release
};

// The case played through the unit in 512-frame calls.
SMonoPlayed PlayMono(const char* sound, const SMonoCase& c) {
    SMonoPlayed played;
    hosttest::StandInHost host(false, kMonoRate);
    const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/" + sound + ".tvpr";
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
    std::vector<hosttest::HostEvent> events;
    if (c.pedal) events.push_back(hosttest::Midi(0, 0xB0, 64, 127));
    std::vector<int64_t> releases;
    const size_t count = c.keys.size();
    for (size_t i = 0; i < count; ++i)
        events.push_back(hosttest::Midi(MonoSeconds(0.3 * static_cast<double>(i)),
                                        static_cast<uint8_t>(0x90 | c.keys[i].channel), c.keys[i].key, 100));
    double t = 0.3 * static_cast<double>(count) + 0.2;
    for (const int i : c.releases) {
        events.push_back(
            hosttest::Midi(MonoSeconds(t), static_cast<uint8_t>(0x80 | c.keys[i].channel), c.keys[i].key, 0));
        releases.push_back(MonoSeconds(t));
        t += 0.3;
    }
    if (c.pedal) events.push_back(hosttest::Midi(MonoSeconds(t - 0.15), 0xB0, 64, 0));
    events.push_back(hosttest::Midi(MonoSeconds(t), 0x90, kLaterKey, 100));
    const int64_t last = MonoSeconds(t + 0.4);
    events.push_back(hosttest::Midi(last, 0x80, kLaterKey, 0));
    releases.push_back(last);
    EXPECT_EQ(host.Render(last + MonoSeconds(1.4), {512}, events), noErr);
    for (const int64_t r : releases) {
        const double f = hosttest::PeakFrequency(host.left, static_cast<size_t>(r - MonoSeconds(0.1)),
                                                 static_cast<size_t>(r), 200.0, 450.0, kMonoRate);
        int nearest = 0;
        for (int key = 55; key <= 72; ++key)
            if (std::fabs(std::log(f / KeyFrequency(key))) < std::fabs(std::log(f / KeyFrequency(nearest))))
                nearest = key;
        played.sounding.push_back(nearest);
    }
    played.afterRelease = hosttest::Decibels(host, last + MonoSeconds(1.2), MonoSeconds(0.1));
    return played;
}

// The same keys on channel 1, released in the order they were pressed: no key returns there.
SMonoCase OnOneChannel(const SMonoCase& c) {
    SMonoCase one = c;
    for (size_t i = 0; i < one.keys.size(); ++i) {
        one.keys[i].channel = 0;
        one.releases[i] = static_cast<int>(i);
    }
    return one;
}

// Every order of presses and releases over one to three channels, with and without the pedal,
// for each mono sound: before each release the voice plays a key that is held then (or that the
// pedal holds), the later key sounds as itself, and 1.2 s
// after its release the sound is as quiet as the same keys on one channel released as pressed
// are there (a key that came back sounds at its sustained level).
TEST(MonoChannelsTest, TheVoiceFollowsAHeldKeyAndEndsWithTheLastRelease) {
    for (const char* sound : kMonoSounds) {
        for (const SMonoCase& c : kMonoCases) {
            SCOPED_TRACE(testing::Message() << sound << ", " << c.name);
            const double quiet = PlayMono(sound, OnOneChannel(c)).afterRelease + 6.0;
            const SMonoPlayed played = PlayMono(sound, c);
            std::vector<bool> held(c.keys.size(), true);
            for (size_t j = 0; j < c.releases.size(); ++j) {
                bool heard = false;
                for (size_t i = 0; i < c.keys.size(); ++i)
                    heard = heard || (held[i] && c.keys[i].key == played.sounding[j]);
                EXPECT_TRUE(heard) << "before release " << j << " key " << played.sounding[j] << " sounds";
                if (!c.pedal) held[static_cast<size_t>(c.releases[j])] = false;
            }
            EXPECT_EQ(played.sounding.back(), kLaterKey) << "the later key sounds";
            EXPECT_LT(played.afterRelease, quiet) << "dBFS 1.2 s after the last release";
        }
    }
}

// In MPE each member channel plays a voice of its own, which only that channel's keys share:
// key 64 on channel 2, key 48 on channel 3 and key 67 on channel 2 over 64, pressed 0.3 s apart
// from 0.1 s and released in the order given (indexes into the keys) 0.3 s apart; under the pedal
// it is down from the start and let up 0.3 s after the last release. 4.5 s after the last release
// key 62 on channel 2 for 0.4 s.
const SKey kMpeKeys[] = {{1, 64}, {2, 48}, {1, 67}};

struct SMpeCase {
    const char* name;
    std::vector<int> releases;
    bool pedal = false;
};

const SMpeCase kMpeCases[] = {
    {"67, 64, 48 released", {2, 0, 1}},
    {"67, 48, 64 released", {2, 1, 0}},
    {"64, 67, 48 released", {0, 2, 1}},
    {"64, 48, 67 released", {0, 1, 2}},
    {"48, 67, 64 released", {1, 2, 0}},
    {"48, 64, 67 released", {1, 0, 2}},
    {"67, 64, 48 released under the pedal", {2, 0, 1}, true},
    {"48, 67, 64 released under the pedal", {1, 2, 0}, true},
};

// The mono sounds, and a poly organ its host switches to mono (CC 126 on the master channel).
struct SMpeSound {
    const char* file;
    bool switchedToMono;
};
const SMpeSound kMpeSounds[] = {{"Synth Lead/Soft Sine Lead", false},
                                {"Synth Lead/Classic Mono Lead", false},
                                {"Bass/Acid Line", false},
                                {"Keys/Church Organ", true}};

struct SMpePlayed {
    // Key 64's magnitude over 0.15 s from 0.15 s after 67's release, as a part of its magnitude
    // alone before 48 was pressed (only where 64 is still held then without the pedal, else -1).
    double backTo64 = -1.0;
    // dBFS over 0.1 s from 1.2 s and from 4 s after the last release (the pedal's): the sounds'
    // echoes and reverberation are still heard at 1.2 s, at -41 to -54 dBFS after one key of the
    // leads and the organ.
    double afterRelease = 0.0, longAfterRelease = 0.0;
    double later = 0.0;       // key 62's magnitude as a part of 64's alone
    double afterLater = 0.0;  // dBFS over 0.1 s from 4 s after key 62's release
};

SMpePlayed PlayMpe(const SMpeSound& sound, const SMpeCase& c) {
    SMpePlayed played;
    const hosttest::MpeMode mpe;
    hosttest::StandInHost host(false, kMonoRate);
    const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/" + sound.file + ".tvpr";
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
    std::vector<hosttest::HostEvent> events;
    if (sound.switchedToMono) events.push_back(hosttest::Midi(0, 0xB0, 126, 0));
    if (c.pedal) events.push_back(hosttest::Midi(0, 0xB0, 64, 127));
    for (size_t i = 0; i < std::size(kMpeKeys); ++i)
        events.push_back(hosttest::Midi(MonoSeconds(0.1 + 0.3 * static_cast<double>(i)),
                                        static_cast<uint8_t>(0x90 | kMpeKeys[i].channel), kMpeKeys[i].key, 100));
    double t = 1.2;
    int64_t released67 = -1;
    bool held64 = true;
    for (const int i : c.releases) {
        events.push_back(
            hosttest::Midi(MonoSeconds(t), static_cast<uint8_t>(0x80 | kMpeKeys[i].channel), kMpeKeys[i].key, 0));
        if (i == 2 && held64 && !c.pedal) released67 = MonoSeconds(t);
        if (i == 0) held64 = false;
        t += 0.3;
    }
    if (c.pedal) {
        events.push_back(hosttest::Midi(MonoSeconds(t), 0xB0, 64, 0));
        t += 0.3;
    }
    const int64_t last = MonoSeconds(t - 0.3);
    const int64_t pressed = MonoSeconds(t + 4.2), off = MonoSeconds(t + 4.6);
    events.push_back(hosttest::Midi(pressed, 0x91, kLaterKey, 100));
    events.push_back(hosttest::Midi(off, 0x81, kLaterKey, 0));
    EXPECT_EQ(host.Render(off + MonoSeconds(4.1), {512}, events), noErr);
    auto magnitude = [&host](int64_t from, int key) {
        return hosttest::MagnitudeAt(host.left, static_cast<size_t>(from),
                                     static_cast<size_t>(from + MonoSeconds(0.15)), KeyFrequency(key), kMonoRate);
    };
    const double alone = magnitude(MonoSeconds(0.15), 64);
    if (released67 >= 0) played.backTo64 = magnitude(released67 + MonoSeconds(0.15), 64) / alone;
    played.afterRelease = hosttest::Decibels(host, last + MonoSeconds(1.2), MonoSeconds(0.1));
    played.longAfterRelease = hosttest::Decibels(host, last + MonoSeconds(4.0), MonoSeconds(0.1));
    played.later = magnitude(pressed + MonoSeconds(0.2), kLaterKey) / alone;
    played.afterLater = hosttest::Decibels(host, off + MonoSeconds(4.0), MonoSeconds(0.1));
    return played;
}

// For each mono sound in MPE and every order of the three releases: channel 2's voice goes back
// to 64 when 67 is released while 64 is held (not to channel 3's 48), nothing sounds 4 s after
// the last release, and channel 2's voice plays a later key and ends with it. The levels 1.2 s
// and 4 s after the last release are recorded as the test's properties.
TEST(MonoChannelsTest, InMpeAMemberChannelsVoiceFollowsItsOwnKeysAndEndsWithTheirLastRelease) {
    for (const SMpeSound& sound : kMpeSounds) {
        for (const SMpeCase& c : kMpeCases) {
            SCOPED_TRACE(testing::Message() << sound.file << ", " << c.name);
            const SMpePlayed played = PlayMpe(sound, c);
            const std::string name = std::string(sound.file) + ", " + c.name;
            RecordProperty(name + ": dBFS 1.2 s after the last release", std::to_string(played.afterRelease));
            RecordProperty(name + ": dBFS 4 s after the last release", std::to_string(played.longAfterRelease));
            if (played.backTo64 >= 0.0) {
                EXPECT_GT(played.backTo64, 0.5) << "key 64 after 67's release";
            }
            EXPECT_LT(played.longAfterRelease, -60.0) << "dBFS 4 s after the last release";
            EXPECT_GT(played.later, 0.5) << "the later key on channel 2";
            EXPECT_LT(played.afterLater, -60.0) << "dBFS 4 s after the later key's release";
        }
    }
}

}  // namespace
