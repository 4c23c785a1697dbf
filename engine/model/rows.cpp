#include "engine/model/rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/model/cell_formats.h"
#include "engine/biff/record_bytes.h"
#include "platform/exception.h"

namespace xls {

namespace {
constexpr int kLastRow = 65535;
}

TXLSRow::TXLSRow(TCellFormats* formats, const TFormatChangeEvent& onChange, uint16_t xf)
    : TFormattedObjectNotify(formats, xf, onChange) {
    Options = GetFormatIndex() != kDefaultCellFormat ? kRowHasFormat : 0;
}

void TXLSRow::AssignRow(const TXLSRow& source) {
    AssignFormat(*source.Format());
    Row = source.Row;
    FirstCol = source.FirstCol;
    LastCol = source.LastCol;
    Height = source.Height;
    Options = source.Options;
}

bool TXLSRow::IsDefault() const { return !HasFormat() && Height == 255 && !IsHidden(); }

TXLSRow* TXLSRows::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[static_cast<size_t>(index)].get();
}

int TXLSRows::FindIndex(int row) const {
    if (row < 0 || row > kLastRow || items_.empty()) return -1;
    auto it = std::lower_bound(items_.begin(), items_.end(), row,
                               [](const RowPtr& r, int value) { return r->Row < value; });
    if (it == items_.end() || (*it)->Row != row) return -1;
    return static_cast<int>(it - items_.begin());
}

