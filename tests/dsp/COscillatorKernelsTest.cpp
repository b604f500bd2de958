// The oscillator's sample loops, bit for bit with single reads: pulse, FM, PM, wavetables, levels, sync, no aliasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/HeldLevelRead.h"
#include "dsp/oscillators/SComplexNumber.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"
#include "engine/EngineTestFixture.h"
#include "tests/dsp/ReadMixSixteenLanes.h"
#include "tests/support/FormTests.h"

namespace {

constexpr uint32_t kMask = COscillatorKernels::kPhaseMask;

// The built-in tables of a waveform manager over a test engine.
class OscillatorKernelsTest : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }
    void SetUp() override {
        EngineTest::SetUp();
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
        m_manager = std::make_unique<CWaveTableManager>(WaveformHost());
    }
    void TearDown() override {
        m_manager.reset();
        EngineTest::TearDown();
    }
    const float* Levels(int table) const { return m_manager->GetWavetable(table)->m_pLevels; }

    // Renders a block and returns the samples.
    std::vector<float> Render(SOscillatorReadBlock& b) {
        std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames);
        std::vector<float> out(static_cast<size_t>(b.m_nCount));
        COscillatorKernels::RenderSamples(b, phases.data(), out.data());
        return out;
    }

    std::unique_ptr<CWaveTableManager> m_manager;
};

SOscillatorReadBlock Plain(const float* levels, int n, uint32_t phase, int32_t increment, int32_t level) {
    SOscillatorReadBlock b;
    b.m_nCount = n;
    b.m_nRampLength = n;
    b.m_nPhase = phase;
    b.m_nIncrement = increment;
    b.m_pLevels = levels;
    b.m_nLevel[1] = level;
    return b;
}

// Reads a block and mixes it one frame late into a stereo target, once as RenderSamples and then
// MixStereo and once as RenderMixStereo, and expects the same bits, the same held sample and end
// phase, and nothing written past the block's last frame. With fused 1 or 0 and a processor with
// AVX2, it expects RenderMixStereo to go from phase to mix in registers (its scratch untouched) or
// the long way.
void ExpectReadThenMix(const SOscillatorReadBlock& block, int n, bool add, int fused = -1) {
    SOscillatorReadBlock a = block, b = block;
    // outB runs on past the block: what lies there stays as it was.
    std::vector<float> outA(2 * static_cast<size_t>(n)), outB(outA.size() + 16, -3.0f);
    for (size_t k = 0; k < outA.size(); ++k) outA[k] = outB[k] = 0.01f * static_cast<float>(k % 7);
    std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames + 1);
    std::vector<float> samples(COscillatorKernels::kMaxFrames + 1);
    const float gL = 0.7f, dL = -0.0011f, gR = 0.3f, dR = 0.0007f;
    float heldA = 0.125f, heldB = 0.125f;
    samples[0] = heldA;
    COscillatorKernels::RenderSamples(a, phases.data(), samples.data() + 1);
    COscillatorKernels::MixStereo(outA.data(), samples.data(), n, gL, dL, gR, dR, add);
    heldA = samples[static_cast<size_t>(n)];
    std::fill(samples.begin(), samples.end(), -5.0f);
    COscillatorKernels::RenderMixStereo(b, phases.data(), samples.data(), heldB, outB.data(), n, gL, dL, gR, dR, add);
    if (fused >= 0 && simdforms::Runs(eKernelFamily::kOscillatorReads, eSimdForm::kAvx2)) {
        EXPECT_EQ(samples[0] == -5.0f && samples[static_cast<size_t>(n)] == -5.0f, fused == 1) << "fused";
    }
    for (size_t k = 0; k < outA.size(); ++k) ASSERT_EQ(outA[k], outB[k]) << "value " << k;
    for (size_t k = outA.size(); k < outB.size(); ++k) ASSERT_EQ(outB[k], -3.0f) << "past " << k;
    EXPECT_EQ(heldA, heldB);
    EXPECT_EQ(a.m_nPhase, b.m_nPhase);
}

class OscillatorKernelsFormTest : public formtests::TFormTest<OscillatorKernelsTest> {};
MIROVEL_FORM_TESTS(OscillatorKernelsFormTest);

// Reading a block and mixing it one frame late into a stereo target gives the bits of the read
// followed by the mix, whichever way it goes (from phase to mix in registers where the processor
// has AVX2, sixteen steps to a vector where it has AVX-512), at lengths around both strides (whole
// vectors, where the last step is held from the carried lane, and a masked rest),
// writing and adding, with the increment ramping and wrapping, and never past the block's last
// frame, with the last block's level held where it lies too close to the target for a step
// (0x2C11E beside 0x2C123, and either side of it less than a ramp away) and moving from a ramp
// away on; a block the plain read does not serve goes the long way.
TEST_P(OscillatorKernelsFormTest, ReadAndMixGiveTheBitsOfTheReadThenTheMix) {
    const float* saw = Levels(3);
    const simdforms::CScopedForm inForce(Form());
    for (const int n : {1, 2, 8, 9, 10, 15, 16, 17, 18, 32, 33, 63, 64, COscillatorKernels::kMaxFrames}) {
        for (const bool add : {false, true}) {
            for (const int32_t incrementStep : {0, 41, -2345678}) {
                for (const int32_t previous :
                     {0, 0x2C123, 0x2C11E, 0x10000, 0x2C123 - n + 1, 0x2C123 - n, 0x2C123 + n - 1, 0x2C123 + n}) {
                    SCOPED_TRACE(testing::Message() << n << " frames, add " << add << ", increment step "
                                                    << incrementStep << ", previous level " << previous);
                    const uint32_t phase = (0x0345678u * static_cast<uint32_t>(n + 3)) & kMask;
                    SOscillatorReadBlock a = Plain(saw, n, phase, 0x00B3C5 + 131 * n, 0x2C123);
                    a.m_nIncrementStep = incrementStep;
                    a.m_nPrevLevel[1] = previous;
                    ExpectReadThenMix(a, n, add);
                }
            }
        }
    }
}

