// The worksheet functions the calculator computes itself, as spreadsheets compute them,
// and the call of every other function through the book.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/formula/calculation.h"
#include "engine/formula/function_table.h"
#include "engine/formula/var_stack.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/locale_settings.h"

namespace xls {

namespace {

class TFunctionCall {
public:
    TFunctionCall(TCalculation& calc, const TCalcBase& base, int id, TFormulaValueArray& args)
        : c_(calc), base_(base), id_(id), args_(args) {}

    bool BuiltIn() const;
    // False when the function is not built in.
    bool Compute(TFormulaValue& r);

private:
    using TVisit = std::function<bool(const TFormulaValue& value, bool fromRef)>;
    std::string Name() const { return WideToUtf8(ExcelFunctions[size_t(id_)].Name); }
    // Visits the values of the arguments from the first one: a reference its cell, an area
    // the cells of it that are there, row by row, read in place; any other value itself.
    // Stops when visit returns false.
    void ForEachValue(size_t first, const TVisit& visit);
    // The numbers of SUM and its kind to visit, from the argument first on; the first
    // error is the result.
    CellErrorIndex Numbers(size_t first, const std::function<void(double)>& visit);
    void OneNumber(TFormulaValue& r);
    void Aggregate(TFormulaValue& r);
    void Count(TFormulaValue& r);
    void AndOr(TFormulaValue& r);
    void Npv(TFormulaValue& r);
    void RowColumn(TFormulaValue& r);
    void Round(TFormulaValue& r);
    void Mod(TFormulaValue& r);
    void FixedDollar(TFormulaValue& r);
    void Find(TFormulaValue& r);
    void Concatenate(TFormulaValue& r);
    void Lookup(TFormulaValue& r);

