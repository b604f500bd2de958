// The layer's output stage and insert chain: tanh (at twice the host's rate where the channel does not oversample), the noise floor, slots, resets, memory, every effect's exact bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/core/CLargeBlock.h"
#include "dsp/filters_effects/CChorus.h"
#include "dsp/filters_effects/CDistortionEffect.h"
#include "dsp/filters_effects/CEQ4Effect.h"
#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/CLoFiEffect.h"
#include "dsp/filters_effects/CPhaserEffect.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/CStereoCompressor.h"
#include "dsp/filters_effects/CStereoVocoder.h"
#include "dsp/filters_effects/CTremolo.h"
#include "engine/CLayerEffectChain.h"
#include "foundation/EngineStructures.h"
#include "support/SpectrumMeasure.h"
#include "tests/dsp/EffectTestFixture.h"

namespace {

using namespace effecttest;

// An effect that multiplies by a factor and records what the chain asked of it.
class CProbeEffect : public CEffect {
public:
    explicit CProbeEffect(float factor) : CEffect(nullptr, nullptr, &m_nBypassWord), m_fFactor(factor) {}
    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override {
        m_Log.push_back('P');
        m_pLastIn = inL;
        m_pLastOut = outL;
        for (int k = 0; k < n; ++k) {
            outL[k] = inL[k] * m_fFactor;
            outR[k] = inR[k] * m_fFactor;
        }
    }
    void Reset(bool clear) override { m_Log.push_back(clear ? 'R' : 'r'); }
    void Rewind() override { m_Log.push_back('W'); }
    void SetSamplingRate(int rate) override { m_nRate = rate; }

    int32_t m_nBypassWord = 0;
    float m_fFactor;
    std::string m_Log;
    float* m_pLastIn = nullptr;
    float* m_pLastOut = nullptr;
    int m_nRate = 0;
};

class LayerEffectChainTest : public EffectTest {
protected:
    static constexpr int kTick = 64;

    void SetUp() override {
        EffectTest::SetUp();
        m_Layer = std::make_unique<SComplexMidiSynthLayerChunk>();
        m_pChain = std::make_unique<CLayerEffectChain>(kHostRate, m_pChannel->GetMidiChannel(), nullptr, m_Layer.get());
        m_pChain->StartPlayback(true);
    }

    // Installs a probe under an effect number; the chain owns it.
    CProbeEffect* Probe(int number, float factor) {
        auto* probe = new CProbeEffect(factor);
        m_pChain->AdoptEffect(number, probe);
        return probe;
    }

    void SetSlots(std::initializer_list<int32_t> words) {
        int s = 0;
        for (int32_t& slot : m_Layer->m_nEffectSlots) slot = 0;
        for (int32_t w : words) m_Layer->m_nEffectSlots[s++] = w;
        m_pChain->SetEffectOrderingChanged();
        // As a load makes them: the memory of the effects selected.
        m_pChain->PrepareEffects();
    }

    // One tick: the voice mix is filled from the signal, shaped and run through the chain.
    SStereo Tick(const float* left, const float* right, bool notes = true) {
        std::copy_n(left, kTick, m_pChain->GetVoiceMixLeft());
        std::copy_n(right, kTick, m_pChain->GetVoiceMixRight());
        m_pChain->UpdateChain();
        SStereo out(kTick);
        m_pChain->ProcessFX(out.left.data(), out.right.data(), notes, false, kTick);
        // A quiet tick leaves its output, the noise, where it lies, as the channel reads it.
        if (const float* quiet = m_pChain->GetQuietOutput()) {
            std::copy_n(quiet, kTick, out.left.data());
            std::copy_n(quiet, kTick, out.right.data());
        }
        return out;
    }

    SStereo Play(const SStereo& in) {
        SStereo out(in.size());
        for (size_t start = 0; start + kTick <= in.size(); start += kTick) {
            const SStereo t = Tick(in.left.data() + start, in.right.data() + start);
            std::copy(t.left.begin(), t.left.end(), out.left.begin() + static_cast<std::ptrdiff_t>(start));
            std::copy(t.right.begin(), t.right.end(), out.right.begin() + static_cast<std::ptrdiff_t>(start));
        }
        return out;
    }

    // Settings under which every effect changes what passes through it (the output stage
    // saturating a loud burst).
    void SetEveryEffectHeard() {
        SComplexMidiSynthLayerChunk& r = *m_Layer;
        r.m_Distortion.m_Mix.m_nValue = 12000;
        r.m_LoFi.m_Mix.m_nValue = 12000;
        r.m_LoFi.m_BitDepth.m_nValue = 6000;
        r.m_LoFi.m_Hold.m_nValue = 4000;
        r.m_Ensemble.m_Mix.m_nValue = 8000;
        r.m_Ensemble.m_nVoices = 6 * 128;
        r.m_Phaser.m_Mix.m_nValue = 8000;
        r.m_Phaser.m_Feedback.m_nValue = 12000;
        r.m_Vocoder.m_Amount.m_nValue = 4000;
        r.m_Echo.m_Mix.m_nValue = 6000;
        r.m_Echo.m_LeftTime.m_nValue = 300;
        r.m_Echo.m_RightTime.m_nValue = 500;
        r.m_Echo.m_Feedback.m_nValue = 11000;
        r.m_Chorus.m_Mix.m_nValue = 8000;
        r.m_Chorus.m_Feedback.m_nValue = 10000;
        r.m_Reverb.m_Mix.m_nValue = 12000;
        r.m_Reverb.m_Balance.m_nValue = 12000;  // the late lines are heard
        r.m_Reverb.m_Decay.m_nValue = 8192;
        r.m_Reverb.m_nDensity = 8000;
        r.m_Reverb.m_nSpread = 8000;
        r.m_Reverb.m_nModulationDepth = 16000;  // the drift moves the comb lines' delays
        r.m_Reverb.m_nModulationRate = 100 * 128;
        r.m_Reverb.m_Equaliser2.m_nOn = 100 * 128;
        r.m_OutputLevel.m_nValue = 4000;  // the output stage saturates the burst
    }

