#pragma once
// The cells of one sheet. A row holds its cells as a sorted array of 16-byte slots, from
// the pool of the workbook's sheets (or one of the storage's own): a plain value (blank, number, text, boolean, error) lives in its
// slot with the id of its format; formulas, and cells the rest of the engine asks for as
// objects, are cell objects the slot owns. The storage counts the format uses of its
// values and releases the shared string of a text value it frees (see TStringCell).
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/model/cells.h"
#include "engine/model/slot_pool.h"

namespace xls {

constexpr CellKey kCellKeyLimit = 16777216;  // the key of row 65536, column 0
constexpr uint8_t kCellObject = 0xFF;        // slot kind of a cell held as an object

// A plain value: kind ckBlank, ckInteger, ckFloat, ckString, ckBoolean or ckError.
struct TCellValue {
    uint8_t Kind = ckBlank;
    union {
        double Float = 0;
        int32_t Integer;
        uint8_t Byte;  // a boolean, or an error's BIFF code
        TSSTEntry* Entry;
    };
    static TCellValue Of(uint8_t kind) {
        TCellValue v;
        v.Kind = kind;
        return v;
    }
};

struct TCellSlot {
    union {
        double Float;
        int32_t Integer;
        uint8_t Byte;
        TSSTEntry* Entry;
        TCell* Object;
    };
    uint16_t FormatId;  // values only: the id of the format in the sheet's table
    uint8_t Col;
    uint8_t Kind;  // the value's kind, or kCellObject
};
static_assert(sizeof(TCellSlot) == 16);

// A look at one cell, value or object, that makes nothing; valid until the storage
// changes.
class TCellView {
public:
    TCellView() = default;
    TCellView(const TCellSlot* slot, const TCellFormats* formats) : slot_(slot), formats_(formats) {}
    explicit operator bool() const { return slot_ != nullptr; }

    uint8_t Kind() const { return slot_->Kind == kCellObject ? slot_->Object->GetCellType() : slot_->Kind; }
    // The cell is a plain value of that kind (not a cell object).
    bool HoldsValue(uint8_t kind) const { return slot_->Kind == kind; }
    int Col() const { return slot_->Col; }
    // The cell object, or nil for a value.
    TCell* Object() const { return slot_->Kind == kCellObject ? slot_->Object : nullptr; }
    TCellFormat* Format() const {
        return slot_->Kind == kCellObject ? slot_->Object->Format() : formats_->ById(slot_->FormatId);
    }
    uint16_t FormatIndex() const { return uint16_t(Format()->Index); }
    // The value of a cell of that kind.
    double Float() const { return slot_->Kind == kCellObject ? static_cast<const TFloatCell*>(slot_->Object)->Value : slot_->Float; }
    int32_t Integer() const {
        return slot_->Kind == kCellObject ? static_cast<const TIntegerCell*>(slot_->Object)->Value : slot_->Integer;
    }
    TSSTEntry* Entry() const {
        return slot_->Kind == kCellObject ? static_cast<const TStringCell*>(slot_->Object)->Entry() : slot_->Entry;
    }
    uint8_t Boolean() const {
        return slot_->Kind == kCellObject ? static_cast<const TBooleanCell*>(slot_->Object)->Value : slot_->Byte;
    }
    // The error's index (0 for a code no index names) and its BIFF code.
    CellErrorIndex Error() const { return ErrorCodeToIndex(ErrorCode()); }
    uint8_t ErrorCode() const {
        return slot_->Kind == kCellObject ? static_cast<const TErrorCell*>(slot_->Object)->Code : slot_->Byte;
    }

private:
    const TCellSlot* slot_ = nullptr;
    const TCellFormats* formats_ = nullptr;
};

class TCellStorage {
public:
    // Values need the sheet's formats; with no string table nothing is released.
    explicit TCellStorage(TCellFormats* formats = nullptr, TSST2* sst = nullptr, TSlotPool* pool = nullptr);
    ~TCellStorage();
    TCellStorage(const TCellStorage&) = delete;
    TCellStorage& operator=(const TCellStorage&) = delete;
    // Formats, strings and the pool; the pool only before the first cell.
    void Bind(TCellFormats* formats, TSST2* sst, TSlotPool* pool) {
        formats_ = formats;
        sst_ = sst;
        if (!body_) pool_ = pool;
    }

