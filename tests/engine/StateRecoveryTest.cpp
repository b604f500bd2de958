// A stage of the render whose state goes wrong (a value that is not finite, or one that ran away) is cleared at its block and plays again, and the channel hands out only finite samples under its ceiling throughout.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp/common/COutputCeiling.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/CSweepingFilter2.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CDownSampler.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CEngineInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CSynthVoice.h"
#include "engine/MidiPacket.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/EngineStructures.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/VoiceTestFixture.h"

namespace staterecovery {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
// The block before which the state goes wrong, and the blocks after it: a second, so that the
// echo's line reads back what went into it.
constexpr int kSpoilt = 12;
constexpr int kBlocks = kSpoilt + 180;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class StateRecoveryTest : public voicetest::InstalledDefinitionsTest {
public:
    // What the cases reach.
    CMidiChannel& Midi() { return *MidiChannel(); }
    CComplexMidiSynth& Graph(int voice) { return *Layer().GetVoice(voice)->GetCurrentGraph(); }
    SComplexMidiSynthLayerChunk& Slots() { return LayerChunk(); }

protected:
    // What a case sets up, how it spoils a state before block kSpoilt (and puts right after it
    // what is no state: a level word), and whether the channel reads a side chain.
    struct SCase {
        std::string what;
        int quality = 0;  // the engine's: 1 oversamples twice
        int effect = 0;   // the effect in slot 1, or none
        int32_t vocoderSource = -1;
        std::function<void(StateRecoveryTest&)> setup;
        std::function<void(StateRecoveryTest&)> spoil;
        std::function<void(StateRecoveryTest&)> mend;
        bool sideChain = false;
        bool spoilsSideChain = false;
    };

    struct SRun {
        std::vector<float> left, right;
        int voicesAfter = 0;  // playing after the spoilt block
    };

    // A three-note chord held over kBlocks blocks of the init patch, the case spoiling its state
    // before block kSpoilt where spoilt.
    SRun Play(const SCase& c, bool spoilt) {
        m_pChannel.reset();
        Interface()->SetEngineQuality(c.quality);
        m_pChannel = NewChannel(&Engine(), kRate, ePluginFormatAudioUnit);
        m_pChannel->GetRenderContext()->SetRandomSeed(12345u);
        int block = 0, sub = 0;
        m_pChannel->CalculateBufferSize(kBlock, &block, &sub);
        EXPECT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
        SComplexMidiSynthLayerChunk& layer = LayerChunk();
        if (c.effect != 0) layer.m_nEffectSlots[0] = c.effect * 128;
        if (c.vocoderSource >= 0) layer.m_Vocoder.m_nModulatorSource = c.vocoderSource * 128;
        if (c.setup) c.setup(*this);
        m_pChannel->SetEffectOrderingChanged();
        m_pChannel->StartPlayback(true, true, true);
        std::vector<MidiPacket> chord = {testpackets::Packet(0x90, 48, 100), testpackets::Packet(0x90, 55, 100),
                                         testpackets::Packet(0x90, 64, 100)};
        std::vector<float> left(kBlock), right(kBlock), side(kBlock), sideRight(kBlock);
        SRun run;
        for (int b = 0; b < kBlocks; ++b) {
            // The effects' delay memory at once, as an offline block has it.
            if (b == 0) Layer().GetEffectChain()->PrepareEffects();
            if (spoilt && b == kSpoilt && c.spoil) c.spoil(*this);
            for (int i = 0; i < kBlock; ++i) {
                side[static_cast<size_t>(i)] = 0.5f * std::sin(0.07f * static_cast<float>(b * kBlock + i));
                sideRight[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(b * kBlock + i));
            }
            // The right side only, whose up-sampled block the channel keeps apart from the left.
            if (spoilt && b == kSpoilt && c.spoilsSideChain) sideRight[100] = kNaN;
            float* sideChain = c.sideChain ? side.data() : nullptr;
            float* sideChainRight = c.sideChain ? sideRight.data() : nullptr;
            const bool first = b == 0;
            EXPECT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(
                first ? chord.data() : nullptr, first ? static_cast<int>(chord.size()) : 0, sideChain, sideChainRight,
                left.data(), right.data(), kBlock));
            if (spoilt && b == kSpoilt && c.mend) c.mend(*this);
            if (b == kSpoilt) run.voicesAfter = Layer().GetNumberOfVoices();
            run.left.insert(run.left.end(), left.begin(), left.end());
            run.right.insert(run.right.end(), right.begin(), right.end());
        }
        return run;
    }

    static double Rms(const std::vector<float>& x, int fromBlock, int toBlock) {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(fromBlock * kBlock); i < static_cast<size_t>(toBlock * kBlock); ++i)
            sum += static_cast<double>(x[i]) * x[i];
        return std::sqrt(sum / ((toBlock - fromBlock) * kBlock));
    }

    // One block of NaN through an effect, which leaves it in every state the effect keeps of
    // its input (its delay lines, filters, followers).
    static void SpoilEffect(StateRecoveryTest& t) {
        CLayerEffectChain* chain = t.Midi().GetLayer()->GetEffectChain();
        CEffect* effect = chain->GetChainEffect(0);
        ASSERT_NE(effect, nullptr);
        std::vector<float> in(static_cast<size_t>(t.Midi().GetOverSampleFactor()) * 64, kNaN), out(in.size());
        effect->ProcessStereo(in.data(), in.data(), out.data(), out.data(), static_cast<int>(in.size()));
    }
};

