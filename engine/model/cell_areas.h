#pragma once
// Rectangles of cells and the collections of them that merged cells, data validations
// and conditional formats keep, with the edits that deleting, moving and copying cells
// make of them; and the sheet's merged cells with their MERGEDCELLS records.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff/record_storage.h"
#include "engine/biff/xls_types.h"
#include "platform/exception.h"

namespace xls {

constexpr int kAreaLastCol = 255;
constexpr int kAreaLastRow = 65535;

// The 8-byte rectangle of records: Row1, Row2, Col1, Col2.
struct CellAreaRec {
    uint16_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

class TRecordReader;
// A record's area list: a count, then the areas; the count is bounded by the bytes left.
std::vector<CellAreaRec> ReadAreaList(TRecordReader& r);
void PutAreaRec(std::vector<uint8_t>& out, const CellAreaRec& a);

// A rectangle given by the caller (Col1, Row1)-(Col2, Row2), inclusive; signed so that a
// shifted one can lie outside the sheet before it is clipped.
struct TRect {
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

class TCellArea {
public:
    uint16_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;

    void SetArea(int col1, int row1, int col2, int row2);
    CellAreaRec GetRec() const { return {Row1, Row2, Col1, Col2}; }
    void SetRec(const CellAreaRec& rec);
    TRect Rect() const { return {Col1, Row1, Col2, Row2}; }
    // The cell lies inside, the border cells not counting.
    bool ContainsInner(int col, int row) const { return Col1 < col && col < Col2 && Row1 < row && row < Row2; }
    void Normalize();
};

// The common part of two rectangles, if any.
bool IntersectAreas(const TRect& a, const TRect& b, TRect& out);
// Clips a shifted rectangle to the sheet; false when nothing of it lies on the sheet.
bool ClipArea(TRect& r);
// The rows first..last of something bound to rows, when rows are inserted at row
// (delta > 0) or the rows row .. row - delta - 1 are deleted (delta < 0): rows below move,
// a span that meets deleted rows shrinks, one past the last row is cut at it, one that
// reaches the last row keeps reaching it, and a whole column stays whole. False when
// nothing of it is left. lastRow is the grid's last row (16383 in the tokens of BIFF2-5).
bool MoveRowSpan(int& first, int& last, int row, int delta, int lastRow = kAreaLastRow);

class TBaseCellAreas {
public:
    explicit TBaseCellAreas(void* owner = nullptr) : owner_(owner) {}
    virtual ~TBaseCellAreas() = default;

    void* Owner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    TCellArea& GetItem(int index);
    const TCellArea& GetItem(int index) const;
    TCellArea& Add();
    TCellArea& AddArea(int col1, int row1, int col2, int row2);
    TCellArea& AddRec(const CellAreaRec& rec);
    void Remove(int index);
    void Clear() { items_.clear(); }
    void Assign(const TBaseCellAreas& source) { items_ = source.items_; }

    bool Intersects(const TRect& rect) const;
    // Smallest Row1/Col1 and largest Row2/Col2; an empty collection gives 65535, 65535, 0, 0.
    CellAreaRec GetBounds() const;
    void Normalize();

    virtual void Copy(const TRect& rect, int colDelta, int rowDelta) { (void)rect, (void)colDelta, (void)rowDelta; }
    virtual void Delete(const TRect& rect) = 0;
    virtual void Clip(const TRect& rect) = 0;
    virtual void Offset(int colDelta, int rowDelta) = 0;
    virtual void Move(const TRect& rect, int colDelta, int rowDelta) = 0;

