#include "native/cell_position.h"

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

int32_t CheckedColumn(int32_t column) {
    if (column < 1 || column > kHostColumns)
        throw Exception(Format("Column %d is outside the columns 1 to %d", column, kHostColumns));
    return column - 1;
}

int32_t CheckedRow(int32_t row) {
    if (row < 1 || row > kHostRows) throw Exception(Format("Row %d is outside the rows 1 to %d", row, kHostRows));
    return row - 1;
}

CellPosition ReadCellPosition(const HostRecord& record) {
    const int32_t sheet = record.Int32(2);
    const int32_t col = CheckedColumn(record.Int32(6));
    return {sheet, col, CheckedRow(record.Int32(10))};
}

}  // namespace xls
