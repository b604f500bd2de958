// The base of every loadable wave resource: a name, a reference count and whether its data is
// loaded.
#include "dsp/oscillators/CResourceObject.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

CResourceObject::CResourceObject() : m_szName(), m_nReferences(0), m_bLoaded(false) {}

CResourceObject::~CResourceObject() = default;

bool CResourceObject::Load(CWaveTableManager* /*manager*/) { return true; }

void CResourceObject::Unload() {}

namespace {
// Added to the count while the unload pass holds its claim.
constexpr int32_t kUnloadClaim = INT32_MIN;
}  // namespace

void CResourceObject::RemoveReference() {
    // Release: what the holder read of the data happens before the unload pass that claims the
    // resource next (its claim acquires) frees or rebuilds it. A claimed count is the claim plus
    // the references taken since, which EndUnload keeps: one of those may go too.
    int32_t count = m_nReferences.load(std::memory_order_relaxed);
    while (
        (count >= 1 || (count < 0 && count != kUnloadClaim)) &&
        !m_nReferences.compare_exchange_weak(count, count - 1, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

bool CResourceObject::TryAddReference() {
    int32_t count = m_nReferences.load(std::memory_order_relaxed);
    while (count >= 0) {
        if (m_nReferences.compare_exchange_weak(count, count + 1, std::memory_order_acquire)) return true;
    }
    return false;
}

bool CResourceObject::AddKeepingReference() { return m_nReferences.fetch_add(1, std::memory_order_acquire) >= 0; }

bool CResourceObject::BeginUnload() {
    int32_t expected = 0;
    return m_nReferences.compare_exchange_strong(expected, kUnloadClaim, std::memory_order_acquire);
}

void CResourceObject::EndUnload() {
    // Atomic arithmetic wraps, so references added under the manager's lock meanwhile survive.
    m_nReferences.fetch_sub(kUnloadClaim, std::memory_order_release);
}

void CResourceObject::SetName(const char* name) {
    // Longer names are cut to the kept length.
    const char* from = name != nullptr ? name : "";
    const size_t length = strnlen(from, kMaxNameLength);
    std::memcpy(m_szName, from, length);
    m_szName[length] = '\0';
}
