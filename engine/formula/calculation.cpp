#include "engine/formula/calculation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/biff/cell_ref.h"
#include "engine/formula/array_constants.h"
#include "engine/formula/decoder.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/function_table.h"
#include "engine/formula/ptg.h"
#include "engine/formula/token_walkers.h"
#include "engine/formula/var_stack.h"
#include "engine/biff/xls_utils.h"
#include "platform/byte_reader.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"
#include "platform/locale_settings.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

uint64_t CellKeyOf(int sheet, int col, int row) {
    return (uint64_t(uint16_t(sheet)) << 24) | (uint64_t(uint16_t(row)) << 8) | uint64_t(uint8_t(col));
}

uint64_t NameKeyOf(int index, const TCalcBase& b) {
    return (uint64_t(uint16_t(index)) << 48) | (uint64_t(uint16_t(b.Sheet)) << 32) |
           (uint64_t(uint16_t(b.Row)) << 16) | uint64_t(uint16_t(b.Col));
}

bool IsBlank(const TFormulaValue& v) { return v.Kind == fvkEmpty; }

// A formula's value that is a number but not finite (a NaN or infinity that a damaged
// file holds in a cell, in its cache of another workbook, in a token or as the formula's
// result) is #NUM!: no file holds such a number as a formula's result.
void FiniteOrNum(TFormulaValue& v) {
    if (v.Kind == fvkNumber && !std::isfinite(v.Number)) FVSetError(v, 6);
}

constexpr const char* kTokensDamaged = "Formula tokens are damaged";


// A relative reference (ptgRefN, ptgAreaN) resolved from the base cell.
void ResolveRelativeRef(bool biff8, uint16_t rowWord, uint16_t colWord, const TCalcBase& base, int& col, int& row) {
    const int c = base.Col < 0 ? 0 : base.Col, r = base.Row < 0 ? 0 : base.Row;
    if (biff8) {
        col = (colWord & 0x4000) ? (c + int8_t(colWord & 0xFF)) & 0xFF : colWord & 0xFF;
        row = (colWord & 0x8000) ? (r + int16_t(rowWord)) & 0xFFFF : rowWord;
    } else {
        const int field = rowWord & 0x3FFF;
        const int offset = (field & 0x2000) ? field - 0x4000 : field;
        row = (rowWord & 0x8000) ? (r + offset) & 0x3FFF : field;
        col = (rowWord & 0x4000) ? (c + int8_t(colWord & 0xFF)) & 0xFF : colWord & 0xFF;
    }
}

}  // namespace

// ---- numbers and texts

std::u16string NumberText(double x) {
    std::u16string s = FormatFormulaNumber(x);
    const size_t e = s.find(u'E');
    if (e == std::u16string::npos || e + 1 >= s.size() || s[e + 1] == u'-') return s;
    return s.substr(0, e + 1) + u'+' + s.substr(e + 1);
}

double RoundDecimal(double x, int digits) {
    if (!std::isfinite(x) || x == 0) return x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
    // buf: d.dddddddddddddde[+-]xx
    std::string mantissa = std::string(1, buf[0]) + std::string(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    const long keep = long(exponent) + 1 + digits;  // significant digits left
    if (keep >= 15) return x;
    if (keep < 0) return 0;
    long long n = keep == 0 ? 0 : std::stoll(mantissa.substr(0, size_t(keep)));
    if (mantissa[size_t(keep)] >= '5') ++n;
    const std::string text = std::to_string(n) + "e" + std::to_string(long(exponent) + 1 - keep);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return x < 0 ? -v : v;
}

int ApproximateMatch(int n, const std::function<bool(int i, int& order)>& orderAt) {
    int found = -1, lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        int at = mid, order = 0;
        while (at <= hi && !orderAt(at, order)) ++at;
        if (at > hi || order > 0) {
            hi = mid - 1;
            continue;
        }
        found = at;
        if (order < 0) {
            lo = at + 1;
            continue;
        }
        // An equal value ends the search, at the last of the equal values next to it.
        while (found + 1 < n && orderAt(found + 1, order) && order == 0) ++found;
        break;
    }
    return found;
}

void SetNumber(TFormulaValue& v, double x) {
    if (std::isfinite(x)) FVSetFloat(v, x == 0 ? 0.0 : x);
    else FVSetError(v, 6);
}

CellErrorIndex FirstValueError(const TFormulaValueArray& args, size_t first, size_t last) {
    for (size_t i = first; i <= last && i < args.size(); ++i)
        if (args[i].Kind == fvkError) return args[i].Flag ? args[i].Flag : 3;
    return 0;
}

void ArraySize(const TFormulaValue& v, int& rows, int& cols) {
    rows = cols = 1;
    if (v.Kind == fvkArray && v.Items) rows = std::max(FVArrayRows(v), 1), cols = std::max(FVArrayCols(v), 1);
}

