// The ensemble: two to eight voices across the width, their delays by the spacing and within the line, the dry mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/SincRingReader.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/EnsembleFrames.h"
#include "engine/CChannelInterface.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/ModulationEffectFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

class EnsembleTest : public ModulationEffectTest {
protected:
    void SetUp() override {
        ModulationEffectTest::SetUp();
        m_Record = std::make_unique<SEnsembleEffectChunk>();
        SEnsembleEffectChunk& r = *m_Record;
        r.m_Mix.m_nValue = 16256;
        r.m_Width.m_nValue = 16256;
        r.m_Centre.m_nValue = 8128;
        r.m_nVoices = 0;  // two voices
        r.m_nFiltersOn = 0;
        m_pEffect = std::make_unique<CEnsembleEffect>(kHostRate, Channel(), nullptr, m_Record.get());
        m_pEffect->PrepareMemory();  // as a slot that selects it would
    }

    std::unique_ptr<SEnsembleEffectChunk> m_Record;
    std::unique_ptr<CEnsembleEffect> m_pEffect;
};

TEST_F(EnsembleTest, VoiceWordsGiveTwoToEightVoices) {
    const struct {
        int32_t word;
        int voices;
    } cases[] = {{0, 2}, {128, 3}, {6 * 128, 8}, {7 * 128, 8}, {1 << 24, 8}, {-128, 2}};
    for (const auto& c : cases) EXPECT_EQ(CEnsembleEffect::VoiceCount(c.word), c.voices) << c.word;
}

TEST_F(EnsembleTest, VoicesAreSpreadEvenlyAcrossTheWidthAroundTheCentre) {
    EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(0, 2, 0.5f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(1, 2, 0.5f, 1.0f), 1.0f);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(i, 5, 0.5f, 1.0f), 0.25f * i) << i;
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(i, 8, 0.3f, 0.0f), 0.3f) << i;
    // Past the edges the pans are clipped.
    EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(0, 3, 0.9f, 1.0f), 0.4f);
    EXPECT_FLOAT_EQ(CEnsembleEffect::Pan(2, 3, 0.9f, 1.0f), 1.0f);
}

TEST_F(EnsembleTest, VoiceDelaysStartAtTheMinimumAndStepByTheSpacing) {
    const double scale = 4410.0 * 16384.0;
    EXPECT_DOUBLE_EQ(m_pEffect->GetDelayScale(), scale);
    const float zero[8] = {};
    double d[8];
    m_pEffect->VoiceDelays(zero, zero, 8, d);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(d[i], scale / 128.0, 1.0) << i;  // about 0.78 ms
    m_Record->m_Spacing.m_nValue = 8128;                                     // 50 ms per voice
    m_Record->m_Delay.m_nValue = 16256;
    m_pEffect->VoiceDelays(zero, zero, 8, d);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(d[i], scale * (1.0 + 1.0 / 128.0 + 0.5 * i), 64.0) << i;
    // The LFOs add a quarter of their depth to the delay and to every later spacing.
    m_Record->m_LFO1DelayDepth.m_nValue = 16256;
    m_Record->m_LFO2SpacingDepth.m_nValue = 16256;
    const float one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    m_pEffect->VoiceDelays(one, one, 3, d);
    EXPECT_NEAR(d[0], scale * (1.0 + 1.0 / 128.0 + 0.25), 64.0);
    EXPECT_NEAR(d[2], scale * (1.0 + 1.0 / 128.0 + 0.25 + 2 * 0.75), 64.0);
}

