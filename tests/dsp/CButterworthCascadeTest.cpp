// The Butterworth cascades measured: -3.01 dB at the cutoff, the slope per section, DC, delay per section, clamps and glides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FilterTestSupport.h"
#include "dsp/filters_effects/CButterworthCascade.h"

namespace {

using namespace filtertest;

// A cascade with its six state arrays, fed block by block.
template <typename T>
struct SCascadeRig {
    bool highPass;
    int sections;
    float startCutoff;
    float endCutoff;
    float* table;
    // Each array has one entry per section, which caps a rig at four sections. They start at zero
    // and live as long as the rig, so consecutive Run calls continue one signal, and a measurement
    // that needs a clean start needs a new rig.
    T nl[4] = {}, nr[4] = {}, ml[4] = {}, mr[4] = {}, ol[4] = {}, orr[4] = {};
    // Zero noise by default, so that the tests comparing exact zeros or exact samples see the
    // filter alone. Run passes only the pointer, so the vector has to cover the longest block
    // rendered; the stability test swaps in real noise.
    std::vector<float> noise = std::vector<float>(1024, 0.0f);
    std::vector<float> inL, inR, outL, outR;

    // Start and end cutoff begin equal, which means no glide until a test changes endCutoff. The
    // table is borrowed, so the tables it comes from must outlive the rig.
    SCascadeRig(bool hp, int n, float cutoff, float* t)
        : highPass(hp), sections(n), startCutoff(cutoff), endCutoff(cutoff), table(t) {}

    void Run(float* iL, float* iR, float* oL, float* oR, int count);

