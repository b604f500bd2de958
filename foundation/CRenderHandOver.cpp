// A load's apply handed to the live render, which does it at the start of its next block under the preset lock it holds for the block anyway.
#include "foundation/CRenderHandOver.h"

#include <chrono>

int64_t CRenderHandOver::Now() const {
    if (m_pClock != nullptr) return m_pClock(m_pClockHandle);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CRenderHandOver::StartBlock(int64_t period) {
    // Published before the state is looked at, as the loader publishes its hand-over before it
    // looks at the last start: one of the two sees the other's.
    m_RenderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_nLastStart.store(Now(), std::memory_order_seq_cst);
    m_nPeriod.store(period > 0 ? period : 1, std::memory_order_seq_cst);
    Serve();
}

void CRenderHandOver::Serve() {
    if (m_State.load(std::memory_order_seq_cst) != kHanded) return;
    int handed = kHanded;
    if (!m_State.compare_exchange_strong(handed, kTaken, std::memory_order_acq_rel)) return;
    const bool applied = m_pApply(m_pContext, true);
    m_State.store(applied ? kApplied : kRefused, std::memory_order_release);
}

bool CRenderHandOver::IsLate(int64_t now) const {
    const int64_t period = m_nPeriod.load(std::memory_order_seq_cst);
    return period == 0 || now - m_nLastStart.load(std::memory_order_seq_cst) > Bound(period);
}

bool CRenderHandOver::HandOver(ApplyFunction apply, void* context) {
    // A render that takes no blocks now is not waited for; nor is the caller's own thread.
    if (m_nPeriod.load(std::memory_order_seq_cst) == 0 ||
        m_RenderThread.load(std::memory_order_relaxed) == std::this_thread::get_id() || IsLate(Now()))
        return false;
    m_pApply = apply;
    m_pContext = context;
    m_State.store(kHanded, std::memory_order_seq_cst);
    for (;;) {
        const int state = m_State.load(std::memory_order_acquire);
        if (state == kApplied || state == kRefused) {
            m_State.store(kIdle, std::memory_order_relaxed);
            return state == kApplied;
        }
        // Taken back only while the render has not taken it: a block that has takes it to its end.
        if (state == kHanded && IsLate(Now())) {
            int handed = kHanded;
            if (m_State.compare_exchange_strong(handed, kIdle, std::memory_order_acq_rel)) return false;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}
