// Push notifications: the token's registration, the history with its link alerts.
#include <gtest/gtest.h>

#include <memory>

#include "app/AppDelegate.h"
#include "app/AppNotifications.h"
#include "library/WebServiceFixture.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

using namespace testsupport;

namespace {

// Drives the push notification code from a device token or a built notification to its visible
// effects: requests at a loopback server, stored user defaults, alerts and opened addresses. Token
// tests set the server's answer first, then register, then let the background queue and the main
// queue finish before looking at the result. History tests call the receiver directly and read
// back both the stored text and the parsed items. The application, the alerts, the main queue and
// the defaults are shared by the whole process, so the fixture resets leftovers around each test.
UNNotificationContent Notification(const std::string& title, const std::string& body, const std::string& type = "",
                                   const std::string& data = "") {
    UNNotificationContent content{title, body, {}};
    // Either argument alone creates the link with both keys, so a type with empty data still
    // arrives as a link; with both empty, userInfo has no "link" entry at all.
    if (!type.empty() || !data.empty()) content.userInfo["link"] = {{"type", type}, {"data", data}};
    return content;
}

class AppNotificationsTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        UIApplication::sharedApplication().forgetRequests();
        UIAlertController::forgetOpenAlerts();
        // A block left over from an earlier test would otherwise run in this test's first drain.
        DispatchQueue::main().clear();
    }
    void TearDown() override {
        UIAlertController::forgetOpenAlerts();
        UIApplication::sharedApplication().forgetRequests();
        WebServiceTest::TearDown();
    }
    // The order matters: the background request posts its result to the main queue, so draining
    // first would miss the answer.
    void Settle() {
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
    }
    std::string Stored(const std::string& key) { return NSUserDefaults::standardUserDefaults().stringForKey(key); }
};

}  // namespace

TEST_F(AppNotificationsTest, TokenIsSentOnceAndStoredOnlyOnSuccess) {
    // Each byte becomes two uppercase hex digits, and 0x0a keeps its leading zero.
    EXPECT_EQ(AppNotifications::TokenText({0x0a, 0xff}), "0AFF");

    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("Success\n"); };
    // True means only that a request was started; the answer with its trailing newline is not an
    // exact match, so the token stays unstored and the next call sends it again.
    EXPECT_TRUE(AppNotifications::RegisterToken("0AFF", m_service.get()));
    Settle();
    EXPECT_EQ(Stored("PushToken"), "");

    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("Success"); };
    EXPECT_TRUE(AppNotifications::RegisterToken("0AFF", m_service.get()));
    // The answer is stored from the main queue, never by the request's own thread.
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_EQ(Stored("PushToken"), "");
    DispatchQueue::main().drain();
    EXPECT_EQ(Stored("PushToken"), "0AFF");

    // Unchanged: nothing is sent.
    EXPECT_FALSE(AppNotifications::RegisterToken("0AFF", m_service.get()));
    Settle();
    // The refused attempt and the successful one make two; the third call added none.
    EXPECT_EQ(m_server->Requests().size(), 2u);
}

TEST_F(AppNotificationsTest, TheDelegateSendsTheDeviceTokenToTheWebServiceItIsHanded) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("Success"); };
    AppDelegate app;
    // No services yet: the token waits for the next launch.
    app.didRegisterForRemoteNotifications({0x0a, 0xff});
    // Settling first gives a request sent by mistake time to reach the server before the check for
    // none.
    Settle();
    EXPECT_TRUE(m_server->Requests().empty());
    EXPECT_EQ(Stored("PushToken"), "");

    SLibraryServices services;
    // The lambda holds a reference and copies the struct at each call, so services must outlive
    // its use by the delegate.
    app.setServices([&services] { return services; });
    services.webService = m_service.get();  // read when the token comes
    app.didRegisterForRemoteNotifications({0x0a, 0xff});
    Settle();
    EXPECT_EQ(m_server->Requests().size(), 1u);
    EXPECT_EQ(Stored("PushToken"), "0AFF");
}

TEST_F(AppNotificationsTest, TheFirstNotificationIsStoredAsOneHistoryItem) {
    EXPECT_EQ(AppNotifications::Receive(Notification("Hello", "World"), nullptr), "");
    // Without a link, the fields after the body are empty but their separators are still written.
    EXPECT_EQ(Stored("Notifications"), "<new>Hello<f>World<f><f>");
    EXPECT_FALSE(Stored("NotificationsJson").empty());
    EXPECT_EQ(AppNotifications::HistoryItems(), std::vector<std::string>{"Hello. World"});
}

TEST_F(AppNotificationsTest, SeparatorsInTextsAreEscapedAndTheHistoryKeepsFifty) {
    AppNotifications::Receive(Notification("A<f>B", "x<new>y & z"), nullptr);
    EXPECT_EQ(AppNotifications::HistoryItems(), std::vector<std::string>{"A<f>B. x<new>y & z"});
    for (int i = 0; i < 60; ++i) AppNotifications::Receive(Notification("N" + std::to_string(i), "b"), nullptr);
    // 61 notifications have arrived and 50 remain: the 11 oldest, "A<f>B" and N0 to N9, are
    // dropped, so N10 comes first.
    auto items = AppNotifications::HistoryItems();
    ASSERT_EQ(items.size(), AppNotifications::kHistoryLimit);
    EXPECT_EQ(items.front(), "N10. b");
    EXPECT_EQ(items.back(), "N59. b");
}

TEST_F(AppNotificationsTest, LinksAreOpenedOnlyForOwnHttpsAddressesAndNumericStoreIds) {
    struct Case {
        const char* type;
        const char* data;
        // The alert depends on a known type and non-empty data, not on whether the address is
        // acceptable; that decides only what OK opens.
        bool alert;
        const char* opened;  // empty: OK opens nothing
    } cases[] = {
        {"Announcement", "https://www.tarvex.com/news/1", true, "https://www.tarvex.com/news/1"},
        {"Announcement", "http://www.tarvex.com/news/1", true, ""},
        {"Announcement", "https://evil.example/", true, ""},
        {"Announcement", "https://www.tarvex.com.evil.example/", true, ""},
        {"Announcement", "https://www.tarvex.com@evil.example/", true, ""},
        {"AppLink", "123456", true, "store-apps://app/id123456"},
        {"AppLink", "12a", true, ""},
        {"Other", "https://www.tarvex.com/", false, ""},
        {"Announcement", "", false, ""},
    };
    UIViewController root;
    for (const Case& c : cases) {
        // Cleared for each case, so openedURLs holds only what this case's OK opened.
        UIApplication::sharedApplication().forgetRequests();
        UIAlertController::forgetOpenAlerts();
        AppNotifications::Receive(Notification("T", "B", c.type, c.data), &root);
        auto alert = UIAlertController::currentAlert();
        ASSERT_EQ(alert != nullptr, c.alert) << c.data;
        if (!alert) continue;
        EXPECT_EQ(alert->title(), "T");
        EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
        auto opened = UIApplication::sharedApplication().openedURLs();
        // An empty expected string becomes an empty list, which also proves that a rejected link
        // opened nothing else in its place.
        EXPECT_EQ(opened, c.opened[0] ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.data;
        // The same root serves every case, so its alert is dismissed before the next one is
        // presented.
        root.dismissViewControllerAnimated(false, nullptr);
    }
}
