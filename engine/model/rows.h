#pragma once
// Row formatting of a sheet: row objects in row order, filled from ROW records, written
// back as ROW records and kept in step when rows are inserted, deleted, moved or copied.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/block_arena.h"
#include "engine/model/formatted_object.h"

namespace xls {

// ROW option bits.
constexpr uint16_t kRowHidden = 0x0020;
constexpr uint16_t kRowHasFormat = 0x0080;
constexpr uint16_t kRowAlwaysSet = 0x0100;

// final: the rows' pool gives each row room for this class alone.
class TXLSRow final : public TFormattedObjectNotify {
public:
    TXLSRow(TCellFormats* formats, const TFormatChangeEvent& onChange, uint16_t xf);

    int GetNotifyIndex() const override { return Row; }
    // Takes an XF equal to the source's (counting a use) and copies the row's fields.
    void AssignRow(const TXLSRow& source);
    bool IsHidden() const { return Options & kRowHidden; }
    // No format, the default height and not hidden.
    bool IsDefault() const;

    uint16_t Row = 0;
    uint16_t FirstCol = 0;
    uint16_t LastCol = 255;  // last column + 1 as the ROW record gives it
    uint16_t Height = 255;   // twips
    uint16_t Options = 0;
};

// Where a sheet's row objects live: cut in turn from blocks, a freed one's room going to
// the next row made, so that a file of a ROW record a row makes no heap allocation a row.
class TXLSRowPool {
public:
    void* Allocate();
    void Free(void* room);

private:
    TBlockArena blocks_{4096};
    void* free_ = nullptr;
};

class TXLSRows {
public:
    explicit TXLSRows(TCellFormats* formats) : formats_(formats) {}

    int Count() const { return static_cast<int>(items_.size()); }
    TXLSRow* GetItem(int index) const;
    // List index of the row object of that row, or -1.
    int FindIndex(int row) const;
    TXLSRow* FindRow(int row) const;
    // "Invalid rows" unless 0 <= first <= last <= 65535.
    static void CheckRows(int first, int last);
    void Clear() { items_.clear(); }

    void ClearRows(int first, int last);
    // Appends the row objects of first..last, in row order; they stay owned here.
    void CollectRows(std::vector<TXLSRow*>& list, int first, int last) const;
    // The source rows are taken before the destination is cleared, so overlapping
    // ranges copy every row. "Invalid rows" when the destination range passes 65535.
    void CopyRows(int first, int last, int destination);
    // The same from another sheet's rows (of the same workbook): the destination rows take
    // the source rows' settings, and lose their own where the source has no row object.
    void CopyRowsFrom(const TXLSRows& source, int first, int last, int destination);
    // The source rows are taken out first; rows that would land past 65535 are dropped.
    void MoveRows(int first, int last, int destination);
    void DeleteRows(int first, int last);
    // Rows pushed past lastRow (the last row of the sheet) are dropped, never wrapped to
    // the top; new rows end there.
    void InsertRows(int row, int count, int lastRow = 65535);
    // Copies of another sheet's rows, shifted by offset, after the rows in the
    // destination range were moved down by count.
    void InsertCopies(const std::vector<TXLSRow*>& list, int offset, int destination, int count);
    void Sort();

    // A ROW record read from a file (appended unsorted).
    void SetRecROW(const uint8_t* data, size_t size, uint16_t xf);
    // The 16 data bytes of the ROW record of the row object at a list index.
    std::vector<uint8_t> GetRecROW(int index) const;

    TFormattedObjectNotify::TFormatChangeEvent OnChange;

private:
    struct RowDeleter {
        TXLSRowPool* pool;
        void operator()(TXLSRow* row) const;
    };
    using RowPtr = std::unique_ptr<TXLSRow, RowDeleter>;
    RowPtr NewRow(uint16_t xf);
    RowPtr CopyOf(const TXLSRow& source, int row);
    void Append(RowPtr row) { items_.push_back(std::move(row)); }

    // Made with the first row, and gone after every row (declared before them).
    std::unique_ptr<TXLSRowPool> pool_;
    std::vector<RowPtr> items_;
    TCellFormats* formats_;
};

}  // namespace xls
