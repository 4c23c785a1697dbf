/*
 * Keeps a sheet's cells in per-row sorted arrays of 16-byte slots from a slot pool, inside up to
 * 256 blocks of 256 rows that are made on demand. Writes go through Place or PlaceInRow, which
 * find or open a slot in column order; then Fill stores a value there, or an owned cell object
 * takes the slot. ReleaseSlot gives back what a slot held before the slot is reused or removed. A
 * value slot turns into an object only when Find, Next or Extract asks for one. last_/lastRow_ and
 * the iteration and cursor fields point into rows, so FreeArrays and Discard reset them together
 * with the body.
 */
#include "engine/model/cell_storage.h"

#include <algorithm>
#include <cstring>

#include "engine/model/sst.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

TCellStorage::TCellStorage(TCellFormats* formats, TSST2* sst, TSlotPool* pool)
    : formats_(formats), sst_(sst), pool_(pool) {}

TCellStorage::~TCellStorage() { Clear(); }

// ---- rows and slots

TCellStorage::Row* TCellStorage::RowOf(int row, bool create) {
    if (!body_) {
        if (!create) return nullptr;
        body_ = std::make_unique<Body>();
        if (!pool_) {
            body_->OwnPool = std::make_unique<TSlotPool>();
            pool_ = body_->OwnPool.get();
        }
    }
    auto& block = body_->Blocks[size_t(row >> 8)];
    if (!block) {
        if (!create) return nullptr;
        block = std::make_unique<RowBlock>();
    }
    return &(*block)[size_t(row & 0xFF)];
}

// Binary search of the row's slots, which are sorted by column; nil when the column is absent.
TCellSlot* TCellStorage::SearchRow(const Row& r, int col) const {
    TCellSlot* last = r.Slots + r.Count;
    TCellSlot* at = std::lower_bound(r.Slots, last, col, [](const TCellSlot& s, int c) { return s.Col < c; });
    return at != last && at->Col == col ? at : nullptr;
}

const TCellSlot* TCellStorage::SeekSlot(int col, int row) const {
    // The unsigned cast also turns away negative rows.
    if (unsigned(row) > 65535) return nullptr;
    const Row* r = row == cursorRow_ ? cursor_ : RowOf(row);
    if (!r || !r->Count) return nullptr;
    const TCellSlot* slot = SlotIn(*r, col);
    if (!slot) return nullptr;
    // A found slot moves the read cursor, so the next ReadSlot tries the slot just after it.
    cursor_ = r;
    cursorRow_ = row;
    cursorIndex_ = uint32_t(slot - r->Slots);
    return slot;
}

inline TCellSlot* TCellStorage::Place(CellKey key, bool& made) {
    // A host or a reader goes along a row, left to right: a cell after the last one of the
    // row placed into last goes at its end, its array grown where it lies when full.
    if (int(key >> 8) == lastRow_) {
        // Only a key whose row equals lastRow_ gets here, and lastRow_ is set only from keys
        // already checked against kCellKeyLimit, so this path needs no range check.
        Row& r = *last_;
        const int col = int(key & 0xFF);
        if (r.Count && r.Slots[r.Count - 1].Col < col) {
            if (r.Count == TSlotPool::kCapacity[r.SizeClass]) {
                // If the pool cannot grow the array where it lies, PlaceInRow does the full
                // insert, which lets Grow move the array.
                if (!Pool().GrowInPlace(r.Slots, r.SizeClass)) return PlaceInRow(key, made);
                ++r.SizeClass;
            }
            made = true;
            TCellSlot* slot = r.Slots + r.Count++;
            slot->Col = uint8_t(col);
            slot->Kind = 0;
            slot->Object = nullptr;
            return slot;
        }
    }
    return PlaceInRow(key, made);
}

