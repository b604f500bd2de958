// The phaser: four to sixteen stages, an allpass without feedback, a notch at half mix, bounded feedback, no denormals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/filters_effects/CPhaserEffect.h"
#include "engine/CPhaserLFO.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/ModulationEffectFixture.h"

namespace {

using namespace effecttest;

class PhaserTest : public ModulationEffectTest {
protected:
    void SetUp() override {
        ModulationEffectTest::SetUp();
        m_Record = std::make_unique<SPhaserEffectChunk>();
        SPhaserEffectChunk& r = *m_Record;
        r.m_Frequency.m_nValue = 7000;
        r.m_Spread.m_nValue = 8000;
        r.m_Feedback.m_nValue = 8128;  // F = 0
        r.m_Mix.m_nValue = 16256;
        r.m_nSweepRange = 0;
        r.m_nSpreadModulation = 0;
        m_pEffect =
            std::make_unique<CPhaserEffect>(kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CPhaserLFO>());
    }

    static double Rms(const std::vector<float>& v, size_t start) {
        double sum = 0.0;
        for (size_t k = start; k < v.size(); ++k) sum += static_cast<double>(v[k]) * v[k];
        return std::sqrt(sum / static_cast<double>(v.size() - start));
    }

    std::unique_ptr<SPhaserEffectChunk> m_Record;
    std::unique_ptr<CPhaserEffect> m_pEffect;
};

TEST_F(PhaserTest, StageWordsGiveFourToSixteenStages) {
    const struct {
        int32_t word;
        int stages;
    } cases[] = {{0, 4}, {127, 4}, {128, 8}, {256, 12}, {384, 16}, {512, 16}, {1 << 20, 16}, {-128, 4}};
    for (const auto& c : cases) EXPECT_EQ(CPhaserEffect::StageCount(c.word), c.stages) << c.word;
    EXPECT_EQ(m_Record->m_LFO.m_nWaveform, 128);
    EXPECT_EQ(m_Record->m_LFO.m_Depth.m_nValue, 16256);
}

// Without feedback the wet path is a pure allpass cascade: sines keep their level at every
// stage count, including a word past the four choices.
TEST_F(PhaserTest, WithoutFeedbackTheWetSignalKeepsTheInputMagnitude) {
    for (int32_t word : {0, 128, 256, 384, 640}) {
        m_Record->m_nStages = word;
        for (double hertz : {150.0, 1000.0, 6000.0}) {
            m_pEffect->Reset(true);
            const SStereo in = Sine(kBlock * 200, hertz, 0.5, kHostRate);
            const SStereo out = RunEffect(*m_pEffect, in);
            const size_t settle = kBlock * 50;
            EXPECT_NEAR(Rms(out.left, settle) / Rms(in.left, settle), 1.0, 0.01) << word << " " << hertz;
            EXPECT_NEAR(Rms(out.right, settle) / Rms(in.right, settle), 1.0, 0.01) << word << " " << hertz;
        }
    }
}

TEST_F(PhaserTest, MixZeroPassesTheInput) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_nSweepRange = 16256;
    m_Record->m_Feedback.m_nValue = 16256;
    const SStereo in = Noise(kBlock * 16, 0.8f);
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST_F(PhaserTest, WithoutSweepTheCoefficientsStandStillAndHalfAMixSumsToANotch) {
    m_Record->m_nStages = 0;
    m_Record->m_Mix.m_nValue = 8128;
    RunEffect(*m_pEffect, SStereo(kBlock, 0.0f));
    float first[4];
    for (int i = 0; i < 4; ++i) first[i] = m_pEffect->GetCoefficient(0, i);
    EXPECT_GT(first[0], first[3]);  // stages spread upward: smaller coefficients
    RunEffect(*m_pEffect, SStereo(kBlock * 30, 0.0f));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pEffect->GetCoefficient(0, i), first[i]) << i;
    // Four stages turn 360 degrees at some frequency, where dry and wet cancel: the level of
    // some sine falls well below the input's.
    double lowest = 1.0;
    for (double hertz = 100.0; hertz < 15000.0; hertz *= 1.1) {
        m_pEffect->Reset(true);
        const SStereo in = Sine(kBlock * 60, hertz, 0.5, kHostRate);
        const SStereo out = RunEffect(*m_pEffect, in);
        lowest = std::min(lowest, Rms(out.left, kBlock * 30) / Rms(in.left, kBlock * 30));
    }
    EXPECT_LT(lowest, 0.2);
}

TEST_F(PhaserTest, TheFirstBlockAfterResetUsesTheNewCoefficientsWithoutAGlide) {
    m_Record->m_nStages = 0;
    RunEffect(*m_pEffect, SStereo(kBlock, 0.0f));
    const float before = m_pEffect->GetCoefficient(0, 0);
    m_Record->m_Frequency.m_nValue = 12000;
    m_pEffect->Reset(true);
    RunEffect(*m_pEffect, SStereo(kBlock, 0.0f));
    const float target = m_pEffect->GetCoefficient(0, 0);
    EXPECT_NE(before, target);
    // The first block after Reset matches a fresh effect exactly.
    SStereo impulse(kBlock);
    impulse.left[0] = 1.0f;
    m_pEffect->Reset(true);
    const SStereo a = RunEffect(*m_pEffect, impulse);
    CPhaserEffect fresh(kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CPhaserLFO>());
    const SStereo b = RunEffect(fresh, impulse);
    EXPECT_EQ(a.left, b.left);
}

TEST_F(PhaserTest, StrongFeedbackStaysBounded) {
    m_Record->m_Feedback.m_nValue = 16256;
    m_Record->m_nStages = 384;
    m_Record->m_nSweepRange = 16256;
    m_Record->m_nSpreadModulation = 16256;
    m_Record->m_LFO.m_Rate.m_nValue = 12000;
    const SStereo out = RunEffect(*m_pEffect, Noise(kBlock * 400, 1.0f));
    EXPECT_TRUE(AllFinite(out));
    EXPECT_LT(Peak(out.left), 100.0f);
}

TEST_F(PhaserTest, SilenceAfterASignalLeavesNoDenormals) {
    m_Record->m_Feedback.m_nValue = 16000;
    m_Record->m_nStages = 384;
    RunEffect(*m_pEffect, Noise(kBlock * 16, 1.0f));
    const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 2000));
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_NE(std::fpclassify(out.left[k]), FP_SUBNORMAL) << k;
        ASSERT_NE(std::fpclassify(out.right[k]), FP_SUBNORMAL) << k;
    }
    EXPECT_EQ(out.left.back(), 0.0f);
}

}  // namespace
