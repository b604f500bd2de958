// A channel's render: block sizes, master gain, meters, tempo, oversampling, side chain, the queues, seeded renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CDownSampler.h"
#include "engine/CArpeggiator.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::EngineTest;

// A channel over a test engine (no singleton); the settings come from a user configuration.
class ChannelTest : public EngineTest {
protected:
    // Runs once, before the first test of the suite. The tables are static and shared by all its
    // tests, so a channel can be rebuilt many times without computing them again.
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f);
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
    }

    // The channel was built with the engine's address, so it is destroyed before the base class
    // tears its own state down.
    void TearDown() override {
        m_pChannel.reset();
        EngineTest::TearDown();
    }

    // Returns a reference to the channel the fixture owns. The next call destroys that channel, so
    // a reference from an earlier call must not be used afterwards; tests that loop over
    // configurations take a new one on each pass.
    CMidiChannel& Make(int rate, const std::string& settings = "", ePluginFormats format = ePluginFormatAudioUnit) {
        // The settings are read once per engine: a fresh engine for every configuration.
        m_pChannel.reset();
        // Comes after the reset above, so no channel outlives the engine whose address it was
        // given, and before LoadWith, so the settings go to the new engine.
        RebuildEngine();
        LoadWith(settings);
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), rate, format);
        // A record of zeros (no definitions) would run the arpeggiator; these patches play without it.
        m_pChannel->GetChunk()->m_Layer.m_Arpeggiator.m_nOff = CArpeggiator::kStateOff;
        return *m_pChannel;
    }

    // Sizes the block for frames the way a host does and starts playback.
    void Start(int frames) {
        // CalculateBufferSize turns the host's frame count into a block and a sub-block length.
        // The block may come out longer than frames: 300 frames with sub-blocks of 64 give 320. A
        // test that then renders must pass the resulting block length.
        int block = 0, sub = 0;
        m_pChannel->CalculateBufferSize(frames, &block, &sub);
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded, playback is not started and the test body carries on.
        ASSERT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
        m_pChannel->StartPlayback(true, true, true);
    }

    bool Render(int frames, MidiPacket* packets = nullptr, int count = 0, float* scL = nullptr, float* scR = nullptr) {
        // Both outputs get one element more than the channel is told about, and all are preset to
        // 99. Element [frames] is thus a guard that shows a write past the end, and a sample the
        // channel left alone stays visible as 99. Each call discards the previous block's output.
        m_Left.assign(static_cast<size_t>(frames) + 1, 99.0f);
        m_Right.assign(static_cast<size_t>(frames) + 1, 99.0f);
        return m_pChannel->ProcessMidiMessagesAndRenderAudio(packets, count, scL, scR, m_Left.data(), m_Right.data(),
                                                             frames);
    }

    // Writes the raw value straight into the channel's parameter record, without the message
    // queue. 16256 (127 * 128) is a gain of 1.0, so 8128 is 0.5 and 4064 is 0.25. Larger values
    // are not held at 1.0, which the meter test makes use of.
    void SetMasterVolume(int32_t value) { m_pChannel->GetChunk()->m_MasterVolume.m_nValue = value; }

    std::unique_ptr<CMidiChannel> m_pChannel;
    std::vector<float> m_Left, m_Right;
};

// At 44.1 and 48 kHz settings 0 to 3 give sub-blocks of 16, 32, 64 and 128 samples; at 96 kHz
// setting 2 gives 128 instead of 64. Setting 4 hands the choice to the preset. The block is then
// the frame count raised to whole sub-blocks: 300 / 64 is 4.7, so 5 * 64 = 320, while 64 frames
// stay 64 and 65 become 128.
TEST_F(ChannelTest, BlockSizingRaisesFramesToWholeSubBlocks) {
    const struct {
        std::string settings;
        int rate;
        // The preset stores its choice times 128: 1 * 128 selects setting 1 (32 samples), and 9 *
        // 128 lies past the last choice and is held at 128 samples.
        int presetBufferSize;  // value of the preset's buffer-size parameter
        bool offline;
        int frames;
        int block;
        int sub;
    } cases[] = {
        {"Engine Buffer Size=2", 44100, 0, false, 300, 320, 64},
        {"Engine Buffer Size=2", 96000, 0, false, 300, 384, 128},
        {"Engine Buffer Size=2", 48000, 0, false, 300, 320, 64},
        {"Engine Buffer Size=2", 44100, 0, false, 64, 64, 64},
        {"Engine Buffer Size=2", 44100, 0, false, 65, 128, 64},
        {"Engine Buffer Size=0", 44100, 0, false, 512, 512, 16},
        {"Engine Buffer Size=3", 44100, 0, false, 1, 128, 128},
        {"Engine Buffer Size=4", 44100, 1 * 128, false, 100, 128, 32},
        {"Engine Buffer Size=4", 44100, 9 * 128, false, 100, 128, 128},
        {"Engine Buffer Size=3\r\nOffline Engine Buffer Size=1", 44100, 0, true, 100, 128, 32},
    };
    for (const auto& c : cases) {
        // Has to follow Make, which creates the channel and with it the preset this address points
        // into.
        CMidiChannel& channel = Make(c.rate, c.settings + "\r\n");
        *channel.GetPreset()->GetParameterAddress(CMidiChannel::kPresetBufferSizeParameter) = c.presetBufferSize;
        // Offline rendering reads its own setting. In the last case the live setting 3 would give
        // sub-blocks of 128, but the offline setting 1 gives 32, so 100 frames become 4 * 32 =
        // 128.
        channel.SetRenderingOffline(c.offline);
        int block = 0, sub = 0;
        channel.CalculateBufferSize(c.frames, &block, &sub);
        EXPECT_EQ(block, c.block) << c.settings << " rate " << c.rate << " frames " << c.frames;
        EXPECT_EQ(sub, c.sub) << c.settings << " rate " << c.rate << " frames " << c.frames;
    }
}

