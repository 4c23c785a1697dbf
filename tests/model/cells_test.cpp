// Formatted objects and cells: the format-sharing rules, the cell classes and the storage.
#include <gtest/gtest.h>

#include "engine/model/cell_storage.h"
#include "engine/model/cells.h"
#include "engine/biff/cell_ref.h"
#include "engine/model/sst.h"
#include "platform/exception.h"

#include <map>
#include <random>

namespace xls {
namespace {

struct Book {
    TXFonts fonts;
    TCellFormats formats{&fonts};
    TSST2 sst{&fonts};
    TCellStorage cells{&formats, &sst};

    // A cell as a sheet creates it: it counts its use of the format.
    template <typename T, typename... A>
    TCell* Put(int col, int row, A... args) {
        auto cell = std::make_unique<T>(PackCellKey(col, row), args..., uint16_t(15), &formats);
        cell->Format()->AddRef();
        TCell* p = cell.get();
        cells.PutCell(PackCellKey(col, row), std::move(cell));
        return p;
    }
    TCell* Number(int col, int row, double v = 1) { return Put<TFloatCell>(col, row, v); }
    TCell* At(int col, int row) { return cells.Find(PackCellKey(col, row)); }
    TCell* Text(int col, int row, const std::u16string& s) {
        auto cell = std::make_unique<TStringCell>(PackCellKey(col, row), sst.AddString(s),
                                                  uint16_t(15), &formats, &sst);
        TCell* p = cell.get();
        cells.SetCell(PackCellKey(col, row), std::move(cell));
        return p;
    }
    void Copy(int fromCol, int fromRow, int toCol, int toRow) {
        auto clone = At(fromCol, fromRow)->Clone();
        CellKey key = PackCellKey(toCol, toRow);
        clone->CellKey = key;
        cells.PutCell(key, std::move(clone));
    }
};

TEST(FormattedObject, SharingCopyChangeReleaseReuse) {
    Book b;
    TCell* a1 = b.Number(0, 0);
    TCell* a2 = b.Number(0, 1);
    a1->SetFontColor(xcRed);
    a2->SetFontColor(xcRed);
    // Reuse: one new font, one new format, both used twice over.
    ASSERT_EQ(b.formats.Count(), 22);
    ASSERT_EQ(b.fonts.Count(), 6);
    EXPECT_EQ(a1->Format(), a2->Format());
    EXPECT_EQ(a1->Format()->UsageCount, 2);
    EXPECT_EQ(b.fonts[5]->UsageCount, 1);  // one format names it
    EXPECT_EQ(a1->GetFont()->Color, xcRed);
    // Change: a further attribute gives a third format; nothing is changed in place.
    a2->SetFillPatternForeColor(TExcelColor(10));
    EXPECT_EQ(b.formats.Count(), 23);
    EXPECT_EQ(a1->Format()->UsageCount, 1);
    EXPECT_EQ(a2->GetFillPattern(), 1);
    EXPECT_EQ(a2->GetFillPatternBackColor(), 9);
    EXPECT_EQ(a2->GetFont()->Color, xcRed);
    EXPECT_EQ(b.fonts[5]->UsageCount, 2);
    // Release: A1 back to the default frees its format; A2's format moves down.
    a1->SetFontColor(xcBlack);
    EXPECT_EQ(a1->GetFormatIndex(), 15);
    EXPECT_EQ(b.formats.Count(), 22);
    EXPECT_EQ(a2->GetFormatIndex(), 21);
    EXPECT_EQ(a2->GetFont()->Color, xcRed);
    // Unchanged values add nothing.
    a2->SetFontColor(xcRed);
    a2->SetFillPatternForeColor(TExcelColor(10));
    EXPECT_EQ(b.formats.Count(), 22);
    // The last user gone, the font and the format go too.
    b.cells.Delete(a2->CellKey);
    EXPECT_EQ(b.formats.Count(), 21);
    EXPECT_EQ(b.fonts.Count(), 5);
}

TEST(FormattedObject, FontLivesWhileACopiedCellUsesIt) {
    Book b;
    TCell* a1 = b.Number(0, 0);
    a1->SetFontColor(xcRed);
    b.Copy(0, 0, 1, 0);
    TCell* b1 = b.At(1, 0);
    a1->SetFontColor(xcBlack);
    ASSERT_EQ(b.fonts.Count(), 6);
    EXPECT_EQ(b1->GetFont()->Color, xcRed);
    EXPECT_EQ(b1->GetFont()->Index, b1->Format()->GetFontIndex());
    // Fonts deleted before a format's font shift its index with them.
    TCell* c1 = b.Number(2, 0);
    c1->SetFontSize(14);
    TCell* d1 = b.Number(3, 0);
    d1->SetFontSize(20);
    ASSERT_EQ(b.fonts.Count(), 8);
    c1->SetFontSize(10);
    EXPECT_EQ(b.fonts.Count(), 7);
    EXPECT_EQ(d1->GetFont()->GetSize(), 20);
    EXPECT_EQ(b1->GetFont()->Color, xcRed);
    b.cells.Clear();
    EXPECT_EQ(b.fonts.Count(), 5);
    EXPECT_EQ(b.formats.Count(), 21);
}

TEST(FormattedObject, FormatIndexAndCreation) {
    Book b;
    TCell* a1 = b.Number(0, 0);
    a1->SetBorderTopStyle(cbsThin);
    int idx = a1->GetFormatIndex();
    int uses = a1->Format()->UsageCount;
    a1->SetFormatIndex(uint16_t(idx));
    EXPECT_EQ(a1->Format()->UsageCount, uses);
    TFloatCell far(0, 1.0, 999, &b.formats);
    EXPECT_EQ(far.GetFormatIndex(), 15);
    far.Format()->AddRef();
    EXPECT_FALSE(far.HasFormat());
    EXPECT_TRUE(a1->HasFormat());
    TCellFormat* bg = b.formats[15];
    (void)bg;
    TCell* a3 = b.Number(0, 2);
    a3->SetFillPatternBackColor(xcAutomatic);  // 65 reads as 64: nothing changes
    EXPECT_EQ(a3->GetFormatIndex(), 15);
    EXPECT_THROW(a3->SetFontName(std::u16string(256, u'n')), Exception);
    EXPECT_THROW(a3->SetFontSize(5000), Exception);
    EXPECT_EQ(a3->GetFormatIndex(), 15);
    EXPECT_EQ(b.fonts.Count(), 5);
}

struct Column : TFormattedObjectNotify {
    using TFormattedObjectNotify::TFormattedObjectNotify;
    int32_t GetNotifyIndex() const override { return 7; }
    void Changed() override { ++changed; }
    int changed = 0;
};

TEST(FormattedObject, NotifyReportsNewFormats) {
    Book b;
    Column col(&b.formats, 15);
    std::vector<std::pair<int, int>> events;
    col.OnChange = [&](TCellFormat* f, int32_t i) { events.emplace_back(f->Index, i); };
    col.SetBorderBottomColor(TExcelColor(10));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(21, 7));
    col.SetBorderBottomColor(TExcelColor(10));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(col.changed, 2);
    col.ReleaseFormat();
}

TEST(Cells, CloneKeepsValuesAndCopiesBlocks) {
    Book b;
    const uint8_t tokens[] = {0x1E, 0x05, 0x00, 0xAA};
    auto f = std::make_unique<TNumberFormulaCell>(PackCellKey(1, 1), tokens, 4, 3, uint16_t(15),
                                                  &b.formats);
    f->Result = 42;
    f->Calculated = 1;
    auto c = f->Clone();
    auto* nc = dynamic_cast<TNumberFormulaCell*>(c.get());
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->GetCellType(), ckNumberFormula);
    EXPECT_EQ(nc->Tokens(), f->Tokens());
    EXPECT_EQ(nc->FormulaLength(), 3);
    EXPECT_EQ(nc->Result, 0);
    EXPECT_EQ(nc->Calculated, 0);
    TNumberFormulaCell shortTokens(0, tokens, 2, 9, 15, &b.formats);
    EXPECT_EQ(shortTokens.FormulaLength(), 2);

