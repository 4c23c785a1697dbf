// The calculator on built workbooks: operators, references, names, the built-in
// functions, formula cells met on the way, and the failures it reports.
#include <gtest/gtest.h>

#include <limits>

#include "engine/formula/calculation.h"
#include "engine/formula/var_stack.h"
#include "formula/calc_support.h"
#include "formula/formula_support.h"
#include "engine/formula/external_names.h"
#include "engine/formula/internal_names.h"
#include "engine/workbook/book_calculation.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

using test::Show;
using test::TCalcWorkbook;
using testcommon::MessageOf;

struct TCase {
    const char* Formula;
    const char* Expected;
};

// Sheet1: A1..A3 = 5, 6, 7; B1 = 'abc'; B2 TRUE; C1 = -5, C2 = -3; Data!A1 = 10.
void Fill(TCalcWorkbook& w) {
    w.Set(0, 0, 0, "5");
    w.Set(0, 0, 1, "6");
    w.Set(0, 0, 2, "7");
    w.Set(0, 1, 0, "abc");
    w.Set(0, 1, 1, "TRUE");
    w.Set(0, 2, 0, "-5");
    w.Set(0, 2, 1, "-3");
    w.Set(1, 0, 0, "10");
}

TEST(Calculator, OperatorsAndBuiltInFunctionsGiveSpreadsheetResults) {
    TCalcWorkbook w;
    Fill(w);
    const TCase cases[] = {
        {"1+2*3", "n:7"}, {"2^3", "n:8"}, {"7-10", "n:-3"}, {"65535", "n:65535"}, {"-2^2", "n:4"},
        {"50%", "n:0.5"}, {"\"A\"&1", "s:A1"}, {"A1&B2", "s:5TRUE"}, {"\"1\"+1", "n:2"},
        {"\"a\"+1", "e:#VALUE!"}, {"1/0", "e:#DIV/0!"}, {"0^-1", "e:#DIV/0!"}, {"0^0", "e:#NUM!"},
        {"(-8)^(1/3)", "e:#NUM!"}, {"1E+300*1E+300", "e:#NUM!"}, {"#N/A+1", "e:#N/A"},
        {"\"a\"<\"B\"", "b:TRUE"}, {"\"a\"=\"A\"", "b:TRUE"}, {"1<\"a\"", "b:TRUE"}, {"\"a\"<TRUE", "b:TRUE"},
        {"1=TRUE", "b:FALSE"}, {"Z1=0", "b:TRUE"}, {"Z1=\"\"", "b:TRUE"}, {"Z1", "n:0"},
        {"A1:A3+1", "e:#VALUE!"}, {"Data!A1*2", "n:20"},
        {"IF(\"a\",1,2)", "e:#VALUE!"}, {"IF(\"TRUE\",1,2)", "n:1"}, {"IF(1.5,1,2)", "n:1"},
        {"IF(0,1)", "b:FALSE"}, {"IF(TRUE,)", "n:0"}, {"IF(A1,\"y\")", "s:y"}, {"IF(Z1,1,2)", "n:2"},
        {"IF(#N/A,1,2)", "e:#N/A"},
        {"SUM(A1:C3)", "n:10"}, {"SUM(TRUE,1)", "n:2"}, {"SUM(\"3\",1)", "n:4"}, {"SUM(B1)", "n:0"},
        {"COUNT(A1:C3)", "n:5"}, {"COUNT(TRUE,\"1\",\"a\")", "n:2"}, {"AVERAGE(A1:B3)", "n:6"},
        {"AVERAGE(B1:B2)", "e:#DIV/0!"}, {"MAX(C1:C2)", "n:-3"}, {"MIN(B1:B3)", "n:0"}, {"MAX(B1:B3)", "n:0"},
        {"MIN(TRUE,5)", "n:1"}, {"STDEV(A1)", "e:#DIV/0!"}, {"STDEV(1,2,3,4)", "n:1.29099444873581"},
        {"SUM(A1,#N/A)", "e:#N/A"}, {"NPV(0.1,1,2)", "n:2.56198347107438"}, {"NPV(-1,1)", "e:#DIV/0!"},
        {"ROUND(2.5,0)", "n:3"}, {"ROUND(-2.5,0)", "n:-3"}, {"ROUND(3.5,0)", "n:4"}, {"ROUND(1.005,2)", "n:1.01"},
        {"ROUND(1234.5,-2)", "n:1200"}, {"ROUND(A1,0)", "n:5"}, {"INT(-1.5)", "n:-2"}, {"MOD(-1,3)", "n:2"},
        {"MOD(-7,3)", "n:2"}, {"MOD(1,-3)", "n:-2"}, {"MOD(5,0)", "e:#DIV/0!"},
        {"LN(0)", "e:#NUM!"}, {"LOG10(-1)", "e:#NUM!"}, {"EXP(1000)", "e:#NUM!"}, {"SIGN(-3)", "n:-1"},
        {"ABS(C1)", "n:5"}, {"PI()", "n:3.14159265358979"}, {"SIN(B1)", "e:#VALUE!"},
        {"FIND(\"b\",\"abc\")", "n:2"}, {"FIND(\"z\",\"abc\")", "e:#VALUE!"}, {"FIND(\"c\",\"abcabc\",4)", "n:6"},
        {"ISNUMBER(A1)", "b:TRUE"}, {"ISNUMBER(\"1\")", "b:FALSE"}, {"ISNUMBER(Z1)", "b:FALSE"},
        {"CONCATENATE(\"a\",1,TRUE)", "s:a1TRUE"}, {"CONCATENATE(B1,A1)", "s:abc5"},
        {"ISNA(#N/A)", "b:TRUE"}, {"ISNA(Z1)", "b:FALSE"}, {"ISERROR(1/0)", "b:TRUE"},
        {"AND(1,TRUE)", "b:TRUE"}, {"AND(B1)", "e:#VALUE!"}, {"OR(0,FALSE)", "b:FALSE"}, {"OR(A1:B3)", "b:TRUE"},
        {"NOT(0)", "b:TRUE"}, {"NOT(\"TRUE\")", "b:FALSE"},
        {"FIXED(1234.567)", "s:1,234.57"}, {"FIXED(1234.567,1,TRUE)", "s:1234.6"}, {"FIXED(-0.5,0)", "s:-1"},
        {"DOLLAR(-1234.567)", "s:($1,234.57)"}, {"DOLLAR(1234.567,-2)", "s:$1,200"},
        {"LOOKUP(5,A1:A3)", "n:5"}, {"LOOKUP(6.5,A1:A3)", "n:6"}, {"LOOKUP(8,A1:A3)", "n:7"},
        {"LOOKUP(4,A1:A3)", "e:#N/A"}, {"LOOKUP(6.5,A1:A40)", "n:6"}, {"LOOKUP(\"b\",A1:B1)", "s:abc"},
        {"LOOKUP(6,A1:A3,C1:C3)", "n:-3"}, {"LOOKUP(A2,A1:A3)", "n:6"},
        // array constants of a cell's formula (their data after its tokens)
        {"LOOKUP(3,{1,2,2.5,4,5})", "n:2.5"}, {"LOOKUP(3,{1,2;3,4})", "n:4"}, {"LOOKUP(2,{1,2,3},{4,5,6})", "n:5"},
        {"SUM({1,2;3,4})", "n:10"}, {"SUM(A1,{\"a\",5})", "n:10"},
        {"ROW()", "n:51"}, {"COLUMN()", "n:21"}, {"ROW(C5)", "n:5"}, {"COLUMN(C3:D4)", "n:3"},
        {"TRUE()+1", "n:2"},
        // typed texts as numbers, numbers equal to 15 digits
        {"\"1,000\"+1", "n:1001"}, {"\"$5\"+1", "n:6"}, {"\"2000-01-02\"+0", "n:36527"}, {"\"12:00\"+0", "n:0.5"},
        {"\" 50% \"*2", "n:1"}, {"\"(3)\"+0", "n:-3"}, {"\"1/2/2000 6:00 PM\"+0", "n:36527.75"}, {"\"1,00\"+1", "e:#VALUE!"},
        {"\"2000-02-30\"+0", "e:#VALUE!"}, {"\"1e3\"+0", "n:1000"}, {"0.1+0.2=0.3", "b:TRUE"},
        {"1+1E-16=1", "b:TRUE"}, {"1+1E-14=1", "b:FALSE"},
    };
    for (const TCase& c : cases) {
        std::string shown;
        try {
            shown = Show(w.Eval(c.Formula));
        } catch (const Exception& e) {
            shown = "!" + e.Message();
        }
        EXPECT_EQ(shown, c.Expected) << c.Formula;
    }
}

