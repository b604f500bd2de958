// A zeroed buffer on a 64-byte boundary that frees itself; it moves but is never copied.
#pragma once

#include <utility>

#include "foundation/CCommonHelpers.h"

// Allocation happens only in Allocate (creation or parameter-change time, never while rendering).
class CAlignedBuffer {
public:
    CAlignedBuffer() = default;
    // count elements of elementSize bytes (the first 4 * floor(bytes / 4) bytes zeroed).
    explicit CAlignedBuffer(int count, int elementSize = sizeof(float)) { Allocate(count, elementSize); }
    ~CAlignedBuffer() { Release(); }
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
    CAlignedBuffer(CAlignedBuffer&& other) noexcept
        : m_pRaw(std::exchange(other.m_pRaw, nullptr)), m_pData(std::exchange(other.m_pData, nullptr)) {}
    CAlignedBuffer& operator=(CAlignedBuffer&& other) noexcept {
        if (this != &other) {
            Release();
            m_pRaw = std::exchange(other.m_pRaw, nullptr);
            m_pData = std::exchange(other.m_pData, nullptr);
        }
        return *this;
    }

    // Frees what is held, then takes a new zeroed block; throws std::bad_alloc as the
    // allocator does (the buffer is then empty).
    float* Allocate(int count, int elementSize = sizeof(float)) {
        Release();
        void* raw = nullptr;
        float* data = CCommonHelpers::Allocate32ByteAlignedMemory(count, &raw, elementSize);
        m_pRaw = raw;
        m_pData = data;
        return data;
    }
    void Release() noexcept {
        delete[] static_cast<char*>(m_pRaw);
        m_pRaw = nullptr;
        m_pData = nullptr;
    }

    float* Get() const { return m_pData; }
    template <typename T>
    T* As() const {
        return reinterpret_cast<T*>(m_pData);
    }
    explicit operator bool() const { return m_pData != nullptr; }

private:
    void* m_pRaw = nullptr;
    float* m_pData = nullptr;
};