const TFormulaValue& ArrayItem(const TFormulaValue& v, int row, int col) {
    static const TFormulaValue kNA = [] {
        TFormulaValue e;
        FVSetError(e, 7);
        return e;
    }();
    if (v.Kind != fvkArray || !v.Items) return v;
    const int rows = FVArrayRows(v), cols = FVArrayCols(v);
    if (rows == 1) row = 0;
    if (cols == 1) col = 0;
    if (row < 0 || col < 0 || row >= rows || col >= cols) return kNA;
    const size_t i = size_t(row) * size_t(cols) + size_t(col);
    return i < v.Items->size() ? (*v.Items)[i] : kNA;
}

CellErrorIndex CompareValues(const TFormulaValue& a0, const TFormulaValue& b0, int& order, bool byOperator) {
    if (a0.Kind == fvkError) return a0.Flag ? a0.Flag : 3;
    if (b0.Kind == fvkError) return b0.Flag ? b0.Flag : 3;
    auto rank = [](const TFormulaValue& v) { return v.Kind == fvkNumber ? 0 : v.Kind == fvkString ? 1 : 2; };
    // A blank compares as the other side's kind of nothing.
    TFormulaValue a = a0, b = b0;
    if (IsBlank(a) && IsBlank(b)) {
        order = 0;
        return 0;
    }
    if (IsBlank(a)) {
        a = TFormulaValue();
        a.Kind = b.Kind == fvkString ? fvkString : b.Kind == fvkBoolean ? fvkBoolean : fvkNumber;
    }
    if (IsBlank(b)) {
        b = TFormulaValue();
        b.Kind = a.Kind == fvkString ? fvkString : a.Kind == fvkBoolean ? fvkBoolean : fvkNumber;
    }
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) {
        order = ra < rb ? -1 : 1;
        return 0;
    }
    if (a.Kind == fvkNumber) {
        const bool equal = byOperator ? NumbersEqualAt15Digits(a.Number, b.Number) : NumbersEqual(a.Number, b.Number);
        order = equal ? 0 : a.Number < b.Number ? -1 : 1;
    } else if (a.Kind == fvkString) {
        int c = WideCompareText(WideUpper(a.String), WideUpper(b.String));
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
        int x = a.Flag ? 1 : 0, y = b.Flag ? 1 : 0;
        order = x - y;
    }
    return 0;
}

// ---- the evaluation

TCalculation::TCalculation(TFormulaHandler& handler, TCalcBook& book)
    : linked_(book, handler.ExternalNames(), [this] { LinkMissing(); }),
      Handler(handler),
      Book(linked_),
      Version(handler.GetVersion()) {}

void TCalculation::ForgetValues() {
    cells_.clear();
    names_.clear();
    arrays_.clear();
    work_.clear();
    indexes_.clear();
    areaSums_.clear();
}

bool TCalculation::AreaSum(const TFormulaValue& area, const TCalcBase& base, TFormulaValue& result) {
    int sheet = base.Sheet;
    if (area.Kind == fvkXArea && area.Sheet == area.Sheet2) sheet = area.Sheet;
    else if (area.Kind != fvkArea) return false;
    if (sheet < 0) return false;
    const uint64_t key = (uint64_t(uint16_t(sheet)) << 48) | (uint64_t(area.Col) << 32) | (uint64_t(area.Col2) << 16) |
                         uint64_t(area.Row);
    TAreaSum sum;
    int from = area.Row;
    auto known = areaSums_.find(key);
    if (known != areaSums_.end() && known->second.Row2 <= area.Row2) {
        sum = known->second;
        from = sum.Row2 + 1;
    }
    const size_t missing = missing_.size();
    const bool cycle = cycle_;
    TFormulaValue v;
    if (!sum.Error && from <= area.Row2)
        Book.VisitArea(sheet, area.Col, from, area.Col2, area.Row2, [&](int col, int row) {
            CellValue(sheet, col, row, v);
            if (v.Kind == fvkError) sum.Error = v.Flag ? v.Flag : 3;
            else if (v.Kind == fvkNumber) sum.Sum += v.Number;
            return sum.Error == 0;
        });
    sum.Row2 = area.Row2;
    // A sum that read stand-ins for cells not known yet is not kept: it is computed again.
    if (missing_.size() == missing && cycle_ == cycle) areaSums_[key] = sum;
    result = TFormulaValue();
    if (sum.Error) FVSetError(result, sum.Error);
    else SetNumber(result, sum.Sum);
    return true;
}

const TExactIndex* TCalculation::LineIndex(int sheet, int col, int row, int col2, int row2) {
    auto [slot, first] = indexes_.try_emplace({sheet, col, row, col2, row2});
    if (first || slot->second) return slot->second.get();
    auto index = std::make_unique<TExactIndex>();
    const size_t missing = missing_.size();
    TFormulaValue v;
    Book.VisitArea(sheet, col, row, col2, row2, [&](int c, int r) {
        CellValue(sheet, c, r, v);
        index->Add(v, col2 > col ? c - col : r - row);
        return true;
    });
    // Values still to come: the evaluation is repeated, and the index made then.
    if (missing_.size() != missing || cycle_) return nullptr;
    index->Finish();
    slot->second = std::move(index);
    return slot->second.get();
}

