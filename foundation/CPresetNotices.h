// The live preset's notices to an editor, from whatever thread changes the preset (the render thread's among them), kept without allocating or locking until the editor's main thread takes them.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/generated/ParameterNames.h"

// Registered as the preset's client (SetClient(&notices, ParameterChanged, Loaded, Loaded,
// Loading)), it keeps a bit for each parameter changed and the count and kind of the load
// notices; one thread takes them. The board must outlive the preset's registration: its owner
// is what owns the preset's channel (the unit), never the editor that reads it, so that a notice
// the render posts as the editor goes lands in memory that is still there.
class CPresetNotices {
public:
    static void ParameterChanged(void* notices, int index) {
        if (index < 0 || index >= ParameterIndex::kNumberOfPresetParameters) return;
        static_cast<CPresetNotices*>(notices)->m_Changed[index >> 6].fetch_or(uint64_t{1} << (index & 63),
                                                                              std::memory_order_release);
    }
    static void Loading(void* notices) { static_cast<CPresetNotices*>(notices)->PostLoad(false); }
    static void Loaded(void* notices) { static_cast<CPresetNotices*>(notices)->PostLoad(true); }

    // The reader's side: what came since its last take, the load notices first (where more than
    // one came, the last one's kind after the other's, so that the editor ends in the state of
    // the latest), then each parameter changed, once.
    template <class Loading, class Changed, class Loaded>
    void Take(Loading loading, Changed changed, Loaded loaded) {
        const uint64_t loads = m_Loads.load(std::memory_order_acquire);
        const uint64_t count = loads >> 1;
        const uint64_t taken = m_nLoadsTaken;
        if (count != taken) {
            const bool lastLoaded = (loads & 1) != 0;
            m_nLoadsTaken = count;
            if (lastLoaded) {
                if (count - taken > 1) loading();
                loaded();
            } else {
                if (count - taken > 1) loaded();
                loading();
            }
        }
        for (int word = 0; word < kWords; ++word) {
            uint64_t bits = m_Changed[word].exchange(0, std::memory_order_acq_rel);
            while (bits != 0) {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                changed(word * 64 + bit);
            }
        }
    }

private:
    void PostLoad(bool loaded) {
        uint64_t loads = m_Loads.load(std::memory_order_relaxed);
        while (!m_Loads.compare_exchange_weak(loads, (((loads >> 1) + 1) << 1) | (loaded ? 1 : 0),
                                              std::memory_order_release, std::memory_order_relaxed)) {
        }
    }

    static constexpr int kWords = (ParameterIndex::kNumberOfPresetParameters + 63) / 64;
    std::atomic<uint64_t> m_Changed[kWords] = {};
    // The load notices posted: their count above bit 0, the kind of the latest in it (1: loaded).
    std::atomic<uint64_t> m_Loads{0};
    // The reader's own: the count it took last.
    uint64_t m_nLoadsTaken = 0;
};