    // Adapts the rig to the interleaved stereo blocks of the measuring helpers: split into two
    // channels, run, interleave again. The lambda captures this, so the rig must stay alive while
    // the renderer is in use, and successive calls carry the filter states on.
    BlockRenderer Renderer() {
        return [this](const float* in, float* out, int frames) {
            inL.resize(frames);
            inR.resize(frames);
            outL.resize(frames);
            outR.resize(frames);
            for (int j = 0; j < frames; ++j) {
                inL[j] = in[2 * j];
                inR[j] = in[2 * j + 1];
            }
            Run(inL.data(), inR.data(), outL.data(), outR.data(), frames);
            for (int j = 0; j < frames; ++j) {
                out[2 * j] = outL[j];
                out[2 * j + 1] = outR[j];
            }
        };
    }
};

// The element type alone picks the filter: double states run the high-pass, float states the
// low-pass. Run has no general definition, so a rig of another type would not link once Run is
// used.
template <>
void SCascadeRig<double>::Run(float* iL, float* iR, float* oL, float* oR, int count) {
    CButterworthCascade::BiquadFilterHP(iL, iR, oL, oR, noise.data(), count, sections, startCutoff, endCutoff, table,
                                        nl, nr, ml, mr, ol, orr);
}

template <>
void SCascadeRig<float>::Run(float* iL, float* iR, float* oL, float* oR, int count) {
    CButterworthCascade::BiquadFilterLP(iL, iR, oL, oR, noise.data(), count, sections, startCutoff, endCutoff, table,
                                        nl, nr, ml, mr, ol, orr);
}

// Cutoff position of a frequency on the 8190-step scale (64 steps per semitone from kFmin).
float PositionForHertz(double hertz) { return static_cast<float>(768.0 * std::log2(hertz / kFmin)); }

// Butterworth magnitude of order 2n at warped frequency ratio w.
double Butterworth(double w, int sections, bool highPass) {
    // The high-pass is the low-pass mirrored around the cutoff, so half the cutoff here weighs as
    // much as twice the cutoff there.
    const double x = highPass ? 1.0 / w : w;
    // The squared magnitude has the exponent twice the order, and the order is 2n, hence 4n. One
    // section at w = 2 gives 1 / sqrt(1 + 16) = 0.243, or -12.3 dB.
    return 1.0 / std::sqrt(1.0 + std::pow(x, 4.0 * sections));
}

class ButterworthCascade : public ::testing::Test {
protected:
    void SetUp() override { m_t = BuildTables(44100, 1); }
    STables m_t;
};

TEST_F(ButterworthCascade, QualitiesOfTheFourOrders) {
    // The expected values follow 1 / (2 cos a) for the pole angles a of each order. Two sections
    // have 67.5 and 22.5 degrees, giving 1.3065 and 0.5412; for the pairs tested here the last
    // section has the lowest quality.
    EXPECT_FLOAT_EQ(0.707f, CButterworthCascade::GetSectionQuality(1, 0));
    EXPECT_FLOAT_EQ(1.3065f, CButterworthCascade::GetSectionQuality(2, 0));
    EXPECT_FLOAT_EQ(0.5412f, CButterworthCascade::GetSectionQuality(2, 1));
    EXPECT_FLOAT_EQ(0.518f, CButterworthCascade::GetSectionQuality(3, 2));
    EXPECT_FLOAT_EQ(0.5098f, CButterworthCascade::GetSectionQuality(4, 3));
    // A section count above 4, or an index not below the count, yields 0 instead of reading past
    // the qualities.
    EXPECT_EQ(0.0f, CButterworthCascade::GetSectionQuality(5, 0));
    EXPECT_EQ(0.0f, CButterworthCascade::GetSectionQuality(2, 2));
}

// -3.01 dB at the cutoff, and the Butterworth magnitude an octave and two octaves away on the
// stop side (12 dB per octave per section asymptotically), for every order, both directions.
TEST_F(ButterworthCascade, CutoffAndSlopePerSection) {
    const float position = PositionForHertz(1000.0);
    // The cutoff is taken back from the table's own tangent, so the sines are measured at the
    // frequency the filter really uses and not at the nominal 1000 Hz.
    const double tc = CButterworthCascade::GetTangent(m_t.tangent, position);
    const double fc = std::atan(tc) * m_t.Rate() / kPi;
    for (const bool hp : {false, true}) {
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(::testing::Message() << (hp ? "HP" : "LP") << " sections " << n);
            // Each measurement builds its own rig, so no tail of the previous sine is left in the
            // states.
            auto measure = [&](double hertz) {
                if (hp) {
                    SCascadeRig<double> rig(true, n, position, m_t.tangent);
                    return MeasureSineGain(rig.Renderer(), hertz, m_t.Rate(), 0.5);
                }
                SCascadeRig<float> rig(false, n, position, m_t.tangent);
                return MeasureSineGain(rig.Renderer(), hertz, m_t.Rate(), 0.5);
            };
            // At the cutoff w is 1 and any power of it is 1, so every order gives 1 / sqrt(2),
            // which is -3.0103 dB.
            EXPECT_NEAR(-3.0103, Db(measure(fc)), 0.05);
            // The stop side lies below the cutoff for the high-pass and above it for the low-pass.
            const double step = hp ? 0.5 : 2.0;
            double previous = 0.0;
            for (int octave = 1; octave <= 2; ++octave) {
                const double f = fc * std::pow(step, octave);
                // The ratio is one of tangents because the digital filter's frequency axis is
                // warped: four times a cutoff of about 1000 Hz at 44100 Hz gives w of about 4.10,
                // not 4, which the 0.1 dB tolerance would notice with more sections.
                const double w = std::tan(kPi * f / m_t.Rate()) / tc;
                const double db = Db(measure(f));
                EXPECT_NEAR(Db(Butterworth(w, n, hp)), db, 0.1) << f;
                // On the first pass previous is still 0 and not a measured level, so the slope can
                // only be taken on the second.
                if (octave == 2) {
                    // From one to two octaves away: close to 12 dB per section.
                    EXPECT_NEAR(-12.0 * n, db - previous, 1.5 * n) << f;
                }
                previous = db;
            }
        }
    }
}

TEST_F(ButterworthCascade, DcPassesTheLowPassAndDiesInTheHighPass) {
    const float position = PositionForHertz(500.0);
    for (int n = 1; n <= 4; ++n) {
        SCascadeRig<float> lp(false, n, position, m_t.tangent);
        EXPECT_NEAR(1.0, MeasureDcGain(lp.Renderer(), m_t.Rate(), 0.25), 1e-3) << n;
        SCascadeRig<double> hp(true, n, position, m_t.tangent);
        EXPECT_NEAR(0.0, MeasureDcGain(hp.Renderer(), m_t.Rate(), 0.25), 1e-6) << n;
    }
}

