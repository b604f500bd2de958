// The transform that band-limits the waves: exact stages, the scalar butterflies' bits, the low-pass and its cache.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/oscillators/CFFTProcessor.h"
#include "tests/support/FormTests.h"

namespace {

// Checks the transform's tables against known values, its output against signals of known
// spectrum, and its vectorised butterflies against a plain scalar version that must agree exactly.
// The later tests follow the low-pass, which weights the bins of a forward transform by a gain per
// bin and returns a cycle of samples, and then look at those gains and at the slots they are
// cached in.
constexpr int N = 2048;

TEST(FFTProcessor, StagesAndBitReversalAreExact) {
    const struct {
        int length;
        int stages;
    } cases[] = {{4, 2}, {256, 8}, {1024, 10}, {2048, 11}, {4096, 12}};
    for (const auto& c : cases) {
        CFFTProcessor fft(c.length);
        EXPECT_EQ(fft.GetStages(), c.stages) << c.length;
        // Reversing the bits moves bit 0 to the top, so index 1 goes to half the length (1024 for
        // 2048), while the last index, all ones, stays in place.
        EXPECT_EQ(fft.GetBitReversal()[1], c.length / 2);
        EXPECT_EQ(fft.GetBitReversal()[c.length - 1], c.length - 1);
    }
    // 1000 is not a power of two, so the object reports length 0.
    CFFTProcessor odd(1000);
    EXPECT_EQ(odd.GetLength(), 0);
}

TEST(FFTProcessor, ForwardTransformFindsACosineInItsBins) {
    CFFTProcessor fft(N);
    std::vector<float> x(N);
    for (int i = 0; i < N; ++i) x[i] = static_cast<float>(cos(2.0 * M_PI * 5 * i / N) + 0.25);
    std::vector<SComplexNumber> bins(N);
    fft.FFT(x.data(), bins.data());
    // The forward transform divides by N: the offset appears as 0.25 in bin 0, and the cosine of
    // amplitude 1 splits into 0.5 at bin 5 and at its mirror, N - 5.
    EXPECT_NEAR(bins[0].re, 0.25f, 1e-5);
    EXPECT_NEAR(bins[5].re, 0.5f, 1e-5);
    EXPECT_NEAR(bins[N - 5].re, 0.5f, 1e-5);
    for (int k : {1, 4, 6, 100, 1024}) EXPECT_NEAR(std::hypot(bins[k].re, bins[k].im), 0.0, 1e-5) << k;
}

// The transform one butterfly at a time, in the order of its expressions: the vectorised
// butterflies must give these bits, since every wavetable the oscillators play is built by them.
std::vector<SComplexNumber> ScalarTransform(std::vector<SComplexNumber> x, bool forward) {
    const int n = static_cast<int>(x.size());
    int stages = 0;
    while ((1 << stages) < n) ++stages;
    // The last stage, whose pairs are neighbours and need no rotation, is left to the loop below:
    // 8 points run spans 8 and 4 here and span 2 there.
    for (int s = 0; s <= stages - 2; ++s) {
        const int groups = 1 << s, span = n >> s, half = span / 2;
        for (int g = 0; g < groups; ++g) {
            for (int k = 0; k < half; ++k) {
                // The float value of 2 pi, widened to double, sets the last bits of the twiddles;
                // the more exact M_PI could change some and break the comparison.
                const double angle = static_cast<double>(6.2831855f) * (k * groups) / n;
                const float c = static_cast<float>(cos(angle)), si = static_cast<float>(sin(angle));
                SComplexNumber& a = x[g * span + k];
                SComplexNumber& b = x[g * span + k + half];
                // Both differences are taken before a is overwritten, since a and b refer into x.
                const float dr = a.re - b.re, di = a.im - b.im;
                a = {a.re + b.re, a.im + b.im};
                b = forward ? SComplexNumber{dr * c + di * si, di * c - dr * si}
                            : SComplexNumber{dr * c - di * si, di * c + dr * si};
            }
        }
    }
    std::vector<SComplexNumber> out(n);
    for (int i = 0; i < n; i += 2) {
        // r0 and r1 become the bit-reversed places of the pair, n / 2 apart: with 8 points, i = 2
        // goes to 2 and i + 1 = 3 goes to 6.
        int r0 = 0, r1 = 0;
        for (int b = 0; b < stages; ++b) {
            if (i & (1 << b)) r0 |= 1 << (stages - 1 - b);
            if ((i + 1) & (1 << b)) r1 |= 1 << (stages - 1 - b);
        }
        out[r0] = {x[i].re + x[i + 1].re, x[i].im + x[i + 1].im};
        out[r1] = {x[i].re - x[i + 1].re, x[i].im - x[i + 1].im};
    }
    return out;
}

// In each form: four butterflies at a time with AVX2 and two at a time in the base alike.
class FFTProcessorFormTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(FFTProcessorFormTest);

TEST_P(FFTProcessorFormTest, BothDirectionsGiveTheBitsOfTheScalarButterflies) {
    const simdforms::CScopedForm inForce(Form());
    for (int n : {4, 8, 16, 64, 2048, 4096}) {
        std::vector<SComplexNumber> x(n);
        uint32_t r = 5;
        for (auto& v : x) {
            r = r * 196314165u + 907633515u;
            v.re = static_cast<float>(static_cast<int32_t>(r)) / 2147483648.0f;
            r = r * 196314165u + 907633515u;
            v.im = static_cast<float>(static_cast<int32_t>(r)) / 2147483648.0f;
        }
        CFFTProcessor fft(n);
        std::vector<SComplexNumber> work = x, forward(n);
        fft.DecimationInFrequencyFFT(work.data(), forward.data());
        const std::vector<SComplexNumber> expected = ScalarTransform(x, true);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(forward[i].re, expected[i].re) << n << " bin " << i;
            ASSERT_EQ(forward[i].im, expected[i].im) << n << " bin " << i;
        }
        work = x;
        std::vector<float> inverse(n);
        fft.DecimationInFrequencyIFFT(work.data(), inverse.data());
        const std::vector<SComplexNumber> back = ScalarTransform(x, false);
        for (int i = 0; i < n; ++i) ASSERT_EQ(inverse[i], back[i].re) << n << " sample " << i;
    }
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
    // The floor of 0 dB keeps the gains at 1, so the round trip returns the input up to rounding.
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
    // The cutoff lies near bin 255 and the gain falls by 6 dB a bin down to the floor, so harmonic
    // 600 ends up 130 dB down, far below the tolerance.
    fft.LowpassFilter(bins.data(), y.data(), 0.25f, -6.0f, -130.0f, true);
    for (int i = 0; i < N; i += 7) ASSERT_NEAR(y[i], sin(2.0 * M_PI * i / N), 1e-4) << i;
}

