// Rows inserted into and deleted from corpus workbooks and a built one, saved, and read by
// xlrd and Gnumeric: values, recalculated formulas and merged areas must be where the
// rows moved them.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/formula/internal_names.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"

namespace xls {
namespace {

using testcommon::FreshDir;

const char* const kFiles[] = {"xlrd/profiles.xls", "xlrd/namesdemo.xls", "sheetjs/merge_cells.xls",
                              "sheetjs/formula_stress_test.xls", "xlrd/formula_test_names.xls",
                              "xlrd/formula_test_sjmachin.xls", "xlrd/Formate.xls"};

std::string Compare(const std::string& original, const std::string& edited, int sheet, int row, int count,
                    bool objects) {
    std::vector<std::string> arguments{std::string(ORV2_ROOT) + "/tests/workbook/shifted_compare.py", original, edited,
                                       std::to_string(sheet), std::to_string(row), std::to_string(count)};
    if (objects) arguments.push_back("objects");
    return testcommon::RunPython(arguments);
}

// Three rows inserted before a row of the first sheet, then deleted again: the first copy
// holds everything three rows lower from there, the second the workbook as it was. With
// objects, Gnumeric's merged areas, validations, conditions and hyperlinks are compared too.
void InsertAndDelete(TTabrix2& book, const std::string& dir, const std::string& name, int row = 2,
                     bool objects = false) {
    const std::string ok = objects ? "xlrd ok\ngnumeric ok\nobjects ok\n" : "xlrd ok\ngnumeric ok\n";
    const std::string before = testcommon::SaveBook(book, dir + "/" + name + "_before.xls");
    book.InsertRows(0, row, 3);
    const std::string inserted = testcommon::SaveBook(book, dir + "/" + name + "_inserted.xls");
    EXPECT_EQ(Compare(before, inserted, 0, row, 3, objects), ok) << name;
    book.DeleteRows(0, row, row + 2);
    const std::string deleted = testcommon::SaveBook(book, dir + "/" + name + "_deleted.xls");
    EXPECT_EQ(Compare(before, deleted, 0, row, 0, objects), ok) << name;
}

TEST(RowOracles, CorpusWorkbooksKeepTheirValuesAndFormulasWhenRowsMove) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("row_oracles");
    int tried = 0;
    for (const char* file : kFiles) {
        const std::string path = testcommon::CorpusFile(file);
        if (!std::filesystem::is_regular_file(path)) continue;
        TTabrix2 book;
        testcommon::OpenBook(book, path);
        std::string name = file;
        name = name.substr(name.find('/') + 1);
        name = name.substr(0, name.size() - 4);
        InsertAndDelete(book, dir, name);
        ++tried;
    }
    EXPECT_GE(tried, 4);
}

// Gnumeric's workbook of every kind of merged area, validation, hyperlink and condition.
TEST(RowOracles, SheetObjectsFollowTheRows) {
    TTabrix2 book;
    testcommon::OpenBook(book, std::string(ORV2_FIXTURES) + "/sheet_objects/sheet_objects.xls");
    InsertAndDelete(book, FreshDir("row_oracles_objects"), "sheet_objects", 3, true);
}

TEST(RowOracles, BuiltWorkbookWithEveryKindOfReference) {
    TTabrix2 book;
    book.Sheets().Add(0)->SetName(u"Other");
    TSheet& s = *book.Sheets().GetItem(0);
    TInternalName* name = book.GetInternalNames()->Add();
    name->SetName(u"Fourth");
    name->SetDefinition(u"Sheet1!$A$4");
    for (int r = 0; r < 12; ++r) s.SetCellAsFloat(0, r, r * r + 1);
    s.SetCellAsFormula(1, 0, "A4*2");
    s.SetCellAsFormula(1, 1, "$A$5+A$6+$A7");
    s.SetCellAsFormula(1, 5, "SUM(A1:A12)");
    s.SetCellAsFormula(1, 8, "SUM(A2:A4)+Fourth");
    s.SetCellAsFormula(1, 9, "INDEX(A1:A12,1)");
    s.MergedCells().AddArea(3, 0, 4, 1);
    s.MergedCells().AddArea(3, 6, 4, 8);
    book.Sheets().GetItem(1)->SetCellAsFormula(0, 0, "Sheet1!A4+SUM(Sheet1!A1:A12)+Fourth");
    InsertAndDelete(book, FreshDir("row_oracles_built"), "built", 2, true);
}

}  // namespace
}  // namespace xls
