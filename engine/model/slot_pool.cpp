#include "engine/model/slot_pool.h"

#include <algorithm>

namespace xls {

namespace {
constexpr size_t kSlotSize = 16;
constexpr size_t kFirstChunk = 1024;        // a sheet of a few cells stays small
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
        // The rest of the old chunk feeds the free lists of the smaller classes.
        for (int c = sizeClass - 1; c >= 0; --c) {
            const size_t piece = kCapacity[c] * kSlotSize;
            while (left_ >= piece) {
                Free(next_, uint8_t(c));
                next_ += piece;
                left_ -= piece;
            }
        }
        const size_t last = chunks_.empty() ? 0 : chunks_.back().Size();
        chunks_.emplace_back(std::max(size, TMemoryBlock::NextSize(last, kFirstChunk)));
        next_ = chunks_.back().Bytes();
        left_ = chunks_.back().Size();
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
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
    std::fill(std::begin(free_), std::end(free_), nullptr);
}

}  // namespace xls
