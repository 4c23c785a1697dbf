// The automation server driven as the host library drives it: created by ProgID and
// called through IDispatch only, with the members and argument forms the host uses.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/record_builder.h"
#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "engine/biff/xls_utils.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/automation/bstr.h"
#include "platform/automation/com_ptr.h"
#include "platform/automation/com_runtime.h"
#include "platform/automation/dispatch_call.h"
#include "platform/automation/variant.h"
#include "platform/automation/variant_conversion.h"
#include "platform/codepage.h"
#include "excel_server/objects.h"
#include "template/blank_workbook.h"

namespace xls::testing {
namespace {

namespace fs = std::filesystem;

constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
// A member called for its result, as the host calls one without arguments.
constexpr WORD kFunction = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The outcome of one call: its code, its result, and the server's description.
struct Outcome {
    HRESULT hr;
    Variant result;
    std::string description;
    SCODE scode = S_OK;
};

Outcome Try(IDispatch* object, const char16_t* name, WORD kind, std::vector<Variant> args = {}) {
    std::vector<VARIANT> raw(args.begin(), args.end());
    Outcome out{S_OK, Variant(), ""};
    EXCEPINFO info{};
    out.hr = InvokeByName(object, name, kind, raw, &out.result, &info);
    if (out.hr == DISP_E_EXCEPTION) {
        out.description = WideToUtf8(BstrText(info.bstrDescription));
        out.scode = info.scode;
    }
    ClearExcepInfo(&info);
    return out;
}

Variant Call(IDispatch* object, const char16_t* name, WORD kind, std::vector<Variant> args = {}) {
    Outcome out = Try(object, name, kind, std::move(args));
    EXPECT_EQ(out.hr, S_OK) << WideToUtf8(name) << ": " << out.description;
    return std::move(out.result);
}

// The value of a range as the host converts it (user locale, no flags).
Variant Converted(const Variant& range, VARTYPE vt) {
    Variant out;
    HRESULT hr = VariantChangeTypeEx(&out, &range, LOCALE_USER_DEFAULT, 0, vt);
    if (FAILED(hr)) {
        out = Variant::Error(hr);
    }
    return out;
}

class ExcelServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", excel::kApplicationClsid, ORV2_EXCEL_SERVER), S_OK);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   app_.ReceiveVoid()),
                  S_OK);
        dir_ = testcommon::FreshDir("excel_server");
    }
    void TearDown() override {
        if (app_) Try(app_.Get(), u"Quit", kMethod);
        app_ = ComPtr<IDispatch>();
        CoRevokeRegistration(u"Excel.Application");
        CoUninitialize();
    }

    // Workbooks.Open with the 14 arguments of the host's FileOpen.
    Outcome Open(const std::string& path) {
        Call(app_.Get(), u"Visible", kPut, {Variant::Bool(false)});
        Variant books = Call(app_.Get(), u"Workbooks", kMethod);
        name_ = NewBstr(AsciiToWide(path));
        omitted_ = Variant::Omitted();
        std::vector<Variant> args;
        args.push_back(Variant::ByRef(VT_BSTR, &name_));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::ByRef(VT_VARIANT, &omitted_));
        args.push_back(Variant::Text(u""));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::ByRef(VT_VARIANT, &omitted_));
        args.push_back(Variant::ByRef(VT_VARIANT, &omitted_));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::ByRef(VT_VARIANT, &omitted_));
        args.push_back(Variant::Bool(false));
        args.push_back(Variant::I4(0));
        Outcome out = Try(books.pdispVal, u"Open", kMethod, std::move(args));
        SysFreeString(name_);
        name_ = nullptr;
        if (SUCCEEDED(out.hr)) {
            Call(app_.Get(), u"DisplayAlerts", kPut, {Variant::Bool(false)});
            Call(app_.Get(), u"ScreenUpdating", kPut, {Variant::Bool(false)});
        }
        return out;
    }
    std::string NewBook() {
        std::string path = dir_ + "/book.xls";
        WriteBlankWorkbook(path);
        EXPECT_EQ(Open(path).hr, S_OK);
        return path;
    }
    Variant Book() { return Call(app_.Get(), u"Workbooks", kGet, {Variant::I4(1)}); }
    Variant Sheet(int32_t& index) {
        return Call(Book().pdispVal, u"Sheets", kGet, {Variant::ByRef(VT_I4, &index)});
    }
    Variant Cell(int32_t sheet, int32_t row, int32_t col) {
        return Call(Sheet(sheet).pdispVal, u"Cells", kGet, {Variant::ByRef(VT_I4, &row), Variant::ByRef(VT_I4, &col)});
    }
    void PutCell(int32_t sheet, int32_t row, int32_t col, Variant value) {
        Call(Sheet(sheet).pdispVal, u"Cells", kPut,
             {Variant::ByRef(VT_I4, &row), Variant::ByRef(VT_I4, &col), std::move(value)});
    }
    int32_t SheetCount() {
        Variant sheets = Call(Book().pdispVal, u"Sheets", kMethod);
        return Converted(Call(sheets.pdispVal, u"Count", kFunction), VT_I4).lVal;
    }
    // Sheets.Add(Before omitted, After the last sheet, Count 1, Type worksheet).
    void AddSheet() {
        int32_t n = SheetCount();
        Variant last = Sheet(n);
        Variant sheets = Call(Book().pdispVal, u"Sheets", kMethod);
        Call(sheets.pdispVal, u"Add", kMethod,
             {Variant::Omitted(), Variant::ByRef(VT_VARIANT, &last), Variant::I4(1), Variant::I2(-4167)});
    }
    std::string Python(const std::string& script, const std::string& path) {
        return testcommon::RunPython({"-c", script, path});
    }
    // The FORMULA records of the first sheet as olefile reads the file: "row column
    // result-bytes always-calculate" each.
    std::vector<std::string> FormulaRecords(const std::string& path) {
        const std::string script =
            "import sys,struct,olefile\n"
            "d=olefile.OleFileIO(sys.argv[1]).openstream(\"Workbook\").read()\n"
            "i=0;bofs=0\n"
            "while i<len(d):\n"
            "  t,n=struct.unpack(\"<HH\",d[i:i+4]);b=d[i+4:i+4+n];i+=4+n\n"
            "  bofs+=t==0x809\n"
            "  if bofs==2 and t==6:print(*struct.unpack(\"<HH\",b[0:4]),b[6:14].hex(),struct.unpack(\"<H\",b[14:16])[0]&1)";
        std::vector<std::string> lines;
        std::istringstream out(Python(script, path));
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        return lines;
    }

    ComPtr<IDispatch> app_;
    std::string dir_;
    BSTR name_ = nullptr;
    Variant omitted_;
};

TEST_F(ExcelServer, ValuesAndFormulasGoInAsTypedAndComeOutAsTheHostConvertsThem) {
    std::string path = NewBook();
    double r8 = 1.5;
    int32_t i4 = 70000;
    DATE date = 44927.5;
    PutCell(1, 1, 1, Variant::Text(u"abc"));
    PutCell(1, 2, 1, Variant::ByRef(VT_R8, &r8));
    PutCell(1, 3, 1, Variant::ByRef(VT_I4, &i4));
    PutCell(1, 4, 1, Variant::Bool(true));
    PutCell(1, 5, 1, Variant::ByRef(VT_DATE, &date));
    PutCell(1, 6, 1, Variant::Text(u"12.5"));
    PutCell(1, 7, 1, Variant::Text(u"false"));
    PutCell(1, 8, 1, Variant::Text(u"'12"));
    Call(Cell(1, 9, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"=SUM(A2:A3)")});
    Call(Cell(1, 10, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"7")});
    Call(Cell(1, 12, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"=A1&\"!\"")});
    Call(Cell(1, 13, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"=A4")});
    Call(Cell(1, 14, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"=1/0")});
    // An entered formula the server can not compute fails its read naming the function.
    Call(Cell(1, 1, 3).pdispVal, u"Formula", kPut, {Variant::Text(u"=CELL(\"width\",A1)")});
    Outcome unknown = Try(Cell(1, 1, 3).pdispVal, u"Value", kGet);
    EXPECT_EQ(unknown.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(unknown.description, "Unknown function CELL");
    Call(Cell(1, 1, 3).pdispVal, u"Formula", kPut, {Variant::Text(u"")});

    struct Read {
        int32_t row;
        VARTYPE vt;
        const char16_t* text;  // the text read, or the converted value's text
    };
    const Read reads[] = {
        {1, VT_BSTR, u"abc"}, {2, VT_BSTR, u"1.5"}, {2, VT_R8, u"1.5"}, {3, VT_I4, u"70000"},
        {4, VT_BSTR, u"-1"},  {4, VT_BOOL, u"-1"},  {5, VT_BSTR, u"1/1/2023 12:00:00 PM"}, {5, VT_R8, u"44927.5"},
        {6, VT_R8, u"12.5"},  {7, VT_BOOL, u"0"},   {8, VT_BSTR, u"12"},  {9, VT_R8, u"70001.5"}, {10, VT_I4, u"7"},
        {11, VT_BSTR, u""},   {11, VT_R8, u"0"},    {12, VT_BSTR, u"abc!"},
    };
    for (const Read& r : reads) {
        Variant value = Converted(Cell(1, r.row, 1), r.vt);
        Variant text;
        ASSERT_EQ(VariantChangeTypeEx(&text, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR), S_OK) << r.row;
        EXPECT_EQ(BstrText(text.bstrVal), r.text) << "row " << r.row;
    }
    EXPECT_EQ(Converted(Cell(1, 1, 1), VT_R8).scode, DISP_E_TYPEMISMATCH);  // abc is no number
    EXPECT_EQ(BstrText(Call(Cell(1, 9, 1).pdispVal, u"Formula", kFunction).bstrVal), u"=SUM(A2:A3)");
    EXPECT_EQ(BstrText(Call(Cell(1, 3, 1).pdispVal, u"Formula", kFunction).bstrVal), u"70000");
    EXPECT_EQ(BstrText(Call(Cell(1, 4, 1).pdispVal, u"Formula", kFunction).bstrVal), u"TRUE");

    Call(app_.Get(), u"DisplayAlerts", kPut, {Variant::Bool(false)});
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    Call(Book().pdispVal, u"Close", kMethod, {Variant::Omitted()});
    // The first column as xlrd reads it (row 10 holds nothing).
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path})[path];
    std::vector<std::string> values;
    for (const testcommon::XlrdCell& c : read.Cells)
        if (c.Sheet == 0 && c.Col == 0) values.push_back(std::to_string(c.Row) + " " + testcommon::XlrdValueText(c));
    EXPECT_EQ(values, (std::vector<std::string>{"0 s abc", "1 n 1.5", "2 n 70000", "3 b 1", "4 d 44927.5 2023 1 1 12 0 0",
                                                "5 n 12.5", "6 b 0", "7 s 12", "8 n 70001.5", "9 n 7", "11 s abc!",
                                                "12 b 1", "13 e 7"}));
}

