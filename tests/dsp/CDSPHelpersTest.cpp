// The shared DSP routines on small known signals: windows, delay readers, zero crossings, resampling, copy and mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/filters_effects/CSIMDHelpers.h"

namespace {

// Runs the shared DSP routines on signals small enough to work out by hand and compares the
// results, mostly bit for bit. The delay readers and zero-crossing searches take arguments that
// are both input and output, such as a read position or a capacity that becomes a count, so the
// tests set these again before a call and check them after it. OffsetSine supplies a sine with
// known crossings to two of the search tests. The noise test instead compares the search with a
// plain loop that applies the same rules to each sample. The resampler tests use a made-up kernel
// to expose the read positions, then the engine's own table.
constexpr double kPi = 3.14159265358979323846;

TEST(CosineWindow, HalfTaperRisesFallsAndEndsAtZero) {
    // The window writes one value more than its length, so a length of 2048 needs room for 2049
    // floats. The fill of -1 exposes an element that was not written.
    std::vector<float> w(2049, -1.0f);
    CDSPHelpers::CreateCosineWindow(w.data(), 2048, 0.5f);
    EXPECT_EQ(0.0f, w[0]);
    // A fraction of 0.5 is split between both ends: 2048 * 0.5 / 2 = 512 samples rise, 1024 stay
    // at 1 and 512 fall.
    for (int i = 1; i < 512; ++i) {
        ASSERT_GT(w[i], w[i - 1]) << i;
    }
    // The rise stops one step short of its top: 0.5 - 0.5 * cos(pi * 511 / 512) is about 0.99999,
    // and the exact 1 starts at sample 512.
    EXPECT_GT(w[511], 0.9999f);
    EXPECT_LT(w[511], 1.0f);
    for (int i = 512; i < 1536; ++i) {
        ASSERT_EQ(1.0f, w[i]) << i;
    }
    // The mirror pairs 0 with 2047, so the last sample inside the length is 0 too, and the extra
    // value at 2048 is a second zero.
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(w[i], w[2047 - i]) << i;
    }
    EXPECT_EQ(0.0f, w[2048]);
}

TEST(CosineWindow, FractionsZeroAndOneAndTinyLengths) {
    std::vector<float> flat(2049, -1.0f);
    // With no taper the samples are all 1, but the extra value after the length is still written
    // as 0.
    CDSPHelpers::CreateCosineWindow(flat.data(), 2048, 0.0f);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(1.0f, flat[i]);
    }
    EXPECT_EQ(0.0f, flat[2048]);

    std::vector<float> full(9, -1.0f);
    CDSPHelpers::CreateCosineWindow(full.data(), 8, 1.0f);
    // A full taper of length 8 rises over 4 samples, about 0, 0.146, 0.5 and 0.854, and then
    // mirrors them, so it never reaches 1.
    const float expected[] = {0.0f, 0.5f - 0.5f * static_cast<float>(std::cos(kPi / 4)), 0.5f,
                              0.5f - 0.5f * static_cast<float>(std::cos(3 * kPi / 4))};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(expected[i], full[i]) << i;
        EXPECT_EQ(full[i], full[7 - i]) << i;
    }
    EXPECT_EQ(0.0f, full[8]);

    float two[3] = {-1.0f, -1.0f, -1.0f};
    // The rise is a single sample at length 2, which is 0, and its mirror is 0 as well.
    CDSPHelpers::CreateCosineWindow(two, 2, 1.0f);
    EXPECT_EQ(0.0f, two[0]);
    EXPECT_EQ(0.0f, two[1]);
    EXPECT_EQ(0.0f, two[2]);
}

