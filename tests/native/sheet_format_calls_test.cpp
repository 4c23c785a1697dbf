// The search, sheet, name, row, formatting and page header exports in-process, with the
// engine's workbook in reach: record layouts, results written back only on success,
// refusals with their messages in both languages, and what xlrd and Gnumeric read of the
// saved workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "native/in_process.h"
#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/formula/internal_names.h"
#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"
#include "engine/workbook/tabrix.h"
#include "host/exports.h"
#include "host/messages.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"

namespace xls {
namespace {

using Record = std::vector<uint8_t>;
using Export = int32_t (*)(void*, int32_t) noexcept;

struct R {
    Record r;
    explicit R(size_t size) : r(size, 0) {
        r[0] = 0xA5;  // the lead bytes come back as they went
        r[1] = 0x5A;
    }
    R& I(size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(uint32_t(v) >> (8 * i));
        return *this;
    }
    R& T(size_t countAt, size_t at, const std::string& text) {
        I(countAt, int32_t(text.size()));
        std::memcpy(r.data() + at, text.data(), text.size());
        return *this;
    }
    int32_t Get(size_t at) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | r[at + i];
        return int32_t(v);
    }
};

int32_t Call(Export f, R& rec) { return f(rec.r.data(), int32_t(rec.r.size()) - 1); }

R Cell(size_t size, int32_t sheet, int32_t column, int32_t row) { return std::move(R(size).I(2, sheet).I(6, column).I(10, row)); }

class SheetFormatCallsTest : public OpenBookTest {
protected:
    TSheet& Sheet(int i) { return *Book().Sheets().GetItem(i); }

    // Fails with the message after the export's text, leaves the record as it was.
    void ExpectRefused(Export f, R rec, const std::string& message) {
        const Record before = rec.r;
        messages_.Clear();
        EXPECT_EQ(Call(f, rec), 1) << message;
        EXPECT_EQ(rec.r, before);
        ASSERT_EQ(messages_.Texts().size(), 1u) << message;
        const std::string text = messages_.Utf8Texts()[0];
        EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), message);
    }
};

TEST_F(SheetFormatCallsTest, SearchesFindSheetsAndTextsAndWriteBackOnlyOnSuccess) {
    Sheet(0).SetCellAsString(2, 4, u"apple");
    Sheet(0).SetCellAsFloat(2, 6, 5);
    Sheet(0).SetCellAsString(2, 0, u"x");
    Sheet(0).SetCellAsString(2, 1, u"");
    Sheet(0).SetCellAsString(5, 4, u"apple");
    struct Case {
        Export f;
        int32_t where;  // the row (FindColumn) or column (FindRow)
        const char* text;
        int32_t found;
    } cases[] = {
        {FindRow, 3, "apple", 5}, {FindRow, 3, "5", 7},     {FindRow, 3, "", 2},  {FindRow, 3, "pear", 0},
        {FindRow, 4, "", 1},      {FindColumn, 5, "apple", 3}, {FindColumn, 5, "", 1}, {FindColumn, 1, "x", 3},
    };
    for (const Case& c : cases) {
        const bool byRow = c.f == reinterpret_cast<Export>(&FindRow);
        R rec = R(274).I(2, 1).I(byRow ? 6 : 10, c.where).T(14, 18, c.text);
        ASSERT_EQ(Call(c.f, rec), 0) << c.text;
        EXPECT_EQ(rec.Get(byRow ? 10 : 6), c.found) << c.text << " in " << c.where;
        EXPECT_EQ(rec.r[0], 0xA5);
    }
    // Every row of a full column is filled: the empty text finds nothing.
    for (int r = 0; r < 65536; ++r) Sheet(0).SetCellAsInteger(9, r, r);
    R full = R(274).I(2, 1).I(6, 10).T(14, 18, "");
    ASSERT_EQ(Call(FindRow, full), 0);
    EXPECT_EQ(full.Get(10), 0);
    R last = R(274).I(2, 1).I(6, 10).T(14, 18, "65535");
    ASSERT_EQ(Call(FindRow, last), 0);
    EXPECT_EQ(last.Get(10), 65536);

    Book().Sheets().Add(0)->SetName(u"Data");
    R sheet = R(266).T(6, 10, "Data");
    ASSERT_EQ(Call(FindSheet, sheet), 0);
    EXPECT_EQ(sheet.Get(2), 2);
    R lower = R(266).I(2, 7).T(6, 10, "data");
    ASSERT_EQ(Call(FindSheet, lower), 0);
    EXPECT_EQ(lower.Get(2), 0);

    ExpectRefused(FindRow, R(274).I(2, 3).I(6, 1).T(14, 18, "a"), "List index out of bounds (2)");
    ExpectRefused(FindRow, R(274).I(2, 1).I(6, 257).T(14, 18, "a"), "Column 257 is outside the columns 1 to 256");
    ExpectRefused(FindColumn, R(274).I(2, 1).I(10, 0).T(14, 18, "a"), "Row 0 is outside the rows 1 to 65536");
}

