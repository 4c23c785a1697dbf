#include "native/native_state.h"

#include "engine/workbook/tabrix.h"
#include "platform/exception.h"

namespace xls {

void RaiseNoWorkbook() { throw Exception("No workbook is open."); }

}  // namespace xls