void TCalculation::Run(const uint8_t* tokens, int length, const TCalcBase& base, const TCellRefArray& chain,
                       TFormulaValue& result, int block) {
    ForgetValues();
    depth_ = 0;
    entered_ = false;
    // The cells of the chain wait on this formula: meeting one closes a cycle.
    const bool cell = base.Sheet >= 0 && base.Col >= 0 && base.Row >= 0;
    if (base.Sheet >= 0) {
        for (const TCellRef& c : chain) {
            cells_[CellKeyOf(base.Sheet, c.Col, c.Row)] = TMemo();
            work_.push_back({base.Sheet, c.Col, c.Row});
        }
        if (cell) {
            cells_[CellKeyOf(base.Sheet, base.Col, base.Row)] = TMemo();
            work_.push_back({base.Sheet, base.Col, base.Row});
        }
    }
    TFormulaValue raw;
    const bool settled =
        Settle(tokens, length, block, base, cell ? &cells_[CellKeyOf(base.Sheet, base.Col, base.Row)] : nullptr, raw);
    if (!settled) {
        result = TFormulaValue();
        return FVSetFloat(result, 0);
    }
    // A cell reference gives its cell's value (a blank one 0). An area stays an area for
    // a formula without a cell (a chart series); a cell takes the area's cell in its row
    // or column.
    const bool area = raw.Kind == fvkArea || raw.Kind == fvkXArea;
    if (!area || cell) {
        TFormulaValue v;
        Deref(raw, base, v);
        raw = std::move(v);
    }
    if (IsBlank(raw)) FVSetFloat(raw, 0);
    FiniteOrNum(raw);
    result = std::move(raw);
}

bool TCalculation::Settle(const uint8_t* tokens, int length, int block, const TCalcBase& base, const TMemo* self,
                          TFormulaValue& result) {
    for (;;) {
        missing_.clear();
        cycle_ = false;
        try {
            Evaluate(tokens, length, base, result, block);
            // A reference is read now, so that the cells it needs are listed.
            if (base.Col >= 0 && base.Row >= 0 && base.Sheet >= 0) {
                TFormulaValue v;
                Deref(result, base, v);
            }
        } catch (const Exception&) {
            // With cells still unknown the failure may come from their stand-in value.
            if (missing_.empty() && !cycle_) throw;
        }
        if (cycle_) return false;
        if (missing_.empty()) return true;
        const size_t floor = work_.size();
        for (auto it = missing_.rbegin(); it != missing_.rend(); ++it) work_.push_back(*it);
        Drain(floor);
        // A cycle through the formula's own cell ended it.
        if (self && self->State != csPending) return false;
    }
}

void TCalculation::Drain(size_t floor) {
    while (work_.size() > floor) {
        const TWork w = work_.back();
        const uint64_t key = CellKeyOf(w.Sheet, w.Col, w.Row);
        auto found = cells_.find(key);
        if (found != cells_.end() && found->second.State != csPending) {
            work_.pop_back();
            continue;
        }
        TCalcCell cell;
        if (!Book.GetCell(w.Sheet, w.Col, w.Row, cell) || !cell.Tokens) {
            TMemo& memo = cells_[key];
            memo.State = csDone;
            memo.Value = std::move(cell.Value);
            work_.pop_back();
            continue;
        }
        // The tokens are copied: a function handler may change the book.
        const int length = std::max(cell.Length, 0);
        const std::vector<uint8_t> tokens(cell.Tokens, cell.Tokens + std::max(length, cell.Block));
        cells_[key].State = csPending;
        const TCalcBase base{w.Col, w.Row, w.Sheet};
        missing_.clear();
        cycle_ = false;
        entered_ = cell.Entered;
        TFormulaValue raw, v;
        std::string failure;
        bool failed = false;
        try {
            if (cell.Array) {
                // The array is computed once, for its first cell; each cell takes its part.
                const uint64_t first = CellKeyOf(w.Sheet, cell.ArrayCol, cell.ArrayRow);
                auto known = arrays_.find(first);
                if (known == arrays_.end()) {
                    EvaluateArray(tokens.data(), length, int(tokens.size()), TCalcBase{cell.ArrayCol, cell.ArrayRow, w.Sheet}, raw);
                    if (missing_.empty() && !cycle_) known = arrays_.emplace(first, std::move(raw)).first;
                }
                if (known != arrays_.end()) v = ArrayItem(known->second, w.Row - cell.ArrayRow, w.Col - cell.ArrayCol);
            } else {
                Evaluate(tokens.data(), length, base, raw, int(tokens.size()));
                // A formula's value is a value: references are read, an area by the cell's
                // row or column.
                Deref(raw, base, v);
            }
            if (IsBlank(v)) FVSetFloat(v, 0);
            FiniteOrNum(v);
            CheckErrorKnown(v);
        } catch (const Exception& e) {
            failed = true;
            failure = e.Message();
        }
        TMemo& memo = cells_[key];
        if (cycle_ || memo.State != csPending) {
            // Part of a cycle: CloseCycle gave it its value.
            if (memo.State == csPending) {
                memo.State = csDone;
                memo.Value = TFormulaValue();
                FVSetFloat(memo.Value, 0);
            }
            work_.pop_back();
            continue;
        }
        if (!missing_.empty()) {
            // Computed again once the cells it needs are known, the first of them first.
            for (auto it = missing_.rbegin(); it != missing_.rend(); ++it) work_.push_back(*it);
            missing_.clear();
            continue;
        }
        work_.pop_back();
        if (failed) {
            memo.State = csFailed;
            memo.Entered = cell.Entered;
            memo.Message = failure;
            memo.Value = std::move(cell.Value);  // the result the cell holds
            FiniteOrNum(memo.Value);
        } else {
            memo.State = csDone;
            memo.Value = std::move(v);
        }
    }
}

