// Inserting and deleting the rows of a sheet, with everything bound to them.
#include <algorithm>
#include <functional>

#include "engine/biff/cell_ref.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/formula_service.h"
#include "engine/model/sheet.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

constexpr int kLastRow = 65535;
constexpr uint8_t kPtgExp = 0x01;

// The row a cell's row becomes; -1 when the row is deleted or pushed off the sheet.
int MovedRow(int r, int row, int delta) {
    if (delta > 0) return r >= row ? (r + delta <= kLastRow ? r + delta : -1) : r;
    const int lastDeleted = row - delta - 1;
    if (r < row) return r;
    return r > lastDeleted ? r + delta : -1;
}

// A cell that holds a value or a formula. A blank cell, and the empty text that formatting
// an empty cell leaves, hold only their format.
bool HoldsContent(const TCellView& cell) {
    const uint8_t kind = cell.Kind();
    return kind != ckBlank && !(kind == ckString && cell.Entry()->CharCount == 0);
}

// Rows first..last of an array formula, from its ARRAY record data.
bool ArrayRows(const TArrayFormulaCell& cell, int& first, int& last) {
    int col1 = 0, col2 = 0;
    return cell.ArrayArea(col1, first, col2, last);
}

// Areas of validations and conditional formats: one that spans the change grows or
// shrinks with it, one wholly in deleted rows goes.
void MoveAreaRows(TBaseCellAreas& areas, int row, int delta) {
    for (int i = areas.Count() - 1; i >= 0; --i) {
        TCellArea& area = areas.GetItem(i);
        int first = area.Row1, last = area.Row2;
        if (!MoveRowSpan(first, last, row, delta)) {
            areas.Remove(i);
            continue;
        }
        area.Row1 = uint16_t(first);
        area.Row2 = uint16_t(last);
    }
}

}  // namespace

struct TSheet::TMovedFormula {
    TFormulaCell* Cell;
    std::vector<uint8_t> Tokens;
    std::vector<uint8_t> ArrayBlock;  // array formulas only
};

void TSheet::CheckArraysKept(int row, int delta) {
    const int cut = delta > 0 ? row : row - delta;  // the first row below the change
    cells_.BeginIterate();
    for (TCell* cell = cells_.NextObject(); cell; cell = cells_.NextObject()) {
        auto* array = dynamic_cast<TArrayFormulaCell*>(cell);
        int first = 0, last = 0;
        if (!array || !ArrayRows(*array, first, last)) continue;
        bool split = delta > 0 ? (first < row && last >= row) ||
                                     (first + delta <= kLastRow && last >= row && last + delta > kLastRow)
                               : (first < row && last >= row) || (first < cut && last >= cut);
        if (split) throw Exception("Can not change part of an array formula");
    }
}

std::vector<TSheet::TMovedFormula> TSheet::MovedFormulas(int row, int delta) {
    TFormulaService& formulas = Owner().FormulaHandler();
    std::vector<TMovedFormula> moved;
    cells_.BeginIterate();
    for (TCell* cell = cells_.NextObject(); cell; cell = cells_.NextObject()) {
        auto* formula = dynamic_cast<TFormulaCell*>(cell);
        if (!formula || MovedRow(int(cell->CellKey >> 8), row, delta) < 0) continue;
        TMovedFormula m{formula, formula->Tokens(), {}};
        const int length = std::min<int>(formula->FormulaLength(), int(m.Tokens.size()));
        if (auto* array = dynamic_cast<TArrayFormulaCell*>(formula)) {
            // The member's pointer to the array's first cell, and the array's range and
            // shared tokens.
            if (length >= 5 && m.Tokens[0] == kPtgExp) {
                const int r = MovedRow(GetU16(m.Tokens.data() + 1), row, delta);
                if (r >= 0) SetU16(m.Tokens.data() + 1, uint16_t(r));
            }
            m.ArrayBlock = array->ArrayBlock();
            int first = 0, last = 0;
            if (ArrayRows(*array, first, last)) {
                SetU16(m.ArrayBlock.data(), uint16_t(std::max(0, MovedRow(first, row, delta))));
                SetU16(m.ArrayBlock.data() + 2, uint16_t(std::max(0, MovedRow(last, row, delta))));
            }
            if (m.ArrayBlock.size() >= 14)
                formulas.AdjustRows(m.ArrayBlock.data() + 14, array->ArrayFormulaSize(), row, delta, false);
        } else {
            formulas.AdjustRows(m.Tokens.data(), length, row, delta, false);
        }
        moved.push_back(std::move(m));
    }
    return moved;
}

std::vector<std::function<void()>> TSheet::MovedObjectFormulas(int row, int delta) {
    TFormulaService& formulas = Owner().FormulaHandler();
    std::vector<std::function<void()>> changes;
    for (int v = 0; v < validations_.Count(); ++v) {
        TDataValidation& dv = validations_.GetItem(v);
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> tokens = dv.Formula(i).Tokens;
            if (tokens.empty()) continue;
            formulas.AdjustRows(tokens.data(), int(tokens.size()), row, delta, true);
            if (tokens != dv.Formula(i).Tokens) changes.push_back([&dv, i, tokens] { dv.SetFormulaTokens(i, tokens); });
        }
    }
    for (int c = 0; c < conditionalFormats_.Count(); ++c)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 2; ++i) {
                std::vector<uint8_t>& stored = conditionalFormats_.GetItem(c).Condition(k).Formula(i).Tokens;
                std::vector<uint8_t> tokens = stored;
                if (tokens.empty()) continue;
                formulas.AdjustRows(tokens.data(), int(tokens.size()), row, delta, true);
                if (tokens != stored) changes.push_back([&stored, tokens] { stored = tokens; });
            }
    return changes;
}

