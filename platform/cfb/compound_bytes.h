#pragma once
// The bytes of a compound-file stream, held in blocks of 64 KiB: a stream that grows never
// moves or clears what it holds, and a stream read from a file is filled straight from its
// sectors. The bytes of a large stream of a file opened for reading may instead stay in the
// file, read a window of 64 KiB at a time as they are used; those of the stream a saved
// file streams go to that file as they are written (see ToOutput).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace xls {
class FileReader;
class FileWriter;
}

namespace xls::detail {

class CfbBytes {
public:
    static constexpr size_t kBlock = 65536;

    // A run of the file's bytes: where it starts in the file and how many it holds.
    struct Extent {
        uint64_t offset = 0;
        size_t size = 0;
    };
    // Bytes that stay in the file: the runs in stream order. Bytes beyond the end of the
    // file read as zeros. A change first reads them all into blocks.
    static CfbBytes OnFile(std::shared_ptr<const FileReader> file, std::vector<Extent> extents);
    // Bytes written to a file being saved, byte i at offset + i, as they come: the newest
    // are gathered in a buffer of kOutputBuffer bytes, a large piece at the end goes to the
    // file as it is, and a write or read before the buffer goes to the file itself.
    static CfbBytes ToOutput(std::shared_ptr<FileWriter> file, uint64_t offset);
    // Small enough that its fresh pages cost little, large enough for few writes.
    static constexpr size_t kOutputBuffer = size_t(256) << 10;
    bool OnOutput() const { return output_ != nullptr; }
    // Bytes on output: writes what the buffer holds, so that the file has them all.
    void Flush();

    CfbBytes() = default;
    CfbBytes(const CfbBytes& other);
    CfbBytes& operator=(const CfbBytes& other);
    CfbBytes(CfbBytes&&) noexcept = default;
    CfbBytes& operator=(CfbBytes&&) noexcept = default;

    size_t size() const { return size_; }
    // Copies up to count bytes from position at; fewer at the end, none past it.
    size_t Read(size_t at, void* out, size_t count) const;
    // The bytes from position at that lie in one piece in memory (in a block, or in the
    // window of bytes on file read last), and how many: valid until the next read or
    // change; nil where none do.
    const uint8_t* InPlace(size_t at, size_t& count) const;
    // Writes at any position; a gap between the old end and the position reads as zeros.
    void Write(size_t at, const void* data, size_t count);
    void Append(const void* data, size_t count) { Write(size_, data, count); }
    // Appends count bytes that fill(data, size) writes in place, a block's piece at a time,
    // so that bytes read from a file are copied once.
    template <class Fill>
    void AppendFilled(size_t count, Fill&& fill) {
        if (onFile_ || output_) Materialize();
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
        if (onFile_ || output_) {
            auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
            for (size_t at = 0; at < size_;) {
                const size_t n = Read(at, buffer.get(), kBlock);
                piece(const_cast<const uint8_t*>(buffer.get()), n);
                at += n;
            }
            return;
        }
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

    struct FileBytes;
    // Bytes [at, at + count) of bytes on file, all of them there.
    void ReadOnFile(size_t at, uint8_t* out, size_t count) const;
    // Bytes on file or on output become bytes in blocks.
    void Materialize();

    struct Output;
    void WriteOutput(size_t at, const uint8_t* data, size_t count);  // data nil: zeros
    void ReadOutput(size_t at, uint8_t* out, size_t count) const;
    void ResizeOutput(size_t size);

    std::vector<Block> blocks_;
    size_t size_ = 0;
    std::shared_ptr<FileBytes> onFile_;  // bytes on file, or none
    std::shared_ptr<Output> output_;     // bytes on output, or none
};

}  // namespace xls::detail
