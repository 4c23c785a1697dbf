#pragma once
// Appends little-endian fields to a byte buffer.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace xls {

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Fixed(v, 2); }
    void U32(uint32_t v) { Fixed(v, 4); }
    void U64(uint64_t v) { Fixed(v, 8); }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U64(bits);
    }
    void Bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void Ascii(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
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
    void Fixed(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

}  // namespace xls
