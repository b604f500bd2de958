// A mutex object: the system's one means of mutual exclusion between threads.
#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

// Default attributes, so the mutex is not recursive: a thread must not lock it twice.
// Errors of the mutex calls are not reported.
class CLock {
public:
    // A lock the render thread takes inherits its waiter's priority: a thread of normal priority
    // that holds it (a load's apply on the engine's worker) runs at the real-time waiter's until
    // it lets it go, instead of waiting behind the machine's other work while the render waits.
    enum EPriority { kPlain, kInheritsPriority };
    explicit CLock(EPriority priority = kPlain);
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Lock();
    void Unlock();
    // Takes the lock when no thread holds it; false (and nothing held) otherwise.
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

// A lock that can tell whether the calling thread holds it (only the holder writes its own id),
// for a step that must not run under it or must not take it twice.
class CHeldLock {
public:
    explicit CHeldLock(CLock::EPriority priority = CLock::kPlain) : m_Lock(priority) {}
    void Lock() {
        m_Lock.Lock();
        m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void Unlock() {
        m_Owner.store(std::thread::id(), std::memory_order_relaxed);
        m_Lock.Unlock();
    }
    bool TryLock() {
        if (!m_Lock.TryLock()) return false;
        m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    bool IsLockedByThisThread() const { return m_Owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    CLock m_Lock;
    std::atomic<std::thread::id> m_Owner{};
};

// Holds the lock of any object with Lock and Unlock for a scope; a null object holds nothing.
template <typename T>
class CLockScope {
public:
    explicit CLockScope(T* object) : m_pObject(object) {
        if (m_pObject != nullptr) m_pObject->Lock();
    }
    ~CLockScope() {
        if (m_pObject != nullptr) m_pObject->Unlock();
    }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    T* m_pObject;
};