// An impulse reaches the output one frame per section later (the first sample of a textbook
// direct-form cascade comes out at frame 0).
TEST_F(ButterworthCascade, OneFrameOfDelayPerSection) {
    const float position = PositionForHertz(2000.0);
    for (int n = 1; n <= 4; ++n) {
        for (const bool hp : {false, true}) {
            // The outputs start at -1, so a zero found later was written by the cascade and not
            // left over.
            std::vector<float> inL(16, 0.0f), inR(16, 0.0f), outL(16, -1.0f), outR(16, -1.0f);
            inL[0] = 1.0f;
            // The right channel gets the mirrored impulse: an exact sign flip at the output shows
            // that both channels take the same arithmetic without mixing.
            inR[0] = -1.0f;
            if (hp) {
                SCascadeRig<double> rig(true, n, position, m_t.tangent);
                rig.Run(inL.data(), inR.data(), outL.data(), outR.data(), 16);
            } else {
                SCascadeRig<float> rig(false, n, position, m_t.tangent);
                rig.Run(inL.data(), inR.data(), outL.data(), outR.data(), 16);
            }
            // With three sections frames 0, 1 and 2 must be exactly zero and frame 3 the first
            // that is not. This relies on the rig's zero noise.
            for (int j = 0; j < n; ++j) {
                EXPECT_EQ(0.0f, outL[j]) << n << " " << j;
                EXPECT_EQ(0.0f, outR[j]) << n << " " << j;
            }
            EXPECT_NE(0.0f, outL[n]) << n;
            EXPECT_EQ(-outL[n], outR[n]) << n;
        }
    }
}

// Cutoffs outside the scale behave as its ends; a count below 4 or a section count outside 1
// to 4 leaves outputs and states alone.
TEST_F(ButterworthCascade, ClampsAndRefusals) {
    auto render = [&](float cutoff, int sections, int count) {
        SCascadeRig<float> rig(false, sections, cutoff, m_t.tangent);
        // The value 7 marks untouched output, so a refused call returns the vector unchanged.
        std::vector<float> in(64), out(64, 7.0f), outR(64, 7.0f);
        for (int j = 0; j < 64; ++j) {
            in[j] = std::sin(0.3f * static_cast<float>(j));
        }
        rig.Run(in.data(), in.data(), out.data(), outR.data(), count);
        return out;
    };
    EXPECT_EQ(render(0.0f, 2, 64), render(-100.0f, 2, 64));
    EXPECT_EQ(render(8190.0f, 2, 64), render(9000.0f, 2, 64));
    // Shows that the cutoff still matters just below the top, so the equality above comes from
    // clamping at 8190 and not from a response that has stopped changing.
    EXPECT_NE(render(8190.0f, 2, 64), render(8000.0f, 2, 64));
    EXPECT_EQ(std::vector<float>(64, 7.0f), render(1000.0f, 2, 3));
    EXPECT_EQ(std::vector<float>(64, 7.0f), render(1000.0f, 0, 64));
    EXPECT_EQ(std::vector<float>(64, 7.0f), render(1000.0f, 5, 64));
}

