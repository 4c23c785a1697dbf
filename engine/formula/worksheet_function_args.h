#pragma once
// What the worksheet functions share: their arguments read as the application reads them,
// ranges read in place, criteria of COUNTIF and its kind, and the table that names them.
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/formula/calculation.h"

namespace xls::wsf {

constexpr CellErrorIndex kNull = 1, kDiv0 = 2, kValue = 3, kRef = 4, kName = 5, kNum = 6, kNA = 7;

// A rectangle of cells (a reference argument), of values (an array) or a single value
// standing for one.
struct TGrid {
    bool Ref = false;
    int Sheet = 0, Col = 0, Row = 0, Rows = 1, Cols = 1;
    TFormulaValue Single;
    std::shared_ptr<const std::vector<TFormulaValue>> Items;  // an array's values, row by row
};

class TArgs {
public:
    TArgs(TFunctionContext& context, const TFormulaValueArray& args)
        : Calc(context.Calc), Base(context.Base), args_(args) {}

    TCalculation& Calc;
    const TCalcBase& Base;

    size_t Count() const { return args_.size(); }
    // Present and not left out.
    bool Given(size_t i) const { return i < args_.size() && args_[i].Kind != fvkEmpty; }
    const TFormulaValue& Raw(size_t i) const;
    const TFormulaValueArray& Args() const { return args_; }
    bool IsRef(size_t i) const;
    // The argument as a value: a reference its cell (an area the cell in the formula's row
    // or column), a blank cell empty.
    TFormulaValue Value(size_t i);
    // Each gives 0 or the error; the default stands for an argument left out.
    CellErrorIndex Number(size_t i, double& x) { return Calc.ToNumber(Raw(i), Base, x); }
    CellErrorIndex NumberOr(size_t i, double def, double& x);
    CellErrorIndex Int(size_t i, double def, double& x);  // truncated toward zero
    CellErrorIndex Text(size_t i, std::u16string& s) { return Calc.ToText(Raw(i), Base, s); }
    CellErrorIndex BoolOr(size_t i, bool def, bool& b);
    // A range argument (a reference of one sheet, or an array); #VALUE! for a list of
    // references or a reference over several sheets, an error its error; any other value
    // stands for a range of one cell.
    CellErrorIndex Grid(size_t i, TGrid& g) const;
    void At(const TGrid& g, int row, int col, TFormulaValue& v);
    // The values of arguments first .. last as SUM reads them: each cell of a range that
    // exists (fromRef), any other argument itself; visit returns false to stop.
    void Values(size_t first, size_t last, const std::function<bool(const TFormulaValue& v, bool fromRef)>& visit);
    // The numbers of those values as the statistics functions take them (from ranges only
    // numbers; given directly also booleans and number texts); the first error stops.
    CellErrorIndex Numbers(size_t first, size_t last, const std::function<void(double)>& visit);
    // Visits the cells of a grid that exist (a single value once), with their offsets.
    void VisitGrid(const TGrid& g, const std::function<bool(const TFormulaValue& v, int row, int col)>& visit);

private:
    const TFormulaValueArray& args_;
};

// A criterion of COUNTIF, SUMIF and the database functions: a value, or a text with a
// comparison in front ("<5", "<>a", "=", "a*"). A number to equal matches the texts that
// read as that number too. Of the database functions (startsWith) a text with no
// comparison in front matches the texts that begin with it.
class TCriterion {
public:
    TCriterion(const TFormulaValue& value, bool date1904, bool startsWith = false);
    bool Matches(const TFormulaValue& cell) const;
    // Whether a blank cell matches (a range's missing cells count as blank).
    bool MatchesBlank() const { return Matches(TFormulaValue()); }

private:
    enum TOp { opEQ, opNE, opLT, opLE, opGT, opGE };
    TOp op_ = opEQ;
    TFormulaValue value_;
    std::u16string pattern_;  // upper case, for texts compared with = and <>
    bool wildcards_ = false;
    bool date1904_ = false;
};

// Whether text matches pattern (both upper case): "*" any run, "?" any one character,
// "~" takes the next character as it is.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& text);
bool HasWildcards(const std::u16string& text);
// The text as a pattern that matches it alone.
std::u16string WildcardEscaped(const std::u16string& text);


using TFunction = void (*)(TArgs& args, TFormulaValue& result);
using TFunctionTable = std::unordered_map<std::string, TFunction>;
void AddMathFunctions(TFunctionTable& table);
void AddStatisticsFunctions(TFunctionTable& table);
void AddLookupFunctions(TFunctionTable& table);
void AddTextFunctions(TFunctionTable& table);
void AddDateFunctions(TFunctionTable& table);
void AddInfoFunctions(TFunctionTable& table);
void AddFinancialFunctions(TFunctionTable& table);
void AddDatabaseFunctions(TFunctionTable& table);
void AddAddInFunctions(TFunctionTable& table);
void AddEngineeringFunctions(TFunctionTable& table);
void AddDistributionFunctions(TFunctionTable& table);
void AddSecuritiesFunctions(TFunctionTable& table);
void AddRegressionFunctions(TFunctionTable& table);

}  // namespace xls::wsf
