// Formulas evaluated through the engine on a built workbook, compared with what Gnumeric
// computes for the same formulas in the file the engine writes (ssconvert --recalc; the
// values kept in tests/fixtures/formulas, see gnumeric_support.h).
// Where Gnumeric departs from the spreadsheet whose files these are, the case carries
// that spreadsheet's value.
#include <gtest/gtest.h>

#include "formula/calc_support.h"
#include "formula/gnumeric_support.h"

namespace xls {
namespace {

using test::TCalcWorkbook;
using test::TOracleCase;

const std::vector<TOracleCase> kCases = {
    // arithmetic and precedence
    {"1+2*3"}, {"(1+2)*3"}, {"2^3^2"}, {"-2^2"}, {"7-10/4"}, {"10/4*2"}, {"50%*4"}, {"-A1+A2"},
    {"A1*A2-A3"}, {"A9+1"}, {"A4+1"}, {"A5+1"}, {"A6+1"}, {"A8+1"}, {"1/0"}, {"A1/A6"}, {"0^0"},
    {"0^-1", "#DIV/0!|#NUM!"}, {"(-8)^(1/3)"}, {"2^0.5"}, {"1E+300*1E+300", "#NUM!|"}, {"A1&A4"}, {"A4&A5&A10"},
    {"\"x\"&A6&\"y\""}, {"A8&\"x\""}, {"0.1+0.2"}, {"1/3"}, {"A3:A5+1"}, {"A1:A3*2"},
    // comparisons of numbers, texts and booleans
    {"1<2"}, {"2<=1"}, {"A1=5"}, {"A1<>5"}, {"\"a\"<\"b\""}, {"\"a\"=\"A\""}, {"\"b\">\"AB\""},
    {"1<\"a\""}, {"\"a\"<TRUE"}, {"TRUE>1"}, {"1=TRUE"}, {"\"1\"=1"}, {"A6=0"}, {"A6=\"\""}, {"A6=FALSE"},
    {"A8=1"}, {"A4>=\"ABC\""},
    // functions
    {"SUM(A1:A10)"}, {"SUM(A1,A2,10)"}, {"SUM(C5:C9)"}, {"SUM(A8,1)"}, {"SUM(A4)"},
    {"SUM(TRUE,1)", "2|1"}, {"SUM(\"3\",1)", "4|1"}, {"COUNT(A1:A10)"}, {"COUNT(A1,A4,A8,7)"},
    {"COUNT(TRUE,\"1\",\"a\")", "2|0"}, {"AVERAGE(A1:A10)"}, {"AVERAGE(A4:A6)"}, {"AVERAGE(1,2,4)"},
    {"MIN(A1:A10)"}, {"MAX(A1:A10)"}, {"MIN(A4:A6)"}, {"MAX(A4:A6)"}, {"MAX(-5,-3)"},
    {"MIN(TRUE,5)", "1|5"}, {"STDEV(A1:A3)"}, {"STDEV(A1)"}, {"STDEV(1,2,3,4)"}, {"STDEV(A4:A6)"},
    {"NPV(0.1,A1:A3)"}, {"NPV(0.1,C1:D3)"}, {"NPV(0.05,100,-50,A1)"}, {"NPV(-1,1,2)"}, {"NPV(A4,1)", "#VALUE!|0"},
    {"ISNA(A8)"}, {"ISNA(A1)"}, {"ISNA(A6)"}, {"ISERROR(A8)"}, {"ISERROR(A4)"}, {"ISERROR(1/0)"},
    {"ROW()"}, {"COLUMN()"}, {"ROW(C7)"}, {"COLUMN(B2:D5)"}, {"NA()"}, {"ISNA(NA())"},
    {"DOLLAR(1234.567)"}, {"DOLLAR(-1234.567)"}, {"DOLLAR(0.125,2)"}, {"DOLLAR(1234.567,-2)"},
    {"DOLLAR(A1,1)"}, {"FIXED(1234.567)"}, {"FIXED(1234.567,1,TRUE)"}, {"FIXED(-0.5,0)"}, {"FIXED(2.5,0)"},
    {"FIXED(1234567.891,-3)"}, {"SIN(1)"}, {"COS(A1)"}, {"TAN(0.5)"}, {"ATAN(1)"}, {"SIN(A4)"},
    {"SIN(A8)"}, {"PI()"}, {"EXP(1)"}, {"EXP(1000)", "#NUM!|"}, {"LN(10)"}, {"LN(0)"}, {"LN(-1)"},
    {"LOG10(1000)"}, {"LOG10(-1)"}, {"ABS(A7)"}, {"INT(-1.5)"}, {"INT(2.7)"}, {"INT(A9)"},
    {"SIGN(A7)"}, {"SIGN(0)"}, {"ROUND(2.5,0)"}, {"ROUND(-2.5,0)"}, {"ROUND(3.5,0)"}, {"ROUND(1.005,2)", "1.01|1"},
    {"ROUND(0.285,2)", "0.29|0.28"}, {"ROUND(1234.5,-2)"}, {"ROUND(A10,0)"}, {"ROUND(-0.5,0)"}, {"ROUND(A4,1)"},
    {"LOOKUP(2,C1:C3)"}, {"LOOKUP(2.5,C1:C3,D1:D3)"}, {"LOOKUP(0,C1:C3)"}, {"LOOKUP(9,C1:C3,D1:D3)"},
    {"LOOKUP(\"y\",D1:D3,C1:C3)"}, {"LOOKUP(2,C1:D3)"}, {"LOOKUP(A1,A1:A3)"},
    {"TRUE()"}, {"FALSE()"}, {"AND(1,TRUE)"}, {"AND(A1:A3)"}, {"AND(A5,0)"}, {"AND(A4)"}, {"OR(0,FALSE)"},
    {"OR(A1:A10)"}, {"OR(A6)"}, {"NOT(0)"}, {"NOT(A5)"}, {"NOT(\"TRUE\")"}, {"NOT(A6)"},
    {"MOD(-1,3)"}, {"MOD(1,-3)"}, {"MOD(5.5,2)"}, {"MOD(5,0)"}, {"MOD(A9,5)"},
    {"FIND(\"b\",\"abc\")"}, {"FIND(\"z\",\"abc\")"}, {"FIND(\"\",\"abc\")"}, {"FIND(\"c\",\"abcabc\",4)"},
    {"FIND(\"B\",A4)"}, {"FIND(\"b\",A4,0)"}, {"ISNUMBER(A1)"}, {"ISNUMBER(A9)"}, {"ISNUMBER(A6)"},
    {"ISNUMBER(\"1\")"}, {"CONCATENATE(\"a\",1,TRUE)"}, {"CONCATENATE(A4,A1,A6)"}, {"CONCATENATE(A8)"},
    {"IF(A1>5,\"big\",\"small\")"}, {"IF(A5,A1)"}, {"IF(0,1)"}, {"IF(TRUE,)"}, {"IF(A6,1,2)"},
    {"IF(A8,1,2)"}, {"IF(\"TRUE\",1,2)"}, {"IF(\"a\",1,2)", "#VALUE!|2"}, {"IF(A1,A2:A3)"},
    // names, 3-D references and chains of formula cells
    {"SUM(Prices)"}, {"Twice+1"}, {"Rate/4"}, {"Data!A1+Data!A2"}, {"SUM(Data!A1:B2)"},
    {"COUNT(Data!A1:B2,Prices)"}, {"B3"}, {"B3*2+B1"}, {"SUM(B1:B3)"}, {"E3"}, {"SUM(E1:E3)"},
};

// Sheet1: A1:A10 inputs of every kind, B1:B3 a chain, C1:D3 a lookup table, E1:E3 a
// chain entered bottom up; Data: A1:B2; names Prices, Rate and Twice.
void BuildInputs(TCalcWorkbook& w) {
    const char* a[] = {"5", "6", "7", "abc", "TRUE", "", "-5", "", "'12", "0.5"};
    for (int row = 0; row < 10; ++row) w.Set(0, 0, row, a[row]);
    w.Sheet(0).SetErrorCell(0, 7, kErrNA, 15);
    w.Set(0, 1, 0, "=A1+1");
    w.Set(0, 1, 1, "=B1*2");
    w.Set(0, 1, 2, "=B2+B1");
    w.Set(0, 2, 0, "1");
    w.Set(0, 2, 1, "2");
    w.Set(0, 2, 2, "3");
    w.Set(0, 3, 0, "x");
    w.Set(0, 3, 1, "y");
    w.Set(0, 3, 2, "z");
    w.Set(0, 4, 2, "=E2+1");
    w.Set(0, 4, 1, "=E1*3");
    w.Set(0, 4, 0, "=A2");
    w.Set(1, 0, 0, "10");
    w.Set(1, 0, 1, "20");
    w.Set(1, 1, 0, "text");
    w.Set(1, 1, 1, "TRUE");
    w.AddName(u"Prices", u"Sheet1!$A$1:$A$3");
    w.AddName(u"Rate", u"Data!$A$1");
    w.AddName(u"Twice", u"Rate*2");
}

TEST(CalculatorOracle, FormulasGiveWhatGnumericComputesForTheSavedFile) {
    TCalcWorkbook w;
    BuildInputs(w);
    test::CompareWithGnumeric(w, 6, kCases, "gnumeric_calculator.txt", 1e-12,
                              [&](int row) { return w.Calc(0, 6, row); });
}

}  // namespace
}  // namespace xls
