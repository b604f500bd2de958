// The engine's "MIDI Input Channel" changed while keys are held, from each kind of value to every other (one MIDI channel, another, omni, MPE), on a mono and a poly sound: nothing sounds 4 s after the keys' note-offs, and keys struck after the change play in the new mode and end with their own note-offs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CChannelInterface.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"

namespace inputchannelswitch {

constexpr double kRate = 44100.0;
int64_t Frames(double seconds) { return static_cast<int64_t>(seconds * kRate); }

// MIDI channels 1, 2 and 16, omni and MPE: the engine tells one channel from another by the
// value alone, so these stand for every value.
const int kValues[] = {0, 1, 15, 16, 17};

std::string Named(int value) {
    if (value < 16) return "channel " + std::to_string(value + 1);
    return value == 16 ? "omni" : "MPE";
}

struct SSound {
    const char* file;
    bool mono;
};
// A mono lead and a poly organ, whose echoes and reverberation last about 4 s after a release.
const SSound kSounds[] = {{"Synth Lead/Soft Sine Lead", true}, {"Keys/Church Organ", false}};

struct SSwitched {
    double held = 0.0;          // dBFS over 0.1 s before the change
    double afterRelease = 0.0;  // dBFS over 0.1 s from 4 s after the held keys' note-offs
    int laterVoices = 0;        // the voices while the later keys are held
    double later = 0.0;         // dBFS over 0.1 s while they are held
    double afterLater = 0.0;    // dBFS over 0.1 s from 4 s after their note-offs
};

// Key 60 on channel 1 and key 64 on channel 2 from 0.1 s, the setting changed from one value to
// another at 0.6 s (between two calls), the two note-offs at 1.0 s; key 67 on channels 2 and 3
// (67 and 71 on a mono sound) from 5.2 s to 5.6 s. In 512-frame calls.
SSwitched PlaySwitch(const SSound& sound, int from, int to) {
    SSwitched played;
    hosttest::InputChannel setting(from);
    hosttest::StandInHost host(false, kRate);
    const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/" + sound.file + ".tvpr";
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0) << path;
    const int64_t change = Frames(0.6), released = Frames(1.0), pressed = Frames(5.2), off = Frames(5.6);
    EXPECT_EQ(host.Render(change, {512},
                          {hosttest::Midi(Frames(0.1), 0x90, 60, 100), hosttest::Midi(Frames(0.1), 0x91, 64, 100)}),
              noErr);
    played.held = hosttest::Decibels(host, change - Frames(0.1), Frames(0.1));
    setting.Set(to);
    const uint8_t second = sound.mono ? 71 : 67;
    EXPECT_EQ(host.Render(pressed + Frames(0.2) - change, {512},
                          {hosttest::Midi(released, 0x80, 60, 0), hosttest::Midi(released, 0x81, 64, 0),
                           hosttest::Midi(pressed, 0x91, 67, 100), hosttest::Midi(pressed, 0x92, second, 100)}),
              noErr);
    played.laterVoices = host.Unit().getSynth()->GetNumberOfVoices();
    EXPECT_EQ(host.Render(off + Frames(4.1) - host.sampleTime, {512},
                          {hosttest::Midi(off, 0x81, 67, 0), hosttest::Midi(off, 0x82, second, 0)}),
              noErr);
    played.afterRelease = hosttest::Decibels(host, released + Frames(4.0), Frames(0.1));
    played.later = hosttest::Decibels(host, off - Frames(0.1), Frames(0.1));
    played.afterLater = hosttest::Decibels(host, off + Frames(4.0), Frames(0.1));
    return played;
}

// Every change among the values, on both sounds: the keys held across it sound before it and not
// 4 s after their note-offs; the later keys play in the new mode (on the mono sound a voice for
// each member channel in MPE, else one; on the poly sound one key in omni, where both channels
// fold into one and the unit drops the repeat, else two) and end with their note-offs. The levels
// 4 s after the held keys' note-offs are recorded as the test's properties.
TEST(InputChannelSwitchTest, KeysHeldAcrossAChangeEndAndKeysAfterItPlayInTheNewMode) {
    for (const SSound& sound : kSounds) {
        for (const int from : kValues) {
            for (const int to : kValues) {
                if (from == to) continue;
                const std::string name = std::string(sound.file) + ", " + Named(from) + " to " + Named(to);
                SCOPED_TRACE(name);
                const SSwitched played = PlaySwitch(sound, from, to);
                RecordProperty(name + ": dBFS 4 s after the held keys' note-offs", std::to_string(played.afterRelease));
                EXPECT_GT(played.held, -40.0) << "dBFS of the held keys before the change";
                EXPECT_LT(played.afterRelease, -60.0) << "dBFS 4 s after the held keys' note-offs";
                const int voices = sound.mono ? (to == 17 ? 2 : 1) : (to == 16 ? 1 : 2);
                EXPECT_EQ(played.laterVoices, voices) << "voices of the later keys";
                EXPECT_GT(played.later, -40.0) << "dBFS of the later keys";
                EXPECT_LT(played.afterLater, -60.0) << "dBFS 4 s after the later keys' note-offs";
            }
        }
    }
}

}  // namespace inputchannelswitch