// A table over the stages that keep a state: a voice's oscillator and filter, every effect of the
// chain, the layer's output stage, the channel's down-sampler and its side chain's up-samplers.
// Spoilt before a block, the channel plays on with every sample finite and under the ceiling,
// and from the next block the stage sounds as one that played on unspoilt does (within 12 dB: a
// cleared effect's tail builds up again, a voice's note cleared ends); where the state stays
// wrong (the voice's filter), the voice ends its note and the rest of the chord plays on.
TEST_F(StateRecoveryTest, AStateGoneWrongIsClearedAtItsBlockAndPlaysAgain) {
    std::vector<SCase> cases = {
        {"a voice's oscillator's level ramp, its filters passing it on", 0, 0, -1,
         [](StateRecoveryTest& t) {
             for (SSweepingFilterChunk& filter : t.Slots().m_Filters) filter.m_nBypass = 1;
         },
         [](StateRecoveryTest& t) {
             for (float& v : t.Graph(0).GetOscillatorModule(0)->m_fPrevVolume) v = kInf;
         },
         nullptr},
        {"a voice's filter", 0, 0, -1, nullptr,
         [](StateRecoveryTest& t) {
             CSweepingFilter2* filter = t.Graph(1).GetFilterModule(0);
             ASSERT_FALSE(filter->IsBypassed());
             float* state = const_cast<float*>(filter->GetLeftState());
             for (int i = 0; i < 4; ++i) state[i] = kNaN;
         },
         nullptr},
        {"the layer's output stage, its level far outside its range", 0, 0, -1, nullptr,
         [](StateRecoveryTest& t) { t.Slots().m_OutputLevel.m_nValue = 1 << 30; },
         [](StateRecoveryTest& t) { t.Slots().m_OutputLevel.m_nValue = 0; }},
        {"the layer's output stage at the channel's oversampling", 1, 0, -1, nullptr,
         [](StateRecoveryTest& t) { t.Slots().m_OutputLevel.m_nValue = 1 << 30; },
         [](StateRecoveryTest& t) { t.Slots().m_OutputLevel.m_nValue = 0; }},
        {"the channel's down-sampler", 1, 0, -1, nullptr,
         [](StateRecoveryTest& t) {
             std::vector<float> in(128, kNaN), out(64);
             t.Midi().GetDownSampler()->Downsample(in.data(), in.data(), out.data(), out.data(), 128);
         },
         nullptr},
    };
    for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
        SCase c;
        c.what = "effect " + std::to_string(number);
        c.effect = number;
        // The vocoder on its own input, which needs no host.
        if (number == CLayerEffectChain::eVocoder) c.vocoderSource = 0;
        c.spoil = SpoilEffect;
        cases.push_back(c);
    }
    // The host's side chain, read by the vocoder, at the host's rate and through the up-samplers.
    for (const int quality : {0, 1}) {
        SCase c;
        c.what = "a NaN in the host's side chain at quality " + std::to_string(quality);
        c.quality = quality;
        c.effect = CLayerEffectChain::eVocoder;
        c.vocoderSource = 1;
        c.sideChain = true;
        c.spoilsSideChain = true;
        cases.push_back(c);
    }

    // Each case on its own: a fatal failure in one leaves the others to run.
    auto check = [this](const SCase& c) {
        SCOPED_TRACE(c.what);
        const SRun clean = Play(c, false);
        const SRun spoilt = Play(c, true);
        ASSERT_GT(Rms(clean.left, kSpoilt, kBlocks), 1e-3) << "the sound is heard unspoilt";
        for (size_t i = 0; i < spoilt.left.size(); ++i) {
            for (const float v : {spoilt.left[i], spoilt.right[i]}) {
                ASSERT_TRUE(std::isfinite(v)) << "frame " << i;
                ASSERT_LE(std::fabs(v), COutputCeiling::kCeiling) << "frame " << i;
            }
        }
        // The blocks before are as they were.
        for (size_t i = 0; i < static_cast<size_t>(kSpoilt * kBlock); ++i)
            ASSERT_EQ(spoilt.left[i], clean.left[i]) << "frame " << i;
        for (int b = kSpoilt + 1; b < kBlocks; ++b) {
            ASSERT_GT(20.0 * std::log10(Rms(spoilt.left, b, b + 1) / Rms(clean.left, b, b + 1)), -12.0)
                << "block " << b;
        }
        if (c.what == "a voice's filter")
            EXPECT_EQ(spoilt.voicesAfter, clean.voicesAfter - 1) << "the voice gone wrong is free";
        else
            EXPECT_EQ(spoilt.voicesAfter, clean.voicesAfter);
    };
    for (const SCase& c : cases) check(c);
}

}  // namespace staterecovery