// A refused pair must change nothing: after each failure the last accepted sizes, 320 and 64, are
// still in force. An accepted pair also reaches the layer, whose tick is one sub-block and whose
// engine block is the whole block while the oversampling factor is 1.
TEST_F(ChannelTest, SetEngineBufferSizeKeepsSizesTheBuffersCanCarry) {
    CMidiChannel& channel = Make(44100);
    EXPECT_EQ(channel.GetBlockSize(), 512);
    EXPECT_EQ(channel.GetSubBlockSize(), 32);
    ASSERT_TRUE(channel.SetEngineBufferSize(320, 64));
    EXPECT_EQ(channel.GetNumberOfSubBlocks(), 5);
    EXPECT_EQ(channel.GetBufferSize(), 64);
    EXPECT_FLOAT_EQ(channel.GetReciprocalTick(), 1.0f / 64);
    EXPECT_EQ(channel.GetLayer()->GetTickLength(), 64);
    EXPECT_EQ(channel.GetLayer()->GetEngineBlockLength(), 320);
    EXPECT_TRUE(channel.SetEngineBufferSize(320, 64));  // unchanged sizes

    // Each pair breaks a different rule: 16384 is a multiple of 64 but too long a block, 100 is
    // not a multiple of 64, a sub-block of 0 cannot divide anything, 512 is too long a sub-block,
    // and a block of 32 is shorter than its sub-block.
    const short refused[][2] = {{16384, 64}, {100, 64}, {320, 0}, {512, 512}, {32, 64}};
    for (const auto& r : refused) {
        EXPECT_FALSE(channel.SetEngineBufferSize(r[0], r[1])) << r[0] << "/" << r[1];
        EXPECT_EQ(channel.GetBlockSize(), 320);
        EXPECT_EQ(channel.GetSubBlockSize(), 64);
    }
}

TEST_F(ChannelTest, AMismatchedFrameCountWritesThatManyZerosAndReturnsFalse) {
    CMidiChannel& channel = Make(44100);
    Start(512);
    SetMasterVolume(16256);
    // A side chain as long as the host's frames: the channel must not read a block's worth of it.
    std::vector<float> side(300, 0.5f);
    // The block was sized for 512 frames and 300 are asked for. The channel renders nothing, but
    // still has to fill exactly the 300 samples the host will play.
    EXPECT_FALSE(Render(300, nullptr, 0, side.data(), side.data()));
    EXPECT_FALSE(channel.GetBlockMatches());
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(m_Left[static_cast<size_t>(i)], 0.0f) << i;
        ASSERT_EQ(m_Right[static_cast<size_t>(i)], 0.0f) << i;
    }
    EXPECT_EQ(m_Left[300], 99.0f) << "wrote beyond frames";
    // A refused block does not count as played time, so the running counter stays at 0 and reads
    // 512 after the first block that matches.
    EXPECT_EQ(channel.GetRunningCounter(), 0);

    EXPECT_TRUE(Render(512));
    EXPECT_TRUE(channel.GetBlockMatches());
    EXPECT_EQ(channel.GetRunningCounter(), 512);
    EXPECT_EQ(m_Left[512], 99.0f);
    // With no notes the layer still delivers its tiny positive noise floor, and a master gain of
    // 1.0 keeps it above zero. An exact zero here would mean the sample never came from the layer.
    for (int i = 0; i < 512; ++i) ASSERT_GT(m_Left[static_cast<size_t>(i)], 0.0f) << "silence is never exact zero";
}

