#include "host/in_place_record.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace xls {

void InPlaceRecord::Copy(const void* host) {
    copy_.reset(new uint8_t[layout_]());
    if (passed_ > 0) std::memcpy(copy_.get(), host, size_t(passed_));
    bytes_ = copy_.get();
    host_ = const_cast<void*>(host);
}

void InPlaceRecord::CopyBack() const {
    if (passed_ > 0) std::memcpy(host_, copy_.get(), size_t(passed_));
}

std::u16string InPlaceRecord::WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return AnsiToWide(TextIn(countOffset, arrayOffset, arraySize));
}

inline char* InPlaceRecord::TextRoom(size_t countOffset, size_t arrayOffset, size_t arraySize, size_t& length) {
    uint8_t* count = Field(countOffset, 4);
    char* array = reinterpret_cast<char*>(Field(arrayOffset, arraySize));
    length = RecordTextOutLength(length, arraySize);
    array[length] = 0;
    SetU32(count, uint32_t(length));
    return array;
}

void InPlaceRecord::TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text) {
    size_t n = text.size();
    char* array = TextRoom(countOffset, arrayOffset, arraySize, n);
    std::memcpy(array, text.data(), n);
}

void InPlaceRecord::Latin1TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view latin1) {
    size_t n = latin1.size();
    char* array = TextRoom(countOffset, arrayOffset, arraySize, n);
    Latin1ToAnsi(latin1.substr(0, n), array);
}

}  // namespace xls
