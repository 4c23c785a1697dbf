#pragma once
// One top-level evaluation of the calculator: the token loop, the formula cells and names
// met on the way (each evaluated once, with circular references detected), and the
// conversions of values that operators and functions share. Conversions follow the
// spreadsheet: a reference reads its cell, a blank cell is empty, an error is passed on.
#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/formula/calculator.h"
#include "engine/formula/exact_index.h"
#include "engine/formula/linked_book.h"

namespace xls {

class TVarStack;

// The cell a formula belongs to: the sheet of its 2-D references and the base of its
// relative references, ROW() and COLUMN(). -1 where there is none.
struct TCalcBase {
    int Col = -1;
    int Row = -1;
    int Sheet = -1;
};

// Numbers and texts as spreadsheets convert them: a text as a typed entry is read
// (separators, currency, percent, dates and times as serials of the date system).
bool TextToNumber(const std::u16string& text, bool date1904, double& x);

class TCalculation {
    // The book with the cells of other workbooks that its file caches; Book is this.
    TLinkedBook linked_;

public:
    TCalculation(TFormulaHandler& handler, TCalcBook& book);

    TFormulaHandler& Handler;
    TCalcBook& Book;
    const TExcelVersion Version;
    // Unknown tokens and functions raise instead of giving their text as the value (for a
    // caller that falls back on the result a cell holds).
    bool Strict = false;

    // The top-level call (see CalculateFormula): computes afresh. block covers the tokens and
    // the data of their array constants after them (0: length).
    void Run(const uint8_t* tokens, int length, const TCalcBase& base, const TCellRefArray& chain,
             TFormulaValue& result, int block = 0);
    // The value of the formula cell, with the values computed so far kept (ForgetValues
    // drops them). A cell that can not be computed gives the result it holds, or raises
    // with the reason when it was entered in this session.
    void ComputeCell(int sheet, int col, int row, TFormulaValue& value);
    // Whether ComputeCell could not compute the formula cell: its value is the result the
    // cell holds.
    bool Failed(int sheet, int col, int row) const;
    void ForgetValues();
    // Evaluates tokens (followed by the data of their array constants up to block bytes,
    // when block is above length); the result is the top value as it stands (a reference
    // stays one).
    void Evaluate(const uint8_t* tokens, int length, const TCalcBase& base, TFormulaValue& result, int block = 0);

    // The value of a cell (empty when blank). A formula cell whose value is not known yet
    // gives 0 for now and is listed: the evaluation under way is repeated once it is known.
    void CellValue(int sheet, int col, int row, TFormulaValue& value);
    // The value of defined name index (0-based) for the base.
    void NameValue(int index, const TCalcBase& base, TFormulaValue& value);

    // A reference's cell value; an area by its cell in the base's row or column
    // (#VALUE! when there is none, or when it spans sheets); an array its first value;
    // a list of references #VALUE!; any other value as it is.
    void Deref(const TFormulaValue& v, const TCalcBase& base, TFormulaValue& out);
    // Each gives 0 or the error of the value: the value read, then converted as an
    // operator converts it (numbers from texts that read as numbers, booleans as 1 and 0,
    // empty as 0, "" or FALSE).
    CellErrorIndex ToNumber(const TFormulaValue& v, const TCalcBase& base, double& x);
    CellErrorIndex ToText(const TFormulaValue& v, const TCalcBase& base, std::u16string& text);
    CellErrorIndex ToBool(const TFormulaValue& v, const TCalcBase& base, bool& b);
    // A text read as a typed entry, dates in the book's date system (TextToNumber).
    bool TextNumber(const std::u16string& text, double& x) const { return TextToNumber(text, Book.Date1904(), x); }
    // A value that is read already (Deref) as text.
    std::u16string ValueText(const TFormulaValue& v) const;
    // Visits the value of each cell that exists in a reference or area (2-D on the base's
    // sheet, or 3-D over one sheet or several, sheet by sheet), row by row, in place, of
    // each reference of a list, and each value of an array (with its row and column in
    // the array); visit returns false to stop. False for a value of none of these kinds.
    bool VisitCells(const TFormulaValue& ref, const TCalcBase& base,
                    const std::function<bool(const TFormulaValue& value, int col, int row)>& visit);

