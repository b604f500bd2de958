// Zeroed memory for tables, recordings and delay lines, every page of it in place before it is
// handed out.
#include "dsp/core/CLargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

std::atomic<uint64_t> g_nAllocations{0};

// Kept in the kAlignment bytes before each block: what to give back and how.
struct SHeader {
    void* base;
    // 0 for a block from the heap, else the length of its own mapping.
    size_t mapped;
};
static_assert(sizeof(SHeader) <= CLargeBlock::kAlignment);

size_t PageSize() {
    static const size_t size = [] {
        const long reported = sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<size_t>(reported) : size_t{4096};
    }();
    return size;
}

char* AlignUp(char* p, size_t alignment) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return p + ((alignment - (address & (alignment - 1))) & (alignment - 1));
}

void* Hand(char* block, void* base, size_t mapped) {
    const SHeader header{base, mapped};
    std::memcpy(block - CLargeBlock::kAlignment, &header, sizeof header);
    return block;
}

void* FromHeap(size_t bytes) {
    char* base = static_cast<char*>(::operator new(bytes + 2 * CLargeBlock::kAlignment, std::nothrow));
    if (base == nullptr) return nullptr;
    char* block = AlignUp(base + CLargeBlock::kAlignment, CLargeBlock::kAlignment);
    // Zeroing writes every page, so none is missing later.
    std::memset(block, 0, bytes);
    return Hand(block, base, 0);
}

void* Mapped(size_t bytes) {
    const size_t page = PageSize();
    const size_t length = (bytes + CLargeBlock::kAlignment + page - 1) / page * page;
    const size_t huge = length / kHugePage * kHugePage;
    // A block that holds a whole huge page starts on a huge page's boundary: it is mapped one huge
    // page longer, and what lies before the boundary and after the block is given back.
    const size_t slack = huge > 0 ? kHugePage : 0;
    void* mapping = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* first = static_cast<char*>(mapping);
    char* start = huge > 0 ? AlignUp(first, kHugePage) : first;
    const size_t head = static_cast<size_t>(start - first);
    if (head > 0) munmap(first, head);
    if (slack - head > 0) munmap(start + length, slack - head);
    // Only advice: without huge pages the block is the same, made of small pages. The tail past
    // the last whole huge page stays in small pages, so none of it is mapped for nothing.
    if (huge > 0) madvise(start, huge, MADV_HUGEPAGE);
    // A new mapping reads as zeros; one write per page puts each page in place.
    volatile char* touch = start;
    for (size_t offset = 0; offset < length; offset += page) touch[offset] = 0;
    return Hand(start + CLargeBlock::kAlignment, start, length);
}

}  // namespace

void* CLargeBlock::Allocate(size_t bytes) noexcept {
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (bytes > SIZE_MAX / 2) return nullptr;
    return bytes + kAlignment < kMappedBytes ? FromHeap(bytes) : Mapped(bytes);
}

uint64_t CLargeBlock::Allocations() noexcept { return g_nAllocations.load(std::memory_order_relaxed); }

void CLargeBlock::Free(void* block) noexcept {
    if (block == nullptr) return;
    SHeader header;
    std::memcpy(&header, static_cast<char*>(block) - kAlignment, sizeof header);
    if (header.mapped == 0) {
        ::operator delete(header.base);
    } else {
        munmap(header.base, header.mapped);
    }
}