    TCalculation& c_;
    TCalcBase base_;
    int id_;
    TFormulaValueArray& args_;
};

void TFunctionCall::ForEachValue(size_t first, const TVisit& visit) {
    for (size_t i = first; i < args_.size(); ++i) {
        const TFormulaValue& a = args_[i];
        bool go = true;
        if (!c_.VisitCells(a, base_, [&](const TFormulaValue& v, int, int) { return go = visit(v, true); }))
            go = visit(a, false);
        if (!go) return;
    }
}

// From cells only numbers; given directly also booleans, texts that read as numbers and
// missing arguments (0).
CellErrorIndex TFunctionCall::Numbers(size_t first, const std::function<void(double)>& visit) {
    CellErrorIndex error = FirstValueError(args_, first, args_.size());
    if (error) return error;
    ForEachValue(first, [&](const TFormulaValue& v, bool fromRef) {
        if (v.Kind == fvkError) {
            error = v.Flag ? v.Flag : 3;
            return false;
        }
        if (v.Kind == fvkNumber) {
            visit(v.Number);
        } else if (!fromRef) {
            double x = 0;
            if ((error = c_.ToNumber(v, base_, x))) return false;
            visit(x);
        }
        return true;
    });
    return error;
}

bool TFunctionCall::BuiltIn() const {
    return id_ <= 39 ? !(id_ == 20 || (id_ >= 29 && id_ <= 33)) : id_ == 124 || id_ == 128 || id_ == 204 || id_ == 336;
}

bool TFunctionCall::Compute(TFormulaValue& r) {
    switch (id_) {
        case 0: Count(r); return true;
        case 1: {  // IF
            bool b = false;
            if (CellErrorIndex e = c_.ToBool(args_[0], base_, b)) {
                FVSetError(r, e);
            } else if (b || args_.size() > 2) {
                r = args_[b ? 1 : 2];
                if (r.Kind == fvkEmpty) FVSetFloat(r, 0);  // a missing argument
            } else {
                FVSetBoolean(r, 0);
            }
            return true;
        }
        case 2: case 3: case 128: {  // ISNA, ISERROR, ISNUMBER
            TFormulaValue v;
            c_.Deref(args_[0], base_, v);
            const bool is = id_ == 128 ? v.Kind == fvkNumber : id_ == 3 ? v.Kind == fvkError
                                       : v.Kind == fvkError && v.Flag == 7;
            FVSetBoolean(r, is ? 1 : 0);
            return true;
        }
        case 4: case 5: case 6: case 7: case 12: Aggregate(r); return true;
        case 8: case 9: RowColumn(r); return true;
        case 10: FVSetError(r, 7); return true;
        case 11: Npv(r); return true;
        case 13: case 14: case 204: FixedDollar(r); return true;  // 204 USDOLLAR is DOLLAR
        case 15: case 16: case 17: case 18: case 21: case 22: case 23: case 24: case 25: case 26:
            OneNumber(r);
            return true;
        case 19: FVSetFloat(r, 3.141592653589793); return true;
        case 27: Round(r); return true;
        case 28: Lookup(r); return true;
        case 34: case 35: FVSetBoolean(r, id_ == 34 ? 1 : 0); return true;
        case 36: case 37: AndOr(r); return true;
        case 38: {  // NOT
            bool b = false;
            if (CellErrorIndex e = c_.ToBool(args_[0], base_, b)) FVSetError(r, e);
            else FVSetBoolean(r, b ? 0 : 1);
            return true;
        }
        case 39: Mod(r); return true;
        case 124: Find(r); return true;
        case 336: Concatenate(r); return true;
        default: return false;
    }
}

void TFunctionCall::OneNumber(TFormulaValue& r) {
    double x = 0;
    if (CellErrorIndex e = c_.ToNumber(args_[0], base_, x)) return FVSetError(r, e);
    switch (id_) {
        case 15: return SetNumber(r, std::sin(x));
        case 16: return SetNumber(r, std::cos(x));
        case 17: return SetNumber(r, std::tan(x));
        case 18: return SetNumber(r, std::atan(x));
        case 21: return SetNumber(r, std::exp(x));
        case 22: case 23:
            if (x <= 0) return FVSetError(r, 6);
            return SetNumber(r, id_ == 22 ? std::log(x) : std::log10(x));
        case 24: return SetNumber(r, std::fabs(x));
        case 25: return SetNumber(r, std::floor(x));
        default: return SetNumber(r, x > 0 ? 1 : x < 0 ? -1 : 0);
    }
}

// SUM, AVERAGE, MIN, MAX and STDEV, in one pass over the values.
void TFunctionCall::Aggregate(TFormulaValue& r) {
    // SUM of one area, with the sums of the areas before it kept (a running total).
    if (id_ == 4 && args_.size() == 1 && c_.AreaSum(args_[0], base_, r)) return;
    double sum = 0, low = 0, high = 0, mean = 0, squares = 0;
    size_t n = 0;
    const CellErrorIndex e = Numbers(0, [&](double x) {
        sum += x;
        low = n == 0 ? x : std::min(low, x);
        high = n == 0 ? x : std::max(high, x);
        // The running mean and sum of squared deviations (Welford).
        ++n;
        const double d = x - mean;
        mean += d / double(n);
        squares += d * (x - mean);
    });
    if (e) return FVSetError(r, e);
    switch (id_) {
        case 4: return SetNumber(r, sum);
        case 5:
            if (n == 0) return FVSetError(r, 2);
            return SetNumber(r, sum / double(n));
        case 6: case 7:
            return SetNumber(r, n == 0 ? 0 : id_ == 6 ? low : high);
        default:  // STDEV: the sample deviation
            if (n < 2) return FVSetError(r, 2);
            return SetNumber(r, std::sqrt(squares / double(n - 1)));
    }
}

// Numbers in cells; given directly also booleans and texts that read as numbers.
void TFunctionCall::Count(TFormulaValue& r) {
    int n = 0;
    ForEachValue(0, [&](const TFormulaValue& v, bool fromRef) {
        double x;
        if (v.Kind == fvkNumber) ++n;
        else if (!fromRef && v.Kind == fvkBoolean) ++n;
        else if (!fromRef && v.Kind == fvkString && c_.TextNumber(v.String, x)) ++n;
        return true;
    });
    FVSetFloat(r, n);
}

// From cells only numbers and booleans count; texts given directly are read, but do not
// count as values: with no number or boolean left beside them the result is #VALUE!
// (AND(E5,E6,"1") with texts in E5 and E6, where AND("1",1) is TRUE).
void TFunctionCall::AndOr(TFormulaValue& r) {
    bool any = false, result = id_ == 36;
    CellErrorIndex error = 0;
    ForEachValue(0, [&](const TFormulaValue& v, bool fromRef) {
        bool b = false;
        if (v.Kind == fvkError) {
            error = v.Flag ? v.Flag : 3;
            return false;
        }
        if (fromRef && v.Kind != fvkNumber && v.Kind != fvkBoolean) return true;
        // A text given directly reads as TRUE or FALSE, or as a number: AND("1",1) is TRUE
        // in the application and in Gnumeric (LibreOffice #VALUE!).
        double x = 0;
        if (v.Kind == fvkString && c_.TextNumber(v.String, x)) b = x != 0;
        else if ((error = c_.ToBool(v, base_, b))) return false;
        if (v.Kind != fvkString) any = true;
        if (id_ == 36) result = result && b;
        else result = result || b;
        return true;
    });
    if (error) return FVSetError(r, error);
    if (!any) return FVSetError(r, 3);
    FVSetBoolean(r, result ? 1 : 0);
}

void TFunctionCall::Npv(TFormulaValue& r) {
    double rate = 0;
    if (CellErrorIndex e = c_.ToNumber(args_[0], base_, rate)) return FVSetError(r, e);
    if (rate == -1) return FVSetError(r, 2);
    double sum = 0, factor = 1;
    const CellErrorIndex e = Numbers(1, [&](double x) {
        factor *= 1 + rate;
        sum += x / factor;
    });
    if (e) return FVSetError(r, e);
    SetNumber(r, sum);
}

void TFunctionCall::RowColumn(TFormulaValue& r) {
    const bool row = id_ == 8;
    if (args_.empty() || args_[0].Kind == fvkEmpty) {
        const int at = row ? base_.Row : base_.Col;
        if (at < 0) return FVSetError(r, 3);
        return FVSetFloat(r, at + 1);
    }
    const TFormulaValue& a = args_[0];
    if (a.Kind != fvkRef && a.Kind != fvkArea && a.Kind != fvkXRef && a.Kind != fvkXArea) {
        if (a.Kind == fvkError) return FVSetError(r, a.Flag ? a.Flag : 3);
        throw Exception("Argument must be a reference");
    }
    // An area of several rows (columns) gives the array of their numbers, down (across).
    const bool area = a.Kind == fvkArea || a.Kind == fvkXArea;
    const int first = row ? a.Row : a.Col, last = area ? (row ? a.Row2 : a.Col2) : first;
    if (last == first) return FVSetFloat(r, first + 1);
    std::vector<TFormulaValue> items(size_t(last - first + 1));
    for (size_t i = 0; i < items.size(); ++i) FVSetFloat(items[i], double(first + 1) + double(i));
    const int n = int(items.size());
    FVSetArray(r, row ? n : 1, row ? 1 : n, std::move(items));
}

void TFunctionCall::Round(TFormulaValue& r) {
    double x = 0, d = 0;
    CellErrorIndex e = c_.ToNumber(args_[0], base_, x);
    if (!e) e = c_.ToNumber(args_[1], base_, d);
    if (e) return FVSetError(r, e);
    d = std::trunc(d);
    SetNumber(r, RoundDecimal(x, int(std::max(-400.0, std::min(400.0, d)))));
}

// The remainder with the sign of the divisor.
void TFunctionCall::Mod(TFormulaValue& r) {
    double x = 0, y = 0;
    CellErrorIndex e = c_.ToNumber(args_[0], base_, x);
    if (!e) e = c_.ToNumber(args_[1], base_, y);
    if (e) return FVSetError(r, e);
    if (y == 0) return FVSetError(r, 2);
    double m = std::fmod(x, y);
    if (m != 0 && ((m < 0) != (y < 0))) m += y;
    SetNumber(r, m);
}

// FIXED(number, decimals = 2, no commas = FALSE) and DOLLAR(number, decimals = 2):
// rounded half away from zero; DOLLAR shows a negative amount in parentheses.
void TFunctionCall::FixedDollar(TFormulaValue& r) {
    const bool dollar = id_ == 13 || id_ == 204;
    double x = 0, d = 2;
    bool plain = false;
    CellErrorIndex e = c_.ToNumber(args_[0], base_, x);
    if (!e && args_.size() > 1 && args_[1].Kind != fvkEmpty) e = c_.ToNumber(args_[1], base_, d);
    if (!e && !dollar && args_.size() > 2) e = c_.ToBool(args_[2], base_, plain);
    if (e) return FVSetError(r, e);
    d = std::trunc(d);
    if (d > 127) return FVSetError(r, 3);
    const int decimals = int(std::max(-400.0, d));
    const double v = RoundDecimal(x, decimals);
    if (std::fabs(v) >= 1e300) return FVSetError(r, 3);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), std::fabs(v));
    std::string digits(buf);
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::u16string text;
    const LocaleSettings& locale = Locale();
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && !plain) text += locale.ThousandSeparator;
        text += char16_t(whole[i]);
    }
    if (point != std::string::npos) text += locale.DecimalSeparator + AsciiToWide(digits.substr(point + 1));
    if (dollar) text = v < 0 ? u"(" + locale.CurrencyString + text + u")" : locale.CurrencyString + text;
    else if (v < 0) text = u"-" + text;
    FVSetString(r, text);
}

