#pragma once
// Formulas of a built workbook compared with the values Gnumeric computes for them in the
// file the engine writes (ssconvert --recalc). Gnumeric's values are kept in a fixture
// (tests/fixtures/formulas), made by tests/fixtures/formulas/make_gnumeric_values.sh,
// which runs the tests with ORV2_REGENERATE_GNUMERIC=1 so that they compute the values
// afresh and write the fixture.
#include <functional>
#include <string>
#include <vector>

#include "formula/calc_support.h"

namespace xls::test {

struct TOracleCase {
    const char* Formula;
    // Where Gnumeric departs from the spreadsheet application: the application's value,
    // "|", then Gnumeric's (an empty text: any other value), or nullptr.
    const char* Excel = nullptr;
};

// Puts the formula of case i into column col of Sheet1, row i, and compares ours(i) with
// Gnumeric's value of that cell (numbers within tolerance, relative above 1).
void CompareWithGnumeric(TCalcWorkbook& w, int col, const std::vector<TOracleCase>& cases,
                         const std::string& fixture, double tolerance,
                         const std::function<TFormulaValue(int row)>& ours);

// One CSV line into its fields.
std::vector<std::string> CsvFields(const std::string& line);
// Our value as Gnumeric's CSV shows it, numbers aside.
std::string AsCsv(const TFormulaValue& v);
// Whether our value is the text of a CSV field (numbers within tolerance, relative above 1).
bool SameValue(const TFormulaValue& ours, const std::string& theirs, double tolerance);
std::string FixturePath(const std::string& fixture);
// Gnumeric's values of column col (of count rows), computed now from the file the book
// writes.
std::vector<std::string> RunGnumeric(TCalcWorkbook& w, int col, size_t count, const std::string& fixture);

}  // namespace xls::test
