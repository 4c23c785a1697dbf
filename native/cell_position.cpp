#include "native/cell_position.h"

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

void RaiseColumnOutside(int32_t column) {
    throw Exception(Format("Column %d is outside the columns 1 to %d", column, kHostColumns));
}

void RaiseRowOutside(int32_t row) { throw Exception(Format("Row %d is outside the rows 1 to %d", row, kHostRows)); }

}  // namespace xls