// FIND(text, within, start = 1): the position of the text, case counting; #VALUE! when
// it is not there.
void TFunctionCall::Find(TFormulaValue& r) {
    std::u16string what, within;
    double start = 1;
    CellErrorIndex e = c_.ToText(args_[0], base_, what);
    if (!e) e = c_.ToText(args_[1], base_, within);
    if (!e && args_.size() > 2) e = c_.ToNumber(args_[2], base_, start);
    if (e) return FVSetError(r, e);
    start = std::trunc(start);
    if (start < 1 || start > double(within.size()) + 1) return FVSetError(r, 3);
    const size_t at = within.find(what, size_t(start) - 1);
    if (at == std::u16string::npos) return FVSetError(r, 3);
    FVSetFloat(r, double(at + 1));
}

void TFunctionCall::Concatenate(TFormulaValue& r) {
    std::u16string text;
    for (const TFormulaValue& a : args_) {
        std::u16string part;
        if (CellErrorIndex e = c_.ToText(a, base_, part)) return FVSetError(r, e);
        text += part;
    }
    FVSetString(r, text);
}

// A row or column of cells, or of an array's values.
struct TVector {
    int Sheet = 0;
    int Col = 0, Row = 0;  // the first cell (of an array: its place in it)
    int Length = 1;
    bool Across = false;   // along a row
    const TFormulaValue* Array = nullptr;
    void At(TCalculation& calc, int i, TFormulaValue& v) const {
        const int col = Across ? Col + i : Col, row = Across ? Row : Row + i;
        if (Array) v = (*Array->Items)[size_t(row) * size_t(FVArrayCols(*Array)) + size_t(col)];
        else calc.CellValue(Sheet, col, row, v);
    }
};

