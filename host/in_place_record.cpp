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

void InPlaceRecord::TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text) {
    size_t n = text.size();
    char* array = TextRoom(countOffset, arrayOffset, arraySize, n);
    std::memcpy(array, text.data(), n);
}

}  // namespace xls
