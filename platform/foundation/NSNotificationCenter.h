// Notifications by name: observers' blocks run on the posting thread, in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct NSNotification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::string> userInfo;
};

class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;
    using Observer = uint64_t;

    static NSNotificationCenter& defaultCenter();

    NSNotificationCenter() = default;
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // addObserverForName:object:queue:usingBlock: with no object filter; the answer is what
    // removeObserver: takes.
    Observer addObserverForName(const std::string& name, Block block);
    void removeObserver(Observer observer);
    // postNotificationName:object:userInfo: an observer removed by an earlier block of the
    // same post is not called.
    void postNotificationName(const std::string& name, const void* object = nullptr,
                              std::map<std::string, std::string> userInfo = {});
    size_t observerCount() const;

private:
    mutable std::mutex m_Lock;
    Observer m_Next = 1;
    std::map<Observer, std::pair<std::string, Block>> m_Observers;
};