TEST(Calculator, StackSlotsStartZeroedAndGrowBy32) {
    TCalcWorkbook w;
    TCalculation calc(w.Handler(), *w.Handler().CalcBook);
    TVarStack stack(calc, TCalcBase{0, 0, 0});
    EXPECT_EQ(stack.Capacity(), 32);
    stack.PushString(u"left over");
    stack.Top().Number = 5;
    stack.Top().Flag = 1;
    TFormulaValue v;
    stack.Pop(v);
    const TFormulaValue& fresh = stack.Push();
    EXPECT_EQ(fresh.Kind, fvkEmpty);
    EXPECT_TRUE(fresh.String.empty());
    EXPECT_EQ(fresh.Flag, 0);
    EXPECT_EQ(fresh.Number, 0);
    for (int i = 0; i < 32; ++i) stack.PushFloat(i);
    EXPECT_EQ(stack.Count(), 33);
    EXPECT_EQ(stack.Capacity(), 64);
    TVarStack empty(calc, TCalcBase{});
    EXPECT_EQ(MessageOf([&] { empty.Pop(v); }), "Empty stack");
}

// A chain of formula cells gives the right value whatever order the cells were entered
// in; each cell is computed once per evaluation; later evaluations see changed inputs;
// the cached results stay as they were.
TEST(Calculator, FormulaCellsOnTheWayAreComputedAndNotStored) {
    for (bool downwards : {true, false}) {
        TCalcWorkbook w;
        w.Set(0, 0, 0, "1");
        if (downwards) {
            w.Set(0, 0, 1, "=A1+1");
            w.Set(0, 0, 2, "=A2+1");
        } else {
            w.Set(0, 0, 2, "=A2+1");
            w.Set(0, 0, 1, "=A1+1");
        }
        w.Set(0, 1, 0, "=A3*10+SUM(A1:A3)");
        EXPECT_EQ(Show(w.Calc(0, 1, 0)), "n:36");
        w.Set(0, 0, 0, "2");
        EXPECT_EQ(Show(w.Calc(0, 1, 0)), "n:49");
        EXPECT_EQ(w.Sheet(0).GetCellAsFloat(0, 2), 0);  // the cached result, never written
    }
}

