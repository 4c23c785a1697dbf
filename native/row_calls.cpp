// Copying, inserting and deleting rows, and copying a cell.
#include "native/book_call.h"

using namespace xls;

namespace {

// Record of the row calls: 2 Sheet, 6 Row, 10 Count.
struct RowCall {
    int32_t Sheet;
    int32_t Row;  // 0-based
    int32_t Count;
};

RowCall ReadRowCall(const HostRecord& r, TTabrix2& book) {
    SheetOf(book, r.Int32(2));
    return {r.Int32(2) - 1, CheckedRow(r.Int32(6)), r.Int32(10)};
}

}  // namespace

// Record: 2 Sheet, 6 Row, 10 Count: Count copies of the row, onto the rows below it, which
// must end by the last row of the workbook's version (65536, or 16384 before Excel 97).
// The copies are checked together before the first is made: one refused changes nothing.
ORV2_API int32_t ORV2_CALL CopyRow(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::CopyRow, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        const RowCall c = ReadRowCall(r, book);
        if (c.Count <= 0) return;
        const int32_t last = LastRowOf(book.GetVersion());
        if (c.Count > last - c.Row)
            throw Exception(Format("%d copies of row %d would pass row %d", c.Count, c.Row + 1, last + 1));
        book.CopyRows(c.Sheet, c.Row, c.Row, c.Sheet, c.Row + 1, true, c.Count);
    });
}

// Record: 2 SrcSheet, 6 SrcColumn, 10 SrcRow, 14 DstSheet, 18 DstColumn, 22 DstRow.
ORV2_API int32_t ORV2_CALL CopyCell(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::CopyCell, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        SheetOf(book, r.Int32(2));
        SheetOf(book, r.Int32(14));
        const int32_t col = CheckedColumn(r.Int32(6)), row = CheckedRow(r.Int32(10));
        const int32_t destCol = CheckedColumn(r.Int32(18)), destRow = CheckedRow(r.Int32(22));
        book.CopyCells(r.Int32(2) - 1, col, row, col, row, r.Int32(14) - 1, destCol, destRow, TTabrix2::ccHostCopy);
    });
}

// Record: 2 Sheet, 6 Row, 10 Count: Count new rows before Row.
ORV2_API int32_t ORV2_CALL InsertRows(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::InsertRows, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        const RowCall c = ReadRowCall(r, book);
        if (c.Count < 1 || c.Count > kHostRows - c.Row)
            throw Exception(Format("Can not insert %d rows before row %d", c.Count, c.Row + 1));
        book.InsertRows(c.Sheet, c.Row, c.Count);
    });
}

// Record: 2 Sheet, 6 Row.
ORV2_API int32_t ORV2_CALL DeleteRow(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::DeleteRow, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        SheetOf(book, r.Int32(2));
        const int32_t row = CheckedRow(r.Int32(6));
        book.DeleteRows(r.Int32(2) - 1, row, row);
    });
}
