// One oscillator period for display: the algorithms over the band-limited levels, the noise
// filters, the wave-sequence morph, and what is drawn when nothing is loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "editor/CEngineDisplayTables.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

constexpr int kLength = 2048;
constexpr double kTwoPi = 6.283185307179586;

// Waveforms and sequences made of levels the test writes; the algorithm details are set per case.
class FakeWaveforms : public CDisplayWaveformSource {
public:
    void AddLevel(int index, int level, const std::function<float(int)>& value, float delta = 0.0f) {
        std::vector<float>& l = m_Levels[{index, level}];
        l.resize(2 * kLength);
        for (int k = 0; k < kLength; ++k) {
            l[2 * static_cast<size_t>(k)] = value(k);
            l[2 * static_cast<size_t>(k) + 1] = delta * value(k);
        }
    }
    // Waveforms are held by the number of their levels, sequence 20 only; its waveforms are the
    // waveforms 100, 101, ... of the levels above.
    bool Hold(bool sequence, int index, SDisplayWave* wave) const override {
        if (sequence ? index != 20 : m_Levels.count({index, 0}) == 0) return false;
        wave->index = index;
        wave->sequence = sequence;
        return true;
    }
    const float* GetLevel(const SDisplayWave& wave, int frame, int level, int* length) const override {
        auto it = m_Levels.find({wave.sequence ? 100 + frame : wave.index, level});
        if (it == m_Levels.end()) return nullptr;
        *length = kLength;
        return it->second.data();
    }
    int GetWaveformLength(const SDisplayWave&) const override { return kLength; }
    int GetWavesequenceSize(const SDisplayWave& wave) const override { return wave.sequence ? sequenceSize : 0; }
    const float* GetNoise(int index, int* count) const override {
        if (index != 3) return nullptr;
        *count = static_cast<int>(noise.size());
        return noise.data();
    }
    bool GetAlgorithmDetails(int, int, float, float, SDisplayAlgorithm* out) const override {
        *out = details;
        return true;
    }

    SDisplayAlgorithm details;
    int sequenceSize = 0;
    std::vector<float> noise = std::vector<float>(4096, 1.0f);

private:
    std::map<std::pair<int, int>, std::vector<float>> m_Levels;
};

class OscillatorRenderersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.0f, 1.0f, 0);
    }
    void SetUp() override {
        auto sine = [](int k) { return static_cast<float>(std::sin(kTwoPi * k / kLength)); };
        m_Source.AddLevel(0, 0, sine);
        m_Source.AddLevel(0, 1, [](int) { return 0.0f; });
        m_Source.AddLevel(6, 0, sine, -1.0f);  // its delta morphs it to silence
        for (int w = 0; w < 3; ++w) m_Source.AddLevel(100 + w, 0, [w](int) { return static_cast<float>(w); });
        SDisplayTables tables = CEngineDisplayTables(nullptr, nullptr).Tables();
        tables.waveforms = &m_Source;
        CDSPDisplayHelpers::SetTables(tables);
    }
    void TearDown() override { CDSPDisplayHelpers::SetTables(SDisplayTables()); }

    // 2048 points: one (minimum, maximum) pair per sample.
    std::vector<float> Waveform(int type, int waveform, float p2, float dc = 0.0f) {
        std::vector<float> out(2 * kLength);
        EXPECT_TRUE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), kLength, 0.5f, p2, dc, 0, type, waveform));
        return out;
    }

    FakeWaveforms m_Source;
};

