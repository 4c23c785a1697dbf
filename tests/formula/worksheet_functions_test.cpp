// The worksheet-function library on a built workbook, compared with what Gnumeric computes
// for the same formulas in the file the engine writes (ssconvert --recalc). Where Gnumeric
// departs from the spreadsheet application, the case carries the application's value:
// INDEX with a row of 0 gives the whole column, RANK of a number not in the list is #N/A,
// the 1900 system's day 60 is 1900-02-29, and ROUNDUP reads its number at 15 significant
// digits first (0.1*3 rounds up as 0.3 does), as LibreOffice does too; DGET of more than
// one matching row is #NUM!; SUM and COUNT of a list of references take every area of
// it, where Gnumeric gives #VALUE! or counts only one. Gnumeric's values are kept in
// tests/fixtures/formulas (see gnumeric_support.h). Of the securities and the add-in's
// functions: COUPNCD and COUPPCD are the serials Gnumeric shows as dates; COUPDAYSNC of
// the US basis is the period's days less COUPDAYBS, as LibreOffice has it, where Gnumeric
// counts the days; PRICEMAT is the value the application saved in the corpus (and
// LibreOffice computes), where Gnumeric differs; CONVERT of units of two kinds is #N/A,
// Gnumeric's #NUM!; PHONETIC, which Gnumeric lacks, is the text where no reading is kept;
// the functions called inside SUMPRODUCT's arguments take every cell of their ranges
// (SUMPRODUCT(LEN(B1:B6)) adds the lengths), where Gnumeric reads one cell and gives
// #VALUE!; an operator on an array constant in an ordinary formula gives an array
// (SUM({1,2,3}*2) is 12), where Gnumeric takes the constant's first value; ROMAN's form TRUE is the classic numeral and FALSE the most concise (Gnumeric reads
// them as 1 and 0).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/formula/worksheet_functions.h"
#include "engine/workbook/book_calculation.h"
#include "formula/calc_support.h"
#include "formula/gnumeric_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

using test::Show;
using test::TCalcWorkbook;
using test::TOracleCase;

