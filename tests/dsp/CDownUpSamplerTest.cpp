// The down- and up-samplers: DC gain, four frames at once bit for bit, the start, refused lengths, silence's history; the half-band doubler's delay, passband and images.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "dsp/filters_effects/CSIMDHelpers.h"
#include "dsp/oscillators/CDownSampler.h"
#include "dsp/oscillators/CHalfBandUpSampler.h"
#include "dsp/oscillators/CUpSampler.h"
#include "support/SpectrumMeasure.h"
#include "tests/support/FormTests.h"

namespace {

// Feeds a constant through the down-sampler long enough for the window to fill.
std::vector<float> DownsampleConstant(CDownSampler& d, float value, int blocks, int n) {
    std::vector<float> in(static_cast<size_t>(n), value);
    std::vector<float> outL(static_cast<size_t>(n / d.GetRatio())), outR(outL.size());
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        d.Downsample(in.data(), in.data(), outL.data(), outR.data(), n);
        for (size_t i = 0; i < outL.size(); ++i) {
            EXPECT_EQ(outL[i], outR[i]);
            all.push_back(outL[i]);
        }
    }
    return all;
}

TEST(CDownSamplerTest, DCGainAtEachRatioIsTheUnnormalisedCoefficientSum) {
    const struct {
        int ratio;
        int taps;
        float gain;
    } cases[] = {{2, 64, 0.99898f}, {3, 128, 0.99975f}, {4, 128, 0.99975f}};
    for (const auto& c : cases) {
        CDownSampler d(nullptr, 2, 2048, 32);
        ASSERT_TRUE(d.SetDownSampleRatio(c.ratio, c.taps));
        d.Reset();
        EXPECT_NEAR(d.GetCutoff(), 1.0f / c.ratio - 2.0f / c.taps, 1e-7f);
        EXPECT_NEAR(d.GetDCGain(), c.gain, 1e-4f) << c.ratio;
        const std::vector<float> out = DownsampleConstant(d, 0.5f, 8, 384);
        // Settled once the N-sample window is full of the constant.
        for (size_t i = static_cast<size_t>(c.taps / c.ratio) + 1; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 0.5f * d.GetDCGain(), 1e-6f) << c.ratio << " frame " << i;
    }
}

// Blocks too short for four frames at once go frame by frame; longer ones sum four frames
// together wherever the history does not wrap, two frames to an AVX2 register where the processor
// has it or four lanes a frame. All give the same bits at every ratio, in each form.
class DownSamplerFormTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(DownSamplerFormTest);

TEST_P(DownSamplerFormTest, FramesSummedFourAtATimeGiveTheBitsOfFramesSummedOneByOne) {
    const simdforms::CScopedForm inForce(Form());
    const struct {
        int ratio;
        int taps;
    } cases[] = {{2, 32}, {2, 64}, {3, 128}, {4, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", " << c.taps << " taps");
        CDownSampler single(nullptr, 2, 2048, 32), grouped(nullptr, 2, 2048, 32);
        for (CDownSampler* d : {&single, &grouped}) {
            ASSERT_TRUE(d->SetDownSampleRatio(c.ratio, c.taps));
            d->Reset();
        }
        const int frames = 3000;
        std::vector<float> inL(static_cast<size_t>(frames * c.ratio)), inR(inL.size());
        uint32_t x = 7u;
        for (size_t k = 0; k < inL.size(); ++k) {
            x = x * 1664525u + 1013904223u;
            inL[k] = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
            inR[k] = std::sin(0.01f * static_cast<float>(k));
        }
        auto run = [&](CDownSampler& d, const int* blocks, int count) {
            std::vector<float> outL(static_cast<size_t>(frames)), outR(outL.size());
            int at = 0, b = 0;
            while (at < frames) {
                const int n = std::min(blocks[b++ % count], frames - at);
                d.Downsample(inL.data() + at * c.ratio, inR.data() + at * c.ratio, outL.data() + at, outR.data() + at,
                             n * c.ratio);
                at += n;
            }
            return std::make_pair(outL, outR);
        };
        const int one[] = {3};
        const int mixed[] = {256, 7, 64, 129, 5};
        const auto a = run(single, one, 1);
        const auto b = run(grouped, mixed, 5);
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(a.first[static_cast<size_t>(f)], b.first[static_cast<size_t>(f)]) << "frame " << f;
            ASSERT_EQ(a.second[static_cast<size_t>(f)], b.second[static_cast<size_t>(f)]) << "frame " << f;
        }
        EXPECT_GT(std::fabs(a.first[static_cast<size_t>(frames - 1)]), 0.0f);
    }
}

