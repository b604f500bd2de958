// The JACK back end under a JACK server of the test's own: the server's rate and period hold against the preferred values, the callback runs at the period and follows a new one, and a server that stops and starts again is told and joined again by the one back end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/avfoundation/AudioOutputJack.h"
#include "support/DummyJackServer.h"

namespace {

TEST(JackAudioTest, TheOutputRunsItsCallbacksAtTheServersRateAndPeriod) {
    testsupport::DummyJackServer server("mirovel-audio-test", 48000, 128);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    AudioOutputJack output("MirovelAudioTest");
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

// A guard against a server that stalls, not a measure: a loaded machine takes its time.
template <typename Condition>
bool WaitFor(Condition condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// jack_bufsize while the output runs: the calls go on at the new period and the change is told;
// the server stopped and started again: the loss is told with the server's reason, the one back
// end joins the new server by itself (a second client, no more), tells so, and opens and runs on it.
TEST(JackAudioTest, TheOutputFollowsANewPeriodAndJoinsARestartedServerAgain) {
    testsupport::DummyJackServer server("mirovel-audio-change-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    AudioOutputJack output("MirovelAudioTest");
    std::atomic<int> changed{0}, lost{0}, back{0};
    output.setEventHandler([&](EAudioOutputEvent event, const std::string& reason) {
        if (event == EAudioOutputEvent::BufferChanged) ++changed;
        if (event == EAudioOutputEvent::DeviceLost && !reason.empty()) ++lost;
        if (event == EAudioOutputEvent::DeviceBack) ++back;
    });
    std::string error;
    ASSERT_TRUE(WaitFor([&] {
        server.Revive();
        return output.open(44100, 512, false, &error);
    })) << "the JACK server did not come up: "
        << error;
    std::atomic<uint32_t> frames{0};
    const auto run = [&](const float*, float* left, float* right, uint32_t n) {
        frames = n;
        for (uint32_t i = 0; i < n; ++i) left[i] = right[i] = 0.25f;
    };
    ASSERT_TRUE(output.start(run, &error)) << error;
    ASSERT_TRUE(WaitFor([&] { return output.calls() >= 10; }));
    EXPECT_EQ(frames.load(), 256u);

    for (int period : {128, 1024, 512}) {
        SCOPED_TRACE(period);
        const int told = changed.load();
        ASSERT_TRUE(server.SetPeriod(period));
        EXPECT_TRUE(WaitFor([&] { return output.lastCallFrames() == uint32_t(period); }));
        const uint64_t calls = output.calls();
        EXPECT_TRUE(WaitFor([&] { return output.calls() >= calls + 10; })) << "the calls go on";
        EXPECT_EQ(output.bufferFrames(), uint32_t(period));
        EXPECT_GT(changed.load(), told);
    }

    server.Restart();
    ASSERT_TRUE(WaitFor([&] { return lost.load() == 1; })) << "the loss is told";
    EXPECT_FALSE(output.open(44100, 512, false, &error) && back.load() == 0) << "no server, no output";
    ASSERT_TRUE(WaitFor([&] {
        server.Revive();
        return back.load() == 1;
    })) << "the restarted server is joined";
    ASSERT_TRUE(output.open(44100, 512, false, &error)) << error;
    ASSERT_TRUE(output.start(run, &error)) << error;
    EXPECT_TRUE(WaitFor([&] { return output.calls() >= 10; }));
    EXPECT_EQ(output.lastCallFrames(), 256u) << "the new server's period";
    EXPECT_EQ(output.clientsOpened(), 2);
    output.close();
}

TEST(JackAudioTest, WithoutAServerOpeningFailsWithTheReasonInsteadOfThrowing) {
    setenv("JACK_DEFAULT_SERVER", "mirovel-audio-no-such-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    AudioOutputJack output("MirovelAudioTest");
    std::string error;
    EXPECT_FALSE(output.open(44100, 512, false, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output.isOpen());
    EXPECT_FALSE(output.start([](const float*, float*, float*, uint32_t) {}, &error));
}

}  // namespace
