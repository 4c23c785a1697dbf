#pragma once
// Memory for the large tables of a big workbook (cell rows, strings). Each fresh page
// costs a fault when first touched; a block of 2 MiB is asked of the system as huge pages
// where it gives them, so that filling it costs one fault instead of 512.
#include <cstddef>
#include <cstdint>

namespace xls {

constexpr size_t kLargeBlockSize = size_t(2) << 20;
// Fresh heap pages cost a fault each (tens of microseconds in a virtual machine), a large
// block one for 2 MiB: an array that doubles goes to large blocks once it is past this size.
constexpr size_t kHeapBlockLimit = size_t(128) << 10;

// A block of uninitialised bytes that frees itself: from the heap below kLargeBlockSize,
// a large block from there up. Throws std::bad_alloc when there is no memory.
class TMemoryBlock {
public:
    explicit TMemoryBlock(size_t size);
    ~TMemoryBlock();
    TMemoryBlock(TMemoryBlock&& other) noexcept : bytes_(other.bytes_), size_(other.size_) { other.bytes_ = nullptr; }
    TMemoryBlock& operator=(TMemoryBlock&&) = delete;
    TMemoryBlock(const TMemoryBlock&) = delete;
    uint8_t* Bytes() const { return bytes_; }
    size_t Size() const { return size_; }
    // Whether the bytes came as zeros: a large block the system maps does.
    bool Zeroed() const;

    // The size of the next block of a table that grows: twice the last (the first given
    // for none), up to 512 KiB, then large blocks, so a small table stays small and a large
    // one takes few blocks.
    static size_t NextSize(size_t last, size_t first);
    // The size of a block for an array of that many bytes that moves as it grows: past
    // kHeapBlockLimit a large block at once rather than heap pages that fault one by one.
    static size_t SizeFor(size_t bytes) { return bytes > kHeapBlockLimit && bytes < kLargeBlockSize ? kLargeBlockSize : bytes; }
    // The bytes of all large blocks alive (the heap's own statistics do not see them).
    static size_t LargeBytes();

private:
    uint8_t* bytes_;
    size_t size_;
};

}  // namespace xls
