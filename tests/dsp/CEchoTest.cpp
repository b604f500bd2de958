// The echo: free and synced delay times, the loop gain, stereo and ping-pong repeats, the time across the line's wrap, the lanes held to the frame-by-frame form.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEcho.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

class EchoTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SEchoChunk>();
        SEchoChunk& r = *m_Record;
        r.m_Mix.m_nValue = ValueFor(CSynthTables::VolumeTableLinear, 1.0f);
        r.m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.5f);
        const int32_t unity = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        for (SEQ2Band& band : r.m_Filters.m_Bands) {
            band.m_nType = 0;  // shelves at gain 1: transparent
            band.m_Gain.m_nValue = unity;
            band.m_Frequency.m_nValue = 8000;
        }
        r.m_Width.m_nValue = 0;
        r.m_Centre.m_nValue = 0;  // both echoes left
        m_pEffect = std::make_unique<CEcho>(kHostRate, Channel(), nullptr, m_Record.get());
        m_pEffect->PrepareMemory();
    }

    void SetTimes(int32_t left, int32_t right) {
        m_Record->m_LeftTime.m_nValue = left;
        m_Record->m_RightTime.m_nValue = right;
    }

    std::unique_ptr<SEchoChunk> m_Record;
    std::unique_ptr<CEcho> m_pEffect;
};

TEST_F(EchoTest, DelayTimesInFramesForFreeAndSyncedSettings) {
    m_pChannel->SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
    ASSERT_EQ(m_pEffect->GetLineLength(), 4 * kHostRate);
    m_Record->m_nTempoSync = 1;
    const struct {
        int32_t word;
        int frames;
    } synced[] = {
        {0, 4 * kHostRate - 2},  // two seconds = the whole line: held at len - 2
        {9 * 128, 22050},        // a beat
        {10 * 128, 33074},       // a dotted beat: 33075 made even
        {11 * 128, 14700},       // a triplet beat: two thirds of a beat
        {12 * 128, 11024},       // half a beat, 11025 made even
        {44 * 128, 114},         // the last multiplier entry, a triplet: 114.8 frames, made even
        {45 * 128, 114},         // past the table: held at division 44
        {100000, 114},          {-128, 4 * kHostRate - 2},  // negative words are division 0
    };
    for (const auto& c : synced) {
        m_Record->m_nLeftSyncDivision = c.word;
        m_Record->m_nRightSyncDivision = 9 * 128;
        int first = -1, second = -1;
        m_pEffect->CalculateDelayTimes(&first, &second);
        EXPECT_EQ(first, c.frames) << c.word;
        EXPECT_EQ(second, 22050) << c.word;
    }
    m_Record->m_nTempoSync = 0;
    SetTimes(8128, 16256);  // 0.5 and 1
    int first = -1, second = -1;
    m_pEffect->CalculateDelayTimes(&first, &second);
    EXPECT_EQ(first, 44100);
    EXPECT_EQ(second, 88200);
    SetTimes(0, 33);  // 0 frames; 179.05 -> 178
    m_pEffect->CalculateDelayTimes(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 178);
}

TEST_F(EchoTest, LoopGainIsLoweredByTheLargerFilterBoost) {
    EXPECT_FLOAT_EQ(CEcho::LoopGain(1.0f, 1.0f, 1.0f), 0.99f);
    EXPECT_FLOAT_EQ(CEcho::LoopGain(1.0f, 4.0f, 1.0f), 0.99f / 4.0f);
    EXPECT_FLOAT_EQ(CEcho::LoopGain(1.0f, 0.25f, 2.0f), 0.99f / 2.0f);
    EXPECT_FLOAT_EQ(CEcho::LoopGain(-1.0f, 0.25f, 0.25f), -0.99f);
}

TEST_F(EchoTest, StereoRepeatsComeAtTheDelayWithTheLoopGain) {
    SetTimes(40, 40);  // 217 frames -> 216
    SStereo in(kBlock * 20);
    in.left[0] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    const float U = 0.99f * 0.5f;
    EXPECT_NEAR(out.left[0], 0.0f, 1e-6f);  // E = 1: no dry signal
    EXPECT_NEAR(out.left[216], 1.0f, 0.01f);
    EXPECT_NEAR(out.left[432], U, 0.01f);
    EXPECT_NEAR(out.left[648], U * U, 0.01f);
    EXPECT_NEAR(out.left[215], 0.0f, 0.01f);
    EXPECT_NEAR(out.left[217], 0.0f, 0.01f);
    // Centre 0 and width 0 put both echoes left.
    EXPECT_LT(Peak(out.right), 1e-4f);
}

