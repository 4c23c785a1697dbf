#pragma once
// Parameter records built as a host builds them: a zeroed buffer with fields set, and
// the exports of either library called by name.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace xls::testing {

using Record = std::vector<uint8_t>;

struct RecordBuilder {
    Record bytes;
    explicit RecordBuilder(size_t size) : bytes(size, 0) {}
    RecordBuilder& I32(size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(v) >> (8 * i));
        return *this;
    }
    RecordBuilder& Byte(size_t at, uint8_t v) {
        bytes[at] = v;
        return *this;
    }
    RecordBuilder& Word(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
        return *this;
    }
    RecordBuilder& F64(size_t at, double v) {
        std::memcpy(bytes.data() + at, &v, 8);
        return *this;
    }
    // Characters into an array, its count left as it is.
    RecordBuilder& Chars(size_t at, const std::string& text) {
        std::memcpy(bytes.data() + at, text.data(), text.size());
        return *this;
    }
    // A count (the text's length unless given) and the characters.
    RecordBuilder& Text(size_t countAt, size_t arrayAt, const std::string& text, int32_t count = -1) {
        I32(countAt, count < 0 ? int32_t(text.size()) : count);
        return Chars(arrayAt, text);
    }
    Record Done() const { return bytes; }
};

// A cell record: sheet, column, row at 2, 6, 10.
inline RecordBuilder CellRecord(size_t size, int32_t sheet, int32_t column, int32_t row) {
    RecordBuilder b(size);
    b.I32(2, sheet).I32(6, column).I32(10, row);
    return b;
}

inline int32_t Int32At(const Record& r, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | r[at + i];
    return int32_t(v);
}

// A library's exports by name: records are passed whole (size minus 1).
struct HostExports {
    std::function<void*(const char*)> lookup;

    int32_t Call(const char* name, Record& record) const {
        auto f = reinterpret_cast<int32_t (*)(void*, int32_t)>(lookup(name));
        return f ? f(record.data(), int32_t(record.size()) - 1) : -1;
    }
    int32_t Call(const char* name) const {
        auto f = reinterpret_cast<int32_t (*)()>(lookup(name));
        return f ? f() : -1;
    }
};

}  // namespace xls::testing
