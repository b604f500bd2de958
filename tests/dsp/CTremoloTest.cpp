// The tremolo's gain: a half to one and a half at full depth, a straight ramp per block, no glide after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dsp/filters_effects/CTremolo.h"
#include "engine/CTremoloLFO.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/ModulationEffectFixture.h"

namespace {

using namespace effecttest;

// Feeds known signals through a CTremolo in blocks of kBlock frames and reads the gain off the
// output: with an input of 1.0, each output sample is the gain itself. The settings sit in one LFO
// record that the fixture owns and the effect gets as a raw pointer, so a test changes rate or the
// off flag there between blocks. GetPreviousGain, read after a block, gives the gain that block
// was heading for on one side.
class TremoloTest : public ModulationEffectTest {
protected:
    void SetUp() override {
        ModulationEffectTest::SetUp();
        m_Record = std::make_unique<SLFOChunk>();
        m_Record->m_Rate.m_nValue = 9000;
        m_pEffect = std::make_unique<CTremolo>(kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CTremoloLFO>());
    }

    // Declared before the effect so that it is destroyed after it, as members go in reverse order.
    std::unique_ptr<SLFOChunk> m_Record;
    std::unique_ptr<CTremolo> m_pEffect;
};

TEST_F(TremoloTest, FullDepthSwingsTheGainBetweenAHalfAndOneAndAHalf) {
    ASSERT_EQ(m_Record->m_Depth.m_nValue, 16384);  // set by the LFO's binding
    ASSERT_EQ(m_Record->m_nOff, 0);
    std::vector<float> one(kBlock, 1.0f), outL(kBlock), outR(kBlock);
    // Both start outside the expected range, so the first samples replace them.
    float low = 10.0f, high = -10.0f;
    for (int block = 0; block < 3000; ++block) {
        std::vector<float> inL = one, inR = one;
        m_pEffect->ProcessStereo(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        for (int k = 0; k < kBlock; ++k) {
            low = std::min({low, outL[static_cast<size_t>(k)], outR[static_cast<size_t>(k)]});
            high = std::max({high, outL[static_cast<size_t>(k)], outR[static_cast<size_t>(k)]});
        }
    }
    // The near checks show that the swing reaches both ends; the two after them allow only
    // rounding beyond the ends.
    EXPECT_NEAR(low, 0.5f, 0.02f);
    EXPECT_NEAR(high, 1.5f, 0.02f);
    EXPECT_GE(low, 0.5f - 1e-5f);
    EXPECT_LE(high, 1.5f + 1e-5f);
}

TEST_F(TremoloTest, EachBlockIsAStraightRampFromThePreviousGainToTheNewOne) {
    const SStereo in(kBlock * 200, 1.0f);
    m_pEffect->Reset(true);
    SStereo out(in.size());
    // A negative value means no block has run yet; the first block is then expected flat at its
    // target.
    std::vector<float> previous = {-1.0f, -1.0f};
    for (size_t start = 0; start < in.size(); start += kBlock) {
        std::vector<float> inL(kBlock, 1.0f), inR(kBlock, 1.0f);
        m_pEffect->ProcessStereo(inL.data(), inR.data(), out.left.data() + start, out.right.data() + start, kBlock);
        for (int side = 0; side < 2; ++side) {
            const float* o = (side == 0 ? out.left.data() : out.right.data()) + start;
            const float target = m_pEffect->GetPreviousGain(side);
            const float from =
                previous[static_cast<size_t>(side)] < 0.0f ? target : previous[static_cast<size_t>(side)];
            for (int k = 0; k < kBlock; ++k) {
                // From 1.0 to 1.2, the sample at kBlock / 2 is 1.1. The last sample stays one step
                // short of the target, which the next block's first sample takes.
                const float expected = from + static_cast<float>(k) * (target - from) / kBlock;
                ASSERT_NEAR(o[k], expected, 1e-5f) << start << " " << side << " " << k;
            }
            previous[static_cast<size_t>(side)] = target;
        }
    }
}

TEST_F(TremoloTest, TheFirstBlockAfterResetHasNoGlideAndAConstantLfoGivesAConstantGain) {
    m_Record->m_Rate.m_nValue = 0;
    m_Record->m_nOff = 1;  // depth 0: the LFO's offset, 1
    const SStereo in = Noise(kBlock * 4, 0.5f);
    const SStereo out = RunEffect(*m_pEffect, in);
    for (size_t k = 0; k < in.size(); ++k) {
        ASSERT_FLOAT_EQ(out.left[k], in.left[k]);
        ASSERT_FLOAT_EQ(out.right[k], in.right[k]);
    }
    m_Record->m_nOff = 0;
    m_Record->m_Rate.m_nValue = 9000;
    for (int i = 0; i < 37; ++i) RunEffect(*m_pEffect, SStereo(kBlock, 1.0f));
    m_pEffect->Reset(true);
    const SStereo ones(kBlock, 1.0f);
    const SStereo first = RunEffect(*m_pEffect, ones);
    // Equal start and target make the step zero, so the comparison can be exact.
    for (int k = 1; k < kBlock; ++k) EXPECT_EQ(first.left[static_cast<size_t>(k)], first.left[0]) << k;
    EXPECT_EQ(first.left[0], m_pEffect->GetPreviousGain(0));
}

}  // namespace
