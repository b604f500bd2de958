// The sample-rate dependent tables: spot values, the filter settings they follow, and rebuilds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "EngineTestFixture.h"
#include "engine/CMidiSynthEngine.h"

namespace {

using E = CMidiSynthEngine;

// This is pi rounded to float and kept in a double. The tables are compared with values worked out
// from it.
constexpr double kPiF = 3.1415927410125732;
// The lowest frequency, about 3.08 Hz. The ratio 6501.99 is 2^(9728 / 768), so the tables of 9728
// entries have about 768 entries to the octave and end at 20 kHz.
constexpr double kF0 = 20000.0 / 6501.994708861743;
// About 12.3 Hz, four times kF0. The 8192-step filter index therefore starts 2 octaves, or 1536
// entries, into the longer tables.
constexpr double kFmin = 20000.0 / 1625.4986772154357;

// Builds both groups of tables. The default resonance range and keyfollow offset equal those the
// engine loads when its settings file names none.
void BuildAt(int rate, float qmin = 0.5f, float qmax = 200.0f, int offset = 32) {
    E::CalculateEnvelopeDurations(rate, 1.0f, 11000.0f);
    E::CalculateFilterTables(rate, 20000.0f, qmin, qmax, offset);
}

// The tables are static and outlive a test, so SetUp returns them to 44.1 kHz and the default
// settings after a test that built others.
class RateTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMidiSynthEngine::InitializeStaticTables(); }
    void SetUp() override { BuildAt(44100); }
};

TEST_F(RateTables, EnvelopeDurationsAt44100) {
    // 11000 ms at 44.1 kHz are 485100 samples, rounded up to the next multiple of 128: 3790 * 128
    // = 485120. The shortest duration, 44.1 samples, becomes 128 in the same way.
    EXPECT_EQ(485120.0f, E::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f));
    const float* d = E::EnvelopeDurationTable;
    EXPECT_EQ(128.0f, d[0]);
    EXPECT_EQ(485120.0f, d[127]);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(0.0f, std::fmod(d[i], 128.0f)) << i;
    }
    // Slopes and decay factors come from the durations before they are rounded to 128.
    const double b = std::pow(11000.0, 1.0 / 127.0);
    // The second half of the table holds the slope to the next entry, divided by 128. With the
    // rounded durations the first slope would be 0, as 44.1 and its successor of about 47.5 both
    // round to 128.
    EXPECT_NEAR((44.1 * b - 44.1) / 128.0, d[128], 1e-7);
    // The last entry has no successor, so its slope is 0.
    EXPECT_EQ(0.0f, d[255]);
    // 6.9077 is ln 1000: multiplying by this coefficient once per sample brings a level down to a
    // thousandth after 44.1 samples.
    EXPECT_FLOAT_EQ(static_cast<float>(std::exp(-6.907755278982137 / 44.1)), E::VocoderEnvCoefs[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(std::exp(-6.907755278982137 / 485100.0)), E::VocoderEnvCoefs[127]);

    const int32_t* delay = E::DelayTable;
    // The delays fit even steps from 1 ms to 100 ms with the fraction dropped: 44.1 gives 44, 44.1
    // + 34.4 = 78.5 gives 78, and the last is 4410.
    EXPECT_EQ(44, delay[0]);
    EXPECT_EQ(78, delay[1]);
    EXPECT_EQ(4410, delay[127]);
    for (int j = 0; j < 128; ++j) {
        ASSERT_EQ((j < 127 ? (delay[j + 1] - delay[j]) / 128 : 0), delay[128 + j]) << j;
    }
}

TEST_F(RateTables, DelaySlopesTruncateTowardsZero) {
    // At 44.1 kHz neighbouring delays differ by about 34 samples, and 34 / 128 is 0 in integers.
    // This high rate makes the first difference 779, so the slope is 6 and the division can be
    // seen.
    BuildAt(1000000);
    const int32_t* delay = E::DelayTable;
    EXPECT_EQ(1000, delay[0]);
    EXPECT_EQ(100000, delay[127]);
    EXPECT_EQ((delay[1] - delay[0]) / 128, delay[128]);
    EXPECT_GT(delay[128], 0);
}

