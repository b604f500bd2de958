// Random MIDI streams as an MPE controller plays them into a unit set to MPE (a voice for each member channel): keys struck and released on the member channels, more keys than channels, the pedal, pressure and bends, then every key released; nothing sounds afterwards, with mono and poly sounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/CChannelInterface.h"
#include "engine/CMIDILayer.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/ParameterNames.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"

namespace {

constexpr double kStreamRate = 44100.0;

// A stream of count events 0 to 63 frames apart from the seed: note-ons on member channels 2 to
// 16 over three octaves (a key struck again while held among them, which the unit drops),
// note-offs mostly of held keys, the pedal on the master channel, pressure and bends on the
// member channels and now and then on the master channel, key pressure, and with enders the mode messages now and then (all notes off, all
// sound off, mono, poly); then a note-off for every key still held and the pedal let up.
// std::mt19937's numbers are the same on every machine (its distributions are not: none is used).
std::vector<hosttest::HostEvent> RandomMpeStream(uint32_t seed, int count, bool enders, int64_t* end) {
    std::mt19937 random(seed);
    std::vector<hosttest::HostEvent> events;
    std::vector<std::pair<uint8_t, uint8_t>> held;  // channel, key
    int64_t t = 0;
    bool pedal = false;
    for (int i = 0; i < count; ++i) {
        t += random() % 64;
        const uint32_t what = random() % 1000;
        const uint8_t channel = static_cast<uint8_t>(1 + random() % 15);
        const uint8_t key = static_cast<uint8_t>(48 + random() % 36);
        const uint8_t value = static_cast<uint8_t>(random() % 128);
        if (what < 350) {
            events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0x90 | channel), key, value | 1));
            bool known = false;
            for (const auto& h : held) known = known || (h.first == channel && h.second == key);
            if (!known) held.emplace_back(channel, key);
        } else if (what < 700) {
            if (held.empty() || what < 400) {
                events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0x80 | channel), key, 0));
                continue;
            }
            const size_t k = random() % held.size();
            events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0x80 | held[k].first), held[k].second, value));
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (what < 740) {
            pedal = !pedal;
            events.push_back(hosttest::Midi(t, 0xB0, 64, pedal ? 127 : 0));
        } else if (what < 840) {
            events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0xD0 | (what % 8 == 0 ? 0 : channel)), value, 0));
        } else if (what < 960) {
            events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0xE0 | (what % 8 == 0 ? 0 : channel)), value, key));
        } else if (what < 996 || !enders) {
            if (held.empty()) continue;
            const auto& h = held[random() % held.size()];
            events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0xA0 | h.first), h.second, value));
        } else {
            // Every key counts as released after an ender but the pedal, which stays down.
            static const uint8_t kEnders[] = {123, 120, 126, 127};
            events.push_back(hosttest::Midi(t, 0xB0, kEnders[what - 996], 0));
            held.clear();
        }
    }
    t += 64;
    for (const auto& h : held) events.push_back(hosttest::Midi(t, static_cast<uint8_t>(0x80 | h.first), h.second, 0));
    events.push_back(hosttest::Midi(t, 0xB0, 64, 0));
    *end = t;
    return events;
}

struct SStreamCase {
    const char* name;
    const char* sound;
    std::vector<std::pair<int, float>> settings;  // parameter index, normalised value
    bool enders = false;
};

struct SLeft {
    int voices = 0;                                   // the layer's voices in use
    int keys = 0;                                     // the keys the layer holds
    double level = -999.0;                            // dBFS over the last 0.1 s, 5 s after the last release
    long residentAtATenth = 0, residentAtTheEnd = 0;  // kB of the process
};

long ResidentKilobytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The stream through the unit in 512-frame calls, its output kept a second at a time.
SLeft PlayStream(const SStreamCase& c, uint32_t seed, int count) {
    SLeft left;
    const hosttest::MpeMode mpe;
    hosttest::StandInHost host(false, kStreamRate);
    const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/" + c.sound + ".tvpr";
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
    for (const auto& [index, value] : c.settings)
        LivePresetInterface(host.Unit().getPreset())->SetParameterNormalizedFloatValue(index, value, false);
    int64_t end = 0;
    const std::vector<hosttest::HostEvent> events = RandomMpeStream(seed, count, c.enders, &end);
    const int64_t total = end + static_cast<int64_t>(5.0 * kStreamRate);
    const int64_t second = static_cast<int64_t>(kStreamRate) / 512 * 512;
    size_t next = 0;
    while (host.sampleTime < total) {
        std::vector<hosttest::HostEvent> part;
        while (next < events.size() && events[next].time < host.sampleTime + second) part.push_back(events[next++]);
        host.left.clear();
        host.right.clear();
        EXPECT_EQ(host.Render(std::min(second, total - host.sampleTime), {512}, part), noErr);
        if (left.residentAtATenth == 0 && next >= events.size() / 10) left.residentAtATenth = ResidentKilobytes();
    }
    left.residentAtTheEnd = ResidentKilobytes();
    left.level = hosttest::Decibels(host, static_cast<int64_t>(host.left.size()) - 4410, 4410);
    const CMidiLayer* layer = host.Unit().getSynth()->GetLayer();
    left.voices = layer->GetNumberOfVoices();
    left.keys = layer->GetNumberOfActiveNotes();
    return left;
}

