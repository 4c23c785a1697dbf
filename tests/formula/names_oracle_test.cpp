// Files holding the name records we write are read by xlrd with the same defined names,
// scopes and areas, and by SheetJS with the same cell formula texts as ours.
#include <gtest/gtest.h>

#include <sstream>

#include <algorithm>
#include <iostream>

#include "engine/biff/biff_strings.h"
#include "engine/biff/cell_ref.h"
#include "engine/biff/record_bytes.h"
#include "common/xlrd_cells.h"
#include "formula/corpus_save_support.h"
#include "formula/names_support.h"
#include "formula/oracle_support.h"
#include "platform/codepage.h"

namespace xls {
namespace {

struct TOracleBook {
    test::TFakeBook Book;
    std::vector<test::TFormulaCellSpec> Cells;

    explicit TOracleBook(std::vector<std::u16string> sheets) : Book(std::move(sheets)) {
        // As the workbook does for its cells: name tokens follow a name's removal.
        Book.Handler.InternalNames().OnRemap = [this](const TNameRemap& remap) {
            for (auto& c : Cells) RemapNameTokens(c.Tokens.data(), int(c.Tokens.size()), remap);
        };
    }

    void Formula(int sheet, int row, int col, const std::u16string& text) {
        Cells.push_back({sheet, row, col, Book.Encode(text)});
    }
    TInternalName* Name(const std::u16string& name, const std::u16string& def, int scope = 0) {
        TInternalName* n = Book.Handler.InternalNames().Add();
        n->SetName(name);
        n->SetDefinition(def);
        n->SheetIndex = uint16_t(scope);
        return n;
    }
    std::string Save(const std::string& base) {
        const std::string path = std::string(ORV2_BUILD_DIR) + "/names_oracle_" + base + ".xls";
        Book.Handler.ExternalNames().SetInternalSheetCount(int(Book.Sheets.size()));
        test::WriteOracleWorkbook(path, Book.Sheets, Book.Handler, Cells);
        return path;
    }
    // Our texts of the cell formulas, in SheetJS's "<sheet> <A1> <formula>" form, sorted.
    std::vector<std::string> OurFormulas() {
        std::vector<std::string> lines;
        for (const auto& c : Cells) {
            // UTF-8 of the text for the comparison.
            lines.push_back(std::to_string(c.Sheet) + " " + WideToUtf8(ColRowToRefStr(c.Col, c.Row, false, false)) +
                            " " + WideToUtf8(Book.Decode(c.Tokens, c.Sheet)));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

std::vector<std::string> SheetJSFormulas(const std::string& path) { return test::SheetJSFormulaReports({path})[0]; }

// What xlrd reads of the names, an area where a name is one area of one sheet.
std::vector<test::TXlrdName> XlrdNames(const std::string& path) {
    const testcommon::XlrdBook book = testcommon::ReadWithXlrd({path}, {.Names = true})[path];
    EXPECT_TRUE(book.Read) << book.Failure;
    std::vector<test::TXlrdName> names;
    for (const testcommon::XlrdName& n : book.Names) {
        test::TXlrdName x;
        x.Index = int(names.size());
        x.Scope = n.Scope;
        x.BuiltIn = n.BuiltIn;
        x.Name = Utf8ToWide(n.Name);
        const std::vector<int>& a = n.Area;
        x.HasArea = a.size() == 6 && a[0] >= 0 && a[1] == a[0] + 1 && size_t(a[0]) < book.SheetNames.size();
        if (x.HasArea) x.Sheet = a[0], x.Row1 = a[2], x.Row2 = a[3], x.Col1 = a[4], x.Col2 = a[5];
        names.push_back(x);
    }
    return names;
}

// What xlrd must report of our names: text, scope and, for one 3-D area or cell of a
// sheet of the workbook, the area.
void ExpectXlrdReadsOurNames(TOracleBook& b, const std::string& path) {
    const auto xlrd = XlrdNames(path);
    const TInternalNames& names = b.Book.Handler.InternalNames();
    ASSERT_EQ(int(xlrd.size()), names.Count());
    for (const auto& x : xlrd) {
        const TInternalName* n = names.GetItem(x.Index);
        EXPECT_EQ(x.Name, n->GetName()) << x.Index;
        EXPECT_EQ(x.Scope, int(n->SheetIndex) - 1) << x.Index;
        EXPECT_EQ(x.BuiltIn, n->IsBuiltIn()) << x.Index;
        const int ext = n->GetExtSheetIndex();
        EXPECT_EQ(x.HasArea, ext >= 0) << x.Index;
        if (!x.HasArea || ext < 0) continue;
        EXPECT_EQ(x.Sheet, b.Book.Handler.ExternalNames().SheetIndexOf(ext)) << x.Index;
        EXPECT_EQ(x.Row1, n->GetRow1()) << x.Index;
        EXPECT_EQ(x.Row2, n->GetRow2() + 1) << x.Index;
        EXPECT_EQ(x.Col1, n->GetCol1()) << x.Index;
    }
}

// Three sheets with names of every kind and formulas across the sheets.
void MakeBook(TOracleBook& b) {
    b.Name(u"Total", u"'Data 2'!$A$1:$B$10");
    b.Name(u"Local", u"Third!$C$3", 3);
    TInternalName* area = b.Book.Handler.InternalNames().Add();
    area->NameOptions = kNameBuiltIn;
    area->NameData = std::string("\0\x06", 2);
    area->SetDefinition(u"Sheet1!$A$1:$D$20");
    b.Name(u"Corner", u"Sheet1!$A$1");
    b.Formula(0, 0, 1, u"SUM('Data 2'!A1:B10)");
    b.Formula(0, 1, 1, u"Third!C3*2+'Data 2'!$B$4");
    b.Formula(0, 2, 1, u"Total+1");
    b.Formula(0, 3, 1, u"SUM(Total)+Corner");
    b.Formula(1, 4, 0, u"Sheet1!A1:C3");
    b.Formula(2, 0, 0, u"Local*2");
    b.Formula(2, 1, 0, u"COUNT('Data 2'!A1:A100)");
}

TEST(Oracle, XlrdAndSheetJSReadOurNamesAndFormulas) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TOracleBook b({u"Sheet1", u"Data 2", u"Third"});
    MakeBook(b);
    // A name added afterwards changes no formula.
    b.Name(u"Added", u"Sheet1!$E$5");
    const std::string path = b.Save("written");
    ExpectXlrdReadsOurNames(b, path);
    EXPECT_EQ(SheetJSFormulas(path), b.OurFormulas());
}

TEST(Oracle, RowsInsertedAndDeletedMoveNamesAndReferences) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TOracleBook b({u"Sheet1", u"Data 2", u"Third"});
    MakeBook(b);
    auto moveRows = [&](int sheet, int row, int delta) {
        if (delta > 0) b.Book.Handler.InsertRows(sheet, row, delta);
        else b.Book.Handler.DeleteRows(sheet, row, row - delta - 1);
        for (auto& c : b.Cells) b.Book.Handler.AdjustRows3D(c.Tokens.data(), int(c.Tokens.size()), sheet, row, delta);
    };
    moveRows(1, 2, 3);   // three rows into 'Data 2' at row 3
    moveRows(0, 0, -1);  // the first row of Sheet1 goes
    const std::string path = b.Save("moved");
    ExpectXlrdReadsOurNames(b, path);
    EXPECT_EQ(SheetJSFormulas(path), b.OurFormulas());
    EXPECT_EQ(b.Book.Decode(b.Cells[0].Tokens), u"SUM('Data 2'!A1:B13)");
    EXPECT_EQ(b.Book.Decode(b.Cells[1].Tokens), u"Third!C3*2+'Data 2'!$B$7");
    EXPECT_EQ(b.Book.Decode(b.Cells[4].Tokens, 1), u"Sheet1!A1:C2");
    const TInternalName* corner = b.Book.Handler.InternalNames().GetItem(3);
    EXPECT_EQ(b.Book.Decode(corner->Definition), u"Sheet1!#REF!");
}

TEST(Oracle, ADeletedSheetTurnsItsReferencesIntoRefErrors) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TOracleBook b({u"Sheet1", u"Data 2", u"Third"});
    MakeBook(b);
    b.Book.DeleteSheet(2);
    std::erase_if(b.Cells, [](const auto& c) { return c.Sheet == 2; });
    const std::string path = b.Save("deleted");
    ExpectXlrdReadsOurNames(b, path);
    EXPECT_EQ(SheetJSFormulas(path), b.OurFormulas());
    EXPECT_EQ(b.Book.Decode(b.Cells[1].Tokens), u"#REF!C3*2+'Data 2'!$B$4");
    EXPECT_EQ(b.Book.Handler.InternalNames().FindName(u"Local"), -1);
    EXPECT_EQ(b.Book.Decode(b.Cells[3].Tokens), u"SUM(Total)+Corner");
}

TEST(Oracle, ExternalBooksAreReadAsTheirSheets) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TOracleBook b({u"Sheet1"});
    b.Formula(0, 0, 0, u"'C:\\dir\\[Book.xls]Data'!A1+'C:\\dir\\[Book.xls]Other'!B2");
    const std::string path = b.Save("external");
    EXPECT_EQ(b.Book.Decode(b.Cells[0].Tokens),
              u"'C:\\dir\\[Book.xls]Data'!A1+'C:\\dir\\[Book.xls]Other'!B2");
    // SheetJS shows external sheets without their book.
    EXPECT_EQ(SheetJSFormulas(path), std::vector<std::string>{"0 A1 Data!A1+Other!B2"});
    ExpectXlrdReadsOurNames(b, path);
}

}  // namespace
}  // namespace xls
