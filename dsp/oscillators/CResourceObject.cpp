// The base of every loadable wave resource: a name, a reference count and whether its data is
// loaded.
#include "dsp/oscillators/CResourceObject.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

CResourceObject::CResourceObject() : m_szName(), m_nState(0), m_bLoaded(false) {}

CResourceObject::~CResourceObject() = default;

bool CResourceObject::Load(CWaveTableManager* /*manager*/) { return true; }

void CResourceObject::Unload() {}

void CResourceObject::RemoveOne(uint64_t mask, uint64_t one) {
    // Release: what the holder did or read before happens before the unload pass that claims the
    // resource next (its claim acquires). Nothing when that kind of reference has none left.
    uint64_t state = m_nState.load(std::memory_order_relaxed);
    while ((state & mask) != 0 &&
           !m_nState.compare_exchange_weak(state, state - one, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// A holder's reference taken while the pass holds its claim may go before the claim ends; a
// reader's is never given back here.
void CResourceObject::RemoveReference() { RemoveOne(kKeepMask, kKeep); }

bool CResourceObject::TryAddReference() {
    uint64_t state = m_nState.load(std::memory_order_relaxed);
    while ((state & kClaim) == 0 && (state & kReaderMask) != kReaderMask) {
        // Acquire: the reader's test of the loaded flag after it sees what the last unload or
        // load did.
        if (m_nState.compare_exchange_weak(state, state + kReader, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return true;
    }
    return false;
}

void CResourceObject::RemoveReaderReference() { RemoveOne(kReaderMask, kReader); }

bool CResourceObject::AddKeepingReference() {
    return (m_nState.fetch_add(kKeep, std::memory_order_acquire) & kClaim) == 0;
}

bool CResourceObject::BeginUnload() {
    uint64_t expected = 0;
    return m_nState.compare_exchange_strong(expected, kClaim, std::memory_order_acquire, std::memory_order_relaxed);
}

void CResourceObject::EndUnload() {
    // The holders' references taken meanwhile stay (no reader's can have been).
    m_nState.fetch_and(~kClaim, std::memory_order_release);
}

int32_t CResourceObject::GetReferenceCount() const {
    const uint64_t state = m_nState.load(std::memory_order_relaxed);
    const int64_t count = static_cast<int64_t>(state & kReaderMask) + static_cast<int64_t>((state & kKeepMask) >> 32);
    const int64_t total = (state & kClaim) != 0 ? count + INT32_MIN : count;
    return static_cast<int32_t>(total < INT32_MIN ? INT32_MIN : (total > INT32_MAX ? INT32_MAX : total));
}

void CResourceObject::SetName(const char* name) {
    // Longer names are cut to the kept length.
    const char* from = name != nullptr ? name : "";
    const size_t length = strnlen(from, kMaxNameLength);
    std::memcpy(m_szName, from, length);
    m_szName[length] = '\0';
}