// A pass over voices that renders a single-level block from its values (the form HeldMixFor
// chose for the pass, where HoldsSingleLevel holds a level, the end phase from AdvancePhase)
// gives the bits, the held sample and the end phase of RenderMixStereo on the block, for each
// form the processor has, at lengths around both strides, writing and adding, the increment
// ramping, and the last block's level held, too close to move, or a ramp away (which the block
// renders the long way); HeldMixFor offers no form past kMaxFrames or without steps.
TEST_P(OscillatorKernelsFormTest, ASingleLevelBlockRenderedFromItsValuesIsTheReadBlocksRender) {
    const float* saw = Levels(3);
    const simdforms::CScopedForm inForce(Form());
    EXPECT_EQ(COscillatorKernels::HeldMixFor(0), nullptr);
    EXPECT_EQ(COscillatorKernels::HeldMixFor(COscillatorKernels::kMaxFrames + 1), nullptr);
    EXPECT_EQ(COscillatorKernels::HeldMixFor(1) != nullptr,
              simdforms::Runs(eKernelFamily::kOscillatorReads, eSimdForm::kAvx2));
    for (const int n : {1, 2, 7, 8, 9, 16, 17, 33, 64, 127, 128}) {
        const COscillatorKernels::HeldMixForm form = COscillatorKernels::HeldMixFor(n);
        if (form == nullptr) continue;
        for (const bool add : {false, true}) {
            for (const int32_t incrementStep : {0, 41, -2345678}) {
                for (const int32_t previous : {0, 0x2C123, 0x2C123 - n + 1, 0x2C123 + n - 1, 0x2C123 + n}) {
                    SCOPED_TRACE(testing::Message() << n << " frames, add " << add << ", increment step "
                                                    << incrementStep << ", previous level " << previous);
                    const uint32_t phase = (0x0345678u * static_cast<uint32_t>(n + 3)) & kMask;
                    const int32_t increment = 0x00B3C5 + 131 * n;
                    int32_t level = 0;
                    const bool holds = COscillatorKernels::HoldsSingleLevel(0x2C123, previous, n, level);
                    EXPECT_EQ(holds, previous != 0x2C123 + n);
                    if (!holds) continue;
                    SOscillatorReadBlock b = Plain(saw, n, phase, increment, 0x2C123);
                    b.m_nIncrementStep = incrementStep;
                    b.m_nPrevLevel[1] = previous;
                    std::vector<float> outA(2 * static_cast<size_t>(n)), outB(outA.size());
                    for (size_t k = 0; k < outA.size(); ++k) outA[k] = outB[k] = 0.01f * static_cast<float>(k % 7);
                    std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames + 1);
                    std::vector<float> samples(COscillatorKernels::kMaxFrames + 1);
                    const float gL = 0.7f, dL = -0.0011f, gR = 0.3f, dR = 0.0007f;
                    float heldA = 0.125f, heldB = 0.125f;
                    COscillatorKernels::RenderMixStereo(b, phases.data(), samples.data(), heldA, outA.data(), n, gL, dL,
                                                        gR, dR, add);
                    form(saw, level, phase, increment, incrementStep, heldB, outB.data(), n, gL, dL, gR, dR, add);
                    for (size_t k = 0; k < outA.size(); ++k) ASSERT_EQ(outA[k], outB[k]) << "value " << k;
                    EXPECT_EQ(heldA, heldB);
                    EXPECT_EQ(b.m_nPhase, COscillatorKernels::AdvancePhase(phase, increment, incrementStep, n));
                }
            }
        }
    }
}

// The same for a wavetable's read between two frames (four tables standing in for its frames):
// the level held, moving inside its table, or too close to move; the position held, moving
// between one pair of frames, or moving on to the next pair; and a level that moves into the
// next table (the long way).
TEST_P(OscillatorKernelsFormTest, AWavetableReadAndMixGiveTheBitsOfTheReadThenTheMix) {
    const float* const frames[] = {Levels(0), Levels(1), Levels(2), Levels(3)};
    const simdforms::CScopedForm inForce(Form());
    struct SCase {
        int32_t m_nPrevLevel, m_nLevel, m_nPosition0, m_nPosition1;
    };
    const SCase cases[] = {
        {0, 0x2C123, 0x4100, 0x4100},       {0x2C123, 0x2C123, 0x4100, 0x7F00}, {0x2C100, 0x2CF00, 0x7F00, 0x4100},
        {0x2C11E, 0x2C123, 0x4100, 0x4180}, {0x2C123, 0x2C123, 0x4100, 0x8100}, {0x2C123, 0x3C123, 0x4100, 0x4100},
        {0x1FF00, 0x20100, 0xBFFF, 0x8000},
    };
    for (const SCase& c : cases) {
        for (const int n : {1, 2, 8, 9, 16, 17, 32, 33, 64, COscillatorKernels::kMaxFrames}) {
            for (const bool add : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << n << " frames, add " << add << ", level " << c.m_nPrevLevel << " to " << c.m_nLevel
                             << ", position " << c.m_nPosition0 << " to " << c.m_nPosition1);
                const uint32_t phase = (0x0345678u * static_cast<uint32_t>(n + 3)) & kMask;
                SOscillatorReadBlock a = Plain(nullptr, n, phase, 0x00B3C5 + 131 * n, c.m_nLevel);
                a.m_nIncrementStep = 41;
                a.m_nPrevLevel[1] = c.m_nPrevLevel;
                a.m_pFrameLevels = frames;
                a.m_nPosition0 = c.m_nPosition0;
                a.m_nPosition1 = c.m_nPosition1;
                ExpectReadThenMix(a, n, add);
            }
        }
    }
}