    std::unique_ptr<SComplexMidiSynthLayerChunk> m_Layer;
    std::unique_ptr<CLayerEffectChain> m_pChain;
};

TEST_F(LayerEffectChainTest, TheOutputStageIsLevelTimesTanhOfTheInputOverTheLevel) {
    const struct {
        double amplitude;
        int32_t level;  // output-level value: 0 = 0 dB, 16256 = +20 dB
        double l;       // the level as a gain
    } cases[] = {{0.01, 0, 1.0}, {1.0, 0, 1.0}, {1.0, 16256, 10.0}, {3.0, 0, 1.0}};
    for (const auto& c : cases) {
        m_Layer->m_OutputLevel.m_nValue = c.level;
        m_pChain->StartPlayback(true);
        // The right side carries half the amplitude. The 10 Hz DC blocker leaves 1 kHz alone.
        const SStereo out = Play(Sine(kTick * 200, 1000.0, c.amplitude, kHostRate));
        const double left = c.l * std::tanh(c.amplitude / c.l);
        const double right = c.l * std::tanh(0.5 * c.amplitude / c.l);
        EXPECT_NEAR(Peak(out.left, kTick * 100), left, left * 0.003) << c.amplitude << " " << c.level;
        EXPECT_NEAR(Peak(out.right, kTick * 100), right, right * 0.003) << c.amplitude << " " << c.level;
    }
}

// Silence, denormals, the table's clamp at both ends (the sample over the level near -4 and +4)
// and its entry boundaries, infinities and NaN, every edge on each side and frame position with
// the other side another edge, then noise and silence.
SStereo EdgeSignal() {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const float kMin = std::numeric_limits<float>::denorm_min();
    const float kTop = 4.0f - 1.0f / 1048576.0f;  // the last step below the table's top
    const float kLowIn = std::nextafter(-4.0f, 0.0f), kLowOut = std::nextafter(-4.0f, -8.0f);
    const float kTopIn = std::nextafter(kTop, 0.0f), kTopOut = std::nextafter(kTop, 8.0f);
    // Silence and denormals; the low end; the top; entry boundaries (2^-20 a step); beyond the table.
    const std::vector<float> edges = {0.0f,        -0.0f,   kMin,  -kMin,  1e-39f, -3e-39f, 1.2e-38f, 1e-30f, -4.0f,
                                      kLowIn,      kLowOut, -8.0f, 4.0f,   kTop,   kTopIn,  kTopOut,  8.0f,   0x1p-10f,
                                      0x1.ffep-9f, 0x1p-8f, 0.5f,  -0.75f, kInf,   -kInf,   kNaN,     1e30f,  -1e30f};
    SStereo signal;
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = 0; j < edges.size(); j += 3) {
            signal.left.push_back(edges[i]);
            signal.right.push_back(edges[(i + j) % edges.size()]);
        }
    }
    const SStereo noise = Noise(512, 5.0f);
    signal.left.insert(signal.left.end(), noise.left.begin(), noise.left.end());
    signal.right.insert(signal.right.end(), noise.right.begin(), noise.right.end());
    signal.left.resize(signal.left.size() + 64, 0.0f);
    signal.right.resize(signal.right.size() + 64, 0.0f);
    return signal;
}

// Level ramps and held levels (zero starts under zero steps of either sign), dither states whose
// remainder is 0 or 32766, and lengths that leave a tail.
const struct SShapingCase {
    float gain, gainStep, reciprocal, reciprocalStep;
    uint32_t dither;
    int n;  // frames per call
} kShapingCases[] = {
    {1.0f, 0.0f, 1.0f, 0.0f, 32766u, 64},             // the first remainder 32766
    {1.0f, 0.0f, 1.0f, 0.0f, 32767u * 5u, 61},        // the first remainder 0
    {10.0f, 0.0f, 0.1f, 0.0f, 0xffffffffu, 7},        // a loud level, short calls
    {0.5f, 0.0f, 2.0f, 0.0f, 0x2545f491u, 3},         // shorter than four frames
    {1.0f, 0.0171f, 1.0f, -0.0013f, 12345u, 2048},    // a ramp over a whole buffer
    {3.1f, -0.0007f, 0.3226f, 1.7e-5f, 987654u, 65},  // a ramp with a tail
    {-0.0f, 0.0f, -0.0f, -0.0f, 777u, 64},            // zero starts under zero steps of either sign
    {-0.0f, -0.0f, 1.0f, 0.0f, 778u, 9},
};

void ExpectSameRecord(const CLayerEffectChain::SShaping& fast, const CLayerEffectChain::SShaping& plain) {
    ASSERT_EQ(fast.dither, plain.dither);
    ASSERT_EQ(std::bit_cast<uint32_t>(fast.gain), std::bit_cast<uint32_t>(plain.gain));
    ASSERT_EQ(std::bit_cast<uint32_t>(fast.reciprocal), std::bit_cast<uint32_t>(plain.reciprocal));
    for (int s = 0; s < 2; ++s) ASSERT_EQ(std::bit_cast<uint64_t>(fast.dc[s]), std::bit_cast<uint64_t>(plain.dc[s]));
}

void ExpectSameBits(const std::vector<float>& fast, const std::vector<float>& plain, const char* side) {
    for (size_t k = 0; k < plain.size(); ++k)
        ASSERT_EQ(std::bit_cast<uint32_t>(fast[k]), std::bit_cast<uint32_t>(plain[k])) << side << " " << k;
}

