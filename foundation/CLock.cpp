// A mutex object: the system's one means of mutual exclusion between threads.
#include "foundation/CLock.h"

CLock::CLock() { pthread_mutex_init(&m_Mutex, nullptr); }

CLock::~CLock() { pthread_mutex_destroy(&m_Mutex); }

void CLock::Lock() { pthread_mutex_lock(&m_Mutex); }

void CLock::Unlock() { pthread_mutex_unlock(&m_Mutex); }

bool CLock::TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