TEST_F(SheetFormatCallsTest, SheetsAreAddedCountedRenamedAndDeleted) {
    EXPECT_EQ(SheetAdd(), 2);
    EXPECT_EQ(SheetAdd(), 3);
    R four = R(6).I(2, 5);
    ASSERT_EQ(Call(SheetCount, four), 0);
    EXPECT_EQ(Book().Sheets().Count(), 5);
    R two = R(6).I(2, 2);
    ASSERT_EQ(Call(SheetCount, two), 0);
    EXPECT_EQ(Book().Sheets().Count(), 2);
    ExpectRefused(SheetCount, R(6).I(2, 0), "A workbook holds 1 to 65535 sheets, not 0");
    ExpectRefused(SheetCount, R(6).I(2, -1), "A workbook holds 1 to 65535 sheets, not -1");
    EXPECT_EQ(Book().Sheets().Count(), 2);

    R rename = R(266).I(2, 2).T(6, 10, "Totals");
    ASSERT_EQ(Call(SheetRename, rename), 0);
    EXPECT_EQ(Sheet(1).GetName(), u"Totals");
    ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, "SHEET1"), "Sheet name \"SHEET1\" allready exists");
    ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, "a/b"),
                  "Sheet name \"a/b\" holds a character that is not allowed (: \\ / ? * [ ])");
    ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, std::string(32, 'x')),
                  "Sheet name \"" + std::string(32, 'x') + "\" is longer than 31 characters");

    R del = R(6).I(2, 1);
    ASSERT_EQ(Call(SheetDelete, del), 0);
    EXPECT_EQ(Sheet(0).GetName(), u"Totals");
    ASSERT_EQ(Call(SheetDelete, del), 0);  // the last sheet: a new one takes its place
    EXPECT_EQ(Book().Sheets().Count(), 1);
    ExpectRefused(SheetDelete, R(6).I(2, 2), "List index out of bounds (1)");
}

// A refused sheet name is quoted in the message as the host typed it, whatever the host's
// code page: the message is text, never the code page's bytes.
TEST_F(SheetFormatCallsTest, ARefusedNonAsciiSheetNameReadsAsTypedInEitherCodePage) {
    const int codePage = AnsiCodePage();
    const struct {
        int codePage;
        std::u16string name;  // the sheet 1 takes first, the duplicate sheet 2 is refused
    } cases[] = {{1252, u"Bl\u00e4tter"}, {1250, u"Bl\u00e4tter"}, {1250, u"\u010cokol\u00e1da"}};
    for (const auto& c : cases) {
        SetAnsiCodePage(c.codePage);
        const std::string typed = WideToAnsi(c.name), text = WideToUtf8(c.name);
        R first = R(266).I(2, 1).T(6, 10, typed);
        ASSERT_EQ(Call(SheetRename, first), 0) << c.codePage;
        EXPECT_EQ(Sheet(0).GetName(), c.name);
        if (Book().Sheets().Count() < 2) SheetAdd();
        ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, typed), "Sheet name \"" + text + "\" allready exists");
        ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, typed + "?"),
                      "Sheet name \"" + text + "?\" holds a character that is not allowed (: \\ / ? * [ ])");
        const std::string longer = typed + std::string(30, 'x');
        ExpectRefused(SheetRename, R(266).I(2, 2).T(6, 10, longer),
                      "Sheet name \"" + text + std::string(30, 'x') + "\" is longer than 31 characters");
    }
    SetAnsiCodePage(codePage);
}

