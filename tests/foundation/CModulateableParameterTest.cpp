// The modulatable parameter: getters over the value scale, modulation entries and curves, the automation ramp and list edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "dsp/core/CSynthTables.h"
#include "foundation/CModulateableParameter.h"

namespace {

// Type field of an entry. An additive entry adds source times depth to the value, while a scaling
// entry multiplies the value by a factor that depends on the source. The getter hands the same 128
// or 0 back.
constexpr int16_t kAdditive = 128;
constexpr int16_t kScaling = 0;
// The curve number sits above the low ten bits, so 8 << 10 selects curve 8, which leaves the
// source unshaped. The list stores the number shifted back down, as m_nCurve 8.
constexpr int16_t kLinear = 8 << 10;
// A field of 0 decodes to source index -1, meaning no source. As a via, it leaves the main source
// unscaled.
constexpr int16_t kNoVia = 0;

// Matrix-row form of a source index.
int16_t Source(int index) { return static_cast<int16_t>((index + 1) * 128); }

int16_t Curve(int curve) { return static_cast<int16_t>(curve << 10); }

class ModulateableParameter : public ::testing::Test {
protected:
    // The volume and curve tables are static and shared by the suite, so they are filled once
    // before the first test reads them.
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }

    // The arrays have no initialisers, so each test needs this before its first read. Every
    // pointer refers to the slot of the same number, so a test moves a source by writing m_values,
    // without touching the parameter.
    void SetUp() override {
        for (int i = 0; i < 25; ++i) {
            m_values[i] = 0.0f;
            m_sources[i] = &m_values[i];
        }
    }

    float m_values[25];
    float* m_sources[25];
    CModulateableParameter m_param;
};

// The list has no array until the first insert, so the pointer is null and the capacity is 0. A
// search that finds nothing gives -1.
TEST_F(ModulateableParameter, StartsEmpty) {
    EXPECT_EQ(0, m_param.m_nValue);
    EXPECT_EQ(-1, m_param.m_nAutomationIndex);
    EXPECT_EQ(0, m_param.GetNumberOfModulations());
    EXPECT_EQ(0, m_param.GetModulationCapacity());
    EXPECT_EQ(nullptr, m_param.m_pModulations.load());
    EXPECT_EQ(-1, m_param.GetModutionSourceIndex(1));
}