// A cycle ends as the spreadsheet application ends it: its cells give 0, and the cells
// that only depend on it compute with that.
TEST(Calculator, CircularReferencesGiveZero) {
    TCalcWorkbook w;
    w.Set(0, 0, 0, "=B1+1");
    w.Set(0, 1, 0, "=A1+1");
    w.Set(0, 4, 0, "=A1+5");
    EXPECT_EQ(Show(w.Calc(0, 0, 0)), "n:0");
    EXPECT_EQ(Show(w.Calc(0, 1, 0)), "n:0");
    EXPECT_EQ(Show(w.Calc(0, 4, 0)), "n:5");
    w.Set(0, 2, 2, "=C3");
    EXPECT_EQ(Show(w.Calc(0, 2, 2)), "n:0");
    w.Set(0, 2, 3, "=SUM(C1:C10)+1");
    EXPECT_EQ(Show(w.Calc(0, 2, 3)), "n:0");
    // The same cell of another sheet is no circle.
    w.Set(1, 0, 0, "=Sheet1!A2*2");
    w.Set(0, 0, 1, "3");
    w.Set(0, 3, 0, "=Data!A1+1");
    EXPECT_EQ(Show(w.Calc(0, 3, 0)), "n:7");
}

// Chains of formula cells compute however long they are; names that lead back to
// themselves end in an error value.
TEST(Calculator, DeepChainsComputeAndSelfReferringNamesEndInAnErrorValue) {
    TCalcWorkbook w;
    w.Set(0, 0, 0, "1");
    for (int row = 1; row < 3000; ++row) w.Sheet(0).SetCellAsFormula(0, row, "A" + std::to_string(row) + "+1");
    EXPECT_EQ(Show(w.Calc(0, 0, 2999)), "n:3000");
    EXPECT_EQ(Show(w.Calc(0, 0, 150)), "n:151");
    w.AddName(u"Loop", u"Loop+1");
    w.AddName(u"Ping", u"1");
    w.AddName(u"Pong", u"Ping+1");
    TInternalNames& names = w.Handler().InternalNames();
    names.GetItem(names.FindName(u"Ping"))->SetDefinition(u"Pong*2");
    EXPECT_EQ(Show(w.Eval("Loop")), "e:#VALUE!");
    EXPECT_EQ(Show(w.Eval("ISERROR(Ping)")), "b:TRUE");
}

