// Copying cell areas and rows within and between sheets, and inserting and deleting rows
// with the formulas and names of the whole workbook following.
#include <algorithm>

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

void RemoveMergedInside(TMergedCells& merged, const TRect& target) {
    TRect common;
    for (int i = merged.Count() - 1; i >= 0; --i)
        if (IntersectAreas(merged.GetItem(i).Rect(), target, common)) merged.Remove(i);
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
    if (options & ccMergedCells) {
        // The source's areas are taken before the ones the copy covers go.
        std::vector<TCellArea> list;
        src.MergedCells().CollectIntersecting(list, rect);
        RemoveMergedInside(dst.MergedCells(), target);
        dst.MergedCells().PlaceCopies(list, rect, destCol, destRow);
    }
}

void TTabrix2::CopyRows(int srcSheet, int row1, int row2, int dstSheet, int destRow, bool withCells) {
    TSheet& src = *sheets_->GetItem(srcSheet);
    TSheet& dst = *sheets_->GetItem(dstSheet);
    TXLSRows::CheckRows(row1, row2);
    if (withCells) {
        // Rows that cut merged areas are copied with the rows those areas cover.
        const TRect covered = src.MergedCells().Covering(TRect{0, row1, kLastCol, row2});
        row1 = covered.Row1;
        row2 = covered.Row2;
    }
    TXLSRows::CheckRows(destRow, destRow + (row2 - row1));
    CheckCopyRows(dst, destRow + (row2 - row1));
    if (withCells) CheckMergedCover(dst.MergedCells(), TRect{0, destRow, kLastCol, destRow + (row2 - row1)});
    if (&src == &dst) dst.Rows().CopyRows(row1, row2, destRow);
    else dst.Rows().CopyRowsFrom(src.Rows(), row1, row2, destRow);
    if (withCells) CopyCells(srcSheet, 0, row1, kLastCol, row2, dstSheet, 0, destRow, ccHostCopy);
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