TEST(CDownSamplerTest, AfterResetTheFirstFramesHoldOnlyTheBeginningOfTheSignal) {
    CDownSampler d(nullptr, 2, 2048, 32);
    ASSERT_TRUE(d.SetDownSampleRatio(2, 64));
    d.Reset();
    const std::vector<float> out = DownsampleConstant(d, 1.0f, 1, 128);
    // Frame 0 is computed before any input is stored: silence.
    EXPECT_EQ(out[0], 0.0f);
    // Then the window fills: the output rises towards the DC gain and reaches it at N / R.
    // Frame 16 sees the 32 newest of 64 window places filled: the newer half of the taps.
    float newerHalf = 0.0f;
    for (int k = 32; k < 64; ++k) newerHalf += d.GetCoefficients()[k];
    EXPECT_NEAR(out[16], newerHalf, 1e-5f);
    EXPECT_NEAR(out[33], d.GetDCGain(), 1e-5f);
}

TEST(CDownSamplerTest, TooFewFramesOrAnUnsupportedRatioWriteNothing) {
    CDownSampler d(nullptr, 2, 2048, 32);
    float in[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float outL[4] = {7, 7, 7, 7}, outR[4] = {7, 7, 7, 7};
    ASSERT_TRUE(d.SetDownSampleRatio(4, 128));
    d.Downsample(in, in, outL, outR, 3);
    EXPECT_EQ(outL[0], 7.0f);
    ASSERT_TRUE(d.SetDownSampleRatio(5, 128));
    d.Downsample(in, in, outL, outR, 8);
    EXPECT_EQ(outL[0], 7.0f);
    EXPECT_EQ(outR[1], 7.0f);
}

TEST(CDownSamplerTest, LengthsTheHistoryCannotCarryAreRefused) {
    CDownSampler d(nullptr, 2, 256, 32);
    ASSERT_TRUE(d.SetDownSampleRatio(2, 64));
    EXPECT_FALSE(d.SetDownSampleRatio(2, 256));  // above half the capacity
    EXPECT_FALSE(d.SetDownSampleRatio(2, 48));   // not a power of two
    EXPECT_FALSE(d.SetDownSampleRatio(2, 8));    // not a multiple of 16
    EXPECT_EQ(d.GetFilterLength(), 64);
    EXPECT_EQ(d.GetRatio(), 2);
}

// Silence skips the filter only where the window holds nothing else: the tail of a tone still
// decays through it, a long silence gives exact zeros, and a tone after the silence comes out
// exactly as from a fresh down-sampler (the history was kept while the filter was skipped).
TEST(CDownSamplerTest, SilenceGivesZerosOnlyOnceTheWindowHoldsNothingElse) {
    const struct {
        int ratio;
        int taps;
    } cases[] = {{2, 64}, {3, 128}, {4, 128}};
    for (const auto& c : cases) {
        const int n = 12 * c.ratio * 4;  // four ticks of the quiet run fill the widest window
        std::vector<float> tone(static_cast<size_t>(n)), quiet(static_cast<size_t>(n), 1e-20f);
        for (int i = 0; i < n; ++i) tone[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        const int frames = n / c.ratio;
        std::vector<float> outL(static_cast<size_t>(frames)), outR(outL.size());

        CDownSampler d(nullptr, 2, 2048, 32);
        ASSERT_TRUE(d.SetDownSampleRatio(c.ratio, c.taps));
        d.Reset();
        d.Downsample(tone.data(), tone.data(), outL.data(), outR.data(), n);
        d.Downsample(quiet.data(), quiet.data(), outL.data(), outR.data(), n);
        // The first frames of the quiet tick still see the tone in their window.
        float tail = 0.0f;
        for (int f = 0; f < 4; ++f) tail += std::fabs(outL[static_cast<size_t>(f)]);
        EXPECT_GT(tail, 1e-3f) << c.ratio;
        for (int tick = 0; tick < 4; ++tick) d.Downsample(quiet.data(), quiet.data(), outL.data(), outR.data(), n);
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(outL[static_cast<size_t>(f)], 0.0f) << c.ratio << " frame " << f;
            ASSERT_EQ(outR[static_cast<size_t>(f)], 0.0f) << c.ratio << " frame " << f;
        }

        // Exact zeros in both histories: the tone after the silence matches a fresh start.
        std::vector<float> zeros(static_cast<size_t>(n), 0.0f);
        for (int tick = 0; tick < 6; ++tick) d.Downsample(zeros.data(), zeros.data(), outL.data(), outR.data(), n);
        CDownSampler fresh(nullptr, 2, 2048, 32);
        ASSERT_TRUE(fresh.SetDownSampleRatio(c.ratio, c.taps));
        fresh.Reset();
        std::vector<float> freshL(outL.size()), freshR(outL.size());
        for (int tick = 0; tick < 2; ++tick) {
            d.Downsample(tone.data(), tone.data(), outL.data(), outR.data(), n);
            fresh.Downsample(tone.data(), tone.data(), freshL.data(), freshR.data(), n);
            ASSERT_EQ(outL, freshL) << c.ratio << " tick " << tick;
            ASSERT_EQ(outR, freshR) << c.ratio << " tick " << tick;
        }
    }
}

// A ratio, a filter length and a tick of n frames.
struct SWindowCase {
    int ratio;
    int taps;
    int n;
};

// n samples of a varied quiet signal far below the silence level, and of a tone.
void QuietAndTone(int n, std::vector<float>& quiet, std::vector<float>& tone) {
    quiet.resize(static_cast<size_t>(n));
    tone.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        quiet[static_cast<size_t>(i)] = 1e-20f * static_cast<float>(1 + i % 97);
        tone[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
}

// The ratio and length set, and the history cleared.
bool Prepare(CDownSampler& d, int ratio, int taps) {
    if (!d.SetDownSampleRatio(ratio, taps)) return false;
    d.Reset();
    return true;
}

// A quiet tick longer than the window keeps only its newest window's worth of history: the first
// frames after it, filtered over that history, match a down-sampler fed the same quiet samples a
// few at a time, which stores every one of them.
TEST(CDownSamplerTest, ALongQuietTickLeavesTheHistoryOfItsNewestSamples) {
    const SWindowCase cases[] = {{2, 64, 512}, {2, 64, 130}, {3, 128, 384}, {4, 128, 1024}, {4, 128, 132}};
    for (const auto& c : cases) {
        std::vector<float> quiet, tone;
        QuietAndTone(c.n, quiet, tone);
        CDownSampler whole(nullptr, 2, 2048, 32), pieces(nullptr, 2, 2048, 32);
        for (CDownSampler* d : {&whole, &pieces}) ASSERT_TRUE(Prepare(*d, c.ratio, c.taps));
        std::vector<float> l(static_cast<size_t>(c.n)), r(l.size()), pl(l.size()), pr(l.size());
        for (int tick = 0; tick < 3; ++tick) {
            // Each tick quieter than the last, so that a sample left over from a tick before shows.
            for (float& v : quiet) v *= 0.5f;
            whole.Downsample(quiet.data(), quiet.data(), l.data(), r.data(), c.n);
            // Pieces of one ratio never exceed the window.
            for (int at = 0; at + c.ratio <= c.n; at += c.ratio)
                pieces.Downsample(quiet.data() + at, quiet.data() + at, pl.data(), pr.data(), c.ratio);
        }
        whole.Downsample(tone.data(), tone.data(), l.data(), r.data(), c.n);
        for (int at = 0; at + c.ratio <= c.n; at += c.ratio)
            pieces.Downsample(tone.data() + at, tone.data() + at, pl.data() + at / c.ratio, pr.data() + at / c.ratio,
                              c.ratio);
        ASSERT_NE(l[0], 0.0f) << c.ratio;  // the quiet history is what frame 0 filters
        for (int f = 0; f < c.n / c.ratio; ++f) {
            ASSERT_EQ(l[static_cast<size_t>(f)], pl[static_cast<size_t>(f)]) << c.ratio << "/" << c.n << " frame " << f;
            ASSERT_EQ(r[static_cast<size_t>(f)], pr[static_cast<size_t>(f)]) << c.ratio << "/" << c.n << " frame " << f;
        }
    }
}

// A quiet tick given as a ramp over a quiet input, whose window is stored only once something
// reads the history, leaves the down-sampler exactly as the mixed tick would: ticks shorter and
// longer than the window, the ramp refused while the history still holds signal, a ratio change.
TEST(CDownSamplerTest, AQuietRampTickStoredLaterMatchesTheMixedTick) {
    const SWindowCase cases[] = {{2, 64, 32}, {2, 64, 512}, {3, 128, 48}, {3, 128, 384}, {4, 128, 1024}};
    for (const auto& c : cases) {
        std::vector<float> quiet, tone;
        QuietAndTone(c.n, quiet, tone);
        std::vector<float> mixL(quiet.size()), mixR(quiet.size());
        CDownSampler mixed(nullptr, 2, 2048, 32), ramped(nullptr, 2, 2048, 32);
        for (CDownSampler* d : {&mixed, &ramped}) ASSERT_TRUE(Prepare(*d, c.ratio, c.taps));
        const int frames = c.n / c.ratio;
        std::vector<float> l(static_cast<size_t>(frames)), r(l.size()), rl(l.size(), 9.0f), rr(l.size(), 9.0f);
        // Every ramp differs, so that a window stored from the wrong tick shows.
        const float gains[] = {0.25f, 1.0f, 0.5f, 3.0f, 0.75f, 0.125f, 2.0f};
        for (int round = 0; round < 2; ++round) {
            for (int tick = 0; tick + 1 < static_cast<int>(std::size(gains)); ++tick) {
                const float from = gains[tick], to = gains[tick + 1];
                CSIMDHelpers::MixInputsIntoOutput(quiet.data(), quiet.data(), from, to, mixL.data(), mixR.data(), c.n,
                                                  false);
                mixed.Downsample(mixL.data(), mixR.data(), l.data(), r.data(), c.n);
                if (!ramped.DownsampleQuietRamp(quiet.data(), from, to, rl.data(), rr.data(), c.n)) {
                    // Refused only while the tone of the round before is still in the window.
                    ASSERT_EQ(round, 1) << c.n;
                    ramped.Downsample(mixL.data(), mixR.data(), rl.data(), rr.data(), c.n);
                }
                for (int f = 0; f < frames; ++f) {
                    ASSERT_EQ(rl[static_cast<size_t>(f)], l[static_cast<size_t>(f)]) << c.n << " tick " << tick;
                    ASSERT_EQ(rr[static_cast<size_t>(f)], r[static_cast<size_t>(f)]) << c.n << " tick " << tick;
                }
            }
            mixed.Downsample(tone.data(), tone.data(), l.data(), r.data(), c.n);
            ramped.Downsample(tone.data(), tone.data(), rl.data(), rr.data(), c.n);
            ASSERT_NE(l[0], 0.0f);
            for (int f = 0; f < frames; ++f) {
                ASSERT_EQ(rl[static_cast<size_t>(f)], l[static_cast<size_t>(f)]) << c.n << " frame " << f;
                ASSERT_EQ(rr[static_cast<size_t>(f)], r[static_cast<size_t>(f)]) << c.n << " frame " << f;
            }
        }
        // A new filter length keeps the history, so the kept tick is stored before it.
        bool kept = false;
        for (int tick = 0; tick < 8; ++tick) {
            CSIMDHelpers::MixInputsIntoOutput(quiet.data(), quiet.data(), 0.5f, 0.5f, mixL.data(), mixR.data(), c.n,
                                              false);
            mixed.Downsample(mixL.data(), mixR.data(), l.data(), r.data(), c.n);
            kept = ramped.DownsampleQuietRamp(quiet.data(), 0.5f, 0.5f, rl.data(), rr.data(), c.n);
            if (!kept) ramped.Downsample(mixL.data(), mixR.data(), rl.data(), rr.data(), c.n);
        }
        ASSERT_TRUE(kept) << c.n;
        for (CDownSampler* d : {&mixed, &ramped}) ASSERT_TRUE(d->SetDownSampleRatio(c.ratio, 2 * c.taps));
        mixed.Downsample(tone.data(), tone.data(), l.data(), r.data(), c.n);
        ramped.Downsample(tone.data(), tone.data(), rl.data(), rr.data(), c.n);
        for (int f = 0; f < frames; ++f) ASSERT_EQ(rl[static_cast<size_t>(f)], l[static_cast<size_t>(f)]) << c.n;
    }
}

TEST(CUpSamplerTest, InterpolatesLinearlyOneSampleLate) {
    const struct {
        int ratio;
        std::vector<float> expected;  // for inputs 1, 1 after Reset
    } cases[] = {
        {1, {1, 1}},
        {2, {0, 0.5f, 1, 1}},
        {3, {0, 1.0f / 3, 2.0f / 3, 1, 1, 1}},
        {4, {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        CUpSampler u(2, 2048, 16);
        u.SetUpSampleRatio(c.ratio, 16);
        u.Reset();
        const float in[2] = {1.0f, 1.0f};
        std::vector<float> out(c.expected.size() + 1, -9.0f);
        u.Upsample(in, out.data(), 2);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << c.ratio << " " << i;
        EXPECT_EQ(out.back(), -9.0f) << "wrote past n x ratio";
    }
}

TEST(CUpSamplerTest, AConstantStaysTheConstantAfterTheFirstSampleAcrossBlocks) {
    CUpSampler u(2, 2048, 16);
    u.Reset();
    std::vector<float> in(64, 0.3f), out(128);
    u.Upsample(in.data(), out.data(), 64);
    EXPECT_EQ(out[0], 0.0f);
    for (size_t i = 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.3f) << i;
    // The next block continues from the last sample of this one.
    u.Upsample(in.data(), out.data(), 64);
    for (float v : out) ASSERT_EQ(v, 0.3f);
    // An unsupported ratio writes nothing.
    u.SetUpSampleRatio(5, 16);
    out.assign(out.size(), -1.0f);
    u.Upsample(in.data(), out.data(), 64);
    EXPECT_EQ(out[0], -1.0f);
}

// Sines at 48 kHz doubled, in one call and in calls of uneven lengths (frames left over from
// four at a time go one by one): every even sample is the input kPairs frames before, bit for
// bit; the odd ones lie on the sine halfway to the next frame, across the band a voice fills;
// the split calls give the one call's bits, and after Reset the doubler starts as a new one.
TEST(CHalfBandUpSamplerTest, EvenSamplesAreTheInputLateAndOddOnesTheSignalHalfwayAtAnyCallLengths) {
    constexpr double kRate = 48000.0;
    constexpr int kFrames = 1200, kDelay = CHalfBandUpSampler::kPairs;
    const int splits[] = {1, 3, 4, 7, 64, 250, 2, 5};
    for (const double hz : {50.0, 1000.0, 9000.0, 15000.0, 18000.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        std::vector<float> in(kFrames), right(kFrames);
        for (int k = 0; k < kFrames; ++k) {
            in[static_cast<size_t>(k)] = static_cast<float>(0.9 * std::sin(2.0 * M_PI * hz * k / kRate));
            right[static_cast<size_t>(k)] = -0.5f * in[static_cast<size_t>(k)];
        }
        CHalfBandUpSampler whole(kFrames), split(kFrames);
        std::vector<float> wl(2 * kFrames), wr(wl.size()), sl(wl.size()), sr(wl.size());
        whole.Upsample(in.data(), right.data(), wl.data(), wr.data(), kFrames);
        for (int at = 0, s = 0; at < kFrames; ++s) {
            const int n = std::min(splits[s % std::size(splits)], kFrames - at);
            split.Upsample(in.data() + at, right.data() + at, sl.data() + 2 * at, sr.data() + 2 * at, n);
            at += n;
        }
        double worst = 0.0;
        for (int k = 0; k < kFrames; ++k) {
            const size_t even = static_cast<size_t>(2 * k), odd = even + 1;
            ASSERT_EQ(std::bit_cast<uint32_t>(sl[even]), std::bit_cast<uint32_t>(wl[even])) << k;
            ASSERT_EQ(std::bit_cast<uint32_t>(sl[odd]), std::bit_cast<uint32_t>(wl[odd])) << k;
            ASSERT_EQ(std::bit_cast<uint32_t>(sr[odd]), std::bit_cast<uint32_t>(wr[odd])) << k;
            ASSERT_EQ(wl[even], k < kDelay ? 0.0f : in[static_cast<size_t>(k - kDelay)]) << k;
            ASSERT_EQ(wr[even], k < kDelay ? 0.0f : right[static_cast<size_t>(k - kDelay)]) << k;
            // Past the filter's start, the sine between frames k - kDelay and k - kDelay + 1.
            if (k < 3 * kDelay) continue;
            const double halfway = 0.9 * std::sin(2.0 * M_PI * hz * (k - kDelay + 0.5) / kRate);
            worst = std::max(worst, std::fabs(wl[odd] - halfway));
        }
        // 68 dB under the sine up to 18 kHz (where the halfway taps' error is largest).
        EXPECT_LT(worst, 0.9 * std::pow(10.0, -68.0 / 20.0)) << "the odd samples miss the sine";
        whole.Reset();
        std::vector<float> again(wl.size()), againRight(wl.size());
        whole.Upsample(in.data(), right.data(), again.data(), againRight.data(), kFrames);
        ASSERT_EQ(again, wl);
    }
}

// A 20 kHz sine doubled: at 96 kHz its image lies at 28 kHz, some 69 dB under the sine (the
// window's skirt; a linear interpolator leaves it 6 dB down).
TEST(CHalfBandUpSamplerTest, TheImageOfTheTopOfTheBandLiesNearly70dBDown) {
    constexpr int kFrames = 8192;
    std::vector<float> in(kFrames);
    for (int k = 0; k < kFrames; ++k)
        in[static_cast<size_t>(k)] = static_cast<float>(std::sin(2.0 * M_PI * 20000.0 * k / 48000.0));
    CHalfBandUpSampler doubler(kFrames);
    std::vector<float> l(2 * kFrames), r(l.size());
    doubler.Upsample(in.data(), in.data(), l.data(), r.data(), kFrames);
    const float* settled = l.data() + 4096;
    const size_t count = l.size() - 4096;
    const double sine = testsupport::HannBinMagnitude(settled, count, 20000.0, 96000.0);
    const double image = testsupport::HannBinMagnitude(settled, count, 28000.0, 96000.0);
    EXPECT_LT(20.0 * std::log10(image / sine), -68.5);
    EXPECT_GT(20.0 * std::log10(image / sine), -90.0) << "the measure sees nothing";
}

}  // namespace