// The same for the two- and three-level reads (one table, their levels weighed by their gains and
// summed in the separate read's order), each form the processor has, at block lengths of whole
// vectors of both strides and with a masked rest: levels with no fraction and with the largest,
// the longest table, the last one and those past it; a start too close to move, which is held;
// a start of none, or one the form does not move (the first level but for the phase-shaped
// difference, the third but for the three-level form), which reads the target; gains of either
// sign and zero. A level that moves takes the long way.
TEST_P(OscillatorKernelsFormTest, TwoAndThreeLevelReadAndMixGiveTheBitsOfTheReadThenTheMix) {
    const float* saw = Levels(3);
    const simdforms::CScopedForm inForce(Form());
    constexpr int kFar = 0x7000;  // a way longer than any ramp below: the level moves
    struct SCase {
        int runtime;
        int32_t m_nLevel[3], m_nPrevLevel[3];
        float m_fGain[3];
        bool m_bFused;  // where no start lies a ramp or more away
        int m_nClose;   // the longest way of a start held as too close to move
    };
    const SCase cases[] = {
        {eOscRuntimeTwoLevels, {0x2C123, 0x31234, 0}, {0, 0, 0}, {-0.75f, 1.25f, 0.3f}, true, 0},
        {eOscRuntimeTwoLevels, {0x00000, 0x2CFFFF, 0}, {0x10000, 0x2CFFFF, 0}, {0.5f, 0.5f, 1.0f}, true, 0},
        {eOscRuntimeTwoLevels, {0x2C123, 0x31234, 0}, {0x2C123 + kFar, 0x31234 - 3, 0}, {1.0f, 0.0f, 1.0f}, true, 3},
        {eOscRuntimeTwoLevels, {0x2C123, 0x31234, 0}, {0, 0x31234 - kFar, 0}, {1.0f, 2.0f, 1.0f}, false, 0},
        {eOscRuntimePhaseShaped, {0x2C123, 0x2C123, 0}, {0x2C120, 0x2C126, 0}, {1.0f, -1.0f, 1.0f}, true, 3},
        {eOscRuntimePhaseShaped, {0x21000, 0x31234, 0}, {0x21000 + kFar, 0, 0}, {1.0f, -1.0f, 1.0f}, false, 0},
        {eOscRuntimeThreeLevels,
         {0x12F00, 0x5A000, 0x6C000},
         {0x12F00 + kFar, 0, 0x6C000},
         {0.3f, -0.6f, 0.9f},
         true,
         0},
        {eOscRuntimeThreeLevels, {0x0FFFF, 0x10000, 0x7F8000}, {0, 0x10001, 0x7F8002}, {1.0f, 1.0f, 1.0f}, true, 2},
        {eOscRuntimeThreeLevels, {0x12F00, 0x5A000, 0x6C000}, {0, 0, 0x6C000 - kFar}, {0.3f, -0.6f, 0.9f}, false, 0},
    };
    for (const SCase& c : cases) {
        for (const int n : {1, 8, 9, 32, 33, 64, COscillatorKernels::kMaxFrames}) {
            for (const bool add : {false, true}) {
                for (const int32_t incrementStep : {0, -2345678}) {
                    SCOPED_TRACE(testing::Message()
                                 << "runtime " << c.runtime << ", levels " << c.m_nLevel[0] << " " << c.m_nLevel[1]
                                 << " " << c.m_nLevel[2] << " from " << c.m_nPrevLevel[0] << " " << c.m_nPrevLevel[1]
                                 << " " << c.m_nPrevLevel[2] << ", " << n << " frames, add " << add
                                 << ", increment step " << incrementStep);
                    const uint32_t phase = (0x0345678u * static_cast<uint32_t>(n + 3)) & kMask;
                    SOscillatorReadBlock a = Plain(saw, n, phase, 0x00B3C5 + 131 * n, 0);
                    a.m_nIncrementStep = incrementStep;
                    a.m_nRuntime = c.runtime;
                    for (int i = 0; i < 3; ++i) {
                        a.m_nLevel[i] = c.m_nLevel[i];
                        a.m_nPrevLevel[i] = c.m_nPrevLevel[i];
                        a.m_fGain[i] = c.m_fGain[i];
                    }
                    ExpectReadThenMix(a, n, add, c.m_bFused && n > c.m_nClose ? 1 : 0);
                }
            }
        }
    }
}

