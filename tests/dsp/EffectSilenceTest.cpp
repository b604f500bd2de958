// Effects that pass over silence while their memory holds only zeros: what comes out around the silence matches a full render of a signal just above the silence level.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/CReverb.h"
#include "foundation/EffectChunks.h"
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

SEffectUnderTest MakeReverb(CRenderContext* channel) {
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

SEffectUnderTest MakeEcho(CRenderContext* channel) {
    SEffectUnderTest t;
    t.echo = std::make_unique<SEchoChunk>();
    SEchoChunk& r = *t.echo;
    r.m_Mix.m_nValue = ValueFor(CSynthTables::VolumeTableLinear, 0.5f);
    r.m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.7f);
    const int32_t unity = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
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

// Silence, a tone, the silence its tail decays into, the tone again; the first silence lasts
// leading frames.
SStereo Sequence(float silence, size_t leading = kStretch) {
    const SStereo tone = Sine(kStretch, 330.0, 0.5, kHostRate);
    SStereo s(leading + 3 * kStretch, silence);
    for (size_t k = 0; k < kStretch; ++k) {
        for (size_t at : {leading + k, leading + 2 * kStretch + k}) {
            s.left[at] = tone.left[k];
            s.right[at] = tone.right[k];
        }
    }
    return s;
}

using Factory = std::function<SEffectUnderTest(CRenderContext*)>;

class EffectSilenceTest : public EffectTest {};

TEST_F(EffectSilenceTest, OutputAroundSilenceMatchesAFullRenderOfANearlySilentInput) {
    // The long silence lets the reverb's drift begin many legs before the tone.
    const struct {
        const char* name;
        Factory make;
        size_t leading;
    } cases[] = {
        {"reverb", MakeReverb, kStretch}, {"echo", MakeEcho, kStretch}, {"reverb, long", MakeReverb, 20 * kStretch}};
    for (const auto& c : cases) {
        // 1e-12 is well above the silence level, so that input is rendered in full throughout.
        SEffectUnderTest skipping = c.make(Channel());
        const SStereo out = RunEffect(*skipping.effect, Sequence(0.0f, c.leading));
        SEffectUnderTest full = c.make(Channel());
        const SStereo reference = RunEffect(*full.effect, Sequence(1e-12f, c.leading));
        ASSERT_TRUE(AllFinite(out)) << c.name;
        // The tail into the second silence is there, so the comparison sees the memory.
        std::vector<float> tail(out.left.begin() + static_cast<std::ptrdiff_t>(c.leading + kStretch),
                                out.left.begin() + static_cast<std::ptrdiff_t>(c.leading + 2 * kStretch));
        EXPECT_GT(Peak(tail), 1e-3f) << c.name;
        float worst = 0.0f;
        for (size_t k = 0; k < out.size(); ++k) {
            worst = std::max(worst, std::fabs(out.left[k] - reference.left[k]));
            worst = std::max(worst, std::fabs(out.right[k] - reference.right[k]));
        }
        EXPECT_LT(worst, 1e-7f) << c.name;
    }
}

// Handed silence without its samples, an effect whose memory is silent passes it on and moves its
// state as rendering it would: around it, the output is the render's bit for bit. Once the tone
// has filled the memory it declines and changes nothing, and the render goes on as before.
TEST_F(EffectSilenceTest, PassingSilenceOnMatchesRenderingIt) {
    const struct {
        const char* name;
        Factory make;
    } cases[] = {{"reverb", MakeReverb}, {"echo", MakeEcho}};
    const size_t leading = 12 * kStretch;
    const SStereo in = Sequence(1e-20f, leading);
    for (const auto& c : cases) {
        // A channel each, so that both draw the same anti-denormal noise.
        std::unique_ptr<CChannelInterface> other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
        CRenderContext& otherChannel = *other->GetRenderContext();
        SEffectUnderTest passing = c.make(Channel());
        SEffectUnderTest rendering = c.make(&otherChannel);
        const SStereo reference = RunEffect(*rendering.effect, in);
        SStereo out(in.size());
        int passed = 0, declined = 0;
        for (size_t start = 0; start < in.size(); start += kBlock) {
            const bool silent = in.left[start] == 1e-20f && in.left[start + kBlock - 1] == 1e-20f;
            if (silent && passing.effect->PassesSilence(kBlock)) {
                std::copy_n(in.left.begin() + static_cast<std::ptrdiff_t>(start), kBlock,
                            out.left.begin() + static_cast<std::ptrdiff_t>(start));
                std::copy_n(in.right.begin() + static_cast<std::ptrdiff_t>(start), kBlock,
                            out.right.begin() + static_cast<std::ptrdiff_t>(start));
                ++passed;
                continue;
            }
            declined += silent ? 1 : 0;
            std::vector<float> l(in.left.begin() + static_cast<std::ptrdiff_t>(start),
                                 in.left.begin() + static_cast<std::ptrdiff_t>(start + kBlock));
            std::vector<float> r(in.right.begin() + static_cast<std::ptrdiff_t>(start),
                                 in.right.begin() + static_cast<std::ptrdiff_t>(start + kBlock));
            passing.effect->ProcessStereo(l.data(), r.data(), out.left.data() + start, out.right.data() + start,
                                          kBlock);
        }
        EXPECT_EQ(passed, static_cast<int>(leading / kBlock)) << c.name;
        EXPECT_GT(declined, 0) << c.name;  // the tail's silence
        EXPECT_EQ(out.left, reference.left) << c.name;
        EXPECT_EQ(out.right, reference.right) << c.name;
        // The noise is the channel's: what comes after the effect draws on from where it would.
        EXPECT_EQ(Channel()->GetDenormalNoiseCursor(), otherChannel.GetDenormalNoiseCursor()) << c.name;
    }
}

// Once a tail has died below the silence level, an effect that has sounded passes silence on
// again, as one that never sounded does, and is fed again by the next tone: a short echo and a
// short reverb, a tone, then silence until it is passed on (within 30 s), then the tone.
TEST_F(EffectSilenceTest, AnEffectWhoseTailHasDiedPassesSilenceOnAgain) {
    const struct {
        const char* name;
        Factory make;
    } cases[] = {{"reverb",
                  [](CRenderContext* channel) {
                      SEffectUnderTest t = MakeReverb(channel);
                      t.reverb->m_Decay.m_nValue = 0;
                      return t;
                  }},
                 {"echo", [](CRenderContext* channel) {
                      SEffectUnderTest t = MakeEcho(channel);
                      t.echo->m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.3f);
                      return t;
                  }}};
    const SStereo tone = Sine(kStretch, 330.0, 0.5, kHostRate);
    for (const auto& c : cases) {
        SEffectUnderTest t = c.make(Channel());
        std::vector<float> outL(kBlock), outR(kBlock);
        float tail = 0.0f;
        auto render = [&](const float* l, const float* r) {
            std::vector<float> inL(l, l + kBlock), inR(r, r + kBlock);
            t.effect->ProcessStereo(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        };
        EXPECT_TRUE(t.effect->PassesSilence(kBlock)) << c.name;
        for (size_t start = 0; start < kStretch; start += kBlock) render(&tone.left[start], &tone.right[start]);
        const std::vector<float> silence(kBlock, 1e-20f);
        size_t silentBlocks = 0;
        const size_t most = static_cast<size_t>(30 * kHostRate) / kBlock;
        for (; silentBlocks < most && !t.effect->PassesSilence(kBlock); ++silentBlocks) {
            render(silence.data(), silence.data());
            if (silentBlocks == 0) tail = std::max(Peak(outL), Peak(outR));
        }
        EXPECT_GT(tail, 1e-3f) << c.name << ": the tail sounds into the silence";
        EXPECT_LT(silentBlocks, most) << c.name << " never passes silence on again";
        // Fed again, it sounds.
        render(&tone.left[0], &tone.right[0]);
        render(&tone.left[kBlock], &tone.right[kBlock]);
        EXPECT_FALSE(t.effect->PassesSilence(kBlock)) << c.name;
        EXPECT_GT(std::max(Peak(outL), Peak(outR)), 1e-3f) << c.name;
    }
}

}  // namespace