TCellSlot* TCellStorage::PlaceInRow(CellKey key, bool& made) {
    // A key at or above the limit names row 65536 or beyond, past the last block.
    if (key >= kCellKeyLimit) throw Exception(Format("Cell key out of range (%u)", key));
    const int row = int(key >> 8);
    // The row is looked up again only when it changes; last_ stays valid because rows never move
    // while the body lives.
    if (row != lastRow_) {
        last_ = RowOf(row, true);
        lastRow_ = row;
    }
    Row& r = *last_;
    const int col = int(key & 0xFF);
    size_t index = r.Count;  // a row filled from the left takes the cell at its end
    // Only an empty row or a column not past the last one needs a search. With columns 2, 5, 9,
    // column 5 returns its slot with made false and the slot untouched; column 4 gives index 1.
    if (r.Count == 0 || r.Slots[r.Count - 1].Col >= col) {
        TCellSlot* end = r.Slots + r.Count;
        TCellSlot* at = std::lower_bound(r.Slots, end, col, [](const TCellSlot& s, int c) { return s.Col < c; });
        if (at != end && at->Col == col) {
            made = false;
            return at;
        }
        index = size_t(at - r.Slots);
    }
    made = true;
    // A fresh row has no array, and a full size class has no room, so room is made before the
    // shift.
    if (!r.Slots || r.Count == TSlotPool::kCapacity[r.SizeClass]) Grow(r);
    // The tail moves right by one; inserting column 4 into 2, 5, 9 moves 5 and 9 up a place.
    if (index < r.Count) std::memmove(r.Slots + index + 1, r.Slots + index, (r.Count - index) * sizeof(TCellSlot));
    ++r.Count;
    TCellSlot* slot = r.Slots + index;
    slot->Col = uint8_t(col);
    // Kind 0 is the empty mark that Place promises; the caller fills the slot.
    slot->Kind = 0;
    slot->Object = nullptr;
    return slot;
}

bool TCellStorage::StartRow(CellKey key, const TCellValue& value, uint16_t xf) {
    if (key >= kCellKeyLimit) return false;
    const int row = int(key >> 8);
    // The format is resolved before anything is made; an out-of-range xf falls back to the default
    // format.
    TCellFormat* format = formats_->ItemOrDefault(xf);
    Row& r = *RowOf(row, true);
    if (r.Count) return false;
    // A row that holds no cells holds no array (see Remove).
    r.Slots = static_cast<TCellSlot*>(Pool().Allocate(0));
    r.SizeClass = 0;
    ++changes_;
    r.Count = 1;
    last_ = &r;
    lastRow_ = row;
    r.Slots->Col = uint8_t(key & 0xFF);
    Fill(*r.Slots, value, format);
    return true;
}

// Growing in place into the next size class is tried first. Otherwise an array of the next class
// is allocated (class 0 for a row with no array), the Count slots are copied, and the old array is
// freed.
void TCellStorage::Grow(Row& r) {
    if (r.Slots && Pool().GrowInPlace(r.Slots, r.SizeClass)) {
        ++r.SizeClass;  // a row filled as it is made grows where it lies
        return;
    }
    const uint8_t sizeClass = r.Slots ? uint8_t(r.SizeClass + 1) : 0;
    auto* grown = static_cast<TCellSlot*>(Pool().Allocate(sizeClass));
    if (r.Slots) {
        std::memcpy(grown, r.Slots, r.Count * sizeof(TCellSlot));
        Pool().Free(r.Slots, r.SizeClass);
    }
    r.Slots = grown;
    r.SizeClass = sizeClass;
}

void TCellStorage::Remove(Row& r, TCellSlot* slot) {
    // The slots after the removed one shift left over it. When the last cell goes, the array is
    // freed and the row reset, so that an empty row holds no array.
    const size_t index = size_t(slot - r.Slots);
    std::memmove(slot, slot + 1, (r.Count - index - 1) * sizeof(TCellSlot));
    if (--r.Count == 0) {
        Pool().Free(r.Slots, r.SizeClass);
        r = Row{};
    }
}

TCellFormat* TCellStorage::FormatOf(const TCellSlot& slot) const {
    // A value names its format by the stable id, which survives renumbering of the table.
    return slot.Kind == kCellObject ? slot.Object->Format() : formats_->ById(slot.FormatId);
}

// Deleting an object gives back the object's own holdings. A value gives back its format use and,
// for text with a string table bound, its shared string. Resetting Kind to 0 makes a second
// release do nothing.
void TCellStorage::ReleaseSlot(TCellSlot& slot) {
    if (slot.Kind == kCellObject) {
        delete slot.Object;
        --objects_;
    } else if (slot.Kind != 0) {
        if (slot.Kind == ckString && sst_ && slot.Entry) sst_->Release(slot.Entry);
        formats_->Release(formats_->ById(slot.FormatId));
    }
    slot.Kind = 0;
}

