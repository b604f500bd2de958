// The display renderers: the frequency axis, the display filter, the response, transfer and
// shape curves, and the helpers that reduce, smooth and map them, over the engine's own tables.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "editor/CEngineDisplayTables.h"
#include "ui/framework/UIHelpers.h"
#include "ui/views/CBiquadFilterCoefficients.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// One sine period as the level a waveform manager would give (value, delta pairs).
class SineWaveform : public CDisplayWaveformSource {
public:
    SineWaveform() {
        for (int k = 0; k < kLength; ++k) {
            m_Level[2 * k] = static_cast<float>(std::sin(6.283185307179586 * k / kLength));
            m_Level[2 * k + 1] = 0.0f;
        }
    }
    bool Hold(bool sequence, int index, SDisplayWave*) const override { return !sequence && index == 7; }
    const float* GetLevel(const SDisplayWave&, int, int level, int* length) const override {
        if (level != 0) return nullptr;
        *length = kLength;
        return m_Level;
    }

private:
    static constexpr int kLength = 2048;
    float m_Level[2 * kLength];
};

class DisplayRenderersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.0f, 1.0f, 0);
    }
    void SetUp() override {
        SDisplayTables tables = CEngineDisplayTables(nullptr, nullptr).Tables();
        tables.waveforms = &m_Sine;
        CDSPDisplayHelpers::SetTables(tables);
    }
    void TearDown() override { CDSPDisplayHelpers::SetTables(SDisplayTables()); }

    // The value whose trunc(value x 127) picks the saturation gain closest to 1.
    static float UnityGainValue() {
        int best = 0;
        for (int i = 0; i < 128; ++i) {
            if (std::fabs(CSynthTables::SaturationGainTable[i] - 1.0f) <
                std::fabs(CSynthTables::SaturationGainTable[best] - 1.0f))
                best = i;
        }
        return (best + 0.5f) / 127.0f;
    }

    SineWaveform m_Sine;
};

TEST_F(DisplayRenderersTest, FrequencyAxisIsComputedOncePerCountAndSpansTheDisplayRange) {
    InitializeFrequencyTable(333);
    const int before = FrequencyTableComputations();
    InitializeFrequencyTable(333);
    EXPECT_EQ(FrequencyTableComputations(), before);
    EXPECT_EQ(gFrequencyTableSize, 333);
    EXPECT_FLOAT_EQ(gFrequencyTable[0], static_cast<float>(std::tan(0.000295293996069111)));
    EXPECT_LT(gFrequencyTable[332], std::tan(0.48f));
    for (int i = 1; i < 333; ++i) ASSERT_GT(gFrequencyTable[i], gFrequencyTable[i - 1]);
    InitializeFrequencyTable(334);
    EXPECT_EQ(FrequencyTableComputations(), before + 1);
    // Counts the axis cannot hold leave it alone.
    InitializeFrequencyTable(kMaxDisplayPoints + 1);
    InitializeFrequencyTable(0);
    EXPECT_EQ(gFrequencyTableSize, 334);
}

