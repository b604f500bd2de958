// The application object's outward requests: addresses to open and rating requests, recorded;
// on a desktop whose opener is switched on, web addresses go on to the system's opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

class UIApplication {
public:
    static UIApplication& sharedApplication();

    // openURL:options:completionHandler: recorded; answers whether the address could be
    // opened (false for an empty one).
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return m_Opened; }

    // The system's opener: off until the app's executable switches it on. While on, an opened
    // "http://" or "https://" address on a desktop (DISPLAY or WAYLAND_DISPLAY set) is handed
    // to "xdg-open" as its one argument, spawned without a shell; nothing else is handed on.
    void setSystemOpenerEnabled(bool enabled) { m_bSystemOpener = enabled; }
    bool systemOpenerEnabled() const { return m_bSystemOpener; }
    // Replaces the spawn (tests see the argument vector instead); empty restores the real one.
    using Spawner = std::function<bool(const std::vector<std::string>& arguments)>;
    void setSpawnerForTesting(Spawner spawner) { m_Spawner = std::move(spawner); }
    // Whether an address may go to the system's opener.
    static bool isWebAddress(const std::string& url);

    // SKStoreReviewController requestReview: counted.
    void requestReview() { ++m_nReviewRequests; }
    int reviewRequestCount() const { return m_nReviewRequests; }

    // applicationIconBadgeNumber.
    void setApplicationIconBadgeNumber(int number) { m_nBadge = number; }
    int applicationIconBadgeNumber() const { return m_nBadge; }

    void forgetRequests();

private:
    UIApplication() = default;
    std::vector<std::string> m_Opened;
    bool m_bSystemOpener = false;
    Spawner m_Spawner;
    int m_nReviewRequests = 0;
    int m_nBadge = 0;
};
