// The plug-ins as a host loads them through lilv: the bundle's plug-ins and presets, the instrument's pitch, onsets and level in any host block, automation at its frame, state and presets.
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

class LV2InstrumentRateTest : public ::testing::TestWithParam<double> {};

// A4 held on the engine's sub-block grid (the unit starts a note at the sub-block its event falls
// in), in blocks of every kind: whole sub-blocks, one frame, and odd lengths that take the unit's
// carry path.
TEST_P(LV2InstrumentRateTest, PlaysInTuneOnTimeAndAtOneLevelInEveryHostBlock) {
    const double rate = GetParam();
    const std::vector<std::vector<uint32_t>> blockings = {{256}, {1}, {64}, {1024}, {37, 129, 7, 1000, 3}};
    const int64_t on = 1024;
    const int64_t length = static_cast<int64_t>(rate) * 3;
    int64_t referenceOnset = -1;
    double referenceLevel = 0.0;
    for (const std::vector<uint32_t>& blocks : blockings) {
        SCOPED_TRACE("blocks of " + std::to_string(blocks[0]) + " at " + std::to_string(rate));
        CInstance instance(kInstrument, rate);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(LoadPreset(instance, kInstrument, "Upright Thump"));
        instance.Render(on + length, blocks, {Note(on, 0x90, 69, 100), Note(on + length / 2, 0x80, 69, 0)});
        const int64_t onset = lv2test::FirstFrameAbove(instance.Left(), 0, 1e-6f);
        const float* steady = instance.Left().data() + on + length / 12;
        const double pitch = lv2test::MeasurePitch(steady, static_cast<size_t>(length / 3), 440.0, rate);
        const double level = lv2test::RmsDecibels(steady, static_cast<size_t>(length / 3));
        EXPECT_NEAR(1200.0 * std::log2(pitch / 440.0), 0.0, 1.0);
        // Nothing before the note; it sounds within the attack's first frames, behind the
        // output stage's lag at twice the host's rate.
        EXPECT_GE(onset, on);
        EXPECT_LT(onset, on + 16 + CLayerEffectChain::kTwiceRateLag);
        EXPECT_GT(level, -40.0);
        EXPECT_LT(level, -10.0);
        if (referenceOnset < 0) {
            referenceOnset = onset;
            referenceLevel = level;
        }
        EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(referenceOnset), 1.0);
        EXPECT_NEAR(level, referenceLevel, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LV2InstrumentRateTest, ::testing::Values(44100.0, 48000.0));

}  // namespace