// Everything at full: the eighth voice asks for about 1.2 s. Up to about 216 kHz the line
// holds it; above, it is held at the line's end instead of reading recent frames.
TEST_F(EnsembleTest, TheLongestDelaysFitTheLineOrAreHeldAtItsEnd) {
    SEnsembleEffectChunk& r = *m_Record;
    r.m_Delay.m_nValue = r.m_Spacing.m_nValue = 16256;
    r.m_LFO1DelayDepth.m_nValue = r.m_LFO2DelayDepth.m_nValue = 16256;
    r.m_LFO1SpacingDepth.m_nValue = r.m_LFO2SpacingDepth.m_nValue = 16256;
    const float one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    double d[8];
    m_pEffect->SetSamplingRate(4 * kHostRate);
    m_pEffect->VoiceDelays(one, one, 8, d);
    const double seconds = d[7] / 16384.0 / (4.0 * kHostRate);
    EXPECT_NEAR(seconds, 1.2008, 0.001);
    EXPECT_LT(d[7], CEnsembleEffect::MaxDelay());
    m_pEffect->SetSamplingRate(240000);
    m_pEffect->VoiceDelays(one, one, 8, d);
    EXPECT_EQ(d[7], CEnsembleEffect::MaxDelay());
    EXPECT_LT(d[6], CEnsembleEffect::MaxDelay());
    // Rendering there stays finite with the full line in use.
    r.m_nVoices = 6 * 128;
    const SStereo out = RunEffect(*m_pEffect, Noise(kBlock * 64, 0.5f));
    EXPECT_TRUE(AllFinite(out));
}

TEST_F(EnsembleTest, TwoVoicesSitFullyLeftAndRightAtTheirDelays) {
    m_Record->m_Spacing.m_nValue = 1016;  // 1/16: 6.25 ms between the voices
    SStereo in(kBlock * 30);
    in.left[0] = 1.0f;
    in.right[0] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    const float* taps = CSynthTables::SincTable8;
    const long centre = std::max_element(taps, taps + 8) - taps;
    const long leftPeak = std::max_element(out.left.begin(), out.left.end()) - out.left.begin();
    const long rightPeak = std::max_element(out.right.begin(), out.right.end()) - out.right.begin();
    const double voice0 = 4410.0 / 128.0;
    const double voice1 = voice0 + 4410.0 / 16.0;
    EXPECT_NEAR(static_cast<double>(leftPeak + centre), voice0, 1.0);
    EXPECT_NEAR(static_cast<double>(rightPeak + centre), voice1, 1.0);
    // Fully apart: the right voice is absent on the left.
    EXPECT_LT(std::fabs(out.left[static_cast<size_t>(rightPeak)]), 0.05f);
}

TEST_F(EnsembleTest, MixZeroPassesTheInputAndTheFirstBlockAfterResetIsAtTheTarget) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_nVoices = 6 * 128;
    m_Record->m_LFO1DelayDepth.m_nValue = 16256;
    m_Record->m_LFO1Rate.m_nValue = 12000;
    const SStereo in = Noise(kBlock * 16, 0.8f);
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
    m_pEffect->Reset(true);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_pEffect->GetPreviousDelay(i), -1.0) << i;
    RunEffect(*m_pEffect, SStereo(kBlock));
    for (int i = 0; i < 8; ++i) EXPECT_GT(m_pEffect->GetPreviousDelay(i), 0.0) << i;
}

class EnsembleFormTest : public formtests::TFormTest<EnsembleTest> {};
MIROVEL_FORM_TESTS(EnsembleFormTest);

// Each form (eight frames at a time with AVX2) gives the bits of the base's four at a time,
// through every voice's sweeping delay, in blocks that leave four frames over.
TEST_P(EnsembleFormTest, EachFormGivesTheBitsOfTheBase) {
    m_Record->m_nVoices = 6 * 128;
    m_Record->m_LFO1DelayDepth.m_nValue = 16256;
    m_Record->m_LFO1Rate.m_nValue = 12000;
    m_Record->m_LFO2Rate.m_nValue = 9000;
    m_Record->m_nFiltersOn = 1;
    // A channel of its own: the effects draw the anti-denormal noise from their channel's cursor.
    const auto channel = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    CEnsembleEffect base(kHostRate, channel->GetRenderContext(), nullptr, m_Record.get());
    base.PrepareMemory();
    const SStereo in = Noise(kBlock * 200, 0.7f);
    ExpectTheSameBits(*m_pEffect, Form(), base, in);
}