// The output stage's four-frame steps against their frame-by-frame forms, bit for bit, in the
// samples and in what they leave (DC states, dither, ramp), over the edge signal and the cases:
// at the rate (Shape), and at twice it, the saturation of each frame's pair of samples
// (SaturatePairs) and the dither and DC blocker after the down-sampler (Finish).
TEST_F(LayerEffectChainTest, TheOutputStageFourFramesAtATimeGivesTheBitsOfItsFrameByFrameForm) {
    const SStereo edges = EdgeSignal();
    float dcB = 0.0f, dcA = 0.0f;
    Channel()->GetDcBlockerCoefficients(&dcB, &dcA);
    using FStep = void (*)(float*, float*, int, CLayerEffectChain::SShaping&, bool);
    const struct {
        const char* name;
        FStep fast;
        void (*plain)(float*, float*, int, CLayerEffectChain::SShaping&);
        int samplesPerFrame;
        // Finish takes what the down-sampler makes of saturated samples: finite values (where two
        // NaNs meet in a sum, which one goes on depends on the order the compiler gives the sum's
        // operands, not on the form).
        bool finite = false;
    } steps[] = {
        {"Shape", CLayerEffectChain::Shape,
         [](float* l, float* r, int n, CLayerEffectChain::SShaping& s) { CLayerEffectChain::ShapeFrames(l, r, n, s); },
         1},
        {"SaturatePairs", CLayerEffectChain::SaturatePairs, CLayerEffectChain::SaturatePairFrames, 2},
        {"Finish", CLayerEffectChain::Finish,
         [](float* l, float* r, int n, CLayerEffectChain::SShaping& s) {
             CLayerEffectChain::ShapeFrames(l, r, n, s, false);
         },
         1, true},
    };
    SStereo finite = edges;
    for (std::vector<float>* side : {&finite.left, &finite.right})
        for (float& v : *side) v = std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f;
    // The AVX2 build (where the processor has it) and the SSE2 base.
    for (const bool wide : {true, false}) {
        for (const auto& step : steps) {
            for (const auto& c : kShapingCases) {
                SCOPED_TRACE(testing::Message()
                             << (wide ? "AVX2 build " : "SSE2 base ") << step.name << ", " << c.n << " frames a call");
                CLayerEffectChain::SShaping plain{c.gain, c.gainStep, c.reciprocal,    c.reciprocalStep,
                                                  dcB,    dcA,        {0.25, -1e-300}, c.dither};
                CLayerEffectChain::SShaping fast = plain;
                const SStereo& in = step.finite ? finite : edges;
                std::vector<float> pl = in.left, pr = in.right, fl = in.left, fr = in.right;
                const size_t frames = pl.size() / static_cast<size_t>(step.samplesPerFrame);
                for (size_t start = 0; start < frames; start += static_cast<size_t>(c.n)) {
                    const int n = static_cast<int>(std::min(frames - start, static_cast<size_t>(c.n)));
                    const size_t at = start * static_cast<size_t>(step.samplesPerFrame);
                    step.plain(pl.data() + at, pr.data() + at, n, plain);
                    step.fast(fl.data() + at, fr.data() + at, n, fast, wide);
                    ExpectSameRecord(fast, plain);
                }
                ExpectSameBits(fl, pl, "left");
                ExpectSameBits(fr, pr, "right");
            }
        }
    }
}

// Where the channel does not oversample, the stage runs at twice the host's rate: a 9 kHz sine
// at 0.7, whose tanh's 3rd, 5th, 7th and 9th harmonics lie above the Nyquist frequency of 44.1
// kHz, folds none of them back within 70 dB of the sine, where the stage at the rate folds its
// 3rd back to 17.1 kHz some 35 dB down; a 3 kHz sine keeps the 3rd and 5th harmonics the tanh
// makes below the Nyquist frequency, as the stage at the rate makes them.
TEST_F(LayerEffectChainTest, AtTheHostsRateTheTanhsHarmonicsAboveTheNyquistFrequencyDoNotFoldBack) {
    ASSERT_EQ(Channel()->GetOverSampleFactor(), 1);
    constexpr size_t kFrames = kTick * 256, kSettled = 4096;
    float dcB = 0.0f, dcA = 0.0f;
    Channel()->GetDcBlockerCoefficients(&dcB, &dcA);
    // The chain's output and the stage at the rate over the same sine, each measured at hz.
    const auto measure = [&](double sine, std::initializer_list<double> at) {
        const SStereo in = Sine(kFrames, sine, 0.7, kHostRate);
        m_pChain->StartPlayback(true);
        const SStereo twice = Play(in);
        SStereo once = in;
        CLayerEffectChain::SShaping s{1.0f, 0.0f, 1.0f, 0.0f, dcB, dcA, {0.0, 0.0}, 1u};
        CLayerEffectChain::Shape(once.left.data(), once.right.data(), static_cast<int>(kFrames), s);
        std::vector<std::pair<double, double>> db;  // twice, once, under the sine
        const auto level = [&](const SStereo& x, double hz) {
            const float* from = x.left.data() + kSettled;
            return testsupport::HannBinMagnitude(from, kFrames - kSettled, hz, kHostRate) /
                   testsupport::HannBinMagnitude(from, kFrames - kSettled, sine, kHostRate);
        };
        for (const double hz : at)
            db.push_back({20.0 * std::log10(level(twice, hz)), 20.0 * std::log10(level(once, hz))});
        return db;
    };
    // 27, 45, 63 and 81 kHz fold back to these.
    const auto folded = measure(9000.0, {17100.0, 900.0, 18900.0, 7200.0});
    for (const auto& [twice, once] : folded) EXPECT_LT(twice, -70.0);
    EXPECT_GT(folded[0].second, -40.0) << "the measure sees no folding at the rate";
    const auto kept = measure(3000.0, {9000.0, 15000.0});
    for (const auto& [twice, once] : kept) {
        EXPECT_GT(once, -60.0) << "the tanh makes no such harmonic";
        EXPECT_NEAR(twice, once, 0.05);
    }
}

