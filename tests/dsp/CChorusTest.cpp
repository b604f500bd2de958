// The chorus: ten milliseconds of delay per unit, each line on its side, the dry mix, width, a feedback tail that dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CChorus.h"
#include "engine/CChorusLFO.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/ModulationEffectFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

class ChorusTest : public ModulationEffectTest {
protected:
    void SetUp() override {
        ModulationEffectTest::SetUp();
        m_Record = std::make_unique<SChorusChunk>();
        SChorusChunk& r = *m_Record;
        r.m_Mix.m_nValue = 16256;
        r.m_Width.m_nValue = 16256;
        r.m_Centre.m_nValue = 8128;  // left line left, right line right
        r.m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.0f);
        r.m_LeftDelay.m_nValue = 16256;  // 10 ms
        r.m_RightDelay.m_nValue = 8128;  // 5 ms
        m_pEffect = std::make_unique<CChorus>(CChorus::kDefaultLength, kHostRate, Channel(), nullptr, m_Record.get(),
                                              ChainLFO<CChorusLFO>());
        m_pEffect->PrepareMemory();  // as a slot that selects it would
        // A still LFO: both outputs 0.
        r.m_LFO.m_nOff = 1;
    }

    // Delays the LFO sweeps fast and deep, a short one on the left, with feedback.
    void SweepWithFeedback() {
        SChorusChunk& r = *m_Record;
        r.m_LFO.m_nOff = 0;
        r.m_LFO.m_Rate.m_nValue = 12000;
        r.m_LFO.m_Depth.m_nValue = 16256;
        r.m_Feedback.m_nValue = 12000;
        r.m_LeftDelay.m_nValue = 900;
        r.m_RightDelay.m_nValue = 3000;
    }

    // The tap of the eight-point table that carries a whole-frame read.
    static int CentreTap() {
        const float* taps = CSynthTables::SincTable8;
        return static_cast<int>(std::max_element(taps, taps + 8) - taps);
    }

    std::unique_ptr<SChorusChunk> m_Record;
    std::unique_ptr<CChorus> m_pEffect;
};

TEST_F(ChorusTest, TheDelayOfASettingIsTenMillisecondsPerUnit) {
    EXPECT_DOUBLE_EQ(m_pEffect->GetDelayScale(), 441.0 * 65536.0);
    double left = 0.0, right = 0.0;
    m_pEffect->TargetDelays(0.25f, 0.0f, &left, &right);
    EXPECT_DOUBLE_EQ(left, 1.25 * 441.0 * 65536.0);
    EXPECT_DOUBLE_EQ(right, 0.5 * 441.0 * 65536.0);
}

TEST_F(ChorusTest, AnImpulseComesOutOfEachLineAtItsDelayOnItsSide) {
    SStereo in(kBlock * 20);
    in.left[0] = 1.0f;
    in.right[100] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    const int centre = CentreTap();
    const auto leftPeak = std::max_element(out.left.begin(), out.left.end()) - out.left.begin();
    const auto rightPeak = std::max_element(out.right.begin(), out.right.end()) - out.right.begin();
    EXPECT_EQ(leftPeak, 441 - centre);
    EXPECT_EQ(rightPeak, 100 + 220 - centre);
    EXPECT_NEAR(out.left[static_cast<size_t>(leftPeak)], 1.0f, 1e-3f);
    // Fully apart: nothing of the left line on the right.
    EXPECT_LT(Peak(std::vector<float>(out.right.begin(), out.right.begin() + 300)), 1e-6f);
}

TEST_F(ChorusTest, MixZeroPassesTheInputWhileTheLinesFill) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_LFO.m_nOff = 0;
    m_Record->m_LFO.m_Rate.m_nValue = 9000;
    const SStereo in = Noise(kBlock * 16, 0.7f);
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST_F(ChorusTest, WidthZeroPutsBothLinesInTheCentre) {
    m_Record->m_Width.m_nValue = 0;
    SStereo in(kBlock * 20);
    in.left[0] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    const size_t peak = static_cast<size_t>(441 - CentreTap());
    EXPECT_NEAR(out.left[peak], 0.5f, 1e-3f);
    EXPECT_NEAR(out.right[peak], 0.5f, 1e-3f);
}

TEST_F(ChorusTest, FeedbackAtTheTableEndsIsLimitedToPointNineNine) {
    m_Record->m_Feedback.m_nValue = 16256;
    EXPECT_FLOAT_EQ(m_pEffect->GetFeedback(), 0.99f);
    m_Record->m_Feedback.m_nValue = 0;
    EXPECT_FLOAT_EQ(m_pEffect->GetFeedback(), -0.99f);
    // The loop decays: full feedback with a held delay stays bounded.
    m_Record->m_Feedback.m_nValue = 16256;
    m_Record->m_LeftDelay.m_nValue = 200;
    const SStereo out = RunEffect(*m_pEffect, Noise(kBlock * 400, 1.0f));
    EXPECT_TRUE(AllFinite(out));
    EXPECT_LT(Peak(out.left), 200.0f);
}

TEST_F(ChorusTest, AFeedbackTailDiesToZeroWithoutDenormals) {
    m_Record->m_Feedback.m_nValue = 16256;
    m_Record->m_LeftDelay.m_nValue = 200;
    m_Record->m_RightDelay.m_nValue = 300;
    RunEffect(*m_pEffect, Noise(kBlock * 16, 1.0f));
    const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 1000));
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_NE(std::fpclassify(out.left[k]), FP_SUBNORMAL) << k;
        ASSERT_NE(std::fpclassify(out.right[k]), FP_SUBNORMAL) << k;
    }
    EXPECT_EQ(out.left.back(), 0.0f);
    EXPECT_EQ(out.right.back(), 0.0f);
}

class ChorusFormTest : public formtests::TFormTest<ChorusTest> {};
MIROVEL_FORM_TESTS(ChorusFormTest);

// Each form (eight frames at a time with AVX2) gives the bits of the base's four at a time,
// through delays the LFO sweeps, with feedback, in blocks that leave four frames over and around
// the line's end and its guard copies.
TEST_P(ChorusFormTest, EachFormGivesTheBitsOfTheBase) {
    SweepWithFeedback();
    CChorus base(CChorus::kDefaultLength, kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CChorusLFO>());
    base.PrepareMemory();
    const SStereo in = Noise(kBlock * 400, 0.7f);
    ExpectTheSameBits(*m_pEffect, Form(), base, in);
}

// Vectors of frames in each form against the frames one at a time, over the reference signals,
// through delays the LFO sweeps, with feedback.
TEST_P(ChorusFormTest, VectorsOfFramesGiveTheBitsOfTheFramesOneAtATime) {
    SweepWithFeedback();
    const simdforms::CScopedForm inForce(Form());
    for (const auto& [name, signal] : ReferenceSignals()) {
        CChorus vectors(CChorus::kDefaultLength, kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CChorusLFO>());
        CChorus reference(CChorus::kDefaultLength, kHostRate, Channel(), nullptr, m_Record.get(),
                          ChainLFO<CChorusLFO>());
        vectors.PrepareMemory();
        reference.PrepareMemory();
        SCOPED_TRACE(name);
        ExpectTheReferenceBits(vectors, reference, signal, {64, 1, 63, 2, 128, 17});
    }
}

}  // namespace