// LOOKUP(value, vector, result vector): the last cell of the vector not above the value,
// among the cells of its kind (searched by halves); the result is that cell, or the
// result vector's cell at the same place. A lookup area of more columns than rows is
// searched along its first row and gives its last row's cell (more rows: its first
// column and last column). Arrays are searched as areas are.
void TFunctionCall::Lookup(TFormulaValue& r) {
    auto vectorOf = [&](const TFormulaValue& a, bool oneDimension, TVector& v, TVector* last) {
        if (a.Kind == fvkError) return false;
        int sheet = base_.Sheet, c1 = a.Col, r1 = a.Row, c2 = a.Col, r2 = a.Row;
        switch (a.Kind) {
            case fvkXRef: sheet = a.Col2; break;
            case fvkRef: break;
            case fvkXArea: sheet = a.Sheet; c2 = a.Col2; r2 = a.Row2; break;
            case fvkArea: c2 = a.Col2; r2 = a.Row2; break;
            case fvkArray:
                if (!a.Items || a.Items->empty() || a.Items->size() != size_t(FVArrayRows(a)) * size_t(FVArrayCols(a)))
                    return false;
                v.Array = &a;
                c1 = r1 = 0, c2 = FVArrayCols(a) - 1, r2 = FVArrayRows(a) - 1;
                break;
            default: throw Exception(Format("Wrong type of argument to function %s", Name().c_str()));
        }
        if (oneDimension && c1 != c2 && r1 != r2)
            throw Exception(Format("Wrong type of argument to function %s", Name().c_str()));
        v.Sheet = sheet;
        v.Col = c1;
        v.Row = r1;
        v.Across = c2 - c1 > r2 - r1;
        v.Length = v.Across ? c2 - c1 + 1 : r2 - r1 + 1;
        if (last) {
            *last = v;
            if (v.Across) last->Row = r2;
            else last->Col = c2;
        }
        return true;
    };
    TFormulaValue value;
    c_.Deref(args_[0], base_, value);
    if (value.Kind == fvkError) return FVSetError(r, value.Flag ? value.Flag : 3);
    if (value.Kind == fvkEmpty) FVSetFloat(value, 0);
    TVector look, result;
    if (!vectorOf(args_[1], false, look, &result)) return FVSetError(r, args_[1].Flag ? args_[1].Flag : 3);
    if (args_.size() > 2 && !vectorOf(args_[2], true, result, nullptr))
        return FVSetError(r, args_[2].Flag ? args_[2].Flag : 3);
    TFormulaValue cell;
    const int found = ApproximateMatch(look.Length, [&](int i, int& order) {
        look.At(c_, i, cell);
        if (cell.Kind != value.Kind || cell.Kind == fvkError) return false;
        CompareValues(cell, value, order);
        return true;
    });
    if (found < 0 || found >= result.Length) return FVSetError(r, 7);
    result.At(c_, found, r);
    if (r.Kind == fvkEmpty) FVSetFloat(r, 0);
}

}  // namespace

