// The reverb in an insert slot of a channel with the installed defaults: what a user hears dies away in the time its control shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/filters_effects/CReverb.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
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
        Engine().SetOfflineEngineQuality(1);
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), rate, ePluginFormatAudioUnit);
        m_pChannel->SetRandomSeed(5u);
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
    }

    // A 6 ms note through the channel and what follows it, seconds long.
    void RenderBurst(double seconds, std::vector<float>& left, std::vector<float>& right) {
        const int frames = static_cast<int>(seconds * m_pChannel->GetSampleRate());
        std::vector<float> l(static_cast<size_t>(m_nBlock)), r(static_cast<size_t>(m_nBlock));
        const int held = m_pChannel->GetSampleRate() * 6 / 1000;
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

    int m_nBlock = 0, m_nSub = 0;
};

// Short, middle and long settings at both common rates, live and offline, and the 1.02 s setting at the
// high host rates: the T60 of what comes out of the channel, from −5 to −25 dB of Schroeder's
// curve, lies within 15 % of the control's label.
TEST_F(ReverbThroughChannelTest, WhatTheChannelPlaysDecaysInTheTimeTheControlShows) {
    struct SCase {
        int rate;
        bool offline;
        int time;
    };
    std::vector<SCase> cases;
    for (const int rate : {44100, 48000}) {
        for (const bool offline : {false, true}) {
            // 207 ms and 239 ms, where the late network runs shrunk, 398 ms, 1.02 s and 4.04 s.
            for (const int time : {20, 24, 38, 64, 102}) cases.push_back({rate, offline, time});
        }
    }
    for (const int rate : {88200, 96000}) cases.push_back({rate, false, 64});
    for (const SCase& c : cases) {
        const double shown = CMidiSynthEngine::LFOFrequencyTable[c.time];
        SCOPED_TRACE(testing::Message() << c.rate << " Hz" << (c.offline ? " offline" : "") << ", " << shown << " s");
        MakeReverbChannel(c.rate, c.offline, c.time);
        std::vector<float> left, right;
        // The curve's −25 dB lies at 0.42 T; what follows −40 dB barely moves it.
        RenderBurst(0.75 * shown + 0.25, left, right);
        const double t60 = testsupport::SchroederT60(left.data(), right.data(), left.size(), c.rate);
        EXPECT_NEAR(t60 / shown, 1.0, 0.15) << "measured " << t60 << " s";
    }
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