TEST(Calculator, NamesAndThreeDReferences) {
    TCalcWorkbook w;
    Fill(w);
    w.Set(1, 1, 0, "=A1*3");
    w.AddName(u"Prices", u"Sheet1!$A$1:$A$3");
    w.AddName(u"Rate", u"Data!$B$1");
    w.AddName(u"Twice", u"Rate*2");
    EXPECT_EQ(Show(w.Eval("SUM(Prices)")), "n:18");
    EXPECT_EQ(Show(w.Eval("Twice+1")), "n:61");
    EXPECT_EQ(Show(w.Eval("ROW(Rate)")), "n:1");
    EXPECT_EQ(Show(w.Eval("Prices")), "e:#VALUE!");  // no cell of the area in the formula's row
    EXPECT_EQ(Show(w.Eval("Prices", 1)), "n:6");
    EXPECT_EQ(Show(w.Eval("SUM(Sheet1!A1:A3,Data!A1:B1)")), "n:58");
    EXPECT_EQ(Show(w.Eval("Other!A1")), "n:0");
    // An area of rows and columns gives the cell in the formula's row and column.
    w.Set(1, 20, 51, "9");
    EXPECT_EQ(Show(w.Eval("Data!T50:U55", 51)), "n:9");
    EXPECT_EQ(Show(w.Eval("Sheet1!A1:B3", 51)), "e:#VALUE!");
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!$A$1+1")), "e:#REF!");
}