// ADDRESS and MATCH, which the host's row search enters, computed as the application
// computes them: the text of the value read, or the error value's code.
TEST_F(ExcelServer, AddressAndMatchAreComputed) {
    std::string path = NewBook();
    double numbers[] = {10, 20, 30};
    for (int32_t row = 1; row <= 3; ++row) PutCell(1, row, 2, Variant::ByRef(VT_R8, &numbers[row - 1]));
    PutCell(1, 4, 2, Variant::Text(u"apple"));
    PutCell(1, 5, 2, Variant::Text(u"Banana"));
    PutCell(1, 6, 2, Variant::Bool(true));
    for (int32_t row = 1; row <= 3; ++row) PutCell(1, row, 3, Variant::ByRef(VT_R8, &numbers[3 - row]));
    struct Case {
        const char16_t* formula;
        const char16_t* text;  // nullptr: the error value
        uint8_t error;
        const char* gnumeric = nullptr;  // where Gnumeric departs from the application
    };
    const Case cases[] = {
        {u"=ADDRESS(1,2)", u"$B$1", 0},
        {u"=ADDRESS(1,2,4,1)", u"B1", 0},
        {u"=ADDRESS(65536,256,2)", u"IV$65536", 0},
        {u"=ADDRESS(3,4,3)", u"$D3", 0},
        {u"=ADDRESS(2,3,1,FALSE)", u"R2C3", 0},
        {u"=ADDRESS(2,3,4,FALSE)", u"R[2]C[3]", 0},
        {u"=ADDRESS(1,1,1,TRUE,\"My Data\")", u"'My Data'!$A$1", 0},
        {u"=ADDRESS(B1/10,2.9)", u"$B$1", 0},
        {u"=ADDRESS(0,1)", nullptr, kErrValue},
        {u"=ADDRESS(1,257)", nullptr, kErrValue},
        {u"=ADDRESS(1,1,5)", nullptr, kErrValue, "$A$1"},
        {u"=MATCH(20,B1:B6,0)", u"2", 0},
        {u"=MATCH(\"banana\",B1:B6,0)", u"5", 0},
        {u"=MATCH(\"b*\",B1:B6,0)", u"5", 0},
        {u"=MATCH(\"?pple\",B1:B6,0)", u"4", 0},
        {u"=MATCH(TRUE,B1:B6,0)", u"6", 0},
        {u"=MATCH(B2,B1:B65536,0)", u"2", 0},
        {u"=MATCH(25,B1:B3,1)", u"2", 0},
        {u"=MATCH(25,B1:B3)", u"2", 0},
        {u"=MATCH(15,C1:C3,-1)", u"2", 0},
        {u"=MATCH(30,A1:C1,0)", u"3", 0},
        {u"=MATCH(5,B1:B3,1)", nullptr, kErrNA},
        {u"=MATCH(99,B1:B6,0)", nullptr, kErrNA},
        {u"=MATCH(20,B1:C6,0)", nullptr, kErrNA},
        {u"=MATCH(\"*\",B1:B3,0)", nullptr, kErrNA},
    };
    // Each formula in its own row of column E; Gnumeric, where installed, computes the same
    // from the saved file.
    std::string expected;
    int32_t row = 0;
    for (const Case& c : cases) {
        ++row;
        Call(Cell(1, row, 5).pdispVal, u"Formula", kPut, {Variant::Text(c.formula)});
        Variant value = Call(Cell(1, row, 5).pdispVal, u"Value", kGet);
        if (!c.text) {
            EXPECT_EQ(value.vt, VT_ERROR) << WideToUtf8(c.formula);
            EXPECT_EQ(value.scode, SCODE(0x800A07D0u + c.error)) << WideToUtf8(c.formula);
            expected += c.gnumeric ? std::string(c.gnumeric) + "\n" : c.error == kErrNA ? "#N/A\n" : "#VALUE!\n";
            continue;
        }
        Variant text;
        ASSERT_EQ(VariantChangeTypeEx(&text, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR), S_OK) << WideToUtf8(c.formula);
        EXPECT_EQ(BstrText(text.bstrVal), c.text) << WideToUtf8(c.formula);
        expected += WideToUtf8(c.text) + "\n";
    }
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    std::string csv = dir_ + "/recalc.csv";
    if (!testcommon::HasProgram("ssconvert")) return;
    int status = -1;
    testcommon::RunOracle({"ssconvert", "--recalc", path, csv}, &status, testcommon::Stderr::Dropped);
    if (status != 0) return;
    EXPECT_EQ(testcommon::RunPython({"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1])):print(r[-1])", csv}),
              expected);
}

// Rows("first:last") is a block of whole rows, as a row number is one: its Insert puts
// in that many rows at once, its Delete takes them out, and a copy of rows onto it fills
// it with them repeated where its height is a multiple of theirs (else they go once).
TEST_F(ExcelServer, RowsOfATextAreABlockOfWholeRows) {
    NewBook();
    double one = 1;
    PutCell(1, 2, 2, Variant::ByRef(VT_R8, &one));
    int32_t first = 1;
    Variant sheet = Sheet(first);
    struct Block {
        const char16_t* text;
        int32_t row, count;
    };
    const Block blocks[] = {{u"2:4", 2, 3 * 256}, {u"$4:$2", 2, 3 * 256}, {u"7", 7, 256}, {u"65536:65536", 65536, 256}};
    for (const Block& b : blocks) {
        Variant rows = Call(sheet.pdispVal, u"Rows", kGet, {Variant::Text(b.text)});
        EXPECT_EQ(Converted(Call(rows.pdispVal, u"Row", kGet), VT_I4).lVal, b.row) << WideToUtf8(b.text);
        EXPECT_EQ(Converted(Call(rows.pdispVal, u"Count", kGet), VT_I4).lVal, b.count) << WideToUtf8(b.text);
    }
    Call(Call(sheet.pdispVal, u"Rows", kGet, {Variant::Text(u"2:4")}).pdispVal, u"Insert", kMethod);
    EXPECT_EQ(Converted(Cell(1, 5, 2), VT_R8).dblVal, 1);
    EXPECT_EQ(BstrText(Converted(Cell(1, 2, 2), VT_BSTR).bstrVal), u"");
    Call(Call(sheet.pdispVal, u"Rows", kGet, {Variant::Text(u"1:3")}).pdispVal, u"Delete", kMethod);
    EXPECT_EQ(Converted(Cell(1, 2, 2), VT_R8).dblVal, 1);

    double three = 3;
    PutCell(1, 1, 2, Variant::ByRef(VT_R8, &three));
    Variant source = Call(sheet.pdispVal, u"Rows", kGet, {Variant::Text(u"1:2")});
    for (const char16_t* block : {u"10:15", u"20:24"}) {
        Variant destination = Call(sheet.pdispVal, u"Rows", kGet, {Variant::Text(block)});
        Call(source.pdispVal, u"Copy", kMethod, {destination});
    }
    std::vector<double> column;
    for (int32_t row : {10, 11, 12, 13, 14, 15, 16, 20, 21, 22})
        column.push_back(Converted(Cell(1, row, 2), VT_R8).dblVal);
    EXPECT_EQ(column, (std::vector<double>{3, 1, 3, 1, 3, 1, 0, 3, 1, 0}));
}

