// The RMS meter: its window in samples, the running sum across calls and its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/filters_effects/CRMSCalculator.h"

namespace {

class RMSMeter : public ::testing::Test {
protected:
    float Feed(float value, int count, int windowMs) {
        std::vector<float> block(count, value);
        return m_meter->ProcessData(block.data(), count, windowMs);
    }
    std::unique_ptr<CRMSCalculator> m_meter = std::make_unique<CRMSCalculator>();
};

TEST_F(RMSMeter, ConstantSignalLongerThanTheWindow) {
    EXPECT_EQ(44100, m_meter->GetSampleRate());
    EXPECT_FLOAT_EQ(0.5f, Feed(0.5f, 1000, 10));
    EXPECT_FLOAT_EQ(0.5f, Feed(0.5f, 64, 10));
}

TEST_F(RMSMeter, WindowLengthInSamples) {
    struct Case {
        int rate;
        int windowMs;
        int samples;
    };
    // A single full-scale sample after a reset reads sqrt(1 / N).
    const Case cases[] = {{44100, 100, 4411}, {44100, 10, 442},    {48000, 10, 481},
                          {44100, 0, 1},      {44100, 1000, 8192}, {44100, -5, 1}};
    for (const Case& c : cases) {
        m_meter->SetSampleRate(c.rate);
        m_meter->Reset();
        EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(1.0 / c.samples)), Feed(1.0f, 1, c.windowMs))
            << c.rate << " " << c.windowMs;
    }
}

TEST_F(RMSMeter, MissingSamplesCountAsSilenceAfterReset) {
    Feed(1.0f, 5000, 10);
    m_meter->Reset();
    EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(100.0 / 442.0)), Feed(1.0f, 100, 10));
}

TEST_F(RMSMeter, TheWindowSlidesAcrossCalls) {
    Feed(1.0f, 442, 10);
    EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(221.0 / 442.0)), Feed(0.0f, 221, 10));
    EXPECT_EQ(0.0f, Feed(0.0f, 221, 10));
    // Small blocks give the same reading as one large one.
    CRMSCalculator other;
    std::vector<float> signal(1000);
    for (int i = 0; i < 1000; ++i) {
        signal[i] = static_cast<float>(std::sin(0.01 * i * i));
    }
    float inBlocks = 0.0f;
    for (int i = 0; i < 1000; i += 8) {
        inBlocks = other.ProcessData(signal.data() + i, 8, 10);
    }
    m_meter->Reset();
    EXPECT_NEAR(m_meter->ProcessData(signal.data(), 1000, 10), inBlocks, 1e-6f);
}

// A long silence between two tones, fed in small blocks: once the window holds only silence
// the meter reads zero, and the second tone reads as on a fresh meter (nothing of the first
// tone is left in the ring to be taken out again), whether the silence filled the ring or not.
TEST_F(RMSMeter, ToneAfterALongSilenceReadsAsOnAFreshMeter) {
    for (int silence : {600, 3000, 9000, 20000}) {
        m_meter->Reset();
        Feed(0.5f, 8192, 10);
        float level = 1.0f;
        for (int done = 0; done < silence; done += 100) level = Feed(0.0f, 100, 10);
        EXPECT_EQ(0.0f, level) << silence;
        CRMSCalculator fresh;
        std::vector<float> tone(64, 0.5f);
        for (int block = 0; block < 10; ++block) {
            ASSERT_FLOAT_EQ(fresh.ProcessData(tone.data(), 64, 10), Feed(0.5f, 64, 10)) << silence << " " << block;
        }
    }
}

TEST_F(RMSMeter, SilenceReadsZeroNeverNaN) {
    Feed(0.7f, 3000, 10);
    Feed(1e-3f, 3000, 10);
    // Squares below the smallest normal float (here 1e-40) count as silence.
    const float level = Feed(1e-20f, 442, 10);
    EXPECT_FALSE(std::isnan(level));
    EXPECT_GE(level, 0.0f);
    EXPECT_LT(level, 1e-6f);
    // Only tiny values: their squares are not stored as denormals.
    CRMSCalculator quiet;
    std::vector<float> tiny(100, 1e-20f);
    EXPECT_EQ(0.0f, quiet.ProcessData(tiny.data(), 100, 10));
}

}  // namespace
