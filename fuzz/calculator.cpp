// Feeds token streams to the calculator: the first byte picks the BIFF version, the rest
// are the tokens of a formula cell of a small workbook whose other formula cells, names
// and 3-D references lead back to it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/exception.h"

namespace {

using namespace xls;

TTabrix2& Book() {
    static std::unique_ptr<TTabrix2> book = [] {
        auto b = std::make_unique<TTabrix2>();
        b->Sheets().Add(0)->SetName(u"Data");
        TSheet& s = *b->Sheets().GetItem(0);
        s.SetCellAsFloat(0, 0, 5);
        s.SetCellAsFloat(0, 1, -2.5);
        s.SetCellAsString(0, 2, u"text");
        s.SetCellAsBoolean(0, 3, 1);
        s.SetErrorCell(0, 4, 7, 15);
        s.SetCellAsFormula(1, 0, "C1+1");      // the fuzzed cell is C1
        s.SetCellAsFormula(1, 1, "SUM(A1:C3)");
        s.SetCellAsFormula(1, 2, "Data!A1*2");
        b->Sheets().GetItem(1)->SetCellAsFormula(0, 0, "Sheet1!B1+Sheet1!C1");
        TFormulaHandler& h = *b->FormulaHandler().GetHandler();
        const std::pair<const char16_t*, const char16_t*> names[] = {
            {u"Range", u"Sheet1!$A$1:$C$5"}, {u"Cell", u"Sheet1!$C$1"}, {u"Twice", u"Cell*2"}};
        for (auto [name, definition] : names) {
            TInternalName* n = h.InternalNames().Add();
            n->SetName(name);
            n->SetDefinition(definition);
        }
        return b;
    }();
    return *book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const TExcelVersion versions[] = {xvExcel97, xvExcel97, xvExcel97, xvExcel50, xvExcel40, xvExcel30, xvExcel21};
    TTabrix2& book = Book();
    try {
        // Refused, with the book unchanged, while the cell of an earlier input holds a
        // formula the asked version has no form for.
        book.SetVersion(versions[data[0] % 7]);
    } catch (const Exception&) {
    }
    std::vector<uint8_t> tokens(data + 1, data + size);
    TSheet& sheet = *book.Sheets().GetItem(0);
    sheet.SetNumberFormulaCell(2, 0, 0, int32_t(tokens.size()), int32_t(tokens.size()), tokens.data(), 15);
    TFormulaValue value;
    std::vector<TCellRef> chain;
    for (auto [col, row] : {std::pair{2, 0}, std::pair{1, 1}}) {
        try {
            sheet.CalcFormulaCell(col, row, value, chain);
        } catch (const Exception&) {
        }
    }
    try {
        book.FormulaHandler().GetHandler()->CalcFormula(tokens.data(), int(tokens.size()), -1, -1, -1, value);
    } catch (const Exception&) {
    }
    return 0;
}
