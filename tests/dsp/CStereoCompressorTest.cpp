// The compressor: its static curve around the threshold, full-scale DC settling on it, the side chain's source.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CStereoCompressor.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"

namespace {

using namespace effecttest;

class CompressorTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SCompressorChunk>();
        m_Record->m_MakeUpGain.m_nValue = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        m_Record->m_Threshold.m_nValue = 0;  // -20 dB
        m_Record->m_Ratio.m_nValue = 16256;  // 20:1
        m_Record->m_Knee.m_nValue = 0;
        m_pEffect = std::make_unique<CStereoCompressor>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    std::unique_ptr<SCompressorChunk> m_Record;
    std::unique_ptr<CStereoCompressor> m_pEffect;
};

TEST_F(CompressorTest, FullScaleDcSettlesOnTheStaticCurve) {
    // 0 dB in, threshold -20 dB, 20:1: -19 dB out, a gain of 0.112.
    const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 350, 1.0f));
    EXPECT_NEAR(out.left.back(), 0.112f, 0.112f * 0.02f);
    EXPECT_NEAR(out.right.back(), 0.112f, 0.112f * 0.02f);
}

TEST_F(CompressorTest, StaticCurvePointsBelowAtAndAboveTheThreshold) {
    const struct {
        int32_t threshold, ratio, knee;
        float level;
        float gain;
    } cases[] = {
        {0, 16256, 0, 0.05f, 1.0f},  // below -20 dB: untouched
        {0, 16256, 0, 0.5f, std::pow(10.0f, (-20.0f + 13.979f / 20.0f + 6.021f) / 20.0f)},
        {0, 0, 0, 2.0f, 1.0f},          // 1:1
        {16256, 16256, 0, 0.5f, 1.0f},  // threshold 0 dB
        {0, 16256, 16256, 0.1f, 0.0f},  // knee: below 1 at the threshold
    };
    for (const auto& c : cases) {
        m_pEffect->CalculateTable(c.knee >> 6, c.threshold, c.ratio);
        const float* table = m_pEffect->GetGainTable();
        const float position = c.level * 256.0f;
        const int i = static_cast<int>(position);
        const float gain = table[i] + (position - static_cast<float>(i)) * (table[i + 1] - table[i]);
        if (c.gain > 0.0f) {
            EXPECT_NEAR(gain, c.gain, c.gain * 0.01f) << c.threshold << " " << c.ratio << " " << c.level;
        } else {
            EXPECT_LT(gain, 0.99f);
            EXPECT_GT(gain, 0.5f);
        }
    }
}

TEST_F(CompressorTest, TheSideChainSourceChoosesTheDetectorAndCorruptWordsStayInRange) {
    const struct {
        int32_t word;
        int source;
    } cases[] = {{0, 0}, {128, 1}, {3 * 128, 3}, {99 * 128, 3}, {-128, 0}, {INT32_MIN, 0}, {INT32_MAX, 3}};
    for (const auto& c : cases) EXPECT_EQ(CStereoCompressor::SideChainSource(c.word), c.source) << c.word;

    // Source 1 without a host side chain reads silence there: no compression of a loud input.
    m_Record->m_nSideChainSource = 128;
    SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 100, 1.0f));
    EXPECT_NEAR(out.left.back(), 1.0f, 1e-3f);
    // The own input compresses.
    m_Record->m_nSideChainSource = 0;
    out = RunEffect(*m_pEffect, SStereo(kBlock * 300, 1.0f));
    EXPECT_LT(out.left.back(), 0.2f);
    // A corrupt word reads a real pair of buffers (the layer output).
    m_Record->m_nSideChainSource = INT32_MAX;
    out = RunEffect(*m_pEffect, SStereo(kBlock * 10, 1.0f));
    EXPECT_TRUE(AllFinite(out));
}

}  // namespace
