#include "engine/formula/worksheet_function_args.h"

#include <cmath>

#include "engine/formula/worksheet_functions.h"
#include "platform/codepage.h"

namespace xls::wsf {

namespace {
const TFormulaValue kMissing;
}

const TFormulaValue& TArgs::Raw(size_t i) const { return i < args_.size() ? args_[i] : kMissing; }

bool TArgs::IsRef(size_t i) const {
    const uint8_t k = Raw(i).Kind;
    return k == fvkRef || k == fvkArea || k == fvkXRef || k == fvkXArea;
}

TFormulaValue TArgs::Value(size_t i) {
    TFormulaValue v;
    Calc.Deref(Raw(i), Base, v);
    return v;
}

CellErrorIndex TArgs::NumberOr(size_t i, double def, double& x) {
    if (!Given(i)) {
        x = def;
        return 0;
    }
    return Number(i, x);
}

CellErrorIndex TArgs::Int(size_t i, double def, double& x) {
    const CellErrorIndex e = NumberOr(i, def, x);
    if (!e) x = std::trunc(x);
    return e;
}

CellErrorIndex TArgs::BoolOr(size_t i, bool def, bool& b) {
    if (!Given(i)) {
        b = def;
        return 0;
    }
    return Calc.ToBool(Raw(i), Base, b);
}

CellErrorIndex TArgs::Grid(size_t i, TGrid& g) const {
    const TFormulaValue& a = Raw(i);
    g = TGrid();
    switch (a.Kind) {
        case fvkXRef: g.Ref = true; g.Sheet = a.Col2; g.Col = a.Col; g.Row = a.Row; return 0;
        case fvkRef: g.Ref = true; g.Sheet = Base.Sheet; g.Col = a.Col; g.Row = a.Row; return 0;
        case fvkXArea: case fvkArea:
            if (a.Kind == fvkXArea && a.Sheet2 != a.Sheet) return kValue;
            g.Ref = true;
            g.Sheet = a.Kind == fvkXArea ? a.Sheet : Base.Sheet;
            g.Col = a.Col;
            g.Row = a.Row;
            g.Cols = a.Col2 - a.Col + 1;
            g.Rows = a.Row2 - a.Row + 1;
            return 0;
        case fvkError: return a.Flag ? a.Flag : kValue;
        case fvkUnion: return kValue;
        case fvkArray:
            g.Rows = FVArrayRows(a);
            g.Cols = FVArrayCols(a);
            if (!a.Items || a.Items->size() != size_t(g.Rows) * size_t(g.Cols) || a.Items->empty()) return kValue;
            g.Items = a.Items;
            return 0;
        default:
            g.Single = a;
            return 0;
    }
}

void TArgs::At(const TGrid& g, int row, int col, TFormulaValue& v) {
    if (g.Items) {
        v = (*g.Items)[size_t(row) * size_t(g.Cols) + size_t(col)];
        return;
    }
    if (!g.Ref) {
        v = g.Single;
        return;
    }
    Calc.CellValue(g.Sheet, g.Col + col, g.Row + row, v);
}

void TArgs::VisitGrid(const TGrid& g, const std::function<bool(const TFormulaValue& v, int row, int col)>& visit) {
    if (g.Items) {
        for (size_t i = 0; i < g.Items->size(); ++i)
            if (!visit((*g.Items)[i], int(i / size_t(g.Cols)), int(i % size_t(g.Cols)))) return;
        return;
    }
    if (!g.Ref) {
        visit(g.Single, 0, 0);
        return;
    }
    TFormulaValue area;
    FVSetXArea(area, uint16_t(g.Col), uint16_t(g.Row), uint16_t(g.Col + g.Cols - 1), uint16_t(g.Row + g.Rows - 1),
               uint16_t(g.Sheet));
    Calc.VisitCells(area, Base, [&](const TFormulaValue& v, int col, int row) { return visit(v, row - g.Row, col - g.Col); });
}

void TArgs::Values(size_t first, size_t last, const std::function<bool(const TFormulaValue& v, bool fromRef)>& visit) {
    for (size_t i = first; i <= last && i < args_.size(); ++i) {
        bool go = true;
        if (!Calc.VisitCells(args_[i], Base, [&](const TFormulaValue& v, int, int) { return go = visit(v, true); }))
            go = visit(args_[i], false);
        if (!go) return;
    }
}

CellErrorIndex TArgs::Numbers(size_t first, size_t last, const std::function<void(double)>& visit) {
    CellErrorIndex error = FirstValueError(args_, first, last);
    if (error) return error;
    Values(first, last, [&](const TFormulaValue& v, bool fromRef) {
        if (v.Kind == fvkError) {
            error = v.Flag ? v.Flag : kValue;
            return false;
        }
        if (v.Kind == fvkNumber) {
            visit(v.Number);
        } else if (!fromRef) {
            double x = 0;
            if ((error = Calc.ToNumber(v, Base, x))) return false;
            visit(x);
        }
        return true;
    });
    return error;
}

std::u16string WildcardEscaped(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'*' || c == u'?' || c == u'~') out += u'~';
        out += c;
    }
    return out;
}

bool HasWildcards(const std::u16string& text) {
    return text.find_first_of(u"*?~") != std::u16string::npos;
}

