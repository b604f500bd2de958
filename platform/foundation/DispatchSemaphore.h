// A counting semaphore with a wait that gives up after a time-out (dispatch_semaphore_t).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : m_nValue(value) {}
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    // dispatch_semaphore_signal: wakes one waiter, or lets the next wait pass at once.
    void signal() {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            ++m_nValue;
        }
        m_Wake.notify_one();
    }

    // dispatch_semaphore_wait with a time-out in seconds: true when signalled in time, false
    // when the time ran out (the count is then left as it was).
    bool wait(double timeoutSeconds) {
        std::unique_lock<std::mutex> guard(m_Lock);
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
        if (!m_Wake.wait_until(guard, limit, [this] { return m_nValue > 0; })) return false;
        --m_nValue;
        return true;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    long m_nValue;
};