using namespace ParameterIndex;

// The mono sounds in each trigger mode, with the fewest voices (four, for fifteen channels) in
// each way of stealing, and with glide; a poly sound switched to mono by its host; the
// arpeggiator; poly sounds; and the mode messages among the keys.
const SStreamCase kStreamCases[] = {
    {"a mono lead", "Synth Lead/Soft Sine Lead", {}},
    {"a mono lead retriggering", "Synth Lead/Soft Sine Lead", {{kVoiceTriggerMode, 0.0f}}},
    {"a mono lead restarting", "Synth Lead/Soft Sine Lead", {{kVoiceTriggerMode, 0.5f}}},
    {"a mono lead legato", "Synth Lead/Soft Sine Lead", {{kVoiceTriggerMode, 1.0f}}},
    {"a mono lead with glide", "Synth Lead/Classic Mono Lead", {}},
    {"a mono legato bass", "Bass/Acid Line", {}},
    {"a mono lead with four voices, the first stolen",
     "Synth Lead/Classic Mono Lead",
     {{kPolyphony, 0.0f}, {kVoiceStealing, 0.0f}}},
    {"a mono lead with four voices, the last stolen",
     "Synth Lead/Classic Mono Lead",
     {{kPolyphony, 0.0f}, {kVoiceStealing, 0.25f}}},
    {"a mono lead with four voices, the highest stolen",
     "Synth Lead/Classic Mono Lead",
     {{kPolyphony, 0.0f}, {kVoiceStealing, 0.5f}}},
    {"a mono lead with four voices, the lowest stolen",
     "Synth Lead/Classic Mono Lead",
     {{kPolyphony, 0.0f}, {kVoiceStealing, 0.75f}}},
    {"a mono lead with four voices, a released one stolen",
     "Synth Lead/Classic Mono Lead",
     {{kPolyphony, 0.0f}, {kVoiceStealing, 1.0f}}},
    {"an organ made mono", "Keys/Church Organ", {{kVoiceMode, 1.0f}}},
    {"the arpeggiator", "Arpeggios/ARP Multisaw", {}},
    {"the arpeggiator made mono", "Arpeggios/ARP Multisaw", {{kVoiceMode, 1.0f}}},
    {"an organ", "Keys/Church Organ", {}},
    {"a piano", "Keys/Digital Grand", {}},
    {"a mono lead among the mode messages", "Synth Lead/Soft Sine Lead", {}, true},
    {"an organ among the mode messages", "Keys/Church Organ", {}, true},
};

TEST(MpeStreamTest, EveryKeyReleasedLeavesNothingSounding) {
    for (const SStreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        const SLeft left = PlayStream(c, 1, 15000);
        EXPECT_EQ(left.voices, 0);
        EXPECT_EQ(left.keys, 0);
        EXPECT_LT(left.level, -60.0);
    }
}

// The same streams at a length of their own, for measuring (a run of its own:
// --gtest_also_run_disabled_tests; the events of each stream in MIROVEL_MPE_EVENTS, a million by
// default): what each leaves sounding, and the process's memory after a tenth and at the end.
TEST(MpeStreamTest, DISABLED_LongStreamsLeaveNothingSounding) {
    const char* asked = std::getenv("MIROVEL_MPE_EVENTS");
    const int count = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 1000000;
    for (const SStreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        const SLeft left = PlayStream(c, 1, count);
        std::printf("%-55s %d voices, %d keys, %7.1f dBFS; %ld kB after a tenth, %ld kB at the end\n", c.name,
                    left.voices, left.keys, left.level, left.residentAtATenth, left.residentAtTheEnd);
        EXPECT_EQ(left.voices, 0);
        EXPECT_EQ(left.keys, 0);
        EXPECT_LT(left.level, -60.0);
    }
}

}  // namespace