namespace {

// The function's value for the arguments as they stand.
void Call(TCalculation& calc, const TCalcBase& base, int id, TFormulaValueArray& args, TFormulaValue& result) {
    const int count = int(args.size());
    FVSetError(result, 0);  // no result yet
    std::u16string name;
    if (id == kAddInFunctionId) {
        // A function of an add-in or a macro: the first argument names it.
        if (args.empty()) throw Exception("Unknown function ");
        if (args[0].Kind == fvkError) {
            result = args[0];
            return;
        }
        TFormulaValue first;
        calc.Deref(args[0], base, first);
        if (first.Kind == fvkString) name = first.String;
        args.erase(args.begin());
    } else {
        const TExcelFunctions& f = ExcelFunctions[size_t(id)];
        TFunctionCall call(calc, base, id, args);
        if (call.BuiltIn()) {
            if (count < f.MinArgs || count > FunctionMaxArgs(f))
                throw Exception(Format("Wrong number of arguments (%d) to function %s", count,
                                       WideToUtf8(f.Name).c_str()));
            call.Compute(result);
            return;
        }
        name = std::u16string(f.Name);
    }
    // References go to the handler as 3-D references of the formula's sheet.
    for (TFormulaValue& a : args) {
        if (a.Kind == fvkRef) FVSetXRef(a, a.Col, a.Row, uint16_t(base.Sheet));
        else if (a.Kind == fvkArea) FVSetXArea(a, a.Col, a.Row, a.Col2, a.Row2, uint16_t(base.Sheet));
    }
    TFunctionContext context{calc, base};
    if (!calc.Book.CallFunction(name, args, result, context) || (result.Kind == fvkError && result.Flag == 0))
        throw Exception("Unknown function " + WideToUtf8(name));
}

}  // namespace

