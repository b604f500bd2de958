#include "dsp/oscillators/CResourceObject.h"

#include <cstdio>

CResourceObject::CResourceObject() : m_szName(), m_nReferences(0), m_bLoaded(false) {}

CResourceObject::~CResourceObject() = default;

bool CResourceObject::Load(CWaveTableManager* /*manager*/) { return true; }

void CResourceObject::Unload() {}

void CResourceObject::RemoveReference() {
    int32_t count = m_nReferences.load(std::memory_order_relaxed);
    while (count >= 1 && !m_nReferences.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
}

void CResourceObject::SetName(const char* name) {
    snprintf(m_szName, sizeof(m_szName), "%s", name ? name : "");
}
