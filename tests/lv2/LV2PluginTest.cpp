// The plug-ins as a host loads them through lilv: the bundle's plug-ins and presets, the instrument's pitch, onsets and level in any host block, automation at its frame, a slot's value heard while playing, state and presets.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CLayerEffectChain.h"
#include "tests/lv2/LilvHost.h"

namespace {

using lv2test::CInstance;
using lv2test::SMidiEvent;
using lv2test::SPositionEvent;

using lv2test::LoadPreset;
using lv2test::Note;

constexpr const char* kInstrument = lv2test::kInstrumentURI;
constexpr const char* kEffect = lv2test::kEffectURI;

TEST(LV2BundleTest, ListsBothPlugInsAndTheFactoryPresetsByCategory) {
    const LilvPlugin* instrument = lv2test::Plugin(kInstrument);
    const LilvPlugin* effect = lv2test::Plugin(kEffect);
    ASSERT_NE(instrument, nullptr);
    ASSERT_NE(effect, nullptr);
    LilvNode* name = lilv_plugin_get_name(instrument);
    EXPECT_STREQ(lilv_node_as_string(name), "Mirovel");
    lilv_node_free(name);
    // The effect has the instrument's ports and its two inputs.
    EXPECT_EQ(lilv_plugin_get_num_ports(effect), lilv_plugin_get_num_ports(instrument) + 2);
    EXPECT_GT(lilv_plugin_get_num_ports(instrument), 600u);

    LilvNodes* holder = nullptr;
    const auto presets = lv2test::Presets(instrument, holder);
    EXPECT_EQ(presets.size(), 130u);
    LilvWorld* world = lv2test::World();
    LilvNode* bank = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#bank");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    std::vector<std::string> banks;
    for (const auto& [node, text] : presets) {
        EXPECT_FALSE(text.empty());
        LilvNode* its = lilv_world_get(world, node, bank, nullptr);
        ASSERT_NE(its, nullptr) << text;
        LilvNode* bankName = lilv_world_get(world, its, label, nullptr);
        ASSERT_NE(bankName, nullptr) << text;
        if (banks.empty() || banks.back() != lilv_node_as_string(bankName))
            banks.emplace_back(lilv_node_as_string(bankName));
        lilv_node_free(bankName);
        lilv_node_free(its);
    }
    EXPECT_GE(banks.size(), 8u);
    lilv_node_free(bank);
    lilv_node_free(label);
    lilv_nodes_free(holder);
    LilvNodes* effectHolder = nullptr;
    EXPECT_EQ(lv2test::Presets(effect, effectHolder).size(), 130u);
    lilv_nodes_free(effectHolder);
}

TEST(LV2InstrumentTest, RefusesARateItDoesNotRenderAtAndSaysWhy) {
    CInstance instance(kInstrument, 22050.0);
    EXPECT_EQ(instance.instance(), nullptr);
    bool told = false;
    for (const std::string& message : lv2test::LoggedMessages())
        told = told || message.find("22050") != std::string::npos;
    EXPECT_TRUE(told);
}

// A host's value of a slot that changes while the instance plays is heard from that block on: the
// default sound's echo and reverb taken out leave no tail, and the reverb put back into a slot
// rings again, its memory made for it (an export's block waits for the worker that makes it).
TEST(LV2InstrumentTest, AHostsValueOfASlotWhilePlayingTakesItsEffectInAndOut) {
    constexpr double kRate = 48000.0;
    const auto frame = [](double seconds) { return static_cast<int64_t>(seconds * kRate); };
    const auto tail = [&](const std::vector<CInstance::SControlChange>& changes) {
        CInstance instance(kInstrument, kRate);
        instance.Control("freewheel") = 1.0f;
        std::vector<SMidiEvent> chord;
        for (const uint8_t key : {48, 55, 64}) {
            chord.push_back(Note(frame(0.3), 0x90, key, 100));
            chord.push_back(Note(frame(0.5), 0x80, key, 0));
        }
        instance.Render(frame(1.5), {256}, chord, {}, changes);
        double energy = 0.0;
        for (int64_t k = frame(1.0); k < frame(1.5); ++k)
            energy += instance.Left()[static_cast<size_t>(k)] * instance.Left()[static_cast<size_t>(k)];
        return energy;
    };
    std::vector<CInstance::SControlChange> none;
    for (const char* slot : {"i1", "i2", "i3", "i4", "i5", "i6"}) none.push_back({frame(0.1), slot, 0.0f});
    std::vector<CInstance::SControlChange> reverb = none;
    reverb.push_back({frame(0.2), "i1", static_cast<float>(CLayerEffectChain::eReverb)});
    const double asItIs = tail({});
    const double without = tail(none);
    const double withTheReverb = tail(reverb);
    EXPECT_GT(asItIs, 1e-3);
    EXPECT_LT(without, asItIs * 1e-9);
    EXPECT_GT(withTheReverb, without * 1e6);
}

class LV2InstrumentRateTest : public ::testing::TestWithParam<double> {};

// A4 held, in blocks of every kind: whole sub-blocks, one frame, and odd lengths that take the
// unit's carry path. The unit starts a note with the first engine sub-block (16 to 128 frames, as
// the settings say) at or after its frame: a note on that grid sounds at its frame, one off it up
// to a sub-block later, and each at the same frame in every kind of blocks.
TEST_P(LV2InstrumentRateTest, PlaysInTuneOnTimeAndAtOneLevelInEveryHostBlock) {
    const double rate = GetParam();
    const std::vector<std::vector<uint32_t>> blockings = {{256}, {1}, {64}, {1024}, {37, 129, 7, 1000, 3}};
    const int64_t length = static_cast<int64_t>(rate) * 3;
    // The frames the attack takes to pass the threshold, from the note on the grid.
    int64_t attack = -1;
    for (const int64_t on : {1024, 1037}) {
        int64_t referenceOnset = -1;
        double referenceLevel = 0.0;
        for (const std::vector<uint32_t>& blocks : blockings) {
            SCOPED_TRACE("note at " + std::to_string(on) + " in blocks of " + std::to_string(blocks[0]) + " at " +
                         std::to_string(rate));
            CInstance instance(kInstrument, rate);
            ASSERT_NE(instance.instance(), nullptr);
            ASSERT_TRUE(LoadPreset(instance, kInstrument, "Upright Thump"));
            instance.Render(on + length, blocks, {Note(on, 0x90, 69, 100), Note(on + length / 2, 0x80, 69, 0)});
            const int64_t onset = lv2test::FirstFrameAbove(instance.Left(), 0, 1e-6f);
            const float* steady = instance.Left().data() + on + length / 12;
            const double pitch = lv2test::MeasurePitch(steady, static_cast<size_t>(length / 3), 440.0, rate);
            const double level = lv2test::RmsDecibels(steady, static_cast<size_t>(length / 3));
            EXPECT_NEAR(1200.0 * std::log2(pitch / 440.0), 0.0, 1.0);
            // Nothing before the note; it sounds within the attack's first frames from its sub-block,
            // behind the output stage's lag at twice the host's rate.
            if (attack < 0) attack = onset - on;
            EXPECT_GE(attack, 0);
            EXPECT_LT(attack, 16 + CLayerEffectChain::kTwiceRateLag);
            const int64_t start = onset - attack;
            EXPECT_EQ(start % 16, 0);
            EXPECT_GE(start, on);
            EXPECT_LT(start, on + 128);
            EXPECT_GT(level, -40.0);
            EXPECT_LT(level, -10.0);
            if (referenceOnset < 0) {
                referenceOnset = onset;
                referenceLevel = level;
            }
            EXPECT_EQ(onset, referenceOnset);
            EXPECT_NEAR(level, referenceLevel, 0.1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LV2InstrumentRateTest, ::testing::Values(44100.0, 48000.0));

}  // namespace