// Sheet1: A1:A10 numbers 1..10 (A5 blank), B1:B6 texts, C1:D4 a sorted table, E1 a date.
const std::vector<TOracleCase> kCases = {
    // lookup and reference
    {"VLOOKUP(2,C1:D4,2)"}, {"VLOOKUP(2.5,C1:D4,2,TRUE)"}, {"VLOOKUP(3,C1:D4,2,FALSE)"}, {"VLOOKUP(9,C1:D4,2,FALSE)"},
    {"VLOOKUP(0,C1:D4,2)"}, {"VLOOKUP(\"b*\",B1:B6,1,FALSE)"}, {"VLOOKUP(2,C1:D4,3)"}, {"HLOOKUP(3,A1:D2,2,FALSE)"},
    {"MATCH(3,C1:C4,0)"}, {"MATCH(3.5,C1:C4)"}, {"MATCH(\"c*\",B1:B6,0)"}, {"MATCH(\"zz\",B1:B6,0)"},
    {"MATCH(0,C1:C4)"}, {"INDEX(C1:D4,2,2)"}, {"INDEX(C1:C4,3)"}, {"SUM(INDEX(C1:D4,0,1))", "10|#REF!"}, {"INDEX(C1:D4,5,1)"},
    {"CHOOSE(2,\"a\",\"b\",\"c\")"}, {"CHOOSE(4,1,2)"}, {"SUM(CHOOSE(1,A1:A3,C1:C4))"},
    {"ROWS(A1:D7)"}, {"COLUMNS(A1:D7)"}, {"SUM(OFFSET(A1,1,0,3,1))"}, {"OFFSET(C1,2,1)"},
    {"INDIRECT(\"C2\")"}, {"SUM(INDIRECT(\"A1:A4\"))"}, {"INDIRECT(\"Data!A1\")"},
    {"ADDRESS(2,3)"}, {"ADDRESS(2,3,4)"}, {"ADDRESS(1,1,1,FALSE)"}, {"ADDRESS(1,1,1,TRUE,\"Data\")"},
    // conditional counts and sums
    {"COUNTIF(A1:A10,\">5\")"}, {"COUNTIF(A1:A10,5)"}, {"COUNTIF(B1:B6,\"b*\")"}, {"COUNTIF(A1:A10,\"\")"},
    {"COUNTIF(B1:B6,\"<>apple\")"}, {"COUNTIF(A1:A10,\"<=3\")"}, {"SUMIF(A1:A10,\">5\")"},
    {"SUMIF(C1:C4,\">=2\",D1:D4)"}, {"SUMIF(B1:B6,\"b*\",A1:A6)"}, {"COUNTA(A1:B10)"}, {"COUNTA(1,\"\",TRUE)"},
    {"COUNTBLANK(A1:A10)"}, {"SUMPRODUCT(A1:A4,C1:C4)"}, {"SUMPRODUCT(C1:D4)"},
    // statistics
    {"MEDIAN(A1:A10)"}, {"MEDIAN(1,2,3,4)"}, {"MODE(1,2,2,3)"}, {"MODE(1,2,3)"}, {"VAR(A1:A10)"},
    {"VARP(A1:A10)"}, {"STDEVP(1,2,3,4)"}, {"LARGE(A1:A10,2)"}, {"SMALL(A1:A10,3)"}, {"LARGE(A1:A10,20)"},
    {"RANK(7,A1:A10)"}, {"RANK(7,A1:A10,1)"}, {"RANK(5.5,A1:A10)", "#N/A|6"}, {"PERCENTILE(A1:A10,0.3)"},
    {"QUARTILE(A1:A10,1)"}, {"GEOMEAN(1,2,4)"}, {"DEVSQ(1,2,3)"}, {"AVEDEV(1,2,3,4)"}, {"MAXA(B1:B3,-1)"},
    // math
    {"SQRT(16)"}, {"SQRT(-1)"}, {"POWER(2,10)"}, {"ROUNDUP(2.341,2)"}, {"ROUNDUP(-2.341,1)"}, {"ROUNDDOWN(2.349,2)"},
    {"ROUNDUP(0.1*3,1)", "0.3|0.4"}, {"TRUNC(-2.7)"}, {"TRUNC(2.789,1)"}, {"CEILING(2.3,0.5)"}, {"FLOOR(2.7,0.5)"}, {"CEILING(-2.5,-1)"},
    {"EVEN(3)"}, {"ODD(2)"}, {"FACT(5)"}, {"COMBIN(5,2)"}, {"PRODUCT(A1:A4)"}, {"SUMSQ(1,2,3)"}, {"LOG(100)"},
    {"LOG(8,2)"}, {"ATAN2(1,1)"}, {"DEGREES(PI())"}, {"RADIANS(180)"}, {"ASIN(2)"},
    // text
    {"LEFT(\"abcdef\",3)"}, {"LEFT(\"abc\")"}, {"RIGHT(\"abcdef\",2)"}, {"MID(\"abcdef\",2,3)"}, {"MID(\"abc\",5,2)"},
    {"LEN(\"abcd\")"}, {"LEN(A1)"}, {"TRIM(\"  a   b  \")"}, {"SEARCH(\"C\",\"abcabc\")"}, {"SEARCH(\"b?c\",\"abxcd\")"},
    {"SEARCH(\"z\",\"abc\")"}, {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")"}, {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)"},
    {"REPLACE(\"abcdef\",2,3,\"X\")"}, {"UPPER(\"aBc\")"}, {"LOWER(\"AbC\")"}, {"PROPER(\"hello wORLD\")"},
    {"REPT(\"ab\",3)"}, {"EXACT(\"a\",\"A\")"}, {"CHAR(65)"}, {"CODE(\"A\")"}, {"VALUE(\"12.5\")"}, {"VALUE(\"x\")"},
    {"CONCATENATE(\"a\",B1)"}, {"TEXT(1234.567,\"#,##0.00\")"}, {"TEXT(0.25,\"0%\")"}, {"TEXT(E1,\"yyyy-mm-dd\")"},
    {"TEXT(5,\"000\")"}, {"CLEAN(\"a\"&CHAR(7)&\"b\")"},
    // date and time
    {"TEXT(DATE(2020,2,29),\"0\")"}, {"TEXT(DATE(2020,13,1),\"0\")"}, {"TEXT(DATE(1900,3,1),\"0\")"},
    {"TEXT(DATE(1904,1,1),\"0\")"}, {"TEXT(DATE(99,1,1),\"0\")"}, {"YEAR(E1)"}, {"MONTH(E1)"}, {"DAY(E1)"},
    {"WEEKDAY(E1)"}, {"WEEKDAY(E1,2)"}, {"WEEKDAY(E1,3)"}, {"TIME(12,30,0)"}, {"HOUR(0.75)"}, {"MINUTE(0.7513)"},
    {"SECOND(TIME(1,2,3))"}, {"DAYS360(DATE(2020,1,31),DATE(2020,3,31))"}, {"YEAR(60)", "1900|#NUM!"}, {"DAY(60)", "29|#NUM!"}, {"MONTH(59)"},
    // information
    {"ISBLANK(A5)"}, {"ISBLANK(A1)"}, {"ISTEXT(B1)"}, {"ISNONTEXT(A1)"}, {"ISLOGICAL(TRUE)"}, {"ISERR(NA())"},
    {"ISERR(1/0)"}, {"ISREF(A1)"}, {"N(TRUE)"}, {"T(B1)"}, {"TYPE(\"a\")"}, {"TYPE(TRUE)"}, {"ERROR.TYPE(1/0)"},
    // financial
    {"PMT(0.05/12,360,200000)"}, {"PMT(0,10,1000)"}, {"PV(0.08,5,-1000)"}, {"FV(0.06/12,10,-200,-500,1)"},
    {"NPER(0.01,-100,1000)"}, {"RATE(60,-1000,50000)"}, {"IPMT(0.1/12,1,36,8000)"}, {"PPMT(0.1/12,1,36,8000)"},
    {"IRR(F1:F5)"}, {"MIRR(F1:F5,0.1,0.12)"}, {"SLN(30000,7500,10)"}, {"SYD(30000,7500,10,1)"},
    {"DDB(2400,300,10,1)"}, {"DB(1000000,100000,6,1,7)"}, {"NPV(0.1,F2:F5)"},
    // database and regression
    {"DSUM(J1:K4,\"Qty\",L1:L2)"}, {"DCOUNT(J1:K4,2,L1:L2)"}, {"DAVERAGE(J1:K4,\"Qty\",L1:L2)"},
    {"DMAX(J1:K4,\"Qty\",L1:L2)"}, {"DMIN(J1:K4,\"Qty\",L1:L2)"}, {"DGET(J1:K4,\"Qty\",L1:L2)", "#NUM!|5"},
    {"DSUM(J1:K4,\"Qty\",M1:M2)"}, {"DCOUNTA(J1:K4,1,L1:L2)"},
    {"SLOPE(D1:D4,C1:C4)"}, {"INTERCEPT(A1:A4,C1:C4)"}, {"CORREL(A1:A4,D1:D4)"}, {"FORECAST(5,D1:D4,C1:C4)"},
    // references over several sheets, lists of references
    {"SUM(Sheet1:Other!A1)"}, {"COUNT(Sheet1:Other!A1:A3)"}, {"MAX(Sheet1:Other!A1:A2)"}, {"SUM((A1:A2,C1:C2))", "6|#VALUE!"},
    {"AREAS((A1:A2,C1:C2,E1))"}, {"COUNT((A1:A3,B1:B3),C1)", "4|1"}, {"SUMPRODUCT((A1:A2,C1:C2))"},
    // times shown rounded to the unit shown, elapsed hours, minutes and seconds
    {"TEXT(1.5,\"[h]:mm\")"}, {"TEXT(4018.99999998843,\"mm/dd/yyyy hh:mm\")"}, {"TEXT(0.00069,\"hh:mm:ss\")"},
    {"TEXT(1.25,\"[mm]:ss\")"}, {"TEXT(0.5,\"[ss]\")"}, {"TEXT(0.75,\"h:mm AM/PM\")"},
    {"TEXT(0.123456,\"hh:mm:ss.00\")"}, {"TEXT(E1,\"dddd d mmmm yy\")"},
    // database spreads, byte-counting text functions (as in a single-byte locale)
    {"DSTDEV(J1:K4,\"Qty\",L1:L2)"}, {"DVARP(J1:K4,\"Qty\",L1:L2)"},
    {"FINDB(\"c\",\"abc\")"}, {"LENB(\"abc\")"}, {"HYPERLINK(\"http://x\",\"name\")"},
    {"DATEVALUE(\"June 9, 1969\")"}, {"DATEVALUE(\"9-Jun-1969\")"}, {"DATEVALUE(\"9 June 1969\")"},
    // years' shares in the five bases, coupon dates, bonds
    {"YEARFRAC(DATE(2013,6,9),DATE(2014,7,9))"}, {"YEARFRAC(DATE(2013,6,9),DATE(2014,7,9),1)"},
    {"YEARFRAC(DATE(2013,6,9),DATE(2014,7,9),2)"}, {"YEARFRAC(DATE(2014,7,9),DATE(2013,6,9),3)"},
    {"YEARFRAC(DATE(2012,1,31),DATE(2012,3,31),4)"}, {"YEARFRAC(DATE(2011,2,28),DATE(2012,2,29))"},
    {"YEARFRAC(DATE(2012,2,29),DATE(2012,3,31))"}, {"YEARFRAC(DATE(2011,6,1),DATE(2012,5,1),1)"},
    {"YEARFRAC(DATE(2008,3,1),DATE(2012,2,28),1)"}, {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,1),5)"},
    {"COUPDAYBS(DATE(2007,1,25),DATE(2008,11,15),2,1)"}, {"COUPDAYS(DATE(2007,1,25),DATE(2008,11,15),2,1)"},
    {"COUPDAYSNC(DATE(2007,1,25),DATE(2008,11,15),2,1)"}, {"COUPNCD(DATE(2007,1,25),DATE(2008,11,15),2,1)", "39217|2007/05/15"},
    {"COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)"}, {"COUPPCD(DATE(2007,1,25),DATE(2008,11,15),2,1)", "39036|2006/11/15"},
    {"COUPDAYBS(DATE(2009,3,1),DATE(2010,8,31),4,0)"}, {"COUPDAYSNC(DATE(2009,3,1),DATE(2010,8,31),4,0)", "89|90"},
    {"COUPNCD(DATE(2009,3,1),DATE(2010,8,31),4,0)", "39964|2009/05/31"}, {"COUPDAYSNC(DATE(2009,1,31),DATE(2010,8,31),1,4)"},
    {"COUPDAYS(DATE(2009,1,31),DATE(2010,8,31),1,3)"}, {"COUPNUM(DATE(2009,8,31),DATE(2010,8,31),2)"},
    {"COUPNUM(DATE(2010,8,31),DATE(2010,8,31),2)"}, {"COUPNUM(DATE(2009,8,31),DATE(2010,8,31),3)"},
    {"PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2)"},
    {"PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,1,1)"},
    {"PRICE(DATE(2008,2,15),DATE(2008,7,15),0.0575,0.065,100,2,3)"},
    {"YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2)"},
    {"YIELD(DATE(2008,2,15),DATE(2008,7,15),0.0575,99.5,100,2,1)"},
    {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)"},
    {"MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)"},
    // odd first and last periods, accrued interest
    {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)"},
    {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,9,1),0.0785,0.0625,100,2,1)"},
    {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,0)"},
    {"ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,84.5,100,2,0)"},
    {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)"},
    {"ODDLPRICE(DATE(2008,2,7),DATE(2009,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,1)"},
    {"ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,2,0)"},
    {"ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0)"},
    {"ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,3)"},
    // discounted securities, interest at maturity
    {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,1)"}, {"INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,2)"},
    {"RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,2)"}, {"PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,2)"},
    {"YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2)"}, {"DISC(DATE(2008,3,1),DATE(2008,2,1),97,100)"},
    {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,0)", "99.9844988755569|"},
    {"YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,0)"},
    {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,1)", "99.9802978513638|"},
    // depreciation
    {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)"},
    {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1)"},
    {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,1)"},
    {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)"},
    {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1)"},
    {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,4,0.15,1)"},
    {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.3,1)"},
    {"VDB(2400,300,3650,0,1)"}, {"VDB(2400,300,120,6,18)"}, {"VDB(2400,300,10,0,0.875,1.5)"},
    {"VDB(2400,300,10,5.5,8)"}, {"VDB(2400,300,10,2,7,2,TRUE)"}, {"VDB(2400,300,10,3,12)"},
    // frequencies, percent ranks, units
    {"FREQUENCY(A1:A10,C2:C3)"}, {"FREQUENCY(A1:A10,C4:C1)"}, {"PERCENTRANK(A1:A10,4)"}, {"PERCENTRANK(A1:A10,4.5)"},
    {"PERCENTRANK(A1:A10,4.5,2)"}, {"PERCENTRANK(A1:A10,11)"}, {"PERCENTRANK(F1:F5,13000)"},
    {"CONVERT(100,\"C\",\"F\")"}, {"CONVERT(0,\"K\",\"C\")"}, {"CONVERT(1,\"mi\",\"km\")"},
    {"CONVERT(1,\"lbm\",\"kg\")"}, {"CONVERT(1,\"gal\",\"l\")"}, {"CONVERT(1,\"hr\",\"sec\")"},
    {"CONVERT(1,\"atm\",\"mmHg\")"}, {"CONVERT(1,\"m2\",\"ft2\")"}, {"CONVERT(1,\"byte\",\"bit\")"},
    {"CONVERT(1,\"g\",\"m\")", "#N/A|#NUM!"}, {"CONVERT(1,\"km\",\"mm\")"},
    {"CONVERT(68,\"F\",\"Rank\")"}, {"CONVERT(1,\"xyz\",\"m\")"},
    {"RANDBETWEEN(5,5)"}, {"PHONETIC(B1)", "apple|#NAME?"},
    // Roman numerals, classic and concise
    {"ROMAN(499)"}, {"ROMAN(499,1)"}, {"ROMAN(499,2)"}, {"ROMAN(499,3)"}, {"ROMAN(499,4)"}, {"ROMAN(1999,1)"},
    {"ROMAN(1999,2)"}, {"ROMAN(1999,3)"}, {"ROMAN(1999,4)"}, {"ROMAN(949,3)"}, {"ROMAN(46,1)"}, {"ROMAN(480,2)"},
    {"SUMPRODUCT((LEFT(B1:B6,1)=\"b\")*A1:A6)", "6|#VALUE!"}, {"SUMPRODUCT(LEN(B1:B6))", "33|#VALUE!"},
    {"SUMPRODUCT(ABS(C1:C4-3)*D1:D4)", "80|#VALUE!"}, {"SUMPRODUCT(--(B1:B6>\"c\"),A1:A6)"},
    {"SUMPRODUCT(ROUND(A1:A4/3,1))", "3.3|#VALUE!"},
    // array constants of numbers, texts, booleans and errors, in rows
    {"INDEX({1,2;3,4},2,1)"}, {"INDEX({1,\"a\";TRUE,#N/A},1,2)"}, {"ISNA(INDEX({1,\"a\";TRUE,#N/A},2,2))"},
    {"MATCH(3,{1,3,5},0)"}, {"VLOOKUP(3,{1,\"a\";3,\"b\"},2,FALSE)"}, {"LOOKUP(2.5,{1,2,3},{\"a\",\"b\",\"c\"})"},
    {"SUMPRODUCT({1,2},{3,4})"}, {"SUM({-1.5,2000})"}, {"LARGE({5,1,9},1)"}, {"COUNTA({1,\"a\",TRUE})"},
    {"MAX({1;4;2})"}, {"SUM({1,2,3}*2)", "12|2"}, {"SUMPRODUCT(C1:C4*{1;0;1;0})"},
    {"TRIMMEAN(A1:A10,0.2)"}, {"TRIMMEAN(A1:A10,0.4)"}, {"TRIMMEAN(F1:F5,0.5)"}, {"TRIMMEAN(A1:A10,1)"},
    {"ROMAN(3999,TRUE)", "MMMCMXCIX|MMMLMVLIV"}, {"ROMAN(3999,FALSE)", "MMMIM|MMMCMXCIX"}, {"ROMAN(0)"}, {"ROMAN(4000)"}, {"ROMAN(5,5)"},
};