    std::vector<uint8_t> block(14 + 3, 0);
    block[12] = 3;
    block[14] = 0x1E;
    auto member = std::make_unique<TArrayFormulaCell>(PackCellKey(0, 0), tokens, 4, 4,
                                                      block.data(), int32_t(block.size()), 0,
                                                      uint16_t(15), &b.formats);
    auto other = member->Clone();
    auto* array = dynamic_cast<TArrayFormulaCell*>(other.get());
    ASSERT_NE(array, nullptr);
    EXPECT_NE(array->ArrayFormulaData(), member->ArrayFormulaData());
    member.reset();  // the other member keeps its own block
    EXPECT_EQ(array->ArrayFormulaSize(), 3);
    EXPECT_EQ(array->ArrayFormulaData()[0], 0x1E);
    block[12] = 200;  // a length past the block is cut to the block
    TArrayFormulaCell bad(0, tokens, 4, 4, block.data(), int32_t(block.size()), 1, 15, &b.formats);
    EXPECT_EQ(bad.ArrayFormulaSize(), 3);
    TArrayFormulaCell tiny(0, tokens, 4, 4, block.data(), 5, 1, 15, &b.formats);
    EXPECT_EQ(tiny.ArrayFormulaSize(), 0);
}

TEST(Cells, StringCellsReleaseTheirText) {
    Book b;
    b.Text(0, 0, u"gone");
    b.Text(1, 0, u"kept");
    b.Copy(1, 0, 2, 0);
    EXPECT_EQ(b.sst.UniqueCount(), 2);
    b.Number(0, 0);  // overwritten
    EXPECT_EQ(b.sst.UniqueCount(), 1);
    b.cells.Delete(PackCellKey(1, 0));
    EXPECT_EQ(b.sst.UniqueCount(), 1);  // the copy still uses it
    b.Text(3, 3, u"sheet");
    b.cells.Clear();  // a deleted sheet's cells
    EXPECT_EQ(b.sst.UniqueCount(), 0);
    EXPECT_EQ(b.sst.TotalCount(), 0);
    auto taken = std::make_unique<TStringCell>(0, b.sst.AddString(u"x"), 15, &b.formats, &b.sst);
    b.cells.PutCell(0, std::move(taken));
    auto out = b.cells.Extract(0);
    EXPECT_EQ(b.sst.UniqueCount(), 1);
    out.reset();
    EXPECT_EQ(b.sst.UniqueCount(), 0);
}

