// The phaser: four to sixteen stages, an allpass without feedback, a notch at half mix, bounded feedback, no denormals, and pairs of frames sharing their stage coefficients held to the frame-by-frame bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/filters_effects/CPhaserEffect.h"
#include "engine/CPhaserLFO.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/ModulationEffectFixture.h"

namespace {

using namespace effecttest;

// Each test turns words in the record and then runs the effect, which was built on a pointer to
// that same record, so a change made after SetUp still reaches it. SetUp starts from a still,
// fully wet phaser without feedback, and a test turns on just what it measures.
class PhaserTest : public ModulationEffectTest {
protected:
    void SetUp() override {
        ModulationEffectTest::SetUp();
        m_Record = std::make_unique<SPhaserEffectChunk>();
        SPhaserEffectChunk& r = *m_Record;
        r.m_Frequency.m_nValue = 7000;
        r.m_Spread.m_nValue = 8000;
        // 8128 is the middle of the 0 to 16256 range, so words above and below it give feedback of
        // opposite sign.
        r.m_Feedback.m_nValue = 8128;  // F = 0
        r.m_Mix.m_nValue = 16256;
        r.m_nSweepRange = 0;
        r.m_nSpreadModulation = 0;
        m_pEffect =
            std::make_unique<CPhaserEffect>(kHostRate, Channel(), nullptr, m_Record.get(), ChainLFO<CPhaserLFO>());
    }

    // Leaves out the samples before start so that the filters' settling does not count. start must
    // be below v.size(), or the division has no samples to divide by.
    static double Rms(const std::vector<float>& v, size_t start) {
        double sum = 0.0;
        for (size_t k = start; k < v.size(); ++k) sum += static_cast<double>(v[k]) * v[k];
        return std::sqrt(sum / static_cast<double>(v.size() - start));
    }

    // Declared before the effect, and so destroyed after it: the effect holds a raw pointer to
    // this record.
    std::unique_ptr<SPhaserEffectChunk> m_Record;
    std::unique_ptr<CPhaserEffect> m_pEffect;
};

TEST_F(PhaserTest, StageWordsGiveFourToSixteenStages) {
    // Each 128 in the word adds four stages, held between 4 and 16: 127 still gives 4, 128 gives
    // 8, and both 512 and 1 << 20 stay at 16. A negative word falls to the lowest choice.
    const struct {
        int32_t word;
        int stages;
    } cases[] = {{0, 4}, {127, 4}, {128, 8}, {256, 12}, {384, 16}, {512, 16}, {1 << 20, 16}, {-128, 4}};
    for (const auto& c : cases) EXPECT_EQ(CPhaserEffect::StageCount(c.word), c.stages) << c.word;
    // SetUp leaves the LFO's words alone, so these are the values the record comes with.
    EXPECT_EQ(m_Record->m_LFO.m_nWaveform, 128);
    EXPECT_EQ(m_Record->m_LFO.m_Depth.m_nValue, 16256);
}

// Without feedback the wet path is a pure allpass cascade: sines keep their level at every
// stage count, including a word past the four choices.
TEST_F(PhaserTest, WithoutFeedbackTheWetSignalKeepsTheInputMagnitude) {
    for (int32_t word : {0, 128, 256, 384, 640}) {
        m_Record->m_nStages = word;
        for (double hertz : {150.0, 1000.0, 6000.0}) {
            // Clears the stages, so that no sine is measured with the tail of the one before.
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
    // Sweep and feedback are at full, so any trace of the wet path would show. The comparison is
    // exact: the dry gain must be 1 and the wet share 0, not merely small.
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
    // The coefficients are worked out while a block runs, so one block of silence comes before
    // they are read.
    RunEffect(*m_pEffect, SStereo(kBlock, 0.0f));
    float first[4];
    for (int i = 0; i < 4; ++i) first[i] = m_pEffect->GetCoefficient(0, i);
    EXPECT_GT(first[0], first[3]);  // stages spread upward: smaller coefficients
    RunEffect(*m_pEffect, SStereo(kBlock * 30, 0.0f));
    // Compared exactly, since even a slow drift over the thirty blocks would mean that something
    // still moves them.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pEffect->GetCoefficient(0, i), first[i]) << i;
    // Four stages turn 360 degrees at some frequency, where dry and wet cancel: the level of
    // some sine falls well below the input's.
    double lowest = 1.0;
    // Steps of ten percent give 53 sines from 100 Hz to about 14.2 kHz, close enough together for
    // one to land near a notch.
    for (double hertz = 100.0; hertz < 15000.0; hertz *= 1.1) {
        m_pEffect->Reset(true);
        const SStereo in = Sine(kBlock * 60, hertz, 0.5, kHostRate);
        const SStereo out = RunEffect(*m_pEffect, in);
        lowest = std::min(lowest, Rms(out.left, kBlock * 30) / Rms(in.left, kBlock * 30));
    }
    // At half mix the output is half of dry plus wet, which vanishes where the wet signal is the
    // dry one inverted. No sine need hit that point exactly, so 0.2, about 14 dB down, is enough.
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
    // Guards the rest of the test: if the new frequency gave the same coefficient, a glide from
    // the old one could not be heard.
    EXPECT_NE(before, target);
    // The first block after Reset matches a fresh effect exactly.
    SStereo impulse(kBlock);
    impulse.left[0] = 1.0f;
    m_pEffect->Reset(true);
    const SStereo a = RunEffect(*m_pEffect, impulse);
    // Shares the record but has stages and an LFO of its own, so anything the used effect kept
    // through Reset, an old coefficient or a stage's state, would change the impulse response.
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
    // Feedback may ring well above the input, so the limit is 40 dB over the noise's full scale:
    // it catches growth without end, not resonance.
    EXPECT_LT(Peak(out.left), 100.0f);
}

TEST_F(PhaserTest, SilenceAfterASignalLeavesNoDenormals) {
    m_Record->m_Feedback.m_nValue = 16000;
    m_Record->m_nStages = 384;
    RunEffect(*m_pEffect, Noise(kBlock * 16, 1.0f));
    // The silence is long enough for the fed-back tail to sink through the whole range of tiny
    // values, where denormals would appear, and to end at exactly zero.
    const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 2000));
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_NE(std::fpclassify(out.left[k]), FP_SUBNORMAL) << k;
        ASSERT_NE(std::fpclassify(out.right[k]), FP_SUBNORMAL) << k;
    }
    EXPECT_EQ(out.left.back(), 0.0f);
}

