// A mutex object: the system's one means of mutual exclusion between threads.
#pragma once

#include <pthread.h>

// Default attributes, so the mutex is not recursive: a thread must not lock it twice.
// Errors of the mutex calls are not reported.
class CLock {
public:
    CLock();
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_Mutex;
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
