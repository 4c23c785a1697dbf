#include "platform/large_blocks.h"

#include <algorithm>
#include <atomic>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xls {

namespace {

std::atomic<size_t> g_largeBytes{0};

#if defined(__linux__)

// Whole large blocks, on a 2 MiB boundary where huge pages fit.
uint8_t* MapLarge(size_t size) {
    const size_t span = size + kLargeBlockSize;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kLargeBlockSize - 1) & ~uintptr_t(kLargeBlockSize - 1);
    if (aligned > start) munmap(p, aligned - start);
    const uintptr_t end = start + span, blockEnd = aligned + size;
    if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

void UnmapLarge(uint8_t* bytes, size_t size) { munmap(bytes, size); }

#else

uint8_t* MapLarge(size_t size) { return new uint8_t[size]; }
void UnmapLarge(uint8_t* bytes, size_t) { delete[] bytes; }

#endif

}  // namespace

TMemoryBlock::TMemoryBlock(size_t size) : size_(size) {
    if (size >= kLargeBlockSize) {
        size_ = (size + kLargeBlockSize - 1) & ~(kLargeBlockSize - 1);
        bytes_ = MapLarge(size_);
        g_largeBytes += size_;
    } else {
        bytes_ = new uint8_t[size];
    }
}

TMemoryBlock::~TMemoryBlock() {
    if (!bytes_) return;
    if (size_ >= kLargeBlockSize) {
        UnmapLarge(bytes_, size_);
        g_largeBytes -= size_;
    } else {
        delete[] bytes_;
    }
}

#if defined(__linux__)
bool TMemoryBlock::Zeroed() const { return size_ >= kLargeBlockSize; }
#else
bool TMemoryBlock::Zeroed() const { return false; }
#endif

size_t TMemoryBlock::LargeBytes() { return g_largeBytes; }

size_t TMemoryBlock::NextSize(size_t last, size_t first) {
    if (last == 0) return first;
    return last >= 512 * 1024 ? kLargeBlockSize : std::min<size_t>(2 * last, 512 * 1024);
}

}  // namespace xls
