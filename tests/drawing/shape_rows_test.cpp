// Notes, text boxes, pictures and controls of workbooks Gnumeric and LibreOffice wrote
// follow the host's row and cell operations: xlrd finds the notes on their cells and
// Gnumeric the objects at their cells after our save; ids stay unique; and shapes made by
// each factory open in those readers with the anchors set.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/drawing/drw_anchor.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/sheet.h"
#include "engine/model/sheet_drawing.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

std::string Fixture(const std::string& name) { return std::string(ORV2_ROOT) + "/tests/fixtures/shape_rows/" + name; }

void Open(TTabrix2& book, const std::string& path) {
    ASSERT_EQ(testcommon::ReadBookFile(book, path), "") << path;
}

// The host calls, as the exports make them of their 1-based numbers.
void CopyRow(TTabrix2& b, int sheet, int row, int count) {
    for (int i = 1; i <= count; ++i) b.CopyRows(sheet, row, row, sheet, row + i, true);
}
void CopyCell(TTabrix2& b, int sheet, int col, int row, int dest, int destCol, int destRow) {
    b.CopyCells(sheet, col, row, col, row, dest, destCol, destRow, TTabrix2::ccHostCopy);
}

// Shape ids are unique in the workbook and object ids in each sheet.
void ExpectUniqueIds(TTabrix2& book, const std::string& what) {
    std::set<uint32_t> shapeIds;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
        TEscherDrawing& d = book.Sheets().GetItem(s)->Drawing().Escher();
        if (d.ShapeCount() > 0) {
            EXPECT_TRUE(shapeIds.insert(d.Root().ShapeId).second) << what;
        }
        std::set<int> objIds;
        for (int i = 0; i < d.ShapeCount(); ++i) {
            const TShape* shape = d.Root().GetShape(i);
            EXPECT_TRUE(shapeIds.insert(shape->ShapeId).second) << what << " shape id " << shape->ShapeId;
            const int obj = shape->ObjectId() >= 0 ? shape->ObjectId() : shape->Client ? shape->Client->ObjId : -1;
            EXPECT_TRUE(objIds.insert(obj).second) << what << " object id " << obj;
        }
    }
}

// How often each shape id (patriarchs too) occurs in the workbook.
std::map<uint32_t, int> ShapeIdCounts(TTabrix2& book) {
    std::map<uint32_t, int> counts;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
        TEscherDrawing& d = book.Sheets().GetItem(s)->Drawing().Escher();
        if (d.ShapeCount() > 0) ++counts[d.Root().ShapeId];
        for (int i = 0; i < d.ShapeCount(); ++i) ++counts[d.Root().GetShape(i)->ShapeId];
    }
    return counts;
}

struct TCase {
    const char* Name;
    std::function<void(TTabrix2&)> Run;
    std::vector<std::string> Oracle;  // the same operations for the oracle
};

void CheckRowOperations(const char* fixture) {
    const std::vector<TCase> cases = {
        {"insert and delete",
         [](TTabrix2& b) {
             b.InsertRows(0, 3, 2);
             b.DeleteRows(0, 3, 3);
         },
         {"insert Sheet1 3 2", "delete Sheet1 3"}},
        {"copy rows",
         [](TTabrix2& b) {
             CopyRow(b, 0, 2, 1);
             CopyRow(b, 0, 1, 1);
             CopyRow(b, 0, 19, 2);
         },
         {"copy Sheet1 0 2 255 2 Sheet1 0 3", "copy Sheet1 0 1 255 1 Sheet1 0 2", "copy Sheet1 0 19 255 19 Sheet1 0 20",
          "copy Sheet1 0 19 255 19 Sheet1 0 21"}},
        {"copy cells",
         [](TTabrix2& b) {
             CopyCell(b, 0, 3, 7, 1, 3, 20);   // the picture to the other sheet
             CopyCell(b, 0, 2, 11, 0, 5, 30);  // a note
             CopyCell(b, 0, 4, 8, 0, 4, 40);   // a list box, its links with it
             CopyCell(b, 0, 4, 3, 0, 4, 41);   // a button
             CopyCell(b, 0, 6, 6, 0, 6, 42);   // a check box
             CopyCell(b, 0, 1, 2, 0, 1, 65533);  // a text box, cut at the last row
         },
         {"copy Sheet1 3 7 3 7 Other 3 20", "copy Sheet1 2 11 2 11 Sheet1 5 30", "copy Sheet1 4 8 4 8 Sheet1 4 40",
          "copy Sheet1 4 3 4 3 Sheet1 4 41", "copy Sheet1 6 6 6 6 Sheet1 6 42", "copy Sheet1 1 2 1 2 Sheet1 1 65533"}},
        {"rows at the end of the sheet",
         [](TTabrix2& b) {
             // The texts of rows 22 to 30 would be pushed off, which is refused: they go first
             // (cells alone; no object is bound to them).
             for (int row = 21; row <= 29; ++row)
                 for (int col = 0; col <= 2; ++col) b.Sheets().GetItem(0)->DeleteCell(col, row);
             b.InsertRows(0, 18, 65515);  // the note of A20 to row 65535, the combo box off the sheet
             b.DeleteRows(0, 65535, 65535);
         },
         {"insert Sheet1 18 65515", "delete Sheet1 65535"}},
    };
    const std::string oracle = std::string(ORV2_ROOT) + "/tests/drawing/shape_rows_oracle.py";
    const std::string dir = testcommon::FreshDir(std::string("shape_rows_") + fixture);
    // The oracle reads the original once and every copy side by side.
    std::vector<std::string> arguments{oracle, Fixture(fixture)};
    for (size_t n = 0; n < cases.size(); ++n) {
        const TCase& c = cases[n];
        SCOPED_TRACE(std::string(fixture) + ": " + c.Name);
        TTabrix2 book;
        Open(book, Fixture(fixture));
        ASSERT_EQ(testcommon::MessageOf([&] { c.Run(book); }), "(no exception)");
        const std::string saved = testcommon::SaveBook(book, dir + "/" + std::to_string(n) + ".xls");
        TTabrix2 again;
        Open(again, saved);
        ExpectUniqueIds(again, saved);
        std::string copy = saved;
        for (const std::string& op : c.Oracle) copy += "::" + op;
        arguments.push_back(copy);
    }
    int status = 0;
    std::string report = testcommon::RunPython(arguments, &status, testcommon::Stderr::Joined);
    EXPECT_EQ(status, 0) << report;
    std::cout << report;
}