void BuildInputs(TCalcWorkbook& w) {
    for (int row = 0; row < 10; ++row)
        if (row != 4) w.Set(0, 0, row, std::to_string(row + 1));
    const char* texts[] = {"apple", "banana", "cherry", "blueberry", "date", "fig"};
    for (int row = 0; row < 6; ++row) w.Set(0, 1, row, texts[row]);
    for (int row = 0; row < 4; ++row) {
        w.Set(0, 2, row, std::to_string(row + 1));
        w.Set(0, 3, row, std::to_string((row + 1) * 10));
    }
    w.Set(0, 4, 0, "43891");  // 2020-03-01
    const char* flows[] = {"-70000", "12000", "15000", "18000", "21000"};
    for (int row = 0; row < 5; ++row) w.Set(0, 5, row, flows[row]);
    w.Set(1, 0, 0, "42");
    const char* table[][2] = {{"Name", "Qty"}, {"a", "5"}, {"b", "7"}, {"a", "3"}};
    for (int row = 0; row < 4; ++row) {
        w.Set(0, 9, row, table[row][0]);
        w.Set(0, 10, row, table[row][1]);
    }
    w.Set(0, 11, 0, "Name");
    w.Set(0, 11, 1, "a");
    w.Set(0, 12, 0, "Qty");
    w.Set(0, 12, 1, "'>4");
}

