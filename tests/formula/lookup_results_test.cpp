// MATCH with wildcards in its approximate kinds, and the errors INDEX gives for places
// outside its range, as the application gives them: a negative place is #VALUE!, a whole
// row or column taken as a cell's value where the cell's row or column meets none of it
// #REF! (the whole column of an area whose rows the cell is beside gives the cell there). The application's results, with the
// values Gnumeric and LibreOffice compute in tests/fixtures/formulas/peer_lookup.txt.
#include <gtest/gtest.h>

#include "formula/peer_results_support.h"

namespace xls {
namespace {

using test::TResultCase;

// Sheet1: A1 a label, C1:D20 a table of numbers, H1:H6 texts in no order.
const std::vector<TResultCase> kCases = {
    {"MATCH(\"ed*\",H1:H6,-1)", "3"},
    {"MATCH(\"ed*\",H1:H6,1)", "3"},
    {"MATCH(\"f?g\",H1:H6,-1)", "4"},
    {"MATCH(\"zz*\",H1:H6,-1)", "#N/A"},
    {"MATCH(\"ed*\",H1:H6,0)", "3"},
    {"INDEX(C1:D4,-1,1)", "#VALUE!"},
    {"INDEX(C1:D4,1,-1)", "#VALUE!"},
    {"INDEX(C1:C4,-2)", "#VALUE!"},
    {"INDEX(C1:D4,5,1)", "#REF!"},
    {"INDEX(C1:D4,1,3)", "#REF!"},
    {"INDEX(C1:C12,0)", "11"},
    {"INDEX(C1:D12,0,2)", "120"},
    {"SUM(INDEX(C1:D4,0,1))", "10"},
    // Rows 14 to 16: the formula's row meets the first area only.
    {"INDEX(C1:C20,0)", "14"},
    {"INDEX(C1:C4,0)", "#REF!"},
    {"INDEX(C1:D4,0,1)", "#REF!"},
};

TEST(ApplicationResults, MatchAndIndexFindTheirPlaces) {
    test::TCalcWorkbook w;
    w.Set(0, 0, 0, "lookup");
    for (int row = 0; row < 20; ++row) {
        w.Set(0, 2, row, std::to_string(row + 1));
        w.Set(0, 3, row, std::to_string((row + 1) * 10));
    }
    const char* texts[] = {"apple", "bob", "edward", "fig", "dan", "zed"};
    for (int row = 0; row < 6; ++row) w.Set(0, 7, row, texts[row]);
    test::CompareWithApplication(w, 10, kCases, "peer_lookup.txt");
}

}  // namespace
}  // namespace xls