// Application.Match(value, range, kind), the worksheet function as a method of the
// application: over a whole column (Columns), a text (wildcards and their escapes), a
// number or a boolean, formula cells with the values they compute; #N/A as the value when
// nothing matches. It needs no formula in the workbook, so that it searches the whole
// column of a BIFF5 workbook too, whose formulas reach only row 16384.
TEST_F(ExcelServer, MatchSearchesARangeWithoutAFormula) {
    std::string path = dir_ + "/biff5.xls";
    {
        TTabrix2 book;
        book.SetVersion(xvExcel50);
        TSheet& sheet = *book.Sheets()[0];
        sheet.SetCellAsString(1, 2, u"Apple");
        sheet.SetCellAsString(1, 3, u"a*c");
        sheet.SetCellAsString(1, 4, u"abc");
        sheet.SetCellAsFloat(1, 5, 5);
        sheet.SetCellAsBoolean(1, 6, 1);
        sheet.SetCellAsFormula(1, 7, "B6*2");
        // A row past the last of a BIFF5 sheet, as a file that holds one is read.
        sheet.SetStringCell(1, 59999, u"far", 15);
        book.Filename = Utf8ToWide(path);
        book.Write();
    }
    ASSERT_EQ(Open(path).hr, S_OK);
    int32_t one = 1;
    Variant column = Call(Sheet(one).pdispVal, u"Columns", kGet, {Variant::I4(2)});
    EXPECT_EQ(Converted(Call(column.pdispVal, u"Count", kGet), VT_I4).lVal, 65536);
    EXPECT_EQ(Converted(Call(column.pdispVal, u"Column", kGet), VT_I4).lVal, 2);
    struct Case {
        Variant value;
        double row;  // 0: #N/A
    };
    const Case cases[] = {{Variant::Text(u"apple"), 3}, {Variant::Text(u"a*c"), 4},   {Variant::Text(u"a~*c"), 4},
                          {Variant::Text(u"a?c"), 4},    {Variant::Text(u"a~?c"), 0},  {Variant::Text(u"5"), 0},
                          {Variant::R8(5), 6},           {Variant::I4(10), 8},         {Variant::Bool(true), 7},
                          {Variant::Text(u"far"), 60000}, {Variant::Text(u"near"), 0}};
    for (const Case& c : cases) {
        Variant found = Call(app_.Get(), u"Match", kMethod, {c.value, column, Variant::I4(0)});
        if (c.row == 0) {
            EXPECT_EQ(found.vt, VT_ERROR);
            EXPECT_EQ(found.scode, SCODE(0x800A07FA));
        } else {
            EXPECT_EQ(found.vt, VT_R8);
            EXPECT_EQ(found.dblVal, c.row);
        }
    }
    // A part of a column, and a row.
    Variant part = Call(Sheet(one).pdispVal, u"Range", kGet, {Variant::Text(u"B5:B9")});
    EXPECT_EQ(Call(app_.Get(), u"Match", kMethod, {Variant::R8(10), part, Variant::I4(0)}).dblVal, 4);
    EXPECT_EQ(Try(app_.Get(), u"Match", kMethod, {Variant::Text(u"x"), Variant::Text(u"B1:B9"), Variant::I4(0)}).hr,
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Try(Sheet(one).pdispVal, u"Columns", kGet, {Variant::I4(257)}).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Try(Sheet(one).pdispVal, u"Columns", kGet, {Variant::I4(0)}).hr, DISP_E_EXCEPTION);
}

TEST_F(ExcelServer, SheetsAreAddedRenamedAndDeletedAndNamesResolveOnTheirSheet) {
    std::string path = NewBook();
    EXPECT_EQ(SheetCount(), 1);
    AddSheet();
    AddSheet();
    EXPECT_EQ(SheetCount(), 3);
    int32_t second = 2, third = 3;
    EXPECT_EQ(BstrText(Call(Sheet(second).pdispVal, u"Name", kFunction).bstrVal), u"Sheet2");
    Call(Sheet(second).pdispVal, u"Name", kPut, {Variant::Text(u"My Data")});
    Call(Sheet(third).pdispVal, u"Delete", kMethod);
    EXPECT_EQ(SheetCount(), 2);
    AddSheet();
    EXPECT_EQ(BstrText(Call(Sheet(third).pdispVal, u"Name", kFunction).bstrVal), u"Sheet3");  // a name not in use

    Variant names = Call(Book().pdispVal, u"Names", kFunction);
    Call(names.pdispVal, u"Add", kMethod, {Variant::Text(u"Total"), Variant::Text(u"='My Data'!$B$3:$C$4")});
    // A name is found on its own sheet only; a plain reference on any sheet.
    Outcome onFirst = Try(Sheet(second = 1).pdispVal, u"Range", kGet, {Variant::Text(u"Total")});
    EXPECT_EQ(onFirst.hr, DISP_E_EXCEPTION);
    second = 2;
    Variant range = Call(Sheet(second).pdispVal, u"Range", kGet, {Variant::Text(u"total")});
    EXPECT_EQ(Converted(Call(range.pdispVal, u"Column", kFunction), VT_I4).lVal, 2);
    EXPECT_EQ(Converted(Call(range.pdispVal, u"Row", kFunction), VT_I4).lVal, 3);
    Variant cell = Call(Sheet(second).pdispVal, u"Range", kGet, {Variant::Text(u"'My Data'!D7")});
    EXPECT_EQ(Converted(Call(cell.pdispVal, u"Row", kFunction), VT_I4).lVal, 7);
    Variant area = Call(Sheet(second).pdispVal, u"Range", kGet, {Variant::Text(u"My Data!B1:My Data!B65536")});
    EXPECT_EQ(Converted(Call(area.pdispVal, u"Count", kFunction), VT_I4).lVal, 65536);

    // The search formula of the host: an area of two 3-D references to one sheet.
    Call(Cell(2, 2, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"=MATCH(A4,'My Data'!B1:'My Data'!B65536,0)")});
    EXPECT_EQ(BstrText(Call(Cell(2, 2, 1).pdispVal, u"Formula", kGet).bstrVal), u"=MATCH(A4,'My Data'!B1:B65536,0)");
    Call(Cell(2, 1, 1).pdispVal, u"Formula", kPut, {Variant::Text(u"='My Data'!B3+1")});
    EXPECT_EQ(BstrText(Call(Cell(2, 1, 1).pdispVal, u"Formula", kGet).bstrVal), u"='My Data'!B3+1");

    int32_t one = 1;
    Variant page = Call(Sheet(one).pdispVal, u"PageSetup", kFunction);
    Call(page.pdispVal, u"CenterHeader", kPut, {Variant::Text(u"Title")});
    // As the host's Footer does: all three sections, the text in one of them.
    Call(page.pdispVal, u"LeftFooter", kPut, {Variant::Text(u"")});
    Call(page.pdispVal, u"CenterFooter", kPut, {Variant::Text(u"")});
    Call(page.pdispVal, u"RightFooter", kPut, {Variant::Text(u"Page &P")});
    EXPECT_EQ(BstrText(Call(page.pdispVal, u"RightFooter", kGet).bstrVal), u"Page &P");
    Call(page.pdispVal, u"CenterHeader", kPut, {Variant::Text(u"")});
    Call(page.pdispVal, u"LeftHeader", kPut, {Variant::Text(u"Left")});

    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path}, {.Names = true})[path];
    EXPECT_EQ(read.SheetNames, (std::vector<std::string>{"Sheet1", "My Data", "Sheet3"}));
    // Total: sheet 1, rows 2 to 3, columns 1 to 2 (upper bounds exclusive).
    ASSERT_EQ(read.Names.size(), 1u);
    EXPECT_EQ(testcommon::XlrdNameLine(read.Names[0]), "Total -1 0 'My Data'!$B$3:$C$4 | 1 2 2 4 1 3");
    // The HEADER and FOOTER records of the first sheet, as olefile reads the stream.
    EXPECT_EQ(Python("import sys,struct,olefile\n"
                     "d=olefile.OleFileIO(sys.argv[1]).openstream(\"Workbook\").read()\n"
                     "i=0;bofs=0\n"
                     "while i<len(d):\n"
                     "  t,n=struct.unpack(\"<HH\",d[i:i+4]);b=d[i+4:i+4+n];i+=4+n\n"
                     "  bofs+=t==0x809\n"
                     "  if bofs==2 and t in(0x14,0x15):print(hex(t),b[3:].decode(\"utf-16-le\") if b[2]&1 else b[3:].decode(\"latin-1\"))",
                     path),
              "0x14 &LLeft\n0x15 &RPage &P\n");
    // Gnumeric, where it is installed, reads the sections so.
    const std::string xml = testcommon::GnumericXml(path);
    if (!xml.empty()) {
        EXPECT_NE(xml.find("<gnm:Header Left=\"Left\" Middle=\"\" Right=\"\"/>"), std::string::npos);
        EXPECT_NE(xml.find("<gnm:Footer Left=\"\" Middle=\"\" Right=\"Page &amp;[PAGE]\"/>"), std::string::npos);
    }
}