TEST_F(SheetFormatCallsTest, NamesAreAddedAndLookedUp) {
    Book().Sheets().Add(0)->SetName(u"My Sheet");
    Book().Sheets().Add(0)->SetName(u"Third");
    R add = R(210).T(2, 6, "Total").T(106, 110, "Third!$C$5");
    ASSERT_EQ(Call(NamedRangeAdd, add), 0);
    R quoted = R(210).T(2, 6, "Quoted").T(106, 110, "My Sheet!B2:C9");
    ASSERT_EQ(Call(NamedRangeAdd, quoted), 0);
    const int names = Book().GetInternalNames()->Count();

    struct Case {
        const char* name;
        int32_t sheet, col, row;
    } cases[] = {{"Total", 3, 3, 5}, {"TOTAL", 3, 3, 5}, {"Quoted", 2, 2, 2}, {"Nothing", 0, 0, 0}};
    for (const Case& c : cases) {
        R rec = R(274).I(2, 9).I(6, 9).I(10, 9).T(14, 18, c.name);
        ASSERT_EQ(Call(NamedCellPosition, rec), 0) << c.name;
        EXPECT_EQ(rec.Get(2), c.sheet) << c.name;
        EXPECT_EQ(rec.Get(6), c.col) << c.name;
        EXPECT_EQ(rec.Get(10), c.row) << c.name;
    }
    // A redefinition replaces the definition and adds no entry.
    R again = R(210).T(2, 6, "total").T(106, 110, "Sheet1!D7");
    ASSERT_EQ(Call(NamedRangeAdd, again), 0);
    EXPECT_EQ(Book().GetInternalNames()->Count(), names);
    R moved = R(274).T(14, 18, "Total");
    ASSERT_EQ(Call(NamedCellPosition, moved), 0);
    EXPECT_EQ(moved.Get(2), 1);
    EXPECT_EQ(moved.Get(6), 4);
    EXPECT_EQ(moved.Get(10), 7);

    // Refused names leave no entry behind.
    ExpectRefused(NamedRangeAdd, R(210).T(2, 6, "ab").T(106, 110, "Sheet1!A1"),
                  "Invalid name. Must be at least 3 characters");
    ExpectRefused(NamedRangeAdd, R(210).T(2, 6, "Fine").T(106, 110, "A1:B2"), "Range definition does not contain !");
    R broken = R(210).T(2, 6, "Broken").T(106, 110, "Sheet1!A1:");
    EXPECT_EQ(Call(NamedRangeAdd, broken), 1);
    EXPECT_EQ(Book().GetInternalNames()->Count(), names);

    // Names that are no cell of this workbook fail instead of reporting a made-up place.
    TInternalName* formula = Book().GetInternalNames()->Add();
    formula->SetName(u"Twice");
    formula->SetDefinition(u"Sheet1!$A$1*2");
    ExpectRefused(NamedCellPosition, R(274).T(14, 18, "Twice"), "Name is not of requested type.");
    TInternalName* outside = Book().GetInternalNames()->Add();
    outside->SetName(u"Outside");
    outside->SetDefinition(u"'C:\\dir\\[Other.xls]Sheet1'!$A$1");
    ExpectRefused(NamedCellPosition, R(274).T(14, 18, "Outside"), "Name does not refer to a sheet of this workbook.");
    R del = R(6).I(2, 2);
    ASSERT_EQ(Call(SheetDelete, del), 0);
    ExpectRefused(NamedCellPosition, R(274).T(14, 18, "Quoted"), "Name does not refer to a sheet of this workbook.");
}

