// The base of a live preset: the parameter record it stands over, its size, its parameter count and its name.
#include "foundation/CSynthPreset.h"

#include <cstring>

CSynthPreset::CSynthPreset() : m_pChunk(nullptr), m_nChunkSize(0), m_nNumberOfParameters(0), m_pName(nullptr) {}

CSynthPreset::~CSynthPreset() = default;

void CSynthPreset::Reset() {}

const char* CSynthPreset::GetName() const { return m_pName != nullptr ? m_pName : ""; }

void CSynthPreset::SetName(const char* name) {
    if (m_pName == nullptr) {
        return;
    }
    size_t n = 0;
    if (name != nullptr) {
        while (n < 63 && name[n] != '\0') {
            m_pName[n] = name[n];
            ++n;
        }
    }
    std::memset(m_pName + n, 0, 64 - n);
}