TEST(CellStorage, FindSetDeleteAndFormats) {
    Book b;
    EXPECT_EQ(b.cells.Find(0), nullptr);
    EXPECT_EQ(b.cells.Find(kCellKeyLimit), nullptr);
    EXPECT_EQ(b.cells.Find(0xFFFFFFFF), nullptr);
    TCell* s = b.Text(2, 2, u"x");
    s->SetFontColor(xcRed);
    int xf = s->GetFormatIndex();
    auto n = std::make_unique<TFloatCell>(PackCellKey(2, 2), 5.0, uint16_t(15), &b.formats);
    b.cells.SetCell(PackCellKey(2, 2), std::move(n));
    EXPECT_EQ(b.At(2, 2)->GetFormatIndex(), xf);
    auto p = std::make_unique<TFloatCell>(PackCellKey(2, 2), 6.0, uint16_t(15), &b.formats);
    b.cells.PutCell(PackCellKey(2, 2), std::move(p));
    EXPECT_EQ(b.At(2, 2)->GetFormatIndex(), 15);
    EXPECT_EQ(b.formats.Count(), 21);
    EXPECT_NE(b.At(2, 2), nullptr);
    b.cells.Delete(PackCellKey(2, 2));
    EXPECT_EQ(b.At(2, 2), nullptr);
    EXPECT_THROW(b.cells.PutCell(kCellKeyLimit,
                                 std::make_unique<TBlankCell>(0, uint16_t(15), &b.formats)),
                 Exception);
    b.cells.Delete(kCellKeyLimit + 5);
    EXPECT_EQ(b.cells.Extract(kCellKeyLimit), nullptr);
}