    // Whether the evaluation under way is of an array formula: there an area given to an
    // operator or to a function's value argument stands for the array of its values.
    bool ArrayMode() const { return arrayMode_; }
    // Whether the evaluation under way is of a defined name's definition, whose calls take
    // arrays element by element as an array formula's do.
    bool InName() const { return depth_ > 0; }
    // Whether an operator or a function's value argument takes the value element by
    // element: an array, or an area meant as one (of an array formula, or marked by its
    // token's array class).
    bool Liftable(const TFormulaValue& v) const;
    // The value as an array: an area of one sheet the values of its cells (rows x
    // columns, blank cells empty), an array itself, any other value read (Deref), which
    // stands for every element. Raises for an array too large to be held.
    void ToArray(const TFormulaValue& v, const TCalcBase& base, TFormulaValue& out);

    // SUM of one area of one sheet into result; false for any other value. The sums of
    // areas that grow by rows from the same first rows and columns are kept, so that a
    // running total (SUM($A$1:A2), SUM($A$1:A3), ...) adds only the rows it has more: the
    // cells are added in the order a walk of the whole area takes, so the sum is the same
    // to the last bit, and a running total of n rows costs n cells, not n * n / 2.
    bool AreaSum(const TFormulaValue& area, const TCalcBase& base, TFormulaValue& result);

    // The index of the values of a row or column of cells of one sheet (col2 == col or
    // row2 == row), its places counted from the first cell, for exact searches. Null the
    // first time a line is asked for (one search reads the cells as well as an index
    // would), and while a formula cell of it waits for its value.
    const TExactIndex* LineIndex(int sheet, int col, int row, int col2, int row2);

private:
    // Strict: raises for an error of a code that names none (a damaged file's), so that
    // the formulas over it keep the results the file holds.
    void CheckErrorKnown(const TFormulaValue& v) const;

    enum TState : uint8_t { csPending, csDone, csFailed };
    struct TMemo {
        TState State = csPending;
        bool Entered = false;
        TFormulaValue Value;
        std::string Message;  // why a failed cell could not be computed
    };
    struct TWork {
        int Sheet, Col, Row;
    };
    // Computes the cells of the work list above floor, each after the cells it needs.
    void Drain(size_t floor);
    // Evaluates one formula (of the cell whose memo is self, if any), repeated until every
    // formula cell it needs is known; the work list computes those in between. False when
    // it takes part in a cycle.
    bool Settle(const uint8_t* tokens, int length, int block, const TCalcBase& base, const TMemo* self,
                TFormulaValue& result);
    // A formula cell met while still waiting for its own dependencies: the cells from it
    // to the top of the work list form a cycle and take the value 0.
    void CloseCycle(uint64_t key);
    // A reference to another workbook (EXTERNSHEET entry ixti) over the area: lkNone when
    // the entry names no other workbook, lkMissing when the file does not cache every
    // cell of the area, else lkCached with the places of its first and last sheet.
    enum TLink { lkNone, lkMissing, lkCached };
    // The SUPBOOK of another workbook that EXTERNSHEET entry ixti refers to; -1 for none.
    int OtherBook(int ixti) const;
    TLink LinkedSheets(int ixti, int col1, int row1, int col2, int row2, int& first, int& last);
    // The same for the span of sheets firstSheet..lastSheet of SUPBOOK book.
    TLink CachedSpan(int book, int firstSheet, int lastSheet, int col1, int row1, int col2, int row2, int& first,
                     int& last);
    // Pushes the name (1-based index) of another workbook that EXTERNSHEET entry ixti
    // refers to; false when the entry names no other workbook.
    bool LinkedName(int ixti, int index, TVarStack& stack);
    // What a reference to cells of another workbook that the file does not cache gives:
    // a formula of the file falls back on its result; an entered one is #REF!, as the
    // application shows a book it can not reach.
    void NotCached(TVarStack& stack);
    // A cell or area of another workbook read (through a reference a function made) that
    // the file does not cache every cell of: the formula is not computed.
    void LinkMissing();

