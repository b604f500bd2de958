// The hiss stream: segment picks through the shared cursor, the stop before the start, the wrap, and models with few or no crossings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/filters_effects/CHissNoiseStream.h"
#include "dsp/filters_effects/SNoiseModel.h"

namespace {

// A model whose sample k is k / 10000 (below 1, so every value tells where it was read), with
// crossings every 100 samples from 50 on.
struct SModel {
    SNoiseModel model{};
    std::vector<float> data;

    SModel(int length, int crossings, int cursor) : data(static_cast<size_t>(length) + 1) {
        for (int k = 0; k <= length; ++k) {
            data[static_cast<size_t>(k)] = static_cast<float>(k) / 10000.0f;
        }
        std::strcpy(model.m_szName, "Test Hiss");
        model.m_fGain = 0.5f;
        model.m_pData = data.data();
        model.m_nLength = length;
        model.m_nCrossingCount = crossings;
        for (int i = 0; i < crossings; ++i) {
            model.m_nCrossings[i] = 50 + 100 * i;
        }
        model.m_nLastCrossing = crossings > 0 ? model.m_nCrossings[crossings - 1] : 0;
        model.m_nStartCrossing = cursor;
        model.m_nKind = 2;
    }
};

// A stream's picks move its cursor on from the model's start crossing, which stays; streams given
// one cursor (a channel's of the model) move it on from each other's picks.
TEST(HissNoiseStream, PicksMoveTheCursorAndStopBeforeTheStart) {
    SModel m(9000, 80, 10);
    const uint32_t seeds[] = {0u, 0x12345678u, 0xFFFFFFFFu, 0x00F00F00u};
    int32_t shared = -1;
    int sharedBefore = m.model.m_nStartCrossing;
    for (const uint32_t seed : seeds) {
        CHissNoiseStream stream;
        stream.SetModel(&m.model);
        stream.SetSeed(seed);
        stream.PickSegment();
        const int moved = (stream.GetCursor() - m.model.m_nStartCrossing + 80) % 80;
        EXPECT_EQ(static_cast<int>((seed >> 8) & 15) + 15, moved) << seed;
        EXPECT_EQ(m.model.m_nStartCrossing, 10);
        CHissNoiseStream player;
        player.SetModel(&m.model, &shared);
        player.SetSeed(seed);
        player.PickSegment();
        EXPECT_EQ(static_cast<int>((seed >> 8) & 15) + 15, (shared - sharedBefore + 80) % 80) << seed;
        EXPECT_EQ(player.GetCursor(), shared);
        sharedBefore = shared;
        const int c = stream.GetCursor();
        EXPECT_EQ(m.model.m_nCrossings[c], stream.GetPosition());
        const int e = ((c - 1 - static_cast<int>((seed >> 16) & 15)) % 80 + 80) % 80;
        EXPECT_EQ(m.model.m_nCrossings[e], stream.GetStop());
        EXPECT_EQ(seed * 196314165u + 907633515u, stream.GetSeed());
        // The first value is the sample at the chosen crossing.
        EXPECT_FLOAT_EQ(m.data[static_cast<size_t>(m.model.m_nCrossings[c])], stream.CalculateNextValue());
    }
}

// From the crossing on to the model's end, back to the first crossing, on to the stop, where a
// new segment starts.
TEST(HissNoiseStream, PlaysToTheEndWrapsAndPicksAgainAtTheStop) {
    SModel m(9000, 80, 70);
    CHissNoiseStream stream;
    stream.SetModel(&m.model);
    stream.SetSeed(0);  // moves the cursor by 15 and stops one segment before the start
    stream.PickSegment();
    ASSERT_EQ(5, stream.GetCursor());
    ASSERT_EQ(m.model.m_nCrossings[4], stream.GetStop());
    const int first = stream.GetPosition();
    const int end = m.model.m_nLastCrossing;
    std::vector<float> values;
    for (int k = 0; k < (end - first) + (m.model.m_nCrossings[4] - 50); ++k) {
        values.push_back(stream.CalculateNextValue());
    }
    EXPECT_FLOAT_EQ(m.data[static_cast<size_t>(end - 1)], values[static_cast<size_t>(end - first - 1)]);
    EXPECT_FLOAT_EQ(m.data[50], values[static_cast<size_t>(end - first)]);
    // The last value is the one just before the stop; then the next pick has moved the cursor.
    EXPECT_FLOAT_EQ(m.data[static_cast<size_t>(m.model.m_nCrossings[4] - 1)], values.back());
    EXPECT_NE(5, stream.GetCursor());
    EXPECT_EQ(m.model.m_nCrossings[stream.GetCursor()], stream.GetPosition());
}

// A model with fewer segments than one move (15 to 30) keeps the cursor and the stop inside its
// list; a model without crossings plays its data from the start; no model plays silence.
TEST(HissNoiseStream, FewOrNoCrossingsStayInsideTheRecording) {
    SModel few(1000, 5, 4);
    CHissNoiseStream stream;
    stream.SetModel(&few.model);
    stream.SetSeed(0xFFFFFFFFu);
    for (int pick = 0; pick < 200; ++pick) {
        stream.PickSegment();
        ASSERT_GE(stream.GetCursor(), 0);
        ASSERT_LT(stream.GetCursor(), 5);
        ASSERT_GE(stream.GetStop(), 50);
        ASSERT_LE(stream.GetStop(), 450);
        for (int k = 0; k < 37; ++k) {
            const float v = stream.CalculateNextValue();
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 0.0451f);
        }
    }

    SModel none(300, 0, 99);
    CHissNoiseStream plain;
    plain.SetModel(&none.model);
    plain.PickSegment();
    for (int k = 0; k < 700; ++k) {
        ASSERT_FLOAT_EQ(none.data[static_cast<size_t>(k % 300)], plain.CalculateNextValue()) << k;
    }

    SModel corrupt(300, 3, -7);
    corrupt.model.m_nCrossings[1] = 5000;  // beyond the data
    corrupt.model.m_nLastCrossing = 100000;
    CHissNoiseStream guarded;
    guarded.SetModel(&corrupt.model);
    for (int pick = 0; pick < 50; ++pick) {
        guarded.PickSegment();
        for (int k = 0; k < 400; ++k) {
            const float v = guarded.CalculateNextValue();
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 0.03f);
        }
    }

    CHissNoiseStream empty;
    empty.SetModel(nullptr);
    empty.PickSegment();
    EXPECT_EQ(0.0f, empty.CalculateNextValue());
}

}  // namespace