TEST(CellStorage, IterationBlanksAndDimensions) {
    Book b;
    const std::pair<int, int> positions[] = {{255, 65535}, {3, 7}, {0, 0}, {17, 7}, {16, 7},
                                             {254, 300}, {1, 0}};
    for (auto [c, r] : positions) b.Number(c, r);
    std::vector<CellKey> keys;
    b.cells.BeginIterate();
    while (TCell* c = b.cells.Next()) keys.push_back(c->CellKey);
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    b.cells.CalcDimensions();
    EXPECT_EQ((std::vector<int>{b.cells.FirstCol, b.cells.LastCol, b.cells.FirstRow,
                                b.cells.LastRow}),
              (std::vector<int>{0, 255, 0, 65535}));

    b.cells.Clear();
    b.cells.BeginIterate();
    EXPECT_EQ(b.cells.Next(), nullptr);
    b.cells.CalcDimensions();
    EXPECT_EQ(b.cells.LastRow, 0);
    b.Number(3, 7);
    b.cells.CalcDimensions();
    EXPECT_EQ((std::vector<int>{b.cells.FirstCol, b.cells.LastCol, b.cells.FirstRow,
                                b.cells.LastRow}),
              (std::vector<int>{3, 3, 7, 7}));
    b.cells.Delete(PackCellKey(3, 7));
    b.cells.CalcDimensions();
    EXPECT_EQ(b.cells.LastCol + b.cells.FirstCol + b.cells.LastRow + b.cells.FirstRow, 0);

    for (int c : {252, 253, 254, 255}) b.Put<TBlankCell>(c, 9);
    b.Put<TBlankCell>(0, 10);
    b.Put<TBlankCell>(5, 11);
    b.Number(6, 11);
    b.cells.BeginIterate();
    for (CellKey key : {PackCellKey(252, 9), PackCellKey(253, 9), PackCellKey(254, 9), PackCellKey(255, 9),
                        PackCellKey(0, 10), PackCellKey(5, 11), PackCellKey(6, 11)})
        EXPECT_EQ(b.cells.Next()->CellKey, key);
    EXPECT_EQ(b.cells.Next(), nullptr);
}

