// A delay memory's zeroed twin, so that a clear under the preset lock swaps blocks instead of writing zeros over megabytes.
#pragma once

#include <atomic>
#include <cstring>
#include <utility>

#include "dsp/common/CAlignedBuffer.h"

// A clear (a preset load's start of playback, under the preset lock beside the render) swaps the
// written block for the twin while the twin holds zeros, in one step; the block swapped out is
// zeroed afterwards by the load, off the lock (Zero), and serves the next clear. While it waits
// to be zeroed, a clear writes its zeros itself, as without a twin. The state hands the twin
// between the thread that swaps it (the lock's holder) and the one that zeroes it.
class CZeroedSpare {
public:
    CZeroedSpare() = default;
    CZeroedSpare(const CZeroedSpare&) = delete;
    CZeroedSpare& operator=(const CZeroedSpare&) = delete;

    // A zeroed twin of count floats, with every page in place; off the render thread, before any
    // swap. False when there is no memory for it (a clear then always writes zeros).
    bool Allocate(int count) {
        m_State.store(kNone, std::memory_order_relaxed);
        if (m_Block.Allocate(count) == nullptr) return false;
        m_nCount = count;
        m_State.store(kZeroed, std::memory_order_release);
        return true;
    }
    // True while the twin holds zeros and is count floats long: a swap then succeeds until the
    // lock's holder makes one (a zeroing only ever ends in zeros).
    bool IsZeroed(int count) const { return count == m_nCount && m_State.load(std::memory_order_acquire) == kZeroed; }
    // Gives block the twin's zeros and takes what it held, when IsZeroed(count); the keep floats
    // from first (a scratch the clear leaves as it was) are carried into the block given. True
    // when it swapped. The lock's holder only.
    bool SwapInto(CAlignedBuffer& block, int count, int first = 0, int keep = 0) {
        if (!IsZeroed(count)) return false;
        std::swap(block, m_Block);
        if (keep > 0)
            std::memcpy(block.Get() + first, m_Block.Get() + first, sizeof(float) * static_cast<size_t>(keep));
        m_State.store(kWritten, std::memory_order_release);
        return true;
    }
    // Zeroes a block swapped out; any thread but the render, outside the preset lock.
    void Zero() {
        int written = kWritten;
        if (!m_State.compare_exchange_strong(written, kZeroing, std::memory_order_acquire)) return;
        std::memset(m_Block.Get(), 0, sizeof(float) * static_cast<size_t>(m_nCount));
        m_State.store(kZeroed, std::memory_order_release);
    }

private:
    enum : int { kNone, kZeroed, kWritten, kZeroing };
    CAlignedBuffer m_Block;
    int m_nCount = 0;
    std::atomic<int> m_State{kNone};
};
