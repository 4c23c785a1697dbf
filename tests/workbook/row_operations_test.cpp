// Inserting, deleting and copying rows and cells on built sheets: values, formulas of
// every kind of reference, names, merged cells, validations, conditional formats,
// hyperlinks and page breaks follow; refused operations change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "common/test_common.h"
#include "engine/drawing/drawing_objects.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"

namespace xls {
namespace {

using testcommon::MessageOf;

// Sheet1 (index 0) holds the data, Other (index 1) refers to it.
struct TBook {
    TTabrix2 Book;
    TSheet& S(int i) { return *Book.Sheets().GetItem(i); }
    TBook() {
        Book.Sheets().Add(0)->SetName(u"Other");
        for (int r = 0; r < 10; ++r) S(0).SetCellAsFloat(0, r, r + 1);  // A1..A10 hold 1..10
        S(0).SetCellAsString(1, 3, u"four");                            // B4
        S(0).SetCellAsFormula(2, 0, "A4");                               // C1
        S(0).SetCellAsFormula(2, 1, "$A$4*2");                           // C2
        S(0).SetCellAsFormula(2, 2, "SUM(A2:A6)");                       // C3
        S(0).SetCellAsFormula(2, 3, "A3");                               // C4
        S(0).SetCellAsFormula(2, 10, "SUM(A1:A10)");                     // C11
        S(1).SetCellAsFormula(0, 0, "Sheet1!A4+Sheet1!A10");             // Other!A1
        TInternalName* name = Book.GetInternalNames()->Add();
        name->SetName(u"Fourth");
        name->SetDefinition(u"Sheet1!$A$4");
        TInternalName* sum = Book.GetInternalNames()->Add();
        sum->SetName(u"Several");
        sum->SetDefinition(u"SUM(Sheet1!$A$1:$A$8)*2");
        S(0).MergedCells().AddArea(3, 5, 4, 6);  // D6:E7
        TDataValidation& dv = S(0).Validations().Add();
        dv.Areas.AddArea(5, 5, 5, 7);  // F6:F8
        dv.SetValidationType(vtCustom);
        dv.SetExpression1(u"$A$6>0");
        TConditionalFormat& cf = S(0).ConditionalFormats().Add();
        cf.Areas.AddArea(6, 5, 6, 6);  // G6:G7
        cf.Condition(0).SetCompareCell(false);
        cf.Condition(0).SetFormula(0, u"$A$7>1");
        cf.Condition(0).FmtPattern.SetFillPattern(1);
        THyperlink& link = S(0).Hyperlinks().Add();
        link.Col1 = link.Col2 = 7;
        link.Row1 = link.Row2 = 5;  // H6
        link.SetAddress(u"https://example.org/");
        S(0).PrintSettings().HorizPagebreaks().Add()->Row = 5;  // a page starts at row 7
    }
    std::string Formula(int sheet, int col, int row) { return S(sheet).GetCellAsFormula(col, row); }
    std::string Text(int sheet, int col, int row) { return WideToUtf8(S(sheet).GetCellAsString(col, row)); }
    std::string NameText(int i) {
        std::u16string text;
        TInternalName& n = *Book.GetInternalNames()->GetItem(i);
        Book.FormulaHandler().GetHandler()->DecodeFormula(n.Definition.data(), n.TokenLength, text);
        return WideToUtf8(text);
    }
    std::string Areas(const TBaseCellAreas& areas) {
        std::string s;
        for (int i = 0; i < areas.Count(); ++i) {
            const TCellArea& a = areas.GetItem(i);
            s += std::to_string(a.Col1) + ":" + std::to_string(a.Row1) + "-" + std::to_string(a.Col2) + ":" +
                 std::to_string(a.Row2) + " ";
        }
        return s;
    }
};

TEST(RowOperations, DeletingRowsMovesEverythingBelowUp) {
    TBook b;
    b.Book.DeleteRows(0, 1, 2);  // rows 2 and 3
    EXPECT_EQ(b.Text(0, 0, 1), "4");
    EXPECT_EQ(b.Text(0, 1, 1), "four");
    EXPECT_EQ(b.Text(0, 0, 7), "10");
    EXPECT_EQ(b.S(0).GetCellType(0, 8), 0);
    EXPECT_EQ(b.Formula(0, 2, 0), "A2");         // C1 followed A4
    EXPECT_EQ(b.Formula(0, 2, 1), "#REF!");      // C2 was in the deleted rows: C4 moved up
    EXPECT_EQ(b.Formula(0, 2, 8), "SUM(A1:A8)");  // C11 -> C9
    EXPECT_EQ(b.Formula(1, 0, 0), "Sheet1!A2+Sheet1!A8");
    EXPECT_EQ(b.NameText(0), "Sheet1!$A$2");
    EXPECT_EQ(b.NameText(1), "SUM(Sheet1!$A$1:$A$6)*2");
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:3-4:4 ");
    EXPECT_EQ(b.Areas(b.S(0).Validations().GetItem(0).Areas), "5:3-5:5 ");
    EXPECT_EQ(WideToUtf8(b.S(0).Validations().GetItem(0).GetExpression1()), "$A$4>0");
    EXPECT_EQ(b.Areas(b.S(0).ConditionalFormats().GetItem(0).Areas), "6:3-6:4 ");
    EXPECT_EQ(WideToUtf8(b.S(0).ConditionalFormats().GetItem(0).Condition(0).GetFormula(0)), "$A$5>1");
    EXPECT_EQ(b.S(0).Hyperlinks().GetItem(0).Row1, 3);
    EXPECT_EQ(b.S(0).PrintSettings().HorizPagebreaks().GetItem(0)->Row, 3);
}

TEST(RowOperations, DeletedReferencesBecomeErrors) {
    TBook b;
    b.Book.DeleteRows(0, 2, 3);  // rows 3 and 4
    EXPECT_EQ(b.Formula(0, 2, 0), "#REF!");  // C1 referred to A4
    EXPECT_EQ(b.Formula(1, 0, 0), "Sheet1!#REF!+Sheet1!A8");
    EXPECT_EQ(b.NameText(0), "Sheet1!#REF!");
    EXPECT_EQ(b.Formula(0, 2, 8), "SUM(A1:A8)");
}

TEST(RowOperations, InsertingRowsMovesEverythingDown) {
    TBook b;
    b.S(0).GetCell(1, 3)->SetFontSize(20);  // B4 formatted: the new rows below it take it
    b.Book.InsertRows(0, 4, 2);             // before row 5
    EXPECT_EQ(b.Text(0, 0, 3), "4");
    EXPECT_EQ(b.S(0).GetCellType(0, 4), 0);
    EXPECT_EQ(b.Text(0, 0, 6), "5");
    EXPECT_EQ(b.Text(0, 0, 11), "10");
    EXPECT_EQ(b.S(0).GetCellType(1, 4), ckBlank);
    EXPECT_EQ(b.S(0).GetCell(1, 5)->GetFormatIndex(), b.S(0).GetCell(1, 3)->GetFormatIndex());
    EXPECT_EQ(b.S(0).GetCellType(0, 5), 0);  // A4 holds the default format
    EXPECT_EQ(b.Formula(0, 2, 2), "SUM(A2:A8)");  // grows across the new rows
    EXPECT_EQ(b.Formula(0, 2, 12), "SUM(A1:A12)");
    EXPECT_EQ(b.Formula(1, 0, 0), "Sheet1!A4+Sheet1!A12");
    EXPECT_EQ(b.NameText(1), "SUM(Sheet1!$A$1:$A$10)*2");
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:7-4:8 ");
    EXPECT_EQ(b.Areas(b.S(0).Validations().GetItem(0).Areas), "5:7-5:9 ");
    EXPECT_EQ(WideToUtf8(b.S(0).Validations().GetItem(0).GetExpression1()), "$A$8>0");
    EXPECT_EQ(b.S(0).Hyperlinks().GetItem(0).Row1, 7);
    EXPECT_EQ(b.S(0).PrintSettings().HorizPagebreaks().GetItem(0)->Row, 7);
}

TEST(RowOperations, InsertingAtTheFirstRowAndPastTheEnd) {
    TBook b;
    b.Book.InsertRows(0, 0, 1);
    EXPECT_EQ(b.Text(0, 0, 1), "1");
    EXPECT_EQ(b.Formula(0, 2, 1), "A5");
    // A value or formula that would be pushed past the last row refuses the insert before
    // anything changes.
    b.S(0).SetCellAsFloat(0, 65535, 7);
    b.S(0).SetCellAsFormula(3, 0, "A65536");
    b.S(0).SetCellAsFormula(1, 65534, "A1");  // B65535
    EXPECT_EQ(MessageOf([&] { b.Book.InsertRows(0, 65534, 2); }),
              "Can not insert 2 rows before row 65535: cell B65535 would be pushed past row 65536, the last row of the "
              "sheet");
    b.S(0).DeleteCell(1, 65534);
    EXPECT_EQ(MessageOf([&] { b.Book.InsertRows(0, 0, 65535); }),
              "Can not insert 65535 rows before row 1: cell A2 would be pushed past row 65536, the last row of the sheet");
    EXPECT_EQ(b.Text(0, 0, 65535), "7");
    EXPECT_EQ(b.Text(0, 0, 1), "1");
    EXPECT_EQ(b.Formula(0, 3, 0), "A65536");
    // Cells that hold nothing but a format (a blank, the empty text a format call leaves)
    // go with their rows; references to them become errors.
    b.S(0).DeleteCell(0, 65535);
    b.S(0).SetCellAsString(0, 65535, u"");
    b.S(0).GetCell(0, 65535)->SetFontSize(20);
    b.S(0).SetBlankCell(1, 65534, b.S(0).DefaultFormatOf(1, 65534));
    b.S(0).GetCell(1, 65534)->SetFontSize(20);
    b.Book.InsertRows(0, 65534, 2);
    EXPECT_EQ(b.S(0).GetCellType(0, 65535), 0);
    EXPECT_EQ(b.S(0).GetCellType(1, 65535), 0);
    EXPECT_EQ(b.Formula(0, 3, 0), "#REF!");
}

TEST(RowOperations, RefusedOperationsChangeNothing) {
    TBook b;
    b.S(0).MergedCells().AddArea(0, 20, 1, 24);  // A21:B25
    const std::string before = b.Text(0, 0, 22) + b.Formula(0, 2, 10) + b.Areas(b.S(0).MergedCells());
    EXPECT_EQ(MessageOf([&] { b.Book.DeleteRows(0, 21, 22); }), "Can not change part of a merged cell");
    EXPECT_EQ(MessageOf([&] { b.Book.InsertRows(0, 3, 0); }), "Can not insert 0 rows before row 4");
    EXPECT_EQ(MessageOf([&] { b.Book.InsertRows(0, 3, 65534); }), "Can not insert 65534 rows before row 4");
    EXPECT_EQ(MessageOf([&] { b.Book.DeleteRows(0, 3, 65536); }), "Invalid rows");
    EXPECT_EQ(MessageOf([&] { b.Book.CopyRows(0, 3, 5, 0, 65534, true); }), "Invalid rows");
    EXPECT_EQ(MessageOf([&] { b.Book.CopyRows(0, 3, 3, 0, 65530, true, 7); }), "Invalid rows");
    // Row 21 twice below row 25, each copy with the rows 21 to 25 its merged area covers:
    // the second copy would cut the first one's merged area, so none is made.
    EXPECT_EQ(MessageOf([&] { b.Book.CopyRows(0, 20, 20, 0, 25, true, 2); }), "Can not change part of a merged cell");
    EXPECT_EQ(b.Text(0, 0, 22) + b.Formula(0, 2, 10) + b.Areas(b.S(0).MergedCells()), before);
    // Deleting a merged area whole, or its rows below the first, is allowed.
    b.Book.DeleteRows(0, 22, 24);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 0:20-1:21 ");
}

TEST(RowOperations, RemovedCellsGiveTheirStringsBack) {
    TBook b;
    TSST2& sst = b.Book.Sheets().SST();
    b.S(0).SetCellAsString(4, 30, u"only here");
    const int count = sst.UniqueCount();
    b.Book.DeleteRows(0, 30, 30);
    b.Book.InsertRows(0, 0, 3);
    EXPECT_LT(sst.UniqueCount(), count);
}

// CopyCells: a table of copies of A1:C4 and what the destination holds after.
TEST(CellCopies, OptionsDecideWhatIsCopiedAndHowFormulasMove) {
    struct Case {
        uint32_t options;
        int destCol, destRow;
        int col, row;  // a cell of the destination
        const char* text;
        const char* formula;  // of destination C1's copy
    } cases[] = {
        {TTabrix2::ccHostCopy, 4, 10, 4, 10, "1", "E14"},
        {TTabrix2::ccCells, 4, 10, 4, 10, "1", "A4"},
        {TTabrix2::ccCells | TTabrix2::ccAdjustReferences | TTabrix2::ccKeepRows, 4, 10, 4, 10, "1", "E4"},
        {TTabrix2::ccCells | TTabrix2::ccAdjustReferences | TTabrix2::ccMoveAbsolute, 4, 10, 4, 10, "1", "E14"},
        {TTabrix2::ccHostCopy & ~TTabrix2::ccCells, 4, 10, 4, 10, "", ""},
    };
    for (const Case& c : cases) {
        TBook b;
        b.Book.CopyCells(0, 0, 0, 2, 3, 0, c.destCol, c.destRow, c.options);
        EXPECT_EQ(b.Text(0, c.col, c.row), c.text) << c.options;
        if (*c.formula) EXPECT_EQ(b.Formula(0, c.destCol + 2, c.destRow), c.formula) << c.options;
        else EXPECT_EQ(b.S(0).GetCellType(c.destCol + 2, c.destRow), 0);
    }
    TBook b;
    b.Book.CopyCells(0, 2, 1, 2, 1, 0, 3, 1, TTabrix2::ccHostCopy | TTabrix2::ccMoveAbsolute);
    EXPECT_EQ(b.Formula(0, 3, 1), "$B$4*2");
}

TEST(CellCopies, OverlappingCopiesTakeTheSourceFirst) {
    TBook b;
    b.Book.CopyCells(0, 0, 0, 1, 1, 0, 1, 1, TTabrix2::ccHostCopy);  // A1:B2 to B2
    EXPECT_EQ(b.Text(0, 1, 1), "1");
    EXPECT_EQ(b.Formula(0, 2, 1), "$A$4*2");  // B1 is empty: C2 keeps its own cell
    EXPECT_EQ(b.Text(0, 1, 2), "2");
    // Onto itself: nothing changes.
    b.Book.CopyCells(0, 2, 0, 2, 0, 0, 2, 0, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.Formula(0, 2, 0), "A4");
}

TEST(CellCopies, CellsPastTheSheetAreDropped) {
    TBook b;
    b.Book.CopyCells(0, 0, 0, 2, 3, 0, 254, 65534, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.Text(0, 254, 65534), "1");
    EXPECT_EQ(b.Text(0, 254, 65535), "2");
    EXPECT_EQ(b.S(0).GetCellType(0, 0), ckFloat);  // nothing wrapped onto the first row
    EXPECT_EQ(b.Text(0, 0, 0), "1");
    EXPECT_EQ(b.S(0).GetCellType(0, 1), ckFloat);
    EXPECT_EQ(b.Text(0, 1, 0), "");
}

TEST(CellCopies, SheetObjectsFollowToAnotherSheetAndOnTheSame) {
    TBook b;
    b.Book.CopyCells(0, 3, 5, 7, 6, 1, 3, 20, TTabrix2::ccHostCopy);  // D6:H7 to Other!D21
    EXPECT_EQ(b.Areas(b.S(1).MergedCells()), "3:20-4:21 ");
    EXPECT_EQ(b.Areas(b.S(1).Validations().GetItem(0).Areas), "5:20-5:21 ");
    EXPECT_EQ(b.Areas(b.S(1).ConditionalFormats().GetItem(0).Areas), "6:20-6:21 ");
    b.Book.CopyCells(0, 3, 5, 7, 6, 0, 3, 30, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 3:30-4:31 ");
    // A second copy onto the same place replaces the merged area instead of doubling it.
    b.Book.CopyCells(0, 3, 5, 7, 6, 0, 3, 30, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 3:30-4:31 ");
    EXPECT_EQ(MessageOf([&] { b.Book.CopyCells(0, 0, 0, 0, 0, 0, 4, 31, TTabrix2::ccHostCopy); }),
              "Can not change part of a merged cell");
}

TEST(RowCopies, CopyRowsCopiesRowSettingsAndCells) {
    TBook b;
    b.S(0).Rows().InsertRows(3, 1);  // a row object for row 4 ...
    b.S(0).Rows().FindRow(3)->Height = 600;
    b.Book.CopyRows(0, 3, 3, 0, 40, true);
    EXPECT_EQ(b.S(0).Rows().FindRow(40)->Height, 600);
    EXPECT_EQ(b.Formula(0, 2, 40), "A40");
    b.Book.CopyRows(0, 3, 3, 1, 2, false);
    EXPECT_EQ(b.S(1).Rows().FindRow(2)->Height, 600);
    EXPECT_EQ(b.S(1).GetCellType(2, 2), 0);
}

}  // namespace
}  // namespace xls


namespace xls {
namespace {

// An array formula over B2:B3 ({=A2:A3*2}), as the reader stores it: each member points
// at the first cell, and carries the ARRAY record (range, options, shared tokens).
void PutArray(TSheet& sheet) {
    const uint8_t block[] = {1, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 13, 0,
                             0x65, 1, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x1E, 2, 0, 0x05};
    const uint8_t tokens[] = {0x01, 1, 0, 1, 0};
    const uint8_t result[8] = {};
    for (int row = 1; row <= 2; ++row)
        sheet.SetArrayFormulaCell(1, row, row == 1 ? 0 : 1, int32_t(sizeof block), block, result, 5, 5, tokens, 15);
}

TEST(RowOperations, ArrayFormulasMoveWholeOrRefuse) {
    TTabrix2 book;
    TSheet& s = *book.Sheets().GetItem(0);
    PutArray(s);
    EXPECT_EQ(s.GetCellAsFormula(1, 1), "A2:A3*2");
    book.InsertRows(0, 0, 1);
    ASSERT_EQ(s.GetCellType(1, 2), ckArrayFormula);
    EXPECT_EQ(s.GetCellAsFormula(1, 3), "A3:A4*2");
    const auto& moved = static_cast<const TArrayFormulaCell&>(*s.GetCell(1, 3));
    EXPECT_EQ(moved.Tokens()[1], 2);         // the member points at the moved first cell
    EXPECT_EQ(moved.ArrayBlock()[0], 2);     // the range starts there
    EXPECT_EQ(moved.ArrayBlock()[2], 3);
    EXPECT_EQ(testcommon::MessageOf([&] { book.InsertRows(0, 3, 1); }), "Can not change part of an array formula");
    EXPECT_EQ(testcommon::MessageOf([&] { book.DeleteRows(0, 3, 5); }), "Can not change part of an array formula");
    EXPECT_EQ(s.GetCellAsFormula(1, 3), "A3:A4*2");
    // A copy of one member stands alone as a plain formula.
    book.CopyCells(0, 1, 2, 1, 2, 0, 4, 10, TTabrix2::ccHostCopy);
    EXPECT_EQ(s.GetCellType(4, 10), ckNumberFormula);
    EXPECT_EQ(s.GetCellAsFormula(4, 10), "D11:D12*2");
    // A copy onto part of the array is refused, by a cell or by one of several rows, before
    // anything changes.
    EXPECT_EQ(testcommon::MessageOf([&] { book.CopyCells(0, 4, 10, 4, 10, 0, 1, 3, TTabrix2::ccHostCopy); }),
              "Can not change part of an array formula");
    EXPECT_EQ(testcommon::MessageOf([&] { book.CopyRows(0, 0, 0, 0, 1, true, 2); }),
              "Can not change part of an array formula");
    EXPECT_EQ(s.GetCellType(0, 1), 0);
    EXPECT_EQ(s.GetCellAsFormula(1, 3), "A3:A4*2");
    book.DeleteRows(0, 2, 3);  // the whole array goes
    EXPECT_EQ(s.GetCellType(1, 2), 0);
    // Rows copied over the whole array replace it, the cells the copies leave empty too.
    PutArray(s);
    s.SetCellAsFloat(0, 0, 7);
    book.CopyRows(0, 0, 0, 0, 1, true, 3);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(s.GetCellAsFloat(0, row), 7);
        EXPECT_EQ(s.GetCellType(1, row), 0);
    }
}

// The formulas of a BIFF4 workbook (its tokens' rows end at 16384) move with its rows.
TEST(RowOperations, Biff4WorkbooksMoveTheirFormulasWithTheRows) {
    TTabrix2 book;
    TSheet& s = *book.Sheets().GetItem(0);
    s.SetCellAsFormula(0, 0, "B2+SUM(C1:C16384)+SUM(D2:D16384)");
    s.SetCellAsFloat(1, 1, 3);
    book.SetVersion(xvExcel40);
    book.InsertRows(0, 1, 1);
    EXPECT_EQ(s.GetCellAsFloat(1, 2), 3);
    EXPECT_EQ(s.GetCellAsFormula(0, 0), "B3+SUM(C1:C16384)+SUM(D3:D16384)");
    book.DeleteRows(0, 2, 2);
    EXPECT_EQ(s.GetCellAsFormula(0, 0), "#REF!+SUM(C1:C16384)+SUM(D3:D16384)");
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// Ranges that reach the last row keep reaching it and whole columns stay whole, in cells,
// names, validations and conditional formats, as the spreadsheet application keeps them.
TEST(RowOperations, WholeColumnsAndRangesToTheLastRowStay) {
    TBook b;
    b.S(0).SetCellAsFormula(3, 19, "SUM(D1:D65536)");          // D20
    b.S(0).SetCellAsFormula(3, 20, "SUM(D3:D65536)");          // D21
    b.S(1).SetCellAsFormula(0, 1, "SUM(Sheet1!A5:A65536)");    // Other!A2
    TInternalName* titles = b.Book.GetInternalNames()->Add();
    titles->SetName(u"Columns");
    titles->SetDefinition(u"Sheet1!$C$1:$C$65536");
    b.S(0).Validations().GetItem(0).Areas.AddArea(8, 0, 8, 65535);        // I:I
    b.S(0).ConditionalFormats().GetItem(0).Areas.AddArea(9, 2, 9, 65535);  // J3:J65536

    // After each change: the rows of the two formulas, what they and Other!A2 read, and
    // the areas of the validation and the conditional format.
    struct Step {
        std::function<void()> change;
        int row;
        const char *second, *other, *validation, *condition;
    };
    const Step steps[] = {
        {[&] { b.Book.InsertRows(0, 2, 2); }, 21, "SUM(D5:D65536)", "SUM(Sheet1!A7:A65536)",  // before row 3
         "5:7-5:9 8:0-8:65535 ", "6:7-6:8 9:4-9:65535 "},
        {[&] { b.Book.DeleteRows(0, 0, 0); }, 20, "SUM(D4:D65536)", "SUM(Sheet1!A6:A65536)",  // the first row
         "5:6-5:8 8:0-8:65535 ", "6:6-6:7 9:3-9:65535 "},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(b.Formula(0, 3, step.row), "SUM(D1:D65536)");
        EXPECT_EQ(b.Formula(0, 3, step.row + 1), step.second);
        EXPECT_EQ(b.Formula(1, 0, 1), step.other);
        EXPECT_EQ(b.NameText(2), "Sheet1!$C$1:$C$65536");
        EXPECT_EQ(b.Areas(b.S(0).Validations().GetItem(0).Areas), step.validation);
        EXPECT_EQ(b.Areas(b.S(0).ConditionalFormats().GetItem(0).Areas), step.condition);
    }
}

// A cell of a merged area is copied as the application copies it: the whole area, its top
// left cell at the destination. A copy that would cover part of a merged area changes
// nothing; a merged area that a deletion leaves as one cell goes.
TEST(CellCopies, ACellOfAMergedAreaCopiesTheWholeArea) {
    TBook b;  // D6:E7 merged
    b.S(0).SetCellAsString(3, 5, u"merged");
    b.Book.CopyCells(0, 4, 6, 4, 6, 0, 10, 40, TTabrix2::ccHostCopy);  // E7 to K41
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 10:40-11:41 ");
    EXPECT_EQ(b.Text(0, 10, 40), "merged");
    // Onto a place that cuts the copy's own area, or another one: refused before any change.
    b.S(0).SetCellAsFloat(4, 5, 9);
    for (std::pair<int, int> to : {std::pair{4, 5}, std::pair{11, 41}, std::pair{9, 39}}) {
        EXPECT_EQ(MessageOf([&] { b.Book.CopyCells(0, 3, 6, 3, 6, 0, to.first, to.second, TTabrix2::ccHostCopy); }),
                  "Can not change part of a merged cell")
            << to.first << ":" << to.second;
    }
    EXPECT_EQ(b.Text(0, 4, 5), "9");
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 10:40-11:41 ");
    // To another sheet: the area with its top left cell at the destination.
    b.Book.CopyCells(0, 4, 5, 4, 5, 1, 0, 0, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.Areas(b.S(1).MergedCells()), "0:0-1:1 ");
    EXPECT_EQ(b.Text(1, 0, 0), "merged");
    // A copy of rows that cut a merged area takes the rows it covers.
    b.Book.CopyRows(0, 6, 6, 0, 50, true);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 10:40-11:41 3:50-4:51 ");
    EXPECT_EQ(b.Text(0, 3, 50), "merged");

    // Deleting a row of a two-row area that is one column wide leaves one cell: it goes.
    b.S(0).MergedCells().AddArea(0, 29, 0, 30);
    b.Book.DeleteRows(0, 30, 30);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:6 10:39-11:40 3:49-4:50 ");
    b.Book.DeleteRows(0, 6, 6);
    EXPECT_EQ(b.Areas(b.S(0).MergedCells()), "3:5-4:5 10:38-11:39 3:48-4:49 ");
}

// A copied cell takes its hyperlink along, the part of a link over an area that covers it.
TEST(CellCopies, HyperlinksGoWithTheirCells) {
    TBook b;  // H6 links to example.org
    THyperlink& area = b.S(0).Hyperlinks().Add();
    area.Col1 = 8, area.Col2 = 9, area.Row1 = 10, area.Row2 = 12;  // I11:J13
    area.SetAddress(u"https://example.com/");
    b.Book.CopyCells(0, 7, 5, 7, 5, 0, 7, 19, TTabrix2::ccHostCopy);  // H6 to H20
    b.Book.CopyCells(0, 9, 11, 9, 11, 1, 2, 2, TTabrix2::ccHostCopy);  // J12 to Other!C3
    ASSERT_EQ(b.S(0).Hyperlinks().Count(), 3);
    const THyperlink& copy = b.S(0).Hyperlinks().GetItem(2);
    EXPECT_EQ(std::vector<int>({copy.Col1, copy.Row1, copy.Col2, copy.Row2}), std::vector<int>({7, 19, 7, 19}));
    EXPECT_EQ(copy.GetAddress(), u"https://example.org/");
    ASSERT_EQ(b.S(1).Hyperlinks().Count(), 1);
    const THyperlink& other = b.S(1).Hyperlinks().GetItem(0);
    EXPECT_EQ(std::vector<int>({other.Col1, other.Row1, other.Col2, other.Row2}), std::vector<int>({2, 2, 2, 2}));
    EXPECT_EQ(other.GetAddress(), u"https://example.com/");
    // Copied again onto the same cell, the link is replaced, not doubled.
    b.Book.CopyCells(0, 7, 5, 7, 5, 0, 7, 19, TTabrix2::ccHostCopy);
    EXPECT_EQ(b.S(0).Hyperlinks().Count(), 3);
}

// The note of a deleted cell goes with it; other shapes on deleted rows stay.
TEST(RowOperations, NotesOfDeletedCellsGoWithThem) {
    TBook b;
    TDrawingObjects& objects = b.S(0).DrawingObjects();
    for (int row : {3, 4, 8}) {
        TDrwNote* note = objects.Notes().Add();
        note->SetCellCol(1);
        note->SetCellRow(row);
    }
    objects.Texts().Add();  // a text box over A1
    const int shapes = b.S(0).Drawing().ShapeCount();
    b.Book.DeleteRows(0, 3, 4);
    ASSERT_EQ(objects.Notes().Count(), 1);
    EXPECT_EQ(objects.Notes().GetItem(0)->GetCellRow(), 6);
    EXPECT_EQ(b.S(0).Drawing().ShapeCount(), shapes - 2);
    EXPECT_EQ(objects.Texts().Count(), 1);
}

}  // namespace
}  // namespace xls