void PlugLibrary(TTabrix2& book) {
    book.OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args, TFormulaValue& result,
                         TFunctionContext& context) { ComputeWorksheetFunction(context, name, args, result); };
}

TEST(WorksheetFunctionsOracle, FunctionsGiveWhatGnumericComputesForTheSavedFile) {
    TCalcWorkbook w;
    PlugLibrary(w.Book);
    BuildInputs(w);
    TBookCalculation calc(w.Book);
    test::CompareWithGnumeric(w, 7, kCases, "gnumeric_functions.txt", 1e-9, [&](int row) {
        TFormulaValue v;
        calc.CellValue(0, 7, row, v);
        return v;
    });
}

// A function of the analysis add-in is typed as any other: it is written as a name of the
// add-in book (one name for each function, however often it is called), reads back as
// typed, and computes (Gnumeric reads the names in the oracle test above).
TEST(WorksheetFunctionsOracle, AddInFunctionsAreTypedAsOtherFunctions) {
    TCalcWorkbook w;
    PlugLibrary(w.Book);
    BuildInputs(w);
    w.Set(0, 20, 0, "=YEARFRAC(E1,E1+365)+yearfrac(E1,E1)");
    w.Set(0, 20, 1, "=XNPV(0.1,F1:F2,E1:E2)");
    EXPECT_EQ(w.Sheet(0).GetCellAsFormula(20, 0), "YEARFRAC(E1,E1+365)+YEARFRAC(E1,E1)");
    EXPECT_EQ(w.Sheet(0).GetCellAsFormula(20, 1), "XNPV(0.1,F1:F2,E1:E2)");
    const TExternalNames& names = w.Handler().ExternalNames();
    ASSERT_EQ(names.SupBooks.Count(), 1);
    EXPECT_EQ(names.SupBooks[0].ExtNames.Count(), 2);
    TBookCalculation calc(w.Book);
    TFormulaValue v;
    calc.CellValue(0, 20, 0, v);
    EXPECT_EQ(Show(v), "n:1");
}

