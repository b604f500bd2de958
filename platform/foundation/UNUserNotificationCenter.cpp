// The user-notification centre: authorisation, remote registration with its device token, and
// notifications delivered by tests (or a file handed to the app) to its delegate.
#include "platform/foundation/UNUserNotificationCenter.h"

#include <cstdlib>
#include <utility>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UNNotificationContent::description() const {
    std::string text = "{\n";
    for (const auto& [key, entries] : userInfo) {
        text += "    " + key + " = {\n";
        for (const auto& [name, value] : entries) text += "        " + name + " = \"" + value + "\";\n";
        text += "    };\n";
    }
    return text + "}";
}

UNUserNotificationCenter& UNUserNotificationCenter::currentNotificationCenter() {
    static UNUserNotificationCenter center;
    return center;
}

UNUserNotificationCenter::~UNUserNotificationCenter() { waitForAuthorizationAnswers(); }

void UNUserNotificationCenter::setDelegate(UNUserNotificationCenterDelegate* delegate) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_pDelegate = delegate;
}

UNUserNotificationCenterDelegate* UNUserNotificationCenter::delegate() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_pDelegate;
}

void UNUserNotificationCenter::requestAuthorization(int options,
                                                    std::function<void(bool, const std::string&)> completion) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_nOptions = options;
    bool granted = m_bGranted;
    std::string error = m_strError;
    m_Answers.emplace_back([completion = std::move(completion), granted, error] {
        if (completion) completion(granted, error);
    });
}

void UNUserNotificationCenter::setAuthorizationAnswer(bool granted, const std::string& error) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bGranted = granted;
    m_strError = error;
}

int UNUserNotificationCenter::lastRequestedOptions() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_nOptions;
}

void UNUserNotificationCenter::waitForAuthorizationAnswers() {
    std::vector<std::thread> answers;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        answers.swap(m_Answers);
    }
    for (std::thread& t : answers) t.join();
}

void UNUserNotificationCenter::registerForRemoteNotifications() {
    std::vector<uint8_t> token;
    bool has = false;
    UNUserNotificationCenterDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++m_nRegistrations;
        m_RegistrationThread = std::this_thread::get_id();
        delegate = m_pDelegate;
        has = m_bHasToken;
        token = m_Token;
    }
    if (!has) {
        const char* hex = std::getenv("MIROVEL_PUSH_TOKEN");
        std::string text = hex ? hex : "";
        has = !text.empty() && text.size() % 2 == 0;
        for (size_t i = 0; has && i < text.size(); i += 2) {
            int high = HexDigit(text[i]);
            int low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0)
                has = false;
            else
                token.push_back(static_cast<uint8_t>(high * 16 + low));
        }
    }
    if (has && delegate) delegate->didRegisterForRemoteNotifications(token);
}

void UNUserNotificationCenter::setRemoteToken(const std::vector<uint8_t>& token) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bHasToken = true;
    m_Token = token;
}

int UNUserNotificationCenter::registrationCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_nRegistrations;
}

std::thread::id UNUserNotificationCenter::lastRegistrationThread() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_RegistrationThread;
}

int UNUserNotificationCenter::deliverInForeground(const UNNotificationContent& content) {
    int options = -1;
    if (UNUserNotificationCenterDelegate* d = delegate())
        d->willPresentNotification(content, [&options](int o) { options = o; });
    return options;
}

bool UNUserNotificationCenter::deliverTap(const UNNotificationContent& content) {
    bool completed = false;
    if (UNUserNotificationCenterDelegate* d = delegate())
        d->didReceiveNotificationResponse(content, [&completed] { completed = true; });
    return completed;
}

void UNUserNotificationCenter::reset() {
    waitForAuthorizationAnswers();
    std::lock_guard<std::mutex> guard(m_Lock);
    m_pDelegate = nullptr;
    m_bGranted = true;
    m_strError.clear();
    m_nOptions = 0;
    m_bHasToken = false;
    m_Token.clear();
    m_nRegistrations = 0;
    m_RegistrationThread = std::thread::id();
}
