#pragma once
// The colour and code fields of the format records (FontColor, BackgroundColor,
// FontFormat, Border), read alike from a HostRecord or an InPlaceRecord.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/parse_codes.h"

namespace xls {

// Red, Green and Blue at 14, 18 and 22, joined as the record gives them in 32-bit
// arithmetic (a channel above 255 spills into the next).
template <class Record>
uint32_t ColourIn(const Record& r) {
    return uint32_t(r.Int32(14)) + 256u * uint32_t(r.Int32(18)) + 65536u * uint32_t(r.Int32(22));
}

// The codes of FontFormat and Border: Count at 14, the code text at 18 up to its first
// NUL and at most three characters a code; byte i of the block is code i, the bytes not
// passed 0. A count beyond the block reads past the text and fails on the empty code.
template <size_t N, class Record>
std::array<uint8_t, N> CodesIn(const Record& r, size_t arraySize) {
    std::array<uint8_t, N> block{};
    const int32_t count = r.Int32(14);
    ParseCodes(count, r.ArrayText(18, arraySize, 3 * int64_t(count)), block);
    return block;
}

}  // namespace xls