// Entry 2 of GetSideChainInputs is the layer's mix before the master gain, so output divided by
// that entry is the gain applied to each sample. The layer's noise floor is never zero here, which
// makes the division valid without playing a note.
TEST_F(ChannelTest, MasterGainStartsWithoutARampAndThenRampsOverOneSubBlock) {
    CMidiChannel& channel = Make(44100);
    Start(64);  // one sub-block per block, so the layer's mix is the whole block's source
    ASSERT_EQ(channel.GetNumberOfSubBlocks(), 1);
    float* lefts[4] = {};
    float* rights[4] = {};

    SetMasterVolume(8128);  // 0.5
    // The first block after StartPlayback has no earlier gain to ramp from, so all 64 samples must
    // already carry 0.5.
    ASSERT_TRUE(Render(64));
    channel.GetSideChainInputs(lefts, rights);
    for (int k = 0; k < 64; ++k) {
        ASSERT_FLOAT_EQ(m_Left[static_cast<size_t>(k)], 0.5f * lefts[2][k]) << k;
        ASSERT_FLOAT_EQ(m_Right[static_cast<size_t>(k)], 0.5f * rights[2][k]) << k;
    }

    SetMasterVolume(16256);  // 1.0: ramps from 0.5 over the next sub-block
    ASSERT_TRUE(Render(64));
    channel.GetSideChainInputs(lefts, rights);
    for (int k = 0; k < 64; ++k) {
        // The ramp begins at the old gain and adds 1/64 of the difference per sample: 0.5 at k =
        // 0, 0.75 at k = 32 and about 0.992 at k = 63. The full 1.0 is reached with the first
        // sample of the next block.
        const float g = 0.5f + static_cast<float>(k) * 0.5f / 64.0f;
        ASSERT_NEAR(m_Left[static_cast<size_t>(k)] / lefts[2][k], g, 1e-5f) << k;
    }
    ASSERT_TRUE(Render(64));
    channel.GetSideChainInputs(lefts, rights);
    // The ramp is over and the gain is exactly 1.0, so the output has to equal the mix bit for bit
    // and no tolerance is needed.
    for (int k = 0; k < 64; ++k) ASSERT_EQ(m_Left[static_cast<size_t>(k)], lefts[2][k]);

    // StartPlayback forgets the previous gain: the next block starts at the new value at once.
    channel.StartPlayback(false, false, false);
    SetMasterVolume(4064);
    ASSERT_TRUE(Render(64));
    channel.GetSideChainInputs(lefts, rights);
    // Sample 0 tells the two behaviours apart: a ramp would still start at the old gain of 1.0,
    // while a fresh start has 4064 / 16256 = 0.25 at once.
    EXPECT_FLOAT_EQ(m_Left[0], 0.25f * lefts[2][0]);
}

TEST_F(ChannelTest, PeakAndRMSMetersFollowTheOutputAndClearWhenRead) {
    CMidiChannel& channel = Make(44100);
    Start(64);
    // A master gain far above unity lifts the layer's floor into a measurable known signal.
    SetMasterVolume(1 << 30);
    ASSERT_TRUE(Render(64));
    double peakLeft = 0.0, squares = 0.0;
    for (int k = 0; k < 64; ++k) {
        peakLeft = std::max(peakLeft, std::fabs(static_cast<double>(m_Left[static_cast<size_t>(k)])));
        // The cast makes the product and the sum double, so the reference value is more exact than
        // the float meter it is compared with.
        squares += static_cast<double>(m_Left[static_cast<size_t>(k)]) * m_Left[static_cast<size_t>(k)];
    }
    ASSERT_GT(peakLeft, 1e-17);
    float left = 0, right = 0;
    channel.GetLastPeakValues(left, right);
    EXPECT_FLOAT_EQ(left, static_cast<float>(peakLeft));
    EXPECT_FLOAT_EQ(right, static_cast<float>(peakLeft));  // the layer's floor is the same on both sides
    // Reading a peak also clears it, so a second read with no block in between gives 0 on both
    // sides. Two readers of the same meter would therefore take values from each other.
    channel.GetLastPeakValues(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);

    // 10 x the RMS over the 50 ms window (2206 samples at 44.1 kHz), of which 64 were heard.
    channel.GetLastRMSValues(left, right);
    // The sum of squares is divided by the whole window, not by the samples heard so far. A steady
    // 1.0 lasting 64 samples would read 10 * sqrt(64 / 2206), about 1.7, rather than 10.
    EXPECT_NEAR(left, 10.0 * std::sqrt(squares / 2206.0), 1e-3 * left);
    channel.GetLastRMSValues(left, right);
    EXPECT_EQ(left, 0.0f);

    // Meters keep the largest value between reads: a quieter block does not lower them.
    ASSERT_TRUE(Render(64));
    channel.GetLastPeakValues(left, right);
    const float loud = left;
    // 2^20 is 1024 times less gain than 2^30. The change is ramped over the sub-block, so a block
    // rendered after a change still begins at the previous level.
    SetMasterVolume(1 << 20);
    ASSERT_TRUE(Render(64));
    SetMasterVolume(1 << 30);
    ASSERT_TRUE(Render(64));
    SetMasterVolume(1 << 20);
    ASSERT_TRUE(Render(64));  // ramps down from loud
    channel.GetLastPeakValues(left, right);
    EXPECT_GT(left, loud / 2);
}