TXLSRow* TXLSRows::FindRow(int row) const {
    int i = FindIndex(row);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

void TXLSRows::CheckRows(int first, int last) {
    if (first < 0 || first > kLastRow || last < 0 || last > kLastRow || first > last)
        throw Exception("Invalid rows");
}

void TXLSRows::ClearRows(int first, int last) {
    CheckRows(first, last);
    std::erase_if(items_, [&](const RowPtr& r) { return r->Row >= first && r->Row <= last; });
}

void TXLSRows::CollectRows(std::vector<TXLSRow*>& list, int first, int last) const {
    CheckRows(first, last);
    for (const auto& r : items_)
        if (r->Row >= first && r->Row <= last) list.push_back(r.get());
}

void* TXLSRowPool::Allocate() {
    if (!free_) return blocks_.Cut((sizeof(TXLSRow) + 7) & ~size_t(7));
    void* room = free_;
    std::memcpy(&free_, room, sizeof free_);
    return room;
}

void TXLSRowPool::Free(void* room) {
    std::memcpy(room, &free_, sizeof free_);
    free_ = room;
}

void TXLSRows::RowDeleter::operator()(TXLSRow* row) const {
    row->~TXLSRow();
    pool->Free(row);
}

TXLSRows::RowPtr TXLSRows::NewRow(uint16_t xf) {
    if (!pool_) pool_ = std::make_unique<TXLSRowPool>();
    void* room = pool_->Allocate();
    try {
        return RowPtr(new (room) TXLSRow(formats_, OnChange, xf), RowDeleter{pool_.get()});
    } catch (...) {
        pool_->Free(room);
        throw;
    }
}

TXLSRows::RowPtr TXLSRows::CopyOf(const TXLSRow& source, int row) {
    auto copy = NewRow(kDefaultCellFormat);
    copy->AssignRow(source);
    copy->Row = static_cast<uint16_t>(row);
    return copy;
}

void TXLSRows::CopyRows(int first, int last, int destination) { CopyRowsFrom(*this, first, last, destination); }

void TXLSRows::CopyRowsFrom(const TXLSRows& source, int first, int last, int destination) {
    CheckRows(first, last);
    CheckRows(destination, destination + (last - first));
    std::vector<RowPtr> copies;
    for (const auto& r : source.items_)
        if (r->Row >= first && r->Row <= last) copies.push_back(CopyOf(*r, r->Row - first + destination));
    ClearRows(destination, destination + (last - first));
    for (auto& c : copies) Append(std::move(c));
    Sort();
}

void TXLSRows::MoveRows(int first, int last, int destination) {
    CheckRows(first, last);
    if (destination < 0) throw Exception("Invalid rows");
    std::vector<RowPtr> moved;
    for (auto& r : items_)
        if (r->Row >= first && r->Row <= last) moved.push_back(std::move(r));
    std::erase(items_, nullptr);
    if (destination <= kLastRow) ClearRows(destination, std::min(kLastRow, destination + (last - first)));
    for (auto& m : moved) {
        int row = m->Row - first + destination;
        if (row > kLastRow) continue;  // dropped with its object
        m->Row = static_cast<uint16_t>(row);
        Append(std::move(m));
    }
    Sort();
}

void TXLSRows::DeleteRows(int first, int last) {
    ClearRows(first, last);
    int count = last - first + 1;
    for (auto& r : items_)
        if (r->Row > last) r->Row = static_cast<uint16_t>(r->Row - count);
}

void TXLSRows::InsertRows(int row, int count, int lastRow) {
    if (row < 0 || row > kLastRow) throw Exception("Invalid row");
    if (count < 0) throw Exception("Invalid rows");
    if (count == 0) return;
    lastRow = std::min(lastRow, kLastRow);
    const TXLSRow* above = row > 0 ? FindRow(row - 1) : nullptr;
    // Rows pushed past the last row go, with their objects.
    std::erase_if(items_, [&](const RowPtr& r) { return r->Row >= row && r->Row + count > lastRow; });
    for (auto& r : items_)
        if (r->Row >= row) r->Row = static_cast<uint16_t>(r->Row + count);
    for (int i = 0; i < count && row + i <= lastRow; ++i) {
        auto inserted = NewRow(kDefaultCellFormat);
        if (above && !above->IsDefault()) inserted->AssignRow(*above);
        inserted->Row = static_cast<uint16_t>(row + i);
        Append(std::move(inserted));
    }
    Sort();
}

void TXLSRows::InsertCopies(const std::vector<TXLSRow*>& list, int offset, int destination, int count) {
    if (count <= 0) return;
    CheckRows(destination, destination);
    MoveRows(destination, std::min(kLastRow, destination + count - 1), destination + count);
    for (const TXLSRow* source : list) {
        int n = source->Row + offset;
        if (n < 0 || n > kLastRow) continue;
        auto copy = CopyOf(*source, n);
        std::erase_if(items_, [&](const RowPtr& r) { return r->Row == n; });
        Append(std::move(copy));
    }
    Sort();
}

void TXLSRows::Sort() {
    // A file's rows come in order as a rule: nothing to move then.
    auto inOrder = [](const RowPtr& a, const RowPtr& b) { return a->Row < b->Row; };
    if (std::is_sorted(items_.begin(), items_.end(), inOrder)) return;
    std::stable_sort(items_.begin(), items_.end(), inOrder);
}

void TXLSRows::SetRecROW(const uint8_t* data, size_t size, uint16_t xf) {
    const uint8_t* p = TRecordReader(data, size).At(0, 14);  // the fields up to the options
    const uint16_t options = GetU16(p + 12);
    auto item = NewRow(options & kRowHasFormat ? xf : kDefaultCellFormat);
    item->Row = GetU16(p);
    item->FirstCol = GetU16(p + 2);
    item->LastCol = GetU16(p + 4);
    item->Height = GetU16(p + 6);
    item->Options = options;
    Append(std::move(item));
}

std::vector<uint8_t> TXLSRows::GetRecROW(int index) const {
    const TXLSRow* r = GetItem(index);
    uint16_t xf = r->GetFormatIndex();
    uint16_t options = r->Options;
    // A row read with its flag on XF 15 keeps it: the flag keeps the column formats out of
    // the row's empty cells.
    if (xf != kDefaultCellFormat) options |= kRowHasFormat;
    options |= kRowAlwaysSet;
    std::vector<uint8_t> out;
    PutU16(out, r->Row);
    PutU16(out, r->FirstCol);
    PutU16(out, r->LastCol);
    PutU16(out, r->Height);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, options);
    PutU16(out, xf);
    return out;
}

}  // namespace xls
