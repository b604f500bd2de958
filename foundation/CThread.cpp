// A thread object whose Start runs its virtual Run on a new POSIX thread.
#include "foundation/CThread.h"

#include <sched.h>

#include <cerrno>

CThread::CThread() : m_bStop(false), m_hThread(), m_bStarted(false) {}

int CThread::Start() {
    if (m_bStarted) return EBUSY;
    int result = pthread_create(&m_hThread, nullptr, PThreadFunction, this);
    m_bStarted = (result == 0);
    return result;
}

void CThread::Join() {
    m_bStop.store(true, std::memory_order_release);
    if (!m_bStarted) return;
    // A thread joining itself would wait forever; pthread_join refuses that case.
    if (pthread_join(m_hThread, nullptr) == 0) m_bStarted = false;
}

void* PThreadFunction(void* pThread) {
    static_cast<CThread*>(pThread)->Run();
    return nullptr;
}

namespace {

std::atomic<bool (*)()> gRealTimeThreadQuery{nullptr};

}  // namespace

bool IsCallingThreadRealTime() {
    if (bool (*query)() = gRealTimeThreadQuery.load(std::memory_order_acquire)) return query();
    const int policy = sched_getscheduler(0);
    return policy != SCHED_OTHER && policy != SCHED_BATCH && policy != SCHED_IDLE;
}

void SetRealTimeThreadQuery(bool (*query)()) { gRealTimeThreadQuery.store(query, std::memory_order_release); }