TEST_F(DisplayRenderersTest, DisplayFilterHasTheShapeOfItsMode) {
    const float fc = 0.25f;
    struct Case {
        const char* name;
        CBiquadFilterCoefficients filter;
        float dcDb, atCutoffDb, nyquistSideDb;
    };
    const float minus3 = 20.0f * std::log10(1.0f / std::sqrt(2.0f));
    const Case cases[] = {
        {"first-order low-pass", CBiquadFilterCoefficients(kFilterModeLowPass, fc, 1.0f), 0.0f, minus3, -100.0f},
        {"first-order high-pass", CBiquadFilterCoefficients(kFilterModeHighPass, fc, 1.0f), -100.0f, minus3, 0.0f},
        {"low-pass with gain 2", CBiquadFilterCoefficients(kFilterModeLowPass, fc, 0.7071f, 2.0f), 6.0206f,
         minus3 + 6.0206f, -100.0f},
        {"high-pass", CBiquadFilterCoefficients(kFilterModeHighPass, fc, 0.7071f, 1.0f), -100.0f, minus3, 0.0f},
        {"notch", CBiquadFilterCoefficients(kFilterModeNotch, fc, 2.0f, 1.0f), 0.0f, -100.0f, 0.0f},
        {"first-order allpass", CBiquadFilterCoefficients(kFilterModeAllpass, fc, 1.0f), 0.0f, 0.0f, 0.0f},
        {"allpass", CBiquadFilterCoefficients(kFilterModeAllpass, fc, 0.7f, 1.0f), 0.0f, 0.0f, 0.0f},
        {"morph at the low end", CBiquadFilterCoefficients::Morph(fc, 0.7071f, 1.0f, 0.0f), 0.0f, minus3, -100.0f},
        {"morph at the high end", CBiquadFilterCoefficients::Morph(fc, 0.7071f, 1.0f, 1.0f), -100.0f, minus3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = [&](float x) {
            return CDSPDisplayHelpers::MagnitudeToDb(std::abs(c.filter.getComplexResponseAt(x)));
        };
        EXPECT_NEAR(db(0.0f), c.dcDb, 0.05f);
        EXPECT_NEAR(db(fc), c.atCutoffDb, 0.05f);
        EXPECT_NEAR(db(1.0f), c.nyquistSideDb, 0.05f);
    }
    // A band-pass peaks at its gain at the centre.
    const CBiquadFilterCoefficients band(kFilterModeBandPass, fc, 3.0f, 1.0f);
    EXPECT_NEAR(std::abs(band.getComplexResponseAt(fc)), 1.0f, 1e-4f);
}

TEST_F(DisplayRenderersTest, ButterworthCascadesAreThreeDecibelsDownAtTheirCutoff) {
    for (int sections = 1; sections <= 4; ++sections) {
        SCOPED_TRACE(sections);
        CBiquadFilterCoefficients low[4], high[4];
        CBiquadFilterCoefficients::GenerateButterworthLPCoefficients(sections, 0.3f, low);
        CBiquadFilterCoefficients::GenerateButterworthHPCoefficients(sections, 0.3f, high);
        std::complex<float> l = 1.0f, h = 1.0f, lowAtDc = 1.0f;
        for (int s = 0; s < sections; ++s) {
            l *= low[s].getComplexResponseAt(0.3f);
            h *= high[s].getComplexResponseAt(0.3f);
            lowAtDc *= low[s].getComplexResponseAt(0.0f);
        }
        EXPECT_NEAR(std::abs(l), 1.0f / std::sqrt(2.0f), 2e-3f);
        EXPECT_NEAR(std::abs(h), 1.0f / std::sqrt(2.0f), 2e-3f);
        EXPECT_NEAR(std::abs(lowAtDc), 1.0f, 1e-4f);
    }
}

TEST_F(DisplayRenderersTest, DecibelsFloorAtMinusOneHundred) {
    const float cases[][2] = {{0.0f, -100.0f}, {1e-7f, -100.0f}, {1e-5f, -100.0f}, {1.0f, 0.0f}, {10.0f, 20.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CDSPDisplayHelpers::MagnitudeToDb(c[0]), c[1]) << c[0];
}

TEST_F(DisplayRenderersTest, EqualiserPairAtUnityGainIsFlat) {
    const float unity = UnityGainValue();
    for (int count : {1, 100, 512, kMaxDisplayPoints}) {
        SCOPED_TRACE(count);
        std::vector<float> out(static_cast<size_t>(count), 99.0f);
        ASSERT_TRUE(CDSPDisplayHelpers::RenderEQ2Response(out.data(), count, unity, 0.3f, 0.0f, unity, 0.7f, 0.0f));
        for (float v : out) ASSERT_NEAR(v, 0.0f, 1e-4f);
    }
    // Cuts: the low band's high-pass takes the bottom away, the high band's low-pass the top.
    std::vector<float> out(256);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderEQ2Response(out.data(), 256, unity, 0.5f, 1.0f, unity, 0.5f, 0.0f));
    EXPECT_LT(out.front(), -20.0f);
    EXPECT_NEAR(out.back(), 0.0f, 0.5f);
    // A boosted low shelf lifts the bottom by its gain.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderEQ2Response(out.data(), 256, 1.0f, 0.5f, 0.0f, unity, 0.5f, 0.0f));
    EXPECT_NEAR(out.front(), CDSPDisplayHelpers::MagnitudeToDb(CSynthTables::SaturationGainTable[127]), 0.1f);
}

// Every renderer writes exactly what it promises (one value or one pair per point) and not a
// value past it; one given a count it cannot draw writes nothing.
TEST_F(DisplayRenderersTest, RenderersWriteExactlyTheirPointsOrPairs) {
    const float u = UnityGainValue();
    using Render = std::function<bool(float*, int)>;
    struct Case {
        const char* name;
        int perPoint;
        Render render;
    };
    const Case cases[] = {
        {"eq2", 1,
         [&](float* o, int n) { return CDSPDisplayHelpers::RenderEQ2Response(o, n, u, 0.2f, 0, u, 0.8f, 0); }},
        {"eq4", 1,
         [&](float* o, int n) {
             return CDSPDisplayHelpers::RenderEQ4Response(o, n, u, 0.2f, u, 0.8f, 0.8f, 0.4f, 0.5f, 0.3f, 0.6f, 0.5f,
                                                          1.0f, 0.1f, 0.5f, 1.0f, 0.9f, 1.0f);
         }},
        {"phaser", 1,
         [](float* o, int n) { return CDSPDisplayHelpers::RenderPhaserResponse(o, n, 3, 0.5f, 0.8f, 0.05f, 0.3f); }},
        {"chorus", 1, [](float* o, int n) { return CDSPDisplayHelpers::RenderChorusResponse(o, n, 0.5f, 0.7f, 0.2f); }},
        {"compressor", 1,
         [](float* o, int n) { return CDSPDisplayHelpers::RenderCompressorResponse(o, n, 1.0f, 0.5f, 0.5f, -60, 0); }},
        {"lo-fi", 1, [](float* o, int n) { return CDSPDisplayHelpers::RenderLoFiResponse(o, n, 1.0f, 0.2f, 0.5f); }},
        {"filter", 2,
         [](float* o, int n) { return CDSPDisplayHelpers::RenderFilterResponse(o, n, 0.5f, 0.5f, 0.5f, 1, 0); }},
        {"lfo", 2,
         [](float* o, int n) { return CDSPDisplayHelpers::RenderLFOResponse(o, n, 7, true, 1, 0.3f, 0.1f, 0); }},
        {"envelope", 2,
         [](float* o, int n) {
             return CDSPDisplayHelpers::RenderADSREnvelope(o, n, 0, 0.2f, 0.5f, 0.3f, 0.5f, 0.6f, 0.4f, 0.5f);
         }},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases) {
        for (int count : {1, 37, 1024, 3000, kMaxDisplayPoints}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
            std::vector<float> out(static_cast<size_t>(c.perPoint * count + 8), nan);
            ASSERT_TRUE(c.render(out.data(), count));
            for (int i = 0; i < c.perPoint * count; ++i) ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(i)])) << i;
            for (size_t i = static_cast<size_t>(c.perPoint * count); i < out.size(); ++i)
                ASSERT_TRUE(std::isnan(out[i]));
        }
        std::vector<float> out(8, nan);
        EXPECT_FALSE(c.render(out.data(), 0)) << c.name;
        EXPECT_FALSE(c.render(out.data(), kMaxDisplayPoints + 1)) << c.name;
        for (float v : out) EXPECT_TRUE(std::isnan(v)) << c.name;
    }
}

