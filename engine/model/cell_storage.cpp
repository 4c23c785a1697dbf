#include "engine/model/cell_storage.h"

#include <algorithm>

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

TCellStorage::TCellStorage() = default;

TCellStorage::~TCellStorage() { Clear(); }

std::unique_ptr<TCell>* TCellStorage::Slot(CellKey key, bool create) {
    if (key >= kCellKeyLimit) return nullptr;
    if (!top_) {
        if (!create) return nullptr;
        top_ = std::make_unique<TopTable>();
    }
    auto& row = (*top_)[key >> 16];
    if (!row) {
        if (!create) return nullptr;
        row = std::make_unique<RowBlock>();
    }
    auto& group = row->groups[(key >> 8) & 0xFF];
    if (!group) {
        if (!create) return nullptr;
        group = std::make_unique<ColumnGroup>();
    }
    auto& block = group->blocks[(key >> 4) & 0xF];
    if (!block) {
        if (!create) return nullptr;
        block = std::make_unique<CellBlock>();
    }
    return &block->cells[key & 0xF];
}

TCell* TCellStorage::Find(CellKey key) {
    if (key >= kCellKeyLimit) return nullptr;
    if (lastHit_ && lastHit_->CellKey == key) return lastHit_;
    auto* slot = Slot(key, false);
    if (!slot || !*slot) return nullptr;
    lastHit_ = slot->get();
    return lastHit_;
}

void TCellStorage::Store(CellKey key, std::unique_ptr<TCell> cell, bool keepOldFormat) {
    if (key >= kCellKeyLimit) throw Exception(Format("Cell key out of range (%u)", key));
    auto* slot = Slot(key, true);
    if (*slot && *slot != cell) {
        if (cell && keepOldFormat) cell->SetFormatIndex((*slot)->GetFormatIndex());
        slot->reset();
    }
    lastHit_ = cell.get();
    *slot = std::move(cell);
}

void TCellStorage::SetCell(CellKey key, std::unique_ptr<TCell> cell) {
    Store(key, std::move(cell), true);
}

void TCellStorage::PutCell(CellKey key, std::unique_ptr<TCell> cell) {
    Store(key, std::move(cell), false);
}

void TCellStorage::Delete(CellKey key) {
    auto* slot = Slot(key, false);
    if (!slot || !*slot) return;
    if (lastHit_ == slot->get()) lastHit_ = nullptr;
    slot->reset();
}

std::unique_ptr<TCell> TCellStorage::Extract(CellKey key) {
    auto* slot = Slot(key, false);
    if (!slot || !*slot) return nullptr;
    if (lastHit_ == slot->get()) lastHit_ = nullptr;
    return std::move(*slot);
}

void TCellStorage::Clear() {
    lastHit_ = nullptr;
    top_.reset();
}

void TCellStorage::BeginIterate() {
    iter_ = 0;
    lastRow_ = -1;
}

TCell* TCellStorage::Next() {
    if (!top_) iter_ = kCellKeyLimit;
    while (iter_ < kCellKeyLimit) {
        auto& row = (*top_)[iter_ >> 16];
        if (!row) { iter_ = (iter_ | 0xFFFF) + 1; continue; }
        auto& group = row->groups[(iter_ >> 8) & 0xFF];
        if (!group) { iter_ = (iter_ | 0xFF) + 1; continue; }
        auto& block = group->blocks[(iter_ >> 4) & 0xF];
        if (!block) { iter_ = (iter_ | 0xF) + 1; continue; }
        TCell* cell = block->cells[iter_ & 0xF].get();
        CellKey key = iter_++;
        if (cell) {
            lastRow_ = int(key >> 8);
            return cell;
        }
    }
    return nullptr;
}

TCell* TCellStorage::NextBlankInRow() {
    if (iter_ >= kCellKeyLimit || int(iter_ >> 8) != lastRow_) return nullptr;
    auto* slot = Slot(iter_, false);
    if (!slot || !*slot || !dynamic_cast<TBlankCell*>(slot->get())) return nullptr;
    ++iter_;
    return slot->get();
}

void TCellStorage::KeysInArea(int col1, int row1, int col2, int row2, std::vector<CellKey>& keys) const {
    col1 = std::max(col1, 0);
    row1 = std::max(row1, 0);
    col2 = std::min(col2, 255);
    row2 = std::min(row2, 65535);
    for (int row = row1; row <= row2; ++row) {
        const RowBlock* block256 = RowBlockOf(size_t(row >> 8));
        if (!block256) {
            row |= 0xFF;  // the next block of 256 rows
            continue;
        }
        const auto& group = block256->groups[size_t(row & 0xFF)];
        if (!group) continue;
        for (int g = col1 >> 4; g <= col2 >> 4; ++g) {
            const auto& block = group->blocks[size_t(g)];
            if (!block) continue;
            for (int col = std::max(col1, 16 * g); col <= std::min(col2, 16 * g + 15); ++col)
                if (block->cells[size_t(col & 0xF)]) keys.push_back(CellKey(row) << 8 | CellKey(col));
        }
    }
}

void TCellStorage::CalcDimensions() {
    int minCol = 255, maxCol = 0, minRow = 65535, maxRow = 0;
    bool any = false;
    for (int t = 0; t < 256; ++t) {
        const RowBlock* block256 = RowBlockOf(size_t(t));
        if (!block256) continue;
        for (int r = 0; r < 256; ++r) {
            auto& group = block256->groups[r];
            if (!group) continue;
            for (int g = 0; g < 16; ++g) {
                auto& block = group->blocks[g];
                if (!block) continue;
                for (int c = 0; c < 16; ++c) {
                    if (!block->cells[c]) continue;
                    any = true;
                    int col = 16 * g + c, row = 256 * t + r;
                    minCol = std::min(minCol, col);
                    maxCol = std::max(maxCol, col);
                    minRow = std::min(minRow, row);
                    maxRow = std::max(maxRow, row);
                }
            }
        }
    }
    if (!any) minCol = maxCol = minRow = maxRow = 0;
    FirstCol = minCol;
    LastCol = maxCol;
    FirstRow = minRow;
    LastRow = maxRow;
}

}  // namespace xls
