// Spot values of the engine's rate-independent tables and its small numeric operations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"

namespace {

// The tables are static members of CSynthTables, so the tests of this suite all read the same
// arrays. A test that writes to one has to put the old value back, as
// SecondInitialisationChangesNothing does.
class StaticTables : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, and not once per test.
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }
};

// Value at 14-bit value v of a value table with slopes.
float Convert(const float* table, int v) { return table[v >> 7] + table[128 + (v >> 7)] * static_cast<float>(v & 127); }

// A value table holds 128 values followed by 128 slopes. The upper seven bits of a 14-bit value
// pick the entry and the lower seven scale its slope, so a slope is the step to the next entry
// divided by 128.
TEST_F(StaticTables, ValueTablesCarryTheirSlopes) {
    struct Case {
        const char* name;
        const float* table;
    };
    const Case cases[] = {
        {"VolumeTable", CSynthTables::VolumeTable},
        {"VolumeTableExp", CSynthTables::VolumeTableExp},
        {"VolumeTableLinear", CSynthTables::VolumeTableLinear},
        {"VolumeTableDoubleSided", CSynthTables::VolumeTableDoubleSided},
        {"BitDepthTable", CSynthTables::BitDepthTable},
        {"BitDepthTable2", CSynthTables::BitDepthTable2},
        {"SampleAndHoldTanTable", CSynthTables::SampleAndHoldTanTable},
        {"DriveTable", CSynthTables::DriveTable},
        {"SaturationTable", CSynthTables::SaturationTable},
        {"SaturationGainTable", CSynthTables::SaturationGainTable},
        {"LFOFrequencyTable", CSynthTables::LFOFrequencyTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops at 126 because each slope needs the value after it, and entry 127 is the last
        // value.
        for (int i = 0; i < 127; ++i) {
            // The difference is taken in double and rounded to float once, so close neighbours do
            // not add a rounding error of their own.
            const float expected = static_cast<float>((static_cast<double>(c.table[i + 1]) - c.table[i]) / 128.0);
            ASSERT_FLOAT_EQ(expected, c.table[128 + i]) << i;
        }
        // Nothing follows entry 127, so its slope is zero and the inputs above 16256 stay at the
        // top value: 16383 picks entry 127 with fraction 127, and 127 times 0 adds nothing.
        EXPECT_EQ(0.0f, c.table[255]);
        // The top value is reached with a zero fraction, exactly.
        EXPECT_EQ(c.table[127], Convert(c.table, 16256));
    }
}

TEST_F(StaticTables, VolumeAndGainTables) {
    EXPECT_EQ(0.0f, CSynthTables::VolumeTable[0]);
    // Entry 0 is exact silence, while entry 1 already stands at 2^-14, about -84 dB.
    EXPECT_EQ(std::ldexp(1.0f, -14), CSynthTables::VolumeTable[1]);
    EXPECT_NEAR(1.0f, CSynthTables::VolumeTable[127], 1e-6f);
    // Unity sits at entry 64, and twelve entries further down the gain has halved.
    EXPECT_FLOAT_EQ(1.0f, CSynthTables::VolumeTableExp[64]);
    EXPECT_FLOAT_EQ(0.5f, CSynthTables::VolumeTableExp[52]);
    // There are 64 entries below the centre and 63 above it, so both ends and the centre are each
    // checked for an exact value.
    EXPECT_EQ(-1.0f, CSynthTables::VolumeTableDoubleSided[0]);
    EXPECT_EQ(0.0f, CSynthTables::VolumeTableDoubleSided[64]);
    EXPECT_EQ(1.0f, CSynthTables::VolumeTableDoubleSided[127]);
    // The ends are powers of two: 2^2 at entry 0, then 2^16 and 2^24 at entry 127 of the two
    // tables. The tolerances grow with the values, and 256 is only 2^-16 of 2^24.
    EXPECT_EQ(4.0f, CSynthTables::BitDepthTable[0]);
    EXPECT_NEAR(65536.0f, CSynthTables::BitDepthTable[127], 0.5f);
    EXPECT_NEAR(16777216.0f, CSynthTables::BitDepthTable2[127], 256.0f);
    EXPECT_EQ(1.0f, CSynthTables::SampleAndHoldTable[0]);
    EXPECT_EQ(32.0f, CSynthTables::SampleAndHoldTable[127]);
    // The angle lies just below pi/2, about 1.5708, where the tangent is still finite. At entry
    // 127 it is divided by 32, the value SampleAndHoldTable holds there, and the second table
    // takes a quarter of that.
    EXPECT_FLOAT_EQ(std::tan(1.5393804430961608), CSynthTables::SampleAndHoldTanTable[0]);
    EXPECT_FLOAT_EQ(std::tan(1.5393804430961608 / 32.0 * 0.25), CSynthTables::SampleAndHoldTanTable4[127]);
    EXPECT_NEAR(100.0f, CSynthTables::DriveTable[127], 1e-3f);
    EXPECT_EQ(127.0f, CSynthTables::SaturationTable[127]);
    // Entries 0 and 1 share the lowest gain, so the rise from 0.25 to 4 runs over entries 1 to
    // 127.
    EXPECT_EQ(0.25f, CSynthTables::SaturationGainTable[0]);
    EXPECT_EQ(0.25f, CSynthTables::SaturationGainTable[1]);
    EXPECT_NEAR(4.0f, CSynthTables::SaturationGainTable[127], 1e-5f);
}

// Each curve has 1025 points, so index 1024 is a real end point. Curve 8 of the second set is the
// straight line; it is checked exactly here and therefore left out of the list of rising curves.
TEST_F(StaticTables, CurvesStartAtZeroAndEndAtOne) {
    const auto& c1 = CSynthTables::EnvelopeCurves;
    const auto& c2 = CSynthTables::EnvelopeCurves2;
    EXPECT_EQ(0.5f, c1[4][512]);
    for (int i = 0; i <= 1024; ++i) {
        // Exact equality holds because i / 1024 divides a small integer by a power of two, which a
        // float stores without rounding.
        ASSERT_EQ(static_cast<float>(i / 1024.0), c2[8][i]);
    }
    struct Case {
        const float* curve;
        const char* name;
        float startTolerance;
    };
    // The mirrored exponentials start a hair above zero (r^1024 is epsilon to rounding).
    const Case rising[] = {
        {c1[0], "1:0", 0},       {c1[1], "1:1", 0},       {c1[2], "1:2", 0},       {c1[3], "1:3", 0},
        {c1[4], "1:4", 0},       {c1[5], "1:5", 0},       {c1[6], "1:6", 1e-6f},   {c1[7], "1:7", 1e-6f},
        {c1[8], "1:8", 0},       {c2[0], "2:0", 0},       {c2[1], "2:1", 0},       {c2[2], "2:2", 0},
        {c2[3], "2:3", 0},       {c2[4], "2:4", 0},       {c2[5], "2:5", 0},       {c2[6], "2:6", 0},
        {c2[7], "2:7", 0},       {c2[9], "2:9", 0},       {c2[10], "2:10", 0},     {c2[11], "2:11", 1e-6f},
        {c2[12], "2:12", 1e-6f}, {c2[13], "2:13", 1e-6f}, {c2[14], "2:14", 1e-6f}, {c2[15], "2:15", 1e-6f},
        {c2[16], "2:16", 0},
    };
    for (const Case& c : rising) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(0.0f, c.curve[0], c.startTolerance);
        EXPECT_NEAR(1.0f, c.curve[1024], 1e-6f);
        for (int i = 0; i < 1024; ++i) {
            // The slack is about the size of a float rounding step near 1, so flat stretches with
            // rounding noise pass and a real fall does not.
            ASSERT_LE(c.curve[i], c.curve[i + 1] + 1e-7f) << i;
        }
    }
    // Step curve: 1 - 0.49^x for the first 16 points, then 1; mirrored: 0 below 1009.
    EXPECT_FLOAT_EQ(0.51f, c1[0][1]);
    // The formula would give 1 - 0.49^16, about 0.999989, at this point; the table holds exactly 1
    // instead.
    EXPECT_EQ(1.0f, c1[0][16]);
    // Point i of the mirrored curve is 1 minus point 1024 - i of the step curve. Point 1008
    // mirrors 16 and gives 0, and point 1009 mirrors 15 and gives 0.49^15.
    EXPECT_EQ(0.0f, c1[8][1008]);
    EXPECT_FLOAT_EQ(std::pow(0.49, 15), c1[8][1009]);
    // The shaped linear blends sit 40% of the way to the straight line.
    EXPECT_FLOAT_EQ(c2[6][300] + 0.4f * (c2[8][300] - c2[6][300]), c2[7][300]);
    // Point 300 is well inside the curve. At the ends the two blended curves meet, so a wrong
    // share would go unnoticed there.
    EXPECT_FLOAT_EQ(c2[10][300] + 0.4f * (c2[8][300] - c2[10][300]), c2[9][300]);
    // E_1e-3 at the midpoint: 1 - (sqrt(eps) - eps) / (1 - eps).
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 - (std::sqrt(1e-3) - 1e-3) / (1.0 - 1e-3)), c2[4][512]);
}

