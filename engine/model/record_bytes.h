#pragma once
// Bounded little-endian access to record data: every read is checked against the bytes
// that are there, so nothing a file says can read past its record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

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
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                     uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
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

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void SetU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void SetU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Appends little-endian values to a record body under construction.
inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, uint16_t(v)); PutU16(out, uint16_t(v >> 16));
}
inline void PutBytes(std::vector<uint8_t>& out, const void* data, size_t count) {
    auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + count);
}

}  // namespace xls