void TCalculation::CloseCycle(uint64_t key) {
    cycle_ = true;
    for (size_t i = work_.size(); i-- > 0;) {
        const TWork& w = work_[i];
        const uint64_t k = CellKeyOf(w.Sheet, w.Col, w.Row);
        auto found = cells_.find(k);
        if (found == cells_.end() || found->second.State != csPending) continue;
        found->second.State = csDone;
        found->second.Value = TFormulaValue();
        FVSetFloat(found->second.Value, 0);
        if (k == key) break;
    }
}

void TCalculation::EvaluateArray(const uint8_t* tokens, int length, int block, const TCalcBase& base,
                                 TFormulaValue& result) {
    const bool outer = arrayMode_;
    arrayMode_ = true;
    ScopeExit restore([&] { arrayMode_ = outer; });
    TFormulaValue raw;
    Evaluate(tokens, length, base, raw, block);
    ToArray(raw, base, result);
}

bool TCalculation::Liftable(const TFormulaValue& v) const {
    switch (v.Kind) {
        case fvkArray: return true;
        case fvkArea: return arrayMode_ || v.Flag;
        case fvkXArea: return (arrayMode_ || v.Flag) && v.Sheet == v.Sheet2;
        default: return false;
    }
}

void TCalculation::ToArray(const TFormulaValue& v, const TCalcBase& base, TFormulaValue& out) {
    int sheet = base.Sheet;
    switch (v.Kind) {
        case fvkArray:
            out = v;
            return;
        case fvkXArea:
            if (v.Sheet != v.Sheet2) break;
            sheet = v.Sheet;
            [[fallthrough]];
        case fvkArea: {
            if (sheet < 0) break;
            const int rows = v.Row2 - v.Row + 1, cols = v.Col2 - v.Col + 1;
            if (size_t(rows) * size_t(cols) > kMaxArrayCells) throw Exception("The array is too large to be calculated");
            std::vector<TFormulaValue> items(size_t(rows) * size_t(cols));
            Book.VisitArea(sheet, v.Col, v.Row, v.Col2, v.Row2, [&](int c, int r) {
                CellValue(sheet, c, r, items[size_t(r - v.Row) * size_t(cols) + size_t(c - v.Col)]);
                return true;
            });
            out = TFormulaValue();
            return FVSetArray(out, rows, cols, std::move(items));
        }
        default:
            break;
    }
    Deref(v, base, out);
}

void TCalculation::ComputeCell(int sheet, int col, int row, TFormulaValue& value) {
    const uint64_t key = CellKeyOf(sheet, col, row);
    if (!cells_.count(key)) {
        work_.clear();
        work_.push_back({sheet, col, row});
        Drain(0);
    }
    const TMemo& memo = cells_[key];
    if (memo.State == csFailed && memo.Entered) throw Exception(memo.Message);
    value = memo.Value;
}

bool TCalculation::Failed(int sheet, int col, int row) const {
    auto found = cells_.find(CellKeyOf(sheet, col, row));
    return found != cells_.end() && found->second.State == csFailed;
}

void TCalculation::CheckErrorKnown(const TFormulaValue& v) const {
    if (Strict && v.Kind == fvkError && v.Flag == 0) throw Exception("An error of an unknown code can not be calculated");
}

void TCalculation::CellValue(int sheet, int col, int row, TFormulaValue& value) {
    TCalcCell cell;
    if (!Book.GetCell(sheet, col, row, cell)) {
        value = TFormulaValue();
        return;
    }
    if (!cell.Tokens) {
        value = std::move(cell.Value);
        CheckErrorKnown(value);
        return;
    }
    const uint64_t key = CellKeyOf(sheet, col, row);
    auto found = cells_.find(key);
    if (found != cells_.end()) {
        switch (found->second.State) {
            case csDone:
                value = found->second.Value;
                return;
            case csFailed:
                // A formula of the file falls back on its result; an entered one can not.
                if (found->second.Entered) throw Exception(found->second.Message);
                value = found->second.Value;
                CheckErrorKnown(value);
                return;
            case csPending:
                CloseCycle(key);
                break;
        }
    } else {
        missing_.push_back({sheet, col, row});
    }
    value = TFormulaValue();
    FVSetFloat(value, 0);
}