// One period takes 512 points in sinTable and 1024 in sinTable2. The first 16 points are repeated
// behind the period, so a reader that takes several neighbouring points near the end need not wrap
// its index.
TEST_F(StaticTables, SinesAndFlatTables) {
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(CSynthTables::sinTable[n], CSynthTables::sinTable[512 + n]);
        EXPECT_EQ(CSynthTables::sinTable2[n], CSynthTables::sinTable2[1024 + n]);
    }
    // The peaks fall on a quarter of the period, 128 of 512 and 256 of 1024, and the trough on
    // three quarters, 768 of 1024.
    EXPECT_EQ(1.0f, CSynthTables::sinTable[128]);
    EXPECT_EQ(1.0f, CSynthTables::sinTable2[256]);
    EXPECT_EQ(-1.0f, CSynthTables::sinTable2[768]);
    EXPECT_EQ(1.0f, CSynthTables::oneTable[0]);
    // Index 1039 is 1024 + 15, as far as the last repeated point of sinTable2.
    EXPECT_EQ(1.0f, CSynthTables::oneTable[1039]);
    EXPECT_FLOAT_EQ(2.0f, CSynthTables::TempoTable[120]);
    // The multipliers run from 2^-4 at index 0 to 2^7 at index 11, one octave per index over that
    // span, and index 15 still gives 128. The reverse table holds the reciprocals, 16 and 1/128 at
    // its ends.
    EXPECT_EQ(1.0 / 16, CSynthTables::BeatFrequencyMultiplier[0]);
    EXPECT_EQ(128.0f, CSynthTables::BeatFrequencyMultiplier[11]);
    EXPECT_EQ(128.0f, CSynthTables::BeatFrequencyMultiplier[15]);
    EXPECT_EQ(16.0f, CSynthTables::BeatFrequencyMultiplierReverse[0]);
    EXPECT_EQ(1.0f / 128, CSynthTables::BeatFrequencyMultiplierReverse[15]);
    EXPECT_EQ(0.6666666666666666, CSynthTables::BeatFrequencyTriplets[1]);
    EXPECT_EQ(1.5, CSynthTables::BeatFrequencyTriplets[2]);
    EXPECT_EQ(0.6666666666666666, CSynthTables::BeatFrequencyTripletsReverse[2]);
}

