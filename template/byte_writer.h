#pragma once
// A byte buffer that the blank workbook's streams are written into, field by field: the
// little-endian fields of platform/le_bytes.h, text, runs of bytes and GUIDs.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/le_bytes.h"

namespace xls {

class ByteWriter {
public:
    void U8(uint8_t v) { PutU8(bytes_, v); }
    void U16(uint16_t v) { PutU16(bytes_, v); }
    void U32(uint32_t v) { PutU32(bytes_, v); }
    void U64(uint64_t v) { PutU64(bytes_, v); }
    void F64(double v) { PutF64(bytes_, v); }
    void Bytes(const std::vector<uint8_t>& b) { PutBytes(bytes_, b.data(), b.size()); }
    void Ascii(std::string_view s) { PutBytes(bytes_, s.data(), s.size()); }
    // Each character as a UTF-16LE code unit.
    void Utf16(std::u16string_view s) {
        for (char16_t c : s) U16(c);
    }
    void Fill(uint8_t v, size_t n) { bytes_.insert(bytes_.end(), n, v); }
    // Zero bytes up to the given size.
    void PadTo(size_t size) {
        if (bytes_.size() < size) bytes_.resize(size, 0);
    }
    // A GUID in its binary form: Data1 to Data3 little-endian, Data4 as written.
    void Guid(uint32_t d1, uint16_t d2, uint16_t d3, uint64_t d4BigEndian) {
        U32(d1);
        U16(d2);
        U16(d3);
        for (int i = 7; i >= 0; --i) U8(uint8_t(d4BigEndian >> (8 * i)));
    }

    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace xls
