#include "engine/formula/linked_book.h"

#include <algorithm>

#include "engine/biff/cell_ref.h"
#include "engine/formula/external_names.h"

namespace xls {

namespace {

// Places are 16-bit wherever a value holds one.
constexpr int kMaxPlaces = 0x10000;

using TCells = std::vector<std::pair<uint32_t, TFormulaValue>>;

// The first cell at or after the key, in a list sorted by key.
TCells::const_iterator FirstFrom(const TCells& cells, uint32_t key) {
    return std::lower_bound(cells.begin(), cells.end(), key, [](const auto& c, uint32_t k) { return c.first < k; });
}

// Visits the cells of the list inside the area (empty ones too) until visit returns false.
template <class F>
void CellsInArea(const TCells& cells, int col1, int row1, int col2, int row2, F&& visit) {
    const uint32_t end = PackCellKey(col2, row2);
    for (auto it = FirstFrom(cells, PackCellKey(col1, row1)); it != cells.end() && it->first <= end; ++it) {
        const int col = int(it->first & 0xFF);
        if (col >= col1 && col <= col2 && !visit(col, int(it->first >> 8), it->second)) return;
    }
}

}  // namespace

TLinkedBook::TLinkedBook(TCalcBook& book, const TExternalNames& links, std::function<void()> onMissing)
    : book_(book), links_(links), onMissing_(std::move(onMissing)), own_(book.SheetCount()) {}

int TLinkedBook::Place(int supBook, int sheet) {
    if (supBook < 0 || supBook >= links_.SupBooks.Count()) return -1;
    const TSupBook& book = links_.SupBooks[supBook];
    if (book.Marker != 0 || sheet < 0 || sheet >= book.SheetCount()) return -1;
    auto found = firstPlaces_.find(supBook);
    if (found == firstPlaces_.end()) {
        const int first = own_ + int(sheets_.size());
        if (first + book.SheetCount() > kMaxPlaces) return -1;
        for (int i = 0; i < book.SheetCount(); ++i) {
            sheets_.emplace_back();
            sheets_.back().SupBook = supBook;
            sheets_.back().Sheet = i;
        }
        found = firstPlaces_.emplace(supBook, first).first;
    }
    // A sheet added to the book since has no cells cached.
    const int place = found->second + sheet;
    return place - own_ < int(sheets_.size()) && sheets_[size_t(place - own_)].SupBook == supBook ? place : -1;
}

TLinkedBook::TCachedSheet& TLinkedBook::Cache(int place) const {
    TCachedSheet& cache = sheets_[size_t(place - own_)];
    if (cache.Read) return cache;
    cache.Read = true;
    const TSupBookSheet& sheet = *links_.SupBooks[cache.SupBook].Sheets[size_t(cache.Sheet)];
    for (int i = 0; i < sheet.CRNs.Count(); ++i) {
        const TCRN& crn = sheet.CRNs[i];
        crn.Values([&](int col, const TFormulaValue& value) {
            cache.Cells.emplace_back(PackCellKey(col, crn.Row), value);
            return true;
        });
    }
    // The first record that holds a cell gives its value.
    std::stable_sort(cache.Cells.begin(), cache.Cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    cache.Cells.erase(std::unique(cache.Cells.begin(), cache.Cells.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      cache.Cells.end());
    return cache;
}

bool TLinkedBook::Cached(int place, int col1, int row1, int col2, int row2) const {
    if (place < own_) return true;
    if (place - own_ >= int(sheets_.size())) return false;
    if (col1 > col2) std::swap(col1, col2);
    if (row1 > row2) std::swap(row1, row2);
    TCachedSheet& cache = Cache(place);
    auto [slot, fresh] = cache.Covered.try_emplace({col1, row1, col2, row2}, false);
    if (!fresh) return slot->second;
    const uint64_t wanted = uint64_t(col2 - col1 + 1) * uint64_t(row2 - row1 + 1);
    if (wanted > cache.Cells.size()) return false;
    uint64_t held = 0;
    CellsInArea(cache.Cells, col1, row1, col2, row2, [&](int, int, const TFormulaValue&) {
        ++held;
        return true;
    });
    return slot->second = held == wanted;
}

int TLinkedBook::SheetCount() const { return own_ + int(sheets_.size()); }

bool TLinkedBook::GetCell(int sheet, int col, int row, TCalcCell& cell) const {
    if (sheet < own_) return book_.GetCell(sheet, col, row, cell);
    if (sheet - own_ >= int(sheets_.size())) return false;
    const TCachedSheet& cache = Cache(sheet);
    const uint32_t key = PackCellKey(col, row);
    const auto it = FirstFrom(cache.Cells, key);
    if (it == cache.Cells.end() || it->first != key) {
        onMissing_();
        return false;
    }
    if (it->second.Kind == fvkEmpty) return false;
    cell.Value = it->second;
    return true;
}

void TLinkedBook::VisitArea(int sheet, int col1, int row1, int col2, int row2,
                            const std::function<bool(int col, int row)>& visit) const {
    if (sheet < own_) return book_.VisitArea(sheet, col1, row1, col2, row2, visit);
    if (sheet - own_ >= int(sheets_.size())) return;
    if (!Cached(sheet, col1, row1, col2, row2)) onMissing_();
    CellsInArea(Cache(sheet).Cells, col1, row1, col2, row2,
                [&](int col, int row, const TFormulaValue& value) { return value.Kind == fvkEmpty || visit(col, row); });
}

bool TLinkedBook::RowHidden(int sheet, int row) const { return sheet < own_ && book_.RowHidden(sheet, row); }

}  // namespace xls