// A click through the stage at twice the rate comes out kTwiceRateLag frames later, its level
// kept (the low-passes spread it over the frames around it, symmetrically).
TEST_F(LayerEffectChainTest, TheStageAtTwiceTheRateLagsByItsStatedFrames) {
    SStereo in(kTick * 4);
    in.left[100] = 0.25f;
    in.right[100] = -0.25f;
    const SStereo out = Play(in);
    const auto loudest = std::max_element(out.left.begin(), out.left.end(),
                                          [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const ptrdiff_t at = loudest - out.left.begin();
    EXPECT_EQ(at, 100 + CLayerEffectChain::kTwiceRateLag);
    EXPECT_NEAR(*loudest, std::tanh(0.25f) * 0.96f, 0.03f);
    EXPECT_NEAR(out.left[static_cast<size_t>(at - 1)], out.left[static_cast<size_t>(at + 1)], 0.01f);
    // Past the filters' spans only the DC blocker's slow tail is left.
    EXPECT_LT(Peak(out.left, static_cast<size_t>(at + 20)), 1e-3f) << "the click rings on";
}

// The doubled stage starts from silence after a tick without notes: what its filters held of the
// last notes' final frames does not come out before the next notes.
TEST_F(LayerEffectChainTest, AfterATickWithoutNotesTheStageAtTwiceTheRateHoldsNothingOfTheLastNotes) {
    const SStereo loud = Sine(kTick, 3000.0, 0.8, kHostRate), silence(kTick);
    Tick(loud.left.data(), loud.right.data());
    Tick(silence.left.data(), silence.right.data(), false);
    // As the layer does before its voices write the mix again.
    m_pChain->DropPendingMix();
    // Only the DC blocker's slow settling from the sine's start is left.
    const SStereo next = Tick(silence.left.data(), silence.right.data());
    EXPECT_LT(Peak(next.left), 0.002f);
    EXPECT_LT(Peak(next.right), 0.002f);
    // Without the quiet tick between, the stage's lag carries the sine on into the next tick.
    Tick(loud.left.data(), loud.right.data());
    EXPECT_GT(Peak(Tick(silence.left.data(), silence.right.data()).left), 0.1f);
}

// Where the channel oversamples (offline), the stage runs at the channel's rate as it always has:
// the chain's output is the stage's at the rate, bit for bit, tick after tick.
TEST_F(LayerEffectChainTest, WhereTheChannelOversamplesTheStageRunsAtItsRate) {
    SetFactor(2);
    m_pChain->StartPlayback(true);
    m_pChain->SetDitherSeed(99u);
    float dcB = 0.0f, dcA = 0.0f;
    Channel()->GetDcBlockerCoefficients(&dcB, &dcA);
    CLayerEffectChain::SShaping s{1.0f, 0.0f, 1.0f, 0.0f, dcB, dcA, {0.0, 0.0}, 99u};
    const SStereo in = Sine(kTick * 8, 19000.0, 0.9, 2 * kHostRate);
    const SStereo out = Play(in);
    SStereo once = in;
    for (size_t at = 0; at < in.size(); at += kTick)
        CLayerEffectChain::Shape(once.left.data() + at, once.right.data() + at, kTick, s);
    ExpectSameBits(out.left, once.left, "left");
    ExpectSameBits(out.right, once.right, "right");
}

TEST_F(LayerEffectChainTest, WithoutNotesTheMixBecomesTheAntiDenormalNoise) {
    SStereo loud(kTick, 0.9f);
    const SStereo out = Tick(loud.left.data(), loud.right.data(), false);
    ASSERT_NE(m_pChain->GetQuietOutput(), nullptr);
    for (int k = 0; k < kTick; ++k) {
        ASSERT_GT(out.left[k], 0.0f);
        ASSERT_LT(out.left[k], 1e-18f);
        ASSERT_EQ(out.left[k], out.right[k]);
    }
    // The voice mix holds the loud input until a reader completes it with the same noise.
    EXPECT_EQ(m_pChain->GetVoiceMixLeft()[0], 0.9f);
    m_pChain->CompletePendingMix();
    for (int k = 0; k < kTick; ++k) {
        ASSERT_EQ(m_pChain->GetVoiceMixLeft()[k], out.left[k]) << k;
        ASSERT_EQ(m_pChain->GetVoiceMixRight()[k], out.left[k]) << k;
    }
}

TEST_F(LayerEffectChainTest, TheNoiseAQuietTickLeftUnwrittenNeverOverwritesTheVoicesMix) {
    SStereo loud(kTick, 0.9f);
    Tick(loud.left.data(), loud.right.data(), false);
    // The voices write the mix of the next tick, which has notes.
    m_pChain->DropPendingMix();
    std::fill_n(m_pChain->GetVoiceMixLeft(), kTick, 0.5f);
    std::fill_n(m_pChain->GetVoiceMixRight(), kTick, 0.5f);
    m_pChain->CompletePendingMix();
    EXPECT_EQ(m_pChain->GetVoiceMixLeft()[kTick - 1], 0.5f);
    // A restart clears the mix, and no noise of before lands in it.
    Tick(loud.left.data(), loud.right.data(), false);
    m_pChain->StartPlayback(true);
    m_pChain->CompletePendingMix();
    EXPECT_EQ(m_pChain->GetVoiceMixLeft()[0], 0.0f);
}

TEST_F(LayerEffectChainTest, AnEffectThatWorksOnSilenceHearsTheNoiseAndTheOutputIsWritten) {
    CProbeEffect* probe = Probe(CLayerEffectChain::eDistortion, 2.0f);
    SetSlots({CLayerEffectChain::eDistortion * 128});
    SStereo loud(kTick, 0.9f);
    SStereo out(kTick, 7.0f);
    m_pChain->UpdateChain();
    std::copy_n(loud.left.data(), kTick, m_pChain->GetVoiceMixLeft());
    m_pChain->ProcessFX(out.left.data(), out.right.data(), false, false, kTick);
    EXPECT_EQ(m_pChain->GetQuietOutput(), nullptr);
    ASSERT_EQ(probe->m_pLastIn, m_pChain->GetVoiceMixLeft());
    for (int k = 0; k < kTick; ++k) {
        ASSERT_GT(out.left[k], 0.0f);
        ASSERT_LT(out.left[k], 1e-18f);
        ASSERT_EQ(out.left[k], 2.0f * m_pChain->GetVoiceMixLeft()[k]) << k;
    }
}

TEST_F(LayerEffectChainTest, SlotWordsBuildTheChainAndWordsOutsideTheNumberingAreEmpty) {
    CProbeEffect* echo = Probe(CLayerEffectChain::eEcho, 1.0f);
    const struct {
        std::vector<int32_t> words;
        std::vector<int> numbers;
    } cases[] = {
        {{7 * 128, 0, 10 * 128}, {7, 10}},
        {{127, 1, -128, 12 * 128, INT32_MAX, INT32_MIN}, {}},
        // An effect an earlier slot names already is left out: it plays once, at its first slot.
        {{11 * 128 + 127, 2 * 128, 2 * 128, 99 * 128, 5 * 128, 1 * 128}, {11, 2, 5, 1}},
        {{10 * 128, 10 * 128, 10 * 128, 10 * 128, 10 * 128, 10 * 128}, {10}},
        {{3 * 128, 7 * 128, 3 * 128, 7 * 128 + 5, 0, 3 * 128}, {3, 7}},
    };
    for (const auto& c : cases) {
        for (int s = 0; s < 6; ++s)
            m_Layer->m_nEffectSlots[s] = s < static_cast<int>(c.words.size()) ? c.words[static_cast<size_t>(s)] : 0;
        m_pChain->SetEffectOrderingChanged();
        m_pChain->UpdateChain();
        ASSERT_EQ(m_pChain->GetChainLength(), static_cast<int>(c.numbers.size()));
        for (size_t p = 0; p < c.numbers.size(); ++p) {
            EXPECT_EQ(m_pChain->GetChainEffect(static_cast<int>(p)), m_pChain->GetEffect(c.numbers[p])) << p;
        }
    }
    // Six empty slots pass the shaped mix through (the stage at twice the rate lags some 30
    // frames: measured from the third tick on).
    SetSlots({});
    const SStereo in = Sine(8 * kTick, 5000.0, 0.001, kHostRate);
    const SStereo out = Play(in);
    EXPECT_EQ(m_pChain->GetOutputLeft(), m_pChain->GetVoiceMixLeft());
    EXPECT_NEAR(Peak(out.left, 2 * kTick), Peak(in.left), 1e-5f);
    (void)echo;
}

// An effect has one record and one state: named by two slots or six (a preset from elsewhere, a
// host's slot ports, a learned controller), it plays once, at its first slot, and the chain sounds
// as with that slot alone, bit for bit, finite and bounded, where running its one state twice a
// block made a reverb or an ensemble climb until it wrote NaN.
TEST_F(LayerEffectChainTest, AnEffectNamedBySeveralSlotsPlaysOnceAtItsFirst) {
    SetEveryEffectHeard();
    SStereo in = Noise(kTick * 32, 0.5f);
    in.left.resize(kTick * 128, 0.0f);
    in.right.resize(kTick * 128, 0.0f);
    const auto render = [&](std::initializer_list<int32_t> words) {
        m_pChain = std::make_unique<CLayerEffectChain>(kHostRate, m_pChannel->GetMidiChannel(), nullptr, m_Layer.get());
        m_pChain->RestartRandomSources(3);
        m_pChain->StartPlayback(true);
        SetSlots(words);
        return Play(in);
    };
    const SStereo dry = render({});
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        SCOPED_TRACE(testing::Message() << "effect " << number);
        const int32_t n = number * 128;
        const int32_t other =
            (number == CLayerEffectChain::eDistortion ? CLayerEffectChain::eEQ4 : CLayerEffectChain::eDistortion) * 128;
        const SStereo once = render({n});
        // Heard, but for the vocoder, with no modulator here, and the tremolo, whose LFO reads its
        // shape from waves this engine has not loaded.
        if (number != CLayerEffectChain::eVocoder && number != CLayerEffectChain::eTremolo) {
            EXPECT_NE(once.left, dry.left) << "the effect is heard";
        }
        const SStereo withOther = render({n, other});
        const struct {
            std::initializer_list<int32_t> words;
            const SStereo& as;
        } cases[] = {
            {{n, n}, once},
            {{n, 0, 0, 0, 0, n}, once},
            {{n, n, n, n, n, n}, once},
            {{0, n, other, n, 0, n}, withOther},
            {{n, other, n}, withOther},
        };
        for (const auto& c : cases) {
            const SStereo out = render(c.words);
            EXPECT_TRUE(AllFinite(out));
            EXPECT_LE(Peak(out.left), 4.0f);
            EXPECT_EQ(out.left, c.as.left);
            EXPECT_EQ(out.right, c.as.right);
        }
    }
}

TEST_F(LayerEffectChainTest, EffectsPingPongBetweenTheSparePairsAndNeverWriteTheVoiceMix) {
    CProbeEffect* a = Probe(CLayerEffectChain::eEnsemble, 2.0f);
    CProbeEffect* b = Probe(CLayerEffectChain::ePhaser, 3.0f);
    CProbeEffect* c = Probe(CLayerEffectChain::eChorus, 5.0f);
    CProbeEffect* d = Probe(CLayerEffectChain::eTremolo, 7.0f);
    SetSlots({3 * 128, 4 * 128, 8 * 128, 9 * 128});
    const SStereo in(kTick, 0.001f);
    const SStereo out = Tick(in.left.data(), in.right.data());
    float* mix = m_pChain->GetVoiceMixLeft();
    EXPECT_EQ(a->m_pLastIn, mix);
    EXPECT_EQ(d->m_pLastIn, c->m_pLastOut);
    EXPECT_EQ(d->m_pLastOut, b->m_pLastOut);  // slot 4 back into the second spare pair
    EXPECT_NE(b->m_pLastOut, mix);
    EXPECT_NE(c->m_pLastOut, mix);
    EXPECT_EQ(c->m_pLastIn, b->m_pLastOut);
    EXPECT_NE(b->m_pLastOut, c->m_pLastOut);
    EXPECT_EQ(m_pChain->GetOutputLeft(), d->m_pLastOut);
    // The shaped mix is still in A for the side chains, and the result is the product.
    EXPECT_NEAR(out.left[10], mix[10] * 2.0f * 3.0f * 5.0f * 7.0f, 1e-9f);
}

TEST_F(LayerEffectChainTest, AnEffectIsResetBeforeItsFirstBlockAfterABypassOrEffectsOff) {
    CProbeEffect* probe = Probe(CLayerEffectChain::eVocoder, 1.0f);
    SetSlots({6 * 128});
    const SStereo in(kTick, 0.001f);
    Tick(in.left.data(), in.right.data());
    Tick(in.left.data(), in.right.data());
    EXPECT_EQ(probe->m_Log, "PP");
    probe->m_Log.clear();

    probe->m_nBypassWord = 1;
    Tick(in.left.data(), in.right.data());
    EXPECT_TRUE(m_pChain->GetNeedsReset(0));
    EXPECT_EQ(m_pChain->GetFirstActivePosition(), -1);
    probe->m_nBypassWord = 0;
    Tick(in.left.data(), in.right.data());
    Tick(in.left.data(), in.right.data());
    EXPECT_EQ(probe->m_Log, "RPP");
    probe->m_Log.clear();

    m_Layer->m_nParameter19 = 1;  // all effects off
    const SStereo off = Tick(in.left.data(), in.right.data());
    EXPECT_EQ(m_pChain->GetOutputLeft(), m_pChain->GetVoiceMixLeft());
    m_Layer->m_nParameter19 = 0;
    Tick(in.left.data(), in.right.data());
    EXPECT_EQ(probe->m_Log, "RP");
}

TEST_F(LayerEffectChainTest, RateRewindAndStartPlaybackReachTheEffectsTheyShould) {
    CProbeEffect* ensemble = Probe(CLayerEffectChain::eEnsemble, 1.0f);
    CProbeEffect* phaser = Probe(CLayerEffectChain::ePhaser, 1.0f);
    CProbeEffect* chorus = Probe(CLayerEffectChain::eChorus, 1.0f);
    CProbeEffect* echo = Probe(CLayerEffectChain::eEcho, 1.0f);
    Probe(CLayerEffectChain::eVocoder, 1.0f);
    Probe(CLayerEffectChain::eTremolo, 1.0f);
    m_pChain->SetPlaybackRate(88200);
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        CEffect* e = m_pChain->GetEffect(number);
        ASSERT_NE(e, nullptr) << number;
    }
    EXPECT_EQ(m_pChain->GetEffect(CLayerEffectChain::eReverb)->GetSamplingRate(), 88200);
    EXPECT_EQ(m_pChain->GetEffect(CLayerEffectChain::eLoFi)->GetSamplingRate(), 88200);
    EXPECT_EQ(echo->m_nRate, 88200);

    m_pChain->Rewind();
    EXPECT_EQ(ensemble->m_Log, "W");
    EXPECT_EQ(phaser->m_Log, "W");
    EXPECT_EQ(chorus->m_Log, "");

    m_pChain->StartPlayback(false);
    EXPECT_EQ(ensemble->m_Log, "Wr");  // gets the start argument
    EXPECT_EQ(echo->m_Log, "r");
    EXPECT_EQ(phaser->m_Log, "WR");
    EXPECT_EQ(chorus->m_Log, "");  // keeps its state

    CEffect* list[12];
    m_pChain->GetEffects(list);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[CLayerEffectChain::eChorus], chorus);
}

