// The global concurrent queue of the process: tasks posted from any thread run on a worker thread
// of its own, in the order posted; the worker ends whenever no task is left.
#include "platform/foundation/DispatchGlobalQueue.h"

#include <utility>

DispatchGlobalQueue& DispatchGlobalQueue::global() {
    static DispatchGlobalQueue queue;
    return queue;
}

DispatchGlobalQueue::~DispatchGlobalQueue() {
    // The worker runs what is still waiting before it ends.
    if (m_Worker.joinable()) m_Worker.join();
}

void DispatchGlobalQueue::async(std::function<void()> task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Tasks.push_back(std::move(task));
        // A worker runs while tasks wait and ends when none is left, so that what a task's
        // libraries keep per thread goes with it; the next task starts a new one.
        if (!m_bRunning) {
            if (m_Worker.joinable()) m_Worker.join();
            m_bRunning = true;
            m_Worker = std::thread([this] { run(); });
        }
    }
}

void DispatchGlobalQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> guard(m_Lock);
    m_Idle.wait(guard, [this] { return m_Tasks.empty() && !m_bBusy; });
}

bool DispatchGlobalQueue::waitUntilIdle(double timeoutSeconds) {
    std::unique_lock<std::mutex> guard(m_Lock);
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
    return m_Idle.wait_until(guard, limit, [this] { return m_Tasks.empty() && !m_bBusy; });
}

void DispatchGlobalQueue::finish() {
    std::thread worker;
    {
        std::unique_lock<std::mutex> guard(m_Lock);
        if (m_bRunning && m_Worker.get_id() == std::this_thread::get_id()) return;
        // The worker ends once it finds no task left; a task posted before then is still its own.
        m_Idle.wait(guard, [this] { return !m_bRunning; });
        worker = std::move(m_Worker);
    }
    if (worker.joinable()) worker.join();
}

bool DispatchGlobalQueue::isCurrentThread() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_bRunning && m_Worker.get_id() == std::this_thread::get_id();
}

void DispatchGlobalQueue::run() {
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;) {
        if (m_Tasks.empty()) {
            m_bRunning = false;
            m_Idle.notify_all();
            return;
        }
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
