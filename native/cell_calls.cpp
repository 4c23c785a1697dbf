// Writing and reading cell values. Every record starts with 0 lead, 2 Sheet, 6 Column,
// 10 Row (1-based); the value fields follow from offset 14.
#include <cmath>

#include "engine/workbook/tabrix.h"
#include "native/book_call.h"
#include "native/cell_position.h"
#include "host/date_serial.h"
#include "host/record_dates.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/in_place_record.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

// One cell call: the record, the open workbook, and the sheet and cell it names. Every
// number is checked before anything is written.
struct CellCall {
    InPlaceRecord& Record;
    TTabrix2& Book;
    TSheet& Sheet;
    int32_t Col;
    int32_t Row;

    bool Date1904() const { return Book.Workbook().GetDate1904(); }
};

// The record is worked on in place (InPlaceExport).
template <class Work>
int32_t CellExport(ExportId id, void* record, int32_t sizeMinus1, bool answers, Work&& work) noexcept {
    return InPlaceExport(id, record, sizeMinus1, answers, [&](InPlaceRecord& r) {
        TTabrix2& book = OpenWorkbook();
        const CellPosition p = CellPositionOf(r.Int32(2), r.Int32(6), r.Int32(10));
        CellCall call{r, book, SheetOf(book, p.Sheet), p.Col, p.Row};
        work(call);
    });
}

template <class Work>
int32_t CellWrite(ExportId id, void* record, int32_t sizeMinus1, Work&& work) noexcept {
    return CellExport(id, record, sizeMinus1, false, work);
}

template <class Work>
int32_t CellRead(ExportId id, void* record, int32_t sizeMinus1, Work&& work) noexcept {
    return CellExport(id, record, sizeMinus1, true, work);
}

// Writes the text of the record's TextLen and Text fields. ASCII is the same in every code
// page and goes in as it stands; other text is converted from the host's code page.
template <size_t arraySize>
void WriteText(CellCall& c) {
    std::string_view ascii;
    if (c.Record.AsciiTextIn(14, 18, arraySize, ascii)) c.Sheet.SetCellAsLatin1String(c.Col, c.Row, ascii);
    else c.Sheet.SetCellAsString(c.Col, c.Row, c.Record.WideTextIn(14, 18, arraySize));
}

// The text of a cell in the host's code page; 8-bit shared text goes there byte by byte.
template <size_t arraySize>
void TextOut(CellCall& c) {
    std::string_view latin1;
    if (c.Sheet.GetCellAsLatin1(c.Col, c.Row, latin1)) c.Record.Latin1TextOut(14, 18, arraySize, latin1);
    else c.Record.TextOut(14, 18, arraySize, WideToAnsi(c.Sheet.GetCellAsString(c.Col, c.Row)));
}

}  // namespace

// Record: 14 TextLen, 18 Text[256].
ORV2_API int32_t ORV2_CALL CellWriteString256(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteString256, record, sizeMinus1, [](CellCall& c) {
        WriteText<256>(c);
    });
}

// Record: 14 TextLen, 18 Text[32767].
ORV2_API int32_t ORV2_CALL CellWriteString32k(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteString32k, record, sizeMinus1, [](CellCall& c) {
        WriteText<32767>(c);
    });
}

// Record: 14 TextLen, 18 Text[32767]. The formula may start with "=", which TextLen
// counts; the text stays single-byte.
ORV2_API int32_t ORV2_CALL CellWriteFormula32k(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteFormula32k, record, sizeMinus1, [](CellCall& c) {
        std::string formula(c.Record.TextIn(14, 18, 32767));
        if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
        c.Sheet.SetCellAsFormula(c.Col, c.Row, formula);
    });
}

// Record: 14 Day, 15 Month, 16 Year, 18 spare, 19 Second, 20 Minute, 21 Hour.
ORV2_API int32_t ORV2_CALL CellWriteDateTime(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteDateTime, record, sizeMinus1, [](CellCall& c) {
        HostDateTime v = DateIn(c.Record);
        v.Second = c.Record.Byte(19);
        v.Minute = c.Record.Byte(20);
        v.Hour = c.Record.Byte(21);
        c.Sheet.SetCellAsDateTime(c.Col, c.Row, EncodeHostDateTime(v, c.Date1904()));
    });
}

// Record: 14 Day, 15 Month, 16 Year.
ORV2_API int32_t ORV2_CALL CellWriteDate(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteDate, record, sizeMinus1, [](CellCall& c) {
        c.Sheet.SetCellAsDateTime(c.Col, c.Row, EncodeHostDateTime(DateIn(c.Record), c.Date1904()));
    });
}

// Record: 14 spare, 15 Second, 16 Minute, 17 Hour. A time alone is the fraction of a
// day in either date system.
ORV2_API int32_t ORV2_CALL CellWriteTime(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteTime, record, sizeMinus1, [](CellCall& c) {
        c.Sheet.SetCellAsDateTime(c.Col, c.Row,
                                  EncodeHostTime(c.Record.Byte(17), c.Record.Byte(16), c.Record.Byte(15)));
    });
}