TEST_F(LayerEffectChainTest, AllElevenEffectsAreBuiltUnderTheirNumbersOverTheirRecords) {
    CEffect* list[12];
    m_pChain->GetEffects(list);
    EXPECT_NE(dynamic_cast<CDistortionEffect*>(list[CLayerEffectChain::eDistortion]), nullptr);
    EXPECT_NE(dynamic_cast<CLoFiEffect*>(list[CLayerEffectChain::eLoFi]), nullptr);
    EXPECT_NE(dynamic_cast<CEnsembleEffect*>(list[CLayerEffectChain::eEnsemble]), nullptr);
    EXPECT_NE(dynamic_cast<CPhaserEffect*>(list[CLayerEffectChain::ePhaser]), nullptr);
    EXPECT_NE(dynamic_cast<CEQ4Effect*>(list[CLayerEffectChain::eEQ4]), nullptr);
    EXPECT_NE(dynamic_cast<CStereoVocoder*>(list[CLayerEffectChain::eVocoder]), nullptr);
    EXPECT_NE(dynamic_cast<CEcho*>(list[CLayerEffectChain::eEcho]), nullptr);
    EXPECT_NE(dynamic_cast<CChorus*>(list[CLayerEffectChain::eChorus]), nullptr);
    EXPECT_NE(dynamic_cast<CTremolo*>(list[CLayerEffectChain::eTremolo]), nullptr);
    EXPECT_NE(dynamic_cast<CReverb*>(list[CLayerEffectChain::eReverb]), nullptr);
    EXPECT_NE(dynamic_cast<CStereoCompressor*>(list[CLayerEffectChain::eCompressor]), nullptr);
    // Each reads its own record: bypassing one record bypasses only its effect.
    m_Layer->m_Echo.m_nBypass = 1;
    m_Layer->m_Tremolo.m_nOff = 1;
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        const bool bypassed = number == CLayerEffectChain::eEcho || number == CLayerEffectChain::eTremolo;
        EXPECT_EQ(list[number]->IsBypassed(), bypassed) << number;
    }
    // The phaser forces its LFO to full depth and its waveform word at construction.
    EXPECT_EQ(m_Layer->m_Phaser.m_LFO.m_Depth.m_nValue, 16256);
    EXPECT_EQ(m_Layer->m_Phaser.m_LFO.m_nWaveform, 128);

    m_pChain->SetPlaybackRate(88200);
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        EXPECT_EQ(list[number]->GetSamplingRate(), 88200) << number;
    }
}

