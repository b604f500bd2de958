// The reverb in an insert slot of a channel with the installed defaults: what a user hears dies away in the time its control shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CReverb.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/MidiPacket.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/ParameterNames.h"
#include "support/DecayMeasure.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/PresetChannelFixture.h"

namespace {

// The reverb's parameters, counted from its first.
constexpr int kReverbMix = ParameterIndex::kReverbFirst + 10;
constexpr int kReverbSize = ParameterIndex::kReverbFirst + 12;
constexpr int kReverbTime = ParameterIndex::kReverbFirst + 13;
constexpr int kEnvelopeRelease = 7;

class ReverbThroughChannelTest : public presetchannel::PresetChannelTest {
protected:
    // A channel with the installed defaults at rate, live or offline (oversampled), with the
    // reverb in the first slot at its defaults, mix 100 % and the time control at step time.
    void MakeReverbChannel(int rate, bool offline, int time) {
        m_pChannel.reset();
        Interface()->SetOfflineEngineQuality(1);
        m_pChannel = NewChannel(&Engine(), rate, ePluginFormatAudioUnit);
        m_pChannel->GetRenderContext()->SetRandomSeed(5u);
        m_pChannel->SetRenderingOffline(offline);
        m_pChannel->CalculateBufferSize(512, &m_nBlock, &m_nSub);
        ASSERT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(m_nBlock), static_cast<short>(m_nSub)));
        CLivePresetInterface* preset = LivePresetInterface(m_pChannel->GetPreset());
        preset->SetParameterFloatValue(ParameterIndex::kInsert1, CLayerEffectChain::eReverb, false);
        preset->SetParameterNormalizedFloatValue(kReverbMix, 1.0f, false);
        preset->SetParameterNormalizedFloatValue(kReverbTime, static_cast<float>(time) / 127.0f, false);
        // A short burst: the amplifier lets go at once.
        preset->SetParameterNormalizedFloatValue(ParameterIndex::kEnvelope1First + kEnvelopeRelease, 0.0f, false);
        m_pChannel->SetEffectOrderingChanged();
        m_pChannel->StartPlayback(true, true, true);
        // As a load makes it, for the rate the blocks run at.
        m_pChannel->SetPlaybackRate(
            rate, 1 + (offline ? Interface()->GetOfflineEngineQuality() : Interface()->GetEngineQuality()));
        m_pChannel->GetLayer()->GetEffectChain()->PrepareEffects();
    }

    // A 6 ms note through the channel and what follows it, seconds long.
    void RenderBurst(double seconds, std::vector<float>& left, std::vector<float>& right) {
        const int frames = static_cast<int>(seconds * m_pChannel->GetRenderContext()->GetSampleRate());
        std::vector<float> l(static_cast<size_t>(m_nBlock)), r(static_cast<size_t>(m_nBlock));
        const int held = m_pChannel->GetRenderContext()->GetSampleRate() * 6 / 1000;
        for (int done = 0; done < frames; done += m_nBlock) {
            std::vector<MidiPacket> packets;
            if (done == 0) {
                packets = {testpackets::Packet(0x90, 60, 127, 0),
                           testpackets::Packet(0x80, 60, 0, static_cast<uint32_t>(held))};
            }
            ASSERT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()),
                                                                      nullptr, nullptr, l.data(), r.data(), m_nBlock));
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
    }

    // The T60 of what comes out of the channel, from −5 to −25 dB of Schroeder's curve, at each
    // time step given, at every host rate, live and offline (oversampled): within 15 % of the
    // control's label, and within 5 % of it on average over the rates and paths.
    void ExpectDecaysAsShown(const std::vector<int>& steps) {
        std::vector<double> sum(steps.size(), 0.0);
        int configurations = 0;
        for (const int rate : {44100, 48000, 88200, 96000}) {
            for (const bool offline : {false, true}) {
                ++configurations;
                for (size_t s = 0; s < steps.size(); ++s) {
                    const int time = steps[s];
                    const double shown = CSynthTables::LFOFrequencyTable[time];
                    SCOPED_TRACE(testing::Message() << rate << " Hz" << (offline ? " offline" : "") << ", step " << time
                                                    << ", " << shown << " s");
                    MakeReverbChannel(rate, offline, time);
                    std::vector<float> left, right;
                    // The curve's −25 dB lies at 0.42 T; what follows −40 dB barely moves it.
                    RenderBurst(0.75 * shown + 0.25, left, right);
                    const double t60 = testsupport::SchroederT60(left.data(), right.data(), left.size(), rate);
                    EXPECT_NEAR(t60 / shown, 1.0, 0.15) << "measured " << t60 << " s";
                    sum[s] += t60 / shown;
                }
            }
        }
        for (size_t s = 0; s < steps.size(); ++s)
            EXPECT_NEAR(sum[s] / configurations, 1.0, 0.05)
                << "step " << steps[s] << ", " << CSynthTables::LFOFrequencyTable[steps[s]] << " s";
    }

    int m_nBlock = 0, m_nSub = 0;
};

// Every step from 0.1 s to 0.24 s and every third to 0.49 s: below 0.45 s the late network runs shrunk with the decay, and
// below 0.23 s its loops also die away faster than the decay while a note excites only a few of
// their modes.
TEST_F(ReverbThroughChannelTest, EveryShortSettingDecaysInTheTimeTheControlShows) {
    std::vector<int> steps;
    for (int time = 0; time <= 24; ++time) steps.push_back(time);
    for (int time = 26; time <= 44; time += 3) steps.push_back(time);
    ExpectDecaysAsShown(steps);
}

// The rest of the control's range up to 10 s, where the network plays at its full size.
TEST_F(ReverbThroughChannelTest, LongerSettingsDecayInTheTimeTheControlShows) {
    ExpectDecaysAsShown({49, 57, 64, 73, 85, 102, 127});
}

// At 96 kHz the input memory holds the largest room's longest reflection and a block beyond it.
TEST_F(ReverbThroughChannelTest, TheInputMemoryHoldsTheLargestRoomAt96kHz) {
    MakeReverbChannel(96000, false, 64);
    LivePresetInterface(m_pChannel->GetPreset())->SetParameterNormalizedFloatValue(kReverbSize, 1.0f, false);
    std::vector<float> left, right;
    RenderBurst(0.05, left, right);
    auto* reverb =
        dynamic_cast<CReverb*>(m_pChannel->GetLayer()->GetEffectChain()->GetEffect(CLayerEffectChain::eReverb));
    ASSERT_NE(reverb, nullptr);
    int longest = 0;
    for (int j = 0; j < CReverb::kEarlyTaps; ++j) longest = std::max(longest, reverb->GetTapDelay(j));
    EXPECT_GT(longest, 0.2 * 96000);  // the image paths of a 40 m by 50 m room
    EXPECT_GE(reverb->GetInputRingSize(), longest + CEffect::kMaxBlockSize);
}

}  // namespace