// Formula cells are computed from a work list, not by nesting: a chain of 100,000 cells
// computes, and its values are kept between reads until a cell changes.
TEST(BookCalculation, LongChainsComputeAndChangesAreSeen) {
    TCalcWorkbook w;
    PlugLibrary(w.Book);
    // Cell i of the chain: column i / 50000, row i % 50000, each the one before plus 1.
    const int n = 100000, rows = 50000;
    auto name = [&](int i) { return std::string(1, char('A' + i / rows)) + std::to_string(i % rows + 1); };
    w.Set(0, 0, 0, "1");
    for (int i = 1; i < n; ++i) w.Sheet(0).SetCellAsFormula(i / rows, i % rows, name(i - 1) + "+1");
    TBookCalculation calc(w.Book);
    TFormulaValue v;
    calc.CellValue(0, 1, rows - 1, v);
    EXPECT_EQ(Show(v), "n:100000");
    calc.CellValue(0, 0, 1000, v);
    EXPECT_EQ(Show(v), "n:1001");
    w.Set(0, 0, 0, "5");
    calc.CellValue(0, 1, rows - 1, v);
    EXPECT_EQ(Show(v), "n:100004");
    // Whole columns summed in place, the chain inside them computed first.
    w.Sheet(0).SetCellAsFormula(2, 0, "SUM(A1:B65536)");
    calc.CellValue(0, 2, 0, v);
    EXPECT_EQ(Show(v), "n:" + std::to_string(100000LL * 100001 / 2 + 4LL * n));
    // Results stored in the cells, as a save writes them.
    calc.StoreResults();
    EXPECT_EQ(w.Sheet(0).GetCellAsFloat(1, rows - 1), 100004);
}