// No format use is counted here; each caller keeps the counts right.
void TCellStorage::Fill(TCellSlot& slot, const TCellValue& value, TCellFormat* format) {
    slot.Kind = value.Kind;
    slot.FormatId = format->Id;
    // The value's eight bytes whatever its kind: a value made by Of starts as zeros.
    std::memcpy(&slot.Float, &value.Float, sizeof slot.Float);
}

// The object is given the format's current index, looked up through the slot's id. After this the
// slot stays an object and is counted in objects_.
TCell* TCellStorage::MakeObject(TCellSlot& slot, CellKey key) {
    if (slot.Kind == kCellObject) return slot.Object;
    // The object takes over the slot's format use and string reference.
    const uint16_t xf = uint16_t(formats_->ById(slot.FormatId)->Index);
    TCell* cell = nullptr;
    switch (slot.Kind) {
        case ckInteger: cell = new TIntegerCell(key, slot.Integer, xf, formats_); break;
        case ckFloat: cell = new TFloatCell(key, slot.Float, xf, formats_); break;
        case ckString: cell = new TStringCell(key, slot.Entry, xf, formats_, sst_); break;
        case ckBoolean: cell = new TBooleanCell(key, slot.Byte, xf, formats_); break;
        case ckError: cell = new TErrorCell(key, slot.Byte, xf, formats_); break;  // its code
        // Blank, and any kind not listed, becomes a blank cell.
        default: cell = new TBlankCell(key, xf, formats_); break;
    }
    slot.Object = cell;
    slot.Kind = kCellObject;
    ++objects_;
    return cell;
}

// ---- look-ups

TCell* TCellStorage::Find(CellKey key) {
    if (key >= kCellKeyLimit) return nullptr;
    Row* r = RowOf(int(key >> 8), false);
    if (!r || !r->Count) return nullptr;
    TCellSlot* slot = SlotIn(*r, int(key & 0xFF));
    // Finding a cell turns a value slot into an object for good.
    return slot ? MakeObject(*slot, key) : nullptr;
}

// ---- storing

void TCellStorage::SetValue(CellKey key, const TCellValue& value, uint16_t xf) {
    ++changes_;
    TCellFormat* given = formats_->ItemOrDefault(xf);
    bool made = false;
    TCellSlot* slot = Place(key, made);
    if (made) {
        Fill(*slot, value, given);
        return;
    }
    // The cell there keeps its format: its use passes to the new value, the caller's goes.
    TCellFormat* kept = FormatOf(*slot);
    formats_->Use(kept);
    ReleaseSlot(*slot);
    formats_->Release(given);
    Fill(*slot, value, kept);
}

void TCellStorage::PutValue(CellKey key, const TCellValue& value, uint16_t xf) {
    ++changes_;
    TCellFormat* format = formats_->ItemOrDefault(xf);
    bool made = false;
    TCellSlot* slot = Place(key, made);
    // An existing cell's holdings are released, then the slot is overwritten with format xf.
    if (!made) ReleaseSlot(*slot);
    Fill(*slot, value, format);
}

void TCellStorage::StoreObject(CellKey key, std::unique_ptr<TCell> cell, bool keepOldFormat) {
    ++changes_;
    if (key >= kCellKeyLimit) throw Exception(Format("Cell key out of range (%u)", key));
    // A null cell deletes whatever is at the key.
    if (!cell) {
        Delete(key);
        return;
    }
    bool made = false;
    TCellSlot* slot = Place(key, made);
    if (!made) {
        // Storing the object that is already there only gives up the unique_ptr's ownership, so
        // that it does not delete the stored cell.
        if (slot->Kind == kCellObject && slot->Object == cell.get()) {
            cell.release();
            return;
        }
        // The old format's index must be read before ReleaseSlot frees the old cell.
        if (keepOldFormat) cell->SetFormatIndex(uint16_t(FormatOf(*slot)->Index));
        ReleaseSlot(*slot);
    }
    slot->Object = cell.release();
    slot->Kind = kCellObject;
    ++objects_;
}

void TCellStorage::SetCell(CellKey key, std::unique_ptr<TCell> cell) { StoreObject(key, std::move(cell), true); }

void TCellStorage::PutCell(CellKey key, std::unique_ptr<TCell> cell) { StoreObject(key, std::move(cell), false); }