TEST_F(SheetFormatCallsTest, RowsAreCopiedInsertedAndDeletedAndCellsCopied) {
    Sheet(0).SetCellAsFloat(0, 1, 2);
    Sheet(0).SetCellAsFormula(1, 1, "A2*10");
    R copy = R(14).I(2, 1).I(6, 2).I(10, 3);
    ASSERT_EQ(Call(CopyRow, copy), 0);
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(Sheet(0).GetCellAsFormula(1, r), "A" + std::to_string(r + 1) + "*10");
    R none = R(14).I(2, 1).I(6, 2).I(10, 0);
    EXPECT_EQ(Call(CopyRow, none), 0);

    R insert = R(14).I(2, 1).I(6, 1).I(10, 2);
    ASSERT_EQ(Call(InsertRows, insert), 0);
    EXPECT_EQ(Sheet(0).GetCellAsFormula(1, 3), "A4*10");
    R del = R(10).I(2, 1).I(6, 1);
    ASSERT_EQ(Call(DeleteRow, del), 0);
    EXPECT_EQ(Sheet(0).GetCellAsFormula(1, 2), "A3*10");

    R cell = R(26).I(2, 1).I(6, 2).I(10, 3).I(14, 1).I(18, 4).I(22, 10);
    ASSERT_EQ(Call(CopyCell, cell), 0);
    EXPECT_EQ(Sheet(0).GetCellAsFormula(3, 9), "C10*10");

    ExpectRefused(CopyRow, R(14).I(2, 1).I(6, 65530).I(10, 7), "7 copies of row 65530 would pass row 65536");
    ExpectRefused(InsertRows, R(14).I(2, 1).I(6, 3).I(10, 0), "Can not insert 0 rows before row 3");
    ExpectRefused(InsertRows, R(14).I(2, 1).I(6, 3).I(10, 65535), "Can not insert 65535 rows before row 3");
    ExpectRefused(InsertRows, R(14).I(2, 2).I(6, 3).I(10, 1), "List index out of bounds (1)");
    ExpectRefused(DeleteRow, R(10).I(2, 1).I(6, 65537), "Row 65537 is outside the rows 1 to 65536");
    ExpectRefused(CopyCell, R(26).I(2, 1).I(6, 2).I(10, 3).I(14, 1).I(18, 257).I(22, 1),
                  "Column 257 is outside the columns 1 to 256");
    Sheet(0).MergedCells().AddArea(0, 20, 1, 22);
    ExpectRefused(DeleteRow, R(10).I(2, 1).I(6, 22), "Can not change part of a merged cell");
    Language() = kCroatian;
    messages_.Clear();
    R croatian = R(10).I(2, 1).I(6, 22);
    EXPECT_EQ(Call(DeleteRow, croatian), 1);
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Utf8Texts()[0], "Došlo je do pogreške prilikom uređivanja podataka u .XLS datoteci. <DeleteRow>\r\n\r\n"
                                     "Can not change part of a merged cell");
}

TEST_F(SheetFormatCallsTest, CellsAreFormatted) {
    R font = Cell(278, 1, 2, 2).I(14, 14).T(18, 22, "Courier New");
    ASSERT_EQ(Call(FontSizeName, font), 0);
    TCell* cell = Sheet(0).GetCell(1, 1);
    ASSERT_NE(cell, nullptr);  // an empty text cell holds the format
    EXPECT_EQ(cell->GetFont()->Name, u"Courier New");
    EXPECT_EQ(cell->GetFont()->GetSize(), 14);
    ExpectRefused(FontSizeName, Cell(278, 1, 3, 3).I(14, 410).T(18, 22, "Arial"), "Font size 410 is outside 1 to 409 points");
    ExpectRefused(FontSizeName, Cell(278, 1, 3, 3).I(14, 10).T(18, 22, std::string(32, 'f')),
                  "A font name holds at most 31 characters");
    EXPECT_EQ(Sheet(0).GetCell(2, 2), nullptr);

    R red = Cell(26, 1, 2, 2).I(14, 255);
    ASSERT_EQ(Call(FontColor, red), 0);
    EXPECT_EQ(Sheet(0).GetCell(1, 1)->GetFont()->Color, 10);
    R fill = Cell(26, 1, 4, 4).I(18, 255);
    ASSERT_EQ(Call(BackgroundColor, fill), 0);
    EXPECT_EQ(Sheet(0).GetCell(3, 3)->GetFillPattern(), 1);
    EXPECT_EQ(Sheet(0).GetCell(3, 3)->GetFillPatternForeColor(), 11);

    R align = Cell(22, 1, 2, 2).I(14, 4).I(18, 2);
    ASSERT_EQ(Call(Align, align), 0);
    EXPECT_EQ(Sheet(0).GetCell(1, 1)->GetHorizAlignment(), 5);
    EXPECT_EQ(Sheet(0).GetCell(1, 1)->GetVertAlignment(), 1);

    struct FontCase {
        const char* codes;
        int32_t count;
        TXFontStyles style;
        TXSubSuperscript script;
        TXUnderline underline;
    } fonts[] = {
        {"001", 1, StyleBit(xfsBold), xssNone, xulNone},
        {"002001001001", 4, TXFontStyles(StyleBit(xfsBold) | StyleBit(xfsItalic) | StyleBit(xfsStrikeOut)), xssNone,
         xulSingle},
        {"000000000000001001", 6, 0, xssSuperscript, xulNone},
        {"000000000000000001", 6, 0, xssSubscript, xulNone},
        {"  1", 1, StyleBit(xfsBold), xssNone, xulNone},
    };
    for (const FontCase& c : fonts) {
        R rec = Cell(36, 1, 2, 2).T(14, 18, c.codes).I(14, c.count);
        ASSERT_EQ(Call(FontFormat, rec), 0) << c.codes;
        const TXFont* f = Sheet(0).GetCell(1, 1)->GetFont();
        EXPECT_EQ(f->Style, c.style) << c.codes;
        EXPECT_EQ(f->SubSuperScript, c.script) << c.codes;
        EXPECT_EQ(f->Underline, c.underline) << c.codes;
    }
    ExpectRefused(FontFormat, Cell(36, 1, 2, 2).T(14, 18, "1  ").I(14, 1), "'1  ' is not a valid integer value");
    ExpectRefused(FontFormat, Cell(36, 1, 2, 2).T(14, 18, std::string(18, '0')).I(14, 7), "'' is not a valid integer value");

    const std::string medium = "001000001001" "002000000000" "000000000000" "003000000000" "009000000000";
    R border = Cell(78, 1, 2, 2).T(14, 18, medium).I(14, 20);
    ASSERT_EQ(Call(Border, border), 0);
    TCell* b = Sheet(0).GetCell(1, 1);
    EXPECT_EQ(b->GetBorderLeftStyle(), cbsMedium);
    EXPECT_EQ(b->GetBorderRightStyle(), cbsNone);
    EXPECT_EQ(b->GetBorderTopStyle(), cbsThick);
    EXPECT_EQ(b->GetBorderBottomStyle(), cbsThin);  // switched on with style 9
    ExpectRefused(Border, Cell(78, 1, 2, 2).T(14, 18, std::string(60, '0')).I(14, 21), "'' is not a valid integer value");
}

