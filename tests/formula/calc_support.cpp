#include "formula/calc_support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/biff/cell_ref.h"
#include "engine/formula/internal_names.h"
#include "platform/codepage.h"

namespace xls::test {

TCalcWorkbook::TCalcWorkbook() {
    Book.Sheets().Add(0)->SetName(u"Data");
    Book.Sheets().Add(0)->SetName(u"Other");
}

void TCalcWorkbook::Set(int sheet, int col, int row, const std::string& text) {
    TSheet& s = Sheet(sheet);
    char* end = nullptr;
    double x = std::strtod(text.c_str(), &end);
    if (text.empty()) s.DeleteCell(col, row);
    else if (text[0] == '=') s.SetCellAsFormula(col, row, text.substr(1));
    else if (text == "TRUE" || text == "FALSE") s.SetCellAsBoolean(col, row, text == "TRUE");
    else if (text[0] == '\'') s.SetCellAsString(col, row, Utf8ToWide(text.substr(1)));
    else if (end && *end == 0) s.SetCellAsFloat(col, row, x);
    else s.SetCellAsString(col, row, Utf8ToWide(text));
}

TFormulaValue TCalcWorkbook::Calc(int sheet, int col, int row) {
    TFormulaValue v;
    std::vector<TCellRef> chain;
    Sheet(sheet).CalcFormulaCell(col, row, v, chain);
    return v;
}

TFormulaValue TCalcWorkbook::Eval(const std::string& formula, int row) {
    Sheet(0).SetCellAsFormula(20, row, formula);
    return Calc(0, 20, row);
}

void TCalcWorkbook::AddName(const std::u16string& name, const std::u16string& definition) {
    TInternalName* n = Handler().InternalNames().Add();
    n->SetName(name);
    n->SetDefinition(definition);
}

std::string Show(const TFormulaValue& v) {
    auto a1 = [](int col, int row) { return WideToUtf8(ColRowToRefStr(col, row, false, false)); };
    char buf[64];
    switch (v.Kind) {
        case fvkNumber:
            std::snprintf(buf, sizeof buf, "n:%.15g", v.Number);
            return buf;
        case fvkBoolean: return v.Flag ? "b:TRUE" : "b:FALSE";
        case fvkError: return "e:" + WideToUtf8(ErrorNames[v.Flag < 8 ? v.Flag : 0]);
        case fvkString: return "s:" + WideToUtf8(v.String);
        case fvkRef: return "ref:" + a1(v.Col, v.Row);
        case fvkArea: return "area:" + a1(v.Col, v.Row) + ":" + a1(v.Col2, v.Row2);
        case fvkXRef: return "xref:" + std::to_string(v.Col2) + "!" + a1(v.Col, v.Row);
        case fvkXArea: return "xarea:" + std::to_string(v.Sheet) + "!" + a1(v.Col, v.Row) + ":" + a1(v.Col2, v.Row2);
        default: return "empty";
    }
}

}  // namespace xls::test
