// The Link calls over Ableton Link: off until enabled and without a socket while off; enabled only inside a private network namespace with nothing but the loopback, where two instances meet and the tempo reaches the main queue.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/link/ABLLink.h"
#include "support/TestSupport.h"

namespace {

int OpenSockets() {
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    while (dirent* entry = readdir(fds)) {
        char target[256] = {0};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(path.c_str(), target, sizeof(target) - 1) > 0 && std::string(target).rfind("socket:", 0) == 0)
            ++count;
    }
    closedir(fds);
    return count;
}

TEST(ABLLinkTest, ANewInstanceIsOffKeepsItsTempoAndOpensNoSocket) {
    const int before = OpenSockets();
    ABLLinkRef link = ABLLinkNew(120.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ABLLinkIsEnabled(link));
    EXPECT_DOUBLE_EQ(ABLLinkGetSessionTempo(link), 120.0);
    EXPECT_EQ(ABLLinkNumberOfPeers(link), 0);
    EXPECT_EQ(OpenSockets(), before) << "a Link that is off sends nothing";
    ABLLinkDelete(link);
    EXPECT_FALSE(ABLLinkIsEnabled(nullptr));
}

// Registered to run under `unshare -rn` with the loopback up; anywhere else it skips.
TEST(ABLLinkPrivateNetworkTest, TwoEnabledInstancesShareOneSessionAndItsTempoArrivesOnTheMainQueue) {
    if (!testsupport::OnlyLoopbackNetwork()) GTEST_SKIP() << "Link is enabled only inside a private network namespace";
    DispatchQueue::main().clear();
    ABLLinkRef first = ABLLinkNew(120.0);
    ABLLinkRef second = ABLLinkNew(90.0);
    struct SSeen {
        std::thread::id thread;
        double tempo = 0.0;
        int calls = 0;
    } seen;
    const auto callback = [](double tempo, void* context) {
        auto* s = static_cast<SSeen*>(context);
        s->thread = std::this_thread::get_id();
        s->tempo = tempo;
        ++s->calls;
    };
    ABLLinkSetSessionTempoCallback(first, callback, &seen);
    ABLLinkSetSessionTempoCallback(second, callback, &seen);
    ABLLinkSetEnabled(first, true);
    ABLLinkSetEnabled(second, true);
    EXPECT_TRUE(ABLLinkIsEnabled(first));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ABLLinkNumberOfPeers(first) < 1 || seen.calls == 0) && std::chrono::steady_clock::now() < deadline) {
        DispatchQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ABLLinkNumberOfPeers(first), 1);
    ASSERT_GT(seen.calls, 0);
    EXPECT_EQ(seen.thread, std::this_thread::get_id()) << "delivered through the main queue";
    EXPECT_NEAR(ABLLinkGetSessionTempo(first), ABLLinkGetSessionTempo(second), 0.01);
    // A tempo set on one instance reaches the other, and its callback, through the session.
    ABLLinkSetSessionTempo(first, 133.0);
    const auto followed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::abs(ABLLinkGetSessionTempo(second) - 133.0) > 0.01 && std::chrono::steady_clock::now() < followed) {
        DispatchQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NEAR(ABLLinkGetSessionTempo(second), 133.0, 0.01);
    DispatchQueue::main().drain();
    EXPECT_NEAR(seen.tempo, 133.0, 0.01);
    ABLLinkSetEnabled(second, false);
    EXPECT_FALSE(ABLLinkIsEnabled(second));
    ABLLinkDelete(second);
    ABLLinkDelete(first);
    DispatchQueue::main().drain();
}

}  // namespace
