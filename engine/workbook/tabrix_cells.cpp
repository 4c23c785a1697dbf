// Copying cell areas and rows within and between sheets, and inserting and deleting rows
// with the formulas and names of the whole workbook following.
#include <algorithm>
#include <cstdint>

#include "engine/biff/cell_ref.h"
#include "engine/formula/token_walkers.h"
#include "engine/workbook/tabrix.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

constexpr int kLastCol = 255;
constexpr int kLastRow = 65535;

void CheckPosition(int col, int row) {
    if (col < 0 || col > kLastCol || row < 0 || row > kLastRow) throw Exception(Format("Invalid cell %d:%d", col, row));
}

// A copy of an array formula's cell stands alone: a plain formula of the array's tokens.
std::unique_ptr<TCell> PlainFormulaOf(const TArrayFormulaCell& array, uint16_t standardXF, TCellFormats* formats) {
    if (!array.ArrayFormulaData()) return nullptr;
    auto cell = std::make_unique<TNumberFormulaCell>(array.CellKey, array.ArrayFormulaData(),
                                                     std::max(0, array.ArrayBlockSize() - 14),
                                                     array.ArrayFormulaSize(), standardXF, formats);
    cell->SetFormatIndex(array.GetFormatIndex());
    return cell;
}

// Merged areas of the sheet wholly inside the rectangle go (a copy covers them); one
// that the rectangle covers in part refuses the copy.
void CheckMergedCover(const TMergedCells& merged, const TRect& target) {
    TRect common;
    for (int i = 0; i < merged.Count(); ++i) {
        const TRect area = merged.GetItem(i).Rect();
        if (IntersectAreas(area, target, common) &&
            (common.Col1 != area.Col1 || common.Row1 != area.Row1 || common.Col2 != area.Col2 || common.Row2 != area.Row2))
            throw Exception("Can not change part of a merged cell");
    }
}

// A copy onto rows past the last row of an older version's sheet (16384 rows) is refused;
// in an Excel 97 sheet what would pass its last row is left out.
void CheckCopyRows(const TSheet& sheet, int lastTargetRow) {
    const int reached = std::min(lastTargetRow, kLastRow);
    if (reached > sheet.LastGridRow())
        throw Exception(Format("The copy would reach row %d, past row %d, the last row of a sheet of this file version",
                               reached + 1, sheet.LastGridRow() + 1));
}

// The merged areas of a copy of rect with its top left corner at the destination: the
// areas of `to` in the target go, those of `from` that meet rect take their place (from
// and to may be the same). The target was checked to cut none.
void CopyMergedAreas(const TMergedCells& from, TMergedCells& to, const TRect& rect, const TRect& target, int destCol,
                     int destRow) {
    // The source's areas are taken before the ones the copy covers go.
    std::vector<TCellArea> list;
    from.CollectIntersecting(list, rect);
    TRect common;
    for (int i = to.Count() - 1; i >= 0; --i)
        if (IntersectAreas(to.GetItem(i).Rect(), target, common)) to.Remove(i);
    to.PlaceCopies(list, rect, destCol, destRow);
}

// The cells of the array formulas that have a cell in `cells` (the target, or a part of
// it), which a copy onto the target replaces whole; an array that reaches outside the
// target refuses the copy.
std::vector<CellKey> ArrayCellsCovered(const TSheet& sheet, const TRect& target, const TRect& cells) {
    std::vector<CellKey> keys, covered;
    sheet.Cells().KeysInArea(cells.Col1, cells.Row1, cells.Col2, cells.Row2, keys);
    for (CellKey key : keys) {
        const auto* array = dynamic_cast<const TArrayFormulaCell*>(sheet.Cells().View(key).Object());
        if (!array) continue;
        int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
        if (array->ArrayArea(col1, row1, col2, row2) &&
            (col1 < target.Col1 || row1 < target.Row1 || col2 > target.Col2 || row2 > target.Row2))
            throw Exception("Can not change part of an array formula");
        covered.push_back(key);
    }
    return covered;
}

// The rows a copy of rows row1..row2 takes: with their cells, grown to the merged areas
// they cut.
TRect CopiedRows(const TMergedCells& merged, int row1, int row2, bool withCells) {
    const TRect rows{0, row1, kLastCol, row2};
    return withCells ? merged.Covering(rows) : rows;
}