// The read-and-mix frames at sixteen lanes, the AVX-512 form's width, with its walk, lane order,
// masks and ramps (each vector a pair of AVX2 registers here, as no processor of CI runs that
// form), give the bits of the eight-lane form, which the tests above hold to the read and then the
// mix: one held level, two and three weighed levels, and a wavetable's frames with the level and
// the position held or moving either way, at lengths around the sixteen-lane stride (whole
// vectors, whose last step is read alone, and a masked rest), writing and adding, the increment
// ramping and wrapping; nothing past the block is written.
TEST_F(OscillatorKernelsTest, SixteenLaneReadAndMixGiveTheBitsOfTheEightLaneForm) {
    if (!simdforms::MachineRuns(eSimdForm::kAvx2)) GTEST_SKIP() << "avx2 is not run by this processor";
    const float* saw = Levels(3);
    const float gL = 0.7f, dL = -0.0011f, gR = 0.3f, dR = 0.0007f;
    // A form's read-and-mix of n steps from phase at increment (ramping by incrementStep).
    using Form = std::function<void(uint32_t phase, int32_t increment, int32_t incrementStep, float& held, float* out,
                                    int32_t n, bool add)>;
    auto expectSameBits = [&](const char* what, const Form& eight, const Form& sixteen) {
        for (const int n : {1, 2, 8, 15, 16, 17, 31, 32, 33, 64, 1000, COscillatorKernels::kMaxFrames}) {
            for (const bool add : {false, true}) {
                for (const int32_t incrementStep : {0, 41, -2345678}) {
                    SCOPED_TRACE(testing::Message() << what << ", " << n << " frames, add " << add
                                                    << ", increment step " << incrementStep);
                    std::vector<float> outA(2 * static_cast<size_t>(n) + 40, -3.0f), outB(outA.size(), -3.0f);
                    for (size_t k = 0; k < 2 * static_cast<size_t>(n); ++k)
                        outA[k] = outB[k] = 0.01f * static_cast<float>(k % 7);
                    const uint32_t phase = (0x0345678u * static_cast<uint32_t>(n + 3)) & kMask;
                    const int32_t increment = 0x00B3C5 + 131 * n;
                    float heldA = 0.125f, heldB = 0.125f;
                    eight(phase, increment, incrementStep, heldA, outA.data(), n, add);
                    sixteen(phase, increment, incrementStep, heldB, outB.data(), n, add);
                    for (size_t k = 0; k < outA.size(); ++k) ASSERT_EQ(outA[k], outB[k]) << "value " << k;
                    for (size_t k = 2 * static_cast<size_t>(n); k < outB.size(); ++k)
                        ASSERT_EQ(outB[k], -3.0f) << "past " << k;
                    EXPECT_EQ(heldA, heldB);
                }
            }
        }
    };
    using K = COscillatorKernels;
    expectSameBits(
        "held level",
        [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
            K::RenderHeldMixStereoWide(saw, 0x2C123, p, i, j, h, o, n, gL, dL, gR, dR, a);
        },
        [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
            sixteenlanes::HeldMix(saw, 0x2C123, p, i, j, h, o, n, gL, dL, gR, dR, a);
        });
    const SLevelsRead levels[] = {{saw, 2, {0x31234, 0x2C123, 0}, {1.25f, -0.75f, 0.0f}},
                                  {saw, 3, {0x6C000, 0x5A000, 0x12F00}, {0.9f, -0.6f, 0.3f}}};
    for (const SLevelsRead& read : levels) {
        expectSameBits(
            read.m_nLevels == 2 ? "two levels" : "three levels",
            [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
                K::RenderLevelsMixStereoWide(read, p, i, j, h, o, n, gL, dL, gR, dR, a);
            },
            [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
                sixteenlanes::LevelsMix(read, p, i, j, h, o, n, gL, dL, gR, dR, a);
            });
    }
    // Level and position with their steps; neither leaves its table or its pair of frames over
    // the longest block.
    struct SFrames {
        int32_t m_nLevel, m_nLevelStep, m_nPosition, m_nPositionStep;
    };
    const SFrames cases[] = {{0x2C123, 0, 0x1000, 0}, {0x2C100, 3, 0x0100, 10}, {0x2CF00, -3, 0x3F00, -9}};
    for (const SFrames& c : cases) {
        const int32_t table = c.m_nLevel >> 16;
        const int32_t start = CWaveTableManager::sWaveformStarts[table];
        const SFramesRead read{{Levels(0) + start, Levels(1) + start},
                               static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[table]),
                               c.m_nLevel,
                               c.m_nLevelStep,
                               c.m_nPosition,
                               c.m_nPositionStep};
        expectSameBits(
            "frames",
            [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
                K::RenderFramesMixStereoWide(read, p, i, j, h, o, n, gL, dL, gR, dR, a);
            },
            [&](uint32_t p, int32_t i, int32_t j, float& h, float* o, int32_t n, bool a) {
                sixteenlanes::FramesMix(read, p, i, j, h, o, n, gL, dL, gR, dR, a);
            });
    }
}

TEST_F(OscillatorKernelsTest, PointReadFollowsTheLevelAcrossTheCycleAndItsWrap) {
    // The sine's level 0 holds 4096 points, so u = 256 k is point k exactly and u = 256 k + 128
    // halfway to the next; a sine's partial is far below where the read's curve departs from the
    // points. The first and last points read the pairs before and after the cycle: a wrong copy
    // there shows as an error of the size of the wave.
    const float* sine = Levels(0);
    const float* v = sine + CWaveTableManager::sWaveformStarts[0];
    ASSERT_EQ(CWaveTableManager::sWaveformLengths[0], 4096);
    for (const uint32_t k : {0u, 1u, 1023u, 2048u, 4094u, 4095u}) {
        const uint32_t next = (k + 1) % 4096;
        EXPECT_NEAR(COscillatorKernels::ReadPoint(sine, 0, 256 * k), v[2 * k], 2e-5f) << k;
        EXPECT_NEAR(COscillatorKernels::ReadPoint(sine, 0, 256 * k + 128), 0.5f * (v[2 * k] + v[2 * next]), 2e-5f) << k;
    }
    // A level's blend moves every point towards the next level's by its difference.
    const uint32_t u = 256 * 600 + 100;
    const float low = COscillatorKernels::ReadPoint(sine, 0, u);
    const float high = COscillatorKernels::ReadPoint(sine, 0xFFFF, u);
    EXPECT_NEAR(COscillatorKernels::ReadPoint(sine, 0x4000, u), low + 0.25f * (high - low) * (65536.0f / 65535.0f),
                1e-6f);
}

