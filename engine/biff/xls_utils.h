#pragma once
// Error-code conversions, RK numbers and the hash of number-format texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/biff/xls_types.h"

namespace xls {

// BIFF error codes as files store them.
constexpr uint8_t kErrNull = 0x00, kErrDiv0 = 0x07, kErrValue = 0x0F, kErrRef = 0x17,
                  kErrName = 0x1D, kErrNum = 0x24, kErrNA = 0x2A;

// The error's text; "#???" for a code that is not a BIFF error code.
std::u16string ErrorCodeToText(uint8_t code);
// CellErrorIndex 1..7; 0 for any other code.
CellErrorIndex ErrorCodeToIndex(uint8_t code);
// The BIFF code of an index (low 7 bits); 0, 7 and above give 42 (#N/A).
uint8_t ErrorIndexToCode(CellErrorIndex index);

// The number an RK value stands for.
inline double DecodeRK(uint32_t rk) {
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

// 16-bit hash of bytes: rotate left 5 within 16 bits, then xor the byte.
uint16_t HashFormatString(const uint8_t* data, size_t length);

}  // namespace xls
