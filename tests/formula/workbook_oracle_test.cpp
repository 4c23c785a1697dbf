// A workbook made from the blank one, with names of every kind and formulas with 3-D
// references, ranges across sheets, names and external books, saved by the workbook:
// xlrd reads our names with their scopes and areas, SheetJS our formula texts, and our
// reader the same texts again. Rows inserted and a sheet deleted before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "engine/model/cells.h"
#include "engine/workbook/tabrix.h"
#include "formula/corpus_save_support.h"
#include "platform/codepage.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

using Lines = std::vector<std::string>;

struct TBook {
    TTabrix2 Book;
    std::string Dir;

    explicit TBook(const std::string& name) : Dir(test::FreshDir("workbook_oracle_" + name)) {
        WriteBlankWorkbook(Dir + "/blank.xls");
        EXPECT_EQ(test::ReadBookFile(Book, Dir + "/blank.xls"), "");
        Book.Sheets().Add(0)->SetName(u"Data 2");
        Book.Sheets().Add(0)->SetName(u"Third");
    }
    TSheet& Sheet(int i) { return *Book.Sheets().GetItem(i); }
    TInternalNames& Names() { return *Book.GetInternalNames(); }
    void Name(const std::u16string& name, const std::u16string& definition, int scope = 0) {
        TInternalName* n = Names().Add();
        n->SetName(name);
        n->SetDefinition(definition);
        n->SheetIndex = uint16_t(scope);
    }
    std::string Save(const std::string& name) {
        const std::string path = Dir + "/" + name + ".xls";
        EXPECT_EQ(test::WriteBookFile(Book, path), "");
        return path;
    }
};