TEST(DelayReaders, ReadWrapAndStoreThePositions) {
    float ringL[8];
    float ringR[8];
    for (int i = 0; i < 8; ++i) {
        ringL[i] = static_cast<float>(i);
        ringR[i] = static_cast<float>(10 + i);
    }
    float outL[4];
    float outR[4];
    int posL = 6;
    int posR = 1;
    // The 7 is an index mask for a ring of 8. The left side starts at 6 and reads 6, 7, 0, 1, and
    // the gain of 0.5 makes that 3, 3.5, 0, 0.5.
    CDSPHelpers::MakeDelayStereo(ringL, ringR, outL, outR, &posL, &posR, 7, 4, 0.5f);
    const float wantL[] = {3.0f, 3.5f, 0.0f, 0.5f};
    const float wantR[] = {5.5f, 6.0f, 6.5f, 7.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wantL[i], outL[i]) << i;
        EXPECT_EQ(wantR[i], outR[i]) << i;
    }
    // Each side keeps its own position, stored back already wrapped: (6 + 4) & 7 = 2.
    EXPECT_EQ(2, posL);
    EXPECT_EQ(5, posR);

    float noise[4] = {0.25f, -0.25f, 1.0f, 0.0f};
    posL = 7;
    posR = 7;
    // One noise buffer is added to both sides. The outputs still hold the previous results, and
    // the expected values show that they are overwritten.
    CDSPHelpers::MakeDelayAddNoiseStereo(ringL, ringR, noise, outL, outR, &posL, &posR, 7, 4, 1.0f);
    const float noisyL[] = {7.25f, -0.25f, 2.0f, 2.0f};
    const float noisyR[] = {17.25f, 9.75f, 12.0f, 12.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(noisyL[i], outL[i]) << i;
        EXPECT_EQ(noisyR[i], outR[i]) << i;
    }
    EXPECT_EQ(3, posL);
}

TEST(DelayReaders, AddOutputWorksInGroupsOfFour) {
    float ringL[8];
    float ringR[8];
    for (int i = 0; i < 8; ++i) {
        ringL[i] = static_cast<float>(i);
        ringR[i] = static_cast<float>(-i);
    }
    // The outputs start at 1 to show that this reader adds to what is there: 1 + 2 * 4 = 9 for the
    // first left frame.
    float outL[6] = {1, 1, 1, 1, 1, 1};
    float outR[6] = {1, 1, 1, 1, 1, 1};
    int posL = 4;
    int posR = 0;
    CDSPHelpers::MakeDelayAddOutputStereo(ringL, ringR, outL, outR, &posL, &posR, 7, 6, 2.0f);
    const float wantL[] = {9, 11, 13, 15, 1, 1};
    const float wantR[] = {1, -1, -3, -5, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(wantL[i], outL[i]) << i;
        EXPECT_EQ(wantR[i], outR[i]) << i;
    }
    // The positions move by the 4 frames done, not by the 6 asked for: 4 + 4 wraps to 0. A count
    // that is not a multiple of four leaves its last frames without delay signal.
    EXPECT_EQ(0, posL);
    EXPECT_EQ(4, posR);
}

// A sine of period 20 sampled half a sample off its zeros: rising crossings after 19, 39, 59, 79.
std::vector<float> OffsetSine(int n) {
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) {
        // The half-sample shift keeps every sample away from zero, which the search counts as
        // neither negative nor positive. Sample 19 is the last negative one and 20 the first
        // positive, hence the crossing at 19.
        s[i] = static_cast<float>(std::sin(2.0 * kPi * (i + 0.5) / 20.0));
    }
    return s;
}

