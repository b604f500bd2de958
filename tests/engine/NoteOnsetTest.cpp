// A note that starts on a voice still sounding, or ends at once, moves from the old sound to the new one without a step the sound itself never makes, in every trigger and stealing mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/MidiPacket.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/generated/ParameterNames.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/VoiceTestFixture.h"

namespace noteonset {

constexpr int kRate = 44100;
constexpr int kBlock = 256;

struct SEvent {
    double at;  // seconds
    uint8_t status, key;
};

struct SOnsetCase {
    std::string name;
    int trigger;   // the trigger mode: 0 retrigger, 1 restart, 2 legato
    int stealing;  // the stealing mode, with four voices
    bool mono;
    std::vector<SEvent> events;
    double onset;  // seconds: the note-on whose step is measured
};

class NoteOnsetTest : public voicetest::InstalledDefinitionsTest, public ::testing::WithParamInterface<SOnsetCase> {
protected:
    // The init patch as a sine with a long release, so that any break in
    // the wave at a note-on stands far above the wave's own steps; seeded and started.
    void Start(const SOnsetCase& c) {
        MakeSineChannel(kRate, kBlock, 0.8f);
        SComplexMidiSynthChunk& record = *m_pChannel->GetChunk();
        record.m_Layer.m_nParameter12 = c.mono ? 128 : 0;
        record.m_nNumberOfVoices = 0;  // four voices
        record.m_nParameter5 = c.stealing * 128;
        record.m_nParameter6 = c.trigger * 128;
        m_pChannel->StartPlayback(true, true, true);
        m_pChannel->GetMidiChannel()->UpdateDiscreteChannelParameters();
    }

    // The events played at their times, for seconds; both sides.
    void Play(const std::vector<SEvent>& events, double seconds, std::vector<float>& left, std::vector<float>& right) {
        const int blocks = static_cast<int>(seconds * kRate) / kBlock + 1;
        std::vector<float> l(kBlock), r(kBlock);
        left.clear();
        right.clear();
        for (int b = 0; b < blocks; ++b) {
            std::vector<MidiPacket> packets;
            for (const SEvent& e : events) {
                const int at = static_cast<int>(e.at * kRate + 0.5);
                if (at / kBlock == b)
                    packets.push_back(testpackets::Packet(e.status, e.key, e.status == 0x90 ? 100 : 0,
                                                          static_cast<uint32_t>(at % kBlock)));
            }
            ASSERT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                                      static_cast<int>(packets.size()), nullptr,
                                                                      nullptr, l.data(), r.data(), kBlock));
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
    }

    static double Step(const std::vector<float>& x, size_t from, size_t to) {
        double worst = 0.0;
        for (size_t n = std::max<size_t>(from, 1); n < std::min(to, x.size()); ++n)
            worst = std::max(worst, std::fabs(static_cast<double>(x[n]) - x[n - 1]));
        return worst;
    }

    // The 99.9th percentile of the steps from one frame to the next over the stretch.
    static double PercentileStep(const std::vector<float>& x, size_t from, size_t to) {
        std::vector<double> steps;
        for (size_t n = std::max<size_t>(from, 1); n < std::min(to, x.size()); ++n)
            steps.push_back(std::fabs(static_cast<double>(x[n]) - x[n - 1]));
        if (steps.empty()) return 0.0;
        const size_t k = static_cast<size_t>(0.999 * static_cast<double>(steps.size() - 1));
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
        return steps[k];
    }
};