void TCellStorage::Delete(CellKey key) {
    ++changes_;
    if (key >= kCellKeyLimit) return;
    Row* r = RowOf(int(key >> 8), false);
    if (!r || !r->Count) return;
    TCellSlot* slot = SlotIn(*r, int(key & 0xFF));
    if (!slot) return;
    // The slot is released first, because Remove shifts the next slot over this pointer.
    ReleaseSlot(*slot);
    Remove(*r, slot);
}

std::unique_ptr<TCell> TCellStorage::Extract(CellKey key) {
    ++changes_;
    if (key >= kCellKeyLimit) return nullptr;
    Row* r = RowOf(int(key >> 8), false);
    if (!r || !r->Count) return nullptr;
    TCellSlot* slot = SlotIn(*r, int(key & 0xFF));
    if (!slot) return nullptr;
    // The object takes over the format use and string reference, and the slot is removed without
    // ReleaseSlot, so the caller now owns them. objects_ drops because the storage no longer holds
    // the cell.
    std::unique_ptr<TCell> cell(MakeObject(*slot, key));
    --objects_;
    Remove(*r, slot);
    return cell;
}

void TCellStorage::Clear() {
    ++changes_;
    if (!body_) return;
    for (auto& block : body_->Blocks) {
        if (!block) continue;
        for (Row& r : *block)
            for (uint16_t i = 0; i < r.Count; ++i) ReleaseSlot(r.Slots[i]);
    }
    FreeArrays();
}

void TCellStorage::FreeArrays() {
    // A pool of the storage's own goes whole; a shared one takes the arrays back.
    if (!body_->OwnPool) {
        for (auto& block : body_->Blocks) {
            if (!block) continue;
            for (Row& r : *block)
                if (r.Slots) Pool().Free(r.Slots, r.SizeClass);
        }
    } else {
        pool_ = nullptr;
    }
    body_.reset();
    // last_, cursor_ and iter_ point into the freed blocks, so their markers are reset.
    lastRow_ = -1;
    cursorRow_ = -1;
    iter_ = nullptr;
    objects_ = 0;
}

void TCellStorage::Discard() {
    // Only cell objects are deleted; values release nothing.
    if (body_ && objects_) {
        for (auto& block : body_->Blocks) {
            if (!block) continue;
            for (Row& r : *block)
                for (uint16_t i = 0; i < r.Count; ++i)
                    if (r.Slots[i].Kind == kCellObject) delete r.Slots[i].Object;
        }
    }
    if (body_ && body_->OwnPool) pool_ = nullptr;
    body_.reset();
    lastRow_ = -1;
    cursorRow_ = -1;
    iter_ = nullptr;
    objects_ = 0;
}

void TCellStorage::MoveRows(int row, int delta) {
    ++changes_;
    // Rows above 65535 do not exist, so nothing moves.
    if (!body_ || delta == 0 || row < 0 || row > 65535) return;
    auto move = [&](int from) {
        Row* source = RowOf(from, false);
        if (!source || !source->Count) return;
        // The source is emptied before the target is looked up, so a row can move into space
        // vacated earlier in the same pass.
        Row r = *source;
        *source = Row{};
        const int to = from + delta;
        // Cells pushed past the sheet's ends are released and their array is freed.
        if (to < 0 || to > 65535) {
            for (uint16_t i = 0; i < r.Count; ++i) ReleaseSlot(r.Slots[i]);
            Pool().Free(r.Slots, r.SizeClass);
            return;
        }
        // Objects carry their own key; values carry only a column, which does not change.
        for (uint16_t i = 0; i < r.Count; ++i)
            if (r.Slots[i].Kind == kCellObject) r.Slots[i].Object->CellKey = CellKey(to) << 8 | r.Slots[i].Col;
        Row* target = RowOf(to, true);
        if (target->Count) throw Exception("Cells moved onto a row that holds cells");
        *target = r;
    };
    // The walk goes against the direction of the move so that each target has already been
    // vacated. With delta 2 from row 10, row 12 moves to 14 before row 10 moves to 12.
    if (delta > 0)
        for (int from = 65535; from >= row; --from) move(from);
    else
        for (int from = row; from <= 65535; ++from) move(from);
}

// ---- iteration

