#pragma once
// Memory cut in order from blocks that grow with the arena (see TMemoryBlock::NextSize) and
// is freed only as a whole, however many pieces were cut.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/large_blocks.h"

namespace xls {

class TBlockArena {
public:
    explicit TBlockArena(size_t firstBlock) : firstBlock_(firstBlock) {}

    // The bytes left in the newest block.
    size_t Left() const { return left_; }
    // size bytes, from a new block when the newest has fewer left (the rest of it stays
    // unused: take it first where it is worth keeping).
    uint8_t* Cut(size_t size) {
        Reserve(size);
        uint8_t* p = next_;
        next_ += size;
        left_ -= size;
        return p;
    }
    // Room for at least size bytes cut in turn from the newest block: a new block of that
    // size when the newest has fewer left (its rest stays unused).
    void Reserve(size_t size) {
        if (left_ >= size) return;
        const size_t last = blocks_.empty() ? 0 : blocks_.back().Size();
        const size_t next = TMemoryBlock::NextSize(last, firstBlock_);
        blocks_.emplace_back(next < size ? size : next);
        next_ = blocks_.back().Bytes();
        left_ = blocks_.back().Size();
    }
    // Lengthens by more bytes the piece that ends where the next cut would start; false
    // when the piece is elsewhere or the block is short.
    bool Extend(const void* end, size_t more) {
        if (end != next_ || left_ < more) return false;
        next_ += more;
        left_ -= more;
        return true;
    }
    void Clear() {
        blocks_.clear();
        next_ = nullptr;
        left_ = 0;
    }

private:
    size_t firstBlock_;
    std::vector<TMemoryBlock> blocks_;
    uint8_t* next_ = nullptr;
    size_t left_ = 0;
};

}  // namespace xls
