#pragma once
// Byte streams a caller hands to the record stream: an abstract stream and one held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// Origins of Seek: from the beginning, from the current position, from the end.
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; fewer at the end of the stream.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes count bytes at the position, overwriting and extending; raises on failure.
    virtual void Write(const void* buffer, size_t count) = 0;
    // Moves the position and returns it; a position before the start raises.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Size() = 0;
    int64_t Position() { return Seek(0, soCurrent); }
    // The bytes from the position on that the stream holds in one piece in memory, how
    // many, and where they start: valid until the next read or change; nil where none are.
    virtual const uint8_t* InPlace(size_t& available, int64_t&) {
        available = 0;
        return nullptr;
    }
    // Moves the position past count of the bytes InPlace gave.
    virtual void SkipInPlace(size_t count) { Seek(int64_t(count), soCurrent); }
};

// The size of the record, header and data, that starts at p where all of it lies within
// the available bytes; 0 where it does not.
inline size_t RecordSizeInPlace(const uint8_t* p, size_t available) {
    if (available < 4) return 0;
    const size_t n = 4 + size_t(p[2] | (p[3] << 8));
    return n <= available ? n : 0;
}

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    const uint8_t* InPlace(size_t& available, int64_t& at) override;
    void SkipInPlace(size_t count) override { position_ += count; }

    const std::vector<uint8_t>& Bytes() const { return data_; }
    // Replaces the content and moves to the start.
    void SetBytes(std::vector<uint8_t> bytes);
    void Clear() { SetBytes({}); }

private:
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};

}  // namespace xls