// The load depends on the machine, so only its form is checked: 0 before the first block, then
// within 0 to 100 and rounded to tenths. A value such as 12.3 times 10 has to be a whole number,
// within float error.
TEST_F(ChannelTest, CpuLoadIsAMeanOfTheHistoryToOneDecimal) {
    CMidiChannel& channel = Make(44100);
    Start(512);
    EXPECT_EQ(channel.GetAverageCPUPercentage(), 0.0f);
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(Render(512));
    const float load = channel.GetAverageCPUPercentage();
    EXPECT_GE(load, 0.0f);
    EXPECT_LE(load, 100.0f);
    EXPECT_NEAR(load * 10.0f, std::round(load * 10.0f), 1e-3f);
}

// The setter takes beats per minute and the getter returns beats per second: the default 2.0 is
// 120 BPM, and 90 BPM reads back as 1.5. Samples per beat are the rate divided by that number,
// 44100 / 1.5 = 29400.
TEST_F(ChannelTest, TempoIsKeptInBeatsPerSecond) {
    CMidiChannel& channel = Make(44100);
    EXPECT_FLOAT_EQ(channel.GetTempoBPM(), 2.0f);
    EXPECT_FLOAT_EQ(channel.GetSamplesPerBeat(), 22050.0f);
    channel.SetTempoBPMSongPositionTimeSignature(90.0f, 3.5f, 3, 8);
    EXPECT_FLOAT_EQ(channel.GetTempoBPM(), 1.5f);
    EXPECT_FLOAT_EQ(channel.GetSamplesPerBeat(), 29400.0f);
    EXPECT_FLOAT_EQ(channel.GetSongPosition(), 3.5f);
    EXPECT_EQ(channel.GetTimeSignatureNumerator(), 3);
    EXPECT_EQ(channel.GetTimeSignatureDenominator(), 8);

    // No tempo: the tempo stays, position and signature are taken.
    channel.SetTempoBPMSongPositionTimeSignature(0.0f, 7.0f, 5, 4);
    EXPECT_FLOAT_EQ(channel.GetTempoBPM(), 1.5f);
    EXPECT_FLOAT_EQ(channel.GetSongPosition(), 7.0f);
    EXPECT_EQ(channel.GetTimeSignatureNumerator(), 5);

    // Samples per beat count at the oversampled rate.
    channel.SetPlaybackRate(44100, 2);
    EXPECT_FLOAT_EQ(channel.GetSamplesPerBeat(), 58800.0f);
    channel.SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
    EXPECT_FLOAT_EQ(channel.GetSamplesPerBeat(), 44100.0f);
}

// At 44.1 kHz the factor is the setting plus one; at 96 kHz settings 2 and 3 both give 2. Setting
// 4 uses the preset's value divided by 128 in the same way, held to the range 0 to 3, so 9 gives 4
// and -5 gives 1.
TEST_F(ChannelTest, OversamplingFollowsTheQualitySettingAndTheRate) {
    const struct {
        std::string settings;
        int rate;
        int presetQuality;  // value of the preset's quality parameter
        int factor;
    } cases[] = {
        {"Engine Quality=0", 44100, 0, 1},
        {"Engine Quality=1", 44100, 0, 2},
        {"Engine Quality=2", 44100, 0, 3},
        {"Engine Quality=3", 44100, 0, 4},
        {"Engine Quality=3", 96000, 0, 2},
        {"Engine Quality=2", 96000, 0, 2},
        {"Engine Quality=4", 44100, 1 * 128, 2},
        {"Engine Quality=4", 44100, 9 * 128, 4},  // a preset beyond the range is held at 4
        {"Engine Quality=4", 44100, -5 * 128, 1},
    };
    for (const auto& c : cases) {
        CMidiChannel& channel = Make(c.rate, c.settings + "\r\n");
        *channel.GetPreset()->GetParameterAddress(CMidiChannel::kPresetQualityParameter) = c.presetQuality;
        Start(512);
        // The factor takes effect while a block is rendered, so one block has to run before the
        // getters below are read.
        ASSERT_TRUE(Render(channel.GetBlockSize()));
        const int x = c.factor;
        EXPECT_EQ(channel.GetOverSampleFactor(), x) << c.settings << " at " << c.rate;
        // The host-side sub-block keeps its length; the internal buffer, the tick and the layer's
        // sample rate are what grow by the factor.
        EXPECT_EQ(channel.GetBufferSize(), channel.GetSubBlockSize() * x);
        EXPECT_FLOAT_EQ(channel.GetReciprocalTick(), 1.0f / static_cast<float>(channel.GetSubBlockSize() * x));
        EXPECT_EQ(channel.GetLayer()->GetSampleRate(), c.rate * x);
        EXPECT_EQ(channel.GetLayer()->GetTickLength(), channel.GetSubBlockSize() * x);
        // The down-sampler is only looked at when there is something to reduce. Its filter is 64
        // long for factor 2 and 128 long for factors 3 and 4.
        if (x > 1) {
            EXPECT_EQ(channel.GetDownSampler()->GetRatio(), x);
            EXPECT_EQ(channel.GetDownSampler()->GetFilterLength(), x == 2 ? 64 : 128);
        }
        float b = 0, a = 0;
        channel.GetDcBlockerCoefficients(&b, &a);
        // These are the coefficients of a one-pole high-pass with its corner at 10 Hz, computed
        // for the oversampled rate. At 44.1 kHz and factor 1, t is about 0.000712, giving b =
        // 0.99929 and a = 0.99858. Using the host's rate instead would move the corner up by the
        // factor.
        const double t = std::tan(10.0 * M_PI / (c.rate * x));
        EXPECT_NEAR(b, 1.0 / (1.0 + t), 1e-6);
        EXPECT_NEAR(a, (1.0 - t) / (1.0 + t), 1e-6);
        // Indexed by the factor, entry 0 being unused. The values are 12 * log2(factor) rounded to
        // whole semitones: 12, 19 and 24. Each semitone moves the tangent pointers back by 64
        // entries, so factor 2 starts at 1536 - 768 = 768 and factor 4 exactly at the table's
        // first entry.
        const int cShift[5] = {0, 0, 12, 19, 24};
        // The resonance scaling table has its own shifts, 3 less than those above for factors 2 to
        // 4, at 128 entries each: factor 4 starts at 3456 - 128 * 21 = 768.
        const int dShift[5] = {0, 0, 9, 16, 21};
        EXPECT_EQ(channel.GetTangentTable(), CSynthTables::TangentTable.Get() + 1536 - 64 * cShift[x]);
        EXPECT_EQ(channel.GetTangentTable3(), CSynthTables::TangentTable3.Get() + 1536 - 64 * cShift[x]);
        EXPECT_EQ(channel.GetZdfTangentTableG4(), CSynthTables::ZDFTangentTableG4.Get() + 3072 - 128 * cShift[x]);
        EXPECT_EQ(channel.GetZdfResonanceScalingTable(),
                  CSynthTables::ZDFResonanceScalingTable.Get() + 3456 - 128 * dShift[x]);
        // The comb table is not shifted: its pointer is the same for every factor.
        EXPECT_EQ(channel.GetCombFrequencyTable(), CSynthTables::CombFrequencyTable.Get());
        // The same pitch shift without rounding, as a fraction of 108 semitones: factor 2 gives 12
        // / 108, about 0.111.
        EXPECT_NEAR(channel.GetOverSamplePitchOffset(), std::log2(static_cast<double>(x)) * 12.0 / 108.0, 1e-6);
    }
}

