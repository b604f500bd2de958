// The channel's output ceiling: a signal under it passes untouched, one over it is scaled onto it on both sides alike and never clipped, and the gain comes back to unity once the signal allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/common/COutputCeiling.h"
#include "dsp/common/ScopedFlushDenormals.h"

namespace outputceiling {

constexpr int kRate = 48000;
constexpr int kTick = 64;

// A 440 Hz sine of the amplitude on the left and its half on the right, n frames from frame at.
void Sine(float amplitude, int at, int n, std::vector<float>& left, std::vector<float>& right) {
    left.resize(static_cast<size_t>(n));
    right.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (at + i) / kRate));
        left[static_cast<size_t>(i)] = v;
        right[static_cast<size_t>(i)] = 0.5f * v;
    }
}

TEST(OutputCeiling, PassesWhatStaysUnderItAndScalesWhatGoesOverWithoutClipping) {
    COutputCeiling ceiling;
    ceiling.SetSampleRate(kRate);
    ceiling.Reset();
    std::vector<float> left, right;
    int at = 0;
    // Under the ceiling, every sample stays as it was.
    for (int t = 0; t < 100; ++t, at += kTick) {
        Sine(0.8f, at, kTick, left, right);
        const std::vector<float> dryLeft = left, dryRight = right;
        ceiling.Process(left.data(), right.data(), kTick);
        ASSERT_EQ(left, dryLeft);
        ASSERT_EQ(right, dryRight);
    }
    // 6 dB over full scale: onto the ceiling, each frame's sides by one gain, which falls at once
    // and then moves smoothly, so the wave keeps its shape.
    float previous = 1.0f, lowest = 1.0f;
    for (int t = 0; t < 200; ++t, at += kTick) {
        Sine(2.0f, at, kTick, left, right);
        const std::vector<float> dryLeft = left, dryRight = right;
        ceiling.Process(left.data(), right.data(), kTick);
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_LE(std::fabs(left[i]), COutputCeiling::kCeiling * 1.000001f);
            if (std::fabs(dryLeft[i]) < 0.1f) continue;
            const float g = left[i] / dryLeft[i];
            EXPECT_NEAR(right[i] / dryRight[i], g, 1e-5f);
            // The gain rises by less than the release allows from one frame to the next.
            EXPECT_LE(g, previous + 1e-3f);
            previous = g;
            lowest = std::fmin(lowest, g);
        }
    }
    EXPECT_NEAR(lowest, COutputCeiling::kCeiling / 2.0f, 1e-3f);
    // Quiet again: the gain is back at unity within a second and a half, and the samples pass
    // untouched.
    for (int t = 0; t < 3 * kRate / 2 / kTick; ++t, at += kTick) {
        Sine(0.1f, at, kTick, left, right);
        ceiling.Process(left.data(), right.data(), kTick);
    }
    EXPECT_EQ(ceiling.GetGain(), 1.0f);
    Sine(0.8f, at, kTick, left, right);
    const std::vector<float> dryLeft = left;
    ceiling.Process(left.data(), right.data(), kTick);
    EXPECT_EQ(left, dryLeft);
}

// However far over a frame is, its larger side lands on the ceiling and the other keeps its
// proportion (the gain as one minus the reduction would let a peak of 2^24 through at twice the
// ceiling and silence one of 2^25); a block with an infinity or a NaN on either side is silence,
// after which the ceiling plays on from unity. In the render's floating-point mode.
TEST(OutputCeiling, AnyFiniteFrameLandsOnTheCeilingAndABlockThatIsNotAllNumbersIsSilence) {
    const CScopedFlushDenormals flush;
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr int kAt = 10;
    const struct {
        const char* what;
        float left, right;
        bool numbers;
    } kCases[] = {
        {"twice full scale", 2.0f, 1.0f, true},
        {"2^24", 16777216.0f, 0.5f * 16777216.0f, true},
        {"2^24 and a quarter", 20971520.0f, -10485760.0f, true},
        {"2^27, the other side silent", 134217728.0f, 0.0f, true},
        {"the largest float", kLargest, -0.25f * kLargest, true},
        {"the largest float on the right", 0.1f, -kLargest, true},
        {"infinity", kInf, 0.1f, false},
        {"minus infinity on the right", 0.1f, -kInf, false},
        {"NaN", kNaN, 0.1f, false},
        {"NaN on the right", 0.1f, kNaN, false},
    };
    for (const auto& c : kCases) {
        COutputCeiling ceiling;
        ceiling.SetSampleRate(kRate);
        ceiling.Reset();
        std::vector<float> left, right;
        Sine(0.3f, 0, kTick, left, right);
        left[kAt] = c.left;
        right[kAt] = c.right;
        const std::vector<float> dryLeft = left, dryRight = right;
        EXPECT_TRUE(ceiling.Process(left.data(), right.data(), kTick)) << c.what;
        for (int i = 0; i < kTick; ++i) {
            const size_t k = static_cast<size_t>(i);
            ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << c.what << " " << i;
            ASSERT_LE(std::max(std::fabs(left[k]), std::fabs(right[k])), COutputCeiling::kCeiling)
                << c.what << " " << i;
            if (!c.numbers) {
                ASSERT_EQ(left[k], 0.0f) << c.what << " " << i;
                ASSERT_EQ(right[k], 0.0f) << c.what << " " << i;
            } else if (i < kAt) {
                // No look-ahead: what comes before the frame is as it was.
                ASSERT_EQ(left[k], dryLeft[k]) << c.what << " " << i;
            }
        }
        if (c.numbers) {
            const float larger = std::max(std::fabs(left[kAt]), std::fabs(right[kAt]));
            EXPECT_GE(larger, COutputCeiling::kCeiling * (1.0f - 1e-6f)) << c.what;
            const float dryLarger = std::max(std::fabs(dryLeft[kAt]), std::fabs(dryRight[kAt]));
            EXPECT_NEAR(left[kAt] / larger, dryLeft[kAt] / dryLarger, 1e-6f) << c.what;
            EXPECT_NEAR(right[kAt] / larger, dryRight[kAt] / dryLarger, 1e-6f) << c.what;
            continue;
        }
        // The next block plays from unity.
        EXPECT_EQ(ceiling.GetGain(), 1.0f) << c.what;
        Sine(0.5f, kTick, kTick, left, right);
        const std::vector<float> next = left;
        EXPECT_FALSE(ceiling.Process(left.data(), right.data(), kTick)) << c.what;
        EXPECT_EQ(left, next) << c.what;
    }
}

}  // namespace outputceiling