TEST_F(OscillatorRenderersTest, AlgorithmsShapeThePeriodFromTheLevels) {
    struct Case {
        const char* name;
        SDisplayAlgorithm details;
        float p2, dc;
        std::function<double(int)> expected;
    };
    auto sine = [](double cycles) { return [cycles](int i) { return std::sin(kTwoPi * cycles * i / kLength); }; };
    const Case cases[] = {
        {"plain", {0, {0, 0, 0}, {1, 0, 0}}, 0.0f, 0.0f, sine(1)},
        {"starting a quarter in",
         {0, {0, 0, 0}, {1, 0, 0}},
         0.25f,
         0.0f,
         [](int i) { return std::cos(kTwoPi * i / kLength); }},
        {"weighted with a silent level",
         {1, {0, 1 << 16, 0}, {0.5f, 2.0f, 0}},
         0.0f,
         0.0f,
         [](int i) { return 0.5 * std::sin(kTwoPi * i / kLength); }},
        {"halfway morphed to the next level", {0, {0x8000, 0, 0}, {1, 0, 0}}, 0.0f, 0.0f, sine(1)},
        {"difference half a period apart",
         {4, {0, 0, 0}, {1, 0, 0}},
         0.5f,
         0.0f,
         [](int i) { return 2.0 * std::sin(kTwoPi * i / kLength); }},
        {"with a dc offset",
         {0, {0, 0, 0}, {1, 0, 0}},
         0.0f,
         0.5f,
         [](int i) { return 0.5 + std::sin(kTwoPi * i / kLength); }},
        {"through the selector's sync window",
         {5, {0, 0, 0}, {1, 0, 0}},
         0.0f,
         0.0f,
         [](int i) { return CSynthTables::syncWindows[0][i] * std::sin(kTwoPi * i / kLength); }},
        {"twice as fast until the period's end",
         {6, {0, 0, 0}, {1, 0, 0}},
         1.0f / 6.0f,
         0.0f,
         [](int i) { return i < kLength / 2 ? std::sin(kTwoPi * 2 * i / kLength) : 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Source.details = c.details;
        const std::vector<float> out = Waveform(0, 0, c.p2, c.dc);
        for (int i = 0; i < kLength; i += 64) {
            EXPECT_NEAR(out[2 * static_cast<size_t>(i) + 1], c.expected(i), 2e-3) << i;
        }
    }
    // The morph word reads value + m x delta: waveform 6's delta takes it halfway to silence.
    m_Source.details = {0, {0x8000, 0, 0}, {1, 0, 0}};
    const std::vector<float> morphed = Waveform(6, 6, 0.0f);
    EXPECT_NEAR(morphed[2 * 512 + 1], 0.5f, 2e-3f);
    // Bit reduction rounds towards zero to the table's levels.
    m_Source.details = {8, {0, 0, 0}, {1, 0, 0}};
    const std::vector<float> reduced = Waveform(0, 0, 0.0f);
    const float q = CSynthTables::BitDepthTable[0];
    for (int i = 0; i < kLength; i += 64) {
        const float r = reduced[2 * static_cast<size_t>(i) + 1];
        EXPECT_FLOAT_EQ(std::trunc(r * q) / q, r) << i;
    }
}

TEST_F(OscillatorRenderersTest, NoiseRunsThroughTheSelectorsFilter) {
    // A constant recording: the low-pass passes it, the high-pass settles to nothing.
    std::vector<float> out(2 * 16);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 16, 0.3f, 0.5f, 0.0f, 0, 5, 3));
    for (float v : out) EXPECT_NEAR(v, 1.0f, 1e-3f);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 16, 0.3f, 0.5f, 0.0f, 1, 5, 3));
    for (float v : out) EXPECT_NEAR(v, 0.0f, 1e-3f);
    // A recording shorter than the filter's run is not drawn.
    m_Source.noise.resize(100);
    EXPECT_FALSE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 16, 0.3f, 0.5f, 0.0f, 0, 5, 3));
}

TEST_F(OscillatorRenderersTest, WavetableMorphsBetweenNeighbouringWaveforms) {
    m_Source.details = {0, {0, 0, 0}, {1, 0, 0}};
    m_Source.sequenceSize = 3;
    struct Case {
        float position, expected;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}}) {
        std::vector<float> out(2 * 8);
        // position, p1, p2, dc, selector, type, sequence.
        ASSERT_TRUE(CDSPDisplayHelpers::RenderOscWavetable(out.data(), 8, c.position, 0.0f, 0.0f, 0.0f, 0, 6, 20));
        for (float v : out) EXPECT_NEAR(v, c.expected, 1e-6f) << c.position;
    }
    // A sequence of one waveform draws that waveform instead of reading before the sequence.
    m_Source.sequenceSize = 1;
    std::vector<float> out(2 * 8);
    ASSERT_TRUE(CDSPDisplayHelpers::RenderOscWavetable(out.data(), 8, 0.7f, 0.0f, 0.0f, 0.0f, 0, 6, 20));
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST_F(OscillatorRenderersTest, WhatIsNotLoadedDrawsAClearedPeriod) {
    m_Source.details = {0, {0, 0, 0}, {1, 0, 0}};
    struct Case {
        const char* name;
        std::function<bool(float*)> render;
    };
    const Case cases[] = {
        {"waveform", [](float* o) { return CDSPDisplayHelpers::RenderOscWaveform(o, 32, 0, 0, 0, 0, 7, 9); }},
        {"noise", [](float* o) { return CDSPDisplayHelpers::RenderOscWaveform(o, 32, 0, 0, 0, 0, 5, 4); }},
        {"sequence", [](float* o) { return CDSPDisplayHelpers::RenderOscWavetable(o, 32, 0, 0, 0, 0, 0, 6, 21); }},
    };
    for (const Case& c : cases) {
        std::vector<float> out(2 * 32 + 4, 7.0f);
        EXPECT_FALSE(c.render(out.data())) << c.name;
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < 64 ? 0.0f : 7.0f) << c.name << " " << i;
    }
}

}  // namespace
