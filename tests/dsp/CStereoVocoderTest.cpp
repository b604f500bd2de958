// The vocoder: band centres and the octave shift, quality, band levels, the modulator's source, when bands rebuild.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CStereoVocoder.h"
#include "dsp/filters_effects/CVocoder.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

// |H| of a band's section at hertz (sections: s = x + a1 s1 + a2 s2, y = b0 s + b1 s1 + b2 s2).
double Magnitude(const float* c, double hertz, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hertz / rate);
    const std::complex<double> z2 = z1 * z1;
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 - a1 * z1 - a2 * z2));
}

class VocoderTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SVocoderChunk>();
        SVocoderChunk& r = *m_Record;
        r.m_Amount.m_nValue = 16256;
        r.m_OutputGain.m_nValue = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        r.m_Shift.m_nValue = 8192;
        r.m_Bandwidth.m_nValue = 0;
        for (int32_t& level : r.m_nBandLevels) level = 64 * 128;
        m_pEffect = std::make_unique<CStereoVocoder>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    std::unique_ptr<SVocoderChunk> m_Record;
    std::unique_ptr<CStereoVocoder> m_pEffect;
};

TEST_F(VocoderTest, BandsSitAtTheirCentresAndTheShiftMovesThemAnOctave) {
    const float centres[16] = {125, 185, 270, 350, 430, 530, 630, 780, 950, 1150, 1380, 1680, 2070, 2780, 3800, 5400};
    CVocoder& v = *m_pEffect->GetVocoder(0);
    for (int32_t shift : {0, 8192, 16256}) {
        v.CalculateCoefficients(8128, shift);
        const double factor = std::exp2((shift - 8192.0) / 8192.0);
        for (int band = 0; band < 16; ++band) {
            EXPECT_EQ(CVocoder::CentreFrequency(band), centres[band]);
            const double f = factor * centres[band];
            const double m = Magnitude(v.GetCoefficients(band), f, kHostRate);
            // The band-passes peak at 1; the outer low-pass and high-pass give their 0.7
            // quality at the corner.
            const double expected = band == 0 || band == 15 ? 0.7 : 1.0;
            EXPECT_NEAR(m, expected, 0.01) << band << " " << shift;
            if (band > 0 && band < 15) {
                EXPECT_LT(Magnitude(v.GetCoefficients(band), 0.7 * f, kHostRate), 0.9) << band;
                EXPECT_LT(Magnitude(v.GetCoefficients(band), 1.4 * f, kHostRate), 0.9) << band;
            }
        }
    }
    EXPECT_LT(Magnitude(v.GetCoefficients(0), 4000.0, kHostRate), 0.01);
    EXPECT_LT(Magnitude(v.GetCoefficients(15), 200.0, kHostRate), 0.01);
}

TEST_F(VocoderTest, TheQualityRunsFromTwoToTenAndNarrowsTheBands) {
    EXPECT_FLOAT_EQ(CVocoder::Quality(0), 2.0f);
    EXPECT_FLOAT_EQ(CVocoder::Quality(8128), 6.0f);
    EXPECT_FLOAT_EQ(CVocoder::Quality(16256), 10.0f);
    EXPECT_FLOAT_EQ(CVocoder::Quality(20000), 10.0f);
    EXPECT_FLOAT_EQ(CVocoder::Quality(-5), 2.0f);
    CVocoder& v = *m_pEffect->GetVocoder(0);
    v.CalculateCoefficients(0, 8192);
    const double wide = Magnitude(v.GetCoefficients(7), 780.0 * 1.1, kHostRate);
    v.CalculateCoefficients(16256, 8192);
    const double narrow = Magnitude(v.GetCoefficients(7), 780.0 * 1.1, kHostRate);
    EXPECT_LT(narrow, wide);
    // One section's -3 dB points are a centre/Q apart.
    const double q = 10.0, f = 780.0, half = f / (2.0 * q);
    EXPECT_NEAR(Magnitude(v.GetCoefficients(7), std::sqrt(half * half + f * f) + half, kHostRate), M_SQRT1_2, 0.02);
}