void TCalculation::NameValue(int index, const TCalcBase& base, TFormulaValue& value) {
    uint16_t options = 0;
    std::vector<uint8_t> tokens;
    int length = 0;
    if (Version == xvExcel50) {
        // The NAME records of a BIFF5 workbook are kept as they were read.
        const TFormulaHandler::TOldName* name = Handler.Biff5Name(index + 1);
        if (!name) RaiseListIndexError(index);
        options = name->Options;
        if (options & 0x000A) {
            value = TFormulaValue();
            return FVSetString(value, name->Text);
        }
        tokens = name->Definition;
        length = int(tokens.size());
    } else {
        const TInternalName* name = Handler.InternalNames().GetItem(index);
        options = name->NameOptions;
        // Function and macro names stand for their text (the name of a function called).
        if (options & 0x000A) {
            value = TFormulaValue();
            return FVSetString(value, name->GetName());
        }
        length = std::max(0, std::min<int>(name->TokenLength, int(name->Definition.size())));
        tokens = name->Definition;
    }
    // A name without a definition (one a formula used but nobody defined).
    if (length == 0) {
        value = TFormulaValue();
        return FVSetError(value, 5);
    }
    // An array formula reads a name's areas as arrays: its values are kept apart.
    const uint64_t key = NameKeyOf(index, base) ^ (uint64_t(arrayMode_) << 63);
    auto found = names_.find(key);
    if (found != names_.end()) {
        value = found->second.Value;
        // A name whose definition leads back to itself.
        if (found->second.State == csPending) FVSetError(value, 3);
        return;
    }
    if (depth_ >= kMaxCalcDepth) {
        value = TFormulaValue();
        FVSetError(value, 3);
        return;
    }
    names_[key] = TMemo();
    TFormulaValue v;
    {
        ++depth_;
        ScopeExit leave([&] { --depth_; });
        // A name that raised is evaluated again where it is met again.
        ScopeFail forget([&] { names_.erase(key); });
        Evaluate(tokens.data(), length, base, v, int(tokens.size()));
    }
    // A name read while cells were unknown is read again with them.
    TMemo& memo = names_[key];
    if (missing_.empty() && !cycle_) {
        memo.State = csDone;
        memo.Value = v;
    } else {
        names_.erase(key);
    }
    value = std::move(v);
}

void TCalculation::Deref(const TFormulaValue& v, const TCalcBase& base, TFormulaValue& out) {
    int sheet = base.Sheet;
    switch (v.Kind) {
        case fvkXRef:
            sheet = v.Col2;
            [[fallthrough]];
        case fvkRef:
            if (sheet < 0) break;
            return CellValue(sheet, v.Col, v.Row, out);
        case fvkXArea:
            sheet = v.Sheet;
            if (v.Sheet2 != v.Sheet) {
                out = TFormulaValue();
                return FVSetError(out, 3);
            }
            [[fallthrough]];
        case fvkArea: {
            if (sheet < 0) break;
            // The cell of the area in the formula's row (an area of one column) or column.
            if (v.Col == v.Col2 && v.Row == v.Row2) return CellValue(sheet, v.Col, v.Row, out);
            if (v.Col == v.Col2 && base.Row >= v.Row && base.Row <= v.Row2) return CellValue(sheet, v.Col, base.Row, out);
            if (v.Row == v.Row2 && base.Col >= v.Col && base.Col <= v.Col2) return CellValue(sheet, base.Col, v.Row, out);
            // An area of rows and columns: the cell in both the formula's row and column.
            if (base.Row >= v.Row && base.Row <= v.Row2 && base.Col >= v.Col && base.Col <= v.Col2)
                return CellValue(sheet, base.Col, base.Row, out);
            out = TFormulaValue();
            FVSetError(out, 3);
            return;
        }
        case fvkArray:
            if (v.Items && !v.Items->empty()) return Deref(v.Items->front(), base, out);
            out = TFormulaValue();
            return FVSetError(out, 3);
        case fvkUnion:
            out = TFormulaValue();
            return FVSetError(out, 3);
        default:
            out = v;
            return;
    }
    out = TFormulaValue();
    FVSetError(out, 4);
}

bool TCalculation::VisitCells(const TFormulaValue& a, const TCalcBase& base,
                              const std::function<bool(const TFormulaValue& value, int col, int row)>& visit) {
    int sheet = base.Sheet, lastSheet = base.Sheet, col2 = a.Col, row2 = a.Row;
    switch (a.Kind) {
        case fvkXRef: sheet = lastSheet = a.Col2; break;
        case fvkRef: break;
        case fvkXArea: sheet = a.Sheet; lastSheet = std::max(a.Sheet, a.Sheet2); [[fallthrough]];
        case fvkArea: col2 = a.Col2; row2 = a.Row2; break;
        case fvkArray: {
            const int cols = std::max(FVArrayCols(a), 1);
            for (size_t i = 0; a.Items && i < a.Items->size(); ++i)
                if (!visit((*a.Items)[i], int(i) % cols, int(i) / cols)) break;
            return true;
        }
        case fvkUnion: {
            bool go = true;
            for (size_t i = 0; go && a.Items && i < a.Items->size(); ++i)
                VisitCells((*a.Items)[i], base, [&](const TFormulaValue& v, int col, int row) {
                    return go = visit(v, col, row);
                });
            return true;
        }
        default: return false;
    }
    if (sheet < 0) return true;
    TFormulaValue v;
    bool go = true;
    for (int s = sheet; go && s <= lastSheet; ++s)
        Book.VisitArea(s, a.Col, a.Row, col2, row2, [&](int col, int row) {
            CellValue(s, col, row, v);
            return go = visit(v, col, row);
        });
    return true;
}