TEST(ZeroCrossings, ForwardAndBackwardSearch) {
    std::vector<float> s = OffsetSine(100);
    struct Case {
        bool forward;
        int capacity;
        int minDistance;
        std::vector<int> expected;
    };
    // The distance runs from the last crossing taken, not the last one seen: with 30, forward
    // skips 19, takes 39, skips 59 (20 on) and takes 79 (40 on).
    const Case cases[] = {
        {true, 16, 0, {19, 39, 59, 79}},
        {true, 2, 0, {19, 39}},
        {true, 16, 30, {39, 79}},  // the first must lie 30 after 0
        {false, 16, 10, {79, 59, 39, 19}},
        {false, 16, 30, {59, 19}},  // the first must lie 30 before 97
        {true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> positions(16, -1);
        // The count goes in as the capacity of the position array and comes out as the number
        // found.
        int found = c.capacity;
        CDSPHelpers::FindZeroCrossings(s.data(), 100, positions.data(), &found, c.minDistance, c.forward);
        positions.resize(found);
        EXPECT_EQ(c.expected, positions) << c.forward << " " << c.capacity << " " << c.minDistance;
    }
    // The reference form used by the noise models.
    int count = 16;
    std::vector<int> positions(16);
    CDSPHelpers::FindZeroCrossings(s.data(), 100, positions.data(), count, 0, true);
    EXPECT_EQ(4, count);
}

// The search over noise gives what testing every sample against the rules gives, whatever the
// distance (the search jumps over the stretch a distance forbids).
TEST(ZeroCrossings, NoiseMatchesEverySampleTested) {
    std::vector<float> noise(20000);
    uint32_t state = 12345u;
    float smooth = 0.0f;
    for (float& v : noise) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state scale to -1..1, and the one-pole smoothing makes runs of
        // equal sign, which the pattern of three negatives and two positives needs.
        smooth = 0.7f * smooth + 0.3f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        v = smooth;
    }
    const int n = static_cast<int>(noise.size());
    // The position is that of the last negative sample. Two such crossings lie at least 5 apart,
    // since two positives and three negatives must fit between them.
    auto rising = [&](int j) {
        return noise[j - 2] < 0.0f && noise[j - 1] < 0.0f && noise[j] < 0.0f && noise[j + 1] > 0.0f &&
               noise[j + 2] > 0.0f;
    };
    for (const bool forward : {true, false}) {
        // Distances of 0 and below reject nothing. The last two exceed any gap in 20000 samples,
        // so both directions must find nothing.
        for (const int minDistance : {-7, 0, 1, 2, 5, 77, 343, 19999, 2147483647}) {
            // A capacity of 3 can stop the search early. At most one crossing per 5 samples
            // exists, so 20000 never does.
            for (const int capacity : {3, 256, 20000}) {
                std::vector<int> expected;
                if (forward) {
                    // Forward tests 3 to n - 4 and measures the first distance from 0.
                    for (int j = 3, last = 0; j <= n - 4 && static_cast<int>(expected.size()) < capacity; ++j) {
                        if (rising(j) && static_cast<int64_t>(j) - last >= minDistance) {
                            expected.push_back(j);
                            last = j;
                        }
                    }
                } else {
                    // Backward starts at n - 3, which is also where its first distance is measured
                    // from, and stops at 4. The two ranges differ by one sample at each end, so
                    // the directions need not find the same set.
                    for (int j = n - 3, last = n - 3; j >= 4 && static_cast<int>(expected.size()) < capacity; --j) {
                        if (rising(j) && static_cast<int64_t>(last) - j >= minDistance) {
                            expected.push_back(j);
                            last = j;
                        }
                    }
                }
                std::vector<int> positions(static_cast<size_t>(capacity), -1);
                int found = capacity;
                CDSPHelpers::FindZeroCrossings(noise.data(), n, positions.data(), &found, minDistance, forward);
                positions.resize(static_cast<size_t>(found));
                EXPECT_EQ(expected, positions) << forward << " " << minDistance << " " << capacity;
            }
        }
    }
}

TEST(ZeroCrossings, NeedThreeNegativesThenTwoPositives) {
    float exact[] = {-1, -1, -1, -1, 1, 1, 1, 1};
    int found = 4;
    int positions[4];
    CDSPHelpers::FindZeroCrossings(exact, 8, positions, &found, 0, true);
    ASSERT_EQ(1, found);
    EXPECT_EQ(3, positions[0]);
    // The zero at index 3 breaks the pattern from either side: it is not a third negative, nor is
    // it a first positive.
    float withZero[] = {-1, -1, -1, 0, 1, 1, 1, 1};
    found = 4;
    CDSPHelpers::FindZeroCrossings(withZero, 8, positions, &found, 0, true);
    EXPECT_EQ(0, found);
    // The pattern itself fits at index 3, but with 6 samples the forward range is 3 to 2 and the
    // backward one 3 down to 4, both empty.
    float tooShort[] = {-1, -1, -1, -1, 1, 1};
    found = 4;
    CDSPHelpers::FindZeroCrossings(tooShort, 6, positions, &found, 0, true);
    EXPECT_EQ(0, found);
    found = 4;
    CDSPHelpers::FindZeroCrossings(tooShort, 6, positions, &found, 0, false);
    EXPECT_EQ(0, found);
}