TEST_F(StaticTables, DecayKeyAndVelocityTables) {
    // For k above 0 the exponent is divided by 128 k, which has no value at k = 0, so entry 0 is a
    // fixed 0.5.
    EXPECT_EQ(0.5, CSynthTables::EnvelopeDecayTable[0]);
    EXPECT_DOUBLE_EQ(std::exp(-6.907755278982137 / 128.0), CSynthTables::EnvelopeDecayTable[1]);
    // Falls by 60 dB over 128 k steps.
    EXPECT_NEAR(0.001, std::pow(CSynthTables::EnvelopeDecayTable[10], 1280), 1e-9);
    EXPECT_EQ(0.0, CSynthTables::EnvelopeDecayTable2[0]);
    EXPECT_EQ(1.0, CSynthTables::EnvelopeDecayTable2[127]);
    EXPECT_NEAR(0.001, CSynthTables::EnvelopeDecayTable2[1] * 0.9470610000772238, 1e-9);

    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(1.0f, CSynthTables::keySensitivityTable[0][n]);
    }
    EXPECT_EQ(1.0f, CSynthTables::keySensitivityTable[40][60]);
    // The exponent is -(row / 128) times the octaves above note 60. Row 32 and note 72 give -0.25
    // times 1. Note 5 lies 4.58 octaves below 60, yet the distance stops at 4, so the result is
    // 2^(0.25 * 4) = 2; note 108 is the same limit upwards.
    EXPECT_FLOAT_EQ(std::pow(2.0f, -0.25f), CSynthTables::keySensitivityTable[32][72]);
    EXPECT_FLOAT_EQ(std::pow(2.0f, 32 * 4 / 128.0f), CSynthTables::keySensitivityTable[32][5]);
    // Notes above 108 follow note 108.
    EXPECT_EQ(CSynthTables::keySensitivityTable[63][108], CSynthTables::keySensitivityTable[63][127]);

    // The first two columns read as a slope and an offset for the velocity. Row 0 with (0, 1)
    // gives 1 for any velocity, row 64 with (1/127, 0) gives velocity / 127, and row 32 has half
    // that slope.
    EXPECT_EQ(0.0f, CSynthTables::VelocitySensitivityTable[0][0]);
    EXPECT_EQ(1.0f, CSynthTables::VelocitySensitivityTable[0][1]);
    EXPECT_FLOAT_EQ(1.0f / 127, CSynthTables::VelocitySensitivityTable[64][0]);
    EXPECT_EQ(0.0f, CSynthTables::VelocitySensitivityTable[64][1]);
    EXPECT_FLOAT_EQ(0.5f / 127, CSynthTables::VelocitySensitivityTable[32][0]);
    EXPECT_EQ(0.0f, CSynthTables::VelocitySensitivityTable[32][3]);
}

