// The cycle resampler's sinc tables and taps, a sine kept in shape, cycles shorter than the filter, the basic waves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/oscillators/CReSampler.h"
#include "dsp/oscillators/CWaveformGenerator.h"
#include "tests/support/FormTests.h"

namespace {

// One period in n samples, then 16 spare ones: ReSample writes the start of the cycle there, so
// the buffer needs the room.
std::vector<float> SineCycle(int n) {
    std::vector<float> v(static_cast<size_t>(n) + 16);
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<float>(sin(2.0 * M_PI * i / n));
    return v;
}

TEST(ReSampler, ScalesAndRowSums) {
    CReSampler resampler(32);
    // The scale follows the ratio but is held between 0.125 and 1.
    EXPECT_EQ(resampler.GetScale(2.0f), 1.0f);
    EXPECT_EQ(resampler.GetScale(0.05f), 0.125f);
    EXPECT_EQ(resampler.GetScale(0.5f), 0.5f);
    // Taps that sum to 1 keep a constant signal at its level. The first row of each table is
    // checked.
    for (float ratio : {2.0f, 1.0f, 0.9170040f, 0.5f, 0.2f, 0.01f}) {
        const float* table = resampler.GetSincTable(ratio);
        double sum = 0.0;
        for (int j = 0; j < 32; ++j) sum += table[j];
        EXPECT_NEAR(sum, 1.0, 1e-5) << ratio;
    }
    // The six ratios give the scales 1, 0.917004, 0.5, 0.2 and, for 0.01, the lower limit 0.125.
    EXPECT_EQ(resampler.GetNumberOfTables(), 5);  // 2.0 and 1.0 share scale 1
    // Compares pointers: ratios of one scale get the very same table, not an equal copy.
    EXPECT_EQ(resampler.GetSincTable(4.0f), resampler.GetSincTable(1.0f));
}

TEST(ReSampler, EqualLengthsCopyAndTheInputIsExtended) {
    CReSampler resampler(32);
    std::vector<float> in = SineCycle(2048);
    std::vector<float> out(2048);
    resampler.ReSample(in.data(), out.data(), 2048, 2048, 1);
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], in[static_cast<size_t>(i)]);
    // The call writes into its input: the first 16 samples are repeated behind the cycle.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(in[2048 + static_cast<size_t>(k)], in[static_cast<size_t>(k)]);
}

TEST(ReSampler, ResampledSineKeepsItsShape) {
    for (int taps : {8, 16, 32}) {
        CReSampler resampler(taps);
        // A slight shortening, a lengthening, and a shortening by almost 35. One sine per cycle
        // lies so low that the filter should pass it whole each time.
        for (const auto& [from, to] : {std::pair{2048, 1449}, std::pair{600, 2048}, std::pair{2048, 59}}) {
            std::vector<float> in = SineCycle(from);
            std::vector<float> out(static_cast<size_t>(to) * 2);
            resampler.ReSample(in.data(), out.data(), from, to, 2);
            // The filter is centred taps / 2 - 1 samples after its first tap, so the first output
            // falls 0.004 of a sample after input sample 0.
            const double lag = -0.004;
            double worst = 0.0;
            for (int k = 0; k < to; ++k) {
                // The place of output k as a fraction of the cycle: for 2048 -> 1449, k = 1 falls
                // at sample 1.4134 + 0.004, so t is 1.4174 / 2048.
                const double t = (k * (static_cast<double>(from) / to) - lag) / from;
                worst = std::max(worst, std::fabs(out[2 * static_cast<size_t>(k)] - sin(2.0 * M_PI * t)));
            }
            EXPECT_LT(worst, taps == 8 ? 0.05 : 0.02) << taps << " taps, " << from << " -> " << to;
        }
    }
}

// Every output sample is the taps summed in order over the cycle read around its end: exactly,
// whatever the output length (also lengths that leave a remainder) and the stride, on the
// eight-output path and on the base, in each form.
class ReSamplerFormTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(ReSamplerFormTest);