CellErrorIndex TCalculation::ToNumber(const TFormulaValue& v0, const TCalcBase& base, double& x) {
    TFormulaValue v;
    Deref(v0, base, v);
    switch (v.Kind) {
        case fvkNumber: x = v.Number; return 0;
        case fvkBoolean: x = v.Flag ? 1 : 0; return 0;
        case fvkEmpty: x = 0; return 0;
        case fvkString: return TextNumber(v.String, x) ? 0 : 3;
        case fvkError: return v.Flag ? v.Flag : 3;
        default: return 3;
    }
}

std::u16string TCalculation::ValueText(const TFormulaValue& v) const {
    switch (v.Kind) {
        case fvkNumber: return NumberText(v.Number);
        case fvkBoolean: return v.Flag ? Book.StrTRUE() : Book.StrFALSE();
        case fvkString: return v.String;
        case fvkError: return std::u16string(ErrorNames[v.Flag < ErrorNames.size() ? v.Flag : 0]);
        default: return u"";
    }
}

CellErrorIndex TCalculation::ToText(const TFormulaValue& v0, const TCalcBase& base, std::u16string& text) {
    TFormulaValue v;
    Deref(v0, base, v);
    if (v.Kind == fvkError) return v.Flag ? v.Flag : 3;
    text = ValueText(v);
    return 0;
}

CellErrorIndex TCalculation::ToBool(const TFormulaValue& v0, const TCalcBase& base, bool& b) {
    TFormulaValue v;
    Deref(v0, base, v);
    switch (v.Kind) {
        case fvkNumber: b = v.Number != 0; return 0;
        case fvkBoolean: b = v.Flag != 0; return 0;
        case fvkEmpty: b = false; return 0;
        case fvkString: {
            const std::u16string t = WideUpper(v.String);
            if (t == u"TRUE" || t == WideUpper(Book.StrTRUE())) b = true;
            else if (t == u"FALSE" || t == WideUpper(Book.StrFALSE())) b = false;
            else return 3;
            return 0;
        }
        case fvkError: return v.Flag ? v.Flag : 3;
        default: return 3;
    }
}