TEST_F(RateTables, FilterValueTables) {
    EXPECT_EQ(1.0f, E::FilterFrequencyTable[0]);
    EXPECT_FLOAT_EQ(8191.0f, E::FilterFrequencyTable[127]);
    EXPECT_EQ(0.5f, E::FilterQTable[0]);
    EXPECT_FLOAT_EQ(200.0f, E::FilterQTable[127]);
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), E::FilterQ2Table[0]);
    EXPECT_FLOAT_EQ(std::sqrt(E::FilterQTable[90]), E::FilterQ2Table[90]);
    EXPECT_EQ(5.0f, E::Moog4ResoTable[127]);
    EXPECT_FLOAT_EQ(1.0f / 6.0f, E::FilterQGainTable[127]);
    EXPECT_EQ(1.0f, E::FilterQGainTable[0]);
    EXPECT_FLOAT_EQ(0.5f, E::RaisedCosineTable[64]);
    EXPECT_EQ(0.0f, E::CombFeedbackTable[0]);
    EXPECT_EQ(1.0f, E::CombGainTablePositive[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(1.0 + 0.996999979019165 * (1.0 - 0.001))),
                    E::CombGainTableNegative[127]);
    // Index 1537 is 1536 plus the first FilterFrequencyTable value, 1, which gives about 12.3 Hz.
    // The last one, 1536 + 8191 = 9727, gives 20 kHz.
    EXPECT_FLOAT_EQ(static_cast<float>(kF0 * std::pow(6501.994708861743, 1537.0 / 9727.0)), E::FrequencyTable[0]);
    EXPECT_FLOAT_EQ(20000.0f, E::FrequencyTable[127]);
    EXPECT_FLOAT_EQ((E::FrequencyTable[1] - E::FrequencyTable[0]) / 128.0f, E::FrequencyTable[128]);
    EXPECT_EQ(0.0f, E::FrequencyTable[255]);
    EXPECT_FLOAT_EQ(0.9f / 1.1f, E::AllpassCoefficients[0]);
}

// The frequency a cutoff or equaliser text shows is the one the filter has: the equalisers'
// position on the tangent table, and the zero-delay filters' position on theirs (below the
// 16 kHz those stop at).
TEST_F(RateTables, DisplayedFrequenciesAreTheFiltersOwn) {
    const double rate = 44100.0;
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const double shown = E::FrequencyTable[i];
        const int pitch = static_cast<int>(E::FilterFrequencyTable[i]);
        // The table holds tan(pi * f / rate), so the arc tangent times rate / pi gives back the
        // frequency.
        const double equaliser = std::atan(E::TangentTable[1536 + pitch]) * rate / M_PI;
        EXPECT_NEAR(shown / equaliser, 1.0, 0.001);
        // The index starts at 3072, two octaves of 1536 entries above kF0. For i = 127 it is 3072
        // + 16380 = 19452, just inside the 19456 entries.
        const int zdf = 3072 + static_cast<int>(i / 127.0 * 8190.0 * 2.0);  // the cutoff index >> 8
        const double cutoff = std::atan(E::ZDFTangentTable[zdf]) * rate / M_PI;
        // Above the 16 kHz stop the table is flat while the shown frequency still rises, so the
        // comparison ends a little below it.
        if (cutoff < 15900.0) {
            EXPECT_NEAR(shown / cutoff, 1.0, 0.003);
        }
    }
}

TEST_F(RateTables, ZeroDelayTangentsStopAt16kHz) {
    const float* tables[] = {E::ZDFTangentTable, E::ZDFTangentTable2, E::ZDFTangentTableG2, E::ZDFTangentTableG3,
                             E::ZDFTangentTableG4};
    for (const float* t : tables) {
        // Two equal entries at the end show the flat top; the different first entry rules out a
        // table that is constant throughout.
        EXPECT_EQ(t[19455], t[19454]);
        EXPECT_NE(t[0], t[19455]);
    }
    const double u = std::tan(kPiF * static_cast<float>(kF0) / 44100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(u), E::ZDFTangentTable[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 / (1.0 + u)), E::ZDFTangentTable2[0]);
    const double u16 = std::tan(kPiF * 16000.0 / 44100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(u16), E::ZDFTangentTable[19455]);
    // One octave is 1536 entries.
    EXPECT_NEAR(2.0 * kF0, std::atan(E::ZDFTangentTable[1536]) * 44100.0 / kPiF, 1e-4);
}

