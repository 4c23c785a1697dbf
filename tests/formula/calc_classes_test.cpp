// Classes of formulas where the calculator once departed from the values the spreadsheet
// application saved in real workbooks: each case is the formula, computed on the cells
// built below, and the application's value. What Gnumeric (ssconvert --recalc) and
// LibreOffice (headless) compute for the same file is kept in
// tests/fixtures/formulas/peer_classes.txt, made by make_peer_results.sh; where the two
// differ from each other or from the application, the code that computes the case says
// which is followed and why.
#include <gtest/gtest.h>

#include "common/record_builder.h"
#include "engine/model/rows.h"
#include "engine/workbook/book_calculation.h"
#include "formula/peer_results_support.h"

namespace xls {
namespace {

using test::Show;
using test::TCalcWorkbook;
using test::TResultCase;

// Sheet1: A1:A3 1, 2, 3, A4 blank, A5 "x"; B1, C1 the texts "2000/2/5" and "2000/6/1";
// G1:G3 1, 2, 3, G4 =SUBTOTAL(9,G1:G3), G5 =2*SUBTOTAL(9,G1:G3); H1 #REF!, H2 #VALUE!;
// E5, E6 the texts "abc" and "1"; J1:K3 a lookup table (a 3, b 4, c 5); L1:L3 "ab", 2, 3
// and the rest of column L blank.
// Data: A1 "text", A2 2.
const std::vector<TResultCase> kCases = {
    // SUBTOTAL leaves out the cells that hold a SUBTOTAL of their own
    {"SUBTOTAL(9,G1:G4)", "6"}, {"SUBTOTAL(9,G1:G5)", "6"}, {"SUBTOTAL(2,G1:G5)", "3"},
    {"SUBTOTAL(9,G1:G3,G4)", "12"}, {"SUBTOTAL(109,G1:G100)", "6"}, {"SUM(G1:G4)", "12"},
    // INDIRECT of whole rows or columns
    {"SUM(INDIRECT(\"Data!1:2\"))", "2"}, {"ROWS(INDIRECT(\"H:H\"))", "65536"}, {"COLUMNS(INDIRECT(\"$5:7\"))", "256"},
    {"SUM(INDIRECT(\"Data!$A:A\"))", "2"}, {"SUM(INDIRECT(\"A1:A3\"))", "6"},
    // ISBLANK of a blank cell in an array evaluation
    {"SUMPRODUCT(--ISBLANK(A1:A5))", "1"}, {"SUMPRODUCT(ISBLANK(A3:A4)*1)", "1"},
    // arrays in ordinary formulas: a value argument takes one value
    {"COLUMNS(IF(TRUE,E1:F1,{5,6,7,8}))", "2"}, {"MODE(VLOOKUP({\"a\",\"b\",\"b\"},J1:K3,2))", "#N/A"},
    {"VLOOKUP({\"b\",\"c\"},J1:K3,2)", "4"},
    // texts and blanks as dates
    {"DATEVALUE(\"2020-FEB-01\")", "43862"}, {"YEARFRAC(B1,C1)", "0.322222222222222"}, {"YEARFRAC(A4,A4)", "0"},
    {"DATEVALUE(\"2/1\")-DATE(YEAR(TODAY()),2,1)", "0"},
    // the day 1900-02-29 of the 1900 date system
    {"DATE(1900,2,29)", "60"}, {"DATE(1900,3,1)", "61"}, {"DATE(1900,2,30)", "61"}, {"DATE(1900,3,0)", "60"},
    {"DATE(1900,2,28)", "59"}, {"DAY(DATE(1900,2,29))", "29"},
    // a value argument's error comes before the errors of the cells of a range
    {"SUM(H1,-H2)", "#VALUE!"}, {"SUM(H1,H2)", "#REF!"}, {"SUM(H2,1/0)", "#DIV/0!"},
    // odds and ends
    {"SUMX2MY2(A4:A5,A4:A5)", "#DIV/0!"}, {"SUMX2PY2(A4:A5,A4:A5)", "#DIV/0!"}, {"SUMXMY2(A4:A5,A4:A5)", "#DIV/0!"},
    {"SUMX2MY2(A1:A2,A2:A3)", "-8"}, {"MODE(1,1,\"a\")", "1"}, {"MODE(1,TRUE,1,H2)", "#VALUE!"}, {"T(Data!A1:A2)", "\"text\""},
    {"WEEKNUM(DATE(2013,1,1),-1)", "#NUM!"}, {"WEEKNUM(DATE(2013,1,6),3)", "#NUM!"}, {"AND(\"1\",1)", "TRUE"},
    // WEEKNUM's kinds: 1 weeks from Sunday, 2 and 11 from Monday, 21 the ISO week; no other
    {"WEEKNUM(39516,-1)", "#NUM!"}, {"WEEKNUM(39516)", "11"}, {"WEEKNUM(39516,2)", "10"}, {"WEEKNUM(39516,11)", "10"},
    {"WEEKNUM(39516,21)", "10"}, {"WEEKNUM(DATE(2010,1,1),21)", "53"}, {"WEEKNUM(39516,0)", "#NUM!"},
    // AND and OR with no number or boolean beside their texts
    {"AND(E5,E6,\"1\")", "#VALUE!"}, {"OR(E5,E6,\"1\")", "#VALUE!"}, {"AND(E5,E6,1)", "TRUE"}, {"OR(E5:E6,0)", "FALSE"},
    // whole columns in array arithmetic
    {"SUMPRODUCT((L1:L65536>0)*1)", "3"}, {"SUMPRODUCT(LEN(L1:L65536))", "4"},
    // USDOLLAR is DOLLAR
    {"USDOLLAR(1234.567)", "\"$1,234.57\""}, {"USDOLLAR(-1234.567,1)", "\"($1,234.6)\""}, {"USDOLLAR(5,-1)", "\"$10\""},
    // an operator takes values: an area under SUM is the cell of the formula's row, none here
    {"SUM(A1:A3*2)", "#VALUE!"}, {"SUM(A1:A3*2,1)", "#VALUE!"}, {"SUM((A1:A3))*2", "12"},
};

void BuildInputs(TCalcWorkbook& w) {
    w.Set(0, 0, 0, "1");
    w.Set(0, 0, 1, "2");
    w.Set(0, 0, 2, "3");
    w.Set(0, 0, 4, "x");
    w.Set(0, 1, 0, "2000/2/5");
    w.Set(0, 2, 0, "2000/6/1");
    w.Set(0, 4, 4, "abc");
    w.Set(0, 4, 5, "'1");
    for (int row = 0; row < 3; ++row) w.Set(0, 6, row, std::to_string(row + 1));
    w.Set(0, 6, 3, "=SUBTOTAL(9,G1:G3)");
    w.Set(0, 6, 4, "=2*SUBTOTAL(9,G1:G3)");
    w.Sheet(0).SetErrorCell(7, 0, kErrRef, 15);
    w.Sheet(0).SetErrorCell(7, 1, kErrValue, 15);
    const char* keys[] = {"a", "b", "c"};
    for (int row = 0; row < 3; ++row) {
        w.Set(0, 9, row, keys[row]);
        w.Set(0, 10, row, std::to_string(row + 3));
    }
    w.Set(0, 11, 0, "ab");
    w.Set(0, 11, 1, "2");
    w.Set(0, 11, 2, "3");
    w.Set(1, 0, 0, "text");
    w.Set(1, 0, 1, "2");
}

// Column of the formulas: beyond the inputs, its rows not those of the ranges read.
constexpr int kColumn = 20;

TEST(ApplicationResults, ClassesOnceWrongOnRealWorkbooks) {
    TCalcWorkbook w;
    BuildInputs(w);
    test::CompareWithApplication(w, kColumn, kCases, "peer_classes.txt");
}

// IF of the value class in an ordinary formula takes the first element of an array that a
// function or an operator computed for its condition; other calls of the value class (ABS
// and the like) take such an array element by element. Array constants (and what is
// computed from them alone) stay arrays for IF too, and a call where an argument takes an
// array (SUMPRODUCT's) is of the array class. Gnumeric takes the first element for every
// call (COUNT(ABS(FREQUENCY(J1:J7,J1:J7))) 1); LibreOffice goes element by element, but
// its FREQUENCY counts the repeated bins otherwise. Sheet1: J1:J7 2, 2, 2, 2, 4, 4, 4,
// whose FREQUENCY over themselves is {4;0;0;0;3;0;0;0}; A1 a label.
const std::vector<TResultCase> kComputedArrayCases = {
    {"AVERAGE(ABS(IF((FREQUENCY($J$1:$J$7,$J$1:$J$7)-1)>0,1)))", "1"},
    {"AVERAGE(IF((FREQUENCY($J$1:$J$7,$J$1:$J$7)-1)>0,1))", "1"},
    {"MAX(ABS(FREQUENCY(J1:J7,J1:J7)-4))", "4"},
    {"SUM(FREQUENCY(J1:J7,J1:J7))", "7"},
    {"INDEX(FREQUENCY(J1:J7,J1:J7),5)", "3"},
    {"SUM(ABS({-1,-2}))", "3"},
    {"SUM(ABS({-1,-2}*2))", "6"},
    {"SUM(IF({TRUE,FALSE,TRUE},{1,2,3},0))", "4"},
    {"SUMPRODUCT(ABS(J1:J7-3))", "7"},
    {"SUMPRODUCT(LEN(J1:J7&\"ab\"))", "21"},
    {"SUMPRODUCT(--ISNUMBER(SEARCH(\"2\",J1:J7)))", "4"},
    {"SUMPRODUCT(ABS(FREQUENCY(J1:J7,J1:J7)-1))", "11"},
    {"COUNT(ABS(FREQUENCY(J1:J7,J1:J7)))", "8"},
    // IF's one value added to each element of the array: {5;1;1;1;4;1;1;1}
    {"AVERAGE(ABS(IF((FREQUENCY(J1:J7,J1:J7)-1)>0,1)+FREQUENCY(J1:J7,J1:J7)))", "1.875"},
    {"AVERAGE(ABS(IF((FREQUENCY(J1:J7,J1:J7)-1)>0,1)))", "1"},
    // IF under SUM or AVERAGE is of the reference class: it takes its condition's array
    // element by element ({1;0;0;0;1;0;0;0}).
    {"SUM(IF(FREQUENCY($J$1:$J$7,$J$1:$J$7)>0,1,0))", "2"},
    {"AVERAGE(IF(FREQUENCY($J$1:$J$7,$J$1:$J$7)>0,1,0))", "0.25"},
};

TEST(ApplicationResults, IfTakesOneValueOfAComputedArray) {
    TCalcWorkbook w;
    w.Set(0, 0, 0, "arrays");
    const char* j[] = {"2", "2", "2", "2", "4", "4", "4"};
    for (int row = 0; row < 7; ++row) w.Set(0, 9, row, j[row]);
    test::CompareWithApplication(w, 11, kComputedArrayCases, "peer_computed_arrays.txt");
}

// SUBTOTAL 101 to 111 leave out the rows hidden in the file, 1 to 11 take them. Sheet1:
// A1:A6 the numbers 1 to 6, rows 3 and 5 hidden (ROW records as a file has them), A7 "x".
const std::vector<TResultCase> kHiddenRowCases = {
    {"SUBTOTAL(109,A1:A6)", "13"}, {"SUBTOTAL(9,A1:A6)", "21"}, {"SUBTOTAL(101,A1:A6)", "3.25"},
    {"SUBTOTAL(102,A1:A6)", "4"}, {"SUBTOTAL(103,A1:A7)", "5"}, {"SUBTOTAL(3,A1:A7)", "7"},
    {"SUBTOTAL(104,A1:A6)", "6"}, {"SUBTOTAL(105,A3:A6)", "4"}, {"SUBTOTAL(106,A1:A6)", "48"},
    {"SUBTOTAL(107,A1:A6)", "2.21735578260835"}, {"SUBTOTAL(108,A1:A6)", "1.92028643696715"},
    {"SUBTOTAL(110,A1:A6)", "4.91666666666667"}, {"SUBTOTAL(111,A1:A6)", "3.6875"},
    {"SUBTOTAL(109,A3)", "0"}, {"SUBTOTAL(9,A3)", "3"}, {"SUBTOTAL(109,A1:A2,A5:A6)", "9"},
    {"SUBTOTAL(109,Sheet1!A1:A6)", "13"},
};

TEST(ApplicationResults, SubtotalLeavesOutHiddenRows) {
    TCalcWorkbook w;
    for (int row = 0; row < 6; ++row) w.Set(0, 0, row, std::to_string(row + 1));
    w.Set(0, 0, 6, "x");
    for (uint16_t row : {2, 4}) {
        const testcommon::Bytes rec = testcommon::Words({row, 0, 1, 255, 0, 0, kRowHidden | kRowAlwaysSet, 15});
        w.Sheet(0).Rows().SetRecROW(rec.data(), rec.size(), 15);
    }
    w.Sheet(0).Rows().Sort();
    test::CompareWithApplication(w, 10, kHiddenRowCases, "peer_subtotal.txt");
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// A running total (SUM($A$1:A2), SUM($A$1:A3), ...) adds to the sum before it only the
// rows it has more: each total equals the sum of a walk of its whole area to the last bit
// (SUM($A$1:An,0) walks it), whatever the order the totals are read in, with formula
// cells among the amounts computed on the way and an error stopping every total after it.
TEST(BookCalculation, RunningTotalsEqualTheSumsOfTheirWholeAreas) {
    TCalcWorkbook w;
    const int rows = 300;
    for (int row = 0; row < rows; ++row) w.Set(0, 0, row, std::to_string(0.1 * (row % 17) + 1e-7 * row));
    w.Set(0, 0, 49, "=A49*3");
    w.Set(0, 0, 120, "amount");
    w.Set(0, 0, 150, "=SUM($A$1:A150)");  // a total among the amounts
    w.Sheet(0).SetErrorCell(0, 250, kErrNA, 15);
    for (int row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row + 1);
        w.Set(0, 1, row, "=SUM($A$1:A" + n + ")");
        w.Set(0, 2, row, "=SUM($A$1:A" + n + ",0)");
    }
    TBookCalculation calc(w.Book);
    TFormulaValue total, walked;
    // From the last row up, then down again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < rows; ++i) {
            const int row = pass == 0 ? rows - 1 - i : i;
            calc.CellValue(0, 1, row, total);
            calc.CellValue(0, 2, row, walked);
            ASSERT_EQ(Show(total), Show(walked)) << "row " << row + 1;
            if (total.Kind == fvkNumber) {
                ASSERT_EQ(total.Number, walked.Number) << "row " << row + 1;
            }
        }
    }
    calc.CellValue(0, 1, rows - 1, total);
    EXPECT_EQ(Show(total), "e:#N/A");
    calc.CellValue(0, 1, 200, total);
    EXPECT_EQ(total.Kind, fvkNumber);
}

}  // namespace
}  // namespace xls