// Values live in their slots: a caller's counted use of a format passes to the value, a
// value written over another keeps the old format, and what a freed value held (its
// format use, its text) is given back.
TEST(CellStorage, ValuesCountFormatsAndTexts) {
    Book b;
    TCell* styled = b.Number(9, 9);
    styled->SetFontColor(xcRed);
    TCellFormat* red = styled->Format();
    ASSERT_EQ(red->UsageCount, 1);
    const uint16_t redIndex = uint16_t(red->Index);

    TCellValue number = TCellValue::Of(ckFloat);
    number.Float = 2.5;
    b.formats.Use(red);
    b.cells.SetValue(PackCellKey(0, 0), number, redIndex);
    EXPECT_EQ(red->UsageCount, 2);
    TCellView v = b.cells.View(PackCellKey(0, 0));
    ASSERT_TRUE(v);
    EXPECT_EQ(v.Kind(), ckFloat);
    EXPECT_EQ(v.Float(), 2.5);
    EXPECT_EQ(v.Format(), red);

    // A new value in the same cell keeps its format; the caller's use of 15 goes.
    TCellValue text = TCellValue::Of(ckString);
    text.Entry = b.sst.AddString(u"kept");
    b.cells.SetValue(PackCellKey(0, 0), text, 15);
    EXPECT_EQ(red->UsageCount, 2);
    EXPECT_EQ(TSST2::GetText(b.cells.View(PackCellKey(0, 0)).Entry()), u"kept");
    EXPECT_EQ(text.Entry->RefCount, 1);

    // Asked for as an object, the value becomes one and stays the same object.
    TCell* object = b.cells.Find(PackCellKey(0, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetCellType(), ckString);
    EXPECT_EQ(object->Format(), red);
    EXPECT_EQ(object->CellKey, PackCellKey(0, 0));
    EXPECT_EQ(b.cells.Find(PackCellKey(0, 0)), object);
    EXPECT_EQ(red->UsageCount, 2);
    EXPECT_EQ(b.cells.View(PackCellKey(0, 0)).Object(), object);

    // A value written over the object frees it (and its text) and keeps the format.
    b.cells.SetValue(PackCellKey(0, 0), number, 15);
    EXPECT_EQ(b.cells.View(PackCellKey(0, 0)).Object(), nullptr);
    EXPECT_EQ(red->UsageCount, 2);
    EXPECT_EQ(b.sst.UniqueCount(), 0);

    // PutValue names its own format without counting; a format past the table is 15.
    b.cells.PutValue(PackCellKey(1, 0), number, 4000);
    EXPECT_EQ(b.cells.View(PackCellKey(1, 0)).FormatIndex(), 15);
    b.cells.Delete(PackCellKey(0, 0));
    EXPECT_EQ(red->UsageCount, 1);
    // Deleting a format renumbers the table; values still name theirs.
    b.formats.Use(red);
    b.cells.PutValue(PackCellKey(2, 0), number, redIndex);
    b.cells.Delete(PackCellKey(9, 9));
    EXPECT_EQ(b.cells.View(PackCellKey(2, 0)).Format(), red);
    text.Entry = b.sst.AddString(u"gone with the storage");
    b.cells.PutValue(PackCellKey(3, 0), text, 15);
    b.cells.Clear();
    EXPECT_EQ(b.sst.UniqueCount(), 0);
}

// Rows filled in any order, emptied, refilled and moved give the cells a plain map of
// keys would hold.
TEST(CellStorage, RowsMatchAMapThroughFillsDeletesAndMoves) {
    Book b;
    std::map<CellKey, double> model;
    std::mt19937 random(7);
    auto put = [&](int col, int row) {
        const double value = double(random() % 1000);
        TCellValue v = TCellValue::Of(ckFloat);
        v.Float = value;
        b.cells.PutValue(PackCellKey(col, row), v, 15);
        model[PackCellKey(col, row)] = value;
    };
    auto check = [&] {
        std::map<CellKey, double> seen;
        b.cells.BeginIterate();
        while (TCellView v = b.cells.NextView()) seen[b.cells.IterKey()] = v.Kind() == ckFloat ? v.Float() : -1;
        ASSERT_EQ(seen, model);
        for (const auto& [key, value] : model) ASSERT_EQ(b.cells.View(key).Float(), value);
    };
    for (int row : {0, 1, 2, 255, 256, 40000, 65535}) {
        std::vector<int> cols(256);
        for (int c = 0; c < 256; ++c) cols[size_t(c)] = c;
        std::shuffle(cols.begin(), cols.end(), random);
        const size_t n = row == 1 ? 256 : 1 + random() % 40;
        for (size_t i = 0; i < n; ++i) put(cols[i], row);
    }
    check();
    // A whole row deleted and filled again reuses its arrays.
    for (int c = 0; c < 256; ++c) {
        b.cells.Delete(PackCellKey(c, 1));
        model.erase(PackCellKey(c, 1));
    }
    for (int c = 255; c >= 0; c -= 3) put(c, 1);
    check();
    // Objects among the values follow a move; rows pushed past the end are freed.
    TCell* object = b.Number(7, 2, 7);
    model[PackCellKey(7, 2)] = 7;
    auto moved = [&](int from, int delta) {
        std::map<CellKey, double> next;
        for (const auto& [key, value] : model) {
            const int row = int(key >> 8);
            const int to = row >= from ? row + delta : row;
            if (to >= 0 && to <= 65535) next[PackCellKey(int(key & 0xFF), to)] = value;
        }
        model = next;
    };
    b.cells.MoveRows(2, 3);
    moved(2, 3);
    check();
    EXPECT_EQ(object->CellKey, PackCellKey(7, 5));
    // Rows 3 and 4 are empty now: moving up by two closes the gap.
    b.cells.MoveRows(5, -2);
    moved(5, -2);
    check();
    EXPECT_EQ(object->CellKey, PackCellKey(7, 3));
    b.cells.CalcDimensions();
    EXPECT_EQ(b.cells.LastRow, 40001);  // row 65535 went past the end on the first move
    put(3, 65300);
    b.Text(4, 65300, u"pushed off");
    b.cells.MoveRows(65000, 600);
    moved(65000, 600);
    check();
    EXPECT_EQ(b.sst.UniqueCount(), 0);
}

// Two storages on one pool filled in turns, each row from the left: an array can not
// always grow where it lies, a cell comes back to the row placed into last out of order or
// onto a cell it holds, and a row moved away leaves the row placed into last empty.
TEST(CellStorage, RowsFilledInTurnsKeepTheirCells) {
    Book b;
    TSlotPool pool;
    TCellStorage one(&b.formats, &b.sst, &pool), two(&b.formats, &b.sst, &pool);
    std::map<CellKey, double> models[2];
    auto put = [&](int which, int col, int row, double value) {
        TCellValue v = TCellValue::Of(ckFloat);
        v.Float = value;
        (which ? two : one).PutValue(PackCellKey(col, row), v, 15);
        models[which][PackCellKey(col, row)] = value;
    };
    auto check = [&](int which) {
        TCellStorage& cells = which ? two : one;
        std::map<CellKey, double> seen;
        cells.BeginIterate();
        while (TCellView v = cells.NextView()) seen[cells.IterKey()] = v.Float();
        EXPECT_EQ(seen, models[which]);
    };
    double n = 0;
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 30; ++col) {
            put(0, col, row, ++n);
            put(1, col + row % 3, row, ++n);
        }
        put(0, 29, row, ++n);      // onto the last cell
        put(1, 0, row, ++n);       // before the first
        put(0, 255, row, ++n);     // the last column
    }
    check(0);
    check(1);
    one.MoveRows(39, 100);
    std::map<CellKey, double> moved;
    for (const auto& [key, value] : models[0])
        moved[int(key >> 8) == 39 ? PackCellKey(int(key & 0xFF), 139) : key] = value;
    models[0] = moved;
    put(0, 40, 39, ++n);           // the row placed into last was moved away
    put(0, 41, 39, ++n);
    check(0);
    one.Discard();
    two.Discard();
}