TEST_F(VocoderTest, AmountZeroPassesTheCarrier) {
    m_Record->m_Amount.m_nValue = 0;
    const SStereo in = Noise(kBlock * 16, 0.8f);
    const SStereo out = RunEffect(*m_pEffect, in);
    for (size_t k = 0; k < in.size(); ++k) {
        ASSERT_NEAR(out.left[k], in.left[k], 1e-6f) << k;
        ASSERT_NEAR(out.right[k], in.right[k], 1e-6f) << k;
    }
}

TEST_F(VocoderTest, BandLevelsComeFromTheGainTable) {
    EXPECT_FLOAT_EQ(CVocoder::BandLevel(0), CSynthTables::SaturationGainTable[0]);
    EXPECT_NEAR(CVocoder::BandLevel(0), 0.25f, 1e-4f);
    EXPECT_NEAR(CVocoder::BandLevel(64 * 128), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(CVocoder::BandLevel(64 * 128 + 64),
                    CSynthTables::SaturationGainTable[64] + 64.0f * CSynthTables::SaturationGainTable[128 + 64]);
    // Words outside the parameter's range stay inside the table.
    EXPECT_FLOAT_EQ(CVocoder::BandLevel(-1000), CVocoder::BandLevel(0));
    EXPECT_FLOAT_EQ(CVocoder::BandLevel(1 << 30), CVocoder::BandLevel(16256));
}

TEST_F(VocoderTest, TheSourceWordPicksTheModulator) {
    const struct {
        int32_t word;
        int source;
    } cases[] = {{0, 0}, {128, 1}, {2 * 128, 2}, {3 * 128 + 127, 3}, {4 * 128, 0}, {-128, 0}};
    for (const auto& c : cases) EXPECT_EQ(CStereoVocoder::SourceIndex(c.word), c.source) << c.word;

    const SStereo in = Sine(kBlock * 64, 440.0, 0.5, kHostRate);
    // Source 0: the layer signal vocodes itself and sounds.
    m_Record->m_nModulatorSource = 0;
    const SStereo self = RunEffect(*m_pEffect, in);
    EXPECT_GT(Peak(self.left, kBlock * 32), 0.01f);
    // Source 1: the host's side chain, silent here; every band stays closed.
    m_pEffect->Reset(true);
    m_Record->m_nModulatorSource = 128;
    const SStereo side = RunEffect(*m_pEffect, in);
    EXPECT_LT(Peak(side.left), 1e-4f);
    // A word past the four choices falls back to the effect's own input.
    m_pEffect->Reset(true);
    m_Record->m_nModulatorSource = 9 * 128;
    const SStereo fallback = RunEffect(*m_pEffect, in);
    EXPECT_GT(Peak(fallback.left, kBlock * 32), 0.01f);
}

TEST_F(VocoderTest, OnlyBandwidthShiftAndRateRebuildTheCoefficients) {
    const SStereo in = Noise(kBlock * 2, 0.5f);
    RunEffect(*m_pEffect, in);
    CVocoder& v = *m_pEffect->GetVocoder(1);
    ASSERT_TRUE(v.CoefficientsBuilt());
    float before[5];
    std::copy_n(v.GetCoefficients(5), 5, before);
    m_Record->m_Attack.m_nValue = 9000;
    m_Record->m_Release.m_nValue = 3000;
    m_Record->m_Amount.m_nValue = 4000;
    m_Record->m_nBandLevels[5] = 100 * 128;
    RunEffect(*m_pEffect, in);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v.GetCoefficients(5)[i], before[i]);
    m_Record->m_Shift.m_nValue = 12000;
    RunEffect(*m_pEffect, in);
    EXPECT_NE(v.GetCoefficients(5)[0], before[0]);
    m_pEffect->SetSamplingRate(2 * kHostRate);
    EXPECT_FALSE(v.CoefficientsBuilt());
}