// An effect's delay memory is there only while a slot selects it, laid out for the rate the chain
// runs at: the render's side (FitMemory) takes what a maker offered and lets go into the slots
// what no slot selects or what no longer fits the rate, allocating and freeing nothing; the
// maker's side makes what the published needs ask and frees what was let go.
TEST_F(LayerEffectChainTest, AnEffectHoldsDelayMemoryOnlyWhileASlotSelectsItAtTheChainsRate) {
    constexpr int kEcho = CLayerEffectChain::eEcho, kReverb = CLayerEffectChain::eReverb;
    const int heavy[] = {kReverb, kEcho, CLayerEffectChain::eEnsemble, CLayerEffectChain::eChorus};
    EXPECT_EQ(m_pChain->GetDelayMemoryFloats(), 0u) << "a chain whose slots select nothing";
    const auto select = [this](std::initializer_list<int> numbers) {
        int s = 0;
        for (int32_t& slot : m_Layer->m_nEffectSlots) slot = 0;
        for (int n : numbers) m_Layer->m_nEffectSlots[s++] = n * 128;
    };
    const auto held = [this](int number) { return m_pChain->GetEffect(number)->GetMemoryFloats(); };
    const auto fitOnTheRender = [this](int rate, int factor) {
        const uint64_t allocations = CLargeBlock::Allocations();
        const CLayerEffectChain::eMemoryFit fit = m_pChain->FitMemory(rate, factor, false);
        EXPECT_EQ(CLargeBlock::Allocations(), allocations);
        return fit;
    };
    select({kReverb, kEcho, CLayerEffectChain::eEnsemble, CLayerEffectChain::eChorus});
    // Nothing offered yet: the render lacks what the slots select, and publishes it.
    EXPECT_EQ(fitOnTheRender(kHostRate, 1), CLayerEffectChain::eMemoryLacking);
    m_pChain->MakeAskedMemory();
    EXPECT_EQ(fitOnTheRender(kHostRate, 1), CLayerEffectChain::eMemoryFits);
    // Four seconds a line at the rate; the reverb's rings and loops that rate's powers of two,
    // about a quarter of what the highest running rate takes.
    EXPECT_EQ(held(kEcho), 2 * 4 * kHostRate);
    EXPECT_LT(held(kReverb), 1200000 / 4 + 60000);
    for (int number : heavy) EXPECT_GT(held(number), 0) << number;
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        if (std::find(std::begin(heavy), std::end(heavy), number) == std::end(heavy)) {
            EXPECT_EQ(held(number), 0) << number;
        }
    }
    const size_t atHostRate = m_pChain->GetDelayMemoryFloats();

    // Twice the rate: what no longer fits goes before the effects' resets would clear it, and the
    // worker's blocks come at the next fit.
    SetFactor(2);
    m_pChain->SetPlaybackRate(2 * kHostRate);
    EXPECT_EQ(held(kEcho), 0);
    EXPECT_EQ(held(kReverb), 0);
    EXPECT_GT(held(CLayerEffectChain::eEnsemble), 0) << "laid out alike at every rate";
    EXPECT_TRUE(m_pChain->HoldsMemoryToHandOver()) << "let go, not freed, by the render";
    EXPECT_EQ(fitOnTheRender(2 * kHostRate, 2), CLayerEffectChain::eMemoryLacking);
    m_pChain->MakeAskedMemory();
    EXPECT_EQ(fitOnTheRender(2 * kHostRate, 2), CLayerEffectChain::eMemoryFits);
    EXPECT_FALSE(m_pChain->HoldsMemoryToHandOver());
    EXPECT_EQ(held(kEcho), 2 * 4 * 2 * kHostRate);
    EXPECT_GT(m_pChain->GetDelayMemoryFloats(), atHostRate);

    // A sound without them: every block goes into its slot, and the maker frees them all.
    select({CLayerEffectChain::eDistortion, CLayerEffectChain::ePhaser});
    EXPECT_EQ(fitOnTheRender(2 * kHostRate, 2), CLayerEffectChain::eMemoryToFree);
    for (int number : heavy) EXPECT_EQ(held(number), 0) << number;
    EXPECT_EQ(m_pChain->GetDelayMemoryFloats(), 0u);
    EXPECT_TRUE(m_pChain->HoldsMemoryToHandOver());
    m_pChain->MakeAskedMemory();
    EXPECT_EQ(fitOnTheRender(2 * kHostRate, 2), CLayerEffectChain::eMemoryFits);
    EXPECT_FALSE(m_pChain->HoldsMemoryToHandOver());
}