// AppendValue takes a cell after the last one of the row placed into last, StartRow the
// first cell of a row that holds none (an emptied row too), which becomes the row placed
// into last; any other place, or a key past the sheet, is refused by both with nothing
// changed, the row placed into last kept.
TEST(CellStorage, AppendValueAndStartRowTakeARowsEndOrAnEmptyRow) {
    Book b;
    std::map<CellKey, double> model;
    double n = 0;
    // 'A' appended, 'S' started, '-' refused by both.
    auto place = [&](int col, int row) {
        TCellValue v = TCellValue::Of(ckFloat);
        v.Float = ++n;
        const CellKey key = PackCellKey(col, row);
        const uint64_t changes = b.cells.Changes();
        const char how = b.cells.AppendValue(key, v, 15) ? 'A' : b.cells.StartRow(key, v, 15) ? 'S' : '-';
        if (how != '-') model[key] = v.Float;
        EXPECT_EQ(b.cells.Changes(), changes + (how != '-' ? 1 : 0));
        return how;
    };
    const struct {
        int col, row;
        char how;
    } steps[] = {
        {3, 5, 'S'},   {4, 5, 'A'},     {4, 5, '-'},     {2, 5, '-'},    // a row's end only
        {0, 7, 'S'},   {9, 5, '-'},     {1, 7, 'A'},                      // row 5 is no longer the last
        {200, 300, 'S'}, {0, 65535, 'S'}, {0, 65536, '-'}, {1, 65535, 'A'},
    };
    for (const auto& step : steps) EXPECT_EQ(place(step.col, step.row), step.how) << step.col << ":" << step.row;
    b.cells.Delete(PackCellKey(3, 5));
    b.cells.Delete(PackCellKey(4, 5));
    model.erase(PackCellKey(3, 5));
    model.erase(PackCellKey(4, 5));
    EXPECT_EQ(place(8, 5), 'S');  // the emptied row starts again
    EXPECT_EQ(place(9, 5), 'A');
    std::map<CellKey, double> seen;
    b.cells.BeginIterate();
    while (TCellView v = b.cells.NextView()) {
        seen[b.cells.IterKey()] = v.Float();
        EXPECT_EQ(v.FormatIndex(), 15);
    }
    EXPECT_EQ(seen, model);
}