TEST_F(ExcelServer, WhatTheApplicationRefusesEndsInAnErrorWithAText) {
    NewBook();
    int32_t one = 1, nine = 9, zero = 0;
    Variant sheet = Sheet(one);
    struct Refused {
        const char16_t* member;
        WORD kind;
        std::vector<Variant> args;
        HRESULT hr;
    };
    std::vector<Refused> cases;
    cases.push_back({u"Cells", kGet, {Variant::I4(0), Variant::I4(1)}, DISP_E_EXCEPTION});
    cases.push_back({u"Cells", kGet, {Variant::I4(1), Variant::I4(257)}, DISP_E_EXCEPTION});
    cases.push_back({u"Cells", kGet, {Variant::I4(65537), Variant::I4(1)}, DISP_E_EXCEPTION});
    cases.push_back({u"Cells", kGet, {Variant::Text(u"x"), Variant::I4(1)}, DISP_E_TYPEMISMATCH});
    cases.push_back({u"Cells", kGet, {Variant::I4(1)}, DISP_E_BADPARAMCOUNT});
    cases.push_back({u"Delete", kMethod, {}, DISP_E_EXCEPTION});  // the last sheet
    cases.push_back({u"Name", kPut, {Variant::Text(u"a/b")}, DISP_E_EXCEPTION});
    cases.push_back({u"Name", kPut, {Variant::Text(u"")}, DISP_E_EXCEPTION});
    cases.push_back({u"Name", kPut, {Variant::Text(u"'quoted")}, DISP_E_EXCEPTION});
    cases.push_back({u"Name", kPut, {Variant::Text(u"a name longer than thirty-one characters")}, DISP_E_EXCEPTION});
    cases.push_back({u"Rows", kGet, {Variant::Text(u"0:2")}, DISP_E_EXCEPTION});
    cases.push_back({u"Rows", kGet, {Variant::Text(u"2:65537")}, DISP_E_EXCEPTION});
    cases.push_back({u"Rows", kGet, {Variant::Text(u"2:")}, DISP_E_EXCEPTION});
    cases.push_back({u"Rows", kGet, {Variant::Text(u"A1")}, DISP_E_EXCEPTION});
    cases.push_back({u"Range", kGet, {Variant::Text(u"NoSuchName")}, DISP_E_EXCEPTION});
    cases.push_back({u"Range", kGet, {Variant::Text(u"IW1")}, DISP_E_EXCEPTION});
    cases.push_back({u"NoSuchMember", kMethod, {}, DISP_E_UNKNOWNNAME});
    for (Refused& c : cases) {
        Outcome out = Try(sheet.pdispVal, c.member, c.kind, std::move(c.args));
        EXPECT_EQ(out.hr, c.hr) << WideToUtf8(c.member);
        if (out.hr == DISP_E_EXCEPTION) {
            EXPECT_FALSE(out.description.empty()) << WideToUtf8(c.member);
        }
    }
    Variant book = Book();
    EXPECT_EQ(Try(book.pdispVal, u"Sheets", kGet, {Variant::ByRef(VT_I4, &nine)}).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Try(book.pdispVal, u"Sheets", kGet, {Variant::ByRef(VT_I4, &zero)}).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Try(app_.Get(), u"Workbooks", kGet, {Variant::I4(2)}).hr, DISP_E_EXCEPTION);
    Outcome run = Try(app_.Get(), u"Run", kMethod, {Variant::Text(u"AutoOpen")});
    EXPECT_EQ(run.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(run.description, "The macro 'AutoOpen' is not registered with the server");
    Variant names = Call(book.pdispVal, u"Names", kFunction);
    EXPECT_EQ(Try(names.pdispVal, u"Add", kMethod, {Variant::Text(u"Bad"), Variant::Text(u"=NoSheet!A1")}).hr,
              DISP_E_EXCEPTION);

    // A range held across the deletion of its sheet, and a sheet held across the close.
    AddSheet();
    int32_t two = 2;
    Variant held = Call(Sheet(two).pdispVal, u"Cells", kGet, {Variant::I4(1), Variant::I4(1)});
    Call(Sheet(two).pdispVal, u"Delete", kMethod);
    Outcome gone = Try(held.pdispVal, u"Formula", kGet);
    EXPECT_EQ(gone.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(gone.description, "The sheet has been deleted");
    EXPECT_EQ(Converted(held, VT_BSTR).scode, DISP_E_TYPEMISMATCH);
    Call(book.pdispVal, u"Close", kMethod, {Variant::Omitted()});
    EXPECT_EQ(Try(sheet.pdispVal, u"Name", kGet).description, "The workbook has been closed");

    // A sheet count beyond the limit ends a host loop that asks for more.
    NewBook();
    Variant sheets = Call(Book().pdispVal, u"Sheets", kMethod);
    int32_t last = 1;
    Variant lastSheet = Sheet(last);
    Outcome many = Try(sheets.pdispVal, u"Add", kMethod,
                       {Variant::Omitted(), Variant::ByRef(VT_VARIANT, &lastSheet), Variant::I4(1000)});
    EXPECT_EQ(many.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(many.description, "A workbook holds at most 255 sheets");
}

// Each member carries out the call kinds the host and scripts use of it; every other kind
// is refused with DISP_E_MEMBERNOTFOUND and a text naming the member and the kind, and does
// nothing.
TEST_F(ExcelServer, EveryMemberRefusesTheCallKindsItDoesNotCarryOut) {
    NewBook();
    int32_t one = 1;
    Variant sheet = Sheet(one);
    Variant range = Call(sheet.pdispVal, u"Range", kGet, {Variant::Text(u"B4")});
    struct Object {
        const char* what;
        Variant object;
        // Each member with the kinds it carries out: M method, G get, P put.
        std::vector<std::pair<const char16_t*, const char*>> members;
    };
    const Object objects[] = {
        {"application", Variant::Object(app_.Get()),
         {{u"Visible", "GP"}, {u"DisplayAlerts", "GP"}, {u"ScreenUpdating", "GP"}, {u"Workbooks", "GM"},
          {u"Save", "M"}, {u"Run", "M"}, {u"Quit", "M"}, {u"Name", "G"}, {u"Match", "M"}}},
        {"workbooks", Call(app_.Get(), u"Workbooks", kFunction),
         {{u"Item", "GM"}, {u"Open", "M"}, {u"Count", "G"}, {u"Close", "M"}}},
        {"workbook", Book(),
         {{u"Close", "M"}, {u"Save", "M"}, {u"Sheets", "GM"}, {u"Worksheets", "GM"}, {u"Names", "G"},
          {u"Name", "G"}, {u"FullName", "G"}}},
        {"sheets", Call(Book().pdispVal, u"Sheets", kFunction), {{u"Item", "GM"}, {u"Count", "G"}, {u"Add", "M"}}},
        {"names", Call(Book().pdispVal, u"Names", kFunction), {{u"Add", "M"}, {u"Count", "G"}}},
        {"worksheet", sheet,
         {{u"Name", "GP"}, {u"Delete", "M"}, {u"Cells", "GMP"}, {u"Rows", "GM"}, {u"Columns", "GM"}, {u"Range", "GM"},
          {u"PageSetup", "G"}, {u"Index", "G"}}},
        {"page setup", Call(sheet.pdispVal, u"PageSetup", kGet),
         {{u"LeftHeader", "GP"}, {u"CenterHeader", "GP"}, {u"RightHeader", "GP"}, {u"LeftFooter", "GP"},
          {u"CenterFooter", "GP"}, {u"RightFooter", "GP"}}},
        {"range", range,
         {{u"Value", "GP"}, {u"Formula", "GP"}, {u"Column", "G"}, {u"Row", "G"}, {u"EntireRow", "G"},
          {u"Count", "G"}, {u"Font", "G"}, {u"Interior", "G"}, {u"Borders", "GM"}, {u"HorizontalAlignment", "GP"},
          {u"VerticalAlignment", "GP"}, {u"Copy", "M"}, {u"Insert", "M"}, {u"Delete", "M"}}},
        {"font", Call(range.pdispVal, u"Font", kGet),
         {{u"Name", "GP"}, {u"Size", "GP"}, {u"Color", "GP"}, {u"Bold", "GP"}, {u"Italic", "GP"},
          {u"Underline", "GP"}, {u"Strikethrough", "GP"}, {u"Superscript", "GP"}, {u"Subscript", "GP"}}},
        {"interior", Call(range.pdispVal, u"Interior", kGet), {{u"Color", "GP"}}},
        {"border", Call(range.pdispVal, u"Borders", kGet, {Variant::I4(7)}), {{u"LineStyle", "GP"}, {u"Weight", "GP"}}},
    };
    const std::pair<char, WORD> kinds[] = {{'M', kMethod}, {'G', kGet}, {'P', kPut}};
    const std::map<WORD, std::string> kindText = {
        {kMethod, "a method"}, {kGet, "a property get"}, {kPut, "a property put"}};
    int refusals = 0;
    for (const Object& o : objects) {
        for (const auto& [member, carried] : o.members) {
            for (const auto& [letter, kind] : kinds) {
                if (std::string(carried).find(letter) != std::string::npos) continue;
                // Arguments the member would take, so that only the kind is wrong.
                std::vector<Variant> args;
                if (kind == kPut) args.push_back(Variant::I4(1));
                Outcome out = Try(o.object.pdispVal, member, kind, std::move(args));
                const std::string what = std::string(o.what) + " " + WideToUtf8(member) + " " + letter;
                EXPECT_EQ(out.hr, DISP_E_EXCEPTION) << what;
                EXPECT_EQ(out.scode, DISP_E_MEMBERNOTFOUND) << what;
                EXPECT_EQ(out.description, WideToUtf8(member) + " cannot be called as " + kindText.at(kind)) << what;
                ++refusals;
            }
        }
    }
    EXPECT_EQ(refusals, 93);
    // The application and its workbook are as they were: nothing refused was done.
    EXPECT_EQ(Converted(Call(Call(app_.Get(), u"Workbooks", kFunction).pdispVal, u"Count", kGet), VT_I4).lVal, 1);
    EXPECT_EQ(SheetCount(), 1);
    EXPECT_EQ(Converted(Call(app_.Get(), u"Visible", kGet), VT_BOOL).boolVal, VARIANT_FALSE);

    // Range("B4") = 17, as a script writes it: a put on Range, which only gets.
    Outcome put = Try(sheet.pdispVal, u"Range", kPut, {Variant::Text(u"B4"), Variant::I4(17)});
    EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(put.scode, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put.description, "Range cannot be called as a property put");
    EXPECT_EQ(Call(range.pdispVal, u"Value", kGet).vt, VT_EMPTY);
    // A caller that takes no exception information gets the code alone.
    std::vector<VARIANT> raw = {Variant::I4(17), Variant::Text(u"B4")};
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {raw.data(), &putId, 2, 1};
    DISPID id = DISPID_UNKNOWN;
    const char16_t* name = u"Range";
    ASSERT_EQ(sheet.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(sheet.pdispVal->Invoke(id, IID_NULL, 0, kPut, &params, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // Written through Value, B4 takes the number.
    Call(range.pdispVal, u"Value", kPut, {Variant::I4(17)});
    EXPECT_EQ(Converted(Call(range.pdispVal, u"Value", kGet), VT_I4).lVal, 17);
}

// A formula the server cannot compute is never saved with a result made up: its read names
// the function, and the file holds it with the error #N/A and the option that asks readers
// to compute it (always-calculate), as olefile reads the FORMULA records and xlrd the cells;
// opened again, the cell gives the error, and a second save keeps the option.
TEST_F(ExcelServer, AnUncomputableFormulaIsSavedForReadersToComputeAsXlrdAndOlefileRead) {
    std::string path = NewBook();
    double five = 5;
    PutCell(1, 1, 1, Variant::ByRef(VT_R8, &five));
    // GETPIVOTDATA, which the calculator does not compute, and a formula that needs it.
    PutCell(1, 1, 2, Variant::Text(u"=GETPIVOTDATA(\"Sales\",A1)"));
    PutCell(1, 1, 3, Variant::Text(u"=B1+1"));
    PutCell(1, 1, 4, Variant::Text(u"=A1*2"));
    for (int32_t col : {2, 3}) {
        Outcome read = Try(Cell(1, 1, col).pdispVal, u"Value", kGet);
        EXPECT_EQ(read.hr, DISP_E_EXCEPTION) << col;
        EXPECT_EQ(read.description, "Unknown function GETPIVOTDATA") << col;
    }
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save == 0 ? "entered" : "opened again");
        Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
        // Opened again, =B1+1 is computed from the error B1 holds.
        EXPECT_EQ(FormulaRecords(path),
                  (std::vector<std::string>{"0 1 02002a000000ffff 1", save == 0 ? "0 2 02002a000000ffff 1" : "0 2 02002a000000ffff 0",
                                            "0 3 0000000000002440 0"}));
        const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path})[path];
        std::vector<std::string> values;
        for (const testcommon::XlrdCell& c : read.Cells) values.push_back(testcommon::XlrdValueText(c));
        EXPECT_EQ(values, (std::vector<std::string>{"n 5", "e 42", "e 42", "n 10"}));
        Call(Book().pdispVal, u"Close", kMethod, {Variant::Omitted()});
        ASSERT_EQ(Open(path).hr, S_OK);
        // A formula of the file keeps the result it holds: the error, never a number.
        Variant value = Call(Cell(1, 1, 2).pdispVal, u"Value", kGet);
        EXPECT_EQ(value.vt, VT_ERROR);
        EXPECT_EQ(value.scode, SCODE(0x800A07D0u + kErrNA));
        EXPECT_EQ(Converted(Cell(1, 1, 2), VT_R8).scode, DISP_E_TYPEMISMATCH);
    }
}

// ---- formulas over another workbook

using testcommon::Bytes;
using testcommon::Cat;
using testcommon::Rec;
using testcommon::Words;

// A result as a FORMULA record holds it: n number, s text, b boolean.
struct Held {
    char kind;
    double number;
    std::string text;
};

// A string of 8-bit characters after its 16-bit count and flag byte.
Bytes String16(const std::string& s) { return Cat(Cat(Words({uint16_t(s.size())}), {0}), Bytes(s.begin(), s.end())); }

// The FORMULA record of a cell (its text result in a STRING record after it).
std::vector<Rec> FormulaCell(uint16_t row, uint16_t col, const Held& held, const Bytes& tokens) {
    Bytes result(8, 0);
    if (held.kind == 'n') std::memcpy(result.data(), &held.number, 8);
    else result = {uint8_t(held.kind == 's' ? 0 : 1), 0, uint8_t(held.number), 0, 0, 0, 0xFF, 0xFF};
    Bytes data = Cat(Cat(Words({row, col, 15}), result), Words({0, 0, 0, uint16_t(tokens.size())}));
    std::vector<Rec> recs = {{0x0006, Cat(data, tokens)}};
    if (held.kind == 's') recs.push_back({0x0207, String16(held.text)});
    return recs;
}

// The tokens of a reference through EXTERNSHEET entry ixti (relative, as typed).
Bytes Ref3d(uint16_t ixti, uint16_t row, uint16_t col) { return Cat({0x3A}, Words({ixti, row, uint16_t(col | 0xC000)})); }
Bytes Area3d(uint16_t ixti, uint16_t row1, uint16_t row2, uint16_t col1, uint16_t col2) {
    return Cat({0x3B}, Words({ixti, row1, row2, col1, col2}));
}
Bytes NameX(uint16_t ixti, uint16_t index) { return Cat({0x39}, Words({ixti, index, 0})); }
Bytes Number16(uint16_t n) { return Cat({0x1E}, Words({n})); }
// VLOOKUP(lookup, table, column, FALSE) of the tokens of its first two arguments.
Bytes Vlookup(const Bytes& lookup, const Bytes& table) {
    return Cat(Cat(Cat(lookup, table), Number16(2)), {0x1D, 0, 0x42, 4, 102, 0});
}

// A NaN whose bytes, as a FORMULA record's result, would read as a special result of type
// 0xFF.
const double kNaNBytes = std::bit_cast<double>(~uint64_t(0));

// A workbook whose sheet "Data" refers to the book C:\data\Other.xls: its sheets Sheet1 (cached:
// A1:B3 = 1, 1.5; 2, "pear"; 3, TRUE; C1 blank; B4 and C4 a NaN and an infinity, as a damaged
// file holds them) and Notes (not cached), its names Costs (Sheet1!A1:B3), Rate (Sheet1!A3)
// and Gone (no definition), and Costs2 and Rate2, the same as the application writes them,
// with the first and last sheet of the book. Column B holds the formulas; a result the cache
// gives is held stale, so that a save shows it computed.
Bytes LinkingBook() {
    const std::string path = "\x01\x01" "C" "data\x03Other.xls";  // C:\data\Other.xls
    const Bytes ref = {0x44, 0, 0, 0, 0xC0};  // A1
    auto externName = [](const std::string& name, const Bytes& def) {
        return Rec{0x0023, Cat(Cat(Cat(Words({0, 0, 0}), {uint8_t(name.size()), 0}), Bytes(name.begin(), name.end())),
                               Cat(Words({uint16_t(def.size())}), def))};
    };
    auto number = [](double x) { return Cat({1}, Bytes(reinterpret_cast<uint8_t*>(&x), reinterpret_cast<uint8_t*>(&x) + 8)); };
    auto crn = [](uint16_t row, uint8_t first, uint8_t last, const Bytes& values) {
        return Rec{0x005A, Cat(Cat({last, first}, Words({row})), values)};
    };
    const std::vector<Rec> globals = {
        {0x01AE, Words({1, 0x0401})},
        {0x01AE, Cat(Cat(Cat(Words({2, uint16_t(path.size())}), {0}), Bytes(path.begin(), path.end())),
                     Cat(String16("Sheet1"), String16("Notes")))},
        externName("Costs", Area3d(0, 0, 2, 0, 1)),
        externName("Rate", Cat({0x3A}, Words({0, 2, 0}))),
        externName("Gone", {0x1C, 0x17}),
        externName("Costs2", Cat({0x3B}, Words({0, 0, 0, 2, 0, 1}))),
        externName("Rate2", Cat({0x3A}, Words({0, 0, 2, 0}))),
        {0x0059, Words({4, 0})},
        crn(0, 0, 2, Cat(Cat(number(1), number(1.5)), Bytes(9, 0))),
        crn(1, 0, 1, Cat(number(2), Cat({2}, String16("pear")))),
        crn(2, 0, 1, Cat(number(3), {4, 1, 0, 0, 0, 0, 0, 0, 0})),
        crn(3, 1, 2, Cat(number(kNaNBytes), number(std::numeric_limits<double>::infinity()))),
        {0x0017, Words({4, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0xFFFE, 0xFFFE})},
    };
    std::vector<Rec> cells = {testcommon::Number(0, 0, 2), testcommon::Number(1, 0, 1)};
    const std::vector<std::pair<Held, Bytes>> formulas = {
        {{'n', 99, ""}, Ref3d(1, 0, 1)},                                             // '[Other.xls]Sheet1'!B1
        {{'n', 3, ""}, Cat(Ref3d(1, 0, 1), Cat(Number16(2), {0x05}))},              // ...!B1*2
        {{'s', 0, "old"}, Vlookup(ref, NameX(3, 1))},                                // VLOOKUP(A1,[Other.xls]Costs,2,FALSE)
        {{'b', 0, ""}, Vlookup(Number16(3), Area3d(1, 0, 2, 0, 1))},                 // VLOOKUP(3,...!A1:B3,2,FALSE)
        {{'n', 3, ""}, Cat(Cat(NameX(3, 2), {0x44, 1, 0, 0, 0xC0}), {0x05})},        // [Other.xls]Rate*A2
        {{'n', 7, ""}, Ref3d(1, 8, 2)},                                              // ...!C9, not cached
        {{'n', 8, ""}, Ref3d(2, 0, 0)},                                              // [Other.xls]Notes!A1
        {{'n', 9, ""}, NameX(3, 3)},                                                 // [Other.xls]Gone
        {{'n', 6, ""}, Cat(Area3d(1, 0, 4, 0, 0), {0x19, 0x10, 0, 0})},              // SUM(...!A1:A5)
        {{'n', 0, ""}, Cat({0x44, 5, 0, 1, 0xC0}, Cat(Number16(1), {0x03}))},        // B6+1
        {{'n', 5, ""}, Ref3d(1, 0, 2)},                                              // ...!C1, cached blank
        {{'n', 0, ""}, Cat(Area3d(1, 0, 2, 0, 1), {0x19, 0x10, 0, 0})},              // SUM(...!A1:B3)
        {{'s', 0, "old"}, Vlookup(ref, NameX(3, 4))},                                // VLOOKUP(A1,[Other.xls]Costs2,2,FALSE)
        {{'n', 0, ""}, Cat(NameX(3, 5), Cat(Number16(2), {0x05}))},                  // [Other.xls]Rate2*2
        {{'n', 5, ""}, Ref3d(1, 3, 1)},                                              // ...!B4, a NaN
        {{'n', 5, ""}, Cat(Ref3d(1, 3, 2), Cat(Number16(2), {0x05}))},              // ...!C4*2, infinite
        {{'n', kNaNBytes, ""}, Ref3d(1, 8, 3)},                                      // ...!D9, not cached
    };
    for (size_t row = 0; row < formulas.size(); ++row)
        for (Rec& r : FormulaCell(uint16_t(row), 1, formulas[row].first, formulas[row].second)) cells.push_back(r);
    return testcommon::OneSheet(cells, globals);
}

// Formulas that refer to another workbook compute from the cells the file caches of it,
// as the application computes them when it does not update its links: a cell, an area
// through VLOOKUP, names (of one sheet number or of the first and last sheet), a number,
// a text and a boolean; a NaN or infinity the cache holds gives #NUM!. What the file does
// not cache (a cell, a sheet, a name's definition, part of an area) keeps the result the
// file holds and is saved for readers to compute, a held NaN as #NUM!; a formula over such
// a cell computes from it. An entered formula reads the cache too, through a name as
// well; one over a book the file caches nothing of is #REF!. The saved file keeps the
// cache: opened again, it computes the same, and xlrd reads it.
TEST_F(ExcelServer, FormulasOverAnotherWorkbookComputeFromTheCellsTheFileCaches) {
    const std::string path = testcommon::SaveFile(LinkingBook(), "linking");
    ASSERT_EQ(Open(path).hr, S_OK);
    EXPECT_EQ(BstrText(Call(Cell(1, 3, 2).pdispVal, u"Value", kGet).bstrVal), u"pear");
    EXPECT_EQ(Converted(Cell(1, 4, 2), VT_BOOL).boolVal, VARIANT_TRUE);
    EXPECT_EQ(Converted(Cell(1, 6, 2), VT_R8).dblVal, 7);  // held
    Call(Cell(1, 1, 3).pdispVal, u"Formula", kPut, {Variant::Text(u"='C:\\data\\[Other.xls]Sheet1'!B1*4")});
    Call(Cell(1, 2, 3).pdispVal, u"Formula", kPut, {Variant::Text(u"=[Nowhere.xls]Sheet1!A1")});
    Call(Cell(1, 3, 3).pdispVal, u"Formula", kPut,
         {Variant::Text(u"=VLOOKUP(3,C:\\data\\[Other.xls]Costs2,2,FALSE)")});
    Call(Cell(1, 4, 3).pdispVal, u"Formula", kPut, {Variant::Text(u"=C:\\data\\[Other.xls]Rate2+1")});
    EXPECT_EQ(Converted(Cell(1, 1, 3), VT_R8).dblVal, 6);
    EXPECT_EQ(Converted(Cell(1, 3, 3), VT_BOOL).boolVal, VARIANT_TRUE);
    EXPECT_EQ(Converted(Cell(1, 4, 3), VT_R8).dblVal, 4);
    Variant nan = Call(Cell(1, 15, 2).pdispVal, u"Value", kGet);
    EXPECT_EQ(nan.vt, VT_ERROR);
    EXPECT_EQ(nan.scode, SCODE(0x800A07D0u + kErrNum));
    Variant nowhere = Call(Cell(1, 2, 3).pdispVal, u"Value", kGet);
    EXPECT_EQ(nowhere.vt, VT_ERROR);
    EXPECT_EQ(nowhere.scode, SCODE(0x800A07D0u + kErrRef));
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save == 0 ? "opened" : "opened again");
        Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
        // The option that asks readers to compute a formula, by row of column B.
        std::string options;
        for (const std::string& record : FormulaRecords(path)) {
            int row = 0, col = 0;
            std::istringstream(record) >> row >> col;
            if (col == 1) options += record.back();
        }
        EXPECT_EQ(options, "00000111100000001");
        const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path})[path];
        std::vector<std::string> values;
        for (const testcommon::XlrdCell& c : read.Cells)
            if (c.Col > 0) values.push_back(std::to_string(c.Row) + " " + testcommon::XlrdValueText(c));
        EXPECT_EQ(values, (std::vector<std::string>{"0 n 1.5", "0 n 6", "1 n 3", "1 e 23", "2 s pear", "2 b 1",
                                                    "3 b 1", "3 n 4", save == 0 ? "4 n 3" : "4 n 30", "5 n 7", "6 n 8",
                                                    "7 n 9", "8 n 6", "9 n 8", "10 n 0", "11 n 7.5", "12 s pear",
                                                    "13 n 6", "14 e 36", "15 e 36", "16 e 36"}));
        Call(Book().pdispVal, u"Close", kMethod, {Variant::Omitted()});
        ASSERT_EQ(Open(path).hr, S_OK);
        // A cell of this workbook that a formula reads with the cache changes its result.
        double rate = 10;
        PutCell(1, 2, 1, Variant::ByRef(VT_R8, &rate));
        EXPECT_EQ(Converted(Cell(1, 5, 2), VT_R8).dblVal, 30);
    }
}