TEST_F(StaticTables, IntegerTables) {
    struct Case {
        int index;
        int prime;
    };
    // An entry holds the largest prime not above its index, so 25 gives 23 and 8190 gives 8179.
    // Indices 0 and 1 have no such prime and hold themselves.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{25, 23}, Case{97, 97},
                          Case{100, 97}, Case{8190, 8179}, Case{8191, 8191}}) {
        EXPECT_EQ(c.prime, CSynthTables::Primes[c.index]) << c.index;
    }
    // Entries are the distance of a harmonic from the fundamental in whole semitones, 12 log2(h)
    // rounded: harmonic 3 gives 19.02 and so 19. The logarithm has no value for 0, which is set to
    // 0.
    EXPECT_EQ(0, CSynthTables::harmonicOffsets[0]);
    EXPECT_EQ(0, CSynthTables::harmonicOffsets[1]);
    EXPECT_EQ(12, CSynthTables::harmonicOffsets[2]);
    EXPECT_EQ(19, CSynthTables::harmonicOffsets[3]);
    EXPECT_EQ(24, CSynthTables::harmonicOffsets[4]);
    EXPECT_EQ(60, CSynthTables::harmonicOffsets[32]);
    // A band spans six notes, so 13 / 6 gives band 2 and 127 / 6 gives band 21. The fraction
    // starts again at 0 on note 6 and is 256 halfway, on note 3.
    EXPECT_EQ(2, CSynthTables::NoteEQIndexInt[13]);
    EXPECT_EQ(21, CSynthTables::NoteEQIndexInt[127]);
    EXPECT_EQ(0, CSynthTables::NoteEQIndexFrac[6]);
    EXPECT_EQ(84, CSynthTables::NoteEQIndexFrac[1]);
    EXPECT_EQ(256, CSynthTables::NoteEQIndexFrac[3]);
    // Index 64 is zero feedback and needs one pass; both ends of the range hold 0.
    EXPECT_EQ(0, CSynthTables::FeedbackIIRLengths[0]);
    EXPECT_EQ(1, CSynthTables::FeedbackIIRLengths[64]);
    EXPECT_EQ(0, CSynthTables::FeedbackIIRLengths[127]);
    // Feedback -0.5: ln 0.0005 / ln 0.5 + 1 passes.
    EXPECT_EQ(static_cast<int>(-7.600902459542082 / std::log(0.5) + 1.0), CSynthTables::FeedbackIIRLengths[32]);
}