// The sound's own steps: the 99.9th percentile of the steps of each key of the case held alone from
// silence, of the 100 ms before the measured note-on and of 100 ms after its first 20 ms. The
// largest step around the note-on stays within 3 dB of them; a wave that breaks at full level
// leaves 10 dB and more.
TEST_P(NoteOnsetTest, MovesFromTheOldSoundToTheNewWithoutAStepOfItsOwn) {
    const SOnsetCase& c = GetParam();
    std::vector<float> left, right;
    double own[2] = {0.0, 0.0};
    std::vector<uint8_t> keys;
    for (const SEvent& e : c.events)
        if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
    for (uint8_t key : keys) {
        Start(c);
        Play({{0.0, 0x90, key}}, 0.3, left, right);
        for (int side = 0; side < 2; ++side)
            own[side] = std::max(own[side], PercentileStep(side == 0 ? left : right, 0, left.size()));
    }
    Start(c);
    double last = 0.0;
    for (const SEvent& e : c.events) last = std::max(last, e.at);
    Play(c.events, last + 0.3, left, right);
    const size_t at = static_cast<size_t>(c.onset * kRate + 0.5);
    const size_t before = static_cast<size_t>(0.1 * kRate), fade = kRate / 50;
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& x = side == 0 ? left : right;
        own[side] = std::max({own[side], PercentileStep(x, at > before ? at - before : 0, at > 64 ? at - 64 : 0),
                              PercentileStep(x, at + fade, at + fade + before)});
        ASSERT_GT(own[side], 0.0);
        const double step = Step(x, at > 64 ? at - 64 : 0, at + kRate / 50);
        const double db = 20.0 * std::log10(step / own[side]);
        std::printf("%-40s side %d: onset step %+6.1f dB against the sound's own\n", c.name.c_str(), side, db);
        EXPECT_LE(db, 3.0) << c.name << (side == 0 ? " left" : " right");
    }
}

std::vector<SOnsetCase> Cases() {
    std::vector<SOnsetCase> cases;
    static const char* kTriggers[] = {"retrigger", "restart", "legato"};
    auto add = [&](const std::string& name, int trigger, int stealing, bool mono, std::vector<SEvent> events,
                   double onset) {
        cases.push_back({name + ", " + kTriggers[trigger], trigger, stealing, mono, std::move(events), onset});
    };
    for (int t = 0; t < 3; ++t) {
        // A mono note started 20 ms after the last one was let go, its release still sounding.
        add("mono detached", t, 0, true, {{0.0, 0x90, 69}, {0.2, 0x80, 69}, {0.22, 0x90, 76}, {0.5, 0x80, 76}}, 0.22);
        // The same key struck again while it releases.
        add("mono re-attack", t, 0, true, {{0.0, 0x90, 69}, {0.2, 0x80, 69}, {0.22, 0x90, 69}}, 0.22);
        // A mono note held over into the next.
        add("mono overlapping", t, 0, true, {{0.0, 0x90, 69}, {0.2, 0x90, 76}, {0.21, 0x80, 69}}, 0.2);
        // A note let go at once after it starts: in the tick it starts in (where it plays
        // nothing), in a later one, and just after a block's end.
        add("released at once", t, 0, false, {{0.0, 0x90, 69}, {0.001, 0x80, 69}}, 0.0);
        add("released after 5 ms", t, 0, false, {{0.0, 0x90, 69}, {0.005, 0x80, 69}}, 0.005);
        add("released in the next block", t, 0, false, {{0.0055, 0x90, 69}, {0.0065, 0x80, 69}}, 0.0055);
        add("mono released at once", t, 0, true,
            {{0.0, 0x90, 69}, {0.2, 0x80, 69}, {0.22, 0x90, 76}, {0.221, 0x80, 76}}, 0.221);
        // Five held keys on four voices: the fifth steals by the stealing mode.
        for (int s = 0; s < 5; ++s)
            add("steal of a held voice, mode " + std::to_string(s), t, s, false,
                {{0.0, 0x90, 57}, {0.05, 0x90, 60}, {0.1, 0x90, 64}, {0.15, 0x90, 67}, {0.2, 0x90, 71}}, 0.2);
        // Four released keys still sounding, then a fifth.
        for (int s = 0; s < 5; ++s)
            add("steal of a releasing voice, mode " + std::to_string(s), t, s, false,
                {{0.0, 0x90, 57},
                 {0.05, 0x90, 60},
                 {0.1, 0x90, 64},
                 {0.15, 0x90, 67},
                 {0.16, 0x80, 57},
                 {0.16, 0x80, 60},
                 {0.16, 0x80, 64},
                 {0.16, 0x80, 67},
                 {0.18, 0x90, 71}},
                0.18);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, NoteOnsetTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SOnsetCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace noteonset