// A reference to another workbook reads the cells the file caches of it (its CRN records):
// directly, over an area, through a name of this workbook or of that book and over a span
// of its cached sheets; a NaN or infinity cached gives #NUM!, and a cell the file does not
// cache (on any sheet of a span) is #REF! here. In the server's calculation a formula of
// the file that reads such a cell keeps the result it holds, also when it reads it through
// a name on its second try (after a cell it needed was computed).
TEST(Calculator, ReferencesToAnotherWorkbookReadTheCellsItsFileCaches) {
    TCalcWorkbook w;
    // The book's SUPBOOK comes with the first formula that names it; its sheet Ext2 next.
    w.Set(0, 0, 0, "='C:\\dir\\[Book.xls]Ext'!A1");
    w.Set(0, 0, 1, "='C:\\dir\\[Book.xls]Ext2'!A1");
    TExternalNames& links = w.Handler().ExternalNames();
    // Ext: A1 = 4, B1 = 6, C1 blank; Ext2: A1 = 1.
    auto crn = [&](int sheet, std::vector<double> values, bool blank) {
        std::vector<uint8_t> data = {uint8_t(values.size() - (blank ? 0 : 1)), 0, 0, 0};
        for (double x : values) {
            data.push_back(1);
            PutBytes(data, &x, 8);
        }
        if (blank) data.insert(data.end(), 9, 0);
        links.AddXCT(sheet);
        links.AddCRN(sheet, data.data(), data.size());
    };
    crn(0, {4, 6}, true);
    crn(1, {1}, false);
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!$A$1+1")), "n:5");
    EXPECT_EQ(Show(w.Eval("SUM('C:\\dir\\[Book.xls]Ext'!A1:C1)")), "n:10");
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!C1")), "n:0");
    w.AddName(u"Linked", u"'C:\\dir\\[Book.xls]Ext'!$B$1*2");
    EXPECT_EQ(Show(w.Eval("Linked+1")), "n:13");
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!C5")), "e:#REF!");
    EXPECT_EQ(Show(w.Eval("SUM('C:\\dir\\[Book.xls]Ext'!A1:A2)")), "e:#REF!");
    // A NaN (of the bytes FF) and an infinity that a damaged file caches in Ext A3:B3: a
    // formula over them gives #NUM!.
    std::vector<uint8_t> odd = {1, 0, 2, 0, 1};
    PutBytes(odd, std::vector<uint8_t>(8, 0xFF).data(), 8);
    odd.push_back(1);
    const double infinite = std::numeric_limits<double>::infinity();
    PutBytes(odd, &infinite, 8);
    links.AddXCT(0);
    links.AddCRN(0, odd.data(), odd.size());
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!A3")), "e:#NUM!");
    EXPECT_EQ(Show(w.Eval("'C:\\dir\\[Book.xls]Ext'!B3*2")), "e:#NUM!");
    EXPECT_EQ(Show(w.Eval("SUM('C:\\dir\\[Book.xls]Ext'!A3:B3)")), "e:#NUM!");
    EXPECT_EQ(Show(w.Eval("ISNUMBER('C:\\dir\\[Book.xls]Ext'!A3)")), "b:TRUE");
    // A name of the book, as the application writes it (the first and last sheet): A1 of
    // Ext alone, and of Ext and Ext2.
    for (const std::vector<uint8_t>& name :
         {std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 3, 0, 'O', 'n', 'e', 9, 0, 0x3A, 0, 0, 0, 0, 0, 0, 0, 0},
          std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 4, 0, 'B', 'o', 't', 'h', 9, 0, 0x3A, 0, 0, 1, 0, 0, 0, 0, 0}})
        links.AddExtName(name.data(), name.size());
    EXPECT_EQ(Show(w.Eval("C:\\dir\\[Book.xls]One*2")), "n:8");
    EXPECT_EQ(Show(w.Eval("SUM(C:\\dir\\[Book.xls]Both)")), "n:5");

    // Formulas of the file (not entered) holding 7 and 8; B5 is computed after B1 first
    // needs it.
    w.AddName(u"Far", u"'C:\\dir\\[Book.xls]Ext'!$C$5");
    w.Set(0, 1, 0, "=(B5+1)*Far");
    w.Set(0, 1, 1, "='C:\\dir\\[Book.xls]Ext'!A1:A2");
    w.Set(0, 1, 4, "=1");
    for (int row : {0, 1}) {
        TFormulaValue held;
        FVSetFloat(held, 7 + row);
        w.Sheet(0).StoreFormulaResult(1, row, held);
        static_cast<TFormulaCell*>(w.Sheet(0).CellView(1, row).Object())->Entered = 0;
    }
    TBookCalculation calc(w.Book);
    TFormulaValue v;
    calc.CellValue(0, 1, 0, v);
    EXPECT_EQ(Show(v), "n:7");
    calc.CellValue(0, 1, 1, v);
    EXPECT_EQ(Show(v), "n:8");
    calc.StoreResults();
    for (int row : {0, 1}) EXPECT_EQ(static_cast<TFormulaCell*>(w.Sheet(0).CellView(1, row).Object())->AlwaysCalc, 1);

    // A span of the book's sheets, as a file may hold one (the encoder writes none): Ext
    // becomes Ext:Ext2.
    w.Set(0, 5, 0, "=SUM('C:\\dir\\[Book.xls]Ext'!A1)");
    w.Set(0, 5, 1, "=SUM('C:\\dir\\[Book.xls]Ext'!B1)");
    ASSERT_EQ(links.ExtSheets[0].FirstSheet, 0);
    links.ExtSheets[0].LastSheet = 1;
    EXPECT_EQ(Show(w.Calc(0, 5, 0)), "n:5");
    EXPECT_EQ(Show(w.Calc(0, 5, 1)), "e:#REF!");
}