// With no notes the down-sampler is fed only the noise floor, below 2^-66 or about 1.4e-20. Its
// output has to stay finite and tiny without falling into the subnormal range, where arithmetic
// can be much slower on some processors.
TEST_F(ChannelTest, OversampledOutputIsDownsampledFloorWithoutDenormals) {
    for (int factor : {2, 3, 4}) {
        CMidiChannel& channel = Make(44100, "Engine Quality=" + std::to_string(factor - 1) + "\r\n");
        Start(256);
        SetMasterVolume(16256);
        for (int block = 0; block < 4; ++block) {
            ASSERT_TRUE(Render(256));
            ASSERT_EQ(channel.GetOverSampleFactor(), factor);
            for (int k = 0; k < 256; ++k) {
                const float v = m_Left[static_cast<size_t>(k)];
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << factor << " " << k;
                ASSERT_LT(std::fabs(v), 1e-18f);
            }
            EXPECT_EQ(m_Left[256], 99.0f);
        }
        // The counter runs in the host's frames: four blocks of 256 give 1024 whatever the factor.
        EXPECT_EQ(channel.GetRunningCounter(), 4 * 256);
    }
}

// At factor 2 each input sample becomes two. The first repeats the previous input and the second
// lies halfway between the previous and the current one, so the converted signal lags by one input
// sample.
TEST_F(ChannelTest, SideChainIsUpsampledToTheEngineRate) {
    CMidiChannel& channel = Make(44100, "Engine Quality=1\r\n");
    Start(128);
    ASSERT_TRUE(Render(128));  // the factor takes effect
    ASSERT_EQ(channel.GetOverSampleFactor(), 2);

    std::vector<float> left(128, 0.25f), right(128, -0.5f);
    // Starting playback again gives the up-sampler a silent past: the first interpolation runs
    // from 0, not from older input.
    channel.StartPlayback(false, false, false);
    ASSERT_TRUE(Render(128, nullptr, 0, left.data(), right.data()));
    EXPECT_TRUE(channel.HasSideChainInput());
    EXPECT_EQ(channel.GetSideChainMono(), 0.0f);
    // After the block the pointers stand one block (at the engine rate) past the converted input.
    const float* l = channel.GetSideChainInput(false) - 256;
    const float* r = channel.GetSideChainInput(true) - 256;
    EXPECT_EQ(l[0], 0.0f);
    // Halfway between the silence before the block and the first input: (0 + 0.25) / 2 on the
    // left, (0 - 0.5) / 2 on the right. From index 2 on both neighbours are equal, so the constant
    // comes through unchanged.
    EXPECT_EQ(l[1], 0.125f);
    EXPECT_EQ(r[1], -0.25f);
    for (int i = 2; i < 256; ++i) {
        ASSERT_EQ(l[i], 0.25f) << i;
        ASSERT_EQ(r[i], -0.5f) << i;
    }

    // One buffer for both sides is mono: the right side reads the converted left.
    ASSERT_TRUE(Render(128, nullptr, 0, left.data(), left.data()));
    EXPECT_EQ(channel.GetSideChainMono(), 1.0f);
    EXPECT_EQ(channel.GetSideChainInput(false), channel.GetSideChainInput(true));

    // No input while oversampling: every tick of the block reads the floor, never older input:
    // each tick's draw of the noise, written once a reader asks for it.
    const int cursor = channel.GetDenormalNoiseCursor();
    ASSERT_TRUE(Render(128));
    EXPECT_FALSE(channel.HasSideChainInput());
    // The floor is not written to the side-chain buffer during the render, so this call has to
    // come before the samples are read.
    channel.CompleteSideChainNoise();
    const float* noise = channel.GetSideChainInput(false) - 256;
    for (int i = 0, at = cursor; i < 256; ++i) {
        const int tick = 2 * channel.GetSubBlockSize();
        if (i % channel.GetSubBlockSize() == 0) at = CRenderContext::StepDenormalCursor(at, 2 * tick);
        ASSERT_EQ(noise[i], CRenderContext::GetDenormalRandomBuffer()[at + i % channel.GetSubBlockSize()]) << i;
        ASSERT_GT(noise[i], 0.0f) << i;
        ASSERT_LT(noise[i], 1e-19f) << i;
    }
}