// The stages a side at a time and a frame at a time, each frame working out its own
// coefficients: the reference CPhaserEffect::RunStages is held to.
void ReferenceStages(CPhaserEffect::SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n) {
    const float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    // The sides share only the count, feedback and mix, so running one after the other gives the
    // same result as running them together.
    for (int side = 0; side < 2; ++side) {
        float* st = s.state[side];
        // A reference into the state: the last output of this block feeds the first frame of the
        // next.
        float& previous = s.previous[side];
        for (int k = 0; k < n; ++k) {
            // Both frames of a pair use the same step, so slope is the change per pair: from 0.5
            // with slope 0.01, frames 0 and 1 use 0.5, frames 2 and 3 use 0.51.
            const float j = static_cast<float>(k >> 1);
            float y = ins[side][k];
            for (int i = 0; i < s.count; ++i) {
                const float a = s.from[side][i] + j * s.slope[side][i];
                // With the next line this is the allpass (a - z^-1) / (1 - a z^-1), of magnitude 1
                // at every frequency while a holds still. The order of the operations decides the
                // rounding, and so the bits.
                const float v = y + a * st[i];
                // The first stage adds the output fed back.
                y = i == 0 ? a * v - st[i] + s.feedback * previous : a * v - st[i];
                // Stored only after y is worked out, which still needs the state of the frame
                // before.
                st[i] = v;
            }
            // The feedback takes the cascade's output before the mix, so the mix does not change
            // the loop.
            previous = y;
            outs[side][k] = (1.0f - s.mix) * ins[side][k] + s.mix * y;
        }
    }
}

// The run through the stages against the reference: the same outputs, states and fed-back
// output, bit for bit, over odd and even block lengths, every stage count, and inputs from silence
// through denormals to overflow, infinities and NaN.
struct SStageCase {
    const char* name;
    float inputScale;  // 0 for silence
    float special;     // written over every seventh input frame unless 0
    // Below 1 in size in every case, since the cascade itself has unit gain: with steady
    // coefficients 0.98 lets the loop build up by at most 1 / (1 - 0.98) = 50.
    float feedback;
    // Scales both the stages' states and the fed-back output the block starts from.
    float stateScale;
};

