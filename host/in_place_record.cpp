#include "host/in_place_record.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace xls {

uint8_t* InPlaceRecord::CopyOf(const void* host, int64_t passed, size_t layoutSize) {
    uint8_t* copy = new uint8_t[layoutSize]();
    if (passed > 0) std::memcpy(copy, host, size_t(passed));
    return copy;
}

void InPlaceRecord::CopyBack(void* host, const uint8_t* copy, int64_t passed) {
    if (passed > 0) std::memcpy(host, copy, size_t(passed));
}

std::u16string InPlaceRecord::WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return AnsiToWide(TextIn(countOffset, arrayOffset, arraySize));
}

void InPlaceRecord::TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text) {
    size_t n = text.size();
    char* array = TextRoom(countOffset, arrayOffset, arraySize, n);
    std::memcpy(array, text.data(), n);
}

}  // namespace xls
