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
