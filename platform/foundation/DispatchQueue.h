// The main queue: tasks posted from any thread and run, in the order posted, when the host drains it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

class DispatchQueue {
public:
    // The process's main queue.
    static DispatchQueue& main();

    DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // dispatch_async: the task runs at a later drain, never inside this call.
    void async(std::function<void()> task);
    // Runs the waiting tasks in order, also those that they post, until none waits or
    // maxTasks have run; returns how many ran. Called by the host's main loop (and by tests).
    size_t drain(size_t maxTasks = 100000);
    size_t pendingCount() const;
    // Drops the waiting tasks without running them.
    void clear();

    // performSelectorOnMainThread:withObject:waitUntilDone: NO: the main queue's async, from
    // any thread.
    static void performOnMainThread(std::function<void()> task) { main().async(std::move(task)); }

private:
    mutable std::mutex m_Lock;
    std::deque<std::function<void()>> m_Tasks;
};
