// The distortion's drawn curve: the first segment along its engine curve, straight lines joined in pairs, held ends.
#include <gtest/gtest.h>

#include "dsp/core/CSynthTables.h"
#include "foundation/CDriveCurve.h"

namespace {

class DriveCurveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }

    static void SetSegments(CDriveCurve& curve, int start, const int (&finals)[4], int slope) {
        curve.segments[0].startValue = start;
        for (int i = 0; i < 4; ++i) {
            curve.segments[i].finalValue = finals[i];
            curve.segments[i].slope = slope;
            curve.segments[i].length = 77;
        }
    }
    // Point p of the built curve, back in -1..1.
    static float Point(const CDriveCurve& curve, int p) { return curve.m_fCurveData[2 * p] * 4096.0f; }
};

// The engine curve whose blend weight is 0 for this shape.
int CurveIndexOfShape(int slope) { return static_cast<int>(static_cast<float>(slope) / 16384.0f * 4095.0f) >> 8; }

TEST_F(DriveCurveTest, FirstSegmentRisesAlongItsEngineCurveAndTheRestHolds) {
    CDriveCurve curve;
    SetSegments(curve, 0, {16384, 16384, 16384, 16384}, 0);
    curve.BuildCurveData();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(curve.segments[i].length, 4096);  // lengths are always overwritten
    }
    EXPECT_FLOAT_EQ(curve.m_fStartLevel, -1.0f);
    EXPECT_FLOAT_EQ(curve.m_fEndLevel, 1.0f);
    const float* shape = CSynthTables::EnvelopeCurves2[0];
    for (int p : {0, 1, 37, 64, 127}) {
        const int t = static_cast<int>(static_cast<float>(p) / 128.0f * 262143.0f);
        const float u = static_cast<float>(t & 255) / 256.0f;
        const int j = t >> 8;
        EXPECT_NEAR(Point(curve, p), -1.0f + (shape[j] + (shape[j + 1] - shape[j]) * u) * 2.0f, 1e-5f) << p;
    }
    for (int p = 128; p <= 512; ++p) {
        EXPECT_NEAR(Point(curve, p), 1.0f, 1e-6f) << p;
    }
}

TEST_F(DriveCurveTest, EvenLevelsOnALinearShapeGiveAStraightLineWithJoinedPairs) {
    // A shape whose blend lands exactly on the engine's linear curve.
    int linearSlope = -1;
    for (int slope = 0; slope <= 16384 && linearSlope < 0; ++slope) {
        const int c = static_cast<int>(static_cast<float>(slope) / 16384.0f * 4095.0f);
        if ((c & 255) == 0 && CSynthTables::EnvelopeCurves2[c >> 8][512] == 0.5f &&
            CSynthTables::EnvelopeCurves2[c >> 8][256] == 0.25f) {
            linearSlope = slope;
        }
    }
    ASSERT_GE(linearSlope, 0);
    ASSERT_GE(CurveIndexOfShape(linearSlope), 0);
    CDriveCurve curve;
    SetSegments(curve, 0, {4096, 8192, 12288, 16384}, linearSlope);
    curve.BuildCurveData();
    for (int p = 0; p < 512; ++p) {
        EXPECT_NEAR(Point(curve, p), -1.0f + 2.0f * static_cast<float>(p) / 512.0f, 2e-4f) << p;
        // The second value of each pair is the first of the next.
        EXPECT_EQ(curve.m_fCurveData[2 * p + 1], curve.m_fCurveData[2 * p + 2]) << p;
    }
    EXPECT_FLOAT_EQ(curve.m_fCurveData[1024], 1.0f / 4096.0f);
    EXPECT_FLOAT_EQ(curve.m_fCurveData[1025], 1.0f / 4096.0f);
}

TEST_F(DriveCurveTest, LevelsAndShapesOutsideTheirRangeAreHeldAtTheEnds) {
    CDriveCurve curve;
    SetSegments(curve, -500, {99999, 16384, 16384, 16384}, 70000);
    curve.BuildCurveData();
    EXPECT_FLOAT_EQ(curve.m_fStartLevel, -1.0f);
    EXPECT_FLOAT_EQ(curve.m_fEndLevel, 1.0f);
    for (float value : curve.m_fCurveData) {
        EXPECT_LE(value * 4096.0f, 1.0f + 1e-5f);
        EXPECT_GE(value * 4096.0f, -1.0f - 1e-5f);
    }
}

}  // namespace
