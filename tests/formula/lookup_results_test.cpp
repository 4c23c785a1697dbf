// MATCH with wildcards in its approximate kinds, and the errors INDEX gives for places
// outside its range, as the application gives them: a negative place is #VALUE!, a whole
// row or column taken as a cell's value where the cell's row or column meets none of it
// #VALUE! as any area is (the whole column of an area whose rows the cell is beside gives
// the cell there); one index over an area of several rows and columns is #REF!; an
// expression as INDEX's range is the array of its values. The application's results, with
// the values Gnumeric and LibreOffice compute in tests/fixtures/formulas/peer_lookup.txt:
// LibreOffice gives the application's #VALUE! for a whole row or column, Gnumeric #REF!.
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
    {"INDEX(C1:C4,0)", "#VALUE!"},
    {"INDEX(C1:D4,0,1)", "#VALUE!"},
    // An expression as INDEX's range is the array of its values, as long as a column.
    {"INDEX(C1:C65536*2,10)", "20"},
    {"INDEX(C1:C65535*2,10)", "20"},
    {"INDEX(C1:D65536*2,10,2)", "200"},
    {"SUM(INDEX(C1:C20*2,0))", "420"},
    {"MATCH(TRUE,INDEX(C1:C20>5,0),0)", "6"},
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

// INDEX of row or column 0 gives the whole column or row of its area (both for 0 and 0),
// which a cell takes as its value only where its row or column meets it: in B9 and B10
// INDEX(K6:M8,0,0) and INDEX(K6:M6,0) are #VALUE!, as in every other cell outside rows 6
// to 8 or columns K to M; SUM takes them whole. One index over K6:M8 is #REF!, where
// Gnumeric counts the cells row by row and LibreOffice takes the whole row. Sheet1: K6:M8
// the numbers 1 to 9, row by row; A1 a label; the formulas in B1:B14.
const std::vector<TResultCase> kWholeLineCases = {
    {"INDEX(K6:M8,2,3)", "6"},
    {"INDEX(K6:M8,0,3)", "#VALUE!"},
    {"SUM(INDEX(K6:M8,0,0))", "45"},
    {"SUM(INDEX(K6:M8,0,2))", "15"},
    {"SUM(INDEX(K6:M8,3,0))", "24"},
    {"INDEX(K6:K8,0)", "1"},
    {"INDEX(K6:M8,0,1)", "4"},
    {"INDEX(K6:M8,2,0)", "#VALUE!"},
    {"INDEX(K6:M8,0,0)", "#VALUE!"},
    {"INDEX(K6:M6,0)", "#VALUE!"},
    // One index over an area of several rows and columns is no place in it, 0 too.
    {"INDEX(K6:M8,1)", "#REF!"},
    {"INDEX(K6:M8,0)", "#REF!"},
    {"INDEX(K6:M8,3)", "#REF!"},
    {"SUM(INDEX(K6:M8,2))", "#REF!"},
};

TEST(ApplicationResults, IndexOfAWholeRowOrColumnMeetsTheFormulasCell) {
    test::TCalcWorkbook w;
    w.Set(0, 0, 0, "index");
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) w.Set(0, 10 + col, 5 + row, std::to_string(row * 3 + col + 1));
    test::CompareWithApplication(w, 1, kWholeLineCases, "peer_index.txt");
}