TEST_F(RateTables, ResonanceScalingFallsAboveTheKnee) {
    const float* z = E::ZDFResonanceScalingTable;
    for (int i = 0; i < 384; ++i) {
        ASSERT_EQ(1.0f, z[i]);
    }
    // K is the first entry past the knee at 24 kHz. At 44.1 kHz, log2(24000 / 44100) is -0.878, so
    // K = 19456 - 1348.2, cut to 18107. The table itself has 384 leading ones, hence the 384 added
    // to each index.
    const int K = static_cast<int>(1536.0 * std::log(24000.0 / 44100.0) / 0.6931471824645996 + 19456.0);
    EXPECT_EQ(1.0f, z[384 + K - 1]);
    EXPECT_FLOAT_EQ(static_cast<float>(std::pow(10.0, -1.0 / 128.0 / 20.0)), z[384 + K]);
    // The gain falls by 1/128 dB per entry, so the last entry is 1733 steps down, about 13.5 dB.
    EXPECT_FLOAT_EQ(static_cast<float>(std::pow(10.0, -(19839 - K + 1) / 128.0 / 20.0)), z[384 + 19839]);

    const float* r = E::ResonanceScalingTable;
    // The same knee on a table with 768 entries to the octave: 8192 - 674.1, cut to 7517.
    const int K2 = static_cast<int>(768.0 * std::log(24000.0 / 44100.0) / 0.6931471824645996 + 8192.0);
    EXPECT_EQ(0.0f, r[0]);
    EXPECT_EQ(0.0f, r[K2 - 1]);
    // This table stores the gain minus 1, so 0 means no change. The exponent -1/2560 is 1/128 dB
    // divided by 20.
    EXPECT_FLOAT_EQ(static_cast<float>(std::pow(10.0, -1.0 / 2560.0) - 1.0), r[K2]);
    for (int b = 0; b < 8193; ++b) {
        ASSERT_EQ(1.0f, E::ResonanceScalingTableOne[b]);
    }

    // At 96 kHz the fall reaches its floor just below -6 dB and stays there.
    BuildAt(96000);
    r = E::ResonanceScalingTable;
    // At 96 kHz the knee lies two octaves down, at 8192 - 1536 = 6656. Falling 6 dB takes 6 * 128
    // = 768 entries, to about 7424, so entries 8000 and 8192 are both on the floor.
    const float floor = static_cast<float>(std::pow(10.0, (-6.0 - 1.0 / 128.0) / 20.0) - 1.0);
    EXPECT_FLOAT_EQ(floor, r[8192]);
    EXPECT_EQ(r[8192], r[8000]);
    // Well below 24 kHz the knees lie beyond the tables.
    BuildAt(16000);
    EXPECT_EQ(0.0f, E::ResonanceScalingTable[8192]);
    EXPECT_EQ(1.0f, E::ZDFResonanceScalingTable[384 + 19839]);
}

