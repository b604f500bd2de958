// The application object's outward requests: addresses to open and rating requests, recorded,
// never carried out.
#pragma once

#include <string>
#include <vector>

class UIApplication {
public:
    static UIApplication& sharedApplication();

    // openURL:options:completionHandler: recorded; answers whether the address could be
    // opened (false for an empty one).
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return m_Opened; }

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
    int m_nReviewRequests = 0;
    int m_nBadge = 0;
};
