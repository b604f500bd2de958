// The distortion: the dry mix bit for bit, drive through a straight curve, the mix ramp, corrupt words kept in range, the lanes held to the frame-by-frame form.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDistortionEffect.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

class DistortionTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SDistortionEffectChunk>();
        // Flat tone filters: shelves at gain 1 (the middle of the gain table).
        m_nUnityGain = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        for (SEQ2EffectChunk* f : {&m_Record->m_PreFilters, &m_Record->m_PostFilters}) {
            for (SEQ2Band& band : f->m_Bands) {
                band.m_nType = 0;
                band.m_Frequency.m_nValue = 8192;
                band.m_Gain.m_nValue = m_nUnityGain;
            }
        }
        SetIdentityCurve();
        m_Record->m_Mix.m_nValue = 16256;
        m_pEffect = std::make_unique<CDistortionEffect>(kHostRate, Channel(), nullptr, m_Record.get());
    }

    // The straight line from -1 to 1 over the 512 segments.
    void SetIdentityCurve() {
        float* data = m_Record->m_DriveCurve.m_fCurveData;
        for (int k = 0; k <= 512; ++k) {
            const float a = -1.0f + 2.0f * static_cast<float>(k) / 512.0f;
            const float b = -1.0f + 2.0f * static_cast<float>(k + 1 > 512 ? 512 : k + 1) / 512.0f;
            data[2 * k] = a / 4096.0f;
            data[2 * k + 1] = b / 4096.0f;
        }
    }

    int32_t m_nUnityGain = 0;
    std::unique_ptr<SDistortionEffectChunk> m_Record;
    std::unique_ptr<CDistortionEffect> m_pEffect;
};

TEST_F(DistortionTest, MixZeroPassesTheInputBitExactWhateverTheWetPathDoes) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_Drive.m_nValue = 16256;
    m_Record->m_EnvelopeAmount.m_nValue = 16256;
    m_Record->m_PreFilters.m_Bands[0].m_nType = 128;
    m_Record->m_PostFilters.m_Bands[1].m_Gain.m_nValue = 16256;
    const SStereo in = Noise(kBlock * 20, 1.5f);
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
    // The wet path still ran: its envelope follows the signal.
    EXPECT_GT(m_pEffect->GetEnvelope(), 0.0f);
}

TEST_F(DistortionTest, WithTheIdentityCurveTheGainIsTheDriveTimesTheQuarterOfTheSecondPreFilter) {
    const struct { int32_t drive; } cases[] = {{0}, {4096}, {8192}};
    for (const auto& c : cases) {
        m_Record->m_Drive.m_nValue = c.drive;
        const float drive = CSynthTables::DriveTable[c.drive >> 7] +
                            static_cast<float>(c.drive & 127) * CSynthTables::DriveTable[128 + (c.drive >> 7)];
        m_pEffect->Reset(true);
        const double amplitude = 0.02;
        const SStereo out = RunEffect(*m_pEffect, Sine(kBlock * 200, 1000.0, amplitude, kHostRate));
        const double expected = 0.25 * drive * amplitude * 4095.0 / 4096.0;
        EXPECT_NEAR(Peak(out.left, kBlock * 100), expected, expected * 0.02) << "drive value " << c.drive;
        EXPECT_NEAR(Peak(out.right, kBlock * 100), 0.5 * expected, expected * 0.01) << "drive value " << c.drive;
    }
}

TEST_F(DistortionTest, TheFirstBlockAfterResetTakesTheMixAtOnceAndLaterChangesRamp) {
    const SStereo in = Noise(kBlock, 0.5f);
    RunEffect(*m_pEffect, in);  // mix 1
    m_Record->m_Mix.m_nValue = 0;
    SStereo ramped = RunEffect(*m_pEffect, in);
    EXPECT_NE(ramped.left[0], in.left[0]);                             // still all wet at frame 0
    EXPECT_NEAR(ramped.left[kBlock - 1], in.left[kBlock - 1], 0.05f);  // nearly dry at the end
    m_pEffect->Reset(true);
    const SStereo reset = RunEffect(*m_pEffect, in);
    EXPECT_EQ(reset.left, in.left);
}