// Vectors of frames in each form against the frames one at a time, over the reference signals,
// with both LFOs moving every voice's delay.
TEST_P(EnsembleFormTest, VectorsOfFramesGiveTheBitsOfTheFramesOneAtATime) {
    SEnsembleEffectChunk& r = *m_Record;
    r.m_nVoices = 6 * 128;
    r.m_LFO1DelayDepth.m_nValue = 16256;
    r.m_LFO2SpacingDepth.m_nValue = 9000;
    r.m_LFO1Rate.m_nValue = 12000;
    r.m_LFO2Rate.m_nValue = 9000;
    r.m_nFiltersOn = 1;
    r.m_Mix.m_nValue = 11000;
    const auto other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    const simdforms::CScopedForm inForce(Form());
    for (const auto& [name, signal] : ReferenceSignals()) {
        CEnsembleEffect vectors(kHostRate, Channel(), nullptr, m_Record.get());
        CEnsembleEffect reference(kHostRate, other->GetRenderContext(), nullptr, m_Record.get());
        vectors.PrepareMemory();
        reference.PrepareMemory();
        SCOPED_TRACE(name);
        ExpectTheReferenceBits(vectors, reference, signal, {64, 1, 63, 2, 128, 17});
    }
}

// The voices' wet sums four frames a vector against the reads a frame at a time, each voice's
// delay stepping on by its own step (up, down, by whole and fractional frames), at write
// positions that take the reads across the line's wrap.
TEST_F(EnsembleTest, FourFramesAVectorGiveTheSumsOfTheFramesAlone) {
    constexpr int kBits = CEnsembleEffect::kFractionBits;
    constexpr int kMask = CEnsembleEffect::kLineLength - 1;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> line(CEnsembleEffect::kLineLength + CEnsembleEffect::kGuard);
    for (float& x : line) x = unit(random);
    for (int g = 0; g < CEnsembleEffect::kGuard; ++g) line[CEnsembleEffect::kLineLength + g] = line[g];
    const float* sinc = CSynthTables::SincTable8;
    ASSERT_GT(*std::max_element(sinc, sinc + 256 * 8), 0.5f);  // the tables are built
    std::uniform_int_distribution<int64_t> delays(int64_t{16} << kBits, int64_t{200000} << kBits);
    std::uniform_int_distribution<int64_t> steps(-(int64_t{3} << kBits), int64_t{3} << kBits);
    const int writes[] = {8, 100, 5000, CEnsembleEffect::kLineLength - 4};
    for (int voices = 2; voices <= CEnsembleEffect::kMaxVoices; ++voices) {
        for (const int write : writes) {
            int64_t delay[CEnsembleEffect::kMaxVoices], step[CEnsembleEffect::kMaxVoices];
            float pan[CEnsembleEffect::kMaxVoices];
            for (int v = 0; v < voices; ++v) {
                delay[v] = delays(random);
                step[v] = v == 0 ? 0 : (v == 1 ? int64_t{1} << kBits : steps(random));
                pan[v] = 0.5f * (unit(random) + 1.0f);
            }
            alignas(16) float wetL[4], wetR[4];
            ensembleframes::WetFrames<F4>(line.data(), write, delay, step, pan, voices, sinc, wetL, wetR);
            for (int j = 0; j < 4; ++j) {
                float left = 0.0f, right = 0.0f;
                for (int v = 0; v < voices; ++v) {
                    const int64_t p = (static_cast<int64_t>(write + j) << kBits) - (delay[v] + j * step[v]);
                    const float sum = ReadRingSinc8<kBits>(line.data(), kMask, p, sinc);
                    left += (1.0f - pan[v]) * sum;
                    right += pan[v] * sum;
                }
                SCOPED_TRACE(::testing::Message() << voices << " voices, write " << write << ", frame " << j);
                EXPECT_EQ(std::bit_cast<uint32_t>(wetL[j]), std::bit_cast<uint32_t>(left));
                EXPECT_EQ(std::bit_cast<uint32_t>(wetR[j]), std::bit_cast<uint32_t>(right));
            }
        }
    }
}

}  // namespace
