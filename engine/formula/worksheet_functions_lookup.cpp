// Lookup and reference: searches of ranges and references made from others.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/biff/cell_ref.h"
#include "engine/formula/decoder.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/function_table.h"
#include "engine/formula/worksheet_function_args.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::wsf {

namespace {

// Whether a cell equals the value searched for exactly: kinds alike, numbers to 15
// digits, texts ignoring case (pattern: the value's upper-cased text, with wildcards).
bool SameValue(const TFormulaValue& cell, const TFormulaValue& value, const std::u16string& pattern, bool wild) {
    if (cell.Kind != value.Kind) return false;
    switch (cell.Kind) {
        case fvkNumber: return NumbersEqual(cell.Number, value.Number);
        case fvkString: return wild ? WildcardMatch(pattern, WideUpper(cell.String)) : WideUpper(cell.String) == pattern;
        case fvkBoolean: return (cell.Flag != 0) == (value.Flag != 0);
        default: return false;
    }
}

// The first cell of a row or column of cells equal to value; -1 when none.
int ExactSearch(TArgs& a, const TGrid& line, const TFormulaValue& value) {
    const std::u16string pattern = value.Kind == fvkString ? WideUpper(value.String) : std::u16string();
    const bool wild = value.Kind == fvkString && HasWildcards(value.String);
    if (line.Ref && !wild)
        if (const TExactIndex* index = a.Calc.LineIndex(line.Sheet, line.Col, line.Row, line.Col + line.Cols - 1,
                                                        line.Row + line.Rows - 1))
            return index->Find(value);
    int found = -1;
    a.VisitGrid(line, [&](const TFormulaValue& cell, int row, int col) {
        if (!SameValue(cell, value, pattern, wild)) return true;
        found = line.Rows > 1 ? row : col;
        return false;
    });
    return found;
}

// The binary search of n cells for the last one not above value (ascending cells), or
// not below it (descending); -1 when none. Cells of another kind than the value, blanks
// and errors among them, are stepped over. On unsorted cells Gnumeric lands where the
// application does and LibreOffice does not; of descending cells with equal values the
// search ends on the last, as of ascending ones (LibreOffice; Gnumeric takes the first
// it meets).
int ApproxSearch(TArgs& a, const TGrid& line, int n, const TFormulaValue& value, bool descending = false) {
    const bool down = line.Rows > 1;
    TFormulaValue cell;
    return ApproximateMatch(n, [&](int i, int& order) {
        a.At(line, down ? i : 0, down ? 0 : i, cell);
        if (cell.Kind != value.Kind || cell.Kind == fvkError) return false;
        CompareValues(cell, value, order);
        if (descending) order = -order;
        return true;
    });
}

// The value searched for: a blank cell is searched as 0 in an approximate search.
CellErrorIndex LookupValue(TArgs& a, TFormulaValue& value) {
    value = a.Value(0);
    if (value.Kind == fvkError) return value.Flag ? value.Flag : kValue;
    return 0;
}

// VLOOKUP and HLOOKUP(value, table, index, approximate = TRUE).
void TableLookup(TArgs& a, TFormulaValue& r, bool vertical) {
    TFormulaValue value;
    TGrid table;
    double index = 0;
    bool approximate = true;
    CellErrorIndex e = LookupValue(a, value);
    if (!e) e = a.Grid(1, table);
    if (!e) e = a.Int(2, 0, index);
    if (!e && a.Count() > 3) e = a.BoolOr(3, false, approximate);
    if (e) return FVSetError(r, e);
    if (!table.Ref && !table.Items) return FVSetError(r, kNA);
    const int width = vertical ? table.Cols : table.Rows;
    if (index < 1) return FVSetError(r, kValue);
    if (index > width) return FVSetError(r, kRef);
    TGrid line = table;
    if (vertical) line.Cols = 1;
    else line.Rows = 1;
    if (table.Items) {
        // The first column (row) of an array, as an array of its own.
        std::vector<TFormulaValue> first(size_t(vertical ? table.Rows : table.Cols));
        for (size_t i = 0; i < first.size(); ++i) a.At(table, vertical ? int(i) : 0, vertical ? 0 : int(i), first[i]);
        line.Items = std::make_shared<const std::vector<TFormulaValue>>(std::move(first));
    }
    int found = -1;
    if (value.Kind == fvkEmpty) {
        if (!approximate) return FVSetError(r, kNA);
        FVSetFloat(value, 0);
    }
    if (approximate) found = ApproxSearch(a, line, vertical ? table.Rows : table.Cols, value);
    else found = ExactSearch(a, line, value);
    if (found < 0) return FVSetError(r, kNA);
    const int k = int(index) - 1;
    a.At(table, vertical ? found : k, vertical ? k : found, r);
    if (r.Kind == fvkEmpty) FVSetFloat(r, 0);
}
void VLookup(TArgs& a, TFormulaValue& r) { TableLookup(a, r, true); }
void HLookup(TArgs& a, TFormulaValue& r) { TableLookup(a, r, false); }

// MATCH(value, cells, kind = 1): the place (from 1) of the value (kind 0), of the last
// cell not above it (kind 1, cells ascending) or not below it (kind -1, descending).
void Match(TArgs& a, TFormulaValue& r) {
    TFormulaValue value;
    TGrid line;
    double kind = 1;
    CellErrorIndex e = LookupValue(a, value);
    if (!e) e = a.Grid(1, line);
    if (!e) e = a.NumberOr(2, 1, kind);
    if (e) return FVSetError(r, e);
    if (value.Kind == fvkEmpty) return FVSetError(r, kNA);
    if ((!line.Ref && !line.Items) || (line.Rows > 1 && line.Cols > 1)) return FVSetError(r, kNA);
    const int n = line.Rows > 1 ? line.Rows : line.Cols;
    int found = -1;
    // A text with wildcards is searched as a pattern in every kind: the first cell it
    // matches; where none does, the approximate kinds search as for any text.
    const bool pattern = value.Kind == fvkString && HasWildcards(value.String);
    if (kind == 0 || pattern) found = ExactSearch(a, line, value);
    if (found < 0 && kind != 0) found = ApproxSearch(a, line, n, value, kind < 0);
    if (found < 0) return FVSetError(r, kNA);
    FVSetFloat(r, found + 1);
}

// INDEX(range, row, column): the reference of the cell (a row or column of 0: the whole
// column or row); of a single value the value.
void Index(TArgs& a, TFormulaValue& r) {
    TGrid g;
    double row = 0, col = 0;
    CellErrorIndex e = a.Grid(0, g);
    if (!e) e = a.Int(1, 0, row);
    if (!e) e = a.Int(2, 0, col);
    if (e) return FVSetError(r, e);
    // A place before the first is no number of a place; one past the last no cell.
    if (row < 0 || col < 0) return FVSetError(r, kValue);
    if (!g.Ref && !g.Items) {
        if (row > 1 || col > 1) return FVSetError(r, kRef);
        r = g.Single;
        return;
    }
    // One index of a single row or column counts along it; of an area of several rows and
    // columns it is no place, 0 too.
    if (!a.Given(2) && g.Rows == 1 && g.Cols > 1) col = row, row = 0;
    else if (a.Count() < 3 && g.Ref && g.Rows > 1 && g.Cols > 1) return FVSetError(r, kRef);
    if (row > g.Rows || col > g.Cols) return FVSetError(r, kRef);
    if (g.Items) {
        // An array: its value, or the array of its row or column.
        if (g.Rows == 1 && col == 0 && row <= 1) row = 1, col = 0;
        std::vector<TFormulaValue> part;
        for (int i = 0; i < g.Rows; ++i)
            for (int j = 0; j < g.Cols; ++j)
                if ((row == 0 || i == row - 1) && (col == 0 || j == col - 1)) part.push_back((*g.Items)[size_t(i * g.Cols + j)]);
        if (part.size() == 1) r = part[0];
        else FVSetArray(r, row ? 1 : g.Rows, col ? 1 : g.Cols, std::move(part));
        return;
    }
    const int r1 = row == 0 ? g.Row : g.Row + int(row) - 1, r2 = row == 0 ? g.Row + g.Rows - 1 : r1;
    const int c1 = col == 0 ? g.Col : g.Col + int(col) - 1, c2 = col == 0 ? g.Col + g.Cols - 1 : c1;
    if (r1 == r2 && c1 == c2) return FVSetXRef(r, uint16_t(c1), uint16_t(r1), uint16_t(g.Sheet));
    // A whole row or column taken as a value by a formula whose cell meets none of it is
    // #VALUE!, as any area is (Deref).
    FVSetXArea(r, uint16_t(c1), uint16_t(r1), uint16_t(c2), uint16_t(r2), uint16_t(g.Sheet));
}

// OFFSET(reference, rows, columns, height, width).
void Offset(TArgs& a, TFormulaValue& r) {
    TGrid g;
    double rows = 0, cols = 0, height = 0, width = 0;
    CellErrorIndex e = a.Grid(0, g);
    if (!e && !g.Ref) e = kValue;
    if (!e) e = a.Int(1, 0, rows);
    if (!e) e = a.Int(2, 0, cols);
    if (!e) e = a.Int(3, g.Rows, height);
    if (!e) e = a.Int(4, g.Cols, width);
    if (e) return FVSetError(r, e);
    if (height < 1 || width < 1) return FVSetError(r, kRef);
    const double r1 = g.Row + rows, c1 = g.Col + cols, r2 = r1 + height - 1, c2 = c1 + width - 1;
    if (r1 < 0 || c1 < 0 || r2 > 65535 || c2 > 255) return FVSetError(r, kRef);
    if (r1 == r2 && c1 == c2) return FVSetXRef(r, uint16_t(c1), uint16_t(r1), uint16_t(g.Sheet));
    FVSetXArea(r, uint16_t(c1), uint16_t(r1), uint16_t(c2), uint16_t(r2), uint16_t(g.Sheet));
}

// A reference text of whole rows ("5:7") or whole columns ("H:H", "Data!$A:$B") as the
// area it stands for ("A5:IV7", "H1:H65536"); any other text as it is.
std::u16string WholeLinesArea(const std::u16string& text) {
    const size_t bang = text.rfind(u'!');
    const size_t at = bang == std::u16string::npos ? 0 : bang + 1;
    const size_t colon = text.find(u':', at);
    if (colon == std::u16string::npos) return text;
    // 1 for a row number, 2 for a column's letters, 0 for anything else.
    auto kind = [](const std::u16string& part) {
        const size_t from = !part.empty() && part[0] == u'$' ? 1 : 0;
        if (from == part.size()) return 0;
        const bool digits = part.find_first_not_of(u"0123456789", from) == std::u16string::npos;
        const bool letters = part.size() - from <= 2 &&
                             std::all_of(part.begin() + std::ptrdiff_t(from), part.end(), [](char16_t c) {
                                 return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
                             });
        return digits ? 1 : letters ? 2 : 0;
    };
    const std::u16string first = text.substr(at, colon - at), last = text.substr(colon + 1);
    const int k = kind(first);
    if (k == 0 || k != kind(last)) return text;
    auto dollar = [](const std::u16string& part) { return part[0] == u'$' ? u"$" : u""; };
    if (k == 1) return text.substr(0, at) + dollar(first) + u"A" + first + u":" + dollar(last) + u"IV" + last;
    return text.substr(0, at) + first + dollar(first) + u"1:" + last + dollar(last) + u"65536";
}

// INDIRECT(text, A1 style = TRUE): the reference the text names (whole rows or columns
// too), read as a formula of the cell would read it; #REF! for anything else.
void Indirect(TArgs& a, TFormulaValue& r) {
    std::u16string text;
    bool a1 = true;
    CellErrorIndex e = a.Text(0, text);
    if (!e) e = a.BoolOr(1, true, a1);
    if (e) return FVSetError(r, e);
    if (!a1 || text.empty() || text[0] == u'=') return FVSetError(r, kRef);
    text = WholeLinesArea(text);
    uint8_t tokens[255];
    int length = 0;
    try {
        length = a.Calc.Handler.EncodeFormula(text, kClassRef, tokens, int(sizeof tokens));
    } catch (const Exception&) {
        return FVSetError(r, kRef);
    }
    TFormulaValue v;
    a.Calc.Evaluate(tokens, length, a.Base, v);
    switch (v.Kind) {
        case fvkRef: return FVSetXRef(r, v.Col, v.Row, uint16_t(a.Base.Sheet));
        case fvkArea: return FVSetXArea(r, v.Col, v.Row, v.Col2, v.Row2, uint16_t(a.Base.Sheet));
        case fvkXRef: case fvkXArea: r = v; return;
        default: return FVSetError(r, kRef);
    }
}

// CHOOSE(index, value 1, ...): the value (a reference stays one) at the index.
void Choose(TArgs& a, TFormulaValue& r) {
    double i = 0;
    if (CellErrorIndex e = a.Int(0, 0, i)) return FVSetError(r, e);
    if (i < 1 || i >= double(a.Count())) return FVSetError(r, kValue);
    r = a.Raw(size_t(i));
    if (r.Kind == fvkEmpty) FVSetFloat(r, 0);
}

// TRANSPOSE(array): its rows become columns.
void Transpose(TArgs& a, TFormulaValue& r) {
    TFormulaValue m;
    a.Calc.ToArray(a.Raw(0), a.Base, m);
    if (m.Kind != fvkArray) {
        r = m;
        if (r.Kind == fvkEmpty) FVSetFloat(r, 0);
        return;
    }
    int rows = 1, cols = 1;
    ArraySize(m, rows, cols);
    std::vector<TFormulaValue> items(size_t(rows) * size_t(cols));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) items[size_t(j) * size_t(rows) + size_t(i)] = ArrayItem(m, i, j);
    FVSetArray(r, cols, rows, std::move(items));
}

