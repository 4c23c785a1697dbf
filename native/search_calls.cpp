// Searching for a sheet by name and for a text along a row or a column.
#include <vector>

#include "native/book_call.h"

using namespace xls;

namespace {

// The first position of the line (one column or one row) whose cell text equals text, 1-based;
// 0 when there is none. Only the cells that exist are looked at: an empty text finds the first
// position without a cell or with an empty one.
int32_t FindInLine(const TSheet& sheet, int col1, int row1, int col2, int row2, const std::u16string& text) {
    std::vector<CellKey> keys;
    const_cast<TSheet&>(sheet).Cells().KeysInArea(col1, row1, col2, row2, keys);
    const bool inColumn = col1 == col2;
    int32_t expected = inColumn ? row1 : col1;  // the next position if every one had a cell
    for (CellKey key : keys) {
        const int col = int(key & 0xFF), row = int(key >> 8);
        const int32_t at = inColumn ? row : col;
        if (text.empty() && at != expected) return expected + 1;  // a gap
        if (sheet.GetCellAsString(col, row) == text) return at + 1;
        expected = at + 1;
    }
    const int32_t end = inColumn ? row2 : col2;
    return text.empty() && expected <= end ? expected + 1 : 0;
}

}  // namespace

// Record: 2 Index (out), 6 NameLen, 10 Name[256]. Names are compared exactly.
ORV2_API int32_t ORV2_CALL FindSheet(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::FindSheet, record, sizeMinus1, true, [](HostRecord& r, TTabrix2& book) {
        const std::u16string name = r.WideTextIn(6, 10, 256);
        int32_t index = 0;
        for (int i = 0; i < book.Sheets().Count() && index == 0; ++i)
            if (book.Sheets().GetItem(i)->GetName() == name) index = i + 1;
        r.SetInt32(2, index);
    });
}

// Record: 2 Sheet, 6 FoundColumn (out), 10 Row, 14 TextLen, 18 Text[256].
ORV2_API int32_t ORV2_CALL FindColumn(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::FindColumn, record, sizeMinus1, true, [](HostRecord& r, TTabrix2& book) {
        const TSheet& sheet = SheetOf(book, r.Int32(2));
        const int32_t row = CheckedRow(r.Int32(10));
        r.SetInt32(6, FindInLine(sheet, 0, row, kHostColumns - 1, row, r.WideTextIn(14, 18, 256)));
    });
}

// Record: 2 Sheet, 6 Column, 10 FoundRow (out), 14 TextLen, 18 Text[256].
ORV2_API int32_t ORV2_CALL FindRow(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::FindRow, record, sizeMinus1, true, [](HostRecord& r, TTabrix2& book) {
        const TSheet& sheet = SheetOf(book, r.Int32(2));
        const int32_t col = CheckedColumn(r.Int32(6));
        r.SetInt32(10, FindInLine(sheet, col, 0, col, kHostRows - 1, r.WideTextIn(14, 18, 256)));
    });
}