// The same from a file LibreOffice wrote (tests/fixtures/formulas/make_linked_books.py):
// a save through the stand-in changes no result, as xlrd reads both files. What its cache
// gives is computed (a changed lookup key finds another cached row), through the book's
// names too, whose EXTERNNAME records carry the first and last sheet of that book; a
// whole-column area and an area with cells the cache leaves out keep their results. A
// formula over a name, read and written to another cell, computes as well.
TEST_F(ExcelServer, ResultsOfLinksInALibreOfficeFileSurviveASaveAndComputeFromItsCache) {
    const std::string path = dir_ + "/linked_books.xls";
    fs::copy_file(std::string(ORV2_FIXTURES) + "/formulas/linked_books.xls", path);
    const std::string original = dir_ + "/original.xls";
    fs::copy_file(path, original);
    auto values = [](const std::string& file) {
        std::vector<std::string> out;
        const testcommon::XlrdBook read = testcommon::ReadWithXlrd({file})[file];
        for (const testcommon::XlrdCell& c : read.Cells)
            out.push_back(std::to_string(c.Row) + ":" + std::to_string(c.Col) + " " + testcommon::XlrdValueText(c));
        return out;
    };
    ASSERT_EQ(Open(path).hr, S_OK);
    EXPECT_EQ(BstrText(Call(Cell(1, 3, 2).pdispVal, u"Value", kGet).bstrVal), u"pear");
    EXPECT_EQ(BstrText(Call(Cell(1, 11, 2).pdispVal, u"Value", kGet).bstrVal), u"pear");
    EXPECT_EQ(Converted(Cell(1, 12, 2), VT_R8).dblVal, 84);
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    std::vector<std::string> saved = values(path);
    EXPECT_EQ(saved, values(original));
    std::string options;
    for (const std::string& record : FormulaRecords(path)) options += record.back();
    EXPECT_EQ(options, "000000110000");
    Variant lookup = Call(Cell(1, 11, 2).pdispVal, u"Formula", kGet);
    Call(Cell(1, 11, 3).pdispVal, u"Formula", kPut, {Variant::Text(BstrText(lookup.bstrVal))});
    EXPECT_EQ(BstrText(Call(Cell(1, 11, 3).pdispVal, u"Value", kGet).bstrVal), u"pear");
    double key = 1;
    PutCell(1, 1, 1, Variant::ByRef(VT_R8, &key));
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    saved = values(path);
    ASSERT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved[0], "0:0 n 1");
    EXPECT_EQ(saved[3], "2:1 s apple");
    EXPECT_EQ(saved[10], "9:1 n 43");
    EXPECT_EQ(saved[11], "10:1 s apple");
    EXPECT_EQ(saved[12], "10:2 s apple");
    EXPECT_EQ(saved[13], "11:1 n 84");
}