// A block at one level, its phases four steps at a time and read four steps at a time with a
// scalar remainder, gives at every step the bits of the single point read at that step's phase
// (q increments plus q (q - 1) / 2 increment steps on), also with a ramping increment that wraps.
TEST_F(OscillatorKernelsTest, AConstantLevelBlockIsThePointReadAtEveryStep) {
    const float* saw = Levels(3);
    for (const int n : {1, 3, 4, 7, 16, 61, COscillatorKernels::kMaxFrames}) {
        for (const int32_t level : {0, 0x4000, 0x2C123}) {
            for (const int32_t incrementStep : {0, 37, -1234567}) {
                const uint32_t phase = 0x0123457u * static_cast<uint32_t>(n) & kMask;
                const int32_t increment = 0x00A3C5 + 977 * n;
                SOscillatorReadBlock b = Plain(saw, n, phase, increment, level);
                b.m_nIncrementStep = incrementStep;
                const std::vector<float> out = Render(b);
                std::vector<uint32_t> phases(static_cast<size_t>(n));
                for (int q = 0; q < n; ++q) {
                    const uint32_t uq = static_cast<uint32_t>(q);
                    const uint32_t at = (phase + uq * static_cast<uint32_t>(increment) +
                                         (uq * (uq - 1u) / 2u) * static_cast<uint32_t>(incrementStep)) &
                                        kMask;
                    phases[static_cast<size_t>(q)] = at;
                    ASSERT_EQ(out[static_cast<size_t>(q)],
                              COscillatorKernels::ReadPoint(saw, level, at >> COscillatorKernels::kReadShift))
                        << n << " frames, level " << level << ", increment step " << incrementStep << ", step " << q;
                }
                // The SSE2 base of the read, which RenderSamples passes over where the processor has
                // AVX2, gives the same bits.
                std::vector<float> base(static_cast<size_t>(n));
                ReadHeldLevel(saw, level, phases.data(), base.data(), n);
                for (int q = 0; q < n; ++q)
                    ASSERT_EQ(base[static_cast<size_t>(q)], out[static_cast<size_t>(q)]) << n << " frames, step " << q;
            }
        }
    }
}

TEST_F(OscillatorKernelsTest, PhaseAdvanceMatchesStepwiseRamp) {
    uint32_t phase = 123456789u & kMask;
    int32_t inc = 900000;
    const int32_t step = -1234;
    uint32_t stepwise = phase;
    for (int q = 0; q < 64; ++q) {
        stepwise = (stepwise + static_cast<uint32_t>(inc)) & kMask;
        inc += step;
    }
    EXPECT_EQ(COscillatorKernels::AdvancePhase(phase, 900000, step, 64), stepwise);
}

// Pulse: the wave minus its copy shifted by the phase; a reference built from single reads.
TEST_F(OscillatorKernelsTest, PulseIsTheSawMinusItsShiftedCopy) {
    const float* saw = Levels(3);
    const int n = 64;
    const int32_t inc = 40 << 16;  // 40 source samples per frame
    const int32_t level = 12 << 16;
    for (float width : {0.0f, 0.25f, 0.5f}) {
        SOscillatorReadBlock b = Plain(saw, n, 5u << 16, inc, level);
        b.m_nRuntime = eOscRuntimePulse;
        b.m_nPulseOffset0 = b.m_nPulseOffset1 = static_cast<int32_t>(width * 2048 * 65536);
        const std::vector<float> out = Render(b);
        uint32_t phase = 5u << 16;
        float peak = 0.0f;
        for (int q = 0; q < n; ++q) {
            const float a = COscillatorKernels::ReadPoint(saw, level, phase >> COscillatorKernels::kReadShift);
            const float c = COscillatorKernels::ReadPoint(
                saw, level,
                ((phase + static_cast<uint32_t>(b.m_nPulseOffset1)) & kMask) >> COscillatorKernels::kReadShift);
            EXPECT_NEAR(out[static_cast<size_t>(q)], a - c, 1e-5f) << width << " " << q;
            peak = std::fmax(peak, std::fabs(out[static_cast<size_t>(q)]));
            phase = (phase + static_cast<uint32_t>(inc)) & kMask;
        }
        if (width == 0.0f) {
            EXPECT_EQ(peak, 0.0f);
        }
        if (width == 0.5f) {
            EXPECT_GT(peak, 0.5f);  // a square of the saw's height
        }
        EXPECT_EQ(b.m_nPhase, phase);
    }
}

TEST_F(OscillatorKernelsTest, PulseWidthRampsPerStep) {
    const float* saw = Levels(3);
    const int n = 32;
    SOscillatorReadBlock b = Plain(saw, n, 0, 30 << 16, 8 << 16);
    b.m_nRuntime = eOscRuntimePulse;
    b.m_nPulseOffset0 = 0;
    b.m_nPulseOffset1 = 1 << 26;  // half a cycle
    const std::vector<float> out = Render(b);
    const int32_t d = (b.m_nPulseOffset1 - b.m_nPulseOffset0) / n;
    uint32_t phase = 0;
    for (int q = 0; q < n; ++q) {
        const uint32_t shifted = (phase + static_cast<uint32_t>(q * d)) & kMask;
        const float expect = COscillatorKernels::ReadPoint(saw, 8 << 16, phase >> COscillatorKernels::kReadShift) -
                             COscillatorKernels::ReadPoint(saw, 8 << 16, shifted >> COscillatorKernels::kReadShift);
        EXPECT_NEAR(out[static_cast<size_t>(q)], expect, 2e-5f) << q;
        phase = (phase + (30u << 16)) & kMask;
    }
}

