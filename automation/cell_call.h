#pragma once
// An export on one cell: the record worked on where it lies, the cell it names, the work,
// and the frame's report of whatever the work raises (InPlaceExport, as the native cell
// calls run).
#include <cstdint>

#include "automation/connection.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/in_place_record.h"

namespace xls {

// The cell a record names (sheet, column, row at 2, 6, 10), as variables that the calls
// pass by reference.
struct HostCell {
    int32_t Sheet, Column, Row;
    explicit HostCell(const InPlaceRecord& r) : Sheet(r.Int32(2)), Column(r.Int32(6)), Row(r.Int32(10)) {}
    Variant Cell() { return CellOf(Sheet, Row, Column); }
};

// Runs work(record, cell); the export succeeds with 0 when the work returns.
template <class Work>
int32_t CellCall(ExportId id, void* record, int32_t sizeMinus1, Work&& work) noexcept {
    return InPlaceExport(id, record, sizeMinus1, false, [&](InPlaceRecord& r) {
        HostCell cell(r);
        work(r, cell);
    });
}

}  // namespace xls
