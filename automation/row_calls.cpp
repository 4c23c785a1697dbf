// Copying rows and cells, and inserting and deleting rows.
#include <algorithm>
#include <string>

#include "automation/connection.h"
#include "automation/late_binding.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

constexpr int32_t kRows = 65536;

// The row of a sheet as a range.
Variant RowOf(int32_t& sheet, Variant row) { return OleGet(SheetOf(sheet), u"Rows", {std::move(row)}); }

// The rows first..last as the text Rows takes ("4:8"); a row outside the sheet stays in
// the text, for the server to refuse.
OleText RowBlock(int64_t first, int64_t last) {
    return OleText(AsciiToWide(std::to_string(first) + ":" + std::to_string(last)));
}

}  // namespace

// Record: 0 lead, 2 Sheet, 6 Row, 10 Count: the row is copied onto each of the Count rows
// below it, with one call, as the application fills a block of rows from one row
// (Rows(row).Copy Rows("row+1:row+Count")): the server refuses the whole copy (rows past
// the last row of the workbook's version, a merged area or an array formula a copy would
// cut) before anything changes.
ORV2_API int32_t ORV2_CALL CopyRow(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::CopyRow, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2), row = r.Int32(6), count = r.Int32(10);
        // No sheet has room for more copies: a larger count is refused before any call.
        if (count >= kRows) throw Exception(Format("A sheet holds %d rows: %d copies can not be made", kRows, count));
        Variant source = OleFunction(RowOf(sheet, Variant::ByRef(VT_I4, &row)), u"EntireRow");
        if (count <= 0) return;
        OleText rows = RowBlock(int64_t(row) + 1, int64_t(row) + count);
        OleVariantRef destination(RowOf(sheet, rows.Ref()));
        OleProcedure(source, u"Copy", {destination.Ref()});
    });
}

// Record: 0 lead, 2 SourceSheet, 6 SourceColumn, 10 SourceRow, 14 DestSheet,
// 18 DestColumn, 22 DestRow.
ORV2_API int32_t ORV2_CALL CopyCell(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::CopyCell, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t fromSheet = r.Int32(2), fromColumn = r.Int32(6), fromRow = r.Int32(10);
        int32_t toSheet = r.Int32(14), toColumn = r.Int32(18), toRow = r.Int32(22);
        Variant source = CellOf(fromSheet, fromRow, fromColumn);
        OleVariantRef destination(CellOf(toSheet, toRow, toColumn));
        OleProcedure(source, u"Copy", {destination.Ref()});
    });
}

// Record: 0 lead, 2 Sheet, 6 Row, 10 Count: Count new rows before the row. A count of 0 or
// less does nothing; one beyond the rows of a sheet is refused before any call. The rows
// go in with one call, Rows("first:last").Insert, whose cost does not grow with each row
// as one insert a row does; they take their formats from the row above, as each single
// row would. Rows that would reach past the last row of the sheet end there: every row
// from the first on is pushed past it, which the server refuses where a cell there holds
// a value or a formula, as it would one row at a time; its refusal then names the count
// the host asked for, not the rows that fit.
ORV2_API int32_t ORV2_CALL InsertRows(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::InsertRows, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2), row = r.Int32(6), count = r.Int32(10);
        if (count > kRows) throw Exception(Format("A sheet holds %d rows: %d rows can not be inserted", kRows, count));
        if (count <= 0) return;
        const int64_t last = std::max<int64_t>(row, std::min<int64_t>(int64_t(row) + count - 1, kRows));
        OleText rows = RowBlock(row, last);
        try {
            OleProcedure(RowOf(sheet, rows.Ref()), u"Insert");
        } catch (const Exception& e) {
            // The server names the rows of the block; where it ends at the last row, the
            // host's count takes their place.
            auto named = [&](int64_t n) { return Format("Can not insert %d rows before row %d", int32_t(n), row); };
            const std::string given = named(last - row + 1);
            if (last - row + 1 == count || e.Message().rfind(given, 0) != 0) throw;
            throw Exception(named(count) + e.Message().substr(given.size()));
        }
    });
}

// Record: 0 lead, 2 Sheet, 6 Row.
ORV2_API int32_t ORV2_CALL DeleteRow(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::DeleteRow, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2), row = r.Int32(6);
        OleProcedure(RowOf(sheet, Variant::ByRef(VT_I4, &row)), u"Delete");
    });
}