// Exact searches that come back to the same cells search an index of them: it finds what
// a walk of the cells finds (the first equal cell; numbers to 15 digits, a formula cell
// computed after the search began, texts ignoring case, booleans), and a changed cell is seen.
TEST(BookCalculation, RepeatedExactSearchesFindTheFirstEqualCell) {
    TCalcWorkbook w;
    PlugLibrary(w.Book);
    const char* cells[] = {"3", "b", "=0.1+0.2", "B", "TRUE", "3"};
    for (int row = 0; row < 6; ++row) w.Set(0, 0, row, cells[row]);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MATCH(3,A1:A6,0)", "n:1"},       {"MATCH(\"B\",A1:A6,0)", "n:2"}, {"MATCH(0.3,A1:A6,0)", "n:3"},
        {"MATCH(TRUE,A1:A6,0)", "n:5"},    {"MATCH(4,A1:A6,0)", "e:#N/A"},   {"MATCH(\"b*\",A1:A6,0)", "n:2"},
        {"VLOOKUP(\"B\",A1:A6,1,FALSE)", "s:b"}, {"MATCH(2.9999999999999999,A1:A6,0)", "n:1"},
    };
    // Each formula twice: the first walks the cells, the second reads the index.
    for (size_t i = 0; i < cases.size() * 2; ++i) w.Set(0, 2, int(i), "=" + cases[i % cases.size()].first);
    TBookCalculation calc(w.Book);
    TFormulaValue v;
    for (size_t i = 0; i < cases.size() * 2; ++i) {
        calc.CellValue(0, 2, int(i), v);
        EXPECT_EQ(Show(v), cases[i % cases.size()].second) << cases[i % cases.size()].first;
    }
    w.Set(0, 0, 0, "7");
    calc.CellValue(0, 2, int(cases.size()), v);
    EXPECT_EQ(Show(v), "n:6");
}

