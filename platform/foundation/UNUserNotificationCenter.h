// The user-notification centre: authorisation, remote registration with its device token, and
// notifications delivered by tests (or a file handed to the app) to its delegate.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A received notification's content. userInfo's "link" entry is a dictionary of texts.
struct UNNotificationContent {
    std::string title;
    std::string body;
    std::map<std::string, std::map<std::string, std::string>> userInfo;
    // The payload's printed form, as the notification's description would give it.
    std::string description() const;
};

class UNUserNotificationCenterDelegate {
public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    // willPresentNotification: the completion takes the presentation options (alert = 4).
    virtual void willPresentNotification(const UNNotificationContent& content,
                                         const std::function<void(int)>& completion) = 0;
    // didReceiveNotificationResponse: the user tapped the notification.
    virtual void didReceiveNotificationResponse(const UNNotificationContent& content,
                                                const std::function<void()>& completion) = 0;
    // didRegisterForRemoteNotificationsWithDeviceToken:
    virtual void didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) = 0;
};

class UNUserNotificationCenter {
public:
    static UNUserNotificationCenter& currentNotificationCenter();
    ~UNUserNotificationCenter();

    void setDelegate(UNUserNotificationCenterDelegate* delegate);
    UNUserNotificationCenterDelegate* delegate() const;

    // requestAuthorizationWithOptions:completionHandler: the completion runs on another thread
    // with the configured answer and error (empty: none).
    void requestAuthorization(int options, std::function<void(bool granted, const std::string& error)> completion);
    // What the next requests are answered; granted with no error by default.
    void setAuthorizationAnswer(bool granted, const std::string& error = "");
    int lastRequestedOptions() const;
    // Waits until the authorisation answers started so far have run.
    void waitForAuthorizationAnswers();

    // registerForRemoteNotifications: the token is delivered to the delegate on the calling
    // (main) thread. It comes from setRemoteToken or, when none was set, from
    // MIROVEL_PUSH_TOKEN (hexadecimal); without either nothing is delivered.
    void registerForRemoteNotifications();
    void setRemoteToken(const std::vector<uint8_t>& token);
    int registrationCount() const;
    std::thread::id lastRegistrationThread() const;

    // A notification arriving in the foreground, and a tap on one; each runs the delegate's
    // handler and returns the options it completed with (-1: the completion did not run).
    int deliverInForeground(const UNNotificationContent& content);
    bool deliverTap(const UNNotificationContent& content);

    // Clears the delegate, the answers, the token and the counters.
    void reset();

private:
    UNUserNotificationCenter() = default;
    mutable std::mutex m_Lock;
    UNUserNotificationCenterDelegate* m_pDelegate = nullptr;
    bool m_bGranted = true;
    std::string m_strError;
    int m_nOptions = 0;
    std::vector<std::thread> m_Answers;
    bool m_bHasToken = false;
    std::vector<uint8_t> m_Token;
    int m_nRegistrations = 0;
    std::thread::id m_RegistrationThread;
};