TEST_F(EchoTest, MixZeroIsTheDryInput) {
    m_Record->m_Mix.m_nValue = 0;
    ASSERT_EQ(CSynthTables::VolumeTableLinear[0], 0.0f);
    SetTimes(40, 300);
    const SStereo in = Noise(kBlock * 16, 0.8f);
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST_F(EchoTest, PingPongBouncesTheMonoSumBetweenTheLines) {
    m_Record->m_nPingPong = 1;
    m_Record->m_Width.m_nValue = 16256;
    m_Record->m_Centre.m_nValue = 8128;  // first line left, second line right
    SetTimes(40, 40);
    SStereo in(kBlock * 20);
    in.left[0] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    const float U = 0.99f * 0.5f;
    EXPECT_NEAR(out.left[216], 0.5f, 1e-3f);
    EXPECT_NEAR(out.right[216], 0.0f, 1e-3f);
    EXPECT_NEAR(out.right[432], 0.5f, 1e-3f);
    EXPECT_NEAR(out.left[432], 0.0f, 1e-3f);
    EXPECT_NEAR(out.left[648], 0.5f * U, 1e-3f);
}

TEST_F(EchoTest, AFreeDelayOfZeroIsOneRingOld) {
    SetTimes(0, 0);
    m_Record->m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.0f);
    const int len = m_pEffect->GetLineLength();
    SStereo in(static_cast<size_t>(len + kBlock * 4));
    in.left[10] = 1.0f;
    const SStereo out = RunEffect(*m_pEffect, in);
    EXPECT_NEAR(out.left[static_cast<size_t>(len + 10)], 1.0f, 0.01f);
    EXPECT_NEAR(Peak(std::vector<float>(out.left.begin(), out.left.begin() + len)), 0.0f, 1e-4f);
}

// At twice the host rate the line length is the odd 352799: the echo keeps its time across the
// line's wrap in both modes.
TEST_F(EchoTest, EchoTimeHoldsAcrossTheWrapOfAnOddLine) {
    const int rate = SetFactor(2);
    m_pEffect->SetSamplingRate(rate);
    m_pEffect->PrepareMemory();
    ASSERT_EQ(m_pEffect->GetLineLength(), 352799);
    m_Record->m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.0f);
    SetTimes(40, 40);  // trunc(2 x 88200 x 40 / 16256) = 434
    int first = 0, second = 0;
    m_pEffect->CalculateDelayTimes(&first, &second);
    ASSERT_EQ(first, 434);
    for (int pingPong : {0, 1}) {
        m_pEffect->Reset(true);
        m_Record->m_nPingPong = pingPong;
        const size_t total = 360000;
        SStereo in(total);
        const size_t marks[] = {1000, 352500, 354000};
        for (size_t m : marks) in.left[m] = 1.0f;
        const SStereo out = RunEffect(*m_pEffect, in);
        const float expected = pingPong != 0 ? 0.5f : 1.0f;
        for (size_t m : marks) {
            EXPECT_NEAR(out.left[m + 434], expected, 0.01f) << pingPong << " " << m;
        }
    }
}

// The two lines side by side give the bits of the frame-by-frame form in both modes, with delays
// of none, of less than a block and of more, both kinds of filter, a placement off the centre and
// blocks of odd and even lengths, over every reference signal, in each form.
class EchoFormTest : public formtests::TFormTest<EchoTest> {};
MIROVEL_FORM_TESTS(EchoFormTest);

TEST_P(EchoFormTest, TheLanesGiveTheBitsOfTheFrameByFrameForm) {
    SEchoChunk& r = *m_Record;
    r.m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.9f);
    r.m_Mix.m_nValue = ValueFor(CSynthTables::VolumeTableLinear, 0.6f);
    r.m_Filters.m_Bands[0].m_Gain.m_nValue = 12000;
    r.m_Filters.m_Bands[1].m_nType = 128;  // low-pass
    r.m_Filters.m_Bands[1].m_Frequency.m_nValue = 10000;
    r.m_Width.m_nValue = 9000;
    r.m_Centre.m_nValue = 6000;
    const std::unique_ptr<CChannelInterface> other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    const struct { int32_t left, right; } times[] = {{0, 3}, {40, 7}, {0, 0}};
    const simdforms::CScopedForm inForce(Form());
    for (const int pingPong : {0, 1}) {
        for (const auto& t : times) {
            r.m_nPingPong = pingPong;
            SetTimes(t.left, t.right);
            for (const auto& [name, signal] : ReferenceSignals()) {
                CEcho lanes(kHostRate, Channel(), nullptr, m_Record.get());
                CEcho reference(kHostRate, other->GetRenderContext(), nullptr, m_Record.get());
                lanes.PrepareMemory();
                reference.PrepareMemory();
                SCOPED_TRACE(testing::Message()
                             << name << ", ping-pong " << pingPong << ", times " << t.left << " " << t.right);
                ExpectTheReferenceBits(lanes, reference, signal, {64, 1, 63, 2, 128, 17});
                EXPECT_EQ(lanes.GetWritePosition(), reference.GetWritePosition());
            }
        }
    }
}

}  // namespace
