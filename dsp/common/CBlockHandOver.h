// A block of memory handed between the render thread, which swaps it into place, and the thread that makes it and frees what the render let go.
#pragma once

#include <atomic>
#include <new>
#include <thread>
#include <utility>

#include "dsp/common/CAlignedBuffer.h"

// The maker (any thread but the render, one at a time) offers a zeroed block of a size and shape
// (a key of the maker's choice: what the block is laid out for); the preset lock's holder swaps it
// into place in one step (SwapInto) or leaves a block it no longer needs (Leave), and the maker
// frees what was left afterwards (Collect) or takes back an offer no one took (Withdraw). The
// state is the slot's only synchronisation: the render's side never waits (a slot the maker is
// filling is passed over) and the maker's waits at most for a swap in progress.
class CBlockHandOver {
public:
    CBlockHandOver() = default;
    CBlockHandOver(const CBlockHandOver&) = delete;
    CBlockHandOver& operator=(const CBlockHandOver&) = delete;

    // ---- The maker's side ----
    // An empty slot takes a zeroed block of count floats, every page in place; false where the
    // slot is not empty or there is no memory for it (the slot stays as it was).
    bool Offer(int count, int key) {
        if (m_State.load(std::memory_order_acquire) != kEmpty) return false;
        CAlignedBuffer block;
        try {
            block.Allocate(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        int empty = kEmpty;
        // The render may leave a block here meanwhile; the one made is then freed again.
        if (!m_State.compare_exchange_strong(empty, kBusy, std::memory_order_acquire)) return false;
        m_Block = std::move(block);
        m_nCount.store(count, std::memory_order_relaxed);
        m_nKey.store(key, std::memory_order_relaxed);
        m_State.store(kOffered, std::memory_order_release);
        return true;
    }
    // Whether an offer of count floats and key waits to be taken (either side may ask).
    bool IsOffered(int count, int key) const {
        return m_State.load(std::memory_order_acquire) == kOffered &&
               m_nCount.load(std::memory_order_relaxed) == count && m_nKey.load(std::memory_order_relaxed) == key;
    }
    bool IsOffered() const { return m_State.load(std::memory_order_acquire) == kOffered; }
    // Whether the render left a block to be freed.
    bool HoldsLeft() const { return m_State.load(std::memory_order_acquire) == kLeft; }
    // Frees what the render left, and the slot is empty again.
    void Collect() { Free(kLeft); }
    // Takes back an offer no one took.
    void Withdraw() { Free(kOffered); }

    // ---- The render's side (the preset lock's holder) ----
    // Gives block the offer when it is count floats laid out for key, and the slot keeps what
    // block held for the maker to free. True when it swapped.
    bool SwapInto(CAlignedBuffer& block, int count, int key) {
        int offered = kOffered;
        if (!m_State.compare_exchange_strong(offered, kBusy, std::memory_order_acquire)) return false;
        if (m_nCount.load(std::memory_order_relaxed) != count || m_nKey.load(std::memory_order_relaxed) != key) {
            m_State.store(kOffered, std::memory_order_release);
            return false;
        }
        std::swap(block, m_Block);
        // An empty block swapped out leaves nothing to free.
        m_State.store(m_Block ? kLeft : kEmpty, std::memory_order_release);
        return true;
    }
    // An empty slot takes block for the maker to free (block is empty after); false, with block as
    // it was, where the slot is not empty.
    bool Leave(CAlignedBuffer& block) {
        int empty = kEmpty;
        if (!m_State.compare_exchange_strong(empty, kBusy, std::memory_order_acquire)) return false;
        std::swap(block, m_Block);
        m_State.store(kLeft, std::memory_order_release);
        return true;
    }

private:
    enum : int { kEmpty, kBusy, kOffered, kLeft };
    // Frees the block of a slot in state from; waits out a swap in progress.
    void Free(int from) {
        for (;;) {
            int state = m_State.load(std::memory_order_acquire);
            if (state == kBusy) {
                std::this_thread::yield();
                continue;
            }
            if (state != from) return;
            if (!m_State.compare_exchange_weak(state, kBusy, std::memory_order_acquire)) continue;
            m_Block.Release();
            m_nCount.store(0, std::memory_order_relaxed);
            m_nKey.store(0, std::memory_order_relaxed);
            m_State.store(kEmpty, std::memory_order_release);
            return;
        }
    }

    CAlignedBuffer m_Block;
    // What the offer is; read by either side beside the maker's writes.
    std::atomic<int> m_nCount{0};
    std::atomic<int> m_nKey{0};
    std::atomic<int> m_State{kEmpty};
};
