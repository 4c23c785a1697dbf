#include <gtest/gtest.h>

#include <cstring>

#include "common/message_capture.h"
#include "common/test_common.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/biff/xls_stream.h"
#include "engine/biff/record_bytes.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/locale_settings.h"

namespace xls {
namespace {

using testcommon::MessageCapture;
using testcommon::MessageOf;

std::vector<std::u16string> Names(TTabrix2& book) {
    std::vector<std::u16string> names;
    for (int i = 0; i < book.Sheets().Count(); ++i) names.push_back(book.Sheets()[i]->GetName());
    return names;
}

// A formula service that knows one formula, "A1+1", so that the sheet's side of
// formulas can be tested on its own.
class FakeFormulas : public TFormulaService {
public:
    void Clear() override {}
    void SetVersion(TExcelVersion) override {}
    void SetStrTRUE(const std::u16string&) override {}
    void SetStrFALSE(const std::u16string&) override {}
    int EncodeFormula(const std::u16string& text, uint8_t, uint8_t* buffer, int size) override {
        if (text != u"A1+1") throw Exception("Error in formula " + std::string(text.begin(), text.end()));
        const uint8_t tokens[] = {0x44, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x03};
        EXPECT_EQ(size, MaxCellFormulaTokens(xvExcel97));  // the tokens one FORMULA record holds
        std::memcpy(buffer, tokens, sizeof tokens);
        return sizeof tokens;
    }
    int EncodeCellFormula(const std::u16string& text, uint8_t* buffer, int size, int& blockSize) override {
        return blockSize = EncodeFormula(text, 0, buffer, size);
    }
    bool IsWorkbookLocation(const std::u16string& text) override { return text == u"A1+1"; }
    int FormulaExtraSize(const uint8_t*, int, int) override { return 0; }
    std::u16string DecodeCellFormula(const uint8_t*, int length, int, int sheet, int col, int row) override {
        decoded.push_back({length, sheet, col, row});
        return u"A1+1";
    }
    void CalculateCell(const uint8_t*, int, int, int, int, int, TFormulaValue& result, std::vector<TCellRef>&) override {
        FVSetFloat(result, 42);
    }
    void SheetDeleted(int sheet) override { deleted.push_back(sheet); }
    void AdjustRows(uint8_t*, int, int, int, bool) override {}
    void InsertRows(int, int, int) override {}
    void DeleteRows(int, int, int) override {}
    void SetBasePath(const std::u16string&) override {}
    void SetInternalSheetCount(int) override {}
    TInternalNames* GetInternalNames() override { return nullptr; }
    TFormulaHandler* GetHandler() override { return nullptr; }
    void GetExternNameValue(int, int, TFormulaValue&) override {}

