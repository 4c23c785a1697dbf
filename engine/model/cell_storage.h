#pragma once
// The cells of one sheet: a sparse four-level table indexed by the cell key (row high
// byte, row low byte, column high nibble, column low nibble). The storage owns its cells;
// a string cell it frees releases its shared string (see TStringCell).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/cells.h"

namespace xls {

constexpr CellKey kCellKeyLimit = 16777216;  // the key of row 65536, column 0

class TCellStorage {
public:
    TCellStorage();
    ~TCellStorage();
    TCellStorage(const TCellStorage&) = delete;
    TCellStorage& operator=(const TCellStorage&) = delete;

    // nil for an empty slot and for a key at or above 16777216.
    TCell* Find(CellKey key);
    // Stores the cell; a cell in the slot is freed and the new cell takes its format.
    // A key at or above 16777216 is refused.
    void SetCell(CellKey key, std::unique_ptr<TCell> cell);
    // The same, but the new cell keeps its own format.
    void PutCell(CellKey key, std::unique_ptr<TCell> cell);
    void Delete(CellKey key);
    // Takes the cell out without freeing it.
    std::unique_ptr<TCell> Extract(CellKey key);
    void Clear();

    void BeginIterate();
    TCell* Next();
    TCell* NextBlankInRow();

    void CalcDimensions();
    // The keys of the cells in the rectangle, row by row, each row from the left; empty
    // blocks are skipped whole.
    void KeysInArea(int col1, int row1, int col2, int row2, std::vector<CellKey>& keys) const;
    int FirstCol = 0, LastCol = 0, FirstRow = 0, LastRow = 0;

private:
    struct CellBlock { std::array<std::unique_ptr<TCell>, 16> cells; };
    struct ColumnGroup { std::array<std::unique_ptr<CellBlock>, 16> blocks; };
    struct RowBlock { std::array<std::unique_ptr<ColumnGroup>, 256> groups; };

    std::unique_ptr<TCell>* Slot(CellKey key, bool create);
    void Store(CellKey key, std::unique_ptr<TCell> cell, bool keepOldFormat);

    // The blocks of 256 rows; made with the first cell, so that an empty sheet costs a
    // pointer.
    using TopTable = std::array<std::unique_ptr<RowBlock>, 256>;
    const RowBlock* RowBlockOf(size_t index) const { return top_ ? (*top_)[index].get() : nullptr; }

    std::unique_ptr<TopTable> top_;
    TCell* lastHit_ = nullptr;
    uint32_t iter_ = 0;             // the key the iterator looks at next
    int lastRow_ = -1;              // row of the cell Next returned last
};

}  // namespace xls
