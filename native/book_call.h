#pragma once
// What the sheet, search and row calls share: one call on the open workbook, and the
// checks of the sheet, column and row numbers a record passes.
#include <cstdint>

#include "engine/workbook/tabrix.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "native/cell_position.h"
#include "native/native_state.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

// The most sheets SheetAdd and SheetCount make: formulas number sheets with 16 bits.
inline constexpr int32_t kMaxSheets = 65535;

// One call on the open workbook: the record is read first and, for the exports that
// answer, written back only when the work succeeded.
template <class Work>
int32_t BookExport(ExportId id, void* record, int32_t sizeMinus1, bool writeBack, Work&& work) noexcept {
    return RecordExport(id, record, sizeMinus1, writeBack, [&](HostRecord& r) { work(r, OpenWorkbook()); });
}

// The sheet of a 1-based number; any other number is refused with the list-index error of
// number - 1. Checked in int, as the list checks its index, so that one check serves.
inline TSheet& SheetOf(TTabrix2& book, int32_t hostSheet) {
    const TSheets& sheets = book.Sheets();
    if (hostSheet < 1 || hostSheet > sheets.Count()) RaiseListIndexError(int64_t(hostSheet) - 1);
    return *sheets.GetItem(hostSheet - 1);
}

}  // namespace xls
