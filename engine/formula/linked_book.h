#pragma once
// The calculator's view of a workbook together with the cells of other workbooks that its
// file caches (the CRN records after each SUPBOOK): each sheet of another workbook is a
// place after the book's own sheets, so that a reference to another workbook computes
// from the values the file holds, as the application computes it when it does not update
// its links.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/formula/calculator.h"

namespace xls {

class TExternalNames;

class TLinkedBook final : public TCalcBook {
public:
    // onMissing is called where a cell of another workbook is read that the file does not
    // cache, or an area of which it does not cache every cell (it may raise).
    TLinkedBook(TCalcBook& book, const TExternalNames& links, std::function<void()> onMissing);

    // The place of sheet `sheet` of SUPBOOK supBook, the sheets of one book at places one
    // after another; -1 when that is no sheet of another workbook.
    int Place(int supBook, int sheet);
    // Whether the file caches every cell of the area (its corners in either order) on the
    // sheet at that place (a blank cell as blank); true for a sheet of this workbook.
    bool Cached(int place, int col1, int row1, int col2, int row2) const;

    int SheetCount() const override;
    bool GetCell(int sheet, int col, int row, TCalcCell& cell) const override;
    void VisitArea(int sheet, int col1, int row1, int col2, int row2,
                   const std::function<bool(int col, int row)>& visit) const override;
    bool RowHidden(int sheet, int row) const override;
    bool Date1904() const override { return book_.Date1904(); }
    const std::u16string& StrTRUE() const override { return book_.StrTRUE(); }
    const std::u16string& StrFALSE() const override { return book_.StrFALSE(); }
    bool CallFunction(const std::u16string& name, const TFormulaValueArray& args, TFormulaValue& result,
                      TFunctionContext& context) override {
        return book_.CallFunction(name, args, result, context);
    }

private:
    // The cells a file caches of one sheet of another workbook, by their key (row, then
    // column: PackCellKey), read from its CRN records when first asked for.
    struct TCachedSheet {
        int SupBook = 0, Sheet = 0;
        bool Read = false;
        std::vector<std::pair<uint32_t, TFormulaValue>> Cells;
        std::map<std::array<int, 4>, bool> Covered;  // areas asked about
    };
    TCachedSheet& Cache(int place) const;

    TCalcBook& book_;
    const TExternalNames& links_;
    std::function<void()> onMissing_;
    const int own_;                    // the book's own places, below those of other books
    std::map<int, int> firstPlaces_;   // by SUPBOOK
    mutable std::vector<TCachedSheet> sheets_;
};

}  // namespace xls
