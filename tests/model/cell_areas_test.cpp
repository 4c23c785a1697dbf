// Cell areas under the edits of their sheet: deleting, clipping, offsetting, copying and
// moving rectangles of cells, for areas that may be cut (validations, conditional formats)
// and for merged cells, which only move or vanish whole; and the MERGEDCELLS records.
#include <gtest/gtest.h>

#include <string>

#include "common/test_common.h"
#include "engine/model/cell_areas.h"

namespace xls {
namespace {

using testcommon::MessageOf;

// "(c1,r1)-(c2,r2) ..." of every area in collection order.
std::string Show(const TBaseCellAreas& areas) {
    std::string s;
    for (int i = 0; i < areas.Count(); ++i) {
        const TCellArea& a = areas.GetItem(i);
        if (!s.empty()) s += " ";
        s += "(" + std::to_string(a.Col1) + "," + std::to_string(a.Row1) + ")-(" + std::to_string(a.Col2) + "," +
             std::to_string(a.Row2) + ")";
    }
    return s;
}

// Builds a collection of the given type through AddArea; each TRect is written as {Col1, Row1,
// Col2, Row2}.
template <class Areas>
Areas Of(std::initializer_list<TRect> rects) {
    Areas areas;
    for (const TRect& r : rects) areas.AddArea(r.Col1, r.Row1, r.Col2, r.Row2);
    return areas;
}

TEST(CellAreas, DeleteSplitsAreasIntoTheirPartsOutside) {
    TCellAreas a = Of<TCellAreas>({{1, 1, 1, 9}});
    // Deleting rows 2..3 across all columns cuts column 1's rows 1..9 into row 1 and rows 4..9.
    a.Delete({0, 2, 255, 3});
    EXPECT_EQ(Show(a), "(1,1)-(1,1) (1,4)-(1,9)");

    TCellAreas b = Of<TCellAreas>({{0, 0, 5, 5}, {9, 9, 9, 9}});
    // The 2x2 hole leaves four pieces, the full-width rows above and below and then the columns
    // left and right within the hole's rows, all placed after the untouched area.
    b.Delete({2, 2, 3, 3});
    EXPECT_EQ(Show(b), "(9,9)-(9,9) (0,0)-(5,1) (0,4)-(5,5) (0,2)-(1,3) (4,2)-(5,3)");
}

TEST(CellAreas, ClipOffsetAndBounds) {
    TCellAreas a = Of<TCellAreas>({{0, 0, 4, 4}, {6, 0, 7, 1}});
    // Clip keeps the part inside the rectangle and drops areas wholly outside it.
    a.Clip({0, 0, 2, 2});
    EXPECT_EQ(Show(a), "(0,0)-(2,2)");

    TCellAreas b = Of<TCellAreas>({{0, 0, 1, 1}});
    // An area moved wholly off the sheet is dropped; one moved partly past row 65535 is cut at it.
    b.Offset(0, -5);
    EXPECT_EQ(b.Count(), 0);
    TCellAreas c = Of<TCellAreas>({{0, 0, 1, 1}});
    c.Offset(0, 65535);
    EXPECT_EQ(Show(c), "(0,65535)-(1,65535)");

    // An empty collection gives inverted bounds, first corner at 65535 and second at 0.
    const CellAreaRec empty = TCellAreas().GetBounds();
    EXPECT_EQ(empty.Row1, 65535);
    EXPECT_EQ(empty.Col1, 65535);
    EXPECT_EQ(empty.Row2, 0);
    EXPECT_EQ(empty.Col2, 0);
    const CellAreaRec bounds = Of<TCellAreas>({{3, 4, 5, 6}, {1, 8, 2, 9}}).GetBounds();
    EXPECT_EQ(bounds.Col1, 1);
    EXPECT_EQ(bounds.Row1, 4);
    EXPECT_EQ(bounds.Col2, 5);
    EXPECT_EQ(bounds.Row2, 9);
}

TEST(CellAreas, CopyExtendsAnAreaItAdjoins) {
    TCellAreas a = Of<TCellAreas>({{0, 0, 0, 4}});
    // Rows 0..4 copied five rows down land on rows 5..9 and join the source into one area.
    a.Copy({0, 0, 0, 4}, 0, 5);
    EXPECT_EQ(Show(a), "(0,0)-(0,9)");
    // A copy over part of another area takes that part from it.
    TCellAreas b = Of<TCellAreas>({{0, 0, 0, 0}, {3, 0, 3, 9}});
    // The copied cell lands at (3,4), already inside column 3's rows 0..9, so both areas read as
    // before.
    b.Copy({0, 0, 0, 0}, 3, 4);
    EXPECT_EQ(Show(b), "(0,0)-(0,0) (3,0)-(3,9)");
}

// Inserting rows moves everything from the insertion row down; an area there is moved
// once, whole, and an area above stays.
TEST(CellAreas, MoveForInsertedRowsMovesEachAreaOnce) {
    // Each case moves all rows from row on down by count: an area straddling row splits, and what
    // passes row 65535 is cut or dropped, e.g. rows 65520..65535 plus 10 keep only 65530..65535.
    struct Case {
        TRect area;
        int row, count;
        std::string expected;
    } cases[] = {
        {{1, 10, 2, 20}, 5, 3, "(1,13)-(2,23)"},
        {{1, 10, 2, 20}, 15, 3, "(1,10)-(2,14) (1,18)-(2,23)"},
        {{1, 1, 2, 4}, 5, 3, "(1,1)-(2,4)"},
        {{0, 65530, 0, 65535}, 100, 10, ""},
        {{0, 65520, 0, 65535}, 100, 10, "(0,65530)-(0,65535)"},
        {{0, 10, 0, 10}, 0, 65535, ""},
    };
    for (const Case& c : cases) {
        TCellAreas a = Of<TCellAreas>({c.area});
        a.Move({0, c.row, 255, 65535}, 0, c.count);
        EXPECT_EQ(Show(a), c.expected) << c.row << " " << c.count;
    }
    // Several areas below the insertion: all move, none is skipped.
    TCellAreas many = Of<TCellAreas>({{0, 5, 0, 5}, {1, 6, 1, 6}, {2, 7, 2, 7}, {3, 0, 3, 0}});
    many.Move({0, 1, 255, 65535}, 0, 2);
    // The area above the insertion stays first; the moved ones follow in their former order.
    EXPECT_EQ(Show(many), "(3,0)-(3,0) (0,7)-(0,7) (1,8)-(1,8) (2,9)-(2,9)");
}

TEST(CellAreas, MoveForDeletedRowsDropsWhatIsCovered) {
    // Rows 5..7 deleted: everything from row 8 moves up by 3 over them.
    TCellAreas a = Of<TCellAreas>({{0, 6, 0, 6}, {1, 2, 1, 20}});
    // Delete leaves rows 2..4 and 8..20 and drops row 6; Move then shifts 8..20 up to 5..17, where
    // it rejoins 2..4.
    a.Delete({0, 5, 255, 7});
    a.Move({0, 8, 255, 65535}, 0, -3);
    EXPECT_EQ(Show(a), "(1,2)-(1,17)");
}

TEST(CellAreas, ZeroDeltaChangesNothing) {
    TCellAreas a = Of<TCellAreas>({{0, 0, 3, 3}, {5, 5, 6, 6}});
    a.Move({0, 0, 255, 65535}, 0, 0);
    a.Copy({0, 0, 255, 65535}, 0, 0);
    EXPECT_EQ(Show(a), "(0,0)-(3,3) (5,5)-(6,6)");
    TMergedCells m = Of<TMergedCells>({{0, 0, 3, 3}});
    // A zero shift raises nothing, even with the rectangle's corners inside a merged area.
    m.Move({1, 1, 2, 2}, 0, 0);
    EXPECT_EQ(Show(m), "(0,0)-(3,3)");
}

TEST(MergedCells, DeleteRemovesOrShrinksWholeAreasOnly) {
    TMergedCells a = Of<TMergedCells>({{1, 2, 2, 8}});
    // Rows 5..6 lie inside the merged rows 2..8, so deleting them would split it.
    EXPECT_EQ(MessageOf([&] { a.Delete({0, 5, 255, 6}); }), "Can not change part of a merged cell");
    TMergedCells b = Of<TMergedCells>({{1, 5, 2, 8}, {1, 5, 2, 6}});
    // The area at rows 5..6 lies wholly within the deletion and goes, while rows 5..8 shrink to
    // 7..8.
    b.Delete({0, 5, 255, 6});
    EXPECT_EQ(Show(b), "(1,7)-(2,8)");
}

TEST(MergedCells, MoveShiftsCornersInsideTheRectangle) {
    TMergedCells a = Of<TMergedCells>({{0, 12, 1, 13}, {0, 3, 1, 4}, {1, 9, 2, 11}});
    // Corners from row 10 on move down by 2: (0,12)-(1,13) moves whole, and (1,9)-(2,11) moves
    // only its lower corner and stretches.
    a.Move({0, 10, 255, 65535}, 0, 2);
    EXPECT_EQ(Show(a), "(0,14)-(1,15) (0,3)-(1,4) (1,9)-(2,13)");
    // A one column wide area never has a corner strictly inside it.
    TMergedCells b = Of<TMergedCells>({{3, 0, 3, 20}});
    b.Move({0, 10, 255, 65535}, 0, 1);
    EXPECT_EQ(Show(b), "(3,0)-(3,21)");
    // A corner of the rectangle strictly inside an area: nothing changes.
    TMergedCells c = Of<TMergedCells>({{0, 0, 4, 4}, {8, 8, 8, 8}});
    EXPECT_EQ(MessageOf([&] { c.Move({2, 2, 10, 10}, 0, 1); }), "Can not change part of a merged cell");
    EXPECT_EQ(Show(c), "(0,0)-(4,4) (8,8)-(8,8)");
}

TEST(MergedCells, MovePastTheSheetEdgeClipsOrDrops) {
    TMergedCells a = Of<TMergedCells>({{0, 65530, 1, 65534}, {0, 65000, 0, 65001}, {250, 0, 254, 0}});
    // The area pushed wholly past row 65535 is dropped, the one at row 65000 moves, and the one
    // above row 100 stays.
    a.Move({0, 100, 255, 65535}, 0, 10);
    EXPECT_EQ(Show(a), "(0,65010)-(0,65011) (250,0)-(254,0)");
    TMergedCells cut = Of<TMergedCells>({{0, 65530, 1, 65534}});
    // Only the lower corner lies in the moved rows, so the area stretches and is cut at row 65535.
    cut.Move({0, 65532, 255, 65535}, 0, 10);
    EXPECT_EQ(Show(cut), "(0,65530)-(1,65535)");
    TMergedCells b = Of<TMergedCells>({{250, 0, 254, 0}});
    // Columns 250..254 shifted by 3 become 253..257 and are cut to 253..255.
    b.Move({200, 0, 255, 65535}, 3, 0);
    EXPECT_EQ(Show(b), "(253,0)-(255,0)");
}

TEST(MergedCells, CopyTakesWholeAreasAndClipsThem) {
    TMergedCells a = Of<TMergedCells>({{1, 1, 3, 3}});
    // Copying one cell takes the whole merged area that holds it.
    a.Copy({2, 2, 2, 2}, 10, 0);
    EXPECT_EQ(Show(a), "(1,1)-(3,3) (11,1)-(13,3)");
    TMergedCells b = Of<TMergedCells>({{250, 0, 252, 1}});
    b.Copy({250, 0, 250, 0}, 4, 0);
    // The copy would span columns 254..256 and is cut to 254..255.
    EXPECT_EQ(Show(b), "(250,0)-(252,1) (254,0)-(255,1)");
    std::vector<TCellArea> list;
    b.CollectIntersecting(list, {251, 1, 251, 1});
    TMergedCells other;
    // PlaceCopies puts the rectangle's corner (251,1) at column 0, row 5, a shift of -251 columns
    // and +4 rows, so (250,0)-(252,1) becomes (-1,4)-(1,5), cut to (0,4)-(1,5).
    other.PlaceCopies(list, {251, 1, 251, 1}, 0, 5);
    EXPECT_EQ(Show(other), "(0,4)-(1,5)");
}

TEST(MergedCells, RecordsHoldAtMost1027AreasEach) {
    TMergedCells m;
    for (int i = 0; i < 2000; ++i) m.AddArea(0, i * 2, 1, i * 2 + 1);
    // Each record is a 2-byte count and then 8 bytes per area, so 2000 areas make records of 1027
    // and 973.
    const std::vector<TRecordBlock> records = m.Records(xvExcel97);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Id, 0x00E5);
    EXPECT_EQ(records[0].GetWord(0), 1027);
    EXPECT_EQ(records[0].Data.size(), 2u + 1027 * 8);
    EXPECT_EQ(records[1].GetWord(0), 973);
    EXPECT_EQ(records[1].GetWord(2), 2054);  // Row1 of area 1027
    // No records are written for xvExcel50, nor for an empty collection.
    EXPECT_TRUE(m.Records(xvExcel50).empty());
    EXPECT_TRUE(TMergedCells().Records(xvExcel97).empty());

    TMergedCells back;
    // Reading the records back gives the same areas in the same order.
    for (const TRecordBlock& r : records) back.ReadMergedCells(r.Data.data(), r.Data.size());
    EXPECT_EQ(Show(back), Show(m));
}

TEST(MergedCells, ReadTakesNoMoreAreasThanTheRecordHolds) {
    // Count 5, two entries present and half a third.
    const uint8_t data[] = {5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 9, 0, 9, 0, 0, 0, 0, 0, 7, 0, 7};
    TMergedCells m;
    // Each entry holds Row1, Row2, Col1, Col2 as words, so 1, 2, 3, 4 gives (3,1)-(4,2); 2 + 2*8 =
    // 18 of the 21 bytes hold two whole entries, and the 3 bytes left are ignored.
    m.ReadMergedCells(data, sizeof data);
    EXPECT_EQ(Show(m), "(3,1)-(4,2) (0,9)-(0,9)");
    TMergedCells none;
    // A single byte cannot even hold the count.
    EXPECT_EQ(MessageOf([&] { none.ReadMergedCells(data, 1); }), "Record data is too short");
}

}  // namespace
}  // namespace xls