// Frequency modulation: each step advances by int(H x m[f]) with the float increment ramping.
TEST_F(OscillatorKernelsTest, FrequencyModulationFollowsTheModulatedIncrement) {
    const float* sine = Levels(0);
    const int n = 128;
    std::vector<float> mod(n);
    for (int f = 0; f < n; ++f) mod[static_cast<size_t>(f)] = 1.0f + 0.8f * std::sin(0.2f * f);
    SOscillatorReadBlock b = Plain(sine, n, 7u << 20, 0, 4 << 16);
    b.m_nModulation = 1;
    b.m_pModulation = mod.data();
    b.m_fIncrement0 = 20.0f * 65536.0f;
    b.m_fIncrement1 = 60.0f * 65536.0f;
    const std::vector<float> out = Render(b);
    uint32_t phase = 7u << 20;
    for (int q = 0; q < n; ++q) {
        EXPECT_NEAR(out[static_cast<size_t>(q)],
                    COscillatorKernels::ReadPoint(sine, 4 << 16, phase >> COscillatorKernels::kReadShift), 1e-5f)
            << q;
        const float h = b.m_fIncrement0 + q * ((b.m_fIncrement1 - b.m_fIncrement0) / n);
        phase = (phase + static_cast<uint32_t>(static_cast<int32_t>(h * mod[static_cast<size_t>(q)]))) & kMask;
    }
    EXPECT_EQ(b.m_nPhase, phase);
    EXPECT_EQ(COscillatorKernels::AdvancePhaseFM(7u << 20, b.m_fIncrement0, b.m_fIncrement1, n, mod.data(), n), phase);
}

// Phase modulation: the read is offset by a cycle x m[f]; the phase itself advances plainly.
TEST_F(OscillatorKernelsTest, PhaseModulationOffsetsTheReadOnly) {
    const float* sine = Levels(0);
    const int n = 96;
    std::vector<float> mod(n);
    for (int f = 0; f < n; ++f) mod[static_cast<size_t>(f)] = 0.3f * std::cos(0.37f * f);
    const int32_t inc = 25 << 16, step = 300;
    SOscillatorReadBlock b = Plain(sine, n, 1u << 24, inc, 6 << 16);
    b.m_nIncrementStep = step;
    b.m_nModulation = 2;
    b.m_pModulation = mod.data();
    const std::vector<float> out = Render(b);
    uint32_t phase = 1u << 24;
    for (int q = 0; q < n; ++q) {
        const uint32_t read =
            (phase + static_cast<uint32_t>(static_cast<int32_t>(2048.0f * 65536.0f * mod[static_cast<size_t>(q)]))) &
            kMask;
        EXPECT_NEAR(out[static_cast<size_t>(q)],
                    COscillatorKernels::ReadPoint(sine, 6 << 16, read >> COscillatorKernels::kReadShift), 1e-5f)
            << q;
        phase = (phase + static_cast<uint32_t>(inc + q * step)) & kMask;
    }
    EXPECT_EQ(b.m_nPhase, phase);
}

// Wavetable: the position's 14-bit fraction crossfades two frames, and a moving position
// moves per step.
TEST_F(OscillatorKernelsTest, WavetableMorphsBetweenTwoFrames) {
    const float* frames[3] = {Levels(0), Levels(3), Levels(3)};  // sine, saw, repeated last frame
    const int32_t span = (3 - 2) * 16384;
    const int n = 64;
    const int32_t level = 10 << 16;
    for (int32_t p : {0, span / 4, span / 2, span}) {
        SOscillatorReadBlock b = Plain(nullptr, n, 0, 32 << 16, level);
        b.m_pFrameLevels = frames;
        b.m_nPosition0 = b.m_nPosition1 = p;
        const std::vector<float> out = Render(b);
        const float w = static_cast<float>(p & 0x3FFF) / 16384.0f;
        const int k = p >> 14;
        uint32_t phase = 0;
        for (int q = 0; q < n; ++q) {
            const float a = COscillatorKernels::ReadPoint(frames[k], level, phase >> COscillatorKernels::kReadShift);
            const float c =
                COscillatorKernels::ReadPoint(frames[k + 1], level, phase >> COscillatorKernels::kReadShift);
            EXPECT_NEAR(out[static_cast<size_t>(q)], (1.0f - w) * a + w * c, 1e-5f) << p << " " << q;
            phase = (phase + (32u << 16)) & kMask;
        }
    }
    // Moving from frame 0 to frame 1 over the block, the level held or moving across mip levels
    // too: the bits of the two frames' point reads blended step by step, at lengths that leave a
    // tail beyond the vectors.
    for (const int steps : {61, 64}) {
        for (const int32_t from : {level, (7 << 16) + 0x1234}) {
            SOscillatorReadBlock b = Plain(nullptr, steps, 0, 32 << 16, level);
            b.m_pFrameLevels = frames;
            b.m_nPosition0 = 0;
            b.m_nPosition1 = span;
            b.m_nPrevLevel[1] = from;
            const std::vector<float> out = Render(b);
            const int32_t levelStep = (level - from) / steps;
            uint32_t phase = 0;
            for (int q = 0; q < steps; ++q) {
                const int32_t p = q * (span / steps);
                const float w = static_cast<float>(p & 0x3FFF) / 16384.0f;
                const int32_t at = from + q * levelStep;
                const float expect =
                    (1.0f - w) * COscillatorKernels::ReadPoint(frames[0], at, phase >> COscillatorKernels::kReadShift) +
                    w * COscillatorKernels::ReadPoint(frames[1], at, phase >> COscillatorKernels::kReadShift);
                ASSERT_EQ(out[static_cast<size_t>(q)], expect)
                    << steps << " steps from level " << from << ", step " << q;
                phase = (phase + (32u << 16)) & kMask;
            }
        }
    }
}

