// Zeroed memory for tables, recordings and delay lines, every page of it in place before it is handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The render thread reads and writes these blocks, so none of their pages may still be missing
// when it first does: Allocate touches every page. Touching fresh pages one by one is most of
// what a start-up costs, so a block of kMappedBytes or more is mapped on its own and asked for
// in 2 MiB pages where the system gives them (one fault then brings in what takes 512 small
// ones); smaller blocks come from the heap. Allocation happens at start-up or when an effect is
// selected, never while rendering.
class CLargeBlock {
public:
    static constexpr size_t kMappedBytes = size_t{1} << 20;
    static constexpr size_t kAlignment = 64;

    // bytes of zeroed memory on a kAlignment boundary (a distinct block also for 0 bytes), or
    // null when the system has no memory for it.
    static void* Allocate(size_t bytes) noexcept;
    // Returns a block of Allocate; null is ignored.
    static void Free(void* block) noexcept;
    // The blocks the process has asked Allocate for so far, on any thread: what a step that must
    // allocate none (a preset load's apply under the preset lock) is held to.
    static uint64_t Allocations() noexcept;

    struct SFree {
        void operator()(void* block) const noexcept { Free(block); }
    };
    using Ptr = std::unique_ptr<void, SFree>;
};
