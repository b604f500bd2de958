// Effects that pass over silence while their memory holds only zeros: what comes out around the silence matches a full render of a signal just above the silence level.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/CReverb.h"
#include "foundation/EngineStructures.h"
#include "tests/dsp/EffectTestFixture.h"

namespace {

using namespace effecttest;

constexpr size_t kStretch = 40 * kBlock;

// An effect with the record it reads, made fresh for each run.
struct SEffectUnderTest {
    std::unique_ptr<SReverbChunk> reverb;
    std::unique_ptr<SEchoChunk> echo;
    std::unique_ptr<CEffect> effect;
};

SEffectUnderTest MakeReverb(CMidiChannel* channel) {
    SEffectUnderTest t;
    t.reverb = std::make_unique<SReverbChunk>();
    SReverbChunk& r = *t.reverb;
    r.m_Mix.m_nValue = 12000;
    r.m_Balance.m_nValue = 12000;
    r.m_Decay.m_nValue = 8192;
    r.m_nDensity = 8000;
    r.m_nSpread = 8000;
    r.m_nModulationDepth = 16000;  // the drift moves the loops' delays
    r.m_nModulationRate = 100 * 128;
    r.m_Equaliser2.m_nOn = 100 * 128;
    t.effect = std::make_unique<CReverb>(kHostRate, channel, nullptr, &r);
    t.effect->PrepareMemory();
    return t;
}

SEffectUnderTest MakeEcho(CMidiChannel* channel) {
    SEffectUnderTest t;
    t.echo = std::make_unique<SEchoChunk>();
    SEchoChunk& r = *t.echo;
    r.m_Mix.m_nValue = ValueFor(CMidiSynthEngine::VolumeTableLinear, 0.5f);
    r.m_Feedback.m_nValue = ValueFor(CMidiSynthEngine::VolumeTableDoubleSided, 0.7f);
    const int32_t unity = ValueFor(CMidiSynthEngine::SaturationGainTable, 1.0f);
    for (SEQ2Band& band : r.m_Filters.m_Bands) {
        band.m_nType = 0;
        band.m_Gain.m_nValue = unity;
        band.m_Frequency.m_nValue = 8000;
    }
    r.m_LeftTime.m_nValue = 300;  // echoes well inside each stretch
    r.m_RightTime.m_nValue = 500;
    t.effect = std::make_unique<CEcho>(kHostRate, channel, nullptr, &r);
    t.effect->PrepareMemory();
    return t;
}

// Silence, a tone, the silence its tail decays into, the tone again.
SStereo Sequence(float silence) {
    const SStereo tone = Sine(kStretch, 330.0, 0.5, kHostRate);
    SStereo s(4 * kStretch, silence);
    for (size_t k = 0; k < kStretch; ++k) {
        for (size_t at : {kStretch + k, 3 * kStretch + k}) {
            s.left[at] = tone.left[k];
            s.right[at] = tone.right[k];
        }
    }
    return s;
}

using Factory = std::function<SEffectUnderTest(CMidiChannel*)>;

class EffectSilenceTest : public EffectTest {};

TEST_F(EffectSilenceTest, OutputAroundSilenceMatchesAFullRenderOfANearlySilentInput) {
    const struct {
        const char* name;
        Factory make;
    } cases[] = {{"reverb", MakeReverb}, {"echo", MakeEcho}};
    for (const auto& c : cases) {
        // 1e-12 is well above the silence level, so that input is rendered in full throughout.
        SEffectUnderTest skipping = c.make(Channel());
        const SStereo out = RunEffect(*skipping.effect, Sequence(0.0f));
        SEffectUnderTest full = c.make(Channel());
        const SStereo reference = RunEffect(*full.effect, Sequence(1e-12f));
        ASSERT_TRUE(AllFinite(out)) << c.name;
        // The tail into the second silence is there, so the comparison sees the memory.
        std::vector<float> tail(out.left.begin() + 2 * kStretch, out.left.begin() + 3 * kStretch);
        EXPECT_GT(Peak(tail), 1e-3f) << c.name;
        float worst = 0.0f;
        for (size_t k = 0; k < out.size(); ++k) {
            worst = std::max(worst, std::fabs(out.left[k] - reference.left[k]));
            worst = std::max(worst, std::fabs(out.right[k] - reference.right[k]));
        }
        EXPECT_LT(worst, 1e-7f) << c.name;
    }
}

}  // namespace
