// The keyboard's show and hide notifications with the keyboard's frame, which observers receive and
// a test posts.
#include "platform/uikit/UIKeyboardNotifications.h"

#include <vector>

UIKeyboardNotifications& UIKeyboardNotifications::shared() {
    static UIKeyboardNotifications center;
    return center;
}

uint64_t UIKeyboardNotifications::addObserver(const std::string& name, Observer observer) {
    const uint64_t token = m_NextToken++;
    m_Observers.emplace(token, SEntry{name, std::move(observer)});
    return token;
}

void UIKeyboardNotifications::removeObserver(uint64_t token) { m_Observers.erase(token); }

void UIKeyboardNotifications::post(const UIKeyboardNotification& notification) {
    std::vector<Observer> due;
    for (const auto& entry : m_Observers) {
        if (entry.second.name == notification.name) due.push_back(entry.second.observer);
    }
    for (const Observer& observer : due) observer(notification);
}