void CallFunction(TCalculation& calc, TVarStack& stack, int id, int count, bool valueClass) {
    TFormulaValueArray args(size_t(std::max(count, 0)));
    for (int i = count - 1; i >= 0; --i) stack.Pop(args[size_t(i)]);
    const TCalcBase& base = stack.Base();
    // An array given where a single value is taken: the function is called for each of
    // its elements (of several such arguments, element by element), and the results make
    // an array as large as the largest. A result that is itself an array or area (IF
    // choosing one) gives its element at the same place. So the application computes an
    // array constant in an ordinary formula (SUM(ABS({-1,-2})) is 3), where Gnumeric takes
    // only its first element; in array formulas the two agree.
    std::vector<size_t> lifted;
    // TYPE tells an array (64) from the values in it.
    if (id != kAddInFunctionId && ExcelFunctions[size_t(id)].Name != u"TYPE")
        for (size_t k = 0; k < args.size(); ++k) {
            const uint8_t cls = FunctionArgClass(ExcelFunctions[size_t(id)], int(k));
            if ((cls == kClassValue || cls == 0) && calc.Liftable(args[k])) lifted.push_back(k);
        }
    // IF of the value class in an ordinary formula takes one value where its condition is
    // an array that a function or an operator computed: the array's first element
    // (AVERAGE(ABS(IF((FREQUENCY(J1:J7,J1:J7)-1)>0,1))) averages one value). Other calls
    // take such an array element by element (COUNT(ABS(FREQUENCY(J1:J7,J1:J7))) is 8).
    // Array constants, and the arrays computed from them alone, stay arrays
    // (SUM(IF({TRUE,FALSE,TRUE},{1,2,3},0)) is 4), as every array does for IF of the array
    // class (the application writes one where an argument takes an array), in array
    // formulas and in the definitions of names.
    if (id == 1 && valueClass && !calc.ArrayMode() && !calc.InName())
        std::erase_if(lifted, [&](size_t k) {
            if (args[k].Kind != fvkArray || args[k].Flag) return false;
            TFormulaValue first;
            calc.Deref(args[k], base, first);
            args[k] = std::move(first);
            return true;
        });
    // Of an ordinary formula, as the application computes it: IF with one condition
    // gives the value it chooses as it is (COLUMNS(IF(TRUE,C1:D1,{5,6,7,8})) is 2, as
    // Gnumeric and LibreOffice have it), and VLOOKUP and HLOOKUP look up one value, an
    // array's first (MODE of VLOOKUP({"a","b","b"},...) is #N/A, as Gnumeric has it;
    // LibreOffice looks up each).
    if (!calc.ArrayMode() && !lifted.empty() && ((id == 1 && lifted[0] != 0) || id == 101 || id == 102)) {
        if (id == 1) lifted.clear();
        else if (lifted[0] == 0) lifted.erase(lifted.begin());
    }
    TFormulaValue result;
    if (lifted.empty()) {
        Call(calc, base, id, args, result);
        return stack.PushValue(result);
    }
    int rows = 1, cols = 1;
    bool constant = true;  // every array given is of array constants
    for (size_t k : lifted) {
        TFormulaValue a;
        calc.ToArray(args[k], base, a);
        args[k] = std::move(a);
        constant = constant && args[k].Kind == fvkArray && args[k].Flag;
        int r = 1, c = 1;
        ArraySize(args[k], r, c);
        rows = std::max(rows, r), cols = std::max(cols, c);
    }
    if (size_t(rows) * size_t(cols) > kMaxArrayCells) throw Exception("The array is too large to be calculated");
    std::vector<TFormulaValue> items(size_t(rows) * size_t(cols));
    TFormulaValue lastArea, lastArray;  // the last area a result gave, read once
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            TFormulaValueArray one = args;
            for (size_t k : lifted) one[k] = ArrayItem(args[k], i, j);
            TFormulaValue r;
            Call(calc, base, id, one, r);
            TFormulaValue& item = items[size_t(i) * size_t(cols) + size_t(j)];
            if (r.Kind == fvkArea || r.Kind == fvkXArea) {
                const bool same = lastArea.Kind == r.Kind && lastArea.Col == r.Col && lastArea.Row == r.Row &&
                                  lastArea.Col2 == r.Col2 && lastArea.Row2 == r.Row2 && lastArea.Sheet == r.Sheet &&
                                  lastArea.Sheet2 == r.Sheet2;
                if (!same) {
                    calc.ToArray(r, base, lastArray);
                    lastArea = r;
                }
                item = ArrayItem(lastArray, i, j);
            } else if (r.Kind == fvkArray) {
                item = ArrayItem(r, i, j);
            } else {
                calc.Deref(r, base, item);
            }
        }
    FVSetArray(result, rows, cols, std::move(items));
    result.Flag = constant ? 1 : 0;
    stack.PushValue(result);
}

}  // namespace xls