// An entered formula that can not be computed fails naming the reason; a formula read
// from a file falls back on the result it holds.
TEST(BookCalculation, WhatCanNotBeComputedIsNamed) {
    TCalcWorkbook w;
    PlugLibrary(w.Book);
    w.Set(0, 0, 0, "=CELL(\"width\",A1)");
    w.Set(0, 0, 1, "=A1+1");
    w.Set(0, 0, 2, "=SUMIF(B1:B2,\"a\")+A2");
    w.Set(0, 0, 3, "=GETPIVOTDATA(\"Sum of Qty\",B1)");
    TBookCalculation calc(w.Book);
    TFormulaValue v;
    EXPECT_EQ(testcommon::MessageOf([&] { calc.CellValue(0, 0, 0, v); }), "Unknown function CELL");
    EXPECT_EQ(testcommon::MessageOf([&] { calc.CellValue(0, 0, 1, v); }), "Unknown function CELL");
    EXPECT_EQ(testcommon::MessageOf([&] { calc.CellValue(0, 0, 2, v); }), "Unknown function CELL");
    EXPECT_EQ(testcommon::MessageOf([&] { calc.CellValue(0, 0, 3, v); }), "Unknown function GETPIVOTDATA");
    // An array of more cells than an evaluation holds (17 whole columns).
    w.Set(0, 0, 4, "=SUMPRODUCT(B1:R65536*1)");
    EXPECT_EQ(testcommon::MessageOf([&] { calc.CellValue(0, 0, 4, v); }), "The array is too large to be calculated");
}