// Bands side by side in each form (eight to an AVX2 register) and four to a vector in the base
// give the bits of bands run one after the other: vocoders on channels of their own (the same
// noise), one held to the band-by-band arrangement, over blocks whose band levels, attack,
// release and lengths differ, a modulator apart from the carrier.
class VocoderFormTest : public formtests::TFormTest<VocoderTest> {};
MIROVEL_FORM_TESTS(VocoderFormTest);

TEST_P(VocoderFormTest, BandsSideBySideGiveTheBitsOfBandsInTurn) {
    // A channel each: the vocoders draw the anti-denormal noise from their channel's cursor.
    std::unique_ptr<CChannelInterface> other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    std::unique_ptr<CChannelInterface> third = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    CVocoder together(kHostRate, Channel()), inTurn(kHostRate, other->GetRenderContext()),
        four(kHostRate, third->GetRenderContext());
    SVocoderChunk& r = *m_Record;
    struct SRestore {
        bool was = CVocoder::UseFourBands(true);
        ~SRestore() { CVocoder::UseFourBands(was); }
    } restore;
    r.m_Bandwidth.m_nValue = 5000;
    r.m_Shift.m_nValue = 9000;
    constexpr int kFrames = 64;
    std::vector<float> carrier(kFrames), modulator(kFrames), a(kFrames), b(kFrames), c(kFrames);
    uint32_t x = 12345u;
    auto noise = [&x] { return static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f; };
    for (CVocoder* v : {&together, &inTurn, &four}) {
        v->SetChunk(&r);
        v->SetBufferSize(kFrames);
        v->SetVoiceInput(modulator.data());
    }
    // Blocks of whole vectors of frames and blocks that leave a few frames past them.
    const int lengths[] = {kFrames, 37, 8, 3, 61, kFrames};
    for (int block = 0; block < 12; ++block) {
        const int n = lengths[block % 6];
        for (CVocoder* v : {&together, &inTurn, &four}) v->SetBufferSize(n);
        for (int band = 0; band < CVocoder::kBands; ++band) r.m_nBandLevels[band] = (band * 997 + block * 1301) % 16256;
        r.m_Attack.m_nValue = (block * 3001) % 16256;
        r.m_Release.m_nValue = (block * 5003 + 4000) % 16256;
        for (int k = 0; k < kFrames; ++k) {
            // The first two blocks silent (outputs of the anti-denormal noise alone, which each
            // band draws for itself), every fourth one silent in the modulator.
            const bool silent = block < 2;
            carrier[static_cast<size_t>(k)] = silent ? 0.0f : 0.8f * noise();
            modulator[static_cast<size_t>(k)] = silent || block % 4 == 3 ? 0.0f : 0.5f * noise();
        }
        {
            const simdforms::CScopedForm inForce(Form());
            together.Vocode(carrier.data(), a.data());
        }
        {
            const simdforms::CScopedForm inForce(eSimdForm::kSse2);
            four.Vocode(carrier.data(), c.data());
        }
        CVocoder::UseFourBands(false);
        inTurn.Vocode(carrier.data(), b.data());
        CVocoder::UseFourBands(true);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(std::bit_cast<uint32_t>(a[static_cast<size_t>(k)]),
                      std::bit_cast<uint32_t>(b[static_cast<size_t>(k)]))
                << "block " << block << ", frame " << k;
            ASSERT_EQ(std::bit_cast<uint32_t>(c[static_cast<size_t>(k)]),
                      std::bit_cast<uint32_t>(b[static_cast<size_t>(k)]))
                << "four to a vector, block " << block << ", frame " << k;
        }
        for (int band = 0; band < CVocoder::kBands; ++band) {
            ASSERT_EQ(together.GetEnvelope(band), inTurn.GetEnvelope(band)) << "band " << band;
            ASSERT_EQ(four.GetEnvelope(band), inTurn.GetEnvelope(band)) << "band " << band;
        }
    }
    EXPECT_GT(std::fabs(a[10]), 0.0f);
}

}  // namespace