TEST_F(SheetFormatCallsTest, HeadersAndFootersSetOneSection) {
    R header = R(270).I(2, 1).I(6, 2).T(10, 14, "Page &P");
    ASSERT_EQ(Call(Header, header), 0);
    EXPECT_EQ(Sheet(0).PrintSettings().Header, u"&CPage &P");
    R left = R(270).I(2, 1).I(6, 1).T(10, 14, "Left");
    ASSERT_EQ(Call(Header, left), 0);
    EXPECT_EQ(Sheet(0).PrintSettings().Header, u"&LLeft");
    R footer = R(270).I(2, 1).I(6, 3).T(10, 14, "End");
    ASSERT_EQ(Call(Footer, footer), 0);
    EXPECT_EQ(Sheet(0).PrintSettings().Footer, u"&REnd");
    R ignored = R(270).I(2, 9).I(6, 4).T(10, 14, "x");
    EXPECT_EQ(Call(Footer, ignored), 0);
    ExpectRefused(Header, R(270).I(2, 1).I(6, 1).T(10, 14, std::string(254, 'h')),
                  "A header holds at most 255 characters");
    EXPECT_EQ(Sheet(0).PrintSettings().Header, u"&LLeft");
}

// The workbook the exports made, saved and read by xlrd and Gnumeric.
TEST_F(SheetFormatCallsTest, OutsideProgramsReadWhatTheExportsMade) {
    EXPECT_EQ(SheetAdd(), 2);
    R rename = R(266).I(2, 2).T(6, 10, "Totals");
    ASSERT_EQ(Call(SheetRename, rename), 0);
    R name = R(210).T(2, 6, "Result").T(106, 110, "Totals!$B$3");
    ASSERT_EQ(Call(NamedRangeAdd, name), 0);
    R font = Cell(278, 1, 1, 1).I(14, 16).T(18, 22, "Courier New");
    ASSERT_EQ(Call(FontSizeName, font), 0);
    R bold = Cell(36, 1, 1, 1).T(14, 18, "001001").I(14, 2);
    ASSERT_EQ(Call(FontFormat, bold), 0);
    R red = Cell(26, 1, 1, 1).I(14, 255);
    ASSERT_EQ(Call(FontColor, red), 0);
    R fill = Cell(26, 1, 1, 1).I(22, 255);
    ASSERT_EQ(Call(BackgroundColor, fill), 0);
    R align = Cell(22, 1, 1, 1).I(14, 3).I(18, 1);
    ASSERT_EQ(Call(Align, align), 0);
    R border = Cell(78, 1, 1, 1).T(14, 18, "000001000000000000000000003000000000").I(14, 12);
    ASSERT_EQ(Call(Border, border), 0);
    R header = R(270).I(2, 1).I(6, 2).T(10, 14, "Title");
    ASSERT_EQ(Call(Header, header), 0);
    R footer = R(270).I(2, 1).I(6, 3).T(10, 14, "Page &P");
    ASSERT_EQ(Call(Footer, footer), 0);

    const std::string path = testcommon::FreshDir("sheet_format_calls") + "/made.xls";
    testcommon::SaveBook(Book(), path);
    const testcommon::XlrdBook xlrd = testcommon::ReadWithXlrd({path}, {.Styles = true, .Names = true})[path];
    EXPECT_EQ(xlrd.SheetNames, (std::vector<std::string>{"Sheet1", "Totals"}));
    ASSERT_EQ(xlrd.Names.size(), 1u);
    EXPECT_EQ(xlrd.Names[0].Name, "Result");
    EXPECT_EQ(xlrd.Names[0].Formula, "Totals!$B$3");
    const testcommon::XlrdCell* a1 = testcommon::FindCell(xlrd, 0, 0, 0);
    ASSERT_NE(a1, nullptr);
    const testcommon::XlrdStyle& style = a1->Style;
    EXPECT_EQ(style.FontName, "Courier New");
    EXPECT_EQ(style.Height, 320);
    EXPECT_EQ(style.Weight, 700);
    EXPECT_TRUE(style.Italic);
    EXPECT_EQ(style.Colour, "ff0000");
    EXPECT_EQ(style.FillPattern, 1);
    EXPECT_EQ(style.PatternColour, "0000ff");
    EXPECT_EQ(style.Horizontal, 3);
    EXPECT_EQ(style.Vertical, 0);
    EXPECT_EQ(std::vector<int>({style.Left, style.Right, style.Top, style.Bottom}), std::vector<int>({0, 5, 0, 0}));  // the right side thick
    const std::string xml = testcommon::GnumericXml(path);
    EXPECT_NE(xml.find("<gnm:Header Left=\"\" Middle=\"Title\" Right=\"\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<gnm:Footer Left=\"\" Middle=\"\" Right=\"Page &amp;[PAGE]\"/>"), std::string::npos) << xml;
}

