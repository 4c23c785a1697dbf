#include "engine/model/slot_pool.h"

#include <algorithm>

namespace xls {

void* TSlotPool::Allocate(uint8_t sizeClass) {
    if (FreeArray* f = free_[sizeClass]) {
        free_[sizeClass] = f->Next;
        return f;
    }
    const size_t size = kCapacity[sizeClass] * kSlotSize;
    if (chunks_.Left() < size) {
        // The rest of the newest chunk feeds the free lists of the smaller classes.
        for (int c = sizeClass - 1; c >= 0; --c) {
            const size_t piece = kCapacity[c] * kSlotSize;
            while (chunks_.Left() >= piece) Free(chunks_.Cut(piece), uint8_t(c));
        }
    }
    return chunks_.Cut(size);
}

void TSlotPool::Free(void* array, uint8_t sizeClass) {
    auto* f = static_cast<FreeArray*>(array);
    f->Next = free_[sizeClass];
    free_[sizeClass] = f;
}

void TSlotPool::Clear() {
    chunks_.Clear();
    std::fill(std::begin(free_), std::end(free_), nullptr);
}

}  // namespace xls