// Blocks of one, two or three levels, held or moving across mip levels (as a glide or vibrato
// moves them), give at every step the bits of the point reads of their levels weighed by their
// gains in the scalar read's order: level 1 moves in every form, level 0 with the phase-shaped
// difference, level 2 in the three-level form. The SSE2 base of the moving read gives the same
// bits as the path RenderSamples takes.
TEST_F(OscillatorKernelsTest, HeldAndMovingLevelsAreTheirPointReadsWeighedByTheirGains) {
    const float* saw = Levels(3);
    const struct {
        int runtime;
        bool moves[3];
    } forms[] = {{eOscRuntimeSingle, {false, true, false}},
                 {eOscRuntimeTwoLevels, {false, true, false}},
                 {eOscRuntimePhaseShaped, {true, true, false}},
                 {eOscRuntimeThreeLevels, {false, true, true}}};
    const int32_t targets[3] = {0x31234, 0x5A000, 0x12F00}, starts[3] = {0x2C123, 0x3FFF0, 0x6C000};
    const float gains[3] = {-0.75f, 1.25f, 0.3f};
    for (const auto& form : forms) {
        for (const bool moving : {false, true}) {
            for (const int n : {7, 16, 61, COscillatorKernels::kMaxFrames}) {
                SCOPED_TRACE(testing::Message() << "runtime " << form.runtime << (moving ? ", moving" : ", held")
                                                << ", " << n << " steps");
                SOscillatorReadBlock b = Plain(saw, n, 0x0123457u, 0x00A3C5 + 977 * n, targets[1]);
                b.m_nRuntime = form.runtime;
                for (int i = 0; i < 3; ++i) {
                    b.m_nLevel[i] = targets[i];
                    b.m_nPrevLevel[i] = moving ? starts[i] : 0;
                    b.m_fGain[i] = gains[i];
                }
                const std::vector<float> out = Render(b);
                int32_t level[3], step[3];
                for (int i = 0; i < 3; ++i) {
                    const bool moves = moving && form.moves[i];
                    level[i] = moves ? starts[i] : targets[i];
                    step[i] = moves ? (targets[i] - starts[i]) / n : 0;
                }
                std::vector<uint32_t> phases(static_cast<size_t>(n));
                for (int q = 0; q < n; ++q) {
                    const uint32_t at = (0x0123457u + static_cast<uint32_t>(q) * (0x00A3C5u + 977u * n)) & kMask;
                    phases[static_cast<size_t>(q)] = at;
                    float read[3];
                    for (int i = 0; i < 3; ++i)
                        read[i] = COscillatorKernels::ReadPoint(saw, level[i] + q * step[i],
                                                                at >> COscillatorKernels::kReadShift);
                    float expected = read[1];
                    if (form.runtime == eOscRuntimeTwoLevels || form.runtime == eOscRuntimePhaseShaped)
                        expected = gains[1] * read[1] + gains[0] * read[0];
                    if (form.runtime == eOscRuntimeThreeLevels)
                        expected = gains[2] * read[2] + gains[1] * read[1] + gains[0] * read[0];
                    ASSERT_EQ(out[static_cast<size_t>(q)], expected) << "step " << q;
                }
                if (form.runtime == eOscRuntimeSingle && moving) {
                    std::vector<float> base(static_cast<size_t>(n));
                    ReadMovingLevel(saw, level[1], step[1], phases.data(), base.data(), n);
                    EXPECT_EQ(base, out);
                }
            }
        }
    }
}

TEST_F(OscillatorKernelsTest, LevelsRampFromTheirPreviousValueUnlessNone) {
    const float* saw = Levels(3);
    const int n = 40;
    SOscillatorReadBlock b = Plain(saw, n, 0, 50 << 16, 20 << 16);
    b.m_nPrevLevel[1] = 10 << 16;
    const std::vector<float> moving = Render(b);
    uint32_t phase = 0;
    const int32_t step = ((20 << 16) - (10 << 16)) / n;
    for (int q = 0; q < n; ++q) {
        EXPECT_NEAR(moving[static_cast<size_t>(q)],
                    COscillatorKernels::ReadPoint(saw, (10 << 16) + q * step, phase >> COscillatorKernels::kReadShift),
                    1e-5f);
        phase = (phase + (50u << 16)) & kMask;
    }
    SOscillatorReadBlock c = Plain(saw, n, 0, 50 << 16, 20 << 16);
    c.m_nPrevLevel[1] = 0;  // none: constant at the target
    const std::vector<float> constant = Render(c);
    EXPECT_NEAR(constant[5],
                COscillatorKernels::ReadPoint(saw, 20 << 16, (5u * (50u << 16)) >> COscillatorKernels::kReadShift),
                1e-6f);
}

TEST_F(OscillatorKernelsTest, ToneDifferenceWithEqualLevelsIsSilent) {
    int runtime = 0, l1 = 0, l2 = 0, l3 = 0;
    float g1 = 0, g2 = 0, g3 = 0;
    int wave = 3;
    CDSPHelpers::GetAlgorithmDetails(3, wave, 1, 1.0f, 0.3f, 7.0f, runtime, l1, l2, l3, g1, g2, g3, 0.0f);
    ASSERT_EQ(l1, l2);
    SOscillatorReadBlock b = Plain(Levels(3), 32, 0, 44 << 16, l2);
    b.m_nRuntime = runtime;
    b.m_nLevel[0] = l1;
    b.m_fGain[0] = g1;
    b.m_fGain[1] = g2;
    for (float v : Render(b)) EXPECT_EQ(v, 0.0f);
}

