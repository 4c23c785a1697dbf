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

double DecodeRK(uint32_t rk) {
    double value;
    if (rk & 2) {
        value = double(int32_t(rk & 0xFFFFFFFCu) / 4);
    } else {
        uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1) value /= 100;
    return value;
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