// A host that connects one side of its side chain reads the other as silence over the largest
// block the channel takes, at every factor: the missing side's up-sampler reads the shared zeros
// the whole block through.
TEST_F(ChannelTest, OneSideOfTheSideChainConnectedReadsTheOtherAsSilenceOverTheLargestBlock) {
    for (int factor : {2, 4}) {
        CMidiChannel& channel = Make(44100, "Engine Quality=" + std::to_string(factor - 1) + "\r\n");
        const int frames = CMidiChannel::kMaxBlockSize;
        // Sizes the block to the channel's maximum, the case that asks for the longest run of
        // shared zeros: each of the frames is read on the missing side.
        Start(frames);
        ASSERT_TRUE(Render(frames));  // the factor takes effect
        ASSERT_EQ(channel.GetOverSampleFactor(), factor);
        std::vector<float> left(static_cast<size_t>(frames), 0.25f);
        ASSERT_TRUE(Render(frames, nullptr, 0, left.data(), nullptr));
        ASSERT_TRUE(channel.HasSideChainInput());
        ASSERT_EQ(channel.GetSideChainMono(), 0.0f);
        // Steps back a whole block at the engine rate, since after a render the pointer stands
        // behind the converted samples.
        const float* r = channel.GetSideChainInput(true) - frames * factor;
        for (int i = 0; i < frames * factor; ++i) ASSERT_EQ(r[i], 0.0f) << factor << " " << i;
    }
}

TEST_F(ChannelTest, WithoutOversamplingAMissingSideChainReadsSilence) {
    CMidiChannel& channel = Make(44100);
    Start(64);
    ASSERT_TRUE(Render(64));
    EXPECT_FALSE(channel.HasSideChainInput());
    // With neither side connected both read the same silence, which counts as mono. With one side
    // connected the pointers differ and the flag is 0.
    EXPECT_EQ(channel.GetSideChainMono(), 1.0f);
    // The samples from the pointer onwards are read here, without stepping back as the oversampled
    // tests do, and those have to be silent too.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(channel.GetSideChainInput(false)[i], 0.0f);
    std::vector<float> left(64, 0.5f);
    ASSERT_TRUE(Render(64, nullptr, 0, left.data(), nullptr));
    EXPECT_TRUE(channel.HasSideChainInput());
    // At factor 1 nothing is converted or copied: the channel reads the host's own buffer, and its
    // pointer ends 64 samples in, at the end of the vector. It is therefore only meaningful while
    // the host's buffer exists.
    EXPECT_EQ(channel.GetSideChainInput(false), left.data() + 64);
}

// Offsets arrive in host frames and are rewritten in the caller's array. 10 becomes 10 * 2 = 20;
// 5000 is first held to the block's last frame, 127, and then becomes 254. Clamping before scaling
// matters: the other order would give 255.
TEST_F(ChannelTest, PacketOffsetsAreClampedIntoTheBlockAndScaledByTheFactor) {
    for (ePluginFormats format : {ePluginFormatAudioUnit, ePluginFormatHighResolutionPressure}) {
        CMidiChannel& channel = Make(44100, "Engine Quality=1\r\n", format);
        Start(128);
        MidiPacket packets[2] = {};
        packets[0].sampleOffset = 10;
        packets[0].status = 0xD0;
        packets[0].data1 = 64;
        packets[0].extra = 5;
        packets[1].sampleOffset = 5000;
        packets[1].status = 0x90;
        packets[1].data1 = 60;
        packets[1].data2 = 100;
        ASSERT_TRUE(Render(128, packets, 2));
        // Packed fields are copied before comparing (no references into the packed record).
        const uint32_t first = packets[0].sampleOffset, second = packets[1].sampleOffset;
        EXPECT_EQ(first, 20u);
        EXPECT_EQ(second, 127u * 2);
        ASSERT_EQ(channel.GetNumberOfInternalPackets(), 2);
        const int extra = channel.GetInternalPacketList()[0].extra;
        // The extra field only survives in the high-resolution pressure format; for the Audio Unit
        // format the internal copy has it set to 0.
        EXPECT_EQ(extra, format == ePluginFormatAudioUnit ? 0 : 5);
        ASSERT_EQ(channel.GetLayer()->GetNumberOfMessages(), 2);
        const int64_t stamp = channel.GetLayer()->GetMessages()[1].timeStamp;
        EXPECT_EQ(stamp, 254);
    }
}

