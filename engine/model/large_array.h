#pragma once
// A growable array of plain values held in a TMemoryBlock, so that a large one lies in
// huge pages where the system gives them: filling it costs a fault per 2 MiB instead of
// one per page, as a std::vector's would. It doubles as it grows, moving its values once
// each time; past kHeapBlockLimit it takes a large block at once.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/large_blocks.h"

namespace xls {

template <class T>
class TLargeArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    TLargeArray() = default;
    TLargeArray(const TLargeArray&) = delete;
    TLargeArray& operator=(const TLargeArray&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    void push_back(const T& value) {
        if (size_ == capacity_) Grow(Rounded(std::max(2 * capacity_, size_t(64))));
        data_[size_++] = value;
    }
    void reserve(size_t count) {
        if (count > capacity_) Grow(count);
    }
    // Fewer values (the storage stays).
    void shrink(size_t count) { size_ = std::min(size_, count); }
    // Storage for exactly the values held.
    void shrink_to_fit() {
        if (size_ < capacity_) Grow(size_);
    }
    // count copies of value (or more room), in storage of their own: the old is given back
    // first. Zeros in storage that came zeroed are not written again.
    void assign(size_t count, const T& value) {
        bool zeroed = false;
        if (Rounded(count) != capacity_) {
            release();
            Grow(Rounded(count));
            zeroed = block_ && block_->Zeroed();
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        if (!zeroed || !std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; }))
            std::fill_n(data_, count, value);
        size_ = count;
    }
    void release() {
        block_.reset();
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    // The capacity a table that grows takes for count values (an exact reserve takes what
    // it asks for).
    static size_t Rounded(size_t count) { return TMemoryBlock::SizeFor(count * sizeof(T)) / sizeof(T); }
    void Grow(size_t capacity) {
        if (capacity == 0) {
            release();
            return;
        }
        auto block = std::make_unique<TMemoryBlock>(capacity * sizeof(T));
        if (size_ > 0) std::memcpy(block->Bytes(), data_, size_ * sizeof(T));
        block_ = std::move(block);
        data_ = reinterpret_cast<T*>(block_->Bytes());
        capacity_ = block_->Size() / sizeof(T);
    }

    std::unique_ptr<TMemoryBlock> block_;
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace xls