bool WildcardMatch(const std::u16string& pattern, const std::u16string& text) {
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

TCriterion::TCriterion(const TFormulaValue& value, bool date1904, bool startsWith) : date1904_(date1904) {
    value_ = value;
    // A blank cell given as the criterion stands for 0.
    if (value.Kind == fvkEmpty) FVSetFloat(value_, 0);
    if (value.Kind != fvkString) return;
    const std::u16string& s = value.String;
    size_t n = 0;
    if (s.compare(0, 2, u"<=") == 0) op_ = opLE, n = 2;
    else if (s.compare(0, 2, u">=") == 0) op_ = opGE, n = 2;
    else if (s.compare(0, 2, u"<>") == 0) op_ = opNE, n = 2;
    else if (s.compare(0, 1, u"<") == 0) op_ = opLT, n = 1;
    else if (s.compare(0, 1, u">") == 0) op_ = opGT, n = 1;
    else if (s.compare(0, 1, u"=") == 0) op_ = opEQ, n = 1;
    const std::u16string rest = s.substr(n);
    value_ = TFormulaValue();
    double x = 0;
    const std::u16string upper = WideUpper(rest);
    if (rest.empty() && (op_ == opEQ || op_ == opNE) && n > 0) {
        // "=" stands for a blank cell, "<>" for any other.
        value_ = TFormulaValue();
    } else if (rest.empty() && n > 0) {
        // "<", ">" and their kind compare texts with the empty text: a blank cell is none,
        // and the empty text matches "<=" and ">=" no more than "<" and ">".
        FVSetString(value_, rest);
        if (op_ == opLE) op_ = opLT;
        else if (op_ == opGE) op_ = opGT;
    } else if (TextToNumber(rest, date1904, x)) {
        FVSetFloat(value_, x);
    } else if (upper == u"TRUE" || upper == u"FALSE") {
        FVSetBoolean(value_, upper == u"TRUE" ? 1 : 0);
    } else {
        FVSetString(value_, rest);
        pattern_ = upper;
        wildcards_ = (op_ == opEQ || op_ == opNE) && HasWildcards(rest);
        if (startsWith && n == 0 && !rest.empty()) {
            if (!wildcards_) pattern_ = WildcardEscaped(upper);
            pattern_ += u'*';
            wildcards_ = true;
        }
    }
}

bool TCriterion::Matches(const TFormulaValue& cell) const {
    // A criterion of nothing ("=" or "<>") tells blank cells from the others.
    if (value_.Kind == fvkEmpty) {
        const bool blank = cell.Kind == fvkEmpty;
        return op_ == opNE ? !blank : blank;
    }
    // "" matches blank cells and empty texts.
    if (value_.Kind == fvkString && value_.String.empty() && op_ == opEQ)
        return cell.Kind == fvkEmpty || (cell.Kind == fvkString && cell.String.empty());
    // A number to equal (or not): a text that reads as the number is equal.
    if (value_.Kind == fvkNumber && cell.Kind == fvkString && (op_ == opEQ || op_ == opNE)) {
        double x = 0;
        const bool equal = TextToNumber(cell.String, date1904_, x) && NumbersEqual(x, value_.Number);
        return equal == (op_ == opEQ);
    }
    bool same = cell.Kind == value_.Kind;
    int order = 0;
    if (same) {
        if (cell.Kind == fvkString) {
            if (wildcards_) order = WildcardMatch(pattern_, WideUpper(cell.String)) ? 0 : 1;
            else CompareValues(cell, value_, order);
        } else if (cell.Kind == fvkNumber) {
            order = NumbersEqual(cell.Number, value_.Number) ? 0 : cell.Number < value_.Number ? -1 : 1;
        } else if (cell.Kind == fvkError) {
            order = cell.Flag == value_.Flag ? 0 : 1;
        } else {
            CompareValues(cell, value_, order);
        }
    }
    switch (op_) {
        case opEQ: return same && order == 0;
        case opNE: return !same || order != 0;
        case opLT: return same && order < 0;
        case opLE: return same && order <= 0;
        case opGT: return same && order > 0;
        default: return same && order >= 0;
    }
}

}  // namespace xls::wsf

namespace xls {

bool ComputeWorksheetFunction(TFunctionContext& context, const std::string& name, const TFormulaValueArray& args,
                              TFormulaValue& result) {
    static const wsf::TFunctionTable table = [] {
        wsf::TFunctionTable t;
        wsf::AddMathFunctions(t);
        wsf::AddStatisticsFunctions(t);
        wsf::AddLookupFunctions(t);
        wsf::AddTextFunctions(t);
        wsf::AddDateFunctions(t);
        wsf::AddInfoFunctions(t);
        wsf::AddFinancialFunctions(t);
        wsf::AddDatabaseFunctions(t);
        wsf::AddAddInFunctions(t);
        wsf::AddEngineeringFunctions(t);
        wsf::AddDistributionFunctions(t);
        wsf::AddSecuritiesFunctions(t);
        wsf::AddRegressionFunctions(t);
        return t;
    }();
    // Later versions' functions carry a prefix in the files they write.
    const std::string prefix = "_xlfn.";
    auto found = table.find(name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name);
    if (found == table.end()) return false;
    wsf::TArgs a(context, args);
    result = TFormulaValue();
    found->second(a, result);
    return true;
}

}  // namespace xls