TEST(FFTProcessor, ResponseForms) {
    CFFTProcessor fft(N);
    std::unique_ptr<float[]> first(fft.CreateLowpassResponse(0.5f, -6.0f, -130.0f));
    // This comes to 511: bin 511 still passes at 1, bin 512 is 6 dB down and bin 513 is 12 dB
    // down. The V26 form below starts its fall one bin earlier, so there bin 511 is already 6 dB
    // down.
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
    // 0.85 lies about 2.8 semitones below 1, which rounds to slot 3. Passing false moves it up by
    // 128, and a cutoff above 1 is held at slot 0.
    EXPECT_EQ(CFFTProcessor::GetResponseSlot(0.85f, false), 131);
    EXPECT_EQ(CFFTProcessor::GetResponseSlot(1.5f, true), 0);

    CFFTProcessor fft(N);
    std::vector<SComplexNumber> bins(N, SComplexNumber{0.0f, 0.0f});
    std::vector<float> y(N);
    fft.LowpassFilter(bins.data(), y.data(), 0.85f * exp2f(-42 / 4.0f), -37.5f, -130.0f, true);
    const float* cached = fft.GetCachedResponse(127);
    ASSERT_NE(cached, nullptr);
    // Levels 42 and 44 share slot 127, so the response built by the first call also serves this
    // one, though it asks for another slope.
    fft.LowpassFilter(bins.data(), y.data(), 0.85f * exp2f(-44 / 4.0f), -39.0f, -130.0f, true);
    EXPECT_EQ(fft.GetCachedResponse(127), cached);  // reused, whatever the slope
}

}  // namespace