TEST_F(DisplayRenderersTest, SettingsOutsideTheModelsDrawNothing) {
    std::vector<float> out(64, 5.0f);
    EXPECT_FALSE(CDSPDisplayHelpers::RenderPhaserResponse(out.data(), 32, 4, 0.5f, 0.5f, 0.1f, 0.2f));
    EXPECT_FALSE(CDSPDisplayHelpers::RenderPhaserResponse(out.data(), 32, -1, 0.5f, 0.5f, 0.1f, 0.2f));
    EXPECT_FALSE(CDSPDisplayHelpers::RenderFilterResponse(out.data(), 32, 0.5f, 0.5f, 0.5f, 13, 0));
    for (float v : out) EXPECT_EQ(v, 5.0f);
    // Without the engine's tables nothing that reads them is drawn.
    CDSPDisplayHelpers::SetTables(SDisplayTables());
    EXPECT_FALSE(CDSPDisplayHelpers::RenderEQ2Response(out.data(), 32, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0));
    EXPECT_FALSE(CDSPDisplayHelpers::RenderADSREnvelope(out.data(), 32, 0, 0, 0, 0, 0, 1, 0, 0));
    for (float v : out) EXPECT_EQ(v, 5.0f);
}

TEST_F(DisplayRenderersTest, FilterCurveFollowsItsTypeAndGain) {
    std::vector<float> out(2 * 128);
    // Unity gain (2 x 0.5) without the resonance compensation: a low-pass starts at 0 dB.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderFilterResponse(out.data(), 128, 0.5f, 0.0f, 0.5f, 0, 1));
    EXPECT_NEAR(out[1], 0.0f, 0.5f);
    EXPECT_LT(out[2 * 127 + 1], -20.0f);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderFilterResponse(out.data(), 128, 0.5f, 0.0f, 0.5f, 2, 1));
    EXPECT_LT(out[1], -20.0f);
    EXPECT_NEAR(out[2 * 127 + 1], 0.0f, 0.5f);
    for (int j = 0; j < 128; ++j) ASSERT_LE(out[2 * j], out[2 * j + 1]);
}

