#pragma once
// Formulas whose results the spreadsheet application gives, held by the worksheet-function
// library. Each table carries the application's result; the values Gnumeric (ssconvert
// --recalc) and LibreOffice (soffice --convert-to csv) compute for the same formulas in
// the file the engine writes are kept beside it in a fixture (tests/fixtures/formulas),
// made by tests/fixtures/formulas/make_peer_results.sh, which runs the tests with
// ORV2_REGENERATE_PEERS=1.
#include <functional>
#include <string>
#include <vector>

#include "formula/calc_support.h"

namespace xls::test {

struct TResultCase {
    const char* Formula;
    // The application's result: a number, TRUE/FALSE, an error, or a text in quotes.
    const char* Excel;
};

// The formulas of the cases go into column col of the first sheet, row i the case i;
// each result computed with the library plugged in must be the application's. The
// fixture must list the cases' formulas, with the peers' values.
void CompareWithApplication(TCalcWorkbook& w, int col, const std::vector<TResultCase>& cases,
                            const std::string& fixture);

}  // namespace xls::test