void TSheet::MoveSheetParts(int row, int delta) {
    // The parts below the change move to where their first row goes.
    const int from = delta > 0 ? row : row - delta;
    const TRect below{0, from, 255, kLastRow};
    if (TSheetDrawing* drawing = MadeDrawing()) drawing->MoveShapesInArea(0, from, 255, kLastRow, 0, from + delta);
    for (int i = 0; i < validations_.Count(); ++i) MoveAreaRows(validations_.GetItem(i).Areas, row, delta);
    for (int i = 0; i < conditionalFormats_.Count(); ++i)
        MoveAreaRows(conditionalFormats_.GetItem(i).Areas, row, delta);
    mergedCells_.Move(below, 0, delta);
    hyperlinks_.MoveRows(row, delta);
    printSettings_.MovePagebreakRows(row, delta);
}

void TSheet::InsertRows(int row, int count) {
    if (row < 0 || row > kLastRow) throw Exception("Invalid row");
    if (count < 1 || count > kLastRow + 1 - row)
        throw Exception(Format("Can not insert %d rows before row %d", count, row + 1));
    // The rows pushed past the last row of the version's sheet: a cell there that holds a
    // value or a formula refuses the insert, as the application refuses it.
    const int last = LastGridRow();
    const int firstPushed = std::max(row, last + 1 - count);
    std::vector<CellKey> pushed;
    cells_.KeysInArea(0, firstPushed, 255, kLastRow, pushed);
    for (CellKey key : pushed)
        if (HoldsContent(cells_.View(key)))
            throw Exception(Format("Can not insert %d rows before row %d: cell %s would be pushed past row %d, "
                                   "the last row of the sheet",
                                   count, row + 1, CellRefText(int(key & 0xFF), int(key >> 8)).c_str(), last + 1));
    CheckArraysKept(row, count);
    std::vector<TMovedFormula> moved = MovedFormulas(row, count);
    std::vector<std::function<void()>> objectFormulas = MovedObjectFormulas(row, count);

    rows_.InsertRows(row, count, last);
    // What would be pushed past the last row goes first: cells that hold nothing but a
    // format, and the areas there.
    DeleteCells(0, firstPushed, 255, kLastRow);
    for (TMovedFormula& m : moved) {
        m.Cell->SetTokens(m.Tokens.data(), int32_t(m.Tokens.size()), m.Cell->FormulaLength());
        if (auto* array = dynamic_cast<TArrayFormulaCell*>(m.Cell)) array->MutableArrayBlock() = std::move(m.ArrayBlock);
    }
    for (auto& change : objectFormulas) change();
    cells_.MoveRows(row, count);
    // The new rows take the formats of the cells above them.
    if (row > 0) {
        std::vector<CellKey> above;
        cells_.KeysInArea(0, row - 1, 255, row - 1, above);
        const uint16_t standard = Owner().DefaultCellFormatIndex();
        for (CellKey key : above) {
            TCellFormat* format = cells_.View(key).Format();
            if (format->Index == standard) continue;
            for (int r = row; r < row + count && r <= last; ++r) {
                formats_->Use(format);
                cells_.PutValue(PackCellKey(int(key & 0xFF), r), TCellValue::Of(ckBlank), uint16_t(format->Index));
            }
        }
    }
    MoveSheetParts(row, count);
}

void TSheet::DeleteRows(int row1, int row2) {
    if (row2 < row1) return;
    TXLSRows::CheckRows(row1, row2);
    const int count = row2 - row1 + 1;
    if (mergedCells_.DeleteSplits(TRect{0, row1, 255, row2})) throw Exception("Can not change part of a merged cell");
    CheckArraysKept(row1, -count);
    std::vector<TMovedFormula> moved = MovedFormulas(row1, -count);
    std::vector<std::function<void()>> objectFormulas = MovedObjectFormulas(row1, -count);

    rows_.DeleteRows(row1, row2);
    // The cells, merged areas and shapes of the rows go; validations and conditional
    // formats shrink with their rows below.
    std::vector<CellKey> keys;
    cells_.KeysInArea(0, row1, 255, row2, keys);
    for (CellKey key : keys) cells_.Delete(key);
    mergedCells_.Delete(TRect{0, row1, 255, row2});
    if (TSheetDrawing* drawing = MadeDrawing()) drawing->DeleteShapesInArea(0, row1, 255, row2);
    for (TMovedFormula& m : moved) {
        m.Cell->SetTokens(m.Tokens.data(), int32_t(m.Tokens.size()), m.Cell->FormulaLength());
        if (auto* array = dynamic_cast<TArrayFormulaCell*>(m.Cell)) array->MutableArrayBlock() = std::move(m.ArrayBlock);
    }
    for (auto& change : objectFormulas) change();
    cells_.MoveRows(row2 + 1, -count);
    MoveSheetParts(row1, -count);
}

}  // namespace xls
