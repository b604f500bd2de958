// The global concurrent queue of the process: tasks posted from any thread run on a worker
// thread of its own, in the order posted; the worker ends whenever no task is left.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DispatchGlobalQueue {
public:
    // dispatch_get_global_queue: one queue for every priority.
    static DispatchGlobalQueue& global();

    DispatchGlobalQueue() = default;
    // Runs what is still waiting, then ends the worker.
    ~DispatchGlobalQueue();
    DispatchGlobalQueue(const DispatchGlobalQueue&) = delete;
    DispatchGlobalQueue& operator=(const DispatchGlobalQueue&) = delete;

    // dispatch_async: never runs the task inside this call.
    void async(std::function<void()> task);
    // Blocks until every task posted so far has run (for tests and hosts shutting down).
    void waitUntilIdle();
    // The same with a time-out in seconds: false when a task still waits or runs by then, so
    // that a test can keep the main queue turning while a task waits on it.
    bool waitUntilIdle(double timeoutSeconds);
    // Blocks until every task posted so far has run and the worker has ended: no thread of the
    // queue is left (a plug-in whose last instance has gone, before its module may be unloaded).
    // A later task starts a new worker. Does not wait when called from one of the queue's tasks.
    void finish();
    // Whether the caller is one of the queue's tasks (which must not wait for the queue).
    bool isCurrentThread();

private:
    void run();

    std::mutex m_Lock;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Tasks;
    bool m_bBusy = false;
    bool m_bRunning = false;
    std::thread m_Worker;
};
