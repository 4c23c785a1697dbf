// Formula cells of a workbook: written and read back as text through the sheets, with
// names, 3-D references and external books; they follow removed names, rows of other
// sheets and deleted sheets.
#include <gtest/gtest.h>

#include "engine/formula/formula_handler.h"
#include "engine/workbook/formula_handler_cells.h"
#include "engine/model/formula_service.h"
#include "engine/model/conditional_formats.h"
#include "engine/model/sheet.h"
#include "engine/model/validations.h"
#include "engine/workbook/tabrix.h"

namespace xls {
namespace {

struct TBook {
    TTabrix2 Book;
    TFormulaHandler& Handler() { return *Book.FormulaHandler().GetHandler(); }
    TSheet& Sheet(int i) { return *Book.Sheets().GetItem(i); }
    TBook() {
        Book.Sheets().Add(0)->SetName(u"Data");
        Book.Sheets().Add(0)->SetName(u"Other Sheet");
    }
};

TEST(WorkbookFormulas, CellFormulasReadBackAsTheSameText) {
    TBook b;
    TInternalName* total = b.Handler().InternalNames().Add();
    total->SetName(u"Total");
    total->SetDefinition(u"Data!$A$1:$A$10");
    const char* texts[] = {"SUM(Data!A1:A10)", "'Other Sheet'!B2*2", "Total+Sheet1!C3",
                           "SUM(Total)", "'C:\\dir\\[Book.xls]Ext'!$A$1+1"};
    int row = 0;
    for (const char* t : texts) {
        b.Sheet(0).SetCellAsFormula(0, row, t);
        EXPECT_EQ(b.Sheet(0).GetCellAsFormula(0, row), t);
        ++row;
    }
}

TEST(WorkbookFormulas, CellsFollowRemovedNamesRowsAndDeletedSheets) {
    TBook b;
    TInternalNames& names = b.Handler().InternalNames();
    TInternalName* first = names.Add();
    first->SetName(u"First");
    first->SetDefinition(u"Data!$A$1");
    TInternalName* second = names.Add();
    second->SetName(u"Second");
    second->SetDefinition(u"Data!$A$2");
    b.Sheet(0).SetCellAsFormula(0, 0, "First+Second+Data!A5+SUM(Data!A1:A9)");
    b.Sheet(2).SetCellAsFormula(1, 1, "'Other Sheet'!C3");

    names.Delete(0);
    EXPECT_EQ(b.Sheet(0).GetCellAsFormula(0, 0), "#REF!+Second+Data!A5+SUM(Data!A1:A9)");

    b.Book.FormulaHandler().InsertRows(1, 2, 3);  // three rows into Data at row 3
    EXPECT_EQ(b.Sheet(0).GetCellAsFormula(0, 0), "#REF!+Second+Data!A8+SUM(Data!A1:A12)");
    EXPECT_EQ(second->GetRow1(), 1);  // above the rows inserted
    b.Book.FormulaHandler().DeleteRows(1, 7, 7);  // the row that holds Data!A8
    EXPECT_EQ(b.Sheet(0).GetCellAsFormula(0, 0), "#REF!+Second+Data!#REF!+SUM(Data!A1:A11)");

    b.Book.Sheets().Delete(1);
    EXPECT_EQ(b.Sheet(0).GetCellAsFormula(0, 0), "#REF!+Second+#REF!#REF!+SUM(#REF!A1:A11)");
    EXPECT_EQ(b.Sheet(1).GetCellAsFormula(1, 1), "'Other Sheet'!C3");
}

TEST(WorkbookFormulas, ValidationsAndConditionalFormatsFollowRemovedNamesAndDeletedSheets) {
    TBook b;
    TInternalNames& names = b.Handler().InternalNames();
    TInternalName* first = names.Add();
    first->SetName(u"First");
    first->SetDefinition(u"Data!$A$1");
    TInternalName* second = names.Add();
    second->SetName(u"Second");
    second->SetDefinition(u"Data!$A$2:$A$5");
    TDataValidation& dv = b.Sheet(0).Validations().Add();
    dv.SetValidationType(vtList);
    dv.SetExpression1(u"Second");
    TDataValidation& bounds = b.Sheet(0).Validations().Add();
    bounds.SetValidationType(vtInteger);
    bounds.SetValidationOperator(vopBetween);
    bounds.SetExpression1(u"First");
    bounds.SetExpression2(u"Data!$B$1");
    TCondFmtData& cf = b.Sheet(0).ConditionalFormats().Add().Condition(0);
    cf.SetFormula(0, u"First+SUM(Second)");

    names.Delete(0);
    EXPECT_EQ(dv.GetExpression1(), u"Second");
    EXPECT_EQ(bounds.GetExpression1(), u"#REF!");
    EXPECT_EQ(cf.GetFormula(0), u"#REF!+SUM(Second)");
    EXPECT_TRUE(dv.Changed());

    b.Book.Sheets().Delete(1);  // Data
    EXPECT_EQ(bounds.GetExpression2(), u"#REF!$B$1");
}

}  // namespace
}  // namespace xls