// A BIFF5 formula over another workbook keeps the result the file holds: the cells such a
// file caches are not read. A formula over its own cells is computed.
TEST_F(ExcelServer, ABiff5FormulaOverAnotherWorkbookKeepsItsResult) {
    auto bof = [](uint16_t type) { return Rec{0x0809, Words({0x0500, type, 0x0DBB, 0x07CC})}; };
    const std::string other = "\x01[Other.xls]Sheet1";
    std::vector<Rec> globals = {bof(5)};
    for (int i = 0; i < 16; ++i) globals.push_back({0x00E0, Words({0, 0, 0xFFF5, 0x0020, 0x20C0, 0, 0, 0})});
    globals.push_back({0x0085, Cat(Bytes(6, 0), {4, 'D', 'a', 't', 'a'})});
    globals.push_back({0x0016, Words({1})});
    globals.push_back({0x0017, Cat({uint8_t(other.size() - 1)}, Bytes(other.begin(), other.end()))});
    globals.push_back(testcommon::Eof());
    // [Other.xls]Sheet1!A1*2: EXTERNSHEET 1, 8 unused bytes, sheets 0 to 0, row and column.
    const Bytes linked = Cat(Cat(Cat({0x3A}, Words({1, 0, 0, 0, 0, 0, 0, 0xC000})), {0}), Cat(Number16(2), {0x05}));
    std::vector<Rec> sheet = {bof(0x10), testcommon::Number(0, 0, 3)};
    for (Rec& r : FormulaCell(0, 1, {'n', 14, ""}, linked)) sheet.push_back(r);
    for (Rec& r : FormulaCell(1, 1, {'n', 0, ""}, Cat({0x44, 0, 0xC0, 0}, Cat(Number16(2), {0x05})))) sheet.push_back(r);
    sheet.push_back(testcommon::Eof());
    const std::string path =
        testcommon::SaveFile(testcommon::Compound(testcommon::Arranged(globals, {sheet}, {0}), u"Book"), "linking5");
    ASSERT_EQ(Open(path).hr, S_OK);
    EXPECT_EQ(Converted(Cell(1, 1, 2), VT_R8).dblVal, 14);
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path})[path];
    std::vector<std::string> values;
    for (const testcommon::XlrdCell& c : read.Cells) values.push_back(testcommon::XlrdValueText(c));
    EXPECT_EQ(values, (std::vector<std::string>{"n 3", "n 14", "n 6"}));
}