TEST_F(OscillatorKernelsTest, BitDepthTruncatesToItsSteps) {
    SOscillatorReadBlock b = Plain(Levels(0), 64, 0, 33 << 16, 4 << 16);
    b.m_nRuntime = eOscRuntimeBitDepth;
    b.m_fShape0 = b.m_fShape1 = 4.0f;
    const std::vector<float> out = Render(b);
    uint32_t phase = 0;
    for (int q = 0; q < 64; ++q) {
        const float v = COscillatorKernels::ReadPoint(Levels(0), 4 << 16, phase >> COscillatorKernels::kReadShift);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(q)], static_cast<float>(static_cast<int>(4.0f * v)) / 4.0f);
        phase = (phase + (33u << 16)) & kMask;
    }
}

TEST_F(OscillatorKernelsTest, WindowedSyncWithRatioOneIsTheWindowedWave) {
    const float ratio = 1.0f / 2048.0f;
    SOscillatorReadBlock b = Plain(Levels(3), 64, 0, 64 << 16, 4 << 16);
    b.m_nRuntime = eOscRuntimeWindowedSync;
    b.m_fShape0 = b.m_fShape1 = ratio;
    b.m_pSyncWindow = CSynthTables::syncWindows[2];
    const std::vector<float> out = Render(b);
    uint32_t phase = 0;
    for (int q = 0; q < 64; ++q) {
        const float* w = CSynthTables::syncWindows[2];
        const uint32_t i = phase >> 16;
        const float window = w[i] + (static_cast<float>(phase & 0xFFFF) / 65536.0f) * (w[i + 1] - w[i]);
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(ratio * static_cast<float>(phase))) & 0xFFFF;
        EXPECT_NEAR(out[static_cast<size_t>(q)],
                    window * COscillatorKernels::ReadPoint(Levels(3), 4 << 16, COscillatorKernels::ReadFraction16(u)),
                    1e-5f);
        phase = (phase + (64u << 16)) & kMask;
    }
}

// Radix-2 spectrum of a Blackman-Harris windowed block, in dB relative to its peak.
std::vector<double> SpectrumDb(const std::vector<float>& x, CFFTProcessor& fft) {
    const size_t n = x.size();
    std::vector<float> w(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        w[i] = static_cast<float>(
            x[i] * (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t)));
    }
    std::vector<SComplexNumber> bins(n);
    fft.FFT(w.data(), bins.data());
    std::vector<double> db(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        db[k] = 10.0 * std::log10(1e-30 + bins[k].re * static_cast<double>(bins[k].re) +
                                  bins[k].im * static_cast<double>(bins[k].im));
    return db;
}

// A sawtooth swept over the keyboard through the level the oscillator picks for it (tone 1):
// every spectral peak that is not a harmonic below the Nyquist frequency is an alias (or an
// interpolation image); the worst one, relative to the fundamental, stays small.
TEST_F(OscillatorKernelsTest, SawSweepShowsNoAliasingBeyondTheMipLevels) {
    const int N = 16384;
    const double rate = 44100.0;
    CFFTProcessor fft(N);
    const CPeriodicWaveTable* table = m_manager->GetWavetable(3);
    double worst = -400.0;
    int worstNote = -1;
    double worstHz = 0.0;
    double worstAudible = -400.0;
    std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames);
    for (int note = 24; note <= 120; note += 2) {
        const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double s = f0 * 2048.0 / rate;  // source samples per output sample
        const float e = table->m_fInverseInterval * static_cast<float>(17.31234 * std::log(s));
        int runtime = 0, l1 = 0, l2 = 0, l3 = 0, wave = 3;
        float g1 = 0, g2 = 0, g3 = 0;
        CDSPHelpers::GetAlgorithmDetails(3, wave, 0, 1.0f, 0.0f, e, runtime, l1, l2, l3, g1, g2, g3, 0.0f);
        std::vector<float> x(N);
        uint32_t phase = 0;
        for (int at = 0; at < N; at += 1024) {
            SOscillatorReadBlock b = Plain(table->m_pLevels, 1024, phase, static_cast<int32_t>(s * 65536.0), l2);
            b.m_nRuntime = runtime;
            COscillatorKernels::RenderSamples(b, phases.data(), x.data() + at);
            phase = b.m_nPhase;
        }
        const std::vector<double> db = SpectrumDb(x, fft);
        const double binHz = rate / N;
        const double fundamental = db[static_cast<size_t>(std::lround(f0 / binHz))];
        // Peaks away from every harmonic (a window's main lobe is 4 bins wide each side).
        for (size_t k = 8; k < db.size(); ++k) {
            const double hz = static_cast<double>(k) * binHz;
            const double harmonic = std::round(hz / f0);
            if (harmonic >= 1.0 && std::fabs(hz - harmonic * f0) < 8.0 * binHz) continue;
            if (hz < 18000.0 && db[k] - fundamental > worstAudible) worstAudible = db[k] - fundamental;
            if (db[k] - fundamental > worst) {
                worst = db[k] - fundamental;
                worstNote = note;
                worstHz = hz;
            }
        }
    }
    std::printf("worst alias component: %.1f dB below the fundamental (note %d, %.0f Hz)\n", -worst, worstNote,
                worstHz);
    std::printf("worst alias component below 18 kHz: %.1f dB below the fundamental\n", -worstAudible);
    EXPECT_LT(worst, -50.0);
    EXPECT_LT(worstAudible, -65.0);
}

}  // namespace
