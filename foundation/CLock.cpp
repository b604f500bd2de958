// A mutex object: the system's one means of mutual exclusion between threads.
#include "foundation/CLock.h"

CLock::CLock(EPriority priority) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    if (priority == kInheritsPriority) pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&m_Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CLock::~CLock() { pthread_mutex_destroy(&m_Mutex); }

void CLock::Lock() { pthread_mutex_lock(&m_Mutex); }

void CLock::Unlock() { pthread_mutex_unlock(&m_Mutex); }

bool CLock::TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
