#pragma once
// The cell a call names: 1-based sheet, column and row at offsets 2, 6 and 10 of every
// cell record.
#include <cstdint>

#include "host/host_record.h"

namespace xls {

inline constexpr int32_t kHostColumns = 256;
inline constexpr int32_t kHostRows = 65536;

struct CellPosition {
    int32_t Sheet;  // 1-based, checked against the workbook's sheets when it is used
    int32_t Col;    // 0-based
    int32_t Row;    // 0-based
};

// A 1-based column or row of a record as a 0-based one; outside the sheet it is refused
// with a message.
int32_t CheckedColumn(int32_t column);
int32_t CheckedRow(int32_t row);

// Reads the cell's place; a column outside 1 to 256 or a row outside 1 to 65536 is
// refused with a message rather than handed on, so that no other cell is touched.
CellPosition ReadCellPosition(const HostRecord& record);

}  // namespace xls
