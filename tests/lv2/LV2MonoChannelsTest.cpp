// A mono sound of the instrument fed from several MIDI channels by its host (two tracks into one instance): the later key sounds, and nothing sounds once the last key is up; in MPE each member channel's voice follows that channel's keys alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/SpectrumMeasure.h"
#include "tests/support/TestSupport.h"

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

// The engine's "MIDI Input Channel" at 17 (MPE) in the user settings the plug-in's engine reads at
// its start, while it lives: made while no instance is alive, so that the next one starts the engine
// over them; the settings go again with it.
class CMpeSettings {
public:
    CMpeSettings() {
        lv2test::World();
        m_Path = std::filesystem::path(std::getenv("MIROVEL_APP_GROUP_DIR")) / "Config" / "MirovelIosConfig.txt";
        std::filesystem::create_directories(m_Path.parent_path());
        EXPECT_TRUE(testsupport::WriteTextFile(m_Path.string(), "MIDI Input Channel=17\n"));
    }
    ~CMpeSettings() {
        std::error_code error;
        std::filesystem::remove(m_Path, error);
    }
    CMpeSettings(const CMpeSettings&) = delete;
    CMpeSettings& operator=(const CMpeSettings&) = delete;

private:
    std::filesystem::path m_Path;
};

// In MPE, key 64 on channel 2, key 48 on channel 3 and key 67 on channel 2 over 64, pressed 0.3 s
// apart from 0.1 s and released 0.3 s apart from 1.2 s in each order, in 256-frame runs: channel
// 2's voice goes back to 64 when 67 is released while 64 is held (key 64's magnitude over 0.15 s
// from 0.15 s after the release, against its magnitude alone before 48), and 4 s after the last
// release nothing sounds (at 1.2 s the sounds' echoes are still heard, recorded as properties of
// the test).
TEST(LV2MonoChannelsTest, InMpeAMemberChannelsVoiceFollowsItsOwnKeysAndEndsWithTheirLastRelease) {
    const CMpeSettings mpe;
    const SChannelKey keys[] = {{1, 64}, {2, 48}, {1, 67}};
    const std::vector<int> orders[] = {{2, 0, 1}, {2, 1, 0}, {0, 2, 1}, {0, 1, 2}, {1, 2, 0}, {1, 0, 2}};
    const double rate = 44100.0;
    auto frame = [rate](double seconds) { return static_cast<int64_t>(seconds * rate); };
    for (const char* sound : {"Soft Sine Lead", "Classic Mono Lead"}) {
        for (const std::vector<int>& order : orders) {
            std::string name = std::string(sound) + ",";
            for (const int i : order) name += " " + std::to_string(keys[i].key);
            name += " released";
            SCOPED_TRACE(name);
            lv2test::CInstance instance(lv2test::kInstrumentURI, rate);
            ASSERT_NE(instance.instance(), nullptr);
            ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, sound));
            std::vector<lv2test::SMidiEvent> midi;
            for (size_t i = 0; i < std::size(keys); ++i)
                midi.push_back(lv2test::Note(frame(0.1 + 0.3 * static_cast<double>(i)),
                                             static_cast<uint8_t>(0x90 | keys[i].channel), keys[i].key, 100));
            int64_t released67 = -1;
            bool held64 = true;
            for (size_t j = 0; j < order.size(); ++j) {
                const int64_t at = frame(1.2 + 0.3 * static_cast<double>(j));
                const SChannelKey& key = keys[order[j]];
                midi.push_back(lv2test::Note(at, static_cast<uint8_t>(0x80 | key.channel), key.key, 0));
                if (order[j] == 2 && held64) released67 = at;
                if (order[j] == 0) held64 = false;
            }
            const int64_t last = frame(1.8);
            instance.Render(last + frame(4.2), {256}, midi);
            const std::vector<float>& left = instance.Left();
            auto magnitude = [&](int64_t from) {
                return testsupport::HannBinMagnitude(left.data() + from, 6615, FrequencyOfKey(64), rate);
            };
            if (released67 >= 0) {
                EXPECT_GT(magnitude(released67 + frame(0.15)), magnitude(frame(0.15)) / 2.0) << "key 64 after 67";
            }
            const double afterRelease = lv2test::RmsDecibels(left.data() + last + frame(1.2), 4410);
            const double longAfter = lv2test::RmsDecibels(left.data() + last + frame(4.0), 4410);
            RecordProperty(name + ": dBFS 1.2 s after the last release", std::to_string(afterRelease));
            RecordProperty(name + ": dBFS 4 s after the last release", std::to_string(longAfter));
            EXPECT_LT(longAfter, -60.0) << "dBFS 4 s after the last release";
        }
    }
}

}  // namespace