TEST(ZeroCrossings, SingleCrossingWithFraction) {
    float falling[] = {0.1f, 0.07f, 0.04f, 0.01f, -0.02f, -0.05f};
    int position = 0;
    float fraction = -1.0f;
    bool rising = true;
    ASSERT_TRUE(CDSPHelpers::FindZeroCrossing(falling, 6, &position, &fraction, &rising));
    EXPECT_EQ(3, position);
    // The fraction is the linear crossing point past the position: 0.01 / (0.01 + 0.02) = 1/3.
    EXPECT_NEAR(1.0f / 3.0f, fraction, 1e-5f);
    EXPECT_FALSE(rising);

    // A first sample of exactly zero counts as a crossing at fraction 0, unlike in the search for
    // many crossings.
    float up[] = {0.0f, 1.0f, 2.0f};
    position = 0;
    ASSERT_TRUE(CDSPHelpers::FindZeroCrossing(up, 3, &position, &fraction, &rising));
    EXPECT_EQ(0, position);
    EXPECT_EQ(0.0f, fraction);
    EXPECT_TRUE(rising);

    float flat[] = {0.5f, 0.5f, 0.5f, 0.5f};
    position = 1;
    fraction = 7.0f;
    // On failure the position and fraction keep the caller's values.
    EXPECT_FALSE(CDSPHelpers::FindZeroCrossing(flat, 4, &position, &fraction, &rising));
    EXPECT_EQ(1, position);
    EXPECT_EQ(7.0f, fraction);

    // The search starts at the given position.
    std::vector<float> s = OffsetSine(60);
    position = 10;
    ASSERT_TRUE(CDSPHelpers::FindZeroCrossing(s.data(), 60, &position, &fraction, &rising));
    // Samples 10 to 19 are negative, so the falling crossing after 9 is already behind the start.
    EXPECT_EQ(19, position);
    EXPECT_TRUE(rising);
}

TEST(ZeroCrossings, WaveformPeriodOfASine) {
    std::vector<float> s(400);
    for (int i = 0; i < 400; ++i) {
        // The shift of 0.3 puts the zeros at 49.7, 99.7, 149.7 and so on.
        s[i] = static_cast<float>(std::sin(2.0 * kPi * (i + 0.3) / 100.0));
    }
    float start = 0.0f;
    float period = 0.0f;
    // The zero at 99.7 is only 50 after the start, under the shortest period of 60, so the one at
    // 149.7 closes the period.
    ASSERT_TRUE(CDSPHelpers::FindWaveformPeriod(s.data(), 400, 60, &start, &period));
    EXPECT_NEAR(49.7f, start, 0.01f);
    EXPECT_NEAR(100.0f, period, 0.01f);
    // With a shortest period of 40 the next half-cycle crossing counts.
    ASSERT_TRUE(CDSPHelpers::FindWaveformPeriod(s.data(), 400, 40, start, period));
    EXPECT_NEAR(50.0f, period, 0.01f);

    start = -3.0f;
    period = -3.0f;
    // From 49.7, a period of 390 would end past the 400 samples, so the call fails and leaves both
    // outputs alone.
    EXPECT_FALSE(CDSPHelpers::FindWaveformPeriod(s.data(), 400, 390, &start, &period));
    EXPECT_EQ(-3.0f, start);
    EXPECT_EQ(-3.0f, period);
}

