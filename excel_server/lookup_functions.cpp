#include "excel_server/lookup_functions.h"

#include <cmath>
#include <vector>

#include "engine/biff/cell_ref.h"
#include "engine/formula/calculation.h"
#include "engine/formula/decoder.h"
#include "engine/workbook/calc_book.h"
#include "platform/codepage.h"

namespace xls::excel {

namespace {

constexpr CellErrorIndex kValue = 3, kNA = 7;

// A value as an argument gives it: a reference its cell's value, an area #VALUE!.
TFormulaValue ValueOf(TWorkbookCalcBook& book, const TFormulaValue& a) {
    TFormulaValue v;
    if (a.Kind == fvkXRef) {
        TCalcCell cell;
        if (book.GetCell(a.Col2, a.Col, a.Row, cell)) v = cell.Value;
    } else if (a.Kind == fvkXArea) {
        FVSetError(v, kValue);
    } else {
        v = a;
    }
    return v;
}

// 0 with the number, or the error of the value.
CellErrorIndex NumberOf(const TFormulaValue& v, double& x) {
    switch (v.Kind) {
        case fvkNumber: x = v.Number; return 0;
        case fvkBoolean: x = v.Flag ? 1 : 0; return 0;
        case fvkEmpty: x = 0; return 0;
        case fvkString: return TextToNumber(v.String, x) ? 0 : kValue;
        case fvkError: return v.Flag ? v.Flag : kValue;
        default: return kValue;
    }
}

bool Given(const TFormulaValueArray& args, size_t i) { return args.size() > i && args[i].Kind != fvkEmpty; }

// ADDRESS(row, column, kind = 1, A1 style = TRUE, sheet): kind 1 absolute, 2 absolute
// row, 3 absolute column, 4 relative.
void Address(TWorkbookCalcBook& book, const TFormulaValueArray& args, TFormulaValue& r) {
    double row = 0, col = 0, kind = 1, a1 = 1;
    CellErrorIndex e = args.size() < 2 ? kValue : NumberOf(ValueOf(book, args[0]), row);
    if (!e) e = NumberOf(ValueOf(book, args[1]), col);
    if (!e && Given(args, 2)) e = NumberOf(ValueOf(book, args[2]), kind);
    if (!e && Given(args, 3)) e = NumberOf(ValueOf(book, args[3]), a1);
    if (e) return FVSetError(r, e);
    row = std::trunc(row);
    col = std::trunc(col);
    kind = std::trunc(kind);
    if (row < 1 || row > 65536 || col < 1 || col > 256 || kind < 1 || kind > 4) return FVSetError(r, kValue);
    const bool absRow = kind == 1 || kind == 2, absCol = kind == 1 || kind == 3;
    std::u16string text;
    if (a1 != 0) {
        text = ColRowToRefStr(int(col) - 1, int(row) - 1, absCol, absRow);
    } else {
        auto part = [](char16_t letter, double n, bool absolute) {
            std::u16string s(1, letter);
            const std::u16string digits = AsciiToWide(std::to_string(int(n)));
            return absolute ? s + digits : s + u"[" + digits + u"]";
        };
        text = part(u'R', row, absRow) + part(u'C', col, absCol);
    }
    if (Given(args, 4)) {
        TFormulaValue sheet = ValueOf(book, args[4]);
        if (sheet.Kind == fvkError) return FVSetError(r, sheet.Flag ? sheet.Flag : kValue);
        const std::u16string name = sheet.Kind == fvkNumber ? NumberText(sheet.Number) : FVGetString(sheet);
        text = QuoteSheetName(name) + u"!" + text;
    }
    FVSetString(r, text);
}

// Whether text matches pattern, both upper-cased: "*" stands for any run, "?" for any
// one character, "~" takes the next character as it is.
bool Matches(const std::u16string& pattern, const std::u16string& text) {
    size_t p = 0, t = 0, starP = std::u16string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            const bool escaped = pattern[p] == u'~' && p + 1 < pattern.size();
            const char16_t want = escaped ? pattern[p + 1] : pattern[p];
            if ((!escaped && want == u'?') || want == text[t]) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starP == std::u16string::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// MATCH(value, cells, kind = 1): the place (from 1) in a row or column of cells of the
// value (kind 0; a text may hold wildcards), of the last cell not above it (kind 1, cells
// ascending) or not below it (kind -1, cells descending); #N/A when there is none.
// Cells of another kind than the value's are stepped over.
void Match(TWorkbookCalcBook& book, const TFormulaValueArray& args, TFormulaValue& r) {
    if (args.size() < 2) return FVSetError(r, kValue);
    const TFormulaValue value = ValueOf(book, args[0]);
    if (value.Kind == fvkError) return FVSetError(r, value.Flag ? value.Flag : kValue);
    if (value.Kind == fvkEmpty) return FVSetError(r, kNA);
    double kind = 1;
    if (Given(args, 2)) {
        if (CellErrorIndex e = NumberOf(ValueOf(book, args[2]), kind)) return FVSetError(r, e);
    }
    const TFormulaValue& a = args[1];
    if (a.Kind == fvkError) return FVSetError(r, a.Flag ? a.Flag : kValue);
    if (a.Kind != fvkXRef && a.Kind != fvkXArea) return FVSetError(r, kNA);
    const int sheet = a.Kind == fvkXRef ? a.Col2 : a.Sheet;
    const int col2 = a.Kind == fvkXRef ? a.Col : a.Col2, row2 = a.Kind == fvkXRef ? a.Row : a.Row2;
    if (a.Col != col2 && a.Row != row2) return FVSetError(r, kNA);
    const bool across = a.Col != col2;
    std::vector<TCellRef> cells;
    book.CellsInArea(sheet, a.Col, a.Row, col2, row2, cells);
    const std::u16string pattern = value.Kind == fvkString ? WideUpper(value.String) : std::u16string();
    int found = -1;
    for (const TCellRef& at : cells) {
        TCalcCell cell;
        if (!book.GetCell(sheet, at.Col, at.Row, cell) || cell.Value.Kind != value.Kind) continue;
        const int place = across ? at.Col - a.Col : at.Row - a.Row;
        int order = 0;
        CompareValues(cell.Value, value, order);
        if (kind == 0) {
            const bool equal = value.Kind == fvkString ? Matches(pattern, WideUpper(cell.Value.String)) : order == 0;
            if (equal) {
                found = place;
                break;
            }
        } else if ((kind > 0 && order <= 0) || (kind < 0 && order >= 0)) {
            found = place;
        } else {
            break;
        }
    }
    if (found < 0) return FVSetError(r, kNA);
    FVSetFloat(r, found + 1);
}

}  // namespace

void ComputeFunction(TTabrix2& book, const std::string& name, const TFormulaValueArray& args,
                     TFormulaValue& result) {
    TWorkbookCalcBook cells(book);
    if (name == "ADDRESS") Address(cells, args, result);
    else if (name == "MATCH") Match(cells, args, result);
}

}  // namespace xls::excel