void TCalculation::Evaluate(const uint8_t* p, int length, const TCalcBase& base, TFormulaValue& result, int block) {
    const bool b8 = Version == xvExcel97, b5 = Version == xvExcel50;
    const bool b2 = Version <= xvExcel21, b4up = Version >= xvExcel40;
    TVarStack stack(*this, base);
    TByteReader t(p, length > 0 ? size_t(length) : 0, kTokensDamaged);
    // The data of array constants (and of ptgMemArea's rectangles) after the tokens.
    TByteReader arrays = ArrayData(p, size_t(std::max(length, 0)), size_t(std::max({block, length, 0})));
    bool external = false;  // between a ptgSheet and its ptgEndSheet (before BIFF5)
    while (!t.AtEnd()) {
        const uint8_t id = t.U8();
        const uint8_t key = IsOperandPtg(id) ? uint8_t(0x20 | PtgBase(id)) : id;
        switch (key) {
            case 0x00:
                t.SkipToEnd();
                break;
            case ptgExp:
                throw Exception("Illegal ptg in formula");
            case ptgAdd: case ptgSub: case ptgMul: case ptgDiv: case ptgPower: case ptgConcat:
            case ptgLT: case ptgLE: case ptgEQ: case ptgGE: case ptgGT: case ptgNE:
            case ptgIsect: case ptgUnion: case ptgRange: case ptgUplus: case ptgUminus: case ptgPercent:
                stack.ApplyOperator(key);
                break;
            case ptgParen:
                break;
            case ptgMissArg:
                stack.PushMissing();
                break;
            case ptgStr: {
                t.Need(1);
                const size_t n = t.U8At(0);
                std::u16string s;
                if (b8) {
                    t.Need(2);
                    const bool wide = (t.U8At(1) & 1) != 0;
                    t.Need(2 + n * (wide ? 2 : 1));
                    for (size_t i = 0; i < n; ++i) s += wide ? char16_t(t.U16At(2 + 2 * i)) : char16_t(t.U8At(2 + i));
                    t.Skip(2 + n * (wide ? 2 : 1));
                } else {
                    t.Need(1 + n);
                    s = AnsiToWide(std::string_view(reinterpret_cast<const char*>(t.At(1, n)), n));
                    t.Skip(1 + n);
                }
                stack.PushString(s);
                break;
            }
            case ptgAttr: {
                // The data and a CHOOSE's jump table in the version's layout.
                const uint8_t option = t.U8At(0);
                SkipTokenRest(Version, t);
                if (option & 0x10) CallFunction(*this, stack, 4, 1);  // SUM of one argument
                break;
            }
            case ptgSheet:
                if (b8 || b5) goto unknown;
                t.Skip(b2 ? 7 : 10);
                external = true;
                break;
            case ptgEndSheet:
                if (b8 || b5) goto unknown;
                t.Skip(b2 ? 3 : 4);
                external = false;
                break;
            case ptgErr: {
                t.Need(1);
                const CellErrorIndex e = ErrorCodeToIndex(t.U8At(0));
                t.Skip(1);
                TFormulaValue constant;
                FVSetError(constant, e);
                CheckErrorKnown(constant);
                stack.PushError(e ? e : 3);
                break;
            }
            case ptgBool:
                t.Need(1);
                stack.PushBoolean(t.U8At(0) != 0);
                t.Skip(1);
                break;
            case ptgInt:
                t.Need(2);
                stack.PushFloat(t.U16At(0));
                t.Skip(2);
                break;
            case ptgNum:
                t.Need(8);
                stack.PushFloat(t.F64At(0));
                t.Skip(8);
                break;
            case 0x20 | ptgArray: {
                t.Skip(b2 ? 6 : 7);
                if (arrays.AtEnd()) {
                    // Tokens without their data: the constant is not known.
                    if (Strict) throw Exception("Array constants can not be calculated");
                    stack.PushError(3);
                    break;
                }
                TArrayConstant a;
                ReadArrayConstant(b8, arrays, a);
                if (a.BadKind >= 0) throw Exception("Formula tokens are damaged");
                TFormulaValue& constant = stack.Push();
                FVSetArray(constant, a.Rows, a.Cols, std::move(a.Values));
                constant.Flag = 1;
                break;
            }
            case 0x20 | ptgFunc: {
                const size_t n = b4up ? 2 : 1;
                t.Need(n);
                const int fid = n == 2 ? t.U16At(0) : t.U8At(0);
                t.Skip(n);
                if (fid > 380) {
                    stack.PushString(AsciiToWide(Format("?<%d>?", fid)));
                } else if (!FunctionUsable(ExcelFunctions[size_t(fid)])) {
                    if (Strict) throw Exception(Format("Unknown function %d", fid));
                    stack.PushString(AsciiToWide(Format("Unknown ptg[%.2X]", id)));
                    t.SkipToEnd();
                } else {
                    CallFunction(*this, stack, fid, ExcelFunctions[size_t(fid)].MinArgs, (id & 0x60) == kClassValue);
                }
                break;
            }
            case 0x20 | ptgFuncVar: {
                const size_t n = b4up ? 3 : 2;
                t.Need(n);
                const int count = t.U8At(0) & 0x7F;
                int fid = n == 3 ? t.U16At(1) : t.U8At(1);
                if (b8 || b5) fid &= 0x7FFF;
                if (fid > 380) fid = 0;
                t.Skip(n);
                CallFunction(*this, stack, fid, count, (id & 0x60) == kClassValue);
                break;
            }
            case 0x20 | ptgName: {
                const size_t n = b8 ? 4 : b5 ? 14 : b2 ? 7 : 10;
                t.Need(n);
                const int index = t.U16At(0);
                t.Skip(n);
                if (b8 || b5) NameValue(index - 1, base, stack.Push());
                else stack.PushString(external ? u"[EXTERNNAME]" : u"[NAME]");
                break;
            }
            case 0x20 | ptgRef: case 0x20 | ptgRefN: {
                const size_t n = b8 ? 4 : 3;
                t.Need(n);
                const uint16_t rowWord = t.U16At(0), colWord = b8 ? t.U16At(2) : t.U8At(2);
                t.Skip(n);
                int col, row;
                if (key == (0x20 | ptgRefN)) ResolveRelativeRef(b8, rowWord, colWord, base, col, row);
                else if (b8) col = colWord & 0x3FFF, row = rowWord;
                else col = colWord, row = rowWord & 0x3FFF;
                stack.PushRef(col, row);
                break;
            }
            case 0x20 | ptgArea: case 0x20 | ptgAreaN: {
                const size_t n = b8 ? 8 : 6;
                t.Need(n);
                const uint16_t r1 = t.U16At(0), r2 = t.U16At(2);
                const uint16_t c1 = b8 ? t.U16At(4) : t.U8At(4), c2 = b8 ? t.U16At(6) : t.U8At(5);
                t.Skip(n);
                int col1, row1, col2, row2;
                if (key == (0x20 | ptgAreaN)) {
                    ResolveRelativeRef(b8, r1, c1, base, col1, row1);
                    ResolveRelativeRef(b8, r2, c2, base, col2, row2);
                } else if (b8) {
                    col1 = c1 & 0x3FFF, col2 = c2 & 0x3FFF, row1 = r1, row2 = r2;
                } else {
                    col1 = c1, col2 = c2, row1 = r1 & 0x3FFF, row2 = r2 & 0x3FFF;
                }
                stack.PushArea(col1, row1, col2, row2);
                break;
            }
            case 0x20 | ptgMemArea: case 0x20 | ptgMemErr: case 0x20 | ptgMemNoMem:
                // The sub-expression that follows computes the value; BIFF2 gives its size
                // one byte.
                t.Skip(b2 ? 4 : 6);
                // ptgMemArea's rectangles come before the arrays in the data after the tokens.
                if (key == (0x20 | ptgMemArea) && b8) SkipMemAreaRects(arrays);
                break;
            case 0x20 | ptgMemFunc:
                SkipTokenRest(Version, t);
                break;
            case 0x20 | ptgRefErr: case 0x20 | ptgAreaErr: {
                const bool area = key == (0x20 | ptgAreaErr);
                t.Skip(b8 ? (area ? 8 : 4) : (area ? 6 : 3));
                stack.PushError(4);
                break;
            }
            case 0x20 | ptgNameX: {
                if (b8) {
                    t.Need(6);
                    const int ixti = t.U16At(0), index = t.U16At(2);
                    t.Skip(6);
                    if (Handler.ExternalNames().SheetIndexOf(ixti) >= 0) NameValue(index - 1, base, stack.Push());
                    else if (!LinkedName(ixti, index, stack)) Handler.ExternalNames().GetExtNameValue(ixti, index, stack.Push());
                } else if (b5) {
                    t.Need(24);
                    const int index = t.U16At(10);
                    t.Skip(24);
                    // A name of the workbook, as the decoder reads it.
                    if (Handler.Biff5Name(index)) NameValue(index - 1, base, stack.Push());
                    else stack.PushString(Handler.DecoderText(1, 0, index, 0, 0, base.Sheet));
                } else {
                    goto unknown;
                }
                break;
            }
            case 0x20 | ptgRef3d: case 0x20 | ptgArea3d: case 0x20 | ptgRefErr3d: case 0x20 | ptgAreaErr3d: {
                const bool area = key == (0x20 | ptgArea3d) || key == (0x20 | ptgAreaErr3d);
                const bool err = key == (0x20 | ptgRefErr3d) || key == (0x20 | ptgAreaErr3d);
                int sheet = -1, last = -1;
                if (b8) {
                    t.Need(area ? 10 : 6);
                    // A deleted sheet (0xFFFF) or a name entry (0xFFFE): #REF!. Another book
                    // reads the cells its file caches.
                    const int ixti = t.U16At(0);
                    sheet = Handler.ExternalNames().SheetIndexOf(ixti);
                    last = Handler.ExternalNames().LastSheetIndexOf(ixti);
                    if (sheet >= 0xF000 || last >= 0xF000) sheet = -1;
                    const int col1 = t.U16At(area ? 6 : 4) & 0x3FFF, row1 = t.U16At(2);
                    const int col2 = area ? t.U16At(8) & 0x3FFF : col1, row2 = area ? t.U16At(4) : row1;
                    TLink link = lkNone;
                    if (!err && sheet < 0) link = LinkedSheets(ixti, col1, row1, col2, row2, sheet, last);
                    if (err) stack.PushError(4);
                    else if (link == lkMissing) NotCached(stack);
                    else if (area) stack.PushXArea(col1, row1, col2, row2, sheet, last);
                    else stack.PushXRef(col1, row1, sheet, last);
                    t.Skip(area ? 10 : 6);
                } else if (b5) {
                    t.Need(area ? 20 : 17);
                    // Sheets of this workbook have a negative EXTERNSHEET index.
                    const uint16_t first = t.U16At(10), final = t.U16At(12);
                    if (int16_t(t.U16At(0)) < 0 && first != 0xFFFF && final != 0xFFFF) sheet = first, last = final;
                    if (err) stack.PushError(4);
                    // Another book: its cells are not read from the file.
                    else if (int16_t(t.U16At(0)) >= 0) NotCached(stack);
                    else if (area)
                        stack.PushXArea(t.U8At(18), t.U16At(14) & 0x3FFF, t.U8At(19), t.U16At(16) & 0x3FFF, sheet, last);
                    else
                        stack.PushXRef(t.U8At(16), t.U16At(14) & 0x3FFF, sheet, last);
                    t.Skip(area ? 20 : 17);
                } else {
                    goto unknown;
                }
                break;
            }
            default:
            unknown:
                if (Strict) throw Exception(Format("The token %.2X can not be calculated", id));
                // Its text is the result.
                stack.PushString(AsciiToWide(Format("Unknown ptg[%.2X]", id)));
                t.SkipToEnd();
                break;
        }
        // An area of a token of the array class (an argument that takes an array, or an
        // operand inside one) stands for the array of its values where a value is taken.
        const uint8_t base8 = uint8_t(key & 0x1F);
        const bool reference = base8 == ptgRef || base8 == ptgArea || base8 == ptgRefN || base8 == ptgAreaN ||
                               base8 == ptgRef3d || base8 == ptgArea3d || base8 == ptgName || base8 == ptgNameX ||
                               base8 == ptgFunc || base8 == ptgFuncVar;
        if (IsOperandPtg(id) && (id & 0x60) == 0x60 && reference && stack.Count() > 0) {
            TFormulaValue& top = stack.Top();
            if (top.Kind == fvkArea || top.Kind == fvkXArea) top.Flag = 1;
        }
    }
    stack.Pop(result);
}

void CalculateFormula(TFormulaHandler& handler, TCalcBook& book, const uint8_t* tokens, int length, int col,
                      int row, int sheet, const TCellRefArray& chain, TFormulaValue& result, int block) {
    TCalculation calc(handler, book);
    calc.Run(tokens, length, TCalcBase{col, row, sheet}, chain, result, block);
}

}  // namespace xls
