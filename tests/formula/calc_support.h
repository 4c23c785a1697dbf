#pragma once
// A workbook for calculator tests: sheets Sheet1, Data and Other, cells set by text, and
// formulas evaluated through the sheets.
#include <string>

#include "engine/formula/formula_handler.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"

namespace xls::test {

struct TCalcWorkbook {
    TCalcWorkbook();
    TTabrix2 Book;
    TSheet& Sheet(int i) { return *Book.Sheets().GetItem(i); }
    TFormulaHandler& Handler() { return *Book.FormulaHandler().GetHandler(); }

    // A cell from its text: a number, TRUE/FALSE, "=formula", "'text" or other text.
    void Set(int sheet, int col, int row, const std::string& text);
    // Evaluates the formula cell (CalcFormulaCell).
    TFormulaValue Calc(int sheet, int col, int row);
    // Puts the formula into a cell of its own (column 20 of Sheet1) and evaluates it.
    TFormulaValue Eval(const std::string& formula, int row = 50);
    void AddName(const std::u16string& name, const std::u16string& definition);
};

// "n:7", "s:text", "b:TRUE", "e:#DIV/0!", "ref:C3", "area:A1:B2" (3-D kinds with the sheet).
std::string Show(const TFormulaValue& v);

}  // namespace xls::test