    // The cell as an object (a value becomes one, and stays one); nil for an empty slot
    // and for a key at or above 16777216.
    TCell* Find(CellKey key);
    TCellView View(CellKey key) const { return View(int(key & 0xFF), int(key >> 8)); }
    // The same by column and row: a row outside 0 to 65535 holds nothing.
    TCellView View(int col, int row) const {
        const TCellSlot* slot = ReadSlot(col, row);
        return slot ? TCellView(slot, formats_) : TCellView();
    }
    bool Has(CellKey key) const { return bool(View(key)); }

    // Stores a value. SetValue keeps the format of a cell already there (the caller's use
    // of xf is given back); PutValue gives the value format xf, counting no use of it.
    void SetValue(CellKey key, const TCellValue& value, uint16_t xf);
    void PutValue(CellKey key, const TCellValue& value, uint16_t xf);
    // PutValue for a reader going along a row: a cell after the last one of the row placed
    // into last is filled at its end with one look at the row, its array grown where it
    // lies when full. False, with nothing done, for any other place (PutValue places that
    // cell).
    bool AppendValue(CellKey key, const TCellValue& value, uint16_t xf) {
        if (int(key >> 8) != lastRow_) return false;
        Row& r = *last_;
        const int col = int(key & 0xFF);
        if (!r.Count || r.Slots[r.Count - 1].Col >= col) return false;
        if (r.Count == TSlotPool::kCapacity[r.SizeClass]) {
            if (!Pool().GrowInPlace(r.Slots, r.SizeClass)) return false;
            ++r.SizeClass;
        }
        ++changes_;
        TCellSlot& slot = r.Slots[r.Count++];
        slot.Col = uint8_t(col);
        slot.Kind = value.Kind;
        slot.FormatId = formats_->ItemOrDefault(xf)->Id;
        std::memcpy(&slot.Float, &value.Float, sizeof slot.Float);
        return true;
    }
    // PutValue for the first cell of a row that holds none, which becomes the row placed
    // into last, so that the row's next cells go by AppendValue; false, with nothing done,
    // for a row that holds cells or a key at or above 16777216.
    bool StartRow(CellKey key, const TCellValue& value, uint16_t xf);
    // Stores the cell object; a cell in the slot is freed and the new cell takes its format.
    // A key at or above 16777216 is refused.
    void SetCell(CellKey key, std::unique_ptr<TCell> cell);
    // The same, but the new cell keeps its own format.
    void PutCell(CellKey key, std::unique_ptr<TCell> cell);
    void Delete(CellKey key);
    // Takes the cell out (as an object) without freeing it.
    std::unique_ptr<TCell> Extract(CellKey key);
    void Clear();
    // Frees the cells for good, with the workbook: values give nothing back to formats,
    // strings or the pool that go with it, so only the cell objects are visited.
    void Discard();
    // Moves every row from `row` down by delta rows (up for a negative delta); cells moved
    // past the last row are freed. The rows moved onto must be empty.
    void MoveRows(int row, int delta);

    // Cells in key order: NextView looks at each; Next makes an object of each; NextObject
    // returns only the cells held as objects (every formula is one). IterKey is the key
    // of the cell returned last.
    void BeginIterate();
    TCellView NextView() {
        TCellSlot* slot = NextSlot();
        return slot ? TCellView(slot, formats_) : TCellView();
    }
    TCell* Next();
    TCell* NextObject();
    CellKey IterKey() const { return iterKey_; }
    // Rows for a writer that takes a row's cells at once: the first row after row that holds
    // cells (from the first row for -1), or -1 past the last; and a row's slots in column
    // order (none for an empty row), valid until the storage changes, and a look at one.
    int NextRowWithCells(int row) const;
    TCellView ViewOf(const TCellSlot& slot) const { return TCellView(&slot, formats_); }
    std::span<const TCellSlot> RowCells(int row) const {
        const Row* r = RowOf(row);
        return r ? std::span<const TCellSlot>(r->Slots, r->Count) : std::span<const TCellSlot>();
    }

    // Counts every change of a cell (stored, deleted, moved), so that values computed from
    // the cells can tell when they are out of date.
    uint64_t Changes() const { return changes_; }

