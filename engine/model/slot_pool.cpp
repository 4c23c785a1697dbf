#include "engine/model/slot_pool.h"

#include <algorithm>

#include "platform/large_blocks.h"

namespace xls {

namespace {
constexpr size_t kSlotSize = 16;
constexpr size_t kFirstChunk = 1024;        // a sheet of a few cells stays small
constexpr size_t kLargestChunk = 512 * 1024;  // after this, large blocks
}  // namespace

uint8_t TSlotPool::ClassFor(int slots) {
    uint8_t c = 0;
    while (c + 1 < kClasses && kCapacity[c] < slots) ++c;
    return c;
}

void* TSlotPool::Allocate(uint8_t sizeClass) {
    if (FreeArray* f = free_[sizeClass]) {
        free_[sizeClass] = f->Next;
        return f;
    }
    const size_t size = kCapacity[sizeClass] * kSlotSize;
    if (left_ < size) {
        // Each chunk doubles the last, so the pool takes a few chunks however large it
        // grows; the rest of the old chunk feeds the free lists of the smaller classes.
        for (int c = sizeClass - 1; c >= 0; --c) {
            const size_t piece = kCapacity[c] * kSlotSize;
            while (left_ >= piece) {
                Free(next_, uint8_t(c));
                next_ += piece;
                left_ -= piece;
            }
        }
        const size_t chunk = std::max(size, chunks_.empty() ? kFirstChunk : 2 * lastChunk_);
        chunks_.reserve(chunks_.size() + 1);
        if (chunk > kLargestChunk) {
            chunks_.push_back({static_cast<uint8_t*>(AllocateLargeBlock()), true});
            lastChunk_ = kLargeBlockSize;
        } else {
            chunks_.push_back({new uint8_t[chunk], false});
            lastChunk_ = chunk;
        }
        next_ = chunks_.back().Bytes;
        left_ = lastChunk_;
    }
    void* p = next_;
    next_ += size;
    left_ -= size;
    return p;
}

bool TSlotPool::GrowInPlace(void* array, uint8_t sizeClass) {
    const size_t size = kCapacity[sizeClass] * kSlotSize;
    const size_t more = (kCapacity[sizeClass + 1] - kCapacity[sizeClass]) * kSlotSize;
    if (static_cast<uint8_t*>(array) + size != next_ || left_ < more) return false;
    next_ += more;
    left_ -= more;
    return true;
}

void TSlotPool::Free(void* array, uint8_t sizeClass) {
    auto* f = static_cast<FreeArray*>(array);
    f->Next = free_[sizeClass];
    free_[sizeClass] = f;
}

void TSlotPool::Clear() {
    for (const Chunk& c : chunks_) {
        if (c.Large) FreeLargeBlock(c.Bytes);
        else delete[] c.Bytes;
    }
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
    lastChunk_ = 0;
    std::fill(std::begin(free_), std::end(free_), nullptr);
}

}  // namespace xls