TEST(Calculator, ChartFormulasWithoutABaseCellGiveRefForSheetlessReferences) {
    TCalcWorkbook w;
    Fill(w);
    uint8_t tokens[256];
    TFormulaValue v;
    auto calc = [&](const std::u16string& text) {
        int n = w.Handler().EncodeFormula(text, 0, tokens, sizeof tokens);
        w.Handler().CalcFormula(tokens, n, -1, -1, -1, v);
        return Show(v);
    };
    EXPECT_EQ(calc(u"Data!A1*2"), "n:20");
    EXPECT_EQ(calc(u"A1*2"), "e:#REF!");
    EXPECT_EQ(calc(u"Sheet1!$A$1:$A$3"), "xarea:0!A1:A3");
    EXPECT_EQ(calc(u"ROW()"), "e:#VALUE!");
}

// The calculator takes every argument count the encoder writes: up to 127 for a
// function of any number of arguments.
TEST(Calculator, VariableCountFunctionsTakeWhatTheirTokenHolds) {
    TCalcWorkbook w;
    Fill(w);
    for (int n : {30, 100, 127}) {
        std::string f = "SUM(1";
        for (int i = 1; i < n; ++i) f += ",1";
        EXPECT_EQ(Show(w.Eval(f + ")")), "n:" + std::to_string(n)) << n;
    }
}

TEST(Calculator, OtherFunctionsGoToOnFunctionOrFailNamingThem) {
    TCalcWorkbook w;
    Fill(w);
    EXPECT_EQ(MessageOf([&] { w.Eval("SQRT(4)"); }), "Unknown function SQRT");
    EXPECT_EQ(MessageOf([&] { w.Eval("CHOOSE(2,A1,A2)"); }), "Unknown function CHOOSE");
    EXPECT_EQ(MessageOf([&] { w.Eval("POWER(2,3)"); }), "Unknown function POWER");
    std::string asked;
    w.Book.OnFunction = [&](TTabrix2* sender, const std::string& name, const TFormulaValueArray& args,
                            TFormulaValue& result, TFunctionContext&) {
        EXPECT_EQ(sender, &w.Book);
        asked = name;
        for (const TFormulaValue& a : args) asked += " " + Show(a);
        if (name == "SQRT") FVSetFloat(result, 2);
    };
    EXPECT_EQ(Show(w.Eval("SQRT(4)+1")), "n:3");
    EXPECT_EQ(asked, "SQRT n:4");
    EXPECT_EQ(MessageOf([&] { w.Eval("CHOOSE(2,A1,A2:A3)"); }), "Unknown function CHOOSE");
    EXPECT_EQ(asked, "CHOOSE n:2 xref:0!A1 xarea:0!A2:A3");
}