void RowsColumns(TArgs& a, TFormulaValue& r, bool rows) {
    TGrid g;
    if (CellErrorIndex e = a.Grid(0, g)) return FVSetError(r, e);
    FVSetFloat(r, rows ? g.Rows : g.Cols);
}
void Rows(TArgs& a, TFormulaValue& r) { RowsColumns(a, r, true); }
void Columns(TArgs& a, TFormulaValue& r) { RowsColumns(a, r, false); }

void Areas(TArgs& a, TFormulaValue& r) {
    const TFormulaValue& v = a.Raw(0);
    if (v.Kind == fvkError) return FVSetError(r, v.Flag);
    if (v.Kind == fvkUnion && v.Items) return FVSetFloat(r, double(v.Items->size()));
    if (!a.IsRef(0)) return FVSetError(r, kValue);
    FVSetFloat(r, 1);
}

// ADDRESS(row, column, kind = 1, A1 style = TRUE, sheet): kind 1 absolute, 2 absolute
// row, 3 absolute column, 4 relative.
void Address(TArgs& a, TFormulaValue& r) {
    double row = 0, col = 0, kind = 1;
    bool a1 = true;
    CellErrorIndex e = a.Int(0, 0, row);
    if (!e) e = a.Int(1, 0, col);
    if (!e) e = a.Int(2, 1, kind);
    if (!e) e = a.BoolOr(3, true, a1);
    if (e) return FVSetError(r, e);
    if (row < 1 || row > 65536 || col < 1 || col > 256 || kind < 1 || kind > 4) return FVSetError(r, kValue);
    const bool absRow = kind == 1 || kind == 2, absCol = kind == 1 || kind == 3;
    std::u16string text;
    if (a1) {
        text = ColRowToRefStr(int(col) - 1, int(row) - 1, absCol, absRow);
    } else {
        auto part = [](char16_t letter, double n, bool absolute) {
            const std::u16string digits = AsciiToWide(std::to_string(int(n)));
            return absolute ? letter + digits : letter + (u"[" + digits + u"]");
        };
        text = part(u'R', row, absRow) + part(u'C', col, absCol);
    }
    if (a.Given(4)) {
        std::u16string sheet;
        if (CellErrorIndex e2 = a.Text(4, sheet)) return FVSetError(r, e2);
        text = QuoteSheetName(sheet) + u"!" + text;
    }
    FVSetString(r, text);
}

}  // namespace

void AddLookupFunctions(TFunctionTable& t) {
    t["VLOOKUP"] = VLookup;
    t["HLOOKUP"] = HLookup;
    t["MATCH"] = Match;
    t["INDEX"] = Index;
    t["OFFSET"] = Offset;
    t["INDIRECT"] = Indirect;
    t["CHOOSE"] = Choose;
    t["TRANSPOSE"] = Transpose;
    t["ROWS"] = Rows;
    t["COLUMNS"] = Columns;
    t["AREAS"] = Areas;
    t["ADDRESS"] = Address;
}

}  // namespace xls::wsf