TEST_F(ChannelTest, NoticesPassThroughTheQueuesOnlyWithAnAttachedEditor) {
    CMidiChannel& channel = Make(44100);
    Start(64);
    // Queues a note as the on-screen keyboard does. It has no time of its own, so the channel
    // chooses one. The ASSERT inside leaves only the lambda.
    auto keyboardNote = [&](uint8_t note) {
        SMidiMessage m = {};
        m.status = 0x90;
        m.data.voice.NoteNumber = note;
        m.data.voice.NoteVelocity = 100;
        ASSERT_TRUE(channel.GetInputMessageQueue()->WriteMidiMessage(m));
    };

    // Without an editor the keyboard note still plays, but nothing is reported back.
    keyboardNote(60);
    ASSERT_TRUE(Render(64));
    EXPECT_EQ(channel.GetLayer()->GetNumberOfMessages(), 1);
    EXPECT_EQ(channel.GetOutputMessageQueue()->ReadNextMessage(), nullptr);
    // Without an editor the notice is dropped, not held back: once the editor is attached below,
    // the first message read is the host's controller and nothing older.
    channel.WriteParameterChangeToUserInterfaceQueue(3, 0.5f);
    EXPECT_EQ(channel.GetOutputMessageQueue()->ReadNextMessage(), nullptr);

    channel.SetEditorAttached(true);
    MidiPacket host = {};
    host.sampleOffset = 40;
    host.status = 0xB0;
    host.data1 = 1;
    host.data2 = 7;
    keyboardNote(62);
    ASSERT_TRUE(Render(64, &host, 1));
    // The host's packet is reported first and the keyboard note after it, though the note was
    // queued before the render.
    SMessageQueueSlot* slot = channel.GetOutputMessageQueue()->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageMidi);
    const int status = slot->payload.midi.status;
    EXPECT_EQ(status, 0xB0);
    slot = channel.GetOutputMessageQueue()->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageMidi);
    const int note = slot->payload.midi.data.voice.NoteNumber;
    const int64_t stamp = slot->payload.midi.timeStamp;
    EXPECT_EQ(note, 62);
    EXPECT_EQ(stamp, 40) << "keyboard notes play at the block's last packet";
    EXPECT_EQ(channel.GetOutputMessageQueue()->ReadNextMessage(), nullptr);

    // Parameter notices: a given value, or the preset's current one for a negative value.
    channel.WriteParameterChangeToUserInterfaceQueue(3, 0.5f);
    slot = channel.GetOutputMessageQueue()->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageParameterUpdate);
    EXPECT_EQ(slot->payload.parameterUpdate.parameterIndex, 3);
    EXPECT_EQ(slot->payload.parameterUpdate.value, 0.5f);
    // A negative value cannot be a normalised setting, so it serves as a request to read the
    // current value from the preset.
    channel.WriteParameterChangeToUserInterfaceQueue(0, -1.0f);
    slot = channel.GetOutputMessageQueue()->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->payload.parameterUpdate.value, channel.GetPreset()->GetParameterFloatValue(0));
}

TEST_F(ChannelTest, AParameterNoticeInTheInputQueueSetsThePresetBeforeTheBlock) {
    CMidiChannel& channel = Make(44100);
    Start(64);
    // Parameter 0 is the master volume, and the normalised 1.0 becomes the raw 16256. The queue is
    // emptied before the block is rendered; as this is the first block after the start there is no
    // ramp, and sample 0 already has the full gain.
    ASSERT_TRUE(channel.GetInputMessageQueue()->WriteParameterUpdateMessage(0, 1.0f));
    ASSERT_TRUE(Render(64));
    EXPECT_EQ(channel.GetChunk()->m_MasterVolume.m_nValue, 16256);
    float* lefts[4] = {};
    float* rights[4] = {};
    channel.GetSideChainInputs(lefts, rights);
    EXPECT_EQ(m_Left[0], lefts[2][0]) << "the new master volume applies in the same block";
}

