// A zeroed buffer on a 64-byte boundary that frees itself; it moves but is never copied.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "dsp/core/CLargeBlock.h"

// Allocation happens only in Allocate (creation or parameter-change time, never while rendering).
class CAlignedBuffer {
public:
    CAlignedBuffer() = default;
    // count elements of elementSize bytes, all zeroed.
    explicit CAlignedBuffer(int count, int elementSize = sizeof(float)) { Allocate(count, elementSize); }
    ~CAlignedBuffer() { Release(); }
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
    CAlignedBuffer(CAlignedBuffer&& other) noexcept : m_pData(std::exchange(other.m_pData, nullptr)) {}
    CAlignedBuffer& operator=(CAlignedBuffer&& other) noexcept {
        if (this != &other) {
            Release();
            m_pData = std::exchange(other.m_pData, nullptr);
        }
        return *this;
    }

    // Frees what is held, then takes a new zeroed block with every page in place (see
    // CLargeBlock); throws std::bad_alloc when there is no memory (the buffer is then empty).
    float* Allocate(int count, int elementSize = sizeof(float)) {
        Release();
        if (count < 0 || elementSize < 0) throw std::bad_array_new_length();
        // Both factors fit in 31 bits, so the product cannot overflow.
        void* block = CLargeBlock::Allocate(static_cast<size_t>(count) * static_cast<size_t>(elementSize));
        if (block == nullptr) throw std::bad_alloc();
        m_pData = static_cast<float*>(block);
        return m_pData;
    }
    void Release() noexcept {
        CLargeBlock::Free(m_pData);
        m_pData = nullptr;
    }

    float* Get() const { return m_pData; }
    template <typename T>
    T* As() const {
        return reinterpret_cast<T*>(m_pData);
    }
    explicit operator bool() const { return m_pData != nullptr; }

private:
    float* m_pData = nullptr;
};