TEST_F(DisplayRenderersTest, CompressorCurveIsTheTransferAboveAndBelowItsThreshold) {
    // Threshold 0.5 is -10 dB; ratio 1 is 20:1; 1280 points from -60 to 20 dB step 1/16 dB. The
    // narrowest knee averages three neighbours, which leaves straight parts straight.
    std::vector<float> out(1280);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderCompressorResponse(out.data(), 1280, 0.0f, 0.5f, 1.0f, -60.0f, 20.0f));
    EXPECT_NEAR(out[1], -60.0f + 0.0625f, 1e-4f);
    EXPECT_NEAR(out[480], -30.0f, 1e-4f);
    EXPECT_NEAR(out[1200], -10.0f + 25.0f / 20.0f, 1e-4f);
    // The widest knee rounds the corner: below both straight parts there, rising throughout.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderCompressorResponse(out.data(), 1280, 1.0f, 0.5f, 1.0f, -60.0f, 20.0f));
    EXPECT_LT(out[800], -11.0f);
    for (size_t i = 1; i < out.size(); ++i) ASSERT_GT(out[i], out[i - 1]) << i;
}

TEST_F(DisplayRenderersTest, LoFiWithoutMixIsThePlainSine) {
    std::vector<float> out(64);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLoFiResponse(out.data(), 64, 0.0f, 0.5f, 0.5f));
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], std::sin(6.283185307179586 * i / 64), 1e-6);
    // Fully wet with the shortest hold: every value is the previous sample rounded down to a level.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLoFiResponse(out.data(), 64, 1.0f, 0.0f, 0.0f));
    const float levels = CSynthTables::BitDepthTable2[0];
    EXPECT_EQ(out[0], 0.0f);
    for (int i = 1; i < 64; ++i) {
        const float previous = static_cast<float>(std::sin(6.283185307179586 * (i - 1) / 64));
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], std::trunc(levels * previous) / levels) << i;
    }
}

