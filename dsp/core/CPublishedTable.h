// A process-wide table pointer that a rebuild swaps in whole, so a reader never sees a half-built table.
#pragma once

#include <atomic>
#include <cstddef>

// Readers use it like the array it points at (table[i], passing it as T*); only the table
// builder calls Publish. A published table is never freed while the process runs, so a reader
// (or a module that keeps a pointer into it) may finish with the previous table after a swap.
template <typename T>
class CPublishedTable {
public:
    constexpr CPublishedTable() = default;
    CPublishedTable(const CPublishedTable&) = delete;
    CPublishedTable& operator=(const CPublishedTable&) = delete;

    T* Get() const { return m_pTable.load(std::memory_order_acquire); }
    operator T*() const { return Get(); }
    T& operator[](std::ptrdiff_t index) const { return Get()[index]; }

    // The table must be completely written before it is published.
    void Publish(T* table) { m_pTable.store(table, std::memory_order_release); }

private:
    std::atomic<T*> m_pTable{nullptr};
};
