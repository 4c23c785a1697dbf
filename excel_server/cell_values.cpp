#include "excel_server/cell_values.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/biff/xls_utils.h"
#include "engine/model/cells.h"
#include "engine/model/formula_value.h"
#include "platform/automation/bstr.h"
#include "platform/automation/dispatch_object.h"
#include "platform/automation/variant_text.h"
#include "platform/codepage.h"
#include "platform/date_serials.h"
#include "platform/exception.h"
#include "excel_server/formula_text.h"

namespace xls::excel {
namespace {

constexpr SCODE kErrorValueBase = static_cast<SCODE>(0x800A07D0);  // the application's error 2000

bool IsFormulaCell(uint8_t kind) { return kind >= ckNumberFormula && kind <= ckArrayFormula; }

// Whether a number format shows dates or times: the built-in date formats, or a format
// with a day, month, year, hour or second code outside quotes, brackets and escapes.
bool IsDateFormat(int id, const std::u16string& text) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (WideSameText(text, u"General")) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'"') {
            size_t end = text.find(u'"', i + 1);
            if (end == std::u16string::npos) return false;
            i = end;
        } else if (c == u'[') {
            size_t end = text.find(u']', i + 1);
            if (end == std::u16string::npos) return false;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (std::u16string_view(u"dDmMyYhHsS").find(c) != std::u16string_view::npos) {
            return true;
        }
    }
    return false;
}

// A number of a cell with a date format is a date (platform/date_serials.h counts the
// days), but for 1900-02-29 of the 1900 system, which no date stands for: it stays a number.
Variant NumberValue(TSheet& sheet, int col, int row, double value, bool date1904) {
    const TCellView cell = sheet.CellView(col, row);
    if (cell && !IsLeapDaySerial(value, date1904) &&
        IsDateFormat(cell.Format()->GetNumberFormatId(), cell.Format()->GetNumberFormat()))
        return Variant::Date(AutomationDateOfSerial(value, date1904));
    return Variant::R8(value);
}

// A number typed in the fixed English way: sign, digits, point, exponent.
bool ReadTypedNumber(const std::u16string& text, double* value) {
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        ascii += static_cast<char>(c);
    }
    size_t start = !ascii.empty() && (ascii[0] == '+' || ascii[0] == '-') ? 1 : 0;
    if (start == ascii.size() || !(std::isdigit(static_cast<unsigned char>(ascii[start])) || ascii[start] == '.'))
        return false;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    double parsed = 0;
    auto result = std::from_chars(first, last, parsed);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
    *value = ascii[0] == '-' ? -parsed : parsed;
    return true;
}

// The BIFF code of an error value a host puts: one of the seven errors a cell may hold.
uint8_t ErrorCodeOfValue(SCODE value) {
    long code = static_cast<long>(value) - static_cast<long>(kErrorValueBase);
    CellErrorIndex index = code >= 0 && code <= 0xFF ? ErrorCodeToIndex(static_cast<uint8_t>(code)) : 0;
    if (index == 0) throw DispatchError{DISP_E_TYPEMISMATCH};
    return static_cast<uint8_t>(code);
}

}  // namespace

SCODE ErrorValueOfCode(uint8_t code) { return kErrorValueBase + code; }

Variant CellValue(TBookCalculation& calculation, TSheet& sheet, int col, int row, bool date1904) {
    const TCellView cell = sheet.CellView(col, row);
    if (!cell || cell.Kind() == ckBlank) return Variant();
    TFormulaValue value;
    if (IsFormulaCell(cell.Kind())) {
        calculation.CellValue(sheet.Index(), col, row, value);
    } else {
        sheet.GetCellValue(col, row, value);
    }
    switch (value.Kind) {
        case fvkNumber: return NumberValue(sheet, col, row, value.Number, date1904);
        case fvkString: return Variant::Text(value.String);
        case fvkBoolean: return Variant::Bool(value.Flag != 0);
        // An error of no index is the cell's own, of a code a damaged file gave: as read.
        case fvkError:
            return Variant::Error(ErrorValueOfCode(value.Flag ? ErrorIndexToCode(value.Flag) : sheet.ErrorCodeAt(col, row)));
        case fvkEmpty: return Variant::R8(0);  // a formula that refers to an empty cell
        default: return Variant::Error(ErrorValueOfCode(ErrorIndexToCode(3)));  // #VALUE!
    }
}

std::u16string CellFormula(TSheet& sheet, int col, int row) {
    const TCellView cell = sheet.CellView(col, row);
    if (!cell || cell.Kind() == ckBlank) return u"";
    if (IsFormulaCell(cell.Kind())) return u"=" + sheet.GetCellFormulaText(col, row);
    TFormulaValue value;
    sheet.GetCellValue(col, row, value);
    switch (value.Kind) {
        case fvkNumber: return VariantDoubleText(value.Number, LocaleSettings());
        case fvkString: return value.String;
        case fvkBoolean: return value.Flag ? u"TRUE" : u"FALSE";
        case fvkError: return ErrorCodeToText(sheet.ErrorCodeAt(col, row));
        default: return u"";
    }
}

void PutCellText(TSheet& sheet, int col, int row, const std::u16string& text) {
    double number = 0;
    if (text.empty()) {
        sheet.DeleteCell(col, row);
    } else if (text[0] == u'=' && text.size() > 1) {
        sheet.SetCellAsFormula(col, row, JoinSheetAreas(text.substr(1)));
    } else if (text[0] == u'\'') {
        sheet.SetCellAsString(col, row, text.substr(1));
    } else if (WideSameText(text, u"TRUE") || WideSameText(text, u"FALSE")) {
        sheet.SetCellAsBoolean(col, row, WideSameText(text, u"TRUE") ? 1 : 0);
    } else if (ReadTypedNumber(text, &number)) {
        sheet.SetCellAsFloat(col, row, number);
    } else {
        sheet.SetCellAsString(col, row, text);
    }
}

void PutCellValue(TSheet& sheet, int col, int row, const VARIANT& value, bool date1904) {
    switch (value.vt) {
        case VT_EMPTY: sheet.DeleteCell(col, row); return;
        case VT_BSTR: PutCellText(sheet, col, row, BstrText(value.bstrVal)); return;
        case VT_I2: sheet.SetCellAsFloat(col, row, value.iVal); return;
        case VT_I4: sheet.SetCellAsFloat(col, row, value.lVal); return;
        case VT_R8:
            if (!std::isfinite(value.dblVal)) throw DispatchError{DISP_E_OVERFLOW};
            sheet.SetCellAsFloat(col, row, value.dblVal);
            return;
        case VT_DATE:
            if (!std::isfinite(value.date)) throw DispatchError{DISP_E_OVERFLOW};
            sheet.SetCellAsDateTime(col, row, SerialOfAutomationDate(value.date, date1904));
            return;
        case VT_BOOL: sheet.SetCellAsBoolean(col, row, value.boolVal ? 1 : 0); return;
        case VT_ERROR: {
            const uint8_t code = ErrorCodeOfValue(value.scode);
            sheet.CheckWrittenCell(col, row);
            const TCellView cell = sheet.CellView(col, row);
            sheet.SetErrorCell(col, row, code, cell ? cell.FormatIndex() : sheet.DefaultFormatOf(col, row));
            return;
        }
        default: throw DispatchError{DISP_E_TYPEMISMATCH};
    }
}

}  // namespace xls::excel