TEST_P(ReSamplerFormTest, EachSampleIsItsTapsSummedInOrder) {
    // Stays in scope for the whole test, so the tables are built and read under the same form.
    const simdforms::CScopedForm inForce(Form());
    for (const int taps : {8, 12, 16, 20, 32}) {
        CReSampler resampler(taps);
        for (const auto& [from, to] : {std::pair{2048, 1449}, std::pair{600, 2047}, std::pair{2048, 59},
                                       std::pair{37, 2050}, std::pair{2048, 3}}) {
            std::vector<float> in(static_cast<size_t>(from) + 16);
            uint32_t state = static_cast<uint32_t>(from * 31 + to);
            for (int i = 0; i < from; ++i) {
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly and map to -1 up to just below 1.
                in[static_cast<size_t>(i)] = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
            }
            // Copied before the call, which writes behind the cycle. The reference wraps by the
            // modulo and does not rely on those added samples.
            const std::vector<float> cycle(in.begin(), in.begin() + from);
            // -9 lies outside the signal, so a write into the slots the stride of 2 skips would
            // show.
            std::vector<float> out(static_cast<size_t>(to) * 2, -9.0f);
            const float* table = resampler.ReSample(in.data(), out.data(), from, to, 2);
            ASSERT_NE(table, nullptr);
            const int64_t end = static_cast<int64_t>(from) * 65536;
            // Worked out in float and then cut to 16.16 fixed point, as the exact comparison
            // needs: 2048 -> 1449 steps by 92627.
            const int64_t step = static_cast<int64_t>(static_cast<float>(from) / static_cast<float>(to) * 65536.0f);
            // Starts before the cycle's end so that the filter's centre falls on sample 0: with 32
            // taps and 2048 samples at 2033.004, where tap 15 reads sample 2048, which wraps to 0.
            int64_t position = static_cast<int64_t>((static_cast<double>(from) - (taps - 2) * 0.5 + 0.004) * 65536.0);
            for (int k = 0; k < to; ++k) {
                const int64_t i = position >> 16;
                // The upper eight bits of the fraction choose one of 256 rows; 0.004 is 262 /
                // 65536 and gives row 1.
                const float* row = table + ((position >> 8) & 255) * taps;
                float sum = 0.0f;
                for (int j = 0; j < taps; ++j) sum += cycle[static_cast<size_t>((i + j) % from)] * row[j];
                ASSERT_EQ(sum, out[2 * static_cast<size_t>(k)])
                    << taps << " taps, " << from << " -> " << to << " at " << k;
                ASSERT_EQ(-9.0f, out[2 * static_cast<size_t>(k) + 1]);
                position += step;
                // A position exactly at the end stays there, and the modulo reads it as sample 0.
                // One subtraction is enough, as a step is shorter than the cycle.
                if (position > end) position -= end;
            }
        }
    }
}

TEST(ReSampler, CyclesShorterThanTheFilterWrapSafely) {
    CReSampler resampler(32);
    // Even the 16 samples added behind the cycle are more than the cycle holds, so it has to be
    // repeated there. A constant signal must come out as 0.5 wherever the taps read.
    for (int length : {1, 2, 5, 15}) {
        std::vector<float> in(static_cast<size_t>(length) + 16, 0.5f);
        std::vector<float> out(2048);
        resampler.ReSample(in.data(), out.data(), length, 2048, 1);
        for (float v : out) ASSERT_NEAR(v, 0.5f, 1e-3) << length;
    }
}

TEST(WaveformGenerator, ShapesRepeatTheirFirstSample) {
    const int n = 4096;
    // One more than the cycle, for the repeated first sample.
    std::vector<float> v(n + 1);
    using Generator = void (*)(float*, int32_t);
    for (Generator g :
         {Generator(CWaveformGenerator::CreaveWaveformSine), Generator(CWaveformGenerator::CreaveWaveformSquare),
          Generator(CWaveformGenerator::CreateWaveformSawtooth),
          Generator(CWaveformGenerator::CreateWaveformTriangle)}) {
        g(v.data(), n);
        EXPECT_EQ(v[n], v[0]);
    }
    CWaveformGenerator::CreaveWaveformSquare(v.data(), n);
    // The count leaves out the repeated sample, which would make one half a sample longer.
    EXPECT_EQ(std::count(v.begin(), v.end() - 1, 1.0f), 2048);
    EXPECT_EQ(std::count(v.begin(), v.end() - 1, -1.0f), 2048);
    CWaveformGenerator::CreateWaveformSawtooth(v.data(), n);
    EXPECT_EQ(v[0], -1.0f);
    // The ramp rises by 2 / n a sample, so it stops one step short of 1, and the repeated sample
    // drops back to -1.
    EXPECT_FLOAT_EQ(v[n - 1], 1.0f - 2.0f / n);
    CWaveformGenerator::CreateWaveformTriangle(v.data(), n);
    EXPECT_EQ(v[0], 0.0f);
    // The triangle peaks a quarter of the way in, so it moves by 1 / 1024 a sample, and the last
    // sample is one such step below zero.
    EXPECT_EQ(v[1024], 1.0f);
    EXPECT_EQ(v[2048], 0.0f);
    EXPECT_EQ(v[3072], -1.0f);
    EXPECT_FLOAT_EQ(v[4095], -1.0f / 1024);
}

}  // namespace