// Token streams as older files hold them.
TEST(Calculator, OlderTokenLayouts) {
    TCalcWorkbook w;
    Fill(w);
    TFormulaValue v;
    auto calc = [&](TExcelVersion version, const std::string& hex) {
        w.Handler().SetVersion(version);
        const std::vector<uint8_t> t = test::HexBytes(hex);
        std::string shown;
        try {
            w.Handler().CalcFormula(t.data(), int(t.size()), 0, 5, 5, v);
            shown = Show(v);
        } catch (...) {
            w.Handler().SetVersion(xvExcel97);
            throw;
        }
        w.Handler().SetVersion(xvExcel97);
        return shown;
    };
    EXPECT_EQ(calc(xvExcel50, "17 03 61 62 63"), "s:abc");               // no flag byte
    EXPECT_EQ(calc(xvExcel97, "17 03 00 61 62 63"), "s:abc");
    EXPECT_EQ(calc(xvExcel97, "17 02 01 3A 04 42 00"), "s:\xD0\xBA" "B");  // 16-bit characters
    EXPECT_EQ(calc(xvExcel50, "44 01 C0 00 1E 02 00 05"), "n:12");         // A2 * 2, row word with flags
    EXPECT_EQ(calc(xvExcel40, "25 00 00 02 00 00 00 42 01 04 00"), "n:18");    // SUM(A1:A3), 16-bit id
    EXPECT_EQ(calc(xvExcel30, "25 00 00 02 00 00 00 42 01 04"), "n:18");    // SUM(A1:A3), byte id
    // Sheet!A1 of BIFF5: own-book index -1, sheet 1 to 1.
    EXPECT_EQ(calc(xvExcel50, "3A FF FF 00 00 00 00 00 00 00 00 01 00 01 00 00 00 00"), "n:10");
    EXPECT_EQ(calc(xvExcel50, "3A 00 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00 00"), "e:#REF!");
    // A BIFF5 name: its NAME record read as the reader hands it over (Sheet1!$A$1:$A$3).
    const std::vector<uint8_t> name = test::HexBytes(
        "00 00 00 01 15 00 00 00 00 00 00 00 00 00 58 3B FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00");
    w.Handler().NoteBiff5Name(name.data(), name.size());
    EXPECT_EQ(calc(xvExcel50, "43 01 00 00 00 00 00 00 00 00 00 00 00 00 00 42 01 04 00"), "n:18");
    EXPECT_EQ(MessageOf([&] { calc(xvExcel50, "23 05 00 00 00 00 00 00 00 00 00 00 00 00 00"); }),
              "List index out of bounds (4)");
    // Intersection and range of A1:A3 and A2:C2, summed.
    EXPECT_EQ(calc(xvExcel97, "25 00 00 02 00 00 00 00 00 25 01 00 01 00 00 00 02 00 0F 22 01 04 00"), "n:6");
    EXPECT_EQ(calc(xvExcel97, "25 00 00 02 00 00 00 00 00 25 01 00 01 00 00 00 02 00 11 22 01 04 00"), "n:10");
    EXPECT_EQ(calc(xvExcel97, "25 00 00 00 00 00 00 00 00 25 01 00 01 00 00 00 02 00 0F"), "e:#NULL!");
    EXPECT_EQ(calc(xvExcel97, "1E 01 00 02"), "s:Unknown ptg[02]");
    EXPECT_EQ(MessageOf([&] { calc(xvExcel97, "01 00 00 00 00"); }), "Illegal ptg in formula");
    EXPECT_EQ(MessageOf([&] { calc(xvExcel97, "1E 01 00 03"); }), "Value is missing");
    EXPECT_EQ(MessageOf([&] { calc(xvExcel97, "1F 00 00"); }), "Formula tokens are damaged");
    // A 3-D reference to a sheet that is not there.
    EXPECT_EQ(calc(xvExcel50, "3A FF FF 00 00 00 00 00 00 00 00 09 00 09 00 00 00 00"), "e:#REF!");
}

}  // namespace
}  // namespace xls
