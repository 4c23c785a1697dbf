#include "engine/biff/xls_utils.h"

#include <cstring>

namespace xls {

static constexpr uint8_t kErrorCodes[8] = {0, kErrNull, kErrDiv0, kErrValue,
                                           kErrRef, kErrName, kErrNum, kErrNA};

CellErrorIndex ErrorCodeToIndex(uint8_t code) {
    for (int i = 1; i < 8; ++i)
        if (kErrorCodes[i] == code) return CellErrorIndex(i);
    return 0;
}

std::u16string ErrorCodeToText(uint8_t code) {
    CellErrorIndex index = ErrorCodeToIndex(code);
    return index == 0 ? std::u16string(u"#???") : std::u16string(ErrorNames[index]);
}

uint8_t ErrorIndexToCode(CellErrorIndex index) {
    int i = index & 0x7F;
    return (i >= 1 && i <= 6) ? kErrorCodes[i] : kErrNA;
}

uint16_t HashFormatString(const uint8_t* data, size_t length) {
    uint16_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        h = uint16_t((h << 5) | (h >> 11));
        h ^= data[i];
    }
    return h;
}

}  // namespace xls