    std::unordered_map<uint64_t, TMemo> cells_;
    // The sums of areas by their sheet, columns and first row (see AreaSum): up to Row2,
    // the first error of the cells in the order walked, or their sum.
    struct TAreaSum {
        int Row2 = 0;
        CellErrorIndex Error = 0;
        double Sum = 0;
    };
    std::unordered_map<uint64_t, TAreaSum> areaSums_;
    std::unordered_map<uint64_t, TMemo> names_;
    std::vector<TWork> work_;     // cells whose value is wanted, the next at the back
    // Evaluates an array formula whose first cell is base, into an array of its values
    // (or the single value it gives).
    void EvaluateArray(const uint8_t* tokens, int length, int block, const TCalcBase& base, TFormulaValue& result);

    std::vector<TWork> missing_;  // cells the evaluation under way met before their value
    bool cycle_ = false;          // the evaluation under way met a cell waiting on it
    // Lines searched so far: null until a second search builds the index.
    std::map<std::array<int, 5>, std::unique_ptr<TExactIndex>> indexes_;
    int depth_ = 0;
    bool arrayMode_ = false;
    bool entered_ = false;  // the formula under evaluation was entered in this session
    // The values of the array formulas computed so far, by their first cell.
    std::unordered_map<uint64_t, TFormulaValue> arrays_;
};

// An array's size (rows and columns); 1 x 1 for any other value.
void ArraySize(const TFormulaValue& v, int& rows, int& cols);
// The element at row and column of an array, as an array of other size is read: a single
// row or column stands for every row or column, a value outside it is #N/A; any other
// value stands for every element.
const TFormulaValue& ArrayItem(const TFormulaValue& v, int row, int col);
// The arrays of the most cells that an evaluation holds: 16 whole columns (some 80 MB);
// a larger one raises, and a formula of a file falls back on its result.
constexpr size_t kMaxArrayCells = size_t(1) << 20;

// Whether two numbers are equal as the application's searches and criteria take them: the
// same, or neighbours apart by one rounding (a unit in the last place).
bool NumbersEqual(double a, double b);
// Whether two numbers are equal as the comparison operators take them (=, <>, <, >, <=,
// >=): the same when each is rounded to 15 significant digits (SUM(E1:E3) of 10,
// -10.7142857142856 and 100.714285714286, 100.00000000000041, equals 100). Rounding keeps
// the order, so numbers that are not equal compare as they are.
bool NumbersEqualAt15Digits(double a, double b);
std::u16string NumberText(double x);
// Rounds half away from zero at decimal place digits of the value's 15 significant digits.
double RoundDecimal(double x, int digits);
// Orders two read values as spreadsheet comparisons do (numbers < texts < booleans; texts
// ignoring case; empty as 0, "" or FALSE): 0 and order -1, 0 or 1, or the first error.
// Numbers are equal as searches take them (NumbersEqual), or with byOperator as the
// comparison operators do (NumbersEqualAt15Digits).
CellErrorIndex CompareValues(const TFormulaValue& a, const TFormulaValue& b, int& order, bool byOperator = false);
// The binary search of an approximate match, as the application searches: of n sorted
// places the last one whose value is not above the value searched for. orderAt gives
// that order (-1, 0, 1) of place i, or false for a place of another kind, which is
// stepped over (towards the end). Unsorted places give the place the search lands on:
// an equal value ends it (at the last of the equal values that follow one another).
// -1 when there is none.
int ApproximateMatch(int n, const std::function<bool(int i, int& order)>& orderAt);
// A number value; #NUM! for a result that is no finite number.
void SetNumber(TFormulaValue& v, double x);

// The first error given directly as a value (not read from a cell) among arguments first
// to last: the application computes such arguments before the function reads its ranges,
// so their error comes before the errors of cells (SUM(H1,-H2) with H1 #REF! and H2
// #VALUE! is #VALUE!). 0 when there is none.
CellErrorIndex FirstValueError(const TFormulaValueArray& args, size_t first, size_t last);

// Built-in functions and the book's for the rest: pops count arguments, pushes the value.
// valueClass: the call's token is of the value class (see the array rules there).
void CallFunction(TCalculation& calc, TVarStack& stack, int id, int count, bool valueClass = false);

}  // namespace xls