// GETPIVOTDATA reads a pivot table's cache, which the engine does not model: a formula of
// a file gives the result the file holds, and a save keeps it.
TEST(BookCalculation, PivotDataOfAFileKeepsItsHeldResult) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::string path;
    for (const std::string& file : testcommon::CorpusXlsFiles())
        if (file.size() >= 24 && file.compare(file.size() - 24, 24, "/formula_stress_test.xls") == 0) path = file;
    ASSERT_FALSE(path.empty());
    TTabrix2 book;
    testcommon::OpenBook(book, path);
    PlugLibrary(book);
    int sheet = -1;
    for (int i = 0; i < book.Sheets().Count(); ++i)
        if (book.Sheets().GetItem(i)->GetName() == u"Database") sheet = i;
    ASSERT_GE(sheet, 0);
    ASSERT_EQ(book.Sheets().GetItem(sheet)->GetCellAsFormula(1, 15), "GETPIVOTDATA(\"Sum of Qux\",B32)");
    TBookCalculation calc(book);
    TFormulaValue v;
    calc.CellValue(sheet, 1, 15, v);
    EXPECT_EQ(Show(v), "n:57");
    calc.StoreResults();
    EXPECT_EQ(book.Sheets().GetItem(sheet)->GetCellAsFloat(1, 15), 57);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// Texts read as dates count in the workbook's date system, and NOW is the machine's
// clock in its own time zone.
TEST(BookCalculation, TextDatesAndTheClockFollowTheWorkbookAndTheZone) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::string path;
    for (const std::string& file : testcommon::CorpusXlsFiles())
        if (file.size() >= 14 && file.compare(file.size() - 14, 14, "/1904_1904.xls") == 0) path = file;
    ASSERT_FALSE(path.empty());
    TTabrix2 book;
    testcommon::OpenBook(book, path);
    ASSERT_TRUE(book.Workbook().GetDate1904());
    PlugLibrary(book);
    TSheet& sheet = *book.Sheets().GetItem(0);
    sheet.SetCellAsFormula(20, 0, "DATEVALUE(\"2000-01-02\")");
    sheet.SetCellAsFormula(20, 1, "\"2000-01-02\"+0");
    sheet.SetCellAsFormula(20, 2, "YEAR(\"June 9, 1969\")");
    sheet.SetCellAsFormula(20, 3, "NOW()");
    setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
    tzset();
    TBookCalculation calc(book);
    TFormulaValue v;
    calc.CellValue(0, 20, 0, v);
    EXPECT_EQ(test::Show(v), "n:35065");
    calc.CellValue(0, 20, 1, v);
    EXPECT_EQ(test::Show(v), "n:35065");
    calc.CellValue(0, 20, 2, v);
    EXPECT_EQ(test::Show(v), "n:1969");
    calc.CellValue(0, 20, 3, v);
    const double utc = double(std::time(nullptr)) / 86400 + 25569 - 1462;
    unsetenv("TZ");
    tzset();
    EXPECT_NEAR(v.Number - utc, 5.0 / 24, 1.0 / 1440);
}

}  // namespace
}  // namespace xls
