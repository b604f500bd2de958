// The two- and four-band equalisers: shelves at DC and Nyquist, a peak at its centre, unity transparent, steep slopes.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEQ2Effect.h"
#include "dsp/filters_effects/CEQ4Effect.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"

namespace {

using namespace effecttest;

// The alternating signal at the Nyquist frequency.
SStereo Nyquist(size_t n, float amplitude) {
    SStereo s(n);
    // Even frames hold +amplitude and odd ones -amplitude, one cycle every two frames, the highest
    // frequency a sampling rate can carry.
    for (size_t k = 0; k < n; ++k) s.left[k] = s.right[k] = (k & 1) != 0 ? -amplitude : amplitude;
    return s;
}

// Only the left channel is measured, and settle keeps the filters' onset out of the peak.
float Gain(const SStereo& out, float amplitude, size_t settle) { return Peak(out.left, settle) / amplitude; }

class EQ2Test : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SEQ2EffectChunk>();
        m_Record->m_Bands[0].m_Frequency.m_nValue = 6000;
        m_Record->m_Bands[1].m_Frequency.m_nValue = 9000;
        m_pEffect = std::make_unique<CEQ2Effect>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    std::unique_ptr<SEQ2EffectChunk> m_Record;
    // The effect works from a raw pointer to the record, so it is declared after it and destroyed
    // first. Tests change the record after construction and the effect follows.
    std::unique_ptr<CEQ2Effect> m_pEffect;
};

// The first two cases set the shelves to opposite gains, so a shelf reaching the wrong end of the
// band would show: a high shelf of 1/4 leaking into DC would pull the expected 4 towards 1.
TEST_F(EQ2Test, TheLowShelfActsAtDcAndTheHighShelfAtNyquist) {
    const struct {
        int32_t low, high;
        float dc, nyquist;
    } cases[] = {
        {16256, 0, 4.0f, 0.25f}, {0, 16256, 0.25f, 4.0f}, {-1, -1, 1.0f, 1.0f},  // -1: the unity value of the table
    };
    const int32_t unity = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
    for (const auto& c : cases) {
        // The marker -1 never reaches the record: it is swapped for the control value at which the
        // gain table gives 1.
        m_Record->m_Bands[0].m_Gain.m_nValue = c.low < 0 ? unity : c.low;
        m_Record->m_Bands[1].m_Gain.m_nValue = c.high < 0 ? unity : c.high;
        m_pEffect->Reset(true);
        // A constant input is the DC signal. Only the last 10 of the 200 blocks count, and the
        // reset before each run keeps the previous signal's filter state out of the measurement.
        const float dc = Gain(RunEffect(*m_pEffect, SStereo(kBlock * 200, 0.1f)), 0.1f, kBlock * 190);
        m_pEffect->Reset(true);
        const float ny = Gain(RunEffect(*m_pEffect, Nyquist(kBlock * 200, 0.1f)), 0.1f, kBlock * 190);
        EXPECT_NEAR(dc, c.dc, c.dc * 0.005f) << c.low << " " << c.high;
        EXPECT_NEAR(ny, c.nyquist, c.nyquist * 0.005f) << c.low << " " << c.high;
    }
}

TEST_F(EQ2Test, AddingIntoASilentOutputGivesTheSameSamplesAsWriting) {
    m_Record->m_Bands[0].m_Gain.m_nValue = 12000;
    m_Record->m_Bands[1].m_Gain.m_nValue = 3000;
    SStereo in = Noise(kBlock, 0.7f);
    SStereo written(kBlock), added(kBlock, 0.0f);
    m_pEffect->ProcessStereo(in.left.data(), in.right.data(), written.left.data(), written.right.data(), kBlock);
    // Without this reset the second pass would start from the filter state the first one left, and
    // the exact comparison would fail.
    m_pEffect->Reset(true);
    m_pEffect->ProcessStereoAddOutput(in.left.data(), in.right.data(), added.left.data(), added.right.data(), kBlock);
    EXPECT_EQ(written.left, added.left);
    EXPECT_EQ(written.right, added.right);
}

// All four bands start at unity gain, so a test that moves one measures it alone. The steep
// filters get their cutoffs here, but the tests that need them switch them on.
class EQ4Test : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SEQ4EffectChunk>();
        const int32_t unity = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        SEQ4EffectChunk& r = *m_Record;
        r.m_LowShelfFrequency.m_nValue = 4000;
        r.m_HighShelfFrequency.m_nValue = 12000;
        r.m_Peak1Frequency.m_nValue = 7000;
        r.m_Peak2Frequency.m_nValue = 10000;
        for (CModulateableParameter* g : {&r.m_LowShelfGain, &r.m_HighShelfGain, &r.m_Peak1Gain, &r.m_Peak2Gain}) {
            g->m_nValue = unity;
        }
        r.m_Peak1Quality.m_nValue = 8000;
        r.m_Peak2Quality.m_nValue = 8000;
        r.m_LowPassCutoff.m_nValue = 12000;
        r.m_HighPassCutoff.m_nValue = 3000;
        m_pEffect = std::make_unique<CEQ4Effect>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    std::unique_ptr<SEQ4EffectChunk> m_Record;
    std::unique_ptr<CEQ4Effect> m_pEffect;
};

