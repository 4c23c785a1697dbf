#pragma once
// The bytes of a compound-file stream, held in blocks of 64 KiB: a stream that grows never
// moves or clears what it holds, and a stream read from a file is filled straight from its
// sectors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace xls::detail {

class CfbBytes {
public:
    static constexpr size_t kBlock = 65536;

    CfbBytes() = default;
    CfbBytes(const CfbBytes& other);
    CfbBytes& operator=(const CfbBytes& other);
    CfbBytes(CfbBytes&&) noexcept = default;
    CfbBytes& operator=(CfbBytes&&) noexcept = default;

    size_t size() const { return size_; }
    // Copies up to count bytes from position at; fewer at the end, none past it.
    size_t Read(size_t at, void* out, size_t count) const;
    // Writes at any position; a gap between the old end and the position reads as zeros.
    void Write(size_t at, const void* data, size_t count);
    void Append(const void* data, size_t count) { Write(size_, data, count); }
    // Appends count zero bytes.
    void AppendZeros(size_t count);
    // Appends count bytes that fill(data, size) writes in place, a block's piece at a time,
    // so that bytes read from a file are copied once.
    template <class Fill>
    void AppendFilled(size_t count, Fill&& fill) {
        Reserve(size_ + count);
        while (count > 0) {
            const size_t offset = size_ % kBlock;
            const size_t n = count < kBlock - offset ? count : kBlock - offset;
            fill(blocks_[size_ / kBlock].data.get() + offset, n);
            size_ += n;
            count -= n;
        }
    }
    // Cuts the bytes short, or lengthens them with zeros.
    void Resize(size_t size);
    // Calls piece(data, size) for the bytes in order, a block at a time.
    template <class Piece>
    void ForEachPiece(Piece&& piece) const {
        for (size_t i = 0, left = size_; left > 0; ++i) {
            const size_t n = left < kBlock ? left : kBlock;
            piece(blocks_[i].data.get(), n);
            left -= n;
        }
    }

private:
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
    };
    // Blocks for the first end bytes: every block but the last holds kBlock bytes; the last
    // (the only one of a small stream) grows by doubling.
    void Reserve(size_t end);
    void Fill(size_t at, const void* data, size_t count);  // data nil: zeros

    std::vector<Block> blocks_;
    size_t size_ = 0;
};

}  // namespace xls::detail
