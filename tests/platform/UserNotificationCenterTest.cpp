// The notification centre's stand-in and the reachability monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/UNUserNotificationCenter.h"

namespace {

// Checks the notification centre and the network status through their public calls, with the
// environment and test setters as inputs. The fixture works on one shared centre, so it resets it
// and clears the token variable both before and after a test. The centre calls back into a
// recording delegate, which answers every callback at once and keeps what it was given, so a test
// acts on the centre and then reads the record. The reachability test stands apart and clears its
// own state.
class RecordingDelegate : public UNUserNotificationCenterDelegate {
public:
    void willPresentNotification(const UNNotificationContent& c, const std::function<void(int)>& done) override {
        titles.push_back(c.title);
        done(4);
    }
    void didReceiveNotificationResponse(const UNNotificationContent& c, const std::function<void()>& done) override {
        titles.push_back(c.title);
        done();
    }
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override { tokens.push_back(token); }
    std::vector<std::string> titles;
    std::vector<std::vector<uint8_t>> tokens;
};

class UserNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        center.reset();
        ::unsetenv("MIROVEL_PUSH_TOKEN");
        center.setDelegate(&delegate);
    }
    void TearDown() override {
        center.reset();
        ::unsetenv("MIROVEL_PUSH_TOKEN");
    }
    UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
    RecordingDelegate delegate;
};

}  // namespace

TEST_F(UserNotificationCenterTest, AuthorisationIsAnsweredOnAnotherThreadAsConfigured) {
    struct Case {
        bool granted;
        const char* error;
    } cases[] = {{true, ""}, {false, ""}, {false, "denied by policy"}};
    for (const Case& c : cases) {
        center.setAuthorizationAnswer(c.granted, c.error);
        std::thread::id answeredOn;
        // Starts as the opposite of the expected answer, as the error starts at "unset", so a
        // callback that never ran cannot pass.
        bool granted = !c.granted;
        std::string error = "unset";
        center.requestAuthorization(7, [&](bool g, const std::string& e) {
            answeredOn = std::this_thread::get_id();
            granted = g;
            error = e;
        });
        // The callback writes these locals by reference from another thread, so they are read only
        // after this wait.
        center.waitForAuthorizationAnswers();
        EXPECT_NE(answeredOn, std::this_thread::get_id());
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(center.lastRequestedOptions(), 7);
    }
}

TEST_F(UserNotificationCenterTest, RegistrationDeliversTheTokenFromTheTestOrTheEnvironment) {
    // With no token set and the variable cleared by SetUp, the call is counted but delivers
    // nothing.
    center.registerForRemoteNotifications();
    EXPECT_TRUE(delegate.tokens.empty());
    ::setenv("MIROVEL_PUSH_TOKEN", "0aFF", 1);
    center.registerForRemoteNotifications();
    ::setenv("MIROVEL_PUSH_TOKEN", "0g", 1);  // not hexadecimal: nothing delivered
    center.registerForRemoteNotifications();
    // The variable still holds "0g" here, so the delivery of {1, 2} comes from the token set by
    // the test.
    center.setRemoteToken({1, 2});
    center.registerForRemoteNotifications();
    ASSERT_EQ(delegate.tokens.size(), 2u);
    // Two digits make one byte, in either case: "0aFF" gives 0x0a and 0xff.
    EXPECT_EQ(delegate.tokens[0], (std::vector<uint8_t>{0x0a, 0xff}));
    EXPECT_EQ(delegate.tokens[1], (std::vector<uint8_t>{1, 2}));
    // Four calls count, though only two of them delivered a token.
    EXPECT_EQ(center.registrationCount(), 4);
}

TEST_F(UserNotificationCenterTest, DeliveredNotificationsReachTheDelegate) {
    UNNotificationContent content{"T", "B", {{"link", {{"type", "AppLink"}, {"data", "42"}}}}};
    // The 4 is what the delegate passed to done; without a delegate the answer is -1, as checked
    // below.
    EXPECT_EQ(center.deliverInForeground(content), 4);
    EXPECT_TRUE(center.deliverTap(content));
    EXPECT_EQ(delegate.titles, (std::vector<std::string>{"T", "T"}));
    EXPECT_NE(content.description().find("data = \"42\";"), std::string::npos);
    center.setDelegate(nullptr);
    EXPECT_EQ(center.deliverInForeground(content), -1);
}

TEST(NetworkReachabilityTest, TestStateComesBeforeTheEnvironment) {
    ::setenv("MIROVEL_NETWORK", "cellular", 1);
    EXPECT_EQ(NetworkReachability::currentStatus(), eNetworkReachability::Cellular);
    ::setenv("MIROVEL_NETWORK", "none", 1);
    EXPECT_EQ(NetworkReachability::currentStatus(), eNetworkReachability::None);
    // The variable still says "none", so Wifi can only come from the test state.
    NetworkReachability::setStatusForTesting(eNetworkReachability::Wifi);
    EXPECT_EQ(NetworkReachability::currentStatus(), eNetworkReachability::Wifi);
    NetworkReachability::clearStatusForTesting();
    ::unsetenv("MIROVEL_NETWORK");
    // From the interfaces: only the loopback never counts, whatever this machine has.
    eNetworkReachability fromMachine = NetworkReachability::currentStatus();
    // The machine may be online or not, so both Wifi and None pass.
    EXPECT_NE(fromMachine, eNetworkReachability::Cellular);
}