TEST(ShapeRows, GnumericNotesAndObjectsFollowHostRowAndCellOperations) { CheckRowOperations("gnumeric_rows.xls"); }

std::string CopiesDir() {
    const char* dir = std::getenv("ORV2_SHAPE_COPIES");
    if (dir && *dir) return dir;
    return testcommon::FreshDir("shape_copies");
}

// Every shape of the control and chart fixtures is copied by a row copy and a cell copy
// over its cell, on its sheet and onto another: Gnumeric sees each copy at its cell, a
// list's links moved with it; ids stay unique; the copies open in our reader. The copies
// stay in ORV2_SHAPE_COPIES when it is set, for shape_copies_libreoffice.py.
TEST(ShapeRows, EveryShapeOfTheControlAndChartFixturesIsCopied) {
    const std::string dir = CopiesDir();
    const std::string oracle = std::string(ORV2_ROOT) + "/tests/drawing/shape_rows_oracle.py";
    // gnumeric_relative_controls.xls: links with relative parts, the source areas 3-D.
    for (const char* fixture : {"controls/gnumeric_controls.xls", "controls/gnumeric_relative_controls.xls",
                                "controls/libreoffice_controls.xls", "charts/gnumeric_charts.xls",
                                "charts/libreoffice_charts.xls", "shape_rows/libreoffice_rows.xls"}) {
        SCOPED_TRACE(fixture);
        const std::string original = std::string(ORV2_FIXTURES) + "/" + fixture;
        const std::string stem = std::string(fixture).substr(std::string(fixture).find('/') + 1);
        std::vector<std::string> arguments = {oracle, original};
        for (int kind = 0; kind < 2; ++kind) {
            TTabrix2 book;
            Open(book, original);
            // The first sheet with shapes, and the cells its shapes follow.
            int sheet = 0;
            while (sheet + 1 < book.Sheets().Count() && book.Sheets().GetItem(sheet)->Drawing().ShapeCount() == 0)
                ++sheet;
            TEscherDrawing& d = book.Sheets().GetItem(sheet)->Drawing().Escher();
            ASSERT_GT(d.ShapeCount(), 0);
            std::vector<TShape*> shapes;
            d.CollectShapesInArea(shapes, 0, 0, 255, 65535);
            int last = 0;
            for (TShape* shape : shapes) last = std::max<int>(last, shape->Anchor.Row1);
            const std::string name = WideToUtf8(book.Sheets().GetItem(sheet)->GetName());
            // The other sheet: the next one, or the sheet itself when it is the only one.
            const int other = sheet + 1 < book.Sheets().Count() ? sheet + 1 : sheet;
            const std::string otherName = WideToUtf8(book.Sheets().GetItem(other)->GetName());
            std::vector<std::string> ops;
            if (kind == 0) {
                // The rows of the shapes, each copied below the last one.
                for (TShape* shape : shapes) {
                    const int row = shape->Anchor.Row1, to = last + 3 + row;
                    book.CopyRows(sheet, row, row, sheet, to, true);
                    ops.push_back("copy " + name + " 0 " + std::to_string(row) + " 255 " + std::to_string(row) + " " +
                                  name + " 0 " + std::to_string(to));
                }
            } else {
                // Each shape's cell, to the right and down on the other sheet.
                for (TShape* shape : shapes) {
                    const int col = shape->Anchor.Col1, row = shape->Anchor.Row1;
                    CopyCell(book, sheet, col, row, other, col + 1, row + 40);
                    ops.push_back("copy " + name + " " + std::to_string(col) + " " + std::to_string(row) + " " +
                                  std::to_string(col) + " " + std::to_string(row) + " " + otherName + " " +
                                  std::to_string(col + 1) + " " + std::to_string(row + 40));
                }
            }
            const std::string saved = testcommon::SaveBook(book, dir + "/" + stem.substr(0, stem.size() - 4) +
                                                                     (kind == 0 ? "_rows.xls" : "_cells.xls"));
            TTabrix2 again, read;
            Open(again, saved);
            Open(read, original);
            // Ids repeat only where the original repeats them (Gnumeric gives every
            // sheet's patriarch the same id).
            std::map<uint32_t, int> before = ShapeIdCounts(read), after = ShapeIdCounts(again);
            for (const auto& [id, count] : after)
                if (count > 1) {
                    EXPECT_GT(before[id], 1) << saved << " shape id " << id;
                }
            EXPECT_EQ(again.Sheets().GetItem(sheet)->Drawing().ShapeCount() +
                          (other != sheet ? again.Sheets().GetItem(other)->Drawing().ShapeCount() : 0),
                      book.Sheets().GetItem(sheet)->Drawing().ShapeCount() +
                          (other != sheet ? book.Sheets().GetItem(other)->Drawing().ShapeCount() : 0));
            std::string argument = saved;
            for (const std::string& op : ops) argument += "::" + op;
            arguments.push_back(argument);
        }
        int status = 0;
        std::string report = testcommon::RunPython(arguments, &status, testcommon::Stderr::Joined);
        EXPECT_EQ(status, 0) << report;
        std::cout << report;
    }
}