// Approximate searches (VLOOKUP, HLOOKUP, MATCH of kind 1 or -1) search by halves as the
// application does, so that unsorted cells give the cell its search lands on; cells of
// another kind than the value searched for, blanks among them, are stepped over.
// Sheet1: A1:A20 texts in no order; C1:C10 numbers in no order (D1:D10 their places);
// E1:E9 ascending numbers among texts, a blank and TRUE; G1:G7 ascending with equal
// values (H1:H7 their places); I1:I6 descending with equal values; K1:K6 numbers in no
// order; A31:F31 numbers in no order over letters; A34:H34 numbers among texts, a blank
// and TRUE. The texts of A1:A20 and what VLOOKUP of each gives are a table the
// application's users published (VLOOKUP(M,...) is M, not the F a search on past equal
// values reaches). Gnumeric gives every result of the table; LibreOffice parts from it
// on unsorted cells (VLOOKUP("M",...) "A") and does not step over cells of another kind
// (MATCH("c",E1:E9) #N/A, where the application, which finds the last text of a column
// with LOOKUP of a text after all others, gives the text before).
const std::vector<TResultCase> kApproximateCases = {
    {"VLOOKUP(\"M\",A1:A20,1)", "\"M\""},
    {"VLOOKUP(\"Y\",A1:A20,1)", "\"Y\""},
    {"VLOOKUP(\"R\",A1:A20,1)", "\"P\""},
    {"VLOOKUP(\"N\",A1:A20,1)", "\"F\""},
    {"VLOOKUP(\"D\",A1:A20,1)", "\"C\""},
    {"VLOOKUP(\"L\",A1:A20,1)", "\"K\""},
    {"VLOOKUP(\"V\",A1:A20,1)", "\"T\""},
    {"VLOOKUP(\"E\",A1:A20,1,TRUE)", "\"E\""},
    {"MATCH(\"Q\",A1:A20)", "15"},
    {"MATCH(\"0\",A1:A20,1)", "#N/A"},
    {"MATCH(\"ZZ\",A1:A20,1)", "20"},
    {"VLOOKUP(5,A1:A20,1)", "#N/A"},
    {"MATCH(6,C1:C10)", "2"},
    {"MATCH(4,C1:C10)", "2"},
    {"MATCH(0,C1:C10)", "#N/A"},
    {"MATCH(11,C1:C10)", "10"},
    {"VLOOKUP(8.5,C1:D10,2)", "8"},
    {"MATCH(3,C1:C10,-1)", "10"},
    {"MATCH(6,C1:C10,-1)", "5"},
    {"MATCH(4,E1:E9)", "3"},
    {"MATCH(6,E1:E9)", "5"},
    {"MATCH(100,E1:E9)", "9"},
    {"MATCH(\"c\",E1:E9)", "2"},
    {"MATCH(\"z\",E1:E9)", "6"},
    {"MATCH(\"a\",E1:E9)", "#N/A"},
    {"MATCH(TRUE,E1:E9)", "7"},
    {"MATCH(0.5,E1:E9)", "#N/A"},
    {"VLOOKUP(8,E1:E9,1)", "7"},
    {"MATCH(2,G1:G7)", "4"},
    {"VLOOKUP(5,G1:H7,2)", "7"},
    {"VLOOKUP(4,G1:H7,2)", "5"},
    {"MATCH(6,G1:G7)", "7"},
    {"MATCH(0,G1:G7)", "#N/A"},
    {"MATCH(6,I1:I6,-1)", "2"},
    {"MATCH(10,I1:I6,-1)", "#N/A"},
    {"MATCH(0,I1:I6,-1)", "6"},
    {"MATCH(4,K1:K6,-1)", "#N/A"},
    {"MATCH(8,K1:K6,-1)", "#N/A"},
    {"HLOOKUP(5,A31:F32,2)", "\"b\""},
    {"HLOOKUP(2,A31:F32,2)", "#N/A"},
    {"HLOOKUP(9,A31:F32,2)", "\"f\""},
    {"HLOOKUP(0,A31:F32,2)", "#N/A"},
    {"HLOOKUP(5,A34:H34,1)", "4"},
    {"MATCH(7,A34:H34)", "6"},
    {"MATCH(\"x\",A34:H34,1)", "1"},
    {"MATCH(\"z\",A34:H34,1)", "5"},
};

TEST(ApplicationResults, ApproximateLookupLandsWhereTheSearchByHalvesLands) {
    test::TCalcWorkbook w;
    const char* texts[] = {"A", "R", "N", "D", "C", "Q", "E", "G", "H", "I",
                           "L", "K", "M", "F", "P", "S", "T", "W", "Y", "V"};
    for (int row = 0; row < 20; ++row) w.Set(0, 0, row, texts[row]);
    const char* unsorted[] = {"5", "1", "9", "3", "7", "2", "8", "4", "10", "6"};
    for (int row = 0; row < 10; ++row) {
        w.Set(0, 2, row, unsorted[row]);
        w.Set(0, 3, row, std::to_string(row + 1));
    }
    const char* mixed[] = {"1", "b", "3", "", "5", "d", "TRUE", "7", "9"};
    for (int row = 0; row < 9; ++row)
        if (*mixed[row]) w.Set(0, 4, row, mixed[row]);
    const char* equal[] = {"1", "2", "2", "2", "3", "5", "5"};
    for (int row = 0; row < 7; ++row) {
        w.Set(0, 6, row, equal[row]);
        w.Set(0, 7, row, std::to_string(row + 1));
    }
    const char* descending[] = {"9", "7", "5", "5", "3", "1"}, *noOrder[] = {"3", "9", "1", "7", "5", "2"};
    for (int row = 0; row < 6; ++row) {
        w.Set(0, 8, row, descending[row]);
        w.Set(0, 10, row, noOrder[row]);
    }
    const char* across[] = {"4", "1", "6", "2", "8", "3"}, *letters[] = {"a", "b", "c", "d", "e", "f"};
    for (int col = 0; col < 6; ++col) {
        w.Set(0, col, 30, across[col]);
        w.Set(0, col, 31, letters[col]);
    }
    const char* mixedRow[] = {"x", "2", "", "4", "y", "6", "8", "TRUE"};
    for (int col = 0; col < 8; ++col)
        if (*mixedRow[col]) w.Set(0, col, 33, mixedRow[col]);
    test::CompareWithApplication(w, 25, kApproximateCases, "peer_approximate.txt");
}

}  // namespace
}  // namespace xls
