#pragma once
// One top-level evaluation of the calculator: the token loop, the formula cells and names
// met on the way (each evaluated once, with circular references detected), and the
// conversions of values that operators and functions share. Conversions follow the
// spreadsheet: a reference reads its cell, a blank cell is empty, an error is passed on.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/formula/calculator.h"

namespace xls {

class TVarStack;

// The cell a formula belongs to: the sheet of its 2-D references and the base of its
// relative references, ROW() and COLUMN(). -1 where there is none.
struct TCalcBase {
    int Col = -1;
    int Row = -1;
    int Sheet = -1;
};

class TCalculation {
public:
    TCalculation(TFormulaHandler& handler, TCalcBook& book);

    TFormulaHandler& Handler;
    TCalcBook& Book;
    const TExcelVersion Version;

    // The top-level call (see CalculateFormula).
    void Run(const uint8_t* tokens, int length, const TCalcBase& base, const TCellRefArray& chain,
             TFormulaValue& result);
    // Evaluates tokens; the result is the top value as it stands (a reference stays one).
    void Evaluate(const uint8_t* tokens, int length, const TCalcBase& base, TFormulaValue& result);

    // The value of a cell (empty when blank; a formula cell evaluated once).
    void CellValue(int sheet, int col, int row, TFormulaValue& value);
    // The value of defined name index (0-based) for the base.
    void NameValue(int index, const TCalcBase& base, TFormulaValue& value);

    // A reference's cell value; an area by its cell in the base's row or column
    // (#VALUE! when there is none); any other value as it is.
    void Deref(const TFormulaValue& v, const TCalcBase& base, TFormulaValue& out);
    // Each gives 0 or the error of the value: the value read, then converted as an
    // operator converts it (numbers from texts that read as numbers, booleans as 1 and 0,
    // empty as 0, "" or FALSE).
    CellErrorIndex ToNumber(const TFormulaValue& v, const TCalcBase& base, double& x);
    CellErrorIndex ToText(const TFormulaValue& v, const TCalcBase& base, std::u16string& text);
    CellErrorIndex ToBool(const TFormulaValue& v, const TCalcBase& base, bool& b);
    // A value that is read already (Deref) as text.
    std::u16string ValueText(const TFormulaValue& v) const;

private:
    struct TMemo {
        bool Done = false;
        TFormulaValue Value;
    };
    void Circular() const;

    std::unordered_map<uint64_t, TMemo> cells_;
    std::unordered_map<uint64_t, TMemo> names_;
    std::vector<TCalcBase> chain_;  // formula cells under evaluation, the first at the top
    int depth_ = 0;
};

// Numbers and texts as spreadsheets convert them.
bool TextToNumber(const std::u16string& text, double& x);
std::u16string NumberText(double x);
// Rounds half away from zero at decimal place digits of the value's 15 significant digits.
double RoundDecimal(double x, int digits);
// Orders two read values as spreadsheet comparisons do (numbers < texts < booleans; texts
// ignoring case; empty as 0, "" or FALSE): 0 and order -1, 0 or 1, or the first error.
CellErrorIndex CompareValues(const TFormulaValue& a, const TFormulaValue& b, int& order);
// A number value; #NUM! for a result that is no finite number.
void SetNumber(TFormulaValue& v, double x);

// Built-in functions and the book's for the rest: pops count arguments, pushes the value.
void CallFunction(TCalculation& calc, TVarStack& stack, int id, int count);

}  // namespace xls
