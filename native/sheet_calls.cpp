// Searching, sheets, defined names, and copying, inserting and deleting rows and cells.
#include <vector>

#include "engine/formula/external_names.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "engine/workbook/tabrix.h"
#include "native/cell_position.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "host/range_definition.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

// The most sheets SheetAdd and SheetCount make: formulas number sheets with 16 bits.
constexpr int32_t kMaxSheets = 65535;

// One call on the open workbook: the record is read first and, for the exports that
// answer, written back only when the work succeeded.
template <class Work>
int32_t BookExport(ExportId id, void* record, int32_t sizeMinus1, bool writeBack, Work&& work) noexcept {
    return RunExport(id, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(id));
        TTabrix2& book = OpenWorkbook();
        work(r, book);
        if (writeBack) r.WriteBack(record);
        return 0;
    });
}

TSheet& SheetOf(TTabrix2& book, int32_t hostSheet) {
    CheckListIndex(int64_t(hostSheet) - 1, book.Sheets().Count());
    return *book.Sheets().GetItem(hostSheet - 1);
}

int32_t CheckedColumn(int32_t column) {
    if (column < 1 || column > kHostColumns)
        throw Exception(Format("Column %d is outside the columns 1 to %d", column, kHostColumns));
    return column - 1;
}

int32_t CheckedRow(int32_t row) {
    if (row < 1 || row > kHostRows) throw Exception(Format("Row %d is outside the rows 1 to %d", row, kHostRows));
    return row - 1;
}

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

ORV2_API int32_t ORV2_CALL SheetAdd() noexcept {
    return RunExport(ExportId::SheetAdd, [] {
        TTabrix2& book = OpenWorkbook();
        if (book.Sheets().Count() >= kMaxSheets)
            throw Exception(Format("A workbook can hold at most %d sheets", kMaxSheets));
        book.Sheets().Add(0);
        return int32_t(book.Sheets().Count());
    });
}

// Record: 2 Sheet.
ORV2_API int32_t ORV2_CALL SheetDelete(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::SheetDelete, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        book.Sheets().Delete(r.Int32(2) - 1);
    });
}

// Record: 2 SheetTotal, the number of sheets wanted; sheets are added or taken from the end.
ORV2_API int32_t ORV2_CALL SheetCount(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::SheetCount, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        const int32_t wanted = r.Int32(2);
        if (wanted < 1 || wanted > kMaxSheets)
            throw Exception(Format("A workbook holds 1 to %d sheets, not %d", kMaxSheets, wanted));
        while (book.Sheets().Count() < wanted) book.Sheets().Add(0);
        while (book.Sheets().Count() > wanted) book.Sheets().Delete(book.Sheets().Count() - 1);
    });
}

// Record: 2 Sheet, 6 NameLen, 10 Name[256].
ORV2_API int32_t ORV2_CALL SheetRename(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::SheetRename, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        SheetOf(book, r.Int32(2)).SetName(r.WideTextIn(6, 10, 256));
    });
}

// Record: 2 NameLen, 6 Name[100], 106 RangeLen, 110 Range[100]. The range names its sheet:
// Sheet1!$A$1:$B$3.
ORV2_API int32_t ORV2_CALL NamedRangeAdd(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::NamedRangeAdd, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        TInternalNames& names = *book.GetInternalNames();
        const std::u16string name = r.WideTextIn(2, 6, 100);
        const std::u16string definition = NamedRangeDefinition(r.WideTextIn(106, 110, 100));
        const int found = names.FindName(name);
        if (found >= 0) {
            // A definition that does not compile leaves the old one.
            names.GetItem(found)->SetDefinition(definition);
            return;
        }
        // Everything that can refuse the name is checked before it is added, so that a
        // refused name leaves no entry behind.
        if (name.size() < 3) throw Exception("Invalid name. Must be at least 3 characters");
        uint8_t tokens[1024];
        book.FormulaHandler().EncodeFormula(definition, 0x20, tokens, int(sizeof tokens));
        TInternalName* added = names.Add();
        try {
            added->SetName(name);
            added->SetDefinition(definition);
        } catch (...) {
            names.Delete(names.IndexOf(added));
            throw;
        }
    });
}

// Record: 2 Sheet (out), 6 Column (out), 10 Row (out), 14 NameLen, 18 Name[256]. An unknown
// name gives 0, 0, 0.
ORV2_API int32_t ORV2_CALL NamedCellPosition(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::NamedCellPosition, record, sizeMinus1, true, [](HostRecord& r, TTabrix2& book) {
        TInternalNames& names = *book.GetInternalNames();
        const int found = names.FindName(r.WideTextIn(14, 18, 256));
        if (found < 0) {
            r.SetInt32(2, 0);
            r.SetInt32(6, 0);
            r.SetInt32(10, 0);
            return;
        }
        const TInternalName& name = *names.GetItem(found);
        if (!name.IsArea3D() && !name.IsRef3D()) throw Exception("Name is not of requested type.");
        // The reference must point at one sheet of this workbook that is still there.
        const TExternalNames& external = book.FormulaHandler().GetHandler()->ExternalNames();
        const int ext = name.GetExtSheetIndex();
        const int position = external.SheetIndexOf(ext);
        const std::vector<int> order = book.SheetOrder();
        if (position < 0 || position >= int(order.size()) || order[size_t(position)] < 0 ||
            external.ExtSheets[ext].LastSheet != external.ExtSheets[ext].FirstSheet)
            throw Exception("Name does not refer to a sheet of this workbook.");
        r.SetInt32(2, order[size_t(position)] + 1);
        r.SetInt32(6, name.GetCol1() + 1);
        r.SetInt32(10, name.GetRow1() + 1);
    });
}

// Record: 2 Sheet, 6 Row, 10 Count: Count copies of the row, onto the rows below it.
ORV2_API int32_t ORV2_CALL CopyRow(void* record, int32_t sizeMinus1) noexcept {
    return BookExport(ExportId::CopyRow, record, sizeMinus1, false, [](HostRecord& r, TTabrix2& book) {
        const RowCall c = ReadRowCall(r, book);
        if (c.Count <= 0) return;
        if (c.Count > kHostRows - 1 - c.Row)
            throw Exception(Format("%d copies of row %d would pass row %d", c.Count, c.Row + 1, kHostRows));
        for (int32_t i = 1; i <= c.Count; ++i) book.CopyRows(c.Sheet, c.Row, c.Row, c.Sheet, c.Row + i, true);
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
