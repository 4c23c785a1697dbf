#pragma once
// The records of a sheet's merged cells, conditional formats, hyperlinks and data
// validations, in the order the file format wants them where the sheet's objects stand.
#include <vector>

#include "engine/biff/record_storage.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TSheet;

std::vector<TRecordBlock> SheetObjectRecords(const TSheet& sheet, TExcelVersion version);

}  // namespace xls
