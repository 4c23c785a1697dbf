#pragma once
// The memory of the cell storages' row arrays: arrays of 16-byte slots in a few sizes, cut
// from chunks that grow with the pool (up to large blocks of 2 MiB), with a free list per
// size. Freeing the pool frees its chunks, however many arrays were cut from them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/block_arena.h"

namespace xls {

class TSlotPool {
public:
    static constexpr int kClasses = 14;
    // The number of slots of each size class; the last is a whole row of 256 cells.
    static constexpr uint16_t kCapacity[kClasses] = {2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};

    TSlotPool() = default;
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;
    // An array of that class's slots of 16 bytes each, uninitialised.
    void* Allocate(uint8_t sizeClass);
    // Grows the array, last cut from the newest chunk, to the next class where it lies;
    // false when it can not grow in place.
    bool GrowInPlace(void* array, uint8_t sizeClass) {
        const size_t size = kCapacity[sizeClass] * kSlotSize;
        const size_t more = (kCapacity[sizeClass + 1] - kCapacity[sizeClass]) * kSlotSize;
        return chunks_.Extend(static_cast<uint8_t*>(array) + size, more);
    }
    void Free(void* array, uint8_t sizeClass);
    void Clear();

private:
    static constexpr size_t kSlotSize = 16;
    struct FreeArray {
        FreeArray* Next;
    };
    TBlockArena chunks_{1024};  // a sheet of a few cells stays small
    FreeArray* free_[kClasses] = {};
};

}  // namespace xls