TEST_F(EQ4Test, AllGainsAtUnityAreTransparent) {
    const SStereo in = Noise(kBlock * 20, 1.0f);
    const SStereo out = RunEffect(*m_pEffect, in);
    for (size_t k = 0; k < in.size(); ++k) {
        ASSERT_NEAR(out.left[k], in.left[k], 1e-5f) << k;
        ASSERT_NEAR(out.right[k], in.right[k], 1e-5f) << k;
    }
}

// These control values give 4 and 1/4 in the two-band equaliser; here the gain counts twice, 4 x 4
// = 16 and 1/4 x 1/4 = 1/16. With an input of 0.01 the boosted output stays near 0.16.
TEST_F(EQ4Test, ShelvesGiveTheirSquaredGainAtTheEndsOfTheBand) {
    m_Record->m_LowShelfGain.m_nValue = 16256;  // 4 squared
    m_Record->m_HighShelfGain.m_nValue = 0;     // 1/4 squared
    const float dc = Gain(RunEffect(*m_pEffect, SStereo(kBlock * 400, 0.01f)), 0.01f, kBlock * 390);
    m_pEffect->Reset(true);
    const float ny = Gain(RunEffect(*m_pEffect, Nyquist(kBlock * 400, 0.01f)), 0.01f, kBlock * 390);
    EXPECT_NEAR(dc, 16.0f, 0.1f);
    EXPECT_NEAR(ny, 1.0f / 16.0f, 0.001f);
}

TEST_F(EQ4Test, BothSteepFiltersOverwriteTheInputBuffersOneLeavesThemAlone) {
    const struct {
        int32_t highPass, lowPass;
        bool inputChanged;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        m_Record->m_nHighPassOn = c.highPass;
        m_Record->m_nLowPassOn = c.lowPass;
        m_pEffect->Reset(true);
        // Built anew for each case, since the call may write into it. A caller that still needs
        // its input must keep a copy when both filters are on.
        SStereo in = Noise(kBlock, 0.5f, 99u);
        const SStereo original = in;
        SStereo out(kBlock);
        m_pEffect->ProcessStereo(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock);
        EXPECT_EQ(in.left != original.left, c.inputChanged) << c.highPass << c.lowPass;
        if (c.inputChanged) {
            EXPECT_EQ(in.left, out.left);  // the bands are transparent
        }
    }
}

// Each 128 in the word adds a section to the first: 3 x 128 gives 4, 4 x 128 is held at 4, and
// negative words at 1.
TEST_F(EQ4Test, SlopeWordsOutsideTheFourSectionsAreKeptInsideAndStillFilter) {
    const struct {
        int32_t word;
        int sections;
    } cases[] = {{0, 1}, {3 * 128, 4}, {4 * 128, 4}, {0x7FFFFFFF, 4}, {-128, 1}, {INT32_MIN, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CEQ4Effect::SectionCount(c.word), c.sections) << c.word;
        m_Record->m_nHighPassOn = 1;
        m_Record->m_nHighPassSlope = c.word;
        m_pEffect->Reset(true);
        // A DC input decays through the high-pass instead of leaving stale scratch output.
        const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 400, 0.5f));
        EXPECT_LT(Peak(out.left, kBlock * 390), 1e-3f) << c.word;
    }
}

TEST_F(EQ4Test, APeakGivesItsGainAtTheCentreFrequency) {
    m_Record->m_Peak1Gain.m_nValue = 16256;  // 16
    const int rate = kHostRate;
    // The centre frequency of the peak's pitch index.
    const float index = CSynthTables::FilterFrequencyTable[7000 >> 7] +
                        static_cast<float>(7000 & 127) * CSynthTables::FilterFrequencyTable[128 + (7000 >> 7)];
    const double t = Channel()->GetTangentTable()[CEffect::ClampPitchIndex(static_cast<int>(index))];
    // This inverts t = tan(pi x f / rate), so a table value of 1 would mean a quarter of the rate.
    const double hertz = std::atan(t) * rate / M_PI;
    const SStereo out = RunEffect(*m_pEffect, Sine(kBlock * 800, hertz, 0.01, rate));
    EXPECT_NEAR(Peak(out.left, kBlock * 600) / 0.01f, 16.0f, 0.4f);
}

}  // namespace
