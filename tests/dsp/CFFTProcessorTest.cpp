#include "dsp/oscillators/CFFTProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int N = 2048;

TEST(FFTProcessor, StagesAndBitReversalAreExact) {
    const struct {
        int length;
        int stages;
    } cases[] = {{4, 2}, {256, 8}, {1024, 10}, {2048, 11}, {4096, 12}};
    for (const auto& c : cases) {
        CFFTProcessor fft(c.length);
        EXPECT_EQ(fft.GetStages(), c.stages) << c.length;
        EXPECT_EQ(fft.GetBitReversal()[1], c.length / 2);
        EXPECT_EQ(fft.GetBitReversal()[c.length - 1], c.length - 1);
    }
    CFFTProcessor odd(1000);
    EXPECT_EQ(odd.GetLength(), 0);
}

TEST(FFTProcessor, ForwardTransformFindsACosineInItsBins) {
    CFFTProcessor fft(N);
    std::vector<float> x(N);
    for (int i = 0; i < N; ++i) x[i] = static_cast<float>(cos(2.0 * M_PI * 5 * i / N) + 0.25);
    std::vector<SComplexNumber> bins(N);
    fft.FFT(x.data(), bins.data());
    EXPECT_NEAR(bins[0].re, 0.25f, 1e-5);
    EXPECT_NEAR(bins[5].re, 0.5f, 1e-5);
    EXPECT_NEAR(bins[N - 5].re, 0.5f, 1e-5);
    for (int k : {1, 4, 6, 100, 1024}) EXPECT_NEAR(std::hypot(bins[k].re, bins[k].im), 0.0, 1e-5) << k;
}

TEST(FFTProcessor, LowpassWithUnitGainsReturnsTheCycle) {
    CFFTProcessor fft(N);
    std::vector<float> x(N);
    uint32_t r = 1;
    for (int i = 0; i < N; ++i) {
        r = r * 196314165u + 907633515u;
        x[i] = static_cast<float>(static_cast<int32_t>(r)) / 2147483648.0f;
    }
    std::vector<SComplexNumber> bins(N);
    fft.FFT(x.data(), bins.data());
    std::vector<float> y(N);
    fft.LowpassFilter(bins.data(), y.data(), 1.0f, -6.0f, 0.0f, true);
    for (int i = 0; i < N; ++i) ASSERT_NEAR(y[i], x[i], 2e-5) << i;
}

TEST(FFTProcessor, LowpassRemovesHarmonicsAboveTheCutoff) {
    CFFTProcessor fft(N);
    std::vector<float> x(N);
    for (int i = 0; i < N; ++i) x[i] = static_cast<float>(sin(2.0 * M_PI * i / N) + sin(2.0 * M_PI * 600 * i / N));
    std::vector<SComplexNumber> bins(N);
    fft.FFT(x.data(), bins.data());
    std::vector<float> y(N);
    fft.LowpassFilter(bins.data(), y.data(), 0.25f, -6.0f, -130.0f, true);
    for (int i = 0; i < N; i += 7) ASSERT_NEAR(y[i], sin(2.0 * M_PI * i / N), 1e-4) << i;
}

TEST(FFTProcessor, ResponseForms) {
    CFFTProcessor fft(N);
    std::unique_ptr<float[]> first(fft.CreateLowpassResponse(0.5f, -6.0f, -130.0f));
    const float cutoffBin = 0.5f * 1024 - 1;
    for (int k = 0; k <= static_cast<int>(cutoffBin); ++k) ASSERT_EQ(first[k], 1.0f) << k;
    EXPECT_NEAR(first[static_cast<int>(cutoffBin) + 2], std::pow(10.0f, -12.0f / 20.0f), 1e-6);
    EXPECT_EQ(first[1024], first[1023]);
    EXPECT_NEAR(first[1023], std::pow(10.0f, -130.0f / 20.0f), 1e-9);

    std::unique_ptr<float[]> second(fft.CreateLowpassResponseV26(0.002f, -6.0f, -60.0f));
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_NEAR(second[1], std::pow(10.0f, -6.0f / 20.0f), 1e-6);  // decays from bin 1
    EXPECT_EQ(second[1024], second[1023]);
    std::unique_ptr<float[]> wide(fft.CreateLowpassResponseV26(0.5f, -6.0f, -60.0f));
    EXPECT_EQ(wide[510], 1.0f);
    EXPECT_NEAR(wide[511], std::pow(10.0f, -6.0f / 20.0f), 1e-6);
}

TEST(FFTProcessor, CacheSlotsOfTheMipLevels) {
    // Level j asks for 0.85 x 2^(-j/4): three semitones per level, held at slot 127.
    for (int j = 0; j <= 41; ++j)
        EXPECT_EQ(CFFTProcessor::GetResponseSlot(0.85f * exp2f(-j / 4.0f), true), 3 + 3 * j) << j;
    for (int j = 42; j <= 44; ++j) EXPECT_EQ(CFFTProcessor::GetResponseSlot(0.85f * exp2f(-j / 4.0f), true), 127);
    EXPECT_EQ(CFFTProcessor::GetResponseSlot(0.85f, false), 131);
    EXPECT_EQ(CFFTProcessor::GetResponseSlot(1.5f, true), 0);

    CFFTProcessor fft(N);
    std::vector<SComplexNumber> bins(N, SComplexNumber{0.0f, 0.0f});
    std::vector<float> y(N);
    fft.LowpassFilter(bins.data(), y.data(), 0.85f * exp2f(-42 / 4.0f), -37.5f, -130.0f, true);
    const float* cached = fft.GetCachedResponse(127);
    ASSERT_NE(cached, nullptr);
    fft.LowpassFilter(bins.data(), y.data(), 0.85f * exp2f(-44 / 4.0f), -39.0f, -130.0f, true);
    EXPECT_EQ(fft.GetCachedResponse(127), cached);  // reused, whatever the slope
}

}  // namespace