// Our formula texts in SheetJS's "<sheet> <A1> <formula>" form, sorted.
Lines FormulaLines(TTabrix2& book) {
    Lines out;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
        TSheet& sheet = *book.Sheets().GetItem(s);
        sheet.Cells().BeginIterate();
        while (TCell* c = sheet.Cells().Next()) {
            if ((c->GetCellType() & 0x7F) < ckNumberFormula) continue;
            const int col = c->CellKey & 0xFF, row = int(c->CellKey >> 8);
            std::string a1(1, char('A' + col));
            out.push_back(std::to_string(s) + " " + a1 + std::to_string(row + 1) + " " +
                          sheet.GetCellAsFormula(col, row));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What xlrd must read of our names: scope, built-in, and the area of a name of one area.
Lines NameLines(TTabrix2& book) {
    Lines out;
    TInternalNames& names = *book.GetInternalNames();
    const TExternalNames& ext = book.FormulaHandler().GetHandler()->ExternalNames();
    for (int i = 0; i < names.Count(); ++i) {
        const TInternalName* n = names.GetItem(i);
        std::string result = "-";
        if (n->IsArea3D() || n->IsRef3D()) {
            const int col2 = n->IsArea3D() ? (n->Definition[9] | (n->Definition[10] & 0x3F) << 8) : n->GetCol1();
            result = "area " + std::to_string(ext.SheetIndexOf(n->GetExtSheetIndex())) + " " +
                     std::to_string(n->GetRow1()) + " " + std::to_string(n->GetRow2() + 1) + " " +
                     std::to_string(n->GetCol1()) + " " + std::to_string(col2 + 1);
        }
        out.push_back(test::XName(i, int(n->SheetIndex) - 1, false, n->IsBuiltIn(), WideToUtf8(n->GetName()), result));
    }
    return out;
}

// Leaves out the results that are formula texts (xlrd's text, not ours).
Lines WithoutTexts(Lines lines) {
    for (std::string& line : lines) {
        const size_t at = line.find(" text ");
        if (at != std::string::npos) line = line.substr(0, at) + " -";
    }
    return lines;
}

void MakeBook(TBook& b) {
    b.Name(u"Total", u"'Data 2'!$A$1:$B$10");
    b.Name(u"Local", u"Third!$C$3", 3);
    b.Name(u"Corner", u"Sheet1!$A$1");
    b.Name(u"Sum", u"SUM(Sheet1!$A$1:$A$3)");
    b.Sheet(0).SetCellAsFormula(1, 0, "SUM('Data 2'!A1:B10)");
    b.Sheet(0).SetCellAsFormula(1, 1, "Third!C3*2+'Data 2'!$B$4");
    b.Sheet(0).SetCellAsFormula(1, 2, "Total+1");
    b.Sheet(0).SetCellAsFormula(1, 3, "SUM(Total)+Corner");
    b.Sheet(0).SetCellAsFormula(1, 4, "'C:\\dir\\[Book.xls]Data'!A1+1");
    b.Sheet(1).SetCellAsFormula(0, 4, "Sheet1!A1:C3");
    b.Sheet(2).SetCellAsFormula(0, 0, "Local*2");
    b.Sheet(2).SetCellAsFormula(0, 1, "COUNT('Data 2'!A1:A100)+Sum");
    // Spans of sheets.
    b.Sheet(0).SetCellAsFormula(1, 5, "SUM(Sheet1:Third!A1)");
    b.Sheet(1).SetCellAsFormula(0, 5, "SUM('Data 2:Third'!B2:C3)");
}

// SheetJS shows an external sheet without its book, and quotes every span of sheets.
Lines AsSheetJSShowsThem(Lines lines) {
    static const std::regex span("([A-Za-z0-9_]+:[A-Za-z0-9_]+)!");
    for (std::string& line : lines) {
        line = std::regex_replace(line, span, "'$1'!");
        const size_t at = line.find("'C:\\dir\\[Book.xls]Data'!");
        if (at != std::string::npos) line.replace(at, std::string("'C:\\dir\\[Book.xls]Data'!").size(), "Data!");
    }
    return lines;
}

void ExpectOraclesRead(TBook& b, const std::string& path) {
    const Lines ours = FormulaLines(b.Book);
    const auto names = test::NamesReports({path})[0];
    EXPECT_EQ(names.Xlrd, "biff 80");
    EXPECT_EQ(test::Differences(NameLines(b.Book), WithoutTexts(names.Names)), "");
    EXPECT_EQ(test::Differences(AsSheetJSShowsThem(ours), test::SheetJSFormulaReports({path})[0]), "");
    TTabrix2 back;
    ASSERT_EQ(test::ReadBookFile(back, path), "");
    EXPECT_EQ(test::Differences(ours, FormulaLines(back)), "");
    EXPECT_EQ(test::Differences(NameLines(b.Book), NameLines(back)), "");
}

TEST(WorkbookOracle, NamesAndFormulasSavedReadAsWritten) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TBook b("written");
    MakeBook(b);
    ExpectOraclesRead(b, b.Save("written"));
}

TEST(WorkbookOracle, RowsInsertedAndASheetDeletedBeforeTheSave) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TBook b("changed");
    MakeBook(b);
    b.Book.FormulaHandler().InsertRows(1, 2, 3);  // three rows into 'Data 2' at row 3
    b.Book.Sheets().Delete(2);
    const Lines ours = FormulaLines(b.Book);
    EXPECT_NE(std::find(ours.begin(), ours.end(), "0 B1 SUM('Data 2'!A1:B13)"), ours.end());
    EXPECT_NE(std::find(ours.begin(), ours.end(), "0 B2 #REF!C3*2+'Data 2'!$B$7"), ours.end());
    // A span loses the deleted sheet at its end.
    EXPECT_NE(std::find(ours.begin(), ours.end(), "0 B6 SUM('Sheet1:Data 2'!A1)"), ours.end());
    EXPECT_EQ(b.Names().FindName(u"Local"), -1);
    ExpectOraclesRead(b, b.Save("changed"));
}

}  // namespace
}  // namespace xls
