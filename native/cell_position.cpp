#include "native/cell_position.h"

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

CellPosition ReadCellPosition(const HostRecord& record) {
    int32_t sheet = record.Int32(2);
    int32_t column = record.Int32(6);
    int32_t row = record.Int32(10);
    if (column < 1 || column > kHostColumns)
        throw Exception(Format("Column %d is outside the columns 1 to %d", column, kHostColumns));
    if (row < 1 || row > kHostRows) throw Exception(Format("Row %d is outside the rows 1 to %d", row, kHostRows));
    return {sheet, column - 1, row - 1};
}

}  // namespace xls
