#include "platform/uikit/UIApplication.h"

UIApplication& UIApplication::sharedApplication() {
    static UIApplication application;
    return application;
}

bool UIApplication::openURL(const std::string& url) {
    if (url.empty()) return false;
    m_Opened.push_back(url);
    return true;
}

void UIApplication::forgetRequests() {
    m_Opened.clear();
    m_nReviewRequests = 0;
}