// Comparing bits tells -0 from +0 and lets a NaN equal the same NaN, both of which == on floats
// gets wrong for this purpose.
uint32_t Bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(PhaserStages, PairsSharingCoefficientsGiveTheFrameByFrameBits) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SStageCase cases[] = {
        {"noise", 1.0f, 0.0f, 0.5f, 0.5f},
        {"silence", 0.0f, 0.0f, 0.0f, 0.0f},
        {"silence with negative zeros", 0.0f, -0.0f, -0.98f, 0.0f},
        {"denormals", 1e-39f, 1e-42f, 0.98f, 1e-39f},
        {"strong feedback", 1.0f, 0.0f, 0.98f, 1.0f},
        {"extremes", 3e38f, -3e38f, -0.98f, 1e38f},
        {"infinities", 1.0f, inf, 0.7f, 0.5f},
        {"negative infinities", 1.0f, -inf, -0.7f, 0.5f},
        {"NaN", 1.0f, nan, 0.3f, 0.5f},
    };
    // Odd lengths leave a single frame after the pairs: 63 is 31 pairs and one frame, and length 1
    // has no pair at all.
    const int lengths[] = {1, 2, 3, 8, 63, 64, 129};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const SStageCase& c : cases) {
        for (const int stages : {4, 8, 12, 16}) {
            for (const int n : lengths) {
                CPhaserEffect::SStages paired{};
                paired.count = stages;
                paired.feedback = c.feedback;
                paired.mix = 0.5f * (unit(random) + 1.0f);
                for (int side = 0; side < 2; ++side) {
                    for (int i = 0; i < stages; ++i) {
                        paired.from[side][i] = 0.99f * unit(random);
                        // Over 129 frames j reaches 64, so a coefficient can move by 0.64 and pass
                        // 1. That is no matter here: only equal bits count, not stability.
                        paired.slope[side][i] = 0.01f * unit(random);
                        paired.state[side][i] = c.stateScale * unit(random);
                    }
                    paired.previous[side] = c.stateScale * unit(random);
                }
                // Both copies are taken before anything runs, because a run changes the states in
                // place and all three must start alike.
                CPhaserEffect::SStages reference = paired;
                CPhaserEffect::SStages base = paired;
                std::vector<float> inL(n), inR(n);
                for (int k = 0; k < n; ++k) {
                    inL[k] = c.inputScale * unit(random);
                    inR[k] = c.inputScale * unit(random);
                    // -0.0f equals 0.0f, so without the sign test the negative zeros would never
                    // be written.
                    if (c.special != 0.0f || std::signbit(c.special)) {
                        // The sides get theirs at different frames, 3, 10, 17 and 5, 12, 19, so a
                        // value leaking from one side to the other shows, and both the first and
                        // second frame of a pair are hit.
                        if (k % 7 == 3) inL[k] = c.special;
                        if (k % 7 == 5) inR[k] = c.special;
                    }
                }
                std::vector<float> refL(n), refR(n);
                ReferenceStages(reference, inL.data(), inR.data(), refL.data(), refR.data(), n);
                // The AVX2 build (where the processor has it) and the SSE2 base.
                for (const bool wide : {true, false}) {
                    CPhaserEffect::SStages& run = wide ? paired : base;
                    std::vector<float> outL(n), outR(n);
                    CPhaserEffect::RunStages(run, inL.data(), inR.data(), outL.data(), outR.data(), n, wide);
                    SCOPED_TRACE(::testing::Message() << c.name << ", " << stages << " stages, " << n << " frames"
                                                      << (wide ? ", AVX2 build" : ", SSE2 base"));
                    for (int k = 0; k < n; ++k) {
                        ASSERT_EQ(Bits(outL[k]), Bits(refL[k])) << "left " << k;
                        ASSERT_EQ(Bits(outR[k]), Bits(refR[k])) << "right " << k;
                    }
                    // A wrong state may not be heard until the next block, so the states are
                    // compared as well as the outputs.
                    for (int side = 0; side < 2; ++side) {
                        for (int i = 0; i < stages; ++i) {
                            ASSERT_EQ(Bits(run.state[side][i]), Bits(reference.state[side][i])) << side << " " << i;
                        }
                        ASSERT_EQ(Bits(run.previous[side]), Bits(reference.previous[side])) << side;
                    }
                }
            }
        }
    }
}

}  // namespace
