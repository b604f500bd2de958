// A zeroed buffer on a 64-byte boundary that frees itself; it moves but is never copied.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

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

    // Frees what is held, then takes a new zeroed block; throws std::bad_alloc when there is no
    // memory (the buffer is then empty). The block comes zeroed from the allocator, so a large
    // one costs nothing until its pages are used.
    float* Allocate(int count, int elementSize = sizeof(float)) {
        Release();
        if (count < 0 || elementSize < 0) throw std::bad_array_new_length();
        // Both factors fit in 31 bits, so the product and the margin cannot overflow 64 bits.
        const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(elementSize);
        void* raw = std::calloc(bytes + 64, 1);
        if (raw == nullptr) throw std::bad_alloc();
        const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
        m_pRaw = raw;
        m_pData = reinterpret_cast<float*>(static_cast<char*>(raw) + ((64 - (address & 63)) & 63));
        return m_pData;
    }
    void Release() noexcept {
        std::free(m_pRaw);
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