TEST_F(DistortionTest, EnvelopeIndexesOfAnyWordStayInsideTheCoefficientTable) {
    const struct {
        int32_t word;
        int index;
    } cases[] = {
        {0, 0},
        {127 * 128, 127},
        {64 * 128 + 77, 64},
        {static_cast<int32_t>(0xFFFF8000u), 0},  // low 16 bits -32768: negative
        {static_cast<int32_t>(0x0001FF80u), 0},  // low 16 bits -128: index -1
        {0x00007FFF, 127},                       // 255 after the shift
        {static_cast<int32_t>(0x7FFF0100u), 2},  // the high bits are ignored
        {INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDistortionEffect::EnvelopeCoefficientIndex(c.word), c.index) << std::hex << c.word;
    }
    // Corrupt choice and type words run without reading outside any table.
    m_Record->m_nEnvelopeAttack = static_cast<int32_t>(0xFFFF8000u);
    m_Record->m_nEnvelopeRelease = 0x7FFFFFFF;
    m_Record->m_EnvelopeAmount.m_nValue = 16256;
    m_Record->m_PreFilters.m_Bands[1].m_nType = -1;
    const SStereo out = RunEffect(*m_pEffect, Noise(kBlock * 8, 4.0f));
    EXPECT_TRUE(AllFinite(out));
}

TEST_F(DistortionTest, ANonZeroTypeWordTurnsTheFirstPreFilterIntoAHighPass) {
    m_Record->m_PreFilters.m_Bands[0].m_nType = 128;
    m_Record->m_PreFilters.m_Bands[0].m_Gain.m_nValue = 16256;  // ignored by a high-pass
    const SStereo out = RunEffect(*m_pEffect, SStereo(kBlock * 400, 0.1f));
    EXPECT_LT(Peak(out.left, kBlock * 390), 1e-4f);
}

// Left and right side by side give the bits of the frame-by-frame form, for tone filters of both
// kinds, a drive past the curve's ends, the envelope bias and a mix that ramps between blocks of
// odd and even lengths, over every reference signal, in each form.
class DistortionFormTest : public formtests::TFormTest<DistortionTest> {};
MIROVEL_FORM_TESTS(DistortionFormTest);

TEST_P(DistortionFormTest, TheLanesGiveTheBitsOfTheFrameByFrameForm) {
    SDistortionEffectChunk& r = *m_Record;
    r.m_PreFilters.m_Bands[0].m_nType = 128;  // high-pass
    r.m_PreFilters.m_Bands[0].m_Frequency.m_nValue = 3000;
    r.m_PreFilters.m_Bands[1].m_Gain.m_nValue = 12000;
    r.m_PostFilters.m_Bands[0].m_Gain.m_nValue = 2000;
    r.m_PostFilters.m_Bands[1].m_nType = 128;  // low-pass
    r.m_PostFilters.m_Bands[1].m_Frequency.m_nValue = 11000;
    r.m_Drive.m_nValue = 14000;
    r.m_EnvelopeAmount.m_nValue = 9000;
    r.m_nEnvelopeAttack = 20 * 128;
    r.m_nEnvelopeRelease = 90 * 128;
    float* curve = r.m_DriveCurve.m_fCurveData;
    for (int k = 0; k < 1026; ++k) curve[k] = std::sin(0.37f * static_cast<float>(k)) / 4096.0f;
    const std::unique_ptr<CChannelInterface> other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    const int32_t mixes[] = {16256, 5000, 5000, 0, 11111, 16256};
    const simdforms::CScopedForm inForce(Form());
    for (const auto& [name, signal] : ReferenceSignals()) {
        CDistortionEffect lanes(kHostRate, Channel(), nullptr, m_Record.get());
        CDistortionEffect reference(kHostRate, other->GetRenderContext(), nullptr, m_Record.get());
        SCOPED_TRACE(name);
        ExpectTheReferenceBits(lanes, reference, signal, {64, 1, 63, 2, 128, 17},
                               [&](int block) { r.m_Mix.m_nValue = mixes[block % 6]; });
        EXPECT_EQ(std::bit_cast<uint32_t>(lanes.GetEnvelope()), std::bit_cast<uint32_t>(reference.GetEnvelope()));
    }
}

}  // namespace