// A start of playback that clears the reverb, the echo and the ensemble after they were written
// takes the zeroed blocks a load offers where it offers them, or writes the zeros itself: either
// way what plays after it is what a chain never written plays, bit for bit.
TEST_F(LayerEffectChainTest, AClearAfterTheEffectsWereWrittenPlaysAsAChainNeverWritten) {
    SComplexMidiSynthLayerChunk& r = *m_Layer;
    r.m_Reverb.m_Mix.m_nValue = 16256;
    r.m_Echo.m_Mix.m_nValue = 8000;
    r.m_Echo.m_LeftTime.m_nValue = 300;
    r.m_Echo.m_RightTime.m_nValue = 500;
    r.m_Ensemble.m_Mix.m_nValue = 8000;
    const std::initializer_list<int32_t> slots = {CLayerEffectChain::eEnsemble * 128, CLayerEffectChain::eEcho * 128,
                                                  CLayerEffectChain::eReverb * 128};
    SStereo impulse(kTick * 64);
    impulse.left[0] = impulse.right[0] = 0.5f;
    SetSlots(slots);
    // From the same start: the channel's noise cursor, the effects' random sources, the dither.
    const auto start = [&](bool offered) {
        if (offered) m_pChain->OfferMemory(m_pChain->NeedsFor(r.m_nEffectSlots, kHostRate, 1), true);
        m_pChannel->StartPlayback(false, false, false);
        m_pChain->FitMemory(kHostRate, 1, true);
        m_pChain->RestartRandomSources(7);
        m_pChain->SetDitherSeed(7);
        m_pChain->StartPlayback(true);
        m_pChain->CollectMemory();
        return Play(impulse);
    };
    const SStereo never = start(false);
    EXPECT_GT(Peak(never.left), 0.01f);
    for (const bool offered : {true, false, true}) {
        SCOPED_TRACE(offered ? "zeroed blocks offered" : "none offered");
        Play(Noise(kTick * 64, 0.5f));
        const SStereo after = start(offered);
        EXPECT_EQ(after.left, never.left);
        EXPECT_EQ(after.right, never.right);
    }
}