// A name that sorts before the others, added to a workbook whose formulas use names: the
// formulas still name what they named (SheetJS reads the formula texts, xlrd the names).
TEST_F(SheetFormatCallsTest, FormulasKeepTheirNamesWhenANameIsAdded) {
    ORV2_SKIP_WITHOUT_CORPUS();
    testcommon::OpenBook(Book(), testcommon::CorpusFile("xlrd/formula_test_names.xls"));
    R add = R(210).T(2, 6, "AAAFirst").T(106, 110, "Sheet1!$A$1");
    ASSERT_EQ(Call(NamedRangeAdd, add), 0);
    const std::string dir = testcommon::FreshDir("names_added");
    testcommon::SaveBook(Book(), dir + "/added.xls");
    const std::string js = "const X=require(\"xlsx\");const out=[];for(const f of process.argv.slice(1)){"
                           "const ws=X.readFile(f).Sheets.Sheet1;const c=[];"
                           "for(const k in ws)if(k[0]!=\"!\"&&ws[k].f)c.push(k+\"=\"+ws[k].f);out.push(c.join(\" \"))}"
                           "console.log(out[0]===out[1]?\"same \"+out[0].split(\" \").length:out.join(\"\\n\"))";
    const std::string original = testcommon::CorpusFile("xlrd/formula_test_names.xls");
    const std::string shown = testcommon::RunNode({"-e", js, original, dir + "/added.xls"});
    EXPECT_EQ(shown.substr(0, 5), "same ") << shown;
    const std::string added = dir + "/added.xls";
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({added}, {.Names = true})[added];
    std::vector<std::string> names;
    for (const testcommon::XlrdName& n : read.Names) names.push_back(n.Name);
    EXPECT_NE(std::find(names.begin(), names.end(), "AAAFirst"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "singlesum"), names.end());
}

}  // namespace
}  // namespace xls