TEST_F(RateTables, DiodeAndLadderScalings) {
    struct Case {
        const float* table;
        float scale;
        float offset;
    };
    const Case cases[] = {{E::ResonanceScalingTableTT303_Ladder, 0.55f, 0.25f},
                          {E::ResonanceScalingTableTT303_DiodeLadder, 0.69f, 0.3f},
                          {E::ResonanceScalingTableTT303_SVF, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        // The cubic at 0 leaves just its constant term, and the scaled result is near 0, so the
        // table starts slightly above its offset.
        const float s0 = 0.2f * 1.1182295f - 0.22f;
        EXPECT_FLOAT_EQ(s0 * c.scale / 0.51f + c.offset, c.table[0]);
        // Entry 8192 corresponds to x = 128, or 64 entries per unit. There the scaled cubic is
        // about 0.99, so the table ends just below offset + scale, for example near 0.8 for 0.55
        // and 0.25.
        const float x = 128.0f;
        const float p = -1.83475e-6f * x * x * x + 3.54185e-4f * x * x + 0.00430286f * x + 1.1182295f;
        EXPECT_FLOAT_EQ((0.2f * p - 0.22f) * c.scale / 0.51f + c.offset, c.table[8192]);
    }
}

TEST_F(RateTables, CombAndTangentTables) {
    // The first tangent entry is taken at 6 Hz, not at kF0, which is about 3.08 Hz.
    const double e = std::tan(6.0 * 3.14159265358979323846 / 44100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 / (8.0 * kF0)), E::CombFrequencyTable[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(e), E::TangentTable[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(e * e), E::TangentTable2[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 / (e + 1.0)), E::TangentTable3[0]);
    EXPECT_FLOAT_EQ(1.0f / 20000.0f, E::CombFrequencyTable[9728]);
    EXPECT_FLOAT_EQ(static_cast<float>(std::tan(20000.0 * kPiF / 44100.0)), E::TangentTable[9727]);
}

TEST_F(RateTables, MeasuredFilterCoefficients) {
    // The coefficient pairs of a one-pole: a1 = 1 - 2 b0 and the high-pass b0 = 1 - b0.
    for (int w = 0; w < 9728; w += 97) {
        ASSERT_NEAR(1.0f - 2.0f * E::MoogNewB0Coefficient[w], E::MoogNewA1Coefficient[w], 1e-6f) << w;
        ASSERT_NEAR(1.0f - E::MoogNewB0Coefficient[w], E::MoogNewB0HPCoefficient[w], 1e-6f) << w;
        ASSERT_NEAR(1.0f - 2.0f * E::Moog4B0Coefficient[w], E::Moog4A1Coefficient[w], 1e-6f) << w;
    }
    const double c = std::tan(2.945f * kPiF / 44100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(c / (1.0 + c)), E::Moog4B0Coefficient[0]);
    // The last six measured frequencies are 20000 Hz, so the last five intervals are flat.
    const double top = std::tan(20000.0 * kPiF / 44100.0);
    // There are 152 intervals of 64 entries. The last five start at interval 147, entry 9408, and
    // the check after the loop shows that the entry before it is still lower.
    for (int i = 64 * 147; i < 9728; ++i) {
        ASSERT_FLOAT_EQ(static_cast<float>(top / (1.0 + top)), E::Moog4B0Coefficient[i]) << i;
    }
    EXPECT_LT(E::Moog4B0Coefficient[64 * 147 - 1], E::Moog4B0Coefficient[64 * 147]);
    for (int w = 1; w < 9728; ++w) {
        ASSERT_LE(E::MoogNewB0Coefficient[w - 1], E::MoogNewB0Coefficient[w]) << w;
    }
    // The lowest entry reads the measured cutoff at f0, between whole hertz 3 and 4.
    const double frac = static_cast<double>(static_cast<int64_t>(kF0 * 65536.0) & 0xFFFF) / 65536.0;
    const double cutoff = E::moogNewCutoffTable[3] + (E::moogNewCutoffTable[4] - E::moogNewCutoffTable[3]) * frac;
    const double bb = std::tan(cutoff * kPiF / 44100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(bb / (1.0 + bb)), E::MoogNewB0Coefficient[0]);

    // Both families are worked out for 44.1 kHz whatever the engine rate.
    const float moog4 = E::Moog4B0Coefficient[5000];
    const float moogNew = E::MoogNewB0Coefficient[5000];
    // Only the rate changes, so equal values after this rebuild show that the coefficients do not
    // depend on it.
    BuildAt(48000);
    EXPECT_EQ(moog4, E::Moog4B0Coefficient[5000]);
    EXPECT_EQ(moogNew, E::MoogNewB0Coefficient[5000]);
}

TEST_F(RateTables, ResonanceGainArraysResampleTheMeasuredCurves) {
    for (int i = 0; i < 9728; ++i) {
        ASSERT_EQ(1.0f, E::MoogNewResoTables[0][i]);
    }
    const float* measured[] = {E::moogNewResoTable0, E::moogNewResoTable1, E::moogNewResoTable2,
                               E::moogNewResoTable3, E::moogNewResoTable4, E::moogNewResoTable5,
                               E::moogNewResoTable6, E::moogNewResoTable7, E::moogNewResoTable8};
    for (int g = 0; g < 12; ++g) {
        // Nine measured curves fill twelve gain arrays: arrays 8 to 11 share the last curve.
        const float* p = measured[g < 8 ? g : 8];
        for (int h = 0; h < 152; h += 13) {
            // Measured points sit 64 entries apart and must come through exactly; entry 32 between
            // two of them is their mean. The largest h is 143, so p[h + 1] stays within the curve.
            ASSERT_EQ(p[h], E::MoogNewResoTables[g][64 * h]) << g << " " << h;
            ASSERT_FLOAT_EQ(p[h] + (p[h + 1] - p[h]) * 0.5f, E::MoogNewResoTables[g][64 * h + 32]) << g << " " << h;
        }
    }
    for (int i = 0; i < 9728; i += 31) {
        ASSERT_EQ(E::MoogNewResoTables[8][i], E::MoogNewResoTables[11][i]);
    }
}

TEST_F(RateTables, NoteFilterIndexFollowsTheKeyfollowOffset) {
    const int32_t* table = E::NoteFilterTableIndex;
    // The last filter index whose frequency lies within 1.5 cents below and 0.5 cent above 440 Hz.
    int expected = -1;
    // Neighbouring indexes lie about 1.56 cents apart (12800 cents over 8191 steps), so the window
    // of 2 cents holds at least one of them. The loop has no break because the last match counts.
    for (int b = 0; b <= 8192; ++b) {
        const double cents = 1200.0 * std::log2(kFmin * std::pow(1625.4986772154357, b / 8191.0) / 440.0);
        if (cents > -1.5 && cents < 0.5) {
            expected = b;
        }
    }
    ASSERT_GE(expected, 0);
    // The default offset of 32 lowers the index by 2048, or 64 per unit.
    EXPECT_EQ(expected - 2048, table[69]);
    // Note 7 is about 12.25 Hz, just below kFmin, and note 136 is about 21.1 kHz, above the 20 kHz
    // top. Notes outside the filter's range get index 0.
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(0, table[n]) << n;
    }
    for (int n = 136; n < 256; ++n) {
        EXPECT_EQ(0, table[n]) << n;
    }
    const int note69 = table[69];
    // Without the offset the indexes are positive from note 8 on, so they can be tested for a
    // strict rise over the playable range.
    BuildAt(44100, 0.5f, 200.0f, 0);
    EXPECT_EQ(note69 + 2048, E::NoteFilterTableIndex[69]);
    for (int n = 8; n < 136; ++n) {
        EXPECT_GT(E::NoteFilterTableIndex[n], 0) << n;
        if (n > 8) {
            EXPECT_GT(E::NoteFilterTableIndex[n], E::NoteFilterTableIndex[n - 1]) << n;
        }
    }
}

TEST_F(RateTables, ResonanceRangeOutsideTheCurveFallsBackToTheDefault) {
    BuildAt(44100, 0.0f, 200.0f);
    EXPECT_EQ(0.5f, E::FilterQTable[0]);
    EXPECT_FLOAT_EQ(200.0f, E::FilterQTable[127]);
    BuildAt(44100, 1.0f, NAN);
    // A minimum of 1.0 is usable by itself, yet it gives way to 0.5 here: one bad bound sends the
    // pair back to the defaults.
    EXPECT_EQ(0.5f, E::FilterQTable[0]);
}

TEST_F(RateTables, RebuildPublishesANewSetAndKeepsTheOld) {
    // Plain pointers into the current set are kept across the rebuilds, as a sounding channel
    // would do. A change that freed or overwrote old sets would break the reads further down.
    const int32_t* delay44 = E::DelayTable;
    const float* zdf44 = E::ZDFTangentTable;
    const float zdfValue = zdf44[10000];
    BuildAt(48000);
    const int32_t* delay48 = E::DelayTable;
    EXPECT_NE(delay44, delay48);
    EXPECT_EQ(48, delay48[0]);
    EXPECT_NE(zdf44, E::ZDFTangentTable.Get());
    // A channel that still points into the previous set reads it unchanged.
    EXPECT_EQ(44, delay44[0]);
    EXPECT_EQ(zdfValue, zdf44[10000]);
    // The same rate and settings again reuse their set.
    BuildAt(44100);
    // Equal pointers, not just equal values, show that going back to an earlier rate reuses its
    // set instead of building another.
    EXPECT_EQ(delay44, E::DelayTable.Get());
    EXPECT_EQ(zdf44, E::ZDFTangentTable.Get());
    // Different settings at the same rate are a set of their own.
    BuildAt(44100, 1.0f, 200.0f);
    EXPECT_NE(zdf44, E::ZDFTangentTable.Get());
    EXPECT_EQ(1.0f, E::FilterQTable[0]);
}

TEST_F(RateTables, ReadersNeverSeeAHalfBuiltTable) {
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const float* d = E::EnvelopeDurationTable;
            const int32_t* delay = E::DelayTable;
            const float last = d[127];
            // The two tables may come from different builds, so 44.1 and 48 kHz values are
            // accepted for each by itself. 11000 ms at 48 kHz are 528000 samples, already a
            // multiple of 128.
            if (!((d[0] == 128.0f && (last == 485120.0f || last == 528000.0f)) && (delay[0] == 44 || delay[0] == 48))) {
                inconsistent.fetch_add(1);
            }
            const float* q = E::FilterQTable;
            if (!(q[0] == 0.5f || q[0] == 0.75f)) {
                inconsistent.fetch_add(1);
            }
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 40; ++i) {
        // The two conditions have different periods, so the loop goes through all four pairs of
        // rate and lowest resonance.
        BuildAt(i % 2 == 0 ? 48000 : 44100, i % 4 < 2 ? 0.75f : 0.5f);
    }
    // The reader may start late or run slowly; waiting for 100 passes keeps the test from
    // succeeding with hardly a check made.
    while (reads.load() < 100) {
        std::this_thread::yield();
    }
    // The flag must be set before join, because the reader loops until it sees it.
    stop.store(true);
    reader.join();
    EXPECT_EQ(0, inconsistent.load());
}