    void CalcDimensions();
    // The keys of the cells in the rectangle, row by row, each row from the left.
    void KeysInArea(int col1, int row1, int col2, int row2, std::vector<CellKey>& keys) const;
    int FirstCol = 0, LastCol = 0, FirstRow = 0, LastRow = 0;

private:
    uint64_t changes_ = 0;
    struct Row {
        TCellSlot* Slots = nullptr;
        uint16_t Count = 0;
        uint8_t SizeClass = 0;
    };
    using RowBlock = std::array<Row, 256>;

    Row* RowOf(int row, bool create);
    // The look-ups of every read of a cell are inline.
    const Row* RowOf(int row) const {
        if (!body_) return nullptr;
        const RowBlock* block = body_->Blocks[size_t(row >> 8)].get();
        return block ? &(*block)[size_t(row & 0xFF)] : nullptr;
    }
    TCellSlot* SlotIn(const Row& r, int col) const {
        // Most rows are dense: the column's own place is tried first.
        if (r.Count && col >= r.Slots->Col) {
            TCellSlot* guess = r.Slots + (col - r.Slots->Col);
            if (guess < r.Slots + r.Count && guess->Col == col) return guess;
        }
        return SearchRow(r, col);
    }
    TCellSlot* SearchRow(const Row& r, int col) const;
    // The slot of a cell for a read, or nil. A host reads a sheet row by row, each row
    // from the left: in the row read last, the slot right after the cell read last (the
    // read cursor) is tried first, with no walk from the sheet's rows down to the row;
    // every other cell is found the whole way (SeekSlot), which moves the cursor to it.
    // A row stays where it is while the body lives, and the place is checked against what
    // the row holds now, so no change of the cells leads the cursor astray.
    const TCellSlot* ReadSlot(int col, int row) const {
        if (row == cursorRow_) {
            const Row& r = *cursor_;
            const uint32_t next = cursorIndex_ + 1;
            if (next < r.Count && r.Slots[next].Col == col) {
                cursorIndex_ = next;
                return r.Slots + next;
            }
        }
        return SeekSlot(col, row);
    }
    const TCellSlot* SeekSlot(int col, int row) const;
    // The slot of the key, made empty (kind 0) when it was not there.
    TCellSlot* Place(CellKey key, bool& made);
    TCellSlot* PlaceInRow(CellKey key, bool& made);
    // Room for one slot more in the row's array.
    void Grow(Row& r);
    void Remove(Row& r, TCellSlot* slot);
    TCellFormat* FormatOf(const TCellSlot& slot) const;
    // Gives back what the slot holds: its object, or its format use and shared string.
    void ReleaseSlot(TCellSlot& slot);
    void Fill(TCellSlot& slot, const TCellValue& value, TCellFormat* format);
    TCell* MakeObject(TCellSlot& slot, CellKey key);
    void StoreObject(CellKey key, std::unique_ptr<TCell> cell, bool keepOldFormat);
    // The next cell of the iteration: the row looked at stays at hand while its cells go.
    TCellSlot* NextSlot() {
        if (iter_ && iterIndex_ < iter_->Count) {
            TCellSlot* slot = iter_->Slots + iterIndex_++;
            iterKey_ = CellKey(iterRow_) << 8 | slot->Col;
            return slot;
        }
        return NextRowSlot();
    }
    // The first cell of the next row that has one.
    TCellSlot* NextRowSlot();

    TCellFormats* formats_;
    TSST2* sst_;
    TSlotPool* pool_;
    // The blocks of 256 rows (and a pool of the storage's own when it was given none),
    // made with the first cell, so that an empty sheet costs a pointer.
    struct Body {
        std::array<std::unique_ptr<RowBlock>, 256> Blocks;
        std::unique_ptr<TSlotPool> OwnPool;
    };
    TSlotPool& Pool() { return *pool_; }
    void FreeArrays();
    std::unique_ptr<Body> body_;
    // The row of the cell placed last (rows stay where they are while the body lives).
    Row* last_ = nullptr;
    int lastRow_ = -1;
    size_t objects_ = 0;  // the cells held as objects
    int iterRow_ = 0;       // the row the iterator looks at
    Row* iter_ = nullptr;   // that row, once a cell of it was returned
    int iterIndex_ = 0;     // the slot it looks at next in that row
    CellKey iterKey_ = 0;
    // The read cursor (ReadSlot): the row read last (none while cursorRow_ is -1) and
    // the place in it of the cell read last.
    mutable const Row* cursor_ = nullptr;
    mutable int cursorRow_ = -1;
    mutable uint32_t cursorIndex_ = 0;
};

}  // namespace xls
