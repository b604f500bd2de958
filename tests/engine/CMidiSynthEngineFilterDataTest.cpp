// The measured filter data: its given points and shapes, and that the committed file is what its generator writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/CMidiSynthEngine.h"
#include "support/TestSupport.h"

namespace {

using E = CMidiSynthEngine;

// Checks the tables by a few exact values and by their shape, so a shifted or damaged entry shows
// up. The cutoff table is indexed up to 20001 and must rise strictly throughout.
TEST(MeasuredFilterData, HoldsTheGivenPoints) {
    EXPECT_EQ(1246.56f, E::moogNewCutoffTable[1000]);
    EXPECT_EQ(21887.74f, E::moogNewCutoffTable[20000]);
    EXPECT_EQ(0.0f, E::moogNewCutoffTable[0]);
    for (int h = 1; h <= 20001; ++h) {
        ASSERT_LT(E::moogNewCutoffTable[h - 1], E::moogNewCutoffTable[h]) << h;
    }

    EXPECT_EQ(2.945f, E::Moog4FrequencyTable[0]);
    // The rise is strict only up to entry 146. From 147 on the table stays at 20000, so a strict
    // test there would fail.
    for (int h = 1; h < 147; ++h) {
        ASSERT_LT(E::Moog4FrequencyTable[h - 1], E::Moog4FrequencyTable[h]) << h;
    }
    EXPECT_LT(E::Moog4FrequencyTable[146], 20000.0f);
    for (int h = 147; h < 153; ++h) {
        EXPECT_EQ(20000.0f, E::Moog4FrequencyTable[h]) << h;
    }

    const float* resos[] = {E::moogNewResoTable0, E::moogNewResoTable1, E::moogNewResoTable2,
                            E::moogNewResoTable3, E::moogNewResoTable4, E::moogNewResoTable5,
                            E::moogNewResoTable6, E::moogNewResoTable7, E::moogNewResoTable8};
    for (int h = 0; h < 153; ++h) {
        ASSERT_EQ(1.0f, resos[0][h]);
    }
    // Curve 0 is flat at 1. The others start at 1, may stay level but not climb, and end between
    // 0.25 and 0.62.
    for (int k = 1; k < 9; ++k) {
        EXPECT_EQ(1.0f, resos[k][0]) << k;
        EXPECT_GE(resos[k][152], 0.25f) << k;
        EXPECT_LE(resos[k][152], 0.62f) << k;
        for (int h = 1; h < 153; ++h) {
            ASSERT_LE(resos[k][h], resos[k][h - 1]) << k << " " << h;
        }
    }
}

// The data file is generated; a hand edit or a changed generator shows here.
TEST(MeasuredFilterData, MatchesItsGenerator) {
    const std::string root = testsupport::GeneratorRoot();
    // Without the generator there is nothing to compare, so the test is skipped rather than
    // failed.
    if (root.empty()) GTEST_SKIP() << "needs python3 and the source tree";
    EXPECT_EQ(0, testsupport::CheckGeneratedFiles(root, "gen_filter_data.py", {"dsp/core/CSynthTablesFilterData.cpp"}));
}

}  // namespace