TEST(SingleCycleResampler, StepsInFixedPoint) {
    // A kernel whose first tap is the phase and the rest zero exposes the read positions.
    std::vector<float> kernel(256 * 8, 0.0f);
    for (int p = 0; p < 256; ++p) {
        // The kernel holds 256 phases of 8 taps. With only the first tap set, an output is the
        // phase times the source sample at the base position.
        kernel[p * 8] = static_cast<float>(p);
    }
    std::vector<float> source(32);
    for (int i = 0; i < 32; ++i) {
        // Powers of two let a product tell which sample was read: position 640 is base 2 with
        // phase 128, giving 128 * 4.
        source[i] = static_cast<float>(1 << (i % 8));
    }
    float out[8];
    CDSPHelpers::SincInterpolateSingleCycle(source.data(), out, 2.0f, 6.0f, 8, kernel.data(), 8);
    // Positions 512, 640, 768, ...: bases 2, 2, 3, 3, ... with phases 0 and 128.
    const float want[] = {0, 128 * 4, 0, 128 * 8, 0, 128 * 16, 0, 128 * 32};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(want[i], out[i]) << i;
    }
    float three[3];
    CDSPHelpers::SincInterpolateSingleCycle(source.data(), three, 0.0f, 1.0f, 3, kernel.data(), 8);
    EXPECT_EQ(0.0f, three[0]);
    EXPECT_EQ(85.0f, three[1]);  // step floor(256 / 3)
    EXPECT_EQ(170.0f, three[2]);

    float untouched[2] = {9.0f, 9.0f};
    // A kernel of 12 taps is refused without writing to the output.
    CDSPHelpers::SincInterpolateSingleCycle(source.data(), untouched, 0.0f, 1.0f, 2, kernel.data(), 12);
    EXPECT_EQ(9.0f, untouched[0]);
}

TEST(SingleCycleResampler, EngineSincKernel) {
    // The tables must be set up before SincTable16 is handed to the resampler.
    CSynthTables::InitializeStaticTables();
    // The 16 extra samples cover the kernel's reach: the last output starts at sample 63 and reads
    // 16 taps, up to 78.
    std::vector<float> source(64 + 16);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>(std::sin(0.3 * i));
    }
    std::vector<float> out(64);
    CDSPHelpers::SincInterpolateSingleCycle(source.data(), out.data(), 0.0f, 64.0f, 64, CSynthTables::SincTable16, 16);
    // Whole-sample positions read the centre tap (7 samples on).
    for (int i = 0; i < 64; ++i) {
        ASSERT_NEAR(source[i + 7], out[i], 1e-5f) << i;
    }
    std::vector<float> ones(64 + 16, 1.0f);
    // Over a constant signal the output is the sum of the taps, here at the half-sample phase, so
    // this checks that the kernel has a gain of about 1.
    CDSPHelpers::SincInterpolateSingleCycle(ones.data(), out.data(), 0.5f, 64.5f, 64, CSynthTables::SincTable16, 16);
    for (int i = 0; i < 64; ++i) {
        ASSERT_NEAR(1.0f, out[i], 0.01f) << i;
    }
}

TEST(StereoBlocks, CopyAndRampedMix) {
    float inL[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float inR[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
    float outL[8] = {};
    float outR[8] = {};
    CSIMDHelpers::CopyMemorySIMD(inL, inR, outL, outR, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(inL[i], outL[i]);
        EXPECT_EQ(inR[i], outR[i]);
    }

    float ones[4] = {1, 1, 1, 1};
    float mixL[4] = {9, 9, 9, 9};
    float mixR[4] = {9, 9, 9, 9};
    // The gain moves by a quarter per frame and stops at 0.75, one step before the end value, so a
    // next block starting at 1 continues the ramp. The last argument, false, replaces the nines.
    CSIMDHelpers::MixInputsIntoOutput(ones, ones, 0.0f, 1.0f, mixL, mixR, 4, false);
    const float ramp[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ramp[i], mixL[i]);
        EXPECT_EQ(ramp[i], mixR[i]);
    }
    // With true the input is added, so the ramp from the call before must still be there
    // underneath.
    CSIMDHelpers::MixInputsIntoOutput(inL, inR, 2.0f, 2.0f, mixL, mixR, 4, true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ramp[i] + 2.0f * inL[i], mixL[i]);
        EXPECT_EQ(ramp[i] + 2.0f * inR[i], mixR[i]);
    }
    // Frames beyond the last whole group of four are left alone.
    float six[6] = {5, 5, 5, 5, 5, 5};
    float sixR[6] = {5, 5, 5, 5, 5, 5};
    CSIMDHelpers::MixInputsIntoOutput(inL, inR, 1.0f, 1.0f, six, sixR, 6, false);
    EXPECT_EQ(4.0f, six[3]);
    EXPECT_EQ(5.0f, six[4]);
    EXPECT_EQ(5.0f, sixR[5]);
}

}  // namespace