// Each of count copies of rows row1..row2, the first onto destRow and each one step below
// the one before, checked against the destination as the copies before it leave it: a
// copy past the last row, or one that would cut a merged area, refuses them all before the
// first is made (the merged areas are followed on a copy of the destination's). The block
// of rows the copies cover replaces the array formulas in it whole, as the application
// pastes a block: one it would cut refuses them too. Gives the cells of those arrays but
// the ones in the copied rows themselves, which the copies read (and each copy that meets
// them must cover them whole).
std::vector<CellKey> CheckRowCopies(const TSheet& src, const TSheet& dst, int row1, int row2, int destRow, int step,
                                    int count, bool withCells) {
    const int64_t lastCopy = int64_t(destRow) + int64_t(count - 1) * step;
    TXLSRows::CheckRows(destRow, int(std::min<int64_t>(lastCopy + (row2 - row1), kLastRow + 1)));
    const bool sameSheet = &src == &dst;
    const TRect source = CopiedRows(src.MergedCells(), row1, row2, withCells);
    TMergedCells merged;
    merged.Assign(dst.MergedCells());
    const TMergedCells& from = sameSheet ? merged : src.MergedCells();
    int blockEnd = destRow;
    for (int k = 0; k < count; ++k) {
        const int to = destRow + k * step;
        const TRect rows = CopiedRows(from, row1, row2, withCells);
        const TRect target{0, to, kLastCol, to + (rows.Row2 - rows.Row1)};
        TXLSRows::CheckRows(target.Row1, target.Row2);
        CheckCopyRows(dst, target.Row2);
        blockEnd = std::max(blockEnd, target.Row2);
        if (!withCells || (sameSheet && to == rows.Row1)) continue;  // a copy onto itself changes no cell
        CheckMergedCover(merged, target);
        if (TRect common; sameSheet && IntersectAreas(target, source, common)) ArrayCellsCovered(dst, target, common);
        CopyMergedAreas(from, merged, rows, target, 0, to);
    }
    if (!withCells) return {};
    const TRect block{0, destRow, kLastCol, blockEnd};
    std::vector<CellKey> arrayCells = ArrayCellsCovered(dst, block, block);
    if (sameSheet)
        std::erase_if(arrayCells, [&](CellKey key) {
            const int row = int(key >> 8);
            return row >= source.Row1 && row <= source.Row2;
        });
    return arrayCells;
}

}  // namespace

