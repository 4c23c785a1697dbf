#pragma once
// The cell a call names: 1-based sheet, column and row at offsets 2, 6 and 10 of every
// cell record.
#include <cstdint>

namespace xls {

inline constexpr int32_t kHostColumns = 256;
inline constexpr int32_t kHostRows = 65536;

struct CellPosition {
    int32_t Sheet;  // 1-based, checked against the workbook's sheets when it is used
    int32_t Col;    // 0-based
    int32_t Row;    // 0-based
};

[[noreturn]] void RaiseColumnOutside(int32_t column);
[[noreturn]] void RaiseRowOutside(int32_t row);

// A 1-based column or row of a record as a 0-based one; outside the sheet it is refused
// with a message.
inline int32_t CheckedColumn(int32_t column) {
    if (column < 1 || column > kHostColumns) RaiseColumnOutside(column);
    return column - 1;
}
inline int32_t CheckedRow(int32_t row) {
    if (row < 1 || row > kHostRows) RaiseRowOutside(row);
    return row - 1;
}

// The cell's place from the record's 1-based numbers; a column outside 1 to 256 or a row
// outside 1 to 65536 is refused with a message rather than handed on, so that no other
// cell is touched.
inline CellPosition CellPositionOf(int32_t sheet, int32_t column, int32_t row) {
    const int32_t col = CheckedColumn(column);
    return {sheet, col, CheckedRow(row)};
}

// The same read from the fields of a HostRecord or an InPlaceRecord.
template <class Record>
CellPosition ReadCellPosition(const Record& record) {
    return CellPositionOf(record.Int32(2), record.Int32(6), record.Int32(10));
}

}  // namespace xls