// A host reads a sheet along its rows: what it reads matches a map of the cells when
// cells are stored, deleted, made objects, moved or cleared between two reads of a row, and
// for cells that are absent, past a row's end or in rows with no cells.
TEST(CellStorage, ReadsAlongRowsFollowEveryChange) {
    Book b;
    std::map<CellKey, double> model;
    std::mt19937 random(11);
    const int rows[] = {0, 1, 2, 255, 256, 300};
    // A row of the list, or the row of a cell there is.
    auto randomRow = [&] {
        if (model.empty() || random() % 2) return rows[random() % 6];
        auto it = model.begin();
        std::advance(it, random() % model.size());
        return int(it->first >> 8);
    };
    auto put = [&](int col, int row) {
        TCellValue v = TCellValue::Of(ckFloat);
        v.Float = double(random() % 1000);
        b.cells.PutValue(PackCellKey(col, row), v, 15);
        model[PackCellKey(col, row)] = v.Float;
    };
    // Reads cells of a row from a column on, some of them skipped.
    auto readAlong = [&](int row, int col, int count) {
        for (; count > 0 && col < 256; --count, col += 1 + int(random() % 4 == 0)) {
            const CellKey key = PackCellKey(col, row);
            const TCellView v = b.cells.View(key);
            const auto it = model.find(key);
            ASSERT_EQ(bool(v), it != model.end()) << "row " << row << " column " << col;
            if (v) {
                ASSERT_EQ(v.Float(), it->second) << "row " << row << " column " << col;
            }
        }
    };
    for (int row : rows)
        for (int col = 0; col < 40; ++col)
            if (random() % 5) put(col, row);
    for (int step = 0; step < 4000; ++step) {
        const int row = randomRow(), col = int(random() % 45);
        switch (random() % 8) {
            case 0: put(col, row); break;
            case 1:
                b.cells.Delete(PackCellKey(col, row));
                model.erase(PackCellKey(col, row));
                break;
            case 2: b.cells.Find(PackCellKey(col, row)); break;  // a value made an object
            case 3: {
                // Rows from `row` on move a row down, or up onto an empty row.
                const int delta = random() % 2 ? 1 : -1;
                const auto inRow = [&](int r) {
                    const auto it = model.lower_bound(PackCellKey(0, r));
                    return it != model.end() && int(it->first >> 8) == r;
                };
                if (delta < 0 && (row == 0 || inRow(row - 1))) break;
                std::map<CellKey, double> moved;
                for (const auto& [key, value] : model) {
                    const int r = int(key >> 8) >= row ? int(key >> 8) + delta : int(key >> 8);
                    if (r <= 65535) moved[PackCellKey(int(key & 0xFF), r)] = value;
                }
                model = moved;
                b.cells.MoveRows(row, delta);
                break;
            }
            case 4:
                if (random() % 50 == 0) {
                    b.cells.Clear();
                    model.clear();
                }
                break;
            default: readAlong(row, col, 1 + int(random() % 12)); break;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    readAlong(1, 0, 256);
    readAlong(65535, 250, 10);  // a row with no cells
    EXPECT_FALSE(b.cells.View(kCellKeyLimit));
}

// Sheets share one pool: a storage cleared or moved gives its arrays back to the pool and
// never touches the arrays of another, also once the pool hands out large blocks.
TEST(CellStorage, StoragesShareOnePool) {
    Book b;
    TSlotPool pool;
    TCellStorage first(&b.formats, &b.sst, &pool), second(&b.formats, &b.sst, &pool);
    auto fill = [](TCellStorage& cells, int rows, double base) {
        TCellValue v = TCellValue::Of(ckFloat);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < 24; ++col) {
                v.Float = base + row * 24 + col;
                cells.PutValue(PackCellKey(col, row), v, 15);
            }
    };
    auto same = [](TCellStorage& cells, int rows, double base) {
        int n = 0;
        cells.BeginIterate();
        while (TCellView v = cells.NextView()) {
            const CellKey key = cells.IterKey();
            if (v.Float() != base + int(key >> 8) * 24 + int(key & 0xFF)) return false;
            ++n;
        }
        return n == rows * 24;
    };
    fill(first, 6000, 0);        // about 2.3 MB of slots: past the small chunks
    fill(second, 3000, 1e6);
    EXPECT_TRUE(same(first, 6000, 0));
    first.Clear();
    fill(first, 4000, 5e6);      // refilled from the arrays the clear gave back
    second.MoveRows(0, 10);
    second.MoveRows(10, -10);
    EXPECT_TRUE(same(second, 3000, 1e6));
    EXPECT_TRUE(same(first, 4000, 5e6));
    first.Discard();
    second.Discard();
}

}  // namespace
}  // namespace xls