TEST_F(ModulateableParameter, GettersAtTheScaleEdgesWithoutModulation) {
    struct Case {
        int32_t value;
        float normalised;
        float bipolar;
    };
    // The expected values use the reciprocal product because EXPECT_EQ compares floats exactly,
    // and a plain division could round differently. The bipolar scale has its centre at 8192 and
    // still reaches exactly 1 at 16256, where 16256 / 16384 would give only about 0.992.
    const Case cases[] = {
        {0, 0.0f, 0.0f},
        {64, 64 * (1.0f / 16256.0f), 0.5f - 8128.0f / 16384.0f},
        {8192, 8192 * (1.0f / 16256.0f), 0.5f},
        {16256, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        m_param.m_nValue = c.value;
        EXPECT_EQ(c.normalised, m_param.GetValue(m_sources)) << c.value;
        EXPECT_EQ(c.normalised, m_param.GetValueClipped(m_sources)) << c.value;
        EXPECT_EQ(c.bipolar, m_param.GetBipolarValue(m_sources)) << c.value;
        EXPECT_EQ(c.value, m_param.GetIntValue(m_sources)) << c.value;
        EXPECT_EQ(c.value, m_param.GetIntValueClipped(m_sources)) << c.value;
        const float* table = CSynthTables::VolumeTableLinear;
        // The table holds 128 start points followed by 128 slopes. The upper bits of the value
        // pick the segment and the low seven bits run along it: 64 gives segment 0 plus 64 slope
        // steps, and 16256 gives segment 127 with no remainder.
        EXPECT_EQ(table[c.value >> 7] + static_cast<float>(c.value & 127) * table[128 + (c.value >> 7)],
                  m_param.GetValue(m_sources, table));
    }
    EXPECT_EQ(1.0f, m_param.GetValue(m_sources, CSynthTables::VolumeTableLinear));
}

TEST_F(ModulateableParameter, FullAdditiveAmountMovesByMoreThanFullScale) {
    // Additive depth is (amount - 8192) / 8192, so 16384 is +1, 8192 is 0 and 0 is -1. In the
    // integer getters a depth of 1 moves the value by 16384, which is 128 more than the top of the
    // scale at 16256.
    m_param.InsertModulation(0, 16384, Source(3), kNoVia, kLinear, kAdditive);
    m_values[3] = 1.0f;
    EXPECT_EQ(1.0f, m_param.GetValue(m_sources));
    EXPECT_EQ(1.0f, m_param.GetValueClipped(m_sources));
    EXPECT_EQ(16384, m_param.GetIntValue(m_sources));
    EXPECT_EQ(16256, m_param.GetIntValueClipped(m_sources));
    EXPECT_EQ(CSynthTables::VolumeTableLinear[127], m_param.GetValue(m_sources, CSynthTables::VolumeTableLinear));

    // Amount 0 is a full negative swing.
    m_param.UpdateModulation(0, 0, Source(3), kNoVia, kLinear, kAdditive);
    m_param.m_nValue = 8128;
    EXPECT_EQ(0.0f, m_param.GetValue(m_sources));
    // The unclipped integer getter may leave the scale: this gives -8256. The float and table
    // getters clamp, as the clipped integer getter does.
    EXPECT_EQ(8128 - 16384, m_param.GetIntValue(m_sources));
    EXPECT_EQ(0, m_param.GetIntValueClipped(m_sources));
    EXPECT_EQ(CSynthTables::VolumeTableLinear[0], m_param.GetValue(m_sources, CSynthTables::VolumeTableLinear));
}

TEST_F(ModulateableParameter, ScalingEntries) {
    m_param.m_nValue = 12000;
    // Scaling depth is amount / 16256, without the additive offset. At full depth the source
    // itself is the factor: 0 silences the value and 1 leaves it unchanged.
    m_param.InsertModulation(0, 16256, Source(0), kNoVia, kLinear, kScaling);
    m_values[0] = 0.0f;
    EXPECT_EQ(0.0f, m_param.GetValue(m_sources));
    EXPECT_EQ(0, m_param.GetIntValue(m_sources));
    m_values[0] = 1.0f;
    EXPECT_FLOAT_EQ(12000.0f / 16256.0f, m_param.GetValue(m_sources));
    EXPECT_EQ(12000, m_param.GetIntValue(m_sources));
    // Half depth at source 0 halves the value.
    m_param.UpdateModulation(0, 8128, Source(0), kNoVia, kLinear, kScaling);
    m_values[0] = 0.0f;
    EXPECT_EQ(6000, m_param.GetIntValue(m_sources));
}

TEST_F(ModulateableParameter, ViaScalesTheSourceAndEmptySourcesAreSkipped) {
    m_param.m_nValue = 0;
    m_param.InsertModulation(0, 16384, Source(1), Source(2), kLinear, kAdditive);
    m_param.InsertModulation(1, 16384, 0, kNoVia, kLinear, kAdditive);  // source -1: skipped
    m_values[1] = 0.5f;
    m_values[2] = 0.5f;
    // The via multiplies the source: 0.5 * 0.5 * depth 1 = 0.25, or 4096 on the integer side. The
    // second entry has full depth too, but adds nothing because it has no source.
    EXPECT_EQ(0.25f, m_param.GetValue(m_sources));
    EXPECT_EQ(4096, m_param.GetIntValue(m_sources));
    m_values[2] = 0.0f;
    EXPECT_EQ(0.0f, m_param.GetValue(m_sources));
}

TEST_F(ModulateableParameter, AKeptValueFollowsEveryInputOfItsRouting) {
    // A reader that keeps its last value must get the plain getter's bits after any change of
    // the unmodulated value, the source, the via, the entry or the list's length.
    CModulateableParameter::CKeptValue kept;
    // Each call reads the parameter once afresh and once through the same kept object, so whatever
    // it stored in the previous step is still there. Comparing bits also tells -0 from +0, which a
    // float comparison would treat as equal.
    auto same = [&](const char* what) {
        const float plain = m_param.GetValueClipped(m_sources);
        const float again = m_param.GetValueClipped(m_sources, kept);
        EXPECT_EQ(std::bit_cast<uint32_t>(plain), std::bit_cast<uint32_t>(again)) << what;
    };
    m_param.m_nValue = 6000;
    same("no routing");
    m_param.InsertModulation(0, 12000, Source(3), kNoVia, kLinear, kAdditive);
    m_values[3] = 0.25f;
    same("first read");
    same("nothing moved");
    m_values[3] = 0.5f;
    same("source");
    m_param.m_nValue = 9000;
    same("value");
    m_param.UpdateModulation(0, 4000, Source(3), kNoVia, kLinear, kAdditive);
    same("amount");
    m_param.UpdateModulation(0, 4000, Source(3), kNoVia, Curve(4), kAdditive);
    same("curve");
    m_param.UpdateModulation(0, 4000, Source(3), kNoVia, Curve(4), kScaling);
    same("type");
    m_param.UpdateModulation(0, 4000, Source(3), Source(5), Curve(4), kScaling);
    m_values[5] = 0.75f;
    same("via");
    m_values[5] = -0.5f;
    same("via value");
    m_param.UpdateModulation(0, 4000, Source(7), Source(5), Curve(4), kScaling);
    // Both sources now hold 0.5, so the switch from source 3 to source 7 must not disturb the
    // result.
    m_values[7] = m_values[3];
    same("another source of the same value");
    m_param.InsertModulation(1, 16000, Source(3), kNoVia, kLinear, kAdditive);
    same("two routings");
    // Slot 1 moves down to slot 0, so the single entry left differs in source, amount, curve and
    // type from the one read before the second insert.
    m_param.DeleteModulation(0);
    same("back to one");
    // The list still has one entry, but with no source it contributes nothing, and the result must
    // fall back to the unmodulated value.
    m_param.UpdateModulation(0, 16000, 0, kNoVia, kLinear, kAdditive);
    same("an empty source");
}

TEST_F(ModulateableParameter, CurvesShapeTheSourceOddSymmetrically) {
    const float* t = CSynthTables::EnvelopeCurves2[4];
    m_param.m_nValue = 8128;
    m_param.InsertModulation(0, 12288, Source(0), kNoVia, Curve(4), kAdditive);  // +0.5 depth
    // Reference interpolation for 0 <= s < 1. The input is scaled by 2^18, the bits above the low
    // eight index the table and the low eight are the fraction. For 0.3, k is 78643, which gives
    // index 307 and fraction 51/256.
    auto shaped = [t](float s) {
        const int k = static_cast<int>(s * 262144.0f);
        const float f = static_cast<float>(k & 255) / 256.0f;
        return t[k >> 8] + f * (t[(k >> 8) + 1] - t[k >> 8]);
    };
    const float a = 8128 * (1.0f / 16256.0f);
    for (float s : {0.25f, 0.3f, 0.77f}) {
        m_values[0] = s;
        EXPECT_FLOAT_EQ(a + 0.5f * shaped(s), m_param.GetValue(m_sources)) << s;
        // A negative source takes the curve of its magnitude and gets its sign back, so the shift
        // below the centre mirrors the shift above it.
        m_values[0] = -s;
        EXPECT_FLOAT_EQ(a - 0.5f * shaped(s), m_param.GetValue(m_sources)) << s;
    }
    EXPECT_GT(shaped(0.25f), 0.25f);  // the curve really bends the input
    // Magnitudes of 1 or more pass the curve unchanged.
    for (float s : {1.0f, -1.0f, 1.5f}) {
        m_values[0] = s;
        // With a at 0.5 the three inputs give 1, 0 and 1.25, and the last is clamped to 1.
        EXPECT_FLOAT_EQ(std::clamp(a + 0.5f * s, 0.0f, 1.0f), m_param.GetValue(m_sources)) << s;
    }
    // Curve 8 is linear.
    m_param.UpdateModulation(0, 12288, Source(0), kNoVia, kLinear, kAdditive);
    m_values[0] = 0.3f;
    EXPECT_FLOAT_EQ(a + 0.5f * 0.3f, m_param.GetValue(m_sources));
}

TEST_F(ModulateableParameter, ClampingVariants) {
    m_param.m_nValue = 16256;
    m_param.InsertModulation(0, 16384, Source(0), kNoVia, kLinear, kAdditive);
    m_values[0] = 0.2f;
    EXPECT_EQ(1.0f, m_param.GetValue(m_sources));
    EXPECT_EQ(1.0f, m_param.GetValueClipped(m_sources));
    EXPECT_EQ(1.0f, m_param.GetBipolarValue(m_sources));
    // The large negative source would bring the sum to about -2, so all three float getters must
    // stop at 0.
    m_values[0] = -3.0f;
    EXPECT_EQ(0.0f, m_param.GetValue(m_sources));
    EXPECT_EQ(0.0f, m_param.GetValueClipped(m_sources));
    EXPECT_EQ(0.0f, m_param.GetBipolarValue(m_sources));
    // The bipolar start value keeps its exact centre under modulation.
    m_param.m_nValue = 8192;
    m_values[0] = 0.25f;
    // 8192 counts as exactly 0.5 here, so 0.25 at depth 1 gives 0.75. On the 16256 scale the start
    // would be about 0.504 and the sum would miss 0.75.
    EXPECT_EQ(0.75f, m_param.GetBipolarValue(m_sources));
}

TEST_F(ModulateableParameter, AutomationRamp) {
    m_param.m_nValue = 1000;
    m_param.StartAutomation(100.0f);
    m_param.m_nAutomationIndex = 3;  // the channel lists the parameter
    // Looks ahead without advancing the ramp: start 1000 plus two steps of 100. The value itself
    // moves only in UpdateValue.
    EXPECT_EQ(1200, m_param.GetAutomatedValue(2));
    // The argument 4 is the ramp length in steps. Four calls add 100 each; the fifth finds the
    // ramp finished, holds 1400 and sets the automation index to -1.
    const int32_t expected[] = {1100, 1200, 1300, 1400, 1400};
    for (int call = 0; call < 5; ++call) {
        m_param.UpdateValue(4);
        EXPECT_EQ(expected[call], m_param.m_nValue) << call;
        EXPECT_EQ(call < 4 ? 3 : -1, m_param.m_nAutomationIndex) << call;
    }
    EXPECT_EQ(1400, m_param.GetAutomatedValue(2));

    struct Case {
        int32_t start;
        float increment;
        int32_t last;
    };
    // Both ramps overshoot: 16000 + 4 * 100 would be 16400 and 100 - 4 * 60 would be -140. The
    // look-ahead and the stepped value must both stop at the same end of the scale.
    for (const Case& c : {Case{16000, 100.0f, 16256}, Case{100, -60.0f, 0}}) {
        m_param.m_nValue = c.start;
        m_param.StartAutomation(c.increment);
        m_param.m_nAutomationIndex = 0;
        EXPECT_EQ(c.last, m_param.GetAutomatedValue(4));
        for (int call = 0; call < 4; ++call) {
            m_param.UpdateValue(4);
        }
        EXPECT_EQ(c.last, m_param.m_nValue);
    }

    m_param.m_nValue = 500;
    m_param.ResetaAutomation();
    EXPECT_EQ(-1, m_param.m_nAutomationIndex);
    // Reset takes the current value as the new ramp start and clears the increment, so a
    // look-ahead of any length returns 500.
    EXPECT_EQ(500, m_param.m_nRampStart);
    EXPECT_EQ(0, m_param.m_nRampStep);
    EXPECT_EQ(0.0f, m_param.m_fRampIncrement);
    EXPECT_EQ(500, m_param.GetAutomatedValue(7));
}

TEST_F(ModulateableParameter, ListGrowsByTwoAndKeepsItsEntries) {
    EXPECT_EQ(1, m_param.InsertModulation(0, 9000, Source(1), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(2, m_param.GetModulationCapacity());
    EXPECT_EQ(1, m_param.InsertModulation(1, 10000, Source(2), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(2, m_param.GetModulationCapacity());
    // Kept across the next insert on purpose. Growing copies the entries into a new array and
    // publishes that pointer, while the old array must stay allocated with its contents unchanged.
    const SModulation* before = m_param.m_pModulations.load();
    // A third entry at the front: the list grows to 4 and the first two move up.
    EXPECT_EQ(1, m_param.InsertModulation(0, 11000, Source(3), Source(4), Curve(2), kScaling));
    EXPECT_EQ(4, m_param.GetModulationCapacity());
    EXPECT_EQ(3, m_param.GetNumberOfModulations());
    EXPECT_NE(before, m_param.m_pModulations.load());
    // The replaced array is still readable (a render thread may be in it).
    EXPECT_EQ(9000, before[0].m_nAmount);
    EXPECT_EQ(10000, before[1].m_nAmount);

    EXPECT_EQ(11000, m_param.GetModulationAmountShort(0));
    EXPECT_EQ(9000, m_param.GetModulationAmountShort(1));
    EXPECT_EQ(10000, m_param.GetModulationAmountShort(2));
    EXPECT_EQ(Source(3), m_param.GetModulationSource(0));
    EXPECT_EQ(Source(4), m_param.GetModulationSourceVia(0));
    EXPECT_EQ(0, m_param.GetModulationType(0));
    EXPECT_EQ(128, m_param.GetModulationType(1));
    EXPECT_EQ(0, m_param.GetModulationSourceVia(1));
    EXPECT_EQ(2, m_param.m_pModulations.load()[0].m_nCurve);
    // The fourth slot holds the default entry.
    EXPECT_EQ(0, m_param.GetModulationSource(3));
    EXPECT_EQ(8192, m_param.GetModulationAmountShort(3));
    EXPECT_EQ(128, m_param.GetModulationType(3));
    EXPECT_EQ(8, m_param.m_pModulations.load()[3].m_nCurve);

    // The argument is the source field divided by 128, so it is one above the source index. The
    // result is the slot holding that source: Source(1) is 256, which is searched as 2 and found
    // in slot 1.
    EXPECT_EQ(1, m_param.GetModutionSourceIndex(2));  // source index 1
    EXPECT_EQ(0, m_param.GetModutionSourceIndex(4));  // source index 3
    EXPECT_EQ(-1, m_param.GetModutionSourceIndex(9));
    // An index past the end refuses the insert.
    EXPECT_EQ(0, m_param.InsertModulation(5, 1, Source(1), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(0, m_param.InsertModulation(-1, 1, Source(1), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(3, m_param.GetNumberOfModulations());
}

TEST_F(ModulateableParameter, UpdateDeleteAndReset) {
    m_param.InsertModulation(0, 9000, Source(1), kNoVia, kLinear, kAdditive);
    m_param.InsertModulation(1, 10000, Source(2), kNoVia, kLinear, kAdditive);
    m_param.InsertModulation(2, 11000, Source(3), kNoVia, kLinear, kAdditive);

    // Edits are bounded by the number of entries, not by the capacity: slot 3 is allocated here,
    // yet updating or deleting it is refused with 0.
    EXPECT_EQ(0, m_param.UpdateModulation(3, 1, Source(1), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(0, m_param.UpdateModulation(-1, 1, Source(1), kNoVia, kLinear, kAdditive));
    EXPECT_EQ(1, m_param.UpdateModulation(1, 12000, Source(5), kNoVia, kLinear, kScaling));
    EXPECT_EQ(Source(5), m_param.GetModulationSource(1));

    EXPECT_EQ(0, m_param.DeleteModulation(3));
    EXPECT_EQ(0, m_param.DeleteModulation(-1));
    EXPECT_EQ(1, m_param.DeleteModulation(0));
    EXPECT_EQ(2, m_param.GetNumberOfModulations());
    EXPECT_EQ(12000, m_param.GetModulationAmountShort(0));
    EXPECT_EQ(11000, m_param.GetModulationAmountShort(1));

    m_param.SetModulationAmount(1, 4096);
    EXPECT_EQ(4096, m_param.GetModulationAmountShort(1));
    // The same amount field is decoded by type: (4096 - 8192) / 8192 = -0.5 for the additive
    // entry, but 12000 / 16256 for the scaling entry that moved to slot 0.
    EXPECT_FLOAT_EQ(-0.5f, m_param.GetModulationAmount(1));                // additive
    EXPECT_FLOAT_EQ(12000.0f / 16256.0f, m_param.GetModulationAmount(0));  // scaling

    m_param.ResetModulations();
    EXPECT_EQ(0, m_param.GetNumberOfModulations());
    // Reset empties the list but keeps its array, and puts every slot back to the default entry.
    EXPECT_EQ(4, m_param.GetModulationCapacity());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0, m_param.GetModulationSource(i));
        EXPECT_EQ(0, m_param.GetModulationSourceVia(i));
        EXPECT_EQ(8192, m_param.GetModulationAmountShort(i));
        EXPECT_EQ(128, m_param.GetModulationType(i));
    }
    m_param.m_nValue = 700;
    EXPECT_EQ(700, m_param.GetIntValue(m_sources));
}

TEST_F(ModulateableParameter, IndexesOutsideTheListReadAsNone) {
    m_param.InsertModulation(0, 9000, Source(1), kNoVia, kLinear, kAdditive);
    // One insert allocates two slots, so 2 is the first index outside the list. Such reads give
    // neutral values, though the type is 0 here and not the 128 of an unused slot, and a write is
    // ignored.
    for (int index : {-1, -100, 2, 1000}) {
        EXPECT_EQ(0.0f, m_param.GetModulationAmount(index)) << index;
        EXPECT_EQ(8192, m_param.GetModulationAmountShort(index)) << index;
        EXPECT_EQ(0, m_param.GetModulationSource(index)) << index;
        EXPECT_EQ(0, m_param.GetModulationSourceVia(index)) << index;
        EXPECT_EQ(0, m_param.GetModulationType(index)) << index;
        m_param.SetModulationAmount(index, 1);
    }
    EXPECT_EQ(9000, m_param.GetModulationAmountShort(0));
}

// The preset edits the lists while the render thread reads them: every read must see a
// complete list, never freed memory (the address sanitizer build shows it).
TEST_F(ModulateableParameter, RenderThreadReadsWhileTheListChanges) {
    constexpr int kParameters = 64;
    auto params = std::make_unique<CModulateableParameter[]>(kParameters);
    for (int p = 0; p < kParameters; ++p) {
        params[p].m_nValue = 8192;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    // Set before the thread starts and not written again, so the source values are only read while
    // both threads run. The entries are the part that changes.
    m_values[0] = 0.5f;
    std::thread render([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            for (int p = 0; p < kParameters; ++p) {
                const float v = params[p].GetValue(m_sources);
                const int32_t i = params[p].GetIntValueClipped(m_sources);
                // The negated range test also catches NaN, which fails both comparisons. Bad reads
                // are counted here and checked after the join.
                if (!(v >= 0.0f && v <= 1.0f) || i < 0 || i > 16256) {
                    bad.fetch_add(1);
                }
            }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 4; ++round) {
        for (int p = 0; p < kParameters; ++p) {
            CModulateableParameter& param = params[p];
            for (int n = 0; n < 8 + 2 * round; ++n) {
                // Index n / 2 never exceeds the current count n, so every insert is accepted. Most
                // land in the middle of the list, which makes entries shift as well as the array
                // grow.
                param.InsertModulation(n / 2, static_cast<int16_t>(4096 + n * 1000), Source(0), kNoVia, Curve(n % 16),
                                       n % 3 == 0 ? kScaling : kAdditive);
            }
            while (param.GetNumberOfModulations() > 0) {
                param.DeleteModulation(param.GetNumberOfModulations() / 2);
            }
            param.ResetModulations();
        }
    }
    // The edits can end before the reader has done much, so the loop waits for 50 full passes over
    // all parameters before stopping it.
    while (reads.load() < 50) {
        std::this_thread::yield();
    }
    stop.store(true);
    // The thread uses the parameters and counters by reference, so it must end before they go out
    // of scope. The join also makes its last count visible here.
    render.join();
    EXPECT_EQ(0, bad.load());
    // The last round inserts 8 + 2 * 3 = 14 entries. Growth by two reaches exactly 14, and neither
    // the deletes nor the reset give capacity back.
    EXPECT_EQ(14, params[0].GetModulationCapacity());
}

}  // namespace