TEST_F(ChannelTest, SeededRendersAreBitIdentical) {
    auto run = [&](uint32_t seed, std::vector<float>& out) {
        CMidiChannel& channel = Make(44100, "Engine Quality=1\r\n");
        // Set before Start, so everything drawn from then on follows from the seed.
        channel.SetRandomSeed(seed);
        Start(192);
        SetMasterVolume(12000);
        std::vector<float> side(192);
        for (size_t i = 0; i < side.size(); ++i) side[i] = std::sin(0.05f * static_cast<float>(i));
        out.clear();
        for (int block = 0; block < 6; ++block) {
            // EXPECT rather than ASSERT, because the lambda returns a value and a fatal assertion
            // can only be used where the return type is void.
            EXPECT_TRUE(Render(192, nullptr, 0, side.data(), side.data()));
            // The last element is the guard value, not audio, and is left out. Each run collects 6
            // * 2 * 192 = 2304 samples.
            out.insert(out.end(), m_Left.begin(), m_Left.end() - 1);
            out.insert(out.end(), m_Right.begin(), m_Right.end() - 1);
        }
        return channel.GetNoteRandomSeed();
    };
    std::vector<float> first, second, third;
    const uint32_t s1 = run(1234, first);
    const uint32_t s2 = run(1234, second);
    const uint32_t s3 = run(99, third);
    ASSERT_EQ(first.size(), second.size());
    // Compares the bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_EQ(s1, s2);
    EXPECT_NE(s1, s3);
    // The generator's step.
    EXPECT_EQ(s1, 1234u * 196314165u + 907633515u);
}

TEST_F(ChannelTest, ConstructionLeavesTheDocumentedDefaults) {
    CMidiChannel& first = Make(44100);
    // A second channel on the same engine, at another rate. As a local it is destroyed at the end
    // of the test body, before TearDown removes the engine.
    CMidiChannel second(&Engine(), 48000, ePluginFormatAudioUnit);
    EXPECT_EQ(second.GetInstanceNumber(), first.GetInstanceNumber() + 1);
    EXPECT_EQ(first.GetOverSampleFactor(), 1);
    EXPECT_EQ(first.GetBlockSize(), 512);
    EXPECT_EQ(first.GetSubBlockSize(), 32);
    EXPECT_EQ(first.GetNumberOfSubBlocks(), 16);
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_FALSE(first.IsRenderingOffline());
    // Every channel starts its generator from the same default, whatever construction draws.
    EXPECT_EQ(first.GetRandomSeed(), second.GetRandomSeed());
    // A new channel is silent at its output until a master volume is set, which is why the tests
    // that look at audio set one first.
    EXPECT_EQ(first.GetChunk()->m_MasterVolume.m_nValue, 0);
    // The preset and the channel share one record, so a value written through a preset parameter
    // address is the one the channel sees, and the other way round.
    EXPECT_EQ(static_cast<void*>(first.GetPreset()->GetChunk()), static_cast<void*>(first.GetChunk()));
    // The process-wide floor: positive values between 2^-67 and 2^-66.
    const float* noise = CMidiChannel::GetDenormalRandomBuffer();
    ASSERT_NE(noise, nullptr);
    for (int i = 0; i < CMidiChannel::kDenormalBufferSize; ++i) {
        // Far above the smallest normal float, 2^-126, so the floor keeps signals out of the
        // subnormal range while staying inaudible.
        ASSERT_GE(noise[i], std::ldexp(1.0f, -67));
        ASSERT_LT(noise[i], std::ldexp(1.0f, -66));
    }
    float* lefts[4] = {};
    float* rights[4] = {};
    first.GetSideChainInputs(lefts, rights);
    EXPECT_EQ(lefts[0], nullptr) << "entry 0 is the caller's";
    EXPECT_NE(lefts[2], nullptr);
}

// The cursor returns to 0 once start plus step reaches 1024; it does not carry the remainder over.
// 900 + 128 = 1028 therefore gives 0 and not 4, while 896 + 64 = 960 stays.
TEST_F(ChannelTest, NoiseCursorWrapsWithinItsRange) {
    CMidiChannel& channel = Make(44100);
    const struct {
        int start;
        int step;
        int expected;
    } cases[] = {{0, 128, 128}, {896, 64, 960}, {900, 128, 0}, {960, 64, 0}, {0, 512, 512}, {512, 512, 0}};
    for (const auto& c : cases) {
        channel.StartPlayback(false, false, false);
        // StartPlayback has put the cursor back to 0, and steps of 4 bring it to the start wanted,
        // so each start in the table has to be a multiple of 4: 900 takes 225 steps.
        for (int at = 0; at < c.start; at += 4) channel.AdvanceDenormalNoise(4);
        ASSERT_EQ(channel.GetDenormalNoiseCursor(), c.start);
        // The pointer returned belongs to the position after the step, not to the one before it.
        const float* at = channel.AdvanceDenormalNoise(c.step);
        EXPECT_EQ(channel.GetDenormalNoiseCursor(), c.expected) << c.start << "+" << c.step;
        EXPECT_EQ(at, CMidiChannel::GetDenormalRandomBuffer() + c.expected);
    }
}

}  // namespace