TEST_F(StaticTables, PitchTables) {
    // Index 128 is the unshifted speed, so a semitone offset is added to 128; 140 is one octave
    // up.
    EXPECT_EQ(1.0f, CSynthTables::playSpeeds[128]);
    EXPECT_EQ(2.0f, CSynthTables::playSpeeds[140]);
    EXPECT_EQ(1.0f, CSynthTables::fineTunes[128]);
    EXPECT_EQ(1.0f, CSynthTables::fineTunes2[128]);
    EXPECT_EQ(1.0f, CSynthTables::pitchBends[2048]);
    EXPECT_EQ(0.5f, CSynthTables::pitchBends[0]);
    // The bend range has one entry more than 4096 so that index 4096 can be read, and that entry
    // repeats its neighbour.
    EXPECT_EQ(CSynthTables::pitchBends[4095], CSynthTables::pitchBends[4096]);
    // The table has two halves of 16: entries 0 to 15 go upwards and 16 to 31 downwards, so both 0
    // and 16 mean no change.
    EXPECT_EQ(1.0f, CSynthTables::subCentTunes[0]);
    EXPECT_EQ(1.0f, CSynthTables::subCentTunes[16]);
    EXPECT_FLOAT_EQ(std::pow(2.0f, 15 / 19200.0f), CSynthTables::subCentTunes[15]);
    EXPECT_FLOAT_EQ(std::pow(2.0f, -15 / 19200.0f), CSynthTables::subCentTunes[31]);
}

TEST_F(StaticTables, CalculatePlaySpeed) {
    struct Case {
        int pitch;
        double expected;
    };
    // One semitone is 2048 units. The last case, 2048 + 16 * 5 + 3, splits into one semitone, five
    // steps of 1/128 semitone and three of the finest steps, and the three exponents add up.
    const Case cases[] = {
        {0, 1.0},
        {2048 * 12, 2.0},
        {-2048 * 12, 0.5},
        {2048 * 7, std::pow(2.0, 7 / 12.0)},
        {-2048 * 100, std::pow(2.0, -100 / 12.0)},
        {16, std::pow(2.0, 1 / 1536.0)},    // one 1/128 semitone
        {15, std::pow(2.0, 15 / 19200.0)},  // sub-cent steps
        {-15, std::pow(2.0, -15 / 19200.0)},
        {2048 + 16 * 5 + 3, std::pow(2.0, 1 / 12.0 + 5 / 1536.0 + 3 / 19200.0)},
    };
    for (const Case& c : cases) {
        // The tolerance is relative, since the expected speeds run from about 0.003 to 2 and the
        // result carries float rounding.
        EXPECT_NEAR(c.expected, CSynthTables::CalculatePlaySpeed(c.pitch), c.expected * 4e-7) << c.pitch;
    }
    // Offsets beyond the tables are held at their ends instead of reading past them.
    EXPECT_EQ(CSynthTables::CalculatePlaySpeed(127 * 2048 + 2047), CSynthTables::CalculatePlaySpeed(INT_MAX));
    // INT_MIN has no positive counterpart in an int, so the limit must be applied before any
    // change of sign.
    EXPECT_EQ(CSynthTables::CalculatePlaySpeed(-(128 * 2048 + 2047)), CSynthTables::CalculatePlaySpeed(INT_MIN));
}

// The result is 440 * 2^((note - 69) / 12 + cents / 1200). Note 57 is 220 Hz and 1200 cents bring
// it to 440; note 81 is 880 Hz and -100 cents take it to 830.61.
TEST(EngineNumerics, MidiNote2Frequency) {
    struct Case {
        short note;
        short cents;
        double hertz;
    };
    const Case cases[] = {
        {69, 0, 440.0}, {60, 0, 261.6255653}, {57, 0, 220.0}, {57, 1200, 440.0}, {81, -100, 830.6093952}};
    for (const Case& c : cases) {
        double f = 0.0;
        CSynthTables::MidiNote2Frequency(&f, c.note, c.cents);
        EXPECT_NEAR(c.hertz, f, 1e-6) << c.note << " " << c.cents;
    }
}

