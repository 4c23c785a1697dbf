#pragma once
// The switches of FontFormat and Border arrive as a run of 3-character integer codes.
#include <cstdint>
#include <span>
#include <string_view>

namespace xls {

// For i from 0 to count - 1: reads the code of the three characters of codes that start
// at 3 * i (fewer or none where the text is shorter) and stores its low 8 bits in
// destination[i]. A code is read as the run-time's integer conversion reads it (leading
// blanks, an optional sign, decimal digits, or hexadecimal digits after "$", "x", "X",
// "0x" or "0X"); anything else, an empty code included, raises
// "'%s' is not a valid integer value" with the bytes before it already stored.
// Bytes beyond the destination are never written. Returns true.
bool ParseCodes(int32_t count, std::string_view codes, std::span<uint8_t> destination);

// The run-time's integer conversion of one text; raises the conversion error.
int32_t StrToInt(std::string_view text);

}  // namespace xls
