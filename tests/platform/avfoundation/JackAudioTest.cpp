// The RtAudio back end under a JACK server of the test's own: the server's rate and period hold against the preferred values, and the callback runs at the period.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/avfoundation/AudioOutputRtAudio.h"
#include "support/DummyJackServer.h"

namespace {

TEST(JackAudioTest, TheOutputRunsItsCallbacksAtTheServersRateAndPeriod) {
    testsupport::DummyJackServer server("mirovel-audio-test", 48000, 128);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    AudioOutputRtAudio output(EAudioOutputSystem::Jack, "MirovelAudioTest");
    std::string error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!output.open(44100, 512, false, &error)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the JACK server did not come up: " << error;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Revive();
    }
    EXPECT_EQ(output.sampleRate(), 48000.0);
    EXPECT_EQ(output.bufferFrames(), 128u);

    std::atomic<uint32_t> frames{0};
    std::atomic<bool> wrote{false};
    ASSERT_TRUE(output.start(
        [&](const float*, float* left, float* right, uint32_t n) {
            frames = n;
            for (uint32_t i = 0; i < n; ++i) left[i] = right[i] = 0.0f;
            wrote = true;
        },
        &error))
        << error;
    const auto enough =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);  // a loaded machine stalls the server
    while (output.calls() < 20 && std::chrono::steady_clock::now() < enough)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    output.stop();
    EXPECT_GE(output.calls(), 20u);
    EXPECT_EQ(frames.load(), 128u);
    EXPECT_EQ(output.lastCallFrames(), 128u);
    EXPECT_TRUE(wrote.load());
    const uint64_t afterStop = output.calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.calls(), afterStop) << "no call runs after stop";
    output.close();
}

TEST(JackAudioTest, WithoutAServerOpeningFailsWithTheReasonInsteadOfThrowing) {
    setenv("JACK_DEFAULT_SERVER", "mirovel-audio-no-such-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    AudioOutputRtAudio output(EAudioOutputSystem::Jack, "MirovelAudioTest");
    std::string error;
    EXPECT_FALSE(output.open(44100, 512, false, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output.isOpen());
    EXPECT_FALSE(output.start([](const float*, float*, float*, uint32_t) {}, &error));
}

}  // namespace