void TTabrix2::CopyCells(int srcSheet, int col1, int row1, int col2, int row2, int dstSheet, int destCol, int destRow,
                         uint32_t options) {
    TSheet& src = *sheets_->GetItem(srcSheet);
    TSheet& dst = *sheets_->GetItem(dstSheet);
    if (&src == &dst && destCol == col1 && destRow == row1) return;
    CheckPosition(col1, row1);
    CheckPosition(col2, row2);
    CheckPosition(destCol, destRow);
    if (col1 > col2) std::swap(col1, col2);
    if (row1 > row2) std::swap(row1, row2);
    if (options & ccMergedCells) {
        // A selection that cuts merged areas covers them whole; the copy puts the top left
        // cell of what it covers at the destination, as the application pastes it.
        const TRect covered = src.MergedCells().Covering(TRect{col1, row1, col2, row2});
        col1 = covered.Col1;
        row1 = covered.Row1;
        col2 = covered.Col2;
        row2 = covered.Row2;
    }
    const TRect rect{col1, row1, col2, row2};
    const int colDelta = destCol - col1, rowDelta = destRow - row1;
    TRect target{destCol, destRow, col2 + colDelta, row2 + rowDelta};
    CheckCopyRows(dst, target.Row2);
    ClipArea(target);
    if (options & ccMergedCells) CheckMergedCover(dst.MergedCells(), target);
    const std::vector<CellKey> arrayCells =
        options & ccCells ? ArrayCellsCovered(dst, target, target) : std::vector<CellKey>();

    if (options & ccCells) {
        // Every copy is made (and its formula moved, which may refuse) before any is stored.
        std::vector<CellKey> keys;
        src.Cells().KeysInArea(col1, row1, col2, row2, keys);
        std::vector<std::unique_ptr<TCell>> copies;
        copies.reserve(keys.size());
        for (CellKey key : keys) {
            const int col = int(key & 0xFF) + colDelta, row = int(key >> 8) + rowDelta;
            if (col < 0 || col > kLastCol || row < 0 || row > kLastRow) continue;  // off the sheet
            const TCell* cell = src.Cells().Find(key);
            std::unique_ptr<TCell> copy;
            if (const auto* array = dynamic_cast<const TArrayFormulaCell*>(cell))
                copy = PlainFormulaOf(*array, DefaultCellFormatIndex(), cellFormats_.get());
            if (!copy) copy = cell->Clone();
            if (auto* formula = dynamic_cast<TFormulaCell*>(copy.get()); formula && (options & ccAdjustReferences)) {
                std::vector<uint8_t> tokens = formula->Tokens();
                AdjustCell(version_, tokens.data(), std::min<int>(formula->FormulaLength(), int(tokens.size())), colDelta,
                           rowDelta, options & ccKeepRows, options & ccMoveAbsolute);
                formula->SetTokens(tokens.data(), int32_t(tokens.size()), formula->FormulaLength());
            }
            copy->CellKey = PackCellKey(col, row);
            copies.push_back(std::move(copy));
        }
        // An array formula the copy covers goes whole, not only the cells the copy fills.
        for (CellKey key : arrayCells) dst.Cells().Delete(key);
        for (auto& copy : copies) {
            const CellKey key = copy->CellKey;
            dst.Cells().PutCell(key, std::move(copy));
        }
        // A cell's hyperlink goes with it.
        dst.Hyperlinks().CopyArea(src.Hyperlinks(), rect, colDelta, rowDelta);
    }

    if (&src == &dst) {
        if (options & ccShapes) src.Drawing().CopyShapesInArea(col1, row1, col2, row2, destCol, destRow);
        if (options & ccConditionalFormats) src.ConditionalFormats().CopyAll(rect, destCol, destRow);
        if (options & ccValidations) src.Validations().CopyAll(rect, destCol, destRow);
    } else {
        if (options & ccShapes) {
            std::vector<TShape*> shapes;
            src.Drawing().CollectShapesInArea(shapes, col1, row1, col2, row2);
            dst.Drawing().AddShapeCopies(shapes, colDelta, rowDelta);
        }
        if (options & ccConditionalFormats) {
            std::vector<const TConditionalFormat*> list;
            src.ConditionalFormats().CollectIntersecting(list, rect);
            dst.ConditionalFormats().InsertCopies(list, rect, destCol, destRow);
        }
        if (options & ccValidations) {
            std::vector<const TDataValidation*> list;
            src.Validations().CollectIntersecting(list, rect);
            dst.Validations().InsertCopies(list, rect, destCol, destRow);
        }
    }
    if (options & ccMergedCells) CopyMergedAreas(src.MergedCells(), dst.MergedCells(), rect, target, destCol, destRow);
}

void TTabrix2::CopyRows(int srcSheet, int row1, int row2, int dstSheet, int destRow, bool withCells, int count) {
    TSheet& src = *sheets_->GetItem(srcSheet);
    TSheet& dst = *sheets_->GetItem(dstSheet);
    TXLSRows::CheckRows(row1, row2);
    if (count < 1) return;
    const int step = row2 - row1 + 1;
    const std::vector<CellKey> arrayCells = CheckRowCopies(src, dst, row1, row2, destRow, step, count, withCells);
    for (CellKey key : arrayCells) dst.Cells().Delete(key);
    for (int k = 0; k < count; ++k) {
        // Rows that cut merged areas are copied with the rows those areas cover.
        const TRect rows = CopiedRows(src.MergedCells(), row1, row2, withCells);
        const int to = destRow + k * step;
        if (&src == &dst) dst.Rows().CopyRows(rows.Row1, rows.Row2, to);
        else dst.Rows().CopyRowsFrom(src.Rows(), rows.Row1, rows.Row2, to);
        if (withCells) CopyCells(srcSheet, 0, rows.Row1, kLastCol, rows.Row2, dstSheet, 0, to, ccHostCopy);
    }
}

void TTabrix2::InsertRows(int sheet, int row, int count) {
    sheets_->GetItem(sheet)->InsertRows(row, count);
    formulas_->InsertRows(sheet, row, count);
}

void TTabrix2::DeleteRows(int sheet, int row1, int row2) {
    if (row2 < row1) return;
    sheets_->GetItem(sheet)->DeleteRows(row1, row2);
    formulas_->DeleteRows(sheet, row1, row2);
}

}  // namespace xls