TEST_F(LayerEffectChainTest, TheModulationEffectsRunInAChainOfSix) {
    SComplexMidiSynthLayerChunk& r = *m_Layer;
    r.m_Ensemble.m_Mix.m_nValue = 8000;
    r.m_Ensemble.m_nVoices = 6 * 128;
    r.m_Phaser.m_Mix.m_nValue = 8000;
    r.m_Vocoder.m_Amount.m_nValue = 4000;
    r.m_Echo.m_Mix.m_nValue = 6000;
    r.m_Echo.m_LeftTime.m_nValue = 300;
    r.m_Echo.m_RightTime.m_nValue = 500;
    r.m_Chorus.m_Mix.m_nValue = 8000;
    SetSlots({3 * 128, 4 * 128, 6 * 128, 7 * 128, 8 * 128, 9 * 128});
    const SStereo out = Play(Noise(kTick * 64, 0.5f));
    EXPECT_EQ(m_pChain->GetChainLength(), 6);
    EXPECT_TRUE(AllFinite(out));
    EXPECT_GT(Peak(out.left), 0.01f);
    EXPECT_LT(Peak(out.left), 4.0f);
}

TEST_F(LayerEffectChainTest, AReverbTailContinuesAfterStartPlaybackWithoutClear) {
    SReverbChunk& r = m_Layer->m_Reverb;
    r.m_Mix.m_nValue = 16256;
    r.m_Balance.m_nValue = 16256;
    r.m_Decay.m_nValue = 12000;
    SetSlots({10 * 128});
    SStereo impulse(kTick * 100);
    impulse.left[0] = impulse.right[0] = 0.5f;
    Play(impulse);
    m_pChain->StartPlayback(false);
    SetSlots({10 * 128});
    const SStereo kept = Play(SStereo(kTick * 20));
    EXPECT_GT(Peak(kept.left), 1e-6f);

    m_pChain->StartPlayback(true);
    SetSlots({10 * 128});
    const SStereo cleared = Play(SStereo(kTick * 20));
    EXPECT_LT(Peak(cleared.left), 1e-12f);
}

// The output stage's DC blocker and the reverb's comb lines run in vector lanes; every effect
// behind the output stage gives, bit for bit, what the one-value-at-a-time versions gave: the
// hashes of each effect's render of a noise burst and its tail were taken from those versions
// (the reverb's since its decay follows its control; its lanes and its base path give the same
// bits, which its own test checks), and taken again over the output stage once it ran at twice
// the host's rate, in each vector form alike. A change of rounding anywhere in a chain shows as
// another hash.
TEST_F(LayerEffectChainTest, EveryEffectRendersTheBitsOfItsScalarVersion) {
    SetEveryEffectHeard();
    SStereo in = Noise(kTick * 48, 1.5f);
    in.left.resize(kTick * 96, 0.0f);
    in.right.resize(kTick * 96, 0.0f);
    // By effect number: 0 is the output stage alone (the tremolo, without its LFO, matches it).
    const uint64_t expected[CLayerEffectChain::kEffectNumbers] = {
        0x53171629163ea196ull, 0xc4ecc60e0440dd39ull, 0x7094f0a7f1a51f7ull,  0x4cf8e14458564d3ull,
        0x1d2aefca794cfb57ull, 0x649d2982d64b4516ull, 0xc98cc96891cc7049ull, 0xdde8ced2b5dd940eull,
        0xa2c04afdb1009b7ull,  0x53171629163ea196ull, 0x98ae3c62803e66d3ull, 0xce9a81b6d63ea196ull,
    };
    for (int number = 0; number < CLayerEffectChain::kEffectNumbers; ++number) {
        m_pChain = std::make_unique<CLayerEffectChain>(kHostRate, m_pChannel->GetMidiChannel(), nullptr, m_Layer.get());
        m_pChain->StartPlayback(true);
        SetSlots({number * 128});
        const SStereo out = Play(in);
        uint64_t hash = 14695981039346656037ull;
        for (const std::vector<float>* side : {&out.left, &out.right}) {
            for (const float v : *side) {
                hash = (hash ^ std::bit_cast<uint32_t>(v)) * 1099511628211ull;
            }
        }
        EXPECT_EQ(hash, expected[number]) << "effect " << number << ": 0x" << std::hex << hash;
    }
}

}  // namespace
