// The main queue: tasks posted from any thread and run, in the order posted, when the host drains
// it.
#include "platform/foundation/DispatchQueue.h"

#include <utility>

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue queue;
    return queue;
}

void DispatchQueue::async(std::function<void()> task) {
    if (!task) return;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Tasks.push_back(std::move(task));
}

size_t DispatchQueue::drain(size_t maxTasks) {
    size_t ran = 0;
    while (ran < maxTasks) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_Tasks.empty()) break;
            task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
        }
        task();
        ++ran;
    }
    return ran;
}

size_t DispatchQueue::pendingCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Tasks.size();
}

void DispatchQueue::clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Tasks.clear();
}
