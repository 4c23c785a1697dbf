#include "platform/large_blocks.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xls {

#if defined(__linux__)

void* AllocateLargeBlock() {
    // Twice the size, cut down to one block on a 2 MiB boundary, where huge pages fit.
    const size_t span = 2 * kLargeBlockSize;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kLargeBlockSize - 1) & ~uintptr_t(kLargeBlockSize - 1);
    if (aligned > start) munmap(p, aligned - start);
    const uintptr_t end = start + span, blockEnd = aligned + kLargeBlockSize;
    if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
    madvise(reinterpret_cast<void*>(aligned), kLargeBlockSize, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block) {
    if (block) munmap(block, kLargeBlockSize);
}

#else

void* AllocateLargeBlock() { return ::operator new(kLargeBlockSize); }

void FreeLargeBlock(void* block) { ::operator delete(block); }

#endif

}  // namespace xls