class EngineRateTables : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() { CMidiSynthEngine::InitializeStaticTables(); }
};

TEST_F(EngineRateTables, UseTheEngineRateAndFilterSettings) {
    // These values differ from the defaults, so the tables below can match only if the engine
    // passes its loaded settings on.
    LoadWith("Min Filter Resonance=1.0\r\nMax Filter Resonance=50.0\r\nFilter Keyfollow Offset=0\r\n");
    EXPECT_EQ(485120.0f, Engine().CalculateEnvelopeDurations());
    Engine().CalculateFilterTables();
    EXPECT_EQ(1.0f, E::FilterQTable[0]);
    EXPECT_EQ(1.0f, E::FilterQ2Table[0]);
    EXPECT_FLOAT_EQ(50.0f, E::FilterQTable[127]);
    const int32_t offsetZero = E::NoteFilterTableIndex[69];

    // Settings are loaded once per settings object, so the defaults need a new engine. The index
    // above was copied as a number because the next build publishes another table.
    RebuildEngine();
    LoadWith("");
    Engine().CalculateFilterTables();
    EXPECT_EQ(0.5f, E::FilterQTable[0]);
    EXPECT_FLOAT_EQ(200.0f, E::FilterQTable[127]);
    // With no setting the offset is 32 again, and 32 * 64 = 2048.
    EXPECT_EQ(offsetZero - 2048, E::NoteFilterTableIndex[69]);
}

}  // namespace