// A glide recomputes the coefficients per group of four frames: the block matches blocks of
// four rendered at the group cutoffs; a difference of at most 0.001 is no glide.
TEST_F(ButterworthCascade, GlideComputesOncePerGroupOfFour) {
    std::vector<float> in(64);
    for (int j = 0; j < 64; ++j) {
        in[j] = std::sin(0.21f * static_cast<float>(j)) + 0.3f;
    }
    SCascadeRig<float> glide(false, 3, 2000.0f, m_t.tangent);
    glide.endCutoff = 6000.0f;
    std::vector<float> outL(64), outR(64);
    glide.Run(in.data(), in.data(), outL.data(), outR.data(), 64);

    SCascadeRig<float> steps(false, 3, 2000.0f, m_t.tangent);
    std::vector<float> stepL(64), stepR(64);
    for (int g = 0; g < 16; ++g) {
        // Each group uses the cutoff at its first frame: 4 / 64 of the 4000 span is 250 per group,
        // so group 0 runs at 2000, group 1 at 2250 and group 15 at 5750. The end value of 6000 is
        // not reached within the block.
        steps.startCutoff = steps.endCutoff = 2000.0f + static_cast<float>(g) * 4.0f / 64.0f * 4000.0f;
        // Four frames is the smallest count the cascade accepts. The same rig is used throughout,
        // so its states pass from group to group as they do inside the glide.
        steps.Run(in.data() + 4 * g, in.data() + 4 * g, stepL.data() + 4 * g, stepR.data() + 4 * g, 4);
    }
    for (int j = 0; j < 64; ++j) {
        EXPECT_FLOAT_EQ(stepL[j], outL[j]) << j;
    }

    SCascadeRig<float> still(false, 3, 2000.0f, m_t.tangent);
    SCascadeRig<float> almost(false, 3, 2000.0f, m_t.tangent);
    // Floats near 2000 lie about 0.000122 apart, so this is stored as 2000 plus 0.000977, just
    // inside the 0.001 threshold.
    almost.endCutoff = 2000.001f;
    std::vector<float> a(64), b(64), dummy(64);
    still.Run(in.data(), in.data(), a.data(), dummy.data(), 64);
    almost.Run(in.data(), in.data(), b.data(), dummy.data(), 64);
    EXPECT_EQ(a, b);
}

// The cascades stay finite and bounded at the ends of the scale, at every rate and factor, with
// the noise keeping silence out of the denormal range.
TEST_F(ButterworthCascade, StableAtEveryRateAndCutoff) {
    const int rates[4] = {44100, 48000, 88200, 96000};
    for (const int rate : rates) {
        // The factor stops at 2 for the higher rates, so the fastest case is 192000 Hz, reached
        // from 48000 by 4 and from 96000 by 2.
        for (int factor = 1; factor <= (rate > 48000 ? 2 : 4); ++factor) {
            const STables t = BuildTables(rate, factor);
            for (const float cutoff : {0.0f, 4095.0f, 8190.0f}) {
                for (int n = 1; n <= 4; ++n) {
                    SCascadeRig<float> lp(false, n, cutoff, t.tangent);
                    SCascadeRig<double> hp(true, n, cutoff, t.tangent);
                    const std::vector<float> tiny = DenormalNoise(1024);
                    lp.noise = tiny;
                    hp.noise = tiny;
                    std::vector<float> in(256), oL(256), oR(256);
                    for (int b = 0; b < 400; ++b) {
                        for (int j = 0; j < 256; ++j) {
                            // The first 200 blocks are a full-scale square wave with seven frames
                            // per half, the other 200 are silence, in which the decaying tails
                            // would sink into the denormal range without the noise.
                            in[j] = b < 200 ? ((j / 7) % 2 == 0 ? 1.0f : -1.0f) : 0.0f;
                        }
                        // Both filters write the same output buffers, so each one's block is
                        // checked before the other overwrites it.
                        for (int pass = 0; pass < 2; ++pass) {
                            if (pass == 0) {
                                lp.Run(in.data(), in.data(), oL.data(), oR.data(), 256);
                            } else {
                                hp.Run(in.data(), in.data(), oL.data(), oR.data(), 256);
                            }
                            for (int j = 0; j < 256; ++j) {
                                ASSERT_TRUE(std::isfinite(oL[j])) << rate << " " << factor << " " << cutoff;
                                ASSERT_LT(std::fabs(oL[j]), 20.0f) << rate << " " << factor << " " << cutoff;
                                ASSERT_NE(FP_SUBNORMAL, std::fpclassify(oL[j]));
                            }
                        }
                    }
                    // Read after the long silence, when a state would have had time to decay. Only
                    // the sections in use are looked at.
                    for (int s = 0; s < n; ++s) {
                        ASSERT_NE(FP_SUBNORMAL, std::fpclassify(lp.nl[s]));
                        ASSERT_NE(FP_SUBNORMAL, std::fpclassify(hp.nl[s]));
                    }
                }
            }
        }
    }
}

}  // namespace
