// Notifications by name: observers' blocks run on the posting thread, in the order they were added.
#include "platform/foundation/NSNotificationCenter.h"

#include <utility>

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter center;
    return center;
}

NSNotificationCenter::Observer NSNotificationCenter::addObserverForName(const std::string& name, Block block) {
    std::lock_guard<std::mutex> guard(m_Lock);
    const Observer id = m_Next++;
    m_Observers.emplace(id, std::make_pair(name, std::move(block)));
    return id;
}

void NSNotificationCenter::removeObserver(Observer observer) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Observers.erase(observer);
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                std::map<std::string, std::string> userInfo) {
    const NSNotification notification{name, object, std::move(userInfo)};
    std::vector<Observer> targets;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const auto& entry : m_Observers)
            if (entry.second.first == name) targets.push_back(entry.first);
    }
    // The blocks run without the lock: they may add and remove observers.
    for (Observer id : targets) {
        Block block;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            auto it = m_Observers.find(id);
            if (it == m_Observers.end()) continue;
            block = it->second.second;
        }
        if (block) block(notification);
    }
}

size_t NSNotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Observers.size();
}
