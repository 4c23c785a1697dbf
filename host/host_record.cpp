#include "host/host_record.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

HostRecord::HostRecord(const void* host, int32_t sizeMinus1, size_t layoutSize) : bytes_(layoutSize, 0) {
    int64_t size = int64_t(sizeMinus1) + 1;
    if (host == nullptr || size <= 0) return;
    passed_ = size;
    std::memcpy(bytes_.data(), host, std::min<uint64_t>(uint64_t(size), layoutSize));
}

void HostRecord::CheckField(size_t offset, size_t width) const {
    if (offset > bytes_.size() || width > bytes_.size() - offset)
        throw Exception(Format("Record field at offset %zu lies outside the %zu-byte record", offset, bytes_.size()));
}

uint8_t HostRecord::Byte(size_t offset) const {
    CheckField(offset, 1);
    return bytes_[offset];
}

uint16_t HostRecord::Word(size_t offset) const {
    CheckField(offset, 2);
    return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8);
}

int32_t HostRecord::Int32(size_t offset) const {
    CheckField(offset, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[offset + i];
    return static_cast<int32_t>(v);
}

double HostRecord::Double(size_t offset) const {
    CheckField(offset, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | bytes_[offset + i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void HostRecord::SetByte(size_t offset, uint8_t value) {
    CheckField(offset, 1);
    bytes_[offset] = value;
}

void HostRecord::SetWord(size_t offset, uint16_t value) {
    CheckField(offset, 2);
    bytes_[offset] = uint8_t(value);
    bytes_[offset + 1] = uint8_t(value >> 8);
}

void HostRecord::SetInt32(size_t offset, int32_t value) {
    CheckField(offset, 4);
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = uint8_t(v >> (8 * i));
}

void HostRecord::SetDouble(size_t offset, double value) {
    CheckField(offset, 8);
    uint64_t v;
    std::memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) bytes_[offset + i] = uint8_t(v >> (8 * i));
}

std::string HostRecord::TextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return ArrayText(arrayOffset, arraySize, Int32(countOffset));
}

std::string HostRecord::ArrayText(size_t arrayOffset, size_t arraySize, int64_t maxChars) const {
    CheckField(arrayOffset, arraySize);
    if (maxChars <= 0) return {};
    const char* begin = reinterpret_cast<const char*>(bytes_.data() + arrayOffset);
    size_t length = std::find(begin, begin + arraySize, '\0') - begin;
    return std::string(begin, std::min<size_t>(length, size_t(maxChars)));
}

std::u16string HostRecord::WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return AnsiToWide(TextIn(countOffset, arrayOffset, arraySize));
}

void HostRecord::TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text) {
    CheckField(countOffset, 4);
    CheckField(arrayOffset, arraySize);
    if (arraySize == 0) throw Exception("A text field needs room for its terminating NUL");
    size_t n = std::min(text.size(), arraySize - 1);
    std::memcpy(bytes_.data() + arrayOffset, text.data(), n);
    bytes_[arrayOffset + n] = 0;
    SetInt32(countOffset, static_cast<int32_t>(n));
}

void HostRecord::WriteBack(void* host) const {
    if (host == nullptr || passed_ <= 0) return;
    std::memcpy(host, bytes_.data(), std::min<uint64_t>(uint64_t(passed_), bytes_.size()));
}

}  // namespace xls
