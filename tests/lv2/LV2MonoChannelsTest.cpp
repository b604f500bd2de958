// A mono sound of the instrument fed from several MIDI channels by its host (two tracks into one instance): the later key sounds, and nothing sounds once the last key is up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/SpectrumMeasure.h"

namespace {

struct SChannelKey {
    uint8_t channel;  // 0 is MIDI channel 1
    uint8_t key;
};

double FrequencyOfKey(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Keys pressed 0.3 s apart and released in the order given 0.3 s apart, then key 62 on channel 1
// for 0.4 s, in 256-frame runs. Its magnitude over the 0.1 s before its release, and the level
// 1.2 s after its release.
struct SHeard {
    double later = 0.0;
    double afterRelease = 0.0;
};

SHeard PlayKeys(const char* sound, const std::vector<SChannelKey>& keys, const std::vector<int>& releases) {
    SHeard heard;
    const double rate = 44100.0;
    lv2test::CInstance instance(lv2test::kInstrumentURI, rate);
    EXPECT_NE(instance.instance(), nullptr);
    if (instance.instance() == nullptr || !lv2test::LoadPreset(instance, lv2test::kInstrumentURI, sound)) {
        ADD_FAILURE() << sound;
        return heard;
    }
    auto frame = [rate](double seconds) { return static_cast<int64_t>(seconds * rate); };
    std::vector<lv2test::SMidiEvent> midi;
    for (size_t i = 0; i < keys.size(); ++i)
        midi.push_back(lv2test::Note(frame(0.3 * static_cast<double>(i)), static_cast<uint8_t>(0x90 | keys[i].channel),
                                     keys[i].key, 100));
    double t = 0.3 * static_cast<double>(keys.size()) + 0.2;
    for (const int i : releases) {
        midi.push_back(lv2test::Note(frame(t), static_cast<uint8_t>(0x80 | keys[i].channel), keys[i].key, 0));
        t += 0.3;
    }
    const int64_t pressed = frame(t), released = frame(t + 0.4);
    midi.push_back(lv2test::Note(pressed, 0x90, 62, 100));
    midi.push_back(lv2test::Note(released, 0x80, 62, 0));
    instance.Render(released + frame(1.4), {256}, midi);
    const float* before = instance.Left().data() + released - frame(0.1);
    heard.later = testsupport::HannBinMagnitude(before, 4410, FrequencyOfKey(62), rate);
    heard.afterRelease = lv2test::RmsDecibels(instance.Left().data() + released + frame(1.2), 4410);
    return heard;
}

// For each mono sound, the same key and two keys on channels 1 and 2 and three keys on channels
// 1 to 3, released in either order: the later key sounds, and 1.2 s after its release the sound
// is as quiet, as the same keys on channel 1 released as pressed are there.
TEST(LV2MonoChannelsTest, TheLaterKeySoundsAndNothingSoundsAfterTheLastRelease) {
    struct SCase {
        const char* name;
        std::vector<SChannelKey> keys;
        std::vector<int> releases;
    };
    const SCase cases[] = {
        {"one key on channels 1 and 2, released on 2 first", {{0, 60}, {1, 60}}, {1, 0}},
        {"two keys on channels 1 and 2, the first released first", {{0, 60}, {1, 64}}, {0, 1}},
        {"three keys on channels 1 to 3, released the other way", {{0, 60}, {1, 64}, {2, 67}}, {2, 1, 0}},
    };
    for (const char* sound : {"Soft Sine Lead", "Acid Line", "Classic Mono Lead"}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << sound << ", " << c.name);
            std::vector<SChannelKey> oneChannel = c.keys;
            std::vector<int> asPressed;
            for (size_t i = 0; i < oneChannel.size(); ++i) {
                oneChannel[i].channel = 0;
                asPressed.push_back(static_cast<int>(i));
            }
            const SHeard one = PlayKeys(sound, oneChannel, asPressed);
            const SHeard heard = PlayKeys(sound, c.keys, c.releases);
            EXPECT_GT(heard.later, one.later / 2.0) << "the later key's magnitude";
            EXPECT_LT(heard.afterRelease, one.afterRelease + 6.0) << "dBFS 1.2 s after the last release";
        }
    }
}

}  // namespace
