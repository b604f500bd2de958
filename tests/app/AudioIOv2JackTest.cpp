// The app's audio host over RtAudio under a JACK server of the test's own: the server's rate and period hold against the host's preferred values, and the render callback runs at the period.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AudioIOv2.h"
#include "app/QXMidi.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputJack.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "support/DummyJackServer.h"
#include "support/TestSupport.h"

namespace fake = platform::coremidi::fake;

namespace {

class AudioIOv2JackTest : public testsupport::PlatformTest {
protected:
    void TearDown() override {
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().clear();
        AVAudioSession::sharedInstance().reset();
        InstallAudioOutputBackend(nullptr);
        MIDINetworkSession::defaultSession().setEnabled(false);
        fake::Uninstall();
        PlatformTest::TearDown();
    }
};

TEST_F(AudioIOv2JackTest, TheHostRendersAtTheServersRateAndPeriodWhateverItPrefers) {
    testsupport::DummyJackServer server("mirovel-app-audio-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    fake::Install();
    AVAudioSession::sharedInstance().reset();
    InstallAudioOutputBackend(std::make_unique<AudioOutputJack>("MirovelAppTest"));
    auto& output = static_cast<AudioOutputJack&>(CurrentAudioOutputBackend());
    AudioIOv2 host;
    // The server needs a moment to take clients.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!host.start()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the JACK server did not come up";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Revive();
    }
    EXPECT_EQ(host.getPreferredSampleRate(), 44100);
    EXPECT_EQ(host.actualSampleRate(), 48000);
    EXPECT_EQ(host.actualBufferSize(), 256);
    host.midiBuffer().addMidiPacket(0x90, 60, 100, 0);
    const auto enough =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);  // a loaded machine stalls the server
    while (output.calls() < 20 && std::chrono::steady_clock::now() < enough)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host.stop();
    EXPECT_FALSE(output.isOpen());
    // Read once the render thread has ended.
    EXPECT_GE(output.calls(), 20u);
    EXPECT_EQ(output.lastCallFrames(), 256u);
    EXPECT_EQ(host.renderPath().hostBufferSize(), 256);
    EXPECT_EQ(host.renderPath().carry(), 0) << "whole blocks render straight";
    EXPECT_EQ(host.midiBuffer().numberOfWaitingPackets(), 0);
}

}  // namespace
