// A thread object whose Start runs its virtual Run on a new POSIX thread.
#pragma once

#include <pthread.h>

#include <atomic>

class CThread {
public:
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // The thread's work; its result is not read by anyone.
    virtual int Run() = 0;

    // Creates the thread (default attributes) running PThreadFunction with this object.
    // Returns the creation result, 0 on success; EBUSY when a started thread has not been
    // joined yet (a second thread would make the first one unjoinable).
    int Start();

    // Sets the stop flag and waits until the thread has ended. Run looks at the flag after
    // every job and every idle sleep. Does nothing more when no thread is running.
    void Join();
    // Sets the stop flag without waiting: Run ends after the job it runs.
    void RequestStop() { m_bStop.store(true, std::memory_order_release); }

    bool IsStopRequested() const { return m_bStop.load(std::memory_order_acquire); }

protected:
    CThread();
    // Not virtual: threads are owned and destroyed by their concrete type only.
    ~CThread() = default;

    // Written once from false to true by the owner, read by the thread on every pass.
    std::atomic<bool> m_bStop;
    pthread_t m_hThread;
    bool m_bStarted;
};

// Start routine of every CThread: runs the object's Run and returns a null pointer.
void* PThreadFunction(void* pThread);

// Whether the system schedules the calling thread in real time (a FIFO, round-robin or deadline
// policy, as an audio server's process thread runs under; also where it cannot tell): one it does
// not has no deadline to keep, and may allocate where a real-time one must not.
bool IsCallingThreadRealTime();
// The answer every thread gets from now on, for a test that drives a render as a host's real-time
// thread does; null asks the system again.
void SetRealTimeThreadQuery(bool (*query)());
