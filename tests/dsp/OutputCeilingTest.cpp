// The channel's output ceiling: a signal under it passes untouched, one over it is scaled onto it on both sides alike and never clipped, and the gain comes back to unity once the signal allows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/common/COutputCeiling.h"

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

}  // namespace outputceiling