TEST_F(DisplayRenderersTest, WaveformPeaksCoverTheSourceAndPadPastItsEnd) {
    const float source[4] = {1.0f, -2.0f, 3.0f, -4.0f};
    struct Case {
        const char* name;
        int points;
        bool mode, smooth;
        std::vector<float> pairs;
    };
    const Case cases[] = {
        {"two pairs", 2, false, false, {-2, 1, -4, 3}},
        {"more points than samples repeat samples",
         8,
         false,
         false,
         {1, 1, 1, 1, -2, -2, -2, -2, 3, 3, 3, 3, -4, -4, -4, -4}},
        {"runs past the end show the pad", 6, true, false, {1, 1, -2, -2, 3, 3, -4, -4, 9, 9, 9, 9}},
        {"runs of two", 3, true, false, {-2, 1, -4, 3, 9, 9}},
        {"smoothing blends the neighbours, ends repeated", 2, false, true, {-2.5f, 1.5f, -3.5f, 2.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out(2 * static_cast<size_t>(c.points));
        ASSERT_TRUE(CDSPDisplayHelpers::FindWaveformPeaks(source, 4, c.mode, out.data(), c.points, 9.0f, c.smooth));
        EXPECT_EQ(out, c.pairs);
    }
}

TEST_F(DisplayRenderersTest, MovingAverageSmoothsInPlace) {
    std::vector<float> step = {0, 0, 0, 3, 3, 3};
    std::vector<float> same = step;
    ASSERT_TRUE(CDSPDisplayHelpers::MAFilter(same.data(), 6, 1));
    EXPECT_EQ(same, step);
    ASSERT_TRUE(CDSPDisplayHelpers::MAFilter(step.data(), 6, 3));
    EXPECT_EQ(step, (std::vector<float>{0, 0, 1, 2, 3, 3}));
    std::vector<float> big(kMaxDisplayPoints, 1.0f);
    EXPECT_FALSE(CDSPDisplayHelpers::MAFilter(big.data(), kMaxDisplayPoints, 4096));
}

TEST_F(DisplayRenderersTest, CoordinatesMapAndFollowersTrack) {
    EXPECT_EQ(UIHelpers::transformCoordinate(0.5f, 0.0f, 1.0f, 100, 0), 50);
    EXPECT_EQ(UIHelpers::transformCoordinate(0.333f, 0.0f, 1.0f, 0, 10), 3);
    EXPECT_FLOAT_EQ(UIHelpers::transformCoordinateFloat(0.25f, 0.0f, 1.0f, 96.0f, 0.0f), 72.0f);
    EXPECT_EQ(UIHelpers::transformCoordinate(0.5f, 1.0f, 1.0f, 7, 90), 7);
    EXPECT_EQ(UIHelpers::transformCoordinateFloat(0.5f, 1.0f, 1.0f, 7.0f, 90.0f), 7.0f);
    float state = 0.0f;
    EXPECT_EQ(CDSPDisplayHelpers::EnvelopeFollower(-0.8f, state, 0.0f, 0.9f), 0.8f);
    EXPECT_EQ(state, 0.8f);
    EXPECT_FLOAT_EQ(CDSPDisplayHelpers::EnvelopeFollower(0.0f, state, 0.0f, 0.5f), 0.4f);
}

TEST_F(DisplayRenderersTest, EnvelopeWithAllTimesZeroHasThreeEqualSegments) {
    // Sustain at full level: a rise, a flat top and a fall.
    std::vector<float> out(2 * 1024);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderADSREnvelope(out.data(), 1024, 0, 0, 0.5f, 0, 0.5f, 1.0f, 0, 0.5f));
    int topStart = -1, topEnd = -1;
    for (int j = 0; j < 1024; ++j) {
        if (out[2 * static_cast<size_t>(j)] > 0.999f) {
            if (topStart < 0) topStart = j;
            topEnd = j;
        }
    }
    EXPECT_NEAR(topStart, 1024 / 3, 2);
    EXPECT_NEAR(topEnd - topStart + 1, 1024 / 3, 3);
    EXPECT_NEAR(1024 - 1 - topEnd, 1024 / 3, 3);
    EXPECT_NEAR(out[0], 0.0f, 0.01f);
    EXPECT_NEAR(out[2 * 1023 + 1], 0.0f, 0.01f);
    // Longer times take their share: attack 1 (128 units) against 1 + 1.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderADSREnvelope(out.data(), 1024, 0, 1.0f, 0.5f, 0, 0.5f, 1.0f, 0, 0.5f));
    int first = 0;
    while (first < 1024 && out[2 * static_cast<size_t>(first)] <= 0.999f) ++first;
    EXPECT_NEAR(first, 1024 * 128 / 130, 3);
}

TEST_F(DisplayRenderersTest, LfoShapeComesFromItsWaveformAndIsRepeatable) {
    std::vector<float> out(2 * 64), again(2 * 64);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLFOResponse(out.data(), 64, 7, true, 1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(out[2 * 16 + 1], 1.0f, 0.01f);  // a quarter period in
    EXPECT_NEAR(out[2 * 48], -1.0f, 0.01f);
    // Unipolar lifts the same shape to 0..amount; the phase shifts it.
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLFOResponse(out.data(), 64, 7, false, 0.5f, 0.0f, 0.0f, 0.25f));
    EXPECT_NEAR(out[1], 0.5f, 0.01f);
    EXPECT_NEAR(out[2 * 32], 0.0f, 0.01f);
    // The random part and the steps: one seed, one picture.
    CDSPDisplayHelpers::SetRandomSeed(42);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLFOResponse(out.data(), 64, 7, true, 0.5f, 0.5f, 0.3f, 0.0f));
    ASSERT_TRUE(CDSPDisplayHelpers::RenderLFOResponse(again.data(), 64, 7, true, 0.5f, 0.5f, 0.3f, 0.0f));
    EXPECT_EQ(out, again);
    // An unloaded waveform is a flat line at 0.
    std::fill(out.begin(), out.end(), 3.0f);
    EXPECT_FALSE(CDSPDisplayHelpers::RenderLFOResponse(out.data(), 64, 8, true, 1.0f, 0.0f, 0.0f, 0.0f));
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

}  // namespace
