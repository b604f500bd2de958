// A mono or legato sound played from several MIDI channels at once (two tracks of a host into one unit, a split keyboard): its one voice follows a key still held on any channel, a key released on one channel never comes back through another's note-off, and nothing sounds once the last key is up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

}  // namespace
