#pragma once
// Bounded little-endian access to record data: every read is checked against the bytes
// that are there, so nothing a file says can read past its record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

inline constexpr const char* kRecordTooShort = "Record data is too short";

class TRecordReader {
public:
    TRecordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Left() const { return size_ - pos_; }
    const uint8_t* Current() const { return data_ + pos_; }

    void Need(size_t count) const {
        if (count > size_ - pos_) throw Exception(kRecordTooShort);
    }
    void Skip(size_t count) { Need(count); pos_ += count; }
    uint8_t U8() { Need(1); return data_[pos_++]; }
    uint16_t U16() {
        Need(2);
        uint16_t v = GetU16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = GetU32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    std::string Bytes(size_t count) {
        Need(count);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace xls