// Both calls agree with b0 = gain * x / (1 + x) and a1 = (1 - x) / (1 + x) for the first argument
// x. With x = 3 and gain 1 this gives 0.75 and -0.5. The inputs are picked so the results are
// exact in binary.
TEST(EngineNumerics, OnePoleCoefficients) {
    float b0 = 0.0f;
    float a1 = 0.0f;
    CSynthTables::CreateIIR1LPFilterCoefficients(1.0f, 0.5f, &b0, &a1);
    EXPECT_EQ(0.25f, b0);
    EXPECT_EQ(0.0f, a1);
    // This call uses the overload that stores b0 in double while a1 stays a float.
    double b0d = 0.0;
    CSynthTables::CreateIIR1LPFilterCoefficients(3.0f, 1.0f, &b0d, &a1);
    EXPECT_EQ(0.75, b0d);
    EXPECT_EQ(-0.5f, a1);
}

// A kernel table stores 256 phases between two samples, each phase as one group of weights. Phase
// j of an n-tap kernel starts at index j * n.
TEST_F(StaticTables, InterpolationKernels) {
    EXPECT_EQ(0.5f, CSynthTables::LinearTable[128]);
    EXPECT_EQ(0.75f, CSynthTables::LinearTable2[128]);
    EXPECT_EQ(0.25f, CSynthTables::LinearTable2[129]);
    EXPECT_EQ(1.0f, CSynthTables::SincTable2[0]);
    EXPECT_NEAR(0.0f, CSynthTables::SincTable2[1], 1e-7f);
    EXPECT_FLOAT_EQ(0.5f, CSynthTables::SincTable2[2 * 128]);
    EXPECT_FLOAT_EQ(0.5f, CSynthTables::SincTable2[2 * 128 + 1]);
    // Phase 0 is the centre tap alone (the sinc's zeros elsewhere).
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(k == 3 ? 1.0f : 0.0f, CSynthTables::SincTable8[k], 1e-6f) << k;
    }
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(k == 7 ? 1.0f : 0.0f, CSynthTables::SincTable16[k], 1e-6f) << k;
    }
    // Every phase's weights add up to about 1, and half a sample is symmetric.
    for (int j = 0; j < 256; j += 17) {
        // The step of 17 samples 16 phases, including 0 and 255. A sinc cut to 16 taps does not
        // sum to exactly 1, hence the wide tolerance.
        float sum = 0.0f;
        for (int k = 0; k < 16; ++k) {
            sum += CSynthTables::SincTable16[j * 16 + k];
        }
        EXPECT_NEAR(1.0f, sum, 0.01f) << j;
    }
    for (int k = 0; k < 8; ++k) {
        // At phase 128 the position is midway between taps 3 and 4, so tap k and tap 7 - k are
        // equally far away.
        EXPECT_FLOAT_EQ(CSynthTables::SincTable8[128 * 8 + k], CSynthTables::SincTable8[128 * 8 + 7 - k]);
    }
}

TEST_F(StaticTables, LfoAndVocoderTables) {
    EXPECT_FLOAT_EQ(0.1f, CSynthTables::LFOFrequencyTable[0]);
    EXPECT_NEAR(10.0f, CSynthTables::LFOFrequencyTable[127], 1e-5f);
    const float* t2 = CSynthTables::LFOFrequencyTable2;
    EXPECT_FLOAT_EQ(0.01f, t2[0]);
    EXPECT_NEAR(100.0f, t2[254], 1e-3f);
    // This table keeps its slopes from index 256 on, and its last value is entry 254, whose slope
    // is zero.
    EXPECT_FLOAT_EQ((t2[254] - t2[253]) / 128.0f, t2[256 + 253]);
    EXPECT_EQ(0.0f, t2[256 + 254]);

    const float* d = CSynthTables::LFODetuneTable;
    EXPECT_EQ(0.25f, d[0]);
    EXPECT_NEAR(1.0f, d[64], 1e-6f);
    EXPECT_NEAR(4.0f, d[127], 1e-5f);
    // Slopes are kept here for the upper half only: d[128] belongs to entry 64 and d[128 + 62] to
    // entry 126. Entry 127 has no successor, so d[128 + 63] is zero.
    EXPECT_FLOAT_EQ((d[65] - d[64]) / 128.0f, d[128]);
    EXPECT_FLOAT_EQ((d[127] - d[126]) / 128.0f, d[128 + 62]);
    EXPECT_EQ(0.0f, d[128 + 63]);
    EXPECT_EQ(0.0f, d[255]);

    const float* v = CSynthTables::VocoderFreqMultiplierTable;
    EXPECT_FLOAT_EQ(std::pow(2.0f, 0.25f), v[0]);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), v[64]);
    EXPECT_EQ(2.0f, v[127]);
    // Slopes stay in exponent units.
    EXPECT_FLOAT_EQ(1.0f / 126 / 128, v[128]);
    EXPECT_EQ(0.0f, v[128 + 63]);
    EXPECT_EQ(1.0f, CSynthTables::VocoderInitialFrequencyTable[64]);
    EXPECT_EQ(0.5f, CSynthTables::VocoderInitialFrequencyTable[0]);
}