// An error of a code that names none (a damaged file's, 0x55) reads as the error of that
// code, never as one made up; a formula over it keeps the result the file holds, and a save
// writes both back as they came.
TEST_F(ExcelServer, AnErrorOfAnUnknownCodeReadsAndSavesAsItCame) {
    const Bytes a1 = {0x44, 0, 0, 0, 0};
    const std::vector<Rec> cells = {{0x0205, Cat(Words({0, 0, 15}), {0x55, 1})},
                                    testcommon::Formula(0, 1, 15, testcommon::Special(2, 0x55), 0, a1),
                                    testcommon::Formula(0, 2, 15, testcommon::Double(5), 0, Cat(a1, {0x1E, 1, 0, 0x03}))};
    const std::string path = testcommon::SaveFile(testcommon::OneSheet(cells), "unknown_error");
    ASSERT_EQ(Open(path).hr, S_OK);
    for (int32_t col : {1, 2}) {
        Variant value = Call(Cell(1, 1, col).pdispVal, u"Value", kGet);
        EXPECT_EQ(value.vt, VT_ERROR) << col;
        EXPECT_EQ(value.scode, SCODE(0x800A07D0u + 0x55)) << col;
    }
    EXPECT_EQ(Converted(Cell(1, 1, 3), VT_R8).dblVal, 5);
    EXPECT_EQ(BstrText(Call(Cell(1, 1, 1).pdispVal, u"Formula", kGet).bstrVal), u"#???");
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    const std::string saved = testcommon::ReadFileText(path);
    std::vector<std::string> records;
    for (const Rec& r : testcommon::Records(Bytes(saved.begin(), saved.end()))) {
        const size_t end = r.id == 0x0006 ? 14 : 8;  // the value, or the result
        if (r.id == 0x0205 || r.id == 0x0006) records.push_back(testcommon::HexOf(std::string(r.data.begin() + 6, r.data.begin() + end)));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"5501", "0200550000" "00ffff", "0000000000001440"}));
}

// Date values around 1900-03-01 both ways: stored as the application counts them (with
// its 1900-02-29, so 1900-01-01 is serial 1), as xlrd reads the dates, and read back as the
// same dates. 1899-12-31 is serial 0, "1900-01-00", which reads back as a time of day, and
// the days before 1899-12-30 count on back from it (1899-12-29 06:00 is -1.75).
// xlrd gives no date for a serial before 61, which it takes as ambiguous; Gnumeric shows them.
TEST_F(ExcelServer, DatesAround1900MarchAreStoredAsTheApplicationCountsThemAsXlrdAndGnumericRead) {
    std::string path = NewBook();
    struct Case {
        DATE date;
        const char* xlrd;      // the saved cell as xlrd reads it
        const char* gnumeric;  // and as Gnumeric shows it
        DATE back;             // the date read back
    };
    const Case cases[] = {
        {-1.25, "d -1.75", "1899/12/29 06:00:00", -1.25},
        {-0.5, "d 0.5 0 0 0 12 0 0", "12:00:00", 0.5},
        {0.5, "d 0.5 0 0 0 12 0 0", "12:00:00", 0.5},
        {1.25, "d 0.25 0 0 0 6 0 0", "06:00:00", 0.25},
        {2, "d 1", "1900/01/01", 2},
        {2.75, "d 1.75", "1900/01/01 18:00:00", 2.75},
        {32, "d 31", "1900/01/31", 32},
        {60, "d 59", "1900/02/28", 60},
        {60.5, "d 59.5", "1900/02/28 12:00:00", 60.5},
        {61, "d 61 1900 3 1 0 0 0", "1900/03/01", 61},
        {62.25, "d 62.25 1900 3 2 6 0 0", "1900/03/02 06:00:00", 62.25},
        {44927.5, "d 44927.5 2023 1 1 12 0 0", "2023/01/01 12:00:00", 44927.5},
    };
    int32_t row = 0;
    for (const Case& c : cases) {
        DATE date = c.date;
        PutCell(1, ++row, 1, Variant::ByRef(VT_DATE, &date));
        Variant back = Call(Cell(1, row, 1).pdispVal, u"Value", kGet);
        EXPECT_EQ(back.vt, VT_DATE) << c.date;
        EXPECT_EQ(back.date, c.back) << c.date;
    }
    // The serial of 1900-02-29, which no date stands for, in a cell with a date format,
    // reads as the number.
    DATE date = 61;
    PutCell(1, 1, 2, Variant::ByRef(VT_DATE, &date));
    PutCell(1, 1, 2, Variant::R8(60.5));
    Variant leapDay = Call(Cell(1, 1, 2).pdispVal, u"Value", kGet);
    EXPECT_EQ(leapDay.vt, VT_R8);
    EXPECT_EQ(leapDay.dblVal, 60.5);
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path})[path];
    row = 0;
    for (const Case& c : cases) {
        const testcommon::XlrdCell* cell = testcommon::FindCell(read, 0, row++, 0);
        ASSERT_NE(cell, nullptr) << c.date;
        EXPECT_EQ(testcommon::XlrdValueText(*cell), c.xlrd) << c.date;
    }
    if (testcommon::HasProgram("ssconvert")) {
        std::string csv = dir_ + "/dates.csv", expected;
        int status = -1;
        testcommon::RunOracle({"ssconvert", path, csv}, &status, testcommon::Stderr::Dropped);
        ASSERT_EQ(status, 0);
        for (const Case& c : cases) expected += std::string(c.gnumeric) + "\n";
        EXPECT_EQ(testcommon::RunPython({"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1])):print(r[0])", csv}),
                  expected);
    }
    // Opened again, each reads back as it went in.
    Call(Book().pdispVal, u"Close", kMethod, {Variant::Omitted()});
    ASSERT_EQ(Open(path).hr, S_OK);
    row = 0;
    for (const Case& c : cases) {
        Variant back = Call(Cell(1, ++row, 1).pdispVal, u"Value", kGet);
        EXPECT_EQ(back.vt, VT_DATE) << c.date;
        EXPECT_EQ(back.date, c.back) << c.date;
    }
}

TEST_F(ExcelServer, FilesThatCannotBeOpenedFailWithTheEnginesText) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::string damaged = dir_ + "/damaged.xls";
    WriteBlankWorkbook(damaged);
    fs::resize_file(damaged, 3000);
    struct Bad {
        std::string path;
    };
    const std::string files[] = {dir_ + "/missing.xls", damaged,
                                 testcommon::CorpusFile("sheetjs/password_2002_128_enhanced.xls")};
    for (const std::string& file : files) {
        Outcome out = Open(file);
        EXPECT_EQ(out.hr, DISP_E_EXCEPTION) << file;
        EXPECT_FALSE(out.description.empty()) << file;
    }
    EXPECT_EQ(Try(app_.Get(), u"Workbooks", kGet, {Variant::I4(1)}).hr, DISP_E_EXCEPTION);
    // A corpus workbook opens, reads and saves as a copy.
    std::string copy = dir_ + "/profiles.xls";
    fs::copy_file(testcommon::CorpusFile("xlrd/profiles.xls"), copy);
    ASSERT_EQ(Open(copy).hr, S_OK);
    EXPECT_EQ(SheetCount(), 5);
    EXPECT_EQ(BstrText(Converted(Cell(1, 1, 1), VT_BSTR).bstrVal), u"PROFIL");
    PutCell(1, 1, 1, Variant::Text(u"changed"));
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({copy})[copy];
    const testcommon::XlrdCell* a1 = testcommon::FindCell(read, 0, 0, 0);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(testcommon::XlrdValueText(*a1), "s changed");
}

