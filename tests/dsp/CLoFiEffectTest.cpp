// The lo-fi effect: the dry mix bit for bit, the quantiser's steps, held values moving at the wrap, the low-pass alone.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CLoFiEffect.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"

namespace {

using namespace effecttest;

// Runs one lo-fi effect on generated noise, constants and sines and checks what comes out against
// the settings in a chunk record. The effect is built once per test on a raw pointer to that
// record, and the tests edit the record afterwards, so they rely on the effect reading its
// settings while it processes. The defaults turn the mix, bit depth and cutoff up and leave hold
// and resonance at zero, so a test changes just what it is about. The record is declared before
// the effect and therefore outlives it on destruction.
class LoFiTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SLoFiEffectChunk>();
        m_Record->m_Mix.m_nValue = 16256;
        m_Record->m_BitDepth.m_nValue = 16256;  // 24 bits
        m_Record->m_Hold.m_nValue = 0;          // 1 frame
        m_Record->m_Cutoff.m_nValue = 16256;
        m_Record->m_Resonance.m_nValue = 0;
        m_pEffect = std::make_unique<CLoFiEffect>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    std::unique_ptr<SLoFiEffectChunk> m_Record;
    std::unique_ptr<CLoFiEffect> m_pEffect;
};

TEST_F(LoFiTest, MixZeroPassesTheInputBitExactInBothHoldBranches) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_BitDepth.m_nValue = 0;
    m_Record->m_Resonance.m_nValue = 16256;
    // The effect is not reset between holds, so state left by one pass must not leak into the dry
    // output of the next.
    for (int32_t hold : {0, 8000, 16256}) {
        m_Record->m_Hold.m_nValue = hold;
        const SStereo in = Noise(kBlock * 16, 1.0f, static_cast<uint32_t>(hold) + 1u);
        const SStereo out = RunEffect(*m_pEffect, in);
        EXPECT_EQ(out.left, in.left) << "hold " << hold;
        EXPECT_EQ(out.right, in.right) << "hold " << hold;
    }
    // The pre-filter's gain carries the wet share, so nothing was held.
    EXPECT_EQ(m_pEffect->GetHeldValue(0), 0.0f);
    EXPECT_EQ(m_pEffect->GetHeldValue(1), 0.0f);
}

// Each input is scaled by 4, cut to an integer and scaled back: -0.3 gives -1.2, then -1, then
// -0.25. Rounding down would give -0.5 instead, which is why both signs are tested.
TEST_F(LoFiTest, TheQuantiserTruncatesTowardsZeroInStepsOfOneOverTheLevels) {
    m_Record->m_BitDepth.m_nValue = 0;  // 2 bits: 4 levels
    ASSERT_FLOAT_EQ(CSynthTables::BitDepthTable2[0], 4.0f);
    const struct {
        float input;
        float expected;
    } cases[] = {{0.3f, 0.25f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {-0.3f, -0.25f}, {0.99f, 0.75f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        m_pEffect->Reset(true);
        // The input is constant and only the last frame is compared, which leaves the low-pass 40
        // blocks to settle.
        const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 40, c.input));
        // The resonant low-pass passes DC with gain 1.
        EXPECT_NEAR(out.left.back(), c.expected, 1e-5f) << c.input;
        EXPECT_NEAR(out.right.back(), c.expected, 1e-5f) << c.input;
    }
}

TEST_F(LoFiTest, HeldValuesChangeOnlyWhenTheHoldPhaseWraps) {
    m_Record->m_Hold.m_nValue = 16256;  // 32 frames at the host rate
    // The hold lasts the same time at each rate, so its length in frames grows with the factor: 32
    // x 4 = 128.
    const struct {
        int factor;
        int period;
    } cases[] = {{1, 32}, {2, 64}, {4, 128}};
    for (const auto& c : cases) {
        m_pEffect->SetSamplingRate(SetFactor(c.factor));
        m_pEffect->Reset(true);
        const SStereo in = Sine(static_cast<size_t>(c.period) * 8, 50.0, 0.8, kHostRate * c.factor);
        std::vector<float> out(16), outR(16);
        float held = m_pEffect->GetHeldValue(0);
        for (int k = 0; k < c.period * 8; k += 16) {
            // Frame by frame through blocks of 16: record where the held value moves.
            std::vector<float> l(in.left.begin() + k, in.left.begin() + k + 16);
            std::vector<float> r(in.right.begin() + k, in.right.begin() + k + 16);
            m_pEffect->ProcessStereo(l.data(), r.data(), out.data(), outR.data(), 16);
            const float now = m_pEffect->GetHeldValue(0);
            if (now != held) {
                // A change lands in the block that holds frame period - 1 of a period.
                EXPECT_EQ((k + 15) % c.period, c.period - 1) << "factor " << c.factor << " block at " << k;
                held = now;
            }
        }
        // Without this, a held value that never moved would pass the loop unchecked.
        EXPECT_NE(held, 0.0f) << "factor " << c.factor;
    }
}

TEST_F(LoFiTest, AtTwentyFourBitsAndAHoldOfOneItIsAResonantLowPassOnly) {
    m_Record->m_Cutoff.m_nValue = 9000;
    m_Record->m_Resonance.m_nValue = 8000;
    const SStereo low = RunEffect(*m_pEffect, Sine(kBlock * 100, 100.0, 0.5, kHostRate));
    // Clears the filter state left by the 100 Hz run before the 15 kHz one.
    m_pEffect->Reset(true);
    const SStereo high = RunEffect(*m_pEffect, Sine(kBlock * 100, 15000.0, 0.5, kHostRate));
    EXPECT_NEAR(Peak(low.left, kBlock * 50), 0.5f, 0.01f);
    EXPECT_LT(Peak(high.left, kBlock * 50), 0.05f);
}

}  // namespace
