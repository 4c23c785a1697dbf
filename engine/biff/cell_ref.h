#pragma once
// Cell keys, areas and A1 reference text.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/biff/xls_types.h"

namespace xls {

constexpr int kMaxCol = 255;
constexpr int kMaxRow = 65535;

// row * 256 + (column and 0xFF).
inline CellKey PackCellKey(int col, int row) { return CellKey(uint32_t(row) * 256u + (uint32_t(col) & 0xFFu)); }
void UnpackCellKey(CellKey key, int& col, int& row);

// Swaps the columns and the rows so that the first corner is the smaller one.
void NormalizeArea(int& col1, int& row1, int& col2, int& row2);
// False (and nothing changed) when the area lies wholly outside the sheet; otherwise
// clips it to columns 0..255 and rows 0..65535.
bool ClipArea(int& col1, int& row1, int& col2, int& row2);

// A1 text such as $B$3.
std::u16string ColRowToRefStr(int col, int row, bool absCol, bool absRow);
// A cell's A1 text for messages, such as B3.
std::string CellRefText(int col, int row);
// The two corners joined by ":", as given (not reordered).
std::u16string AreaToRefStr(int col1, int row1, int col2, int row2,
                            bool absCol1, bool absRow1, bool absCol2, bool absRow2);
// True when the text is exactly one A1 reference (upper-case letters, column A..IV, row
// 1..65536).
bool RefStrToColRow(std::u16string_view text, int& col, int& row, bool& absCol, bool& absRow);
// True when the text is two A1 references joined by ":".
bool AreaStrToColRow(std::u16string_view text, int& col1, int& row1, int& col2, int& row2,
                     bool& absCol1, bool& absRow1, bool& absCol2, bool& absRow2);

// 1-based position of the first occurrence of c, or -1.
int CharPosition(char c, std::string_view text);
int CharPosition(char16_t c, std::u16string_view text);

}  // namespace xls