TEST(ShapeRows, LibreOfficeNotesFollowHostRowAndCellOperations) { CheckRowOperations("libreoffice_rows.xls"); }

// What Gnumeric's XML shows of each object of the sheet, "kind bound offset".
std::vector<std::string> GnumericObjects(const std::string& path) {
    std::string out = testcommon::RunPython({std::string(ORV2_ROOT) + "/tests/drawing/shape_oracles.py", path}, nullptr,
                                            testcommon::Stderr::Joined);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(ShapeRows, NewShapesOpenInOtherReadersWithTheirAnchors) {
    const std::string dir = testcommon::FreshDir("new_shapes");
    const std::string path = dir + "/new.xls";
    WriteBlankWorkbook(path);
    TTabrix2 book;
    Open(book, path);
    TEscherDrawing& d = book.Sheets().GetItem(0)->Drawing().Escher();
    std::vector<TShapeClientAnchor*> shapes = {d.AddTextBox(), d.AddLine(), d.AddNote(), d.AddAutoShape(),
                                               d.AddPicture()};
    // Each shape gets an anchor of its own, with offsets.
    for (size_t i = 0; i < shapes.size(); ++i) {
        TDrwAnchor anchor;
        anchor.SetShape(shapes[i]);
        anchor.SetCol1(1);
        anchor.SetRow1(int(3 * i + 1));
        anchor.SetCol2(3);
        anchor.SetRow2(int(3 * i + 3));
        anchor.SetCol1Offset(0.25);
        anchor.SetRow1Offset(0.5);
        anchor.SetCol2Offset(0.75);
        anchor.SetRow2Offset(0.25);
    }
    static_cast<TShapeOutsideMsoBaseText&>(*shapes[0]->Client).SetText(u"new text box");
    auto& note = static_cast<TShapeOutsideMsoNote&>(*shapes[2]->Client);
    note.SetText(u"new note");
    note.Author = u"Zed";
    note.CellCol = 4;
    note.CellRow = 6;
    // The picture frame shows a picture of the workbook's.
    const std::string png = testcommon::ReadFileText(std::string(ORV2_ROOT) + "/tests/fixtures/drawing/pictures/small.png");
    book.MSOPictures().AddPicture()->LoadFromBytes(std::vector<uint8_t>(png.begin(), png.end()), u"small.png",
                                                   msoblipPNG);
    shapes[4]->OPT.SetBlipId(book.MSOPictures().PictureCount());
    testcommon::SaveBook(book, path);

    TTabrix2 again;
    Open(again, path);
    EXPECT_EQ(again.Sheets().GetItem(0)->Drawing().ShapeCount(), 5);
    std::vector<std::string> lines = GnumericObjects(path);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "note Sheet1 6 4 new note | Zed"), lines.end()) << all;
    if (std::find(lines.begin(), lines.end(), "no ssconvert") != lines.end()) GTEST_SKIP() << "ssconvert is not installed";
    // Gnumeric reads every object but the autoshape (object type 30), which it does not know.
    for (const std::string& l : lines) {
        if (l.rfind("warning", 0) == 0) {
            EXPECT_NE(l.find("unhandled excel object of type MS Drawing"), std::string::npos) << l;
        }
    }
    for (const char* expected : {"object Sheet1 SheetObjectFilled B2:D4 0.25 0.5 0.75 0.25 new text box",
                                 "object Sheet1 SheetObjectGraphic B5:D7 0.25 0.5 0.75 0.25",
                                 "object Sheet1 CellComment E7 1 0 1 0 new note",
                                 "object Sheet1 SheetObjectImage B14:D16 0.25 0.5 0.75 0.25"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << all;
}

}  // namespace
}  // namespace xls