    // The 0 to 4 parts of the area outside the rectangle: above, below, left, right.
    static std::vector<TRect> SplitArea(const TRect& area, const TRect& rect);

protected:
    void* owner_;
    std::vector<TCellArea> items_;
};

// Areas that may be cut into pieces (validations, conditional formats).
class TCellAreas : public TBaseCellAreas {
public:
    using TBaseCellAreas::TBaseCellAreas;
    void Copy(const TRect& rect, int colDelta, int rowDelta) override;
    void Delete(const TRect& rect) override;
    void Clip(const TRect& rect) override;
    void Offset(int colDelta, int rowDelta) override;
    // The parts inside the rectangle move by the deltas; all of them are collected
    // first, so that none is moved twice.
    void Move(const TRect& rect, int colDelta, int rowDelta) override;
    // Grows an area that the rectangle extends; false when none does.
    bool TryMerge(int col1, int row1, int col2, int row2);

private:
    // Puts a copied or moved part at its new place (clipped to the sheet).
    void Place(TRect part, int colDelta, int rowDelta);
};

// Areas that may only move or vanish whole (merged cells).
class TSolidCellAreas : public TBaseCellAreas {
public:
    using TBaseCellAreas::TBaseCellAreas;
    // An area that deleting the rectangle would cut in two (Delete refuses it).
    bool DeleteSplits(const TRect& rect) const;
    // An area the rectangle covers goes; one it cuts shrinks, and goes too when one cell
    // of it is left.
    void Delete(const TRect& rect) override;
    void Clip(const TRect&) override {}
    void Offset(int, int) override {}
    // Corners of areas inside the rectangle move; an area pushed partly off the sheet is
    // cut at its edge, one pushed wholly off it (or cut down to one cell) goes.
    void Move(const TRect& rect, int colDelta, int rowDelta) override;
};

class TMergedCells : public TSolidCellAreas {
public:
    using TSolidCellAreas::TSolidCellAreas;
    // Every merged area that meets the rectangle.
    void CollectIntersecting(std::vector<TCellArea>& list, const TRect& rect) const;
    // Each listed area, whole, shifted by (destination - rect's top left corner), clipped
    // to the sheet.
    void PlaceCopies(const std::vector<TCellArea>& list, const TRect& rect, int destCol, int destRow);
    // The rectangle grown until it cuts no merged area: what a selection of it covers.
    TRect Covering(TRect rect) const;
    void Copy(const TRect& rect, int colDelta, int rowDelta) override;

    // Reads the entries of a MERGEDCELLS record, as many as the record holds.
    void ReadMergedCells(const uint8_t* data, size_t size);
    // The MERGEDCELLS records (BIFF8 only), at most 1027 areas each.
    std::vector<TRecordBlock> Records(TExcelVersion version) const;
};

// An item bound to cell areas that follows the edits of its sheet.
class TCollectionItemMoveCopy {
public:
    virtual ~TCollectionItemMoveCopy() = default;
    virtual bool Intersects(const TRect& rect) const = 0;
    virtual void Copy(const TRect& rect, int colDelta, int rowDelta) = 0;
    virtual void Delete(const TRect& rect) = 0;
    virtual void Clip(const TRect& rect) = 0;
    virtual void Offset(int colDelta, int rowDelta) = 0;
    virtual void Move(const TRect& rect, int colDelta, int rowDelta) = 0;
};

// A collection of such items (T derives from TCollectionItemMoveCopy and can be copied
// with its Assign).
template <class T>
class TCollectionMoveCopy {
public:
    int Count() const { return int(items_.size()); }
    T& GetItem(int index);
    const T& GetItem(int index) const;
    void Remove(int index);
    void Clear() { items_.clear(); }

    void CollectIntersecting(std::vector<const T*>& list, const TRect& rect) const {
        for (const auto& item : items_)
            if (item->Intersects(rect)) list.push_back(item.get());
    }
    void CopyAll(const TRect& rect, int destCol, int destRow) {
        for (auto& item : items_) item->Copy(rect, destCol - rect.Col1, destRow - rect.Row1);
    }
    void DeleteAll(const TRect& rect) {
        for (auto& item : items_) item->Delete(rect);
    }
    // Copies of items of another sheet, cut to the rectangle and moved to the destination.
    void InsertCopies(const std::vector<const T*>& list, const TRect& rect, int destCol, int destRow) {
        for (const T* source : list) {
            T& item = Append();
            item.Assign(*source);
            item.Clip(rect);
            item.Offset(destCol - rect.Col1, destRow - rect.Row1);
        }
    }

protected:
    virtual std::unique_ptr<T> NewItem() = 0;
    T& Append() {
        items_.push_back(NewItem());
        return *items_.back();
    }
    std::vector<std::unique_ptr<T>> items_;
};

template <class T>
T& TCollectionMoveCopy<T>::GetItem(int index) {
    CheckListIndex(index, Count());
    return *items_[size_t(index)];
}

template <class T>
const T& TCollectionMoveCopy<T>::GetItem(int index) const {
    CheckListIndex(index, Count());
    return *items_[size_t(index)];
}

template <class T>
void TCollectionMoveCopy<T>::Remove(int index) {
    CheckListIndex(index, Count());
    items_.erase(items_.begin() + index);
}

}  // namespace xls
