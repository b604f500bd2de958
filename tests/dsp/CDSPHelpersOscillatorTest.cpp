// The oscillator's algorithm rows: the routine, mip levels and gains each picks, the level clamps and the bend.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"

namespace {

// Checks which routine, mip levels and gains CDSPHelpers picks for an oscillator algorithm, and
// the bend value it derives from the phase. MapWave and MapTable call the two overloads of
// GetAlgorithmDetails and gather the reference outputs in an SMapped, whose odd defaults reveal an
// output the call left alone. Expected levels pass through L, which clamps to 0..top first and
// then scales to 16.16 fixed point, so L(23) is 23 * 65536 and L(80) is 44 << 16.
int L(float x, float top = 44.0f) {
    const float c = x < 0.0f ? 0.0f : (x > top ? top : x);
    return static_cast<int>(c * 65536.0f);
}

// A level clamped to 0 or more can never equal -7, so a level the call does not write shows up.
// The gains start at -9, the value the rows below use for a gain that must stay untouched.
struct SMapped {
    int runtime = -1, level1 = -7, level2 = -7, level3 = -7, wave = -1;
    float gain1 = -9.0f, gain2 = -9.0f, gain3 = -9.0f;
};

// The type goes in twice, as the input and as m.wave, which the call may rewrite.
SMapped MapWave(int type, int algorithm, float tone, float phase, float pitch, float offset) {
    SMapped m;
    m.wave = type;
    CDSPHelpers::GetAlgorithmDetails(type, m.wave, algorithm, tone, phase, pitch, m.runtime, m.level1, m.level2,
                                     m.level3, m.gain1, m.gain2, m.gain3, offset);
    return m;
}

// The wavetable overload takes no wave type, so m.wave stays -1 here.
SMapped MapTable(int algorithm, float tone, float phase, float pitch, float offset) {
    SMapped m;
    CDSPHelpers::GetAlgorithmDetails(algorithm, tone, phase, pitch, m.runtime, m.level1, m.level2, m.level3, m.gain1,
                                     m.gain2, m.gain3, offset);
    return m;
}

// Every row of the single-waveform mapping, with tone 0.75, phase 0.25, level pitch 10 and an
// oversampling offset of 1/9 (factor 2).
TEST(CDSPHelpersOscillatorTest, AlgorithmMappingRows) {
    // With f = 1/9, c is about 0.639 and t0 comes to 10 + 36 * 0.361 = 23: a lower tone gives a
    // higher level.
    const float t = 0.75f, phi = 0.25f, e = 10.0f, f = 12.0f / 108.0f;
    const float c = t - f;
    const float t0 = e + 36.0f * (1.0f - c);
    // The phase stands where the tone stood: 10 + 36 * 0.861 = 41. This is still below the top of
    // 44, so no row of the table depends on the clamp.
    const float t1 = e + 36.0f * (f - phi + 1.0f);
    // Phase 0.25 gives 10^-0.5, about 0.316; phase 0.5 would give 1. The gains of algorithm 2 add
    // up to g, those of algorithm 3 to 1.
    const float g = std::pow(10.0f, 2.0f * (phi - 0.5f));
    struct Case {
        int type, algorithm, runtime, level1, level2, level3;
        float gain1, gain2, gain3;  // -9: unchanged
    };
    // A level that a routine does not use is expected as 0, not as the default -7, whereas an
    // unused gain must not be written.
    const Case cases[] = {
        {4, 9, eOscRuntimePulse, 0, L(t0), 0, -9, -9, -9},              // the pulse wave type wins
        {0, 5, eOscRuntimeSingle, 0, L(e + 36.0f * f), 0, -9, -9, -9},  // a sine ignores the tone
        {0, 15, eOscRuntimePulse, 0, L(t0), 0, -9, -9, -9},             // ...but not from algorithm 6 on
        {3, 0, eOscRuntimeSingle, 0, L(t0), 0, -9, -9, -9},
        {3, 1, eOscRuntimeTwoLevels, L(e), L(t0), 0, 1, -1, -9},
        {3, 2, eOscRuntimeTwoLevels, L(e), L(t0), 0, 1, g - 1.0f, -9},
        {3, 3, eOscRuntimeTwoLevels, L(e), L(t0), 0, g, 1.0f - g, -9},
        {3, 4, eOscRuntimePhaseShaped, L(t1), L(t0), 0, 1, -1, -9},
        {3, 5, eOscRuntimeThreeLevels, L(e), L(t0), L(t1), 1, -1, 1},
        {3, 6, eOscRuntimeBend, 0, L(t0), 0, -9, -9, -9},
        {3, 8, eOscRuntimeBend, 0, L(t0), 0, -9, -9, -9},
        {3, 9, eOscRuntimeWindowedSync, 0, L(t0 + 16.0f * phi), 0, -9, -9, -9},
        {3, 13, eOscRuntimeWindowedSync, 0, L(t0 + 16.0f * phi), 0, -9, -9, -9},
        {3, 14, eOscRuntimeSync, 0, L(t0 + 24.0f * phi), 0, -9, -9, -9},
        {3, 15, eOscRuntimePulse, 0, L(t0), 0, -9, -9, -9},
        {3, 16, eOscRuntimeBitDepth, 0, L(t0), 0, -9, -9, -9},
        {3, 17, eOscRuntimeSingle, 0, L(t0), 0, -9, -9, -9},
        {6, -4, eOscRuntimeSingle, 0, L(t0), 0, -9, -9, -9},
    };
    for (const Case& k : cases) {
        const SMapped m = MapWave(k.type, k.algorithm, t, phi, e, f);
        EXPECT_EQ(m.runtime, k.runtime) << k.type << "/" << k.algorithm;
        EXPECT_EQ(m.level1, k.level1) << k.type << "/" << k.algorithm;
        EXPECT_EQ(m.level2, k.level2) << k.type << "/" << k.algorithm;
        EXPECT_EQ(m.level3, k.level3) << k.type << "/" << k.algorithm;
        EXPECT_FLOAT_EQ(m.gain1, k.gain1) << k.type << "/" << k.algorithm;
        EXPECT_FLOAT_EQ(m.gain2, k.gain2) << k.type << "/" << k.algorithm;
        EXPECT_FLOAT_EQ(m.gain3, k.gain3) << k.type << "/" << k.algorithm;
        // The pulse type comes back as wave 3; the other types in the table come back as they went
        // in.
        EXPECT_EQ(m.wave, k.type == 4 ? 3 : k.type);
    }
}

TEST(CDSPHelpersOscillatorTest, LevelsClampToTheMipRange) {
    // Very low pitch: level 0; very high: 44 (36 for the wavetable's sync and bit-depth rows).
    EXPECT_EQ(MapWave(3, 0, 1.0f, 0.0f, -199.0f, 0.0f).level2, 0);
    EXPECT_EQ(MapWave(3, 0, 1.0f, 0.0f, 80.0f, 0.0f).level2, 44 << 16);
    // Algorithm 14 adds 24 * phase to the level. The result is still 44, so the clamp has to
    // follow that addition.
    EXPECT_EQ(MapWave(3, 14, 1.0f, 1.0f, 80.0f, 0.0f).level2, 44 << 16);
    for (int a : {9, 13, 14, 16}) EXPECT_EQ(MapTable(a, 1.0f, 1.0f, 80.0f, 0.0f).level2, 36 << 16) << a;
    for (int a : {0, 1, 15}) EXPECT_EQ(MapTable(a, 1.0f, 1.0f, 80.0f, 0.0f).level2, 44 << 16) << a;
    // The wavetable form has no wave-type rows: algorithm 0 keeps the tone.
    EXPECT_EQ(MapTable(0, 0.5f, 0.0f, 4.0f, 0.0f).level2, L(4.0f + 18.0f));
    // Tone 1 without oversampling plays the increment's own level: algorithm 1 cancels.
    const SMapped m = MapWave(3, 1, 1.0f, 0.7f, 7.5f, 0.0f);
    // The term 36 * (1 - tone) is zero here, so both levels are 7.5 * 65536 = 491520, and the
    // gains 1 and -1 cancel exactly.
    EXPECT_EQ(m.level1, m.level2);
}

TEST(CDSPHelpersOscillatorTest, BendParameter) {
    struct Case {
        int algorithm;
        float phase;
        int bend;
    };
    // Algorithm 0 follows the scale of 8: 0.75 * 131072 = 98304. The last two rows take the phase
    // outside 0..1 and expect the ends of the range.
    const Case cases[] = {{7, 0.0f, 65536},  {7, 0.5f, 98304},  {7, 1.0f, 131071}, {6, 0.0f, 65536},
                          {6, 0.25f, 49152}, {6, 1.0f, 0},      {8, 0.0f, 0},      {8, 0.5f, 65536},
                          {8, 1.0f, 131071}, {0, 0.75f, 98304}, {8, -0.5f, 0},     {7, 3.0f, 131071}};
    for (const Case& c : cases)
        EXPECT_EQ(CDSPHelpers::GetBendParameter(c.algorithm, c.phase), c.bend) << c.algorithm << " " << c.phase;
}

}  // namespace