TEST_F(ExcelServer, FormatsArePutAsTheHostPutsThemAndAFormattedMissingCellIsBlank) {
    std::string path = NewBook();
    PutCell(1, 1, 1, Variant::Text(u"x"));
    for (int32_t row : {1, 2}) {  // A1 holds a text, A2 does not exist yet
        Variant font = Call(Cell(1, row, 1).pdispVal, u"Font", kFunction);
        Call(font.pdispVal, u"Name", kPut, {Variant::Text(u"Courier New")});
        int32_t size = 14, red = 255, blue = 0xFF0000;
        Call(font.pdispVal, u"Size", kPut, {Variant::ByRef(VT_I4, &size)});
        Call(font.pdispVal, u"Color", kPut, {Variant::ByRef(VT_I4, &red)});
        for (const char16_t* flag : {u"Bold", u"Italic", u"Underline", u"Strikethrough", u"Superscript", u"Subscript"})
            Call(font.pdispVal, flag, kPut, {Variant::Bool(std::u16string(flag) != u"Subscript")});
        Variant interior = Call(Cell(1, row, 1).pdispVal, u"Interior", kFunction);
        Call(interior.pdispVal, u"Color", kPut, {Variant::ByRef(VT_I4, &blue)});
        Call(Cell(1, row, 1).pdispVal, u"HorizontalAlignment", kPut, {Variant::I2(-4108)});
        Call(Cell(1, row, 1).pdispVal, u"VerticalAlignment", kPut, {Variant::I2(-4160)});
        int32_t weight = 4;
        Variant left = Call(Cell(1, row, 1).pdispVal, u"Borders", kGet, {Variant::I4(7)});
        Call(left.pdispVal, u"LineStyle", kPut, {Variant::I4(1)});
        Call(left.pdispVal, u"Weight", kPut, {Variant::ByRef(VT_I4, &weight)});
        Variant right = Call(Cell(1, row, 1).pdispVal, u"Borders", kGet, {Variant::I4(10)});
        Call(right.pdispVal, u"LineStyle", kPut, {Variant::I2(-4142)});
        EXPECT_EQ(Try(right.pdispVal, u"Weight", kPut, {Variant::I4(0)}).hr, DISP_E_EXCEPTION);
    }
    Variant font = Call(Cell(1, 1, 1).pdispVal, u"Font", kFunction);
    EXPECT_EQ(Converted(Call(font.pdispVal, u"Bold", kGet), VT_BOOL).boolVal, VARIANT_TRUE);
    EXPECT_EQ(Converted(Call(font.pdispVal, u"Color", kGet), VT_I4).lVal, 255);
    // Reading a format of a cell that does not exist makes none.
    Call(Cell(1, 3, 1).pdispVal, u"HorizontalAlignment", kGet);
    Call(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    // A1 and the blank A2, and nothing below.
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({path}, {.Styles = true})[path];
    std::vector<std::string> formats;
    for (const testcommon::XlrdCell& c : read.Cells)
        if (c.Sheet == 0) formats.push_back(testcommon::XlrdCellLine(c));
    EXPECT_EQ(formats,
              (std::vector<std::string>{
                  "0 0 0 s x | GENERAL | Courier New 280 ff0000 700 1 1 1 1 | 2 0 | 5 0 0 0 | 1 0000ff",
                  "0 1 0 k | GENERAL | Courier New 280 ff0000 700 1 1 1 1 | 2 0 | 5 0 0 0 | 1 0000ff"}));
}

// The engine's message boxes show nothing inside the server: their text is the error of
// the member during which they came.
TEST_F(ExcelServer, AMessageOfTheEngineBecomesTheMembersError) {
    // A plain BIFF2 worksheet: BOF, one NUMBER cell (1.5 in A1), EOF.
    const unsigned char biff2[] = {0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x10, 0x00, 0x03, 0x00, 0x0F, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8,
                                   0x3F, 0x0A, 0x00, 0x00, 0x00};
    std::string path = dir_ + "/biff2.xls";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(biff2, 1, sizeof biff2, f);
    std::fclose(f);
    ASSERT_EQ(Open(path).hr, S_OK);
    EXPECT_EQ(Converted(Cell(1, 1, 1), VT_R8).dblVal, 1.5);
    // It is saved as a plain Excel 4.0 file, which holds one sheet.
    AddSheet();
    Outcome save = Try(app_.Get(), u"Save", kMethod, {Variant::Omitted()});
    EXPECT_EQ(save.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(save.description, "An Excel 4.0 file holds one sheet; this workbook has 2");
    // The next member knows nothing of it.
    EXPECT_EQ(Try(Book().pdispVal, u"Name", kGet).hr, S_OK);
}

HRESULT WriteMark(IDispatch* application, void*) {
    Variant book = Call(application, u"Workbooks", kGet, {Variant::I4(1)});
    Variant sheet = Call(book.pdispVal, u"Sheets", kGet, {Variant::I4(1)});
    Call(sheet.pdispVal, u"Cells", kPut, {Variant::I4(1), Variant::I4(2), Variant::Text(u"macro ran")});
    return S_OK;
}

TEST_F(ExcelServer, RunRunsOnlyMacrosRegisteredWithTheServerModule) {
    NewBook();
    void* module = ::dlopen(ORV2_EXCEL_SERVER, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    using Register = HRESULT (*)(const char16_t*, HRESULT (*)(IDispatch*, void*), void*);
    auto registerMacro = reinterpret_cast<Register>(::dlsym(module, "RegisterAutomationMacro"));
    ASSERT_NE(registerMacro, nullptr);
    ASSERT_EQ(registerMacro(u"Mark", WriteMark, nullptr), S_OK);
    BSTR name = NewBstr(u"book.xls!MARK");
    Call(app_.Get(), u"Run", kMethod, {Variant::ByRef(VT_BSTR, &name)});
    SysFreeString(name);
    EXPECT_EQ(BstrText(Converted(Cell(1, 1, 2), VT_BSTR).bstrVal), u"macro ran");
    registerMacro(u"Mark", nullptr, nullptr);
    EXPECT_EQ(Try(app_.Get(), u"Run", kMethod, {Variant::Text(u"Mark")}).hr, DISP_E_EXCEPTION);
    ::dlclose(module);

    // The module shows only its entry points; its engine stays inside.
    EXPECT_EQ(testcommon::DynamicSymbols(ORV2_EXCEL_SERVER),
              std::vector<std::string>({"AutomationCreateInstance", "AutomationUseAnsiCodePage", "RegisterAutomationMacro"}));
}

// Random calls of every member with random arguments end in result codes, never a crash;
// the sanitizer build runs the same loop.
TEST_F(ExcelServer, RandomCallsEndInResultCodes) {
    NewBook();
    std::mt19937 random(7);
    const char16_t* members[] = {u"Workbooks", u"Sheets",    u"Cells",     u"Formula",   u"Value",   u"Name",
                                 u"Add",       u"Delete",    u"Range",     u"Rows",      u"Column",  u"Row",
                                 u"EntireRow", u"Names",     u"PageSetup", u"LeftHeader", u"Count", u"Item",
                                 u"Close",     u"Open",      u"Run",       u"Visible",   u"Save",    u"Index",
                                 u"Font",      u"Interior",  u"Borders",   u"Bold",      u"Size",    u"Color",
                                 u"Underline", u"LineStyle", u"Weight",    u"HorizontalAlignment", u"Subscript",
                                 u"Match",     u"Columns"};
    const WORD kinds[] = {kMethod, kGet, kPut, kMethod | kGet};
    std::vector<Variant> objects;
    int32_t one = 1;
    objects.push_back(Variant::Object(app_.Get()));
    objects.push_back(Book());
    objects.push_back(Sheet(one));
    objects.push_back(Cell(1, 1, 1));
    objects.push_back(Call(Cell(1, 2, 2).pdispVal, u"Font", kFunction));
    objects.push_back(Call(Cell(1, 2, 2).pdispVal, u"Borders", kGet, {Variant::I4(8)}));
    objects.push_back(Call(Sheet(one).pdispVal, u"PageSetup", kFunction));
    for (int round = 0; round < 3000; ++round) {
        Variant& target = objects[random() % objects.size()];
        std::vector<Variant> args;
        int count = random() % 4;
        for (int i = 0; i < count; ++i) {
            switch (random() % 6) {
                case 0: args.push_back(Variant::I4(static_cast<int32_t>(random() % 5) - 1)); break;
                case 1: args.push_back(Variant::Text(random() % 2 ? u"A1" : u"=1+")); break;
                case 2: args.push_back(Variant::Omitted()); break;
                case 3: args.push_back(Variant::R8(random() % 3 ? 1.0 : 1e300)); break;
                case 4: args.push_back(objects[random() % objects.size()]); break;
                default: args.push_back(Variant()); break;
            }
        }
        const char16_t* member = members[random() % std::size(members)];
        if (std::u16string(member) == u"Open" || std::u16string(member) == u"Save" ||
            std::u16string(member) == u"Close")
            continue;  // files are not what this loop is about
        Outcome out = Try(target.pdispVal, member, kinds[random() % std::size(kinds)], std::move(args));
        if (SUCCEEDED(out.hr) && out.result.vt == VT_DISPATCH && out.result.pdispVal && objects.size() < 64)
            objects.push_back(std::move(out.result));
    }
}

}  // namespace
}  // namespace xls::testing
