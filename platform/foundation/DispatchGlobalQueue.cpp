#include "platform/foundation/DispatchGlobalQueue.h"

#include <utility>

DispatchGlobalQueue& DispatchGlobalQueue::global() {
    static DispatchGlobalQueue queue;
    return queue;
}

DispatchGlobalQueue::~DispatchGlobalQueue() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bStopping = true;
    }
    m_Wake.notify_all();
    if (m_Worker.joinable()) m_Worker.join();
}

void DispatchGlobalQueue::async(std::function<void()> task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Tasks.push_back(std::move(task));
        // The worker starts with the first task, so a process that never posts has no thread.
        if (!m_Worker.joinable()) m_Worker = std::thread([this] { run(); });
    }
    m_Wake.notify_one();
}

void DispatchGlobalQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> guard(m_Lock);
    m_Idle.wait(guard, [this] { return m_Tasks.empty() && !m_bBusy; });
}

bool DispatchGlobalQueue::waitUntilIdle(double timeoutSeconds) {
    std::unique_lock<std::mutex> guard(m_Lock);
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
    return m_Idle.wait_until(guard, limit, [this] { return m_Tasks.empty() && !m_bBusy; });
}

void DispatchGlobalQueue::run() {
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;) {
        m_Wake.wait(guard, [this] { return m_bStopping || !m_Tasks.empty(); });
        if (m_Tasks.empty()) return;
        std::function<void()> task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        m_bBusy = true;
        guard.unlock();
        task();
        guard.lock();
        m_bBusy = false;
        if (m_Tasks.empty()) m_Idle.notify_all();
    }
}
