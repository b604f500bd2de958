// Zeroed memory for tables, recordings and delay lines, every page of it in place before it is handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The render thread reads and writes these blocks, so none of their pages may still be missing
// when it first does: Allocate touches every page. A block of kMappedBytes or more is mapped on
// its own, so that freeing it gives its pages back to the system at once (the heap would keep a
// freed delay line that a sound no longer selects), in small pages up to its last one: only the
// whole 2 MiB pages inside it are asked for as such where the system gives them (one fault then
// brings in what takes 512 small ones), so that no block holds a page it does not use. Smaller
// blocks come from the heap. Allocation happens at start-up and off the render thread when a
// sound selects an effect, never while rendering.
class CLargeBlock {
public:
    static constexpr size_t kMappedBytes = size_t{128} << 10;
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