// Point k keeps its own value at 2k and the value of point k + 1 at 2k + 1, so one pair holds both
// ends of a segment. The 2049 points cover inputs from -4 to 4, with 0 at point 1024.
TEST_F(StaticTables, WaveShapersStoreScaledPairs) {
    const float* tables[] = {CSynthTables::TanHTable, CSynthTables::TanHTableAsym, CSynthTables::TanHTableAsym2};
    // Factor on the input below zero for each of the three tables; the positive side is the same
    // in all.
    const double negative[] = {1.0, 1.18, 1.1};
    for (int t = 0; t < 3; ++t) {
        const float* table = tables[t];
        for (int k = 0; k < 2048; ++k) {
            ASSERT_EQ(table[2 * k + 1], table[2 * k + 2]) << k;
        }
        // The last point has no successor, so its pair repeats its own value.
        EXPECT_EQ(table[2 * 2048], table[2 * 2048 + 1]);
        EXPECT_EQ(0.0f, table[2 * 1024]);  // tanh(0)
        EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(4.0) / 4096), table[2 * 2048]);
        EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(-4.0 * negative[t]) / 4096), table[0]);
        // The 2049 pairs end at index 4097; the rest up to 4111 is zero padding.
        for (int k = 4098; k < 4112; ++k) {
            EXPECT_EQ(0.0f, table[k]);
        }
    }
}

// Warp curves and windows have 2049 points, so index 2048 is a true end point. A warp curve maps
// the phase onto 0 to 65536 and keeps both the ends and the middle in place.
TEST_F(StaticTables, PhaseWarpAndSyncCurves) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(0.0f, CSynthTables::phaseWarpTables[c][0]);
        EXPECT_EQ(65536.0f, CSynthTables::phaseWarpTables[c][2048]);
        EXPECT_NEAR(32768.0f, CSynthTables::phaseWarpTables[c][1024], 0.01f);
    }
    const auto& w = CSynthTables::syncWindows;
    for (int h = 0; h < 2048; ++h) {
        ASSERT_EQ(1.0f, w[0][h]);
    }
    EXPECT_EQ(0.0f, w[0][2048]);
    EXPECT_EQ(0.0f, w[1][0]);
    EXPECT_EQ(1.0f, w[1][512]);
    // The mirror of h is 2047 - h and not 2048 - h, as in window 3, where 1023 and 1024 share the
    // peak. The zero at 2048 stands outside this symmetry.
    EXPECT_EQ(w[1][100], w[1][2047 - 100]);
    EXPECT_EQ(0.0f, w[1][2048]);
    EXPECT_FLOAT_EQ(0.5f, w[2][512]);
    EXPECT_EQ(0.0f, w[3][0]);
    EXPECT_EQ(1023.0f / 1024, w[3][1023]);
    EXPECT_EQ(1023.0f / 1024, w[3][1024]);
    EXPECT_EQ(0.0f, w[3][2048]);
    EXPECT_EQ(1.0f, w[4][0]);
    EXPECT_EQ(0.5f, w[4][1024]);
    EXPECT_EQ(0.0f, w[4][2048]);
}

TEST_F(StaticTables, SecondInitialisationChangesNothing) {
    const float before = CSynthTables::VolumeTable[100];
    // The marker value shows whether the second call fills the tables again: it would be
    // overwritten if it did.
    CSynthTables::VolumeTable[100] = 123.0f;
    CSynthTables::InitializeStaticTables();
    // A failed EXPECT lets the test run on, so the line below still restores the entry for the
    // other tests.
    EXPECT_EQ(123.0f, CSynthTables::VolumeTable[100]);
    CSynthTables::VolumeTable[100] = before;
}

}  // namespace
