// The keyboard's show and hide notifications with the keyboard's frame, which observers receive
// and a test posts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/foundation/CGGeometry.h"

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

struct UIKeyboardNotification {
    std::string name;
    CGRect frameBegin;  // UIKeyboardFrameBeginUserInfoKey
    CGRect frameEnd;    // UIKeyboardFrameEndUserInfoKey
    double animationDuration = 0.25;
};

class UIKeyboardNotifications {
public:
    static UIKeyboardNotifications& shared();

    using Observer = std::function<void(const UIKeyboardNotification&)>;
    // addObserver:selector:name:object: returns a token for removeObserver.
    uint64_t addObserver(const std::string& name, Observer observer);
    void removeObserver(uint64_t token);
    // Delivered at once to the observers of that name, in the order they registered.
    void post(const UIKeyboardNotification& notification);

private:
    struct SEntry {
        std::string name;
        Observer observer;
    };
    std::map<uint64_t, SEntry> m_Observers;
    uint64_t m_NextToken = 1;
};
