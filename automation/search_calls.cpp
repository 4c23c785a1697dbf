// Finding a sheet by name, a column of a row by its text, and a row of a column by what
// the server's MATCH finds.
#include "automation/connection.h"
#include "automation/late_binding.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "host/range_definition.h"
#include "host/parse_codes.h"
#include "platform/codepage.h"

using namespace xls;

namespace {

constexpr int32_t kColumns = 256;

// Puts a text on a cell of the sheet at an index the export computed.
void PutCellText(int32_t sheet, int32_t row, const std::u16string& text) {
    OleText value(text);
    OlePut(SheetAt(sheet), u"Cells", {Variant::I4(row), Variant::I4(1), value.Ref()});
}

std::u16string CellText(int32_t sheet, int32_t row) {
    return OleToText(OleGet(SheetAt(sheet), u"Cells", {Variant::I4(row), Variant::I4(1)}));
}

}  // namespace

// Record: 0 lead, 2 Sheet found (out; 0 when none), 6 TextLen, 10 Text[256]. Names are
// compared exactly, letter case included.
ORV2_API int32_t ORV2_CALL FindSheet(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::FindSheet, record, sizeMinus1, true, [&](HostRecord& r) {
        std::u16string wanted = r.WideTextIn(6, 10, 256);
        r.SetInt32(2, 0);
        int32_t count = SheetCount();
        for (int32_t i = 1; i <= count; ++i) {
            if (OleToText(OleFunction(SheetAt(i), u"Name")) == wanted) {
                r.SetInt32(2, i);
                break;
            }
        }
    });
}

// Record: 0 lead, 2 Sheet, 6 Column found (out; 0 when none), 10 Row, 14 TextLen,
// 18 Text[256]. Each cell of the row is compared in the text form the conversion gives it.
ORV2_API int32_t ORV2_CALL FindColumn(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::FindColumn, record, sizeMinus1, true, [&](HostRecord& r) {
        std::u16string wanted = r.WideTextIn(14, 18, 256);
        int32_t sheet = r.Int32(2), row = r.Int32(10);
        r.SetInt32(6, 0);
        for (int32_t column = 1; column <= kColumns; ++column) {
            Variant cell = OleGet(SheetOf(sheet), u"Cells", {Variant::ByRef(VT_I4, &row), Variant::I4(column)});
            if (OleToText(cell) == wanted) {
                r.SetInt32(6, column);
                break;
            }
        }
    });
}

// Record: 0 lead, 2 Sheet, 6 Column, 10 Row found (out; 0 when none), 14 TextLen,
// 18 Text[256]. The server's MATCH searches rows 1 to 65536 of the column from a
// worksheet added for the call, which goes again on every path. The search text is
// entered as a value, never as a formula.
ORV2_API int32_t ORV2_CALL FindRow(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::FindRow, record, sizeMinus1, true, [&](HostRecord& r) {
        std::u16string wanted = r.WideTextIn(14, 18, 256);
        int32_t sheet = r.Int32(2);
        std::u16string column = AsciiToWide(std::to_string(r.Int32(6)));
        int32_t last = SheetCount();
        int32_t scratch = last + 1;
        AddSheetAfter(last);
        int32_t found = 0;
        try {
            std::u16string name = QuotedSheetName(OleToText(OleFunction(SheetOf(sheet), u"Name")));
            PutCellText(scratch, 2, u"=ADDRESS(1," + column + u",4,1)");
            PutCellText(scratch, 3, u"=ADDRESS(65536," + column + u",4,1)");
            std::u16string first = CellText(scratch, 2);
            std::u16string last = CellText(scratch, 3);
            // An apostrophe in front keeps a text that looks like a formula a text.
            bool formulaLike = !wanted.empty() && (wanted[0] == u'=' || wanted[0] == u'\'');
            PutCellText(scratch, 4, formulaLike ? u"'" + wanted : wanted);
            PutCellText(scratch, 1, u"=MATCH(A4," + name + u"!" + first + u":" + name + u"!" + last + u",0)");
            try {
                found = StrToInt(WideToAnsi(CellText(scratch, 1)));
            } catch (...) {
                found = 0;  // nothing matched: the cell holds an error value
            }
        } catch (...) {
            try {
                OleProcedure(SheetAt(scratch), u"Delete");
            } catch (...) {
            }
            throw;
        }
        OleProcedure(SheetAt(scratch), u"Delete");
        r.SetInt32(10, found);
    });
}