// Record: 14 Value, an int32 in the 18-byte record and an int16 in any other size.
ORV2_API int32_t ORV2_CALL CellWriteInteger(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteInteger, record, sizeMinus1, [](CellCall& c) {
        int32_t value = c.Record.PassedSize() == 18 ? c.Record.Int32(14) : c.Record.Int16(14);
        c.Sheet.SetCellAsInteger(c.Col, c.Row, value);
    });
}

// Record: 14 Value (float64). A value that is no finite number has no place in a cell.
ORV2_API int32_t ORV2_CALL CellWriteDouble(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteDouble, record, sizeMinus1, [](CellCall& c) {
        double value = c.Record.Double(14);
        if (!std::isfinite(value)) throw Exception(Format("Value %g is not a finite number", value));
        c.Sheet.SetCellAsFloat(c.Col, c.Row, value);
    });
}

// Record: 14 Value; any byte other than 0 is TRUE, stored as the file format's 1.
ORV2_API int32_t ORV2_CALL CellWriteBoolean(void* record, int32_t sizeMinus1) noexcept {
    return CellWrite(ExportId::CellWriteBoolean, record, sizeMinus1, [](CellCall& c) {
        c.Sheet.SetCellAsBoolean(c.Col, c.Row, c.Record.Byte(14) != 0 ? 1 : 0);
    });
}

// Record: 14 TextLen (out), 18 Text[256] (out): at most 255 bytes and a NUL, in the
// host's code page, so that letters outside Latin-1 keep their code-page bytes.
ORV2_API int32_t ORV2_CALL CellReadString256(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadString256, record, sizeMinus1, [](CellCall& c) { TextOut<256>(c); });
}

// Record: 14 TextLen (out), 18 Text[32767] (out): at most 32766 bytes and a NUL.
ORV2_API int32_t ORV2_CALL CellReadString32k(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadString32k, record, sizeMinus1, [](CellCall& c) { TextOut<32767>(c); });
}

// Record: 14 TextLen (out), 18 Text[32767] (out): the formula without "=".
ORV2_API int32_t ORV2_CALL CellReadFormula32k(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadFormula32k, record, sizeMinus1, [](CellCall& c) {
        c.Record.TextOut(14, 18, 32767, c.Sheet.GetCellAsFormula(c.Col, c.Row));
    });
}

// Record: 14 Day, 15 Month, 16 Year, 18 spare, 19 Second, 20 Minute, 21 Hour (all out).
ORV2_API int32_t ORV2_CALL CellReadDateTime(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadDateTime, record, sizeMinus1, [](CellCall& c) {
        HostDateTime v = DecodeHostDateTime(c.Sheet.GetCellAsDateTime(c.Col, c.Row), c.Date1904());
        DateOut(c.Record, v);
        TimeOut(c.Record, 19, v);
    });
}

// Record: 14 Day, 15 Month, 16 Year (out).
ORV2_API int32_t ORV2_CALL CellReadDate(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadDate, record, sizeMinus1, [](CellCall& c) {
        DateOut(c.Record, DecodeHostDateTime(c.Sheet.GetCellAsDateTime(c.Col, c.Row), c.Date1904()));
    });
}

// Record: 14 spare, 15 Second, 16 Minute, 17 Hour (out).
ORV2_API int32_t ORV2_CALL CellReadTime(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadTime, record, sizeMinus1, [](CellCall& c) {
        TimeOut(c.Record, 15, DecodeHostDateTime(c.Sheet.GetCellAsDateTime(c.Col, c.Row), c.Date1904()));
    });
}

// Record: 14 Value (out), an int32; a 16-byte record gets the low 16 bits.
ORV2_API int32_t ORV2_CALL CellReadInteger(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadInteger, record, sizeMinus1,
                    [](CellCall& c) { c.Record.SetInt32(14, c.Sheet.GetCellAsInteger(c.Col, c.Row)); });
}

// Record: 14 Value (out, float64).
ORV2_API int32_t ORV2_CALL CellReadDouble(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadDouble, record, sizeMinus1,
                    [](CellCall& c) { c.Record.SetDouble(14, c.Sheet.GetCellAsFloat(c.Col, c.Row)); });
}

// Record: 14 Value (out): 1 TRUE, 0 FALSE.
ORV2_API int32_t ORV2_CALL CellReadBoolean(void* record, int32_t sizeMinus1) noexcept {
    return CellRead(ExportId::CellReadBoolean, record, sizeMinus1,
                    [](CellCall& c) { c.Record.SetByte(14, c.Sheet.GetCellAsBoolean(c.Col, c.Row) != 0 ? 1 : 0); });
}
