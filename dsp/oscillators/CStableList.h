// An append-only list of pointers whose entries never move: readers on other threads index it without a lock while one writer appends.
#pragma once

#include <atomic>
#include <cstdint>

// Entries live in fixed segments reached through a fixed table, so an append allocates at
// most one new segment and never moves or frees an entry or a segment that a reader can
// reach. Appends must be serialised by the caller; reads need no lock.
template <typename T>
class CStableList {
public:
    static constexpr int32_t kSegmentBits = 10;
    static constexpr int32_t kSegmentSize = 1 << kSegmentBits;
    static constexpr int32_t kMaxSegments = 1024;
    static constexpr int32_t kCapacity = kSegmentSize * kMaxSegments;

    CStableList() : m_nCount(0) {
        for (auto& segment : m_pSegments) segment.store(nullptr, std::memory_order_relaxed);
    }
    ~CStableList() {
        for (auto& segment : m_pSegments) delete[] segment.load(std::memory_order_relaxed);
    }
    CStableList(const CStableList&) = delete;
    CStableList& operator=(const CStableList&) = delete;

    int32_t Size() const { return m_nCount.load(std::memory_order_acquire); }
    // The entry at index, or null outside the list.
    T* Get(int32_t index) const {
        if (index < 0 || index >= Size()) return nullptr;
        return m_pSegments[index >> kSegmentBits].load(std::memory_order_acquire)[index & (kSegmentSize - 1)];
    }
    // False (nothing appended) when the list is full.
    bool Append(T* item) {
        const int32_t index = m_nCount.load(std::memory_order_relaxed);
        if (index >= kCapacity) return false;
        T** segment = m_pSegments[index >> kSegmentBits].load(std::memory_order_relaxed);
        if (segment == nullptr) {
            segment = new T*[kSegmentSize]();
            m_pSegments[index >> kSegmentBits].store(segment, std::memory_order_release);
        }
        segment[index & (kSegmentSize - 1)] = item;
        m_nCount.store(index + 1, std::memory_order_release);
        return true;
    }

private:
    std::atomic<T**> m_pSegments[kMaxSegments];
    std::atomic<int32_t> m_nCount;
};
