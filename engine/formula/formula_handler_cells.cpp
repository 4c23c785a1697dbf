#include "engine/formula/formula_handler_cells.h"

#include <algorithm>
#include <vector>

#include "engine/formula/formula_handler.h"
#include "engine/model/cells.h"
#include "engine/model/sheet.h"
#include "engine/model/tabrix.h"

namespace xls {

void ForEachCellFormula(TTabrix2& book, const std::function<void(uint8_t*, int, int)>& f) {
    TSheets& sheets = book.Sheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        TCellStorage& cells = sheets.GetItem(s)->Cells();
        cells.BeginIterate();
        while (TCell* cell = cells.Next()) {
            auto* formula = dynamic_cast<TFormulaCell*>(cell);
            if (!formula) continue;
            std::vector<uint8_t> tokens = formula->Tokens();
            const int length = std::min<int>(formula->FormulaLength(), int(tokens.size()));
            f(tokens.data(), length, s);
            if (tokens != formula->Tokens())
                formula->SetTokens(tokens.data(), int32_t(tokens.size()), formula->FormulaLength());
        }
    }
}

void ConnectCellFormulas(TFormulaHandler& handler, TTabrix2& book) {
    TInternalNames& names = handler.InternalNames();
    names.OnRemap = [&book, &names](const TNameRemap& remap) {
        ForEachCellFormula(book, [&](uint8_t* tokens, int length, int) {
            RemapNameTokens(tokens, length, remap, names.OwnBookEntry);
        });
    };
}

void MoveCellFormulaRows3D(const TFormulaHandler& handler, TTabrix2& book, int sheet, int row, int delta) {
    ForEachCellFormula(book, [&](uint8_t* tokens, int length, int) {
        handler.AdjustRows3D(tokens, length, sheet, row, delta);
    });
}

}  // namespace xls