void TCellStorage::BeginIterate() {
    // The walk starts at row 0 with no row at hand.
    iterRow_ = 0;
    iterIndex_ = 0;
    iter_ = nullptr;
}

TCellSlot* TCellStorage::NextRowSlot() {
    if (!body_) return nullptr;
    // NextSlot calls this only when the row at hand is used up or there is none.
    if (iter_) {
        // The row looked at has no cells left.
        iter_ = nullptr;
        ++iterRow_;
        iterIndex_ = 0;
    }
    while (iterRow_ <= 65535) {
        const auto& block = body_->Blocks[size_t(iterRow_ >> 8)];
        if (!block) {
            // A missing block skips to the first row of the next block: row 300 goes to 512.
            iterRow_ = (iterRow_ | 0xFF) + 1;
            iterIndex_ = 0;
            continue;
        }
        Row& r = (*block)[size_t(iterRow_ & 0xFF)];
        if (iterIndex_ < r.Count) {
            iter_ = &r;
            TCellSlot* slot = r.Slots + iterIndex_++;
            iterKey_ = CellKey(iterRow_) << 8 | slot->Col;
            return slot;
        }
        ++iterRow_;
        iterIndex_ = 0;
    }
    return nullptr;
}

int TCellStorage::NextRowWithCells(int row) const {
    if (!body_) return -1;
    // The walk starts at row + 1, so -1 starts at row 0.
    for (int at = row + 1; at <= 65535;) {
        const RowBlock* block = body_->Blocks[size_t(at >> 8)].get();
        if (!block) {
            at = (at | 0xFF) + 1;
            continue;
        }
        for (int i = at & 0xFF; i < 256; ++i)
            if ((*block)[size_t(i)].Count) return (at & ~0xFF) | i;
        at = (at | 0xFF) + 1;
    }
    return -1;
}

TCell* TCellStorage::Next() {
    TCellSlot* slot = NextSlot();
    // Each returned cell becomes an object.
    return slot ? MakeObject(*slot, iterKey_) : nullptr;
}

TCell* TCellStorage::NextObject() {
    // Value slots are skipped without being converted.
    while (TCellSlot* slot = NextSlot())
        if (slot->Kind == kCellObject) return slot->Object;
    return nullptr;
}

// ---- areas

void TCellStorage::KeysInArea(int col1, int row1, int col2, int row2, std::vector<CellKey>& keys) const {
    // The rectangle is clamped to the sheet before any rows are walked.
    col1 = std::max(col1, 0);
    row1 = std::max(row1, 0);
    col2 = std::min(col2, 255);
    row2 = std::min(row2, 65535);
    if (!body_) return;
    for (int row = row1; row <= row2; ++row) {
        if (!body_->Blocks[size_t(row >> 8)]) {
            // Together with the loop's ++row, this jumps to the first row of the next block.
            row |= 0xFF;  // the next block of 256 rows
            continue;
        }
        const Row& r = (*body_->Blocks[size_t(row >> 8)])[size_t(row & 0xFF)];
        for (uint16_t i = 0; i < r.Count; ++i) {
            const int col = r.Slots[i].Col;
            // Slots are sorted by column, so the rest of the row is right of the area.
            if (col > col2) break;
            if (col >= col1) keys.push_back(CellKey(row) << 8 | CellKey(col));
        }
    }
}

void TCellStorage::CalcDimensions() {
    int minCol = 255, maxCol = 0, minRow = 65535, maxRow = 0;
    bool any = false;
    if (body_) {
        for (int t = 0; t < 256; ++t) {
            const auto& block = body_->Blocks[size_t(t)];
            if (!block) continue;
            for (int i = 0; i < 256; ++i) {
                const Row& r = (*block)[size_t(i)];
                if (!r.Count) continue;
                any = true;
                const int row = 256 * t + i;
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
                // Sorted slots give each row's leftmost and rightmost columns from its first and
                // last slot.
                minCol = std::min(minCol, int(r.Slots[0].Col));
                maxCol = std::max(maxCol, int(r.Slots[r.Count - 1].Col));
            }
        }
    }
    // An empty sheet reports zero for every bound.
    if (!any) minCol = maxCol = minRow = maxRow = 0;
    FirstCol = minCol;
    LastCol = maxCol;
    FirstRow = minRow;
    LastRow = maxRow;
}

}  // namespace xls