    std::vector<std::array<int, 4>> decoded;
    std::vector<int> deleted;
};

// ---- the component

TEST(Workbook, NewWorkbook) {
    TTabrix2 book;
    EXPECT_EQ(Names(book), std::vector<std::u16string>{u"Sheet1"});
    EXPECT_EQ(book.Fonts().Count(), 5);
    EXPECT_EQ(book.CellFormats().Count(), 21);
    EXPECT_EQ(book.DefaultCellFormat(), book.CellFormats()[15]);
    EXPECT_EQ(book.GetVersion(), xvExcel97);
    EXPECT_EQ(book.MaxRecordDataSize, 8224);
    book.SetVersion(xvExcel50);
    EXPECT_EQ(book.MaxRecordDataSize, 2080);
    EXPECT_EQ(book.Sheets().GetMaxRecSize(), 2080);
    EXPECT_EQ(book.Workbook().GetLeft(), 100);
    EXPECT_EQ(book.Workbook().GetOptions(), Bit(woHScroll) | Bit(woVScroll) | Bit(woTabs));
    EXPECT_EQ(book.OptionsDialog().GetCalcMode(), cmAutomatic);
    EXPECT_EQ(book.OptionsDialog().GetCalcCount(), 100);
    EXPECT_DOUBLE_EQ(book.OptionsDialog().GetDelta(), 0.001);
    EXPECT_TRUE(book.OptionsDialog().GetSaveRecalc());
    EXPECT_FALSE(book.OptionsDialog().GetR1C1Mode());
    EXPECT_TRUE(book.XFShift);
    EXPECT_TRUE(book.PreserveMacros);
    EXPECT_EQ(book.DefaultPaperSize, 9);
    EXPECT_EQ(book.Sheets()[0]->PrintSettings().GetPaperSize(), psA4);
    EXPECT_EQ(book.GetStrTRUE(), u"TRUE");
    EXPECT_EQ(book.GetUserName(), "");
    book.SetUserName("Ana");
    EXPECT_EQ(book.GetUserName(), "Ana");
}

TEST(Workbook, SheetsAddedRenamedAndDeleted) {
    TTabrix2 book;
    auto fake = std::make_unique<FakeFormulas>();
    FakeFormulas* formulas = fake.get();
    book.SetFormulaService(std::move(fake));
    TSheets& sheets = book.Sheets();
    sheets.Add(0);
    sheets.Add(0);
    EXPECT_EQ(Names(book), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Sheet3"}));
    sheets[0]->SetName(u"SHEET1");  // only the case differs: nothing changes
    EXPECT_EQ(sheets[0]->GetName(), u"Sheet1");
    EXPECT_EQ(MessageOf([&] { sheets[1]->SetName(u"sheet1"); }), "Sheet name \"sheet1\" allready exists");
    sheets[1]->SetName(u"Prodaja \u0161");
    EXPECT_EQ(sheets.FindByName(u"PRODAJA \u0160"), sheets[1]);
    int index, count;
    book.GetSheetIndex(u"prodaja \u0161", index, count);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 3);
    book.GetSheetIndex(u"none", index, count);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(book.GetSheetText(0, 1, 0, 0), u"Prodaja \u0161");

    sheets.Delete(0);
    EXPECT_EQ(formulas->deleted, std::vector<int>{0});
    EXPECT_EQ(Names(book), (std::vector<std::u16string>{u"Prodaja \u0161", u"Sheet3"}));
    // A generated name skips the names in use.
    sheets[0]->SetName(u"Sheet4");
    sheets.Add(0);
    EXPECT_EQ(sheets[2]->GetName(), u"Sheet5");
    sheets.Delete(2);
    sheets.Delete(1);
    sheets.Delete(0);
    // The last sheet is replaced; the handler is not told.
    EXPECT_EQ(formulas->deleted, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(Names(book), std::vector<std::u16string>{u"Sheet5"});  // the numbers keep rising
    EXPECT_EQ(MessageOf([&] { sheets.Delete(1); }), "List index out of bounds (1)");
}

// Names are found and checked through an index of upper-cased names; every way a name
// comes and goes keeps it in step with the sheets.
TEST(Workbook, SheetNamesStayUniqueThroughAddRenameDeleteAndReset) {
    TTabrix2 book;
    TSheets& sheets = book.Sheets();
    sheets.Add(0);
    sheets.Add(0);
    auto refused = [&](int index, const std::u16string& name) {
        return MessageOf([&] { sheets[index]->SetName(name); }) ==
               "Sheet name \"" + WideToUtf8(name) + "\" allready exists";
    };
    // Upper-casing reaches beyond ASCII, as names compare: Cyrillic, Greek with its final
    // sigma, Latin with a caron; a sharp s has no one-letter capital and stays itself.
    const struct {
        std::u16string name, other;
    } same[] = {{u"\u041f\u0440\u043e\u0434\u0430\u0436\u0430", u"\u041f\u0420\u041e\u0414\u0410\u0416\u0410"},
                {u"\u03bb\u03bf\u03b3\u03bf\u03c2", u"\u039b\u039f\u0393\u039f\u03a3"},
                {u"\u010dokolada", u"\u010cOKOLADA"},
                {u"Sheet9", u"sHEET9"}};
    for (const auto& c : same) {
        SCOPED_TRACE(WideToUtf8(c.name));
        sheets[1]->SetName(c.name);
        EXPECT_EQ(sheets.FindByName(c.other), sheets[1]);
        EXPECT_TRUE(refused(2, c.other));
        EXPECT_EQ(sheets[2]->GetName(), u"Sheet3");
        sheets[1]->SetName(c.other);  // only the case differs: nothing changes
        EXPECT_EQ(sheets[1]->GetName(), c.name);
    }
    sheets[2]->SetName(u"Stra\u00dfe");
    sheets[1]->SetName(u"STRASSE");
    EXPECT_EQ(sheets.FindByName(u"strasse"), sheets[1]);
    EXPECT_EQ(sheets.FindByName(u"STRA\u00dfE"), sheets[2]);

    // A name given up, by a rename or with its sheet, is free again; the sheet keeps
    // being found under its new name only.
    sheets[1]->SetName(u"Plan");
    EXPECT_EQ(sheets.FindByName(u"strasse"), nullptr);
    sheets[0]->SetName(u"Strasse");
    EXPECT_EQ(sheets.FindByName(u"PLAN"), sheets[1]);
    sheets.Delete(1);
    EXPECT_EQ(sheets.FindByName(u"plan"), nullptr);
    sheets[1]->SetName(u"plan");
    EXPECT_EQ(sheets.FindByName(u"Plan"), sheets[1]);
    // Added sheets skip the names in use and are found at once.
    sheets[0]->SetName(u"Sheet4");
    TSheet* added = sheets.Add(0);
    EXPECT_EQ(added->GetName(), u"Sheet5");
    EXPECT_EQ(sheets.FindByName(u"SHEET5"), added);
    EXPECT_TRUE(refused(0, u"sheet5"));
    // A name read from a file follows the same rule.
    EXPECT_EQ(MessageOf([&] { sheets[1]->SetNameRead(u"SHEET4"); }), "Sheet name \"SHEET4\" allready exists");
    sheets[1]->SetNameRead(u"Jahr 2024 \u2013 \u00dcbersicht der Ums\u00e4tze");
    EXPECT_EQ(sheets.FindByName(u"JAHR 2024 \u2013 \u00dcBERSICHT DER UMS\u00c4TZE"), sheets[1]);
    // After a reset only the new sheet's name is taken.
    sheets.Reset();
    EXPECT_EQ(sheets.FindByName(u"plan"), nullptr);
    EXPECT_EQ(sheets.FindByName(u"Sheet4"), nullptr);
    EXPECT_EQ(sheets.FindByName(sheets[0]->GetName()), sheets[0]);
    sheets.Add(0)->SetName(u"Plan");
    EXPECT_EQ(sheets.FindByName(u"PLAN"), sheets[1]);
}

TEST(Workbook, FirstSheetDeletedIsReplacedBySheet2) {
    TTabrix2 book;
    book.Sheets().Delete(0);
    EXPECT_EQ(Names(book), std::vector<std::u16string>{u"Sheet2"});
}

TEST(Workbook, BadSheetNamesAreRefused) {
    TTabrix2 book;
    TSheet* sheet = book.Sheets()[0];
    const struct {
        std::u16string name;
        const char* message;
    } cases[] = {
        {u"", "Sheet name can not be empty"},
        {std::u16string(32, u'x'),
         "Sheet name \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" is longer than 31 characters"},
        {u"a:b", "Sheet name \"a:b\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"a\\b", "Sheet name \"a\\b\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"a/b", "Sheet name \"a/b\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"a?", "Sheet name \"a?\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"*", "Sheet name \"*\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"[a", "Sheet name \"[a\" holds a character that is not allowed (: \\ / ? * [ ])"},
        {u"a]", "Sheet name \"a]\" holds a character that is not allowed (: \\ / ? * [ ])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { sheet->SetName(c.name); }), c.message);
        EXPECT_EQ(sheet->GetName(), u"Sheet1");
    }
    sheet->SetName(std::u16string(31, u'y'));
    EXPECT_EQ(sheet->GetName().size(), 31u);
    // A file's own name of any length is taken as long as it is unique.
    sheet->SetNameRead(std::u16string(40, u'z'));
    EXPECT_EQ(sheet->GetName().size(), 40u);
}

// ---- cells

TEST(Sheet, EveryCellKindThroughTheSheet) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    s.SetCellAsInteger(0, 0, -7);
    s.SetCellAsFloat(1, 0, 2.5);
    s.SetCellAsFloat(2, 0, 3.5);
    s.SetCellAsBoolean(3, 0, 1);
    s.SetCellAsString(4, 0, u"\u0160ibenik");
    s.SetBlankCell(5, 0, 15);
    s.SetErrorCell(6, 0, kErrDiv0, 15);
    const uint8_t tokens[] = {0x1E, 5, 0};
    s.SetNumberFormulaCell(7, 0, 12.5, 3, 3, tokens, 15);
    s.SetStringFormulaCell(8, 0, u"txt", 3, 3, tokens, 15);
    s.SetBooleanFormulaCell(9, 0, 0, 3, 3, tokens, 15);
    s.SetErrorFormulaCell(10, 0, 42, 3, 3, tokens, 15);
    std::vector<uint8_t> array(14 + 3, 0);
    array[12] = 3;
    const uint8_t number8[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    s.SetArrayFormulaCell(11, 0, 0, int32_t(array.size()), array.data(), number8, 3, 3, tokens, 15);
    s.SetStringCell(12, 0, u"read", 15);
    s.SetFloatCell(13, 0, 1e20, 15);
    // Codes that name no error, as a damaged file holds them: kept, and shown as such.
    s.SetErrorCell(14, 0, 0x55, 15);
    s.SetErrorFormulaCell(15, 0, 0xFF, 3, 3, tokens, 15);

    const struct {
        int col;
        uint8_t kind;
        std::u16string text;
        double number;
        uint8_t valueKind;
    } cases[] = {
        {0, ckInteger, u"-7", -7, fvkNumber},
        {1, ckFloat, u"2.5", 2.5, fvkNumber},
        {3, ckBoolean, u"TRUE", 0, fvkBoolean},
        {4, ckString, u"\u0160ibenik", 0, fvkString},
        {5, ckBlank, u"", 0, fvkError},
        {6, ckError, u"#DIV/0!", 0, fvkError},
        {7, ckNumberFormula, u"12.5", 12.5, fvkNumber},
        {8, ckStringFormula, u"txt", 0, fvkString},
        {9, ckBooleanFormula, u"FALSE", 0, fvkBoolean},
        {10, ckErrorFormula, u"#N/A", 0, fvkError},
        {11, ckArrayFormula, u"1", 1, fvkNumber},
        {12, ckString, u"read", 0, fvkString},
        {13, ckFloat, u"1E20", 1e20, fvkNumber},
        {14, ckError, u"#???", 0, fvkError},
        {15, ckErrorFormula, u"#???", 0, fvkError},
        {20, 0, u"", 0, fvkError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.GetCellType(c.col, 0), c.kind) << c.col;
        EXPECT_EQ(s.GetCellAsString(c.col, 0), c.text) << c.col;
        EXPECT_EQ(s.GetCellAsFloat(c.col, 0), c.number) << c.col;
        TFormulaValue v;
        s.GetCellValue(c.col, 0, v);
        EXPECT_EQ(v.Kind, c.valueKind) << c.col;
    }
    for (const auto& [col, code] : {std::pair{6, kErrDiv0}, {10, kErrNA}, {14, uint8_t(0x55)}, {15, uint8_t(0xFF)}, {0, kErrNA}})
        EXPECT_EQ(s.ErrorCodeAt(col, 0), code) << col;
    EXPECT_EQ(s.GetCellAsInteger(0, 0), -7);
    EXPECT_EQ(s.GetCellAsInteger(1, 0), 2);  // halves go to the even neighbour
    EXPECT_EQ(s.GetCellAsInteger(2, 0), 4);
    EXPECT_EQ(MessageOf([&] { s.GetCellAsInteger(4, 0); }), "Cell is missing/is of wrong type");
    EXPECT_EQ(MessageOf([&] { s.GetCellAsInteger(20, 0); }), "Cell is missing/is of wrong type");
    EXPECT_EQ(MessageOf([&] { s.GetCellAsInteger(13, 0); }), "Cell value is out of the integer range");
    EXPECT_EQ(s.GetCellAsBoolean(3, 0), 1);
    EXPECT_EQ(MessageOf([&] { s.GetCellAsBoolean(0, 0); }), "Cell is missing/is of wrong type");
    EXPECT_EQ(MessageOf([&] { s.GetCellAsFormula(0, 0); }), "Cell is missing/is of wrong type");
    book.SetStrTRUE(u"ISTINA");
    EXPECT_EQ(s.GetCellAsString(3, 0), u"ISTINA");
    EXPECT_EQ(book.GetSheetText(1, 0, 3, 0), u"ISTINA");
    TFormulaValue v;
    s.GetCellValue(6, 0, v);
    EXPECT_EQ(v.Flag, 2);
    s.GetCellValue(20, 0, v);
    EXPECT_EQ(v.Flag, 7);

    s.DeleteCell(4, 0);
    EXPECT_EQ(s.GetCellType(4, 0), 0);
    EXPECT_EQ(MessageOf([&] { s.SetCellAsInteger(256, 0, 1); }), "Invalid cell 256:0");
    EXPECT_EQ(MessageOf([&] { s.SetCellAsInteger(0, 65536, 1); }), "Invalid cell 0:65536");
    s.DeleteCells(0, 0, 10, 0);
    EXPECT_EQ(s.GetCellType(10, 0), 0);
    EXPECT_EQ(s.GetCellType(11, 0), ckArrayFormula);
}

TEST(Sheet, FloatText) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    const struct {
        double v;
        std::u16string text;
    } cases[] = {
        {0.1, u"0.1"}, {1.0 / 3, u"0.333333333333333"}, {123456789012345.0, u"123456789012345"},
        {1234567890123456.0, u"1.23456789012346E15"}, {0.00001, u"0.00001"}, {0.000001234, u"1.234E-6"},
        {-2.5, u"-2.5"}, {100, u"100"}, {0, u"0"},
    };
    for (const auto& c : cases) {
        s.SetCellAsFloat(0, 0, c.v);
        EXPECT_EQ(s.GetCellAsString(0, 0), c.text) << c.v;
    }
    LocaleSettings locale = Locale();
    locale.DecimalSeparator = u',';
    SetLocale(locale);
    s.SetCellAsFloat(0, 0, 2.5);
    EXPECT_EQ(s.GetCellAsString(0, 0), u"2,5");
    ResetLocale();
}

TEST(Sheet, FormulaCells) {
    TTabrix2 book;
    auto fake = std::make_unique<FakeFormulas>();
    FakeFormulas* formulas = fake.get();
    book.SetFormulaService(std::move(fake));
    book.Sheets().Add(0);
    TSheet& s = *book.Sheets()[1];
    EXPECT_EQ(MessageOf([&] { s.SetCellAsFormula(0, 0, "=A1+1"); }), "A formula can not start with \"=\"");
    EXPECT_EQ(s.GetCellType(0, 0), 0);
    s.SetCellAsFormula(2, 3, "A1+1");
    EXPECT_EQ(s.GetCellType(2, 3), ckNumberFormula);
    EXPECT_EQ(s.GetCellAsFloat(2, 3), 0);
    EXPECT_EQ(s.GetCellAsFormula(2, 3), "A1+1");
    ASSERT_EQ(formulas->decoded.size(), 1u);
    EXPECT_EQ(formulas->decoded[0], (std::array<int, 4>{9, 1, 2, 3}));
    TFormulaValue value;
    std::vector<TCellRef> chain;
    s.CalcFormulaCell(2, 3, value, chain);
    EXPECT_EQ(value.Number, 42);
    EXPECT_EQ(static_cast<TFormulaCell*>(s.GetCell(2, 3))->Calculated, 1);
    EXPECT_EQ(s.GetCellAsFloat(2, 3), 0);  // the result is not stored
    s.CalcFormulaCell(0, 0, value, chain);
    EXPECT_EQ(value.Kind, fvkError);
    EXPECT_EQ(value.Flag, 7);
    EXPECT_EQ(s.GetCellAsString(2, 3), u"0");
    book.ShowFormulas = true;
    EXPECT_EQ(s.GetCellAsString(2, 3), u"A1+1");
    EXPECT_THROW(s.SetCellAsFormula(0, 0, "A1+"), Exception);
    EXPECT_EQ(s.GetCellType(0, 0), 0);

}

// The workbook's own formula service: formulas encode and decode through the handler,
// and references to other sheets find them by name.
TEST(Sheet, FormulasThroughTheWorkbooksHandler) {
    TTabrix2 book;
    book.Sheets().Add(0);
    book.Sheets()[1]->SetName(u"Data");
    TSheet& s = *book.Sheets()[0];
    s.SetCellAsFormula(0, 0, "SUM(B1:B3)*2");
    EXPECT_EQ(s.GetCellAsFormula(0, 0), "SUM(B1:B3)*2");
    s.SetCellAsFormula(1, 0, "data!A1+1");
    EXPECT_EQ(s.GetCellAsFormula(1, 0), "Data!A1+1");
    // Array constants follow the tokens in the cell's token block.
    std::vector<uint8_t> block = {0x60, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
    for (double d : {1.0, 2.0}) {
        uint8_t bytes[8];
        std::memcpy(bytes, &d, 8);
        if (d == 2.0) block.push_back(1);
        block.insert(block.end(), bytes, bytes + 8);
    }
    s.SetNumberFormulaCell(3, 0, 0, 8, int32_t(block.size()), block.data(), 15);
    EXPECT_EQ(s.GetCellAsFormula(3, 0), "{1,2}");
    EXPECT_THROW(s.SetCellAsFormula(2, 0, "SUM(("), Exception);
    EXPECT_EQ(s.GetCellType(2, 0), 0);
    book.ShowFormulas = true;
    EXPECT_EQ(s.GetCellAsString(0, 0), u"SUM(B1:B3)*2");
    EXPECT_NE(book.GetInternalNames(), nullptr);
}

TEST(Sheet, StringCellsShareTheirEntry) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    s.SetCellAsString(0, 0, u"same");
    s.SetCellAsString(0, 1, u"same");
    TSST2& sst = book.Sheets().SST();
    EXPECT_EQ(sst.UniqueCount(), 1);
    s.DeleteCell(0, 0);
    s.DeleteCell(0, 1);
    EXPECT_EQ(sst.UniqueCount(), 0);
    s.SetCellAsString(0, 0, u"x");
    book.Sheets().Clear();  // the cells go before the table
    EXPECT_EQ(sst.UniqueCount(), 0);
}

// ---- default formats

TEST(Sheet, NewCellsTakeTheFormatOfTheirColumnOrRow) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    std::vector<uint8_t> colinfo;
    for (uint16_t w : {2, 2, 2500, 20, 0, 0}) PutU16(colinfo, w);
    s.Columns().SetRecCOLINFO(colinfo.data(), colinfo.size());
    std::vector<uint8_t> row;
    for (uint16_t w : {5, 0, 10, 255, 0, 0, 0x0080, 18}) PutU16(row, w);
    s.Rows().SetRecROW(row.data(), row.size(), 18);

    s.SetCellAsFloat(2, 0, 1);  // column 2 has XF 20
    EXPECT_EQ(s.GetCell(2, 0)->GetFormatIndex(), 20);
    s.SetCellAsFloat(0, 5, 1);  // row 5 has XF 18
    EXPECT_EQ(s.GetCell(0, 5)->GetFormatIndex(), 18);
    s.SetCellAsInteger(2, 5, 1);  // the column comes first
    EXPECT_EQ(s.GetCell(2, 5)->GetFormatIndex(), 20);
    s.SetCellAsString(1, 1, u"x");
    EXPECT_EQ(s.GetCell(1, 1)->GetFormatIndex(), 15);

    // A value written over a formatted cell keeps that cell's format.
    s.GetCell(1, 1)->SetIndent(4);
    int formatted = s.GetCell(1, 1)->GetFormatIndex();
    ASSERT_GT(formatted, 20);
    s.SetCellAsFloat(1, 1, 9);
    EXPECT_EQ(s.GetCell(1, 1)->GetFormatIndex(), formatted);
    EXPECT_EQ(book.CellFormats()[formatted]->UsageCount, 1);

    // A column with a format of its own counts a use for every new cell.
    s.Columns().GetItem(2)->SetIndent(2);
    int columnFormat = s.Columns().GetItem(2)->GetFormatIndex();
    ASSERT_GT(columnFormat, 20);
    int uses = book.CellFormats()[columnFormat]->UsageCount;
    s.SetCellAsFloat(2, 7, 1);
    EXPECT_EQ(s.GetCell(2, 7)->GetFormatIndex(), columnFormat);
    EXPECT_EQ(book.CellFormats()[columnFormat]->UsageCount, uses + 1);

    // So does a cell a host adds after the last one of the row it wrote last; a value written
    // over that cell counts none. A column that names the default format gives it.
    std::vector<uint8_t> standard;
    for (uint16_t w : {3, 3, 2500, 15, 0, 0}) PutU16(standard, w);
    s.Columns().SetRecCOLINFO(standard.data(), standard.size());
    ASSERT_TRUE(s.Columns().GetItem(3));
    s.SetCellAsFloat(1, 8, 1);
    s.SetCellAsFloat(2, 8, 1);
    s.SetCellAsFloat(3, 8, 1);
    EXPECT_EQ(s.GetCell(2, 8)->GetFormatIndex(), columnFormat);
    EXPECT_EQ(s.GetCell(3, 8)->GetFormatIndex(), 15);
    EXPECT_EQ(book.CellFormats()[columnFormat]->UsageCount, uses + 2);
    s.SetCellAsString(2, 8, u"y");
    EXPECT_EQ(s.GetCell(2, 8)->GetFormatIndex(), columnFormat);
    EXPECT_EQ(book.CellFormats()[columnFormat]->UsageCount, uses + 2);
}

TEST(Sheet, ColumnAndRowFormatsReachTheirCells) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    std::vector<uint8_t> colinfo;
    for (uint16_t w : {1, 1, 2500, 15, 0, 0}) PutU16(colinfo, w);
    s.Columns().SetRecCOLINFO(colinfo.data(), colinfo.size());
    s.SetCellAsFloat(1, 0, 1);
    s.SetCellAsFloat(1, 4, 1);
    s.SetCellAsFloat(2, 4, 1);
    s.UpdateDimensions();
    s.Columns().GetItem(1)->SetIndent(3);
    int xf = s.Columns().GetItem(1)->GetFormatIndex();
    EXPECT_EQ(s.GetCell(1, 0)->GetFormatIndex(), xf);
    EXPECT_EQ(s.GetCell(1, 4)->GetFormatIndex(), xf);
    EXPECT_EQ(s.GetCell(2, 4)->GetFormatIndex(), 15);

    std::vector<uint8_t> row;
    for (uint16_t w : {4, 0, 10, 255, 0, 0, 0, 15}) PutU16(row, w);
    s.Rows().SetRecROW(row.data(), row.size(), 15);
    s.Rows().FindRow(4)->SetHorizAlignment(2);
    int rowXF = s.Rows().FindRow(4)->GetFormatIndex();
    EXPECT_EQ(s.GetCell(1, 4)->GetFormatIndex(), rowXF);
    EXPECT_EQ(s.GetCell(2, 4)->GetFormatIndex(), rowXF);
    EXPECT_EQ(s.GetCell(1, 0)->GetFormatIndex(), xf);
}

TEST(Workbook, ComponentPropertiesAreTheirRecords) {
    TTabrix2 book;
    TRecordStorageGlobals& g = book.GlobalStorage();
    book.SetBookProtected(true);
    book.SetBackup(true);
    book.SetRefreshAll(true);
    book.SetUserName(std::string(120, 'u'));
    EXPECT_EQ(g.GetDefault(0x0019)->Data, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(g.GetDefault(0x0040)->Data, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(g.GetDefault(0x01B7)->Data, (std::vector<uint8_t>{1, 0}));
    const TRecordBlock* access = g.GetDefault(0x005C);
    ASSERT_EQ(access->Length(), 112);
    EXPECT_EQ(access->GetWord(0), 109);  // cut to the 109 characters the record holds
    EXPECT_EQ(book.GetUserName(), std::string(109, 'u'));
}

// ---- dates

TEST(Sheet, DatesGetTheLocaleFormats) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    const struct {
        double value;
        std::u16string format;
    } cases[] = {
        {0.5, u"h:mm AM/PM"},
        {40000, u"M/d/yyyy"},
        {40000.25, u"M/d/yyyy h:mm AM/PM"},
        {0, u"h:mm AM/PM"},  // midnight alone is a time of day too
        // Before day 0 the whole days count back and the time forward: a date, with a time.
        {-1, u"M/d/yyyy"},
        {-0.75, u"M/d/yyyy h:mm AM/PM"},
        {-693593.5, u"M/d/yyyy h:mm AM/PM"},
    };
    for (const auto& c : cases) {
        s.SetCellAsDateTime(0, 0, c.value);
        EXPECT_EQ(s.GetCell(0, 0)->GetNumberFormat(), c.format) << c.value;
        EXPECT_EQ(s.GetCellAsDateTime(0, 0), c.value);
        s.DeleteCell(0, 0);
    }
    LocaleSettings hr = Locale();
    hr.ShortDateFormat = u"d.M.yyyy";
    hr.ShortTimeFormat = u"H:mm ampm";
    SetLocale(hr);
    s.SetCellAsDateTime(0, 0, 40000.75);
    EXPECT_EQ(s.GetCell(0, 0)->GetNumberFormat(), u"d.M.yyyy H:mm am/pm");
    ResetLocale();
}

// ---- used area

TEST(Sheet, DimensionsHoldLastRowAndColumnPlusOne) {
    const struct {
        std::vector<std::pair<int, int>> cells;  // (col, row)
        std::vector<uint8_t> record;
    } cases[] = {
        {{{2, 1}, {4, 9}, {3, 5}}, {1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 5, 0, 0, 0}},
        // A single cell at A1 is a used area of one cell, not an empty sheet.
        {{{0, 0}}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {{{3, 0}, {5, 0}}, {0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 6, 0, 0, 0}},
        {{{0, 7}, {0, 65535}}, {7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {{{255, 2}}, {2, 0, 0, 0, 3, 0, 0, 0, 255, 0, 0, 1, 0, 0}},
        {{}, std::vector<uint8_t>(14, 0)},
    };
    for (const auto& c : cases) {
        TTabrix2 book;
        TSheet& s = *book.Sheets()[0];
        s.SetCellAsFloat(9, 9, 1);
        s.UpdateDimensions();
        s.DeleteCell(9, 9);
        for (auto [col, row] : c.cells) s.SetCellAsFloat(col, row, 1);
        s.UpdateDimensions();
        EXPECT_EQ(s.RecordStorage().GetDimensions()->Data, c.record) << c.cells.size();
    }
}

// A sheet makes its cell and column tables with its first cell and column: an empty
// sheet answers every question as empty and takes cells like any other.
TEST(Sheet, AnEmptySheetAnswersAsEmptyAndTakesItsFirstCells) {
    TTabrix2 book;
    TSheet& s = *book.Sheets().Add(0);
    EXPECT_EQ(s.GetCell(3, 300), nullptr);
    EXPECT_EQ(s.GetCellType(3, 300), 0);
    EXPECT_EQ(s.GetCellAsString(3, 300), u"");
    EXPECT_EQ(s.Columns().GetItem(3), nullptr);
    EXPECT_TRUE(s.Columns().COLINFORecords().empty());
    std::vector<CellKey> keys;
    s.Cells().KeysInArea(0, 0, 255, 65535, keys);
    EXPECT_TRUE(keys.empty());
    s.Cells().BeginIterate();
    EXPECT_EQ(s.Cells().Next(), nullptr);
    s.DeleteCell(3, 300);
    s.DeleteCells(0, 0, 255, 65535);
    s.InsertRows(0, 5);
    s.DeleteRows(0, 4);
    s.Columns().Clear();
    s.UpdateDimensions();
    EXPECT_EQ(s.RecordStorage().GetDimensions()->Data, std::vector<uint8_t>(14, 0));

    s.SetCellAsFloat(3, 300, 2.5);
    s.SetCellAsString(4, 300, u"after");
    EXPECT_EQ(s.GetCellAsFloat(3, 300), 2.5);
    EXPECT_EQ(s.GetCellAsString(4, 300), u"after");
    s.UpdateDimensions();
    EXPECT_EQ(s.RecordStorage().GetDimensions()->Data,
              (std::vector<uint8_t>{0x2C, 1, 0, 0, 0x2D, 1, 0, 0, 3, 0, 5, 0, 0, 0}));
    const uint8_t colinfo[] = {2, 0, 3, 0, 0x00, 0x10, 15, 0, 0, 0, 0, 0};
    s.Columns().SetRecCOLINFO(colinfo, sizeof colinfo);
    EXPECT_EQ(s.Columns().GetItem(3)->Width, 0x1000);
    EXPECT_EQ(s.Columns().COLINFORecords().size(), 1u);
    s.Clear();
    EXPECT_EQ(s.GetCell(3, 300), nullptr);
    EXPECT_EQ(s.Columns().GetItem(3), nullptr);
    s.SetCellAsInteger(0, 0, 7);
    EXPECT_EQ(s.GetCellAsInteger(0, 0), 7);
}

// ---- sheet settings through the sheet

TEST(Sheet, ProtectReadFromAFileIsKeptUnlessProtectionChanges) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    uint8_t one[2] = {1, 0};
    s.RecordStorage().UpdateDefaultById(0x0012, one, 2);
    s.LoadSheetProtection(0xFFFF);
    EXPECT_EQ(s.GetSheetProtection(), kAllSheetProtections);
    s.StoreProtection();
    EXPECT_EQ(s.RecordStorage().GetProtect(), 1);
    s.SetSheetProtection(kAllSheetProtections);
    s.StoreProtection();
    EXPECT_EQ(s.RecordStorage().GetProtect(), 0);
    s.SetSheetProtection(kAllSheetProtections & ~Bit(spInsertRows));
    s.StoreProtection();
    EXPECT_EQ(s.RecordStorage().GetProtect(), 1);
    s.Clear();
    EXPECT_FALSE(s.ProtectionChanged());
    EXPECT_EQ(s.GetSheetProtection(), kAllSheetProtections);
    EXPECT_EQ(s.RecordStorage().GetProtect(), 0);
}

TEST(Sheet, ClearedSheetSelectsA1AndKeepsItsName) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    EXPECT_EQ(s.Selection().GetActiveRow(), 0u);  // a new sheet selects A1, as the blank workbook's
    s.Selection().SetActiveRow(4);
    s.Selection().SetActiveCol(2);
    s.SetCellAsInteger(1, 1, 1);
    s.SetZoom(75);
    s.PrintSettings().MarginTop = 2;
    s.Clear();
    EXPECT_EQ(s.GetCell(1, 1), nullptr);
    EXPECT_EQ(s.Selection().GetActiveRow(), 0u);
    EXPECT_EQ(s.Selection().GetCol2(), 0u);
    EXPECT_EQ(s.GetZoom(), 0);
    EXPECT_EQ(s.PrintSettings().MarginTop, -1.0);
    EXPECT_EQ(s.Pane().GetActivePane(), 3);
    EXPECT_EQ(s.GetName(), u"Sheet1");
}

TEST(Workbook, CalculationOptionsGoToEverySheet) {
    TTabrix2 book;
    book.Sheets().Add(0);
    book.OptionsDialog().SetCalcMode(cmAutoExTables);
    book.OptionsDialog().SetR1C1Mode(true);
    book.StoreCalcOptions();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(book.Sheets()[i]->RecordStorage().GetCalcMode(), -1);
        EXPECT_EQ(book.Sheets()[i]->RecordStorage().GetRefMode(), 0);
    }
    book.OptionsDialog().SetCalcMode(cmManual);
    book.LoadCalcOptions();
    EXPECT_EQ(book.OptionsDialog().GetCalcMode(), cmAutoExTables);
}

TEST(Workbook, FontOfAnEmptyTableShowsNoFonts) {
    TTabrix2 book;
    MessageCapture messages;
    EXPECT_EQ(book.GetFont(), book.Fonts()[0]);
    TXFont bold;
    bold.Name = u"Tahoma";
    book.SetFont(bold);
    EXPECT_EQ(book.Fonts()[0]->Name, u"Tahoma");
    book.Sheets().Clear();  // nothing may use a font while the table is emptied
    book.CellFormats().Clear();
    book.Fonts().Clear();
    EXPECT_EQ(book.GetFont(), nullptr);
    book.SetFont(bold);
    EXPECT_EQ(messages.Texts(), (std::vector<std::u16string>{u"No Fonts", u"No Fonts"}));
    EXPECT_EQ(book.DefaultCellFormat(), nullptr);
    book.Clear();
    EXPECT_EQ(book.Fonts().Count(), 5);
    EXPECT_EQ(book.Sheets().Count(), 1);
}

TEST(Workbook, DefaultCellFormatIsXF15OnlyWhenTheTableHasIt) {
    TTabrix2 book;
    TSheet& s = *book.Sheets()[0];
    EXPECT_EQ(book.DefaultCellFormatIndex(), 15);
    s.ClearCells();
    while (book.CellFormats().Count() > 10) book.CellFormats().Delete(book.CellFormats().Count() - 1);
    EXPECT_EQ(book.DefaultCellFormat(), book.CellFormats()[0]);
    s.SetCellAsFloat(0, 0, 1);
    EXPECT_EQ(s.GetCell(0, 0)->GetFormatIndex(), 0);
}

TEST(Workbook, ClearEmptiesEverything) {
    TTabrix2 book;
    book.Sheets().Add(0);
    book.Sheets()[0]->SetCellAsString(0, 0, u"x");
    book.Workbook().SetLeft(5);
    book.SetBackup(true);
    book.XFShift = false;
    book.Sheets()[1]->Drawing().ReadNote(nullptr, 0);
    EXPECT_EQ(book.MSOPictures().DrawingCount(), 1);  // a sheet's drawing is made on first use
    book.Clear();
    EXPECT_EQ(book.Sheets().Count(), 1);
    EXPECT_EQ(book.Sheets()[0]->GetCell(0, 0), nullptr);
    EXPECT_EQ(book.Sheets().SST().UniqueCount(), 0);
    EXPECT_EQ(book.Workbook().GetLeft(), 100);
    EXPECT_FALSE(book.GetBackup());
    EXPECT_TRUE(book.XFShift);
    EXPECT_EQ(book.CellFormats().Count(), 21);
    EXPECT_EQ(book.MSOPictures().DrawingCount(), 0);
}

// A read that fails leaves the empty workbook of Clear, never a half-read one.
TEST(Workbook, FailedReadLeavesAnEmptyWorkbook) {
    TTabrix2 book;
    book.Sheets().Add(0);
    book.Sheets()[1]->SetCellAsInteger(3, 3, 3);
    book.Sheets()[1]->SetName(u"Data");
    book.Workbook().SetWidth(1);
    book.SetVersion(xvExcel50);
    TMemoryStream garbage(std::vector<uint8_t>(100, 0xAB));
    EXPECT_THROW(book.ReadFromStream(&garbage), Exception);
    EXPECT_EQ(book.Sheets().Count(), 1);
    EXPECT_EQ(book.Sheets()[0]->GetCell(3, 3), nullptr);
    EXPECT_EQ(book.Fonts().Count(), 5);
    EXPECT_EQ(book.CellFormats().Count(), 21);
    EXPECT_EQ(book.DefaultCellFormatIndex(), 15);
    EXPECT_EQ(book.Workbook().GetWidth(), 10000);
    EXPECT_EQ(book.GetVersion(), xvExcel50);
    EXPECT_TRUE(book.XFShift);
}

// Excel 2.1 and 3.0 workbooks are written as Excel 4.0 files, which hold one sheet: a
// workbook of more is refused before anything is written, its version as it was.
TEST(Workbook, WritingOldVersionsIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        TExcelVersion version;
        int sheets;
        std::string message;
    } cases[] = {
        {xvExcel21, 2, "An Excel 4.0 file holds one sheet; this workbook has 2"},
        {xvExcel30, 3, "An Excel 4.0 file holds one sheet; this workbook has 3"},
        {xvExcel40, 3, "An Excel 4.0 file holds one sheet; this workbook has 3"},
    };
    for (const Case& c : cases) {
        TTabrix2 book;
        MessageCapture messages;
        std::vector<int> progress;
        book.OnProgress = [&](TTabrix2*, int32_t v) { progress.push_back(v); };
        for (int i = 1; i < c.sheets; ++i) book.Sheets().Add(0);
        book.SetVersion(c.version);
        TMemoryStream out;
        EXPECT_EQ(testcommon::MessageOf([&] { book.WriteToStream(&out); }), c.message);
        EXPECT_EQ(out.Size(), 0);
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ(book.Sheets().Count(), c.sheets);
        EXPECT_EQ(book.GetVersion(), c.version);
    }
}

TEST(Workbook, StepProgressReportsChangedShares) {
    TTabrix2 book;
    std::vector<int> progress;
    book.OnProgress = [&](TTabrix2*, int32_t v) { progress.push_back(v); };
    book.ProgressTotal = 400;
    for (int i = 0; i < 4; ++i) book.StepProgress();
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
}

// Sheets, chart sheets and their drawings go before the drawing group they refer to
// (the sanitizer build catches any use after free here).
TEST(Workbook, DestructionFreesSheetsBeforeTheTablesTheyUse) {
    auto book = std::make_unique<TTabrix2>();
    book->Sheets().Add(0);
    for (int i = 0; i < 2; ++i) book->Sheets()[i]->Drawing();
    EXPECT_EQ(book->MSOPictures().DrawingCount(), 2);
    for (int i = 0; i < 2; ++i) {
        book->Sheets()[i]->SetCellAsString(0, i, u"text");
        book->Sheets()[i]->Columns().GetItem(0);
        book->Sheets()[i]->SetCellAsFloat(1, 1, 1);
        book->Sheets()[i]->GetCell(1, 1)->SetFontColor(xcRed);
    }
    std::vector<uint8_t> file = {0x0A, 0x00, 0x00, 0x00};  // EOF of the chart sheet
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    uint8_t bof[16] = {0x00, 0x06, 0x20, 0x00};
    book->SheetCharts().LoadChartSheet(stream, u"Chart1", 1, &book->Fonts(), bof, 16);
    book.reset();
}

}  // namespace
}  // namespace xls
