// Workbooks built record by record: what the reader refuses and takes, and what the
// writer puts into the file (checked by parsing the stream and by xlrd).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "common/workbook_files.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/biff/stream.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/cfb/compound_file.h"
#include "platform/exception.h"
#include "common/record_builder.h"
#include "template/blank_workbook.h"
#include "readwrite_support.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using namespace rwtest;
using namespace testcommon;

TEST(Reader, ShortOrInconsistentRecordsFailWithTheRecordMessage) {
    struct Case {
        Rec record;
        const char* message;
    } cases[] = {
        {{0x0203, Words({0, 0, 15, 0})}, "Record data is too short"},                     // NUMBER
        {{0x027E, Words({0, 0, 15})}, "Record data is too short"},                        // RK
        {{0x00FD, Words({0, 0, 15, 0})}, "Record data is too short"},                     // LABELSST
        {{0x0205, Words({0, 0, 15})}, "Record data is too short"},                        // BOOLERR
        {{0x00BD, Words({0, 0})}, "Record data is too short"},                            // MULRK
        {{0x0204, Cat(Words({0, 0, 15, 10}), {0, 'a', 'b'})}, "Record data is too short"},  // LABEL
        {{0x0006, Words({0, 0, 15, 0, 0, 0, 0, 0, 0, 0})}, "Record data is too short"},   // FORMULA
        {{0x0006, Words({0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 9})}, "Formula length exceeds its record"},
        {{0x0208, Words({0, 0, 1, 255, 0})}, "Record data is too short"},                 // ROW
        {{0x0809, Words({0x0600})}, "Record data is too short"},                          // BOF
    };
    for (const Case& c : cases) {
        TTabrix2 book;
        const std::string failure = ReadBytes(book, OneSheet({c.record}));
        EXPECT_EQ(failure.rfind("Error on reading record # ", 0), 0u) << failure;
        EXPECT_NE(failure.find(std::string("\r\n") + c.message), std::string::npos)
            << std::hex << c.record.id << ": " << failure;
    }
    // A short BOUNDSHEET in the globals.
    TTabrix2 book;
    const std::string failure = ReadBytes(book, Compound(Stream({Bof(5), {0x0085, Words({0, 0, 0})}, Eof()})));
    EXPECT_NE(failure.find("\r\nRecord data is too short"), std::string::npos) << failure;
}

TEST(Reader, ShortRecordsOfPlainFilesFailWithTheRecordMessage) {
    const std::string path = FreshDir("plain_short") + "/book.xls";
    const auto read = [&path](const Rec& record) {
        const Bytes bytes = Stream({{0x0009, Words({2, 0x10})}, record, Eof()});  // a BIFF2 worksheet
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        TTabrix2 book;
        return testcommon::ReadBookFile(book, path);
    };
    const Rec cases[] = {
        {0x0044, {1}},                          // IXFE
        {0x0045, {1}},                          // FONTCOLOR
        {0x0024, {0, 1, 0}},                    // COLWIDTH
        {0x0020, {0, 0, 1}},                    // COLUMNDEFAULT
        {0x0008, Words({0, 0, 1, 255, 0, 0})},  // ROW
        {0x0025, {1}},                          // DEFAULTROWHEIGHT
        {0x003E, Bytes(9, 0)},                  // WINDOW2
    };
    for (const Rec& c : cases) {
        const std::string failure = read(c);
        EXPECT_NE(failure.find("\r\nRecord data is too short"), std::string::npos) << std::hex << c.id << ": " << failure;
    }
    // Whole, they are read.
    EXPECT_EQ(read({0x0024, Cat({0, 1}, Words({0x0A00}))}), "");
    EXPECT_EQ(read({0x0020, Cat(Words({0, 1}), {0, 0, 0})}), "");
}

// Cells read one after another where they lie in the stream (and those across the edge of
// one of its blocks, read the other way) report as every record does: progress at each
// hundredth record by the position after it, a failure by the record's number and offset,
// and a LABELSST that names no string by the position after it.
TEST(Reader, CellsReadInPlaceCountAndPlaceEveryRecord) {
    std::vector<Rec> recs = Formats();
    recs.insert(recs.begin(), Bof(5));
    for (const Rec& r : {Boundsheet("Data", 0), Eof(), Bof(0x10)}) recs.push_back(r);
    const size_t firstCell = recs.size();
    for (int i = 0; i < 10000; ++i) {
        if (i % 3 == 0) recs.push_back({0x027E, Cat(Words({uint16_t(i / 8), uint16_t(i % 8), 15}), Words({0, 0x3FF0}))});
        else recs.push_back(Number(uint16_t(i / 8), uint16_t(i % 8), i + 0.5));
    }
    recs.push_back(Eof());
    std::vector<size_t> ends;
    size_t end = 0;
    for (const Rec& r : recs) ends.push_back(end += 4 + r.data.size());

    TTabrix2 book;
    std::vector<int> progress;
    book.OnProgress = [&](TTabrix2*, int32_t v) { progress.push_back(v); };
    ASSERT_EQ(ReadBytes(book, Compound(Stream(recs))), "");
    std::vector<int> expected = {0};
    for (size_t i = 100; i < recs.size(); i += 100) expected.push_back(int(std::lround(double(ends[i]) / double(end) * 100.0)));
    expected.push_back(100);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(6, 1249), 9998.5);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 1248), 1.0);

    const auto failure = [&](size_t at, const Rec& bad) {
        std::vector<Rec> damaged = recs;
        damaged[at] = bad;
        TTabrix2 other;
        return ReadBytes(other, Compound(Stream(damaged)));
    };
    for (const size_t at : {firstCell + 5, firstCell + 7000}) {
        char head[128];
        std::snprintf(head, sizeof head, "Error on reading record # %d, 027E Offs: %.8X\r\n", int(at), unsigned(ends[at - 1]));
        EXPECT_EQ(failure(at, {0x027E, Words({0, 0, 15})}), std::string(head) + "Record data is too short");
        std::snprintf(head, sizeof head, "Error on reading record # %d, 00FD Offs: %.8X\r\nRead error at %.8d", int(at),
                      unsigned(ends[at - 1]), int(ends[at - 1] + 14));
        const std::string sst = failure(at, {0x00FD, Cat(Words({0, 0, 15}), Words({3, 0}))});
        EXPECT_EQ(sst.rfind(head, 0), 0u) << sst;
    }
}

// A row's cells read in order go to its end; a cell read before another of its row, again,
// or after a later row, still finds its place, with its value, format and string reference.
TEST(Reader, CellsReadOutOfOrderOrTwiceTakeTheirPlace) {
    const auto rk = [](uint16_t row, uint16_t col, uint16_t xf, int n) {
        return Rec{0x027E, Cat(Words({row, col, xf}), Words({uint16_t(n << 2 | 2), 0}))};
    };
    const auto sst = [](uint16_t row, uint16_t col, uint16_t xf, uint16_t index) {
        return Rec{0x00FD, Cat(Words({row, col, xf}), Words({index, 0}))};
    };
    const Rec strings{0x00FC, Cat(Words({2, 0, 2, 0}), {1, 0, 0, 'a', 1, 0, 0, 'b'})};
    std::vector<Rec> cells = {
        Number(0, 2, 1.5), rk(0, 4, 3, 4), sst(0, 5, 4, 0),
        Number(0, 1, 0.5),                    // before the row's last cell
        rk(0, 4, 6, 7),                       // a number again
        sst(0, 2, 7, 1),                      // a text over a number
        sst(0, 6, 8, 1), rk(0, 5, 9, 5),      // a number over a text
        {0x00BD, Cat(Words({1, 0, 5, 10, 0, 6, 14, 0, 7, 18, 0}), Words({2}))},  // MULRK
        rk(0, 7, 10, 8),                      // back to a row placed before
        {0x00BD, Cat(Words({1, 1, 11, 22, 0, 12, 26, 0, 13, 30, 0}), Words({3}))},  // over two cells
    };
    for (int col = 0; col < 200; ++col) cells.push_back(rk(2, uint16_t(col), uint16_t(col % 16), col));
    cells.push_back(rk(3, 0, 40, 1));  // a format the file does not have
    Rec longer = Number(3, 1, 2.5);
    longer.data.insert(longer.data.end(), {1, 2});  // a record with bytes after its value
    cells.push_back(longer);
    for (const Rec& r : {Rec{0x00BE, Words({4, 2, 3, 4, 5, 4})},  // MULBLANK
                         Rec{0x0201, Words({4, 1, 6})}, Rec{0x0201, Words({4, 3, 7})}, Number(4, 4, 3.5)})
        cells.push_back(r);
    // Runs that end at the last column, one with a format the file does not have, and a
    // MULRK too short to hold a cell.
    for (const Rec& r : {Rec{0x00BD, Words({5, 254, 40, 6, 0, 3, 10, 0, 255})}, Rec{0x00BE, Words({6, 254, 2, 40, 255})},
                         Rec{0x00BD, Words({7, 0, 15, 0, 0})}})
        cells.push_back(r);
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet(cells, {strings})), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    struct Expected {
        int col, row;
        uint8_t kind;
        double number;
        const char16_t* text;
        uint16_t xf;
    } expected[] = {
        {1, 0, ckFloat, 0.5, nullptr, 15}, {2, 0, ckString, 0, u"b", 7},   {4, 0, ckFloat, 7, nullptr, 6},
        {5, 0, ckFloat, 5, nullptr, 9},    {6, 0, ckString, 0, u"b", 8},   {7, 0, ckFloat, 8, nullptr, 10},
        {0, 1, ckFloat, 2, nullptr, 5},    {1, 1, ckFloat, 5, nullptr, 11}, {2, 1, ckFloat, 6, nullptr, 12},
        {3, 1, ckFloat, 7, nullptr, 13},   {0, 3, ckFloat, 1, nullptr, 15}, {1, 3, ckFloat, 2.5, nullptr, 15},
        {1, 4, ckBlank, 0, nullptr, 6},    {2, 4, ckBlank, 0, nullptr, 3},  {3, 4, ckBlank, 0, nullptr, 7},
        {4, 4, ckFloat, 3.5, nullptr, 15},  {254, 5, ckFloat, 1, nullptr, 15}, {255, 5, ckFloat, 2, nullptr, 3},
        {254, 6, ckBlank, 0, nullptr, 2},   {255, 6, ckBlank, 0, nullptr, 15},
    };
    for (const Expected& e : expected) {
        const TCellView view = sheet.CellView(e.col, e.row);
        ASSERT_TRUE(view) << e.col << "," << e.row;
        EXPECT_EQ(view.Kind(), e.kind) << e.col << "," << e.row;
        EXPECT_EQ(view.FormatIndex(), e.xf) << e.col << "," << e.row;
        if (e.text) {
            EXPECT_EQ(sheet.GetCellAsString(e.col, e.row), e.text);
        } else if (e.kind == ckFloat) {
            EXPECT_EQ(sheet.GetCellAsFloat(e.col, e.row), e.number) << e.col << "," << e.row;
        }
    }
    for (const int col : {0, 3}) EXPECT_FALSE(sheet.CellView(col, 0)) << col;
    EXPECT_EQ(sheet.CellView(2, 0).Entry()->RefCount, 2);  // its two cells; "a" is no cell's
    for (int col = 0; col < 200; ++col) {
        EXPECT_EQ(sheet.GetCellAsFloat(col, 2), col) << col;
        EXPECT_EQ(sheet.CellView(col, 2).FormatIndex(), col % 16) << col;
    }
    EXPECT_FALSE(sheet.CellView(200, 2));
    EXPECT_FALSE(sheet.CellView(0, 7));
}

TEST(Reader, CellsOutsideTheSheetAreRefusedNotFolded) {
    const std::vector<Rec> cases[] = {
        {Number(0, 256, 1.0)},
        {{0x00BE, Cat(Words({0, 250, 15, 15, 15, 15, 15, 15, 15}), Words({256}))}},  // MULBLANK to 256
        {{0x00BD, Cat(Cat(Words({0, 255}), Words({15, 0, 0x3FF0, 15, 0, 0x3FF0})), Words({256}))}},
    };
    for (const auto& recs : cases) {
        TTabrix2 book;
        const std::string failure = ReadBytes(book, OneSheet(recs));
        EXPECT_NE(failure.find("\r\nInvalid column 256 in cell record"), std::string::npos) << failure;
    }
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Number(65535, 255, 2.5)})), "");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(255, 65535), 2.5);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 0), 0.0);
}

// Zero bytes after the last substream are padding: also when that substream is a chart sheet,
// whose EOF the chart reads itself.
TEST(Reader, PaddingAfterTheLastSheetEndsTheRead) {
    std::vector<Rec> recs = {Bof(5), Boundsheet("Data", 0), Boundsheet("Chart", 0x0200), Eof(),
                             Bof(0x10), Number(0, 0, 1.0), Eof(), Bof(0x20), {0x1001, Words({0})}, Eof()};
    const std::vector<Rec> formats = Formats();
    recs.insert(recs.begin() + 1, formats.begin(), formats.end());
    Bytes stream = Stream(recs);
    stream.resize(stream.size() + 64, 0);
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, Compound(stream)), "");
    EXPECT_EQ(book.Sheets().Count(), 1);
    EXPECT_EQ(book.SheetCharts().Count(), 1);
    EXPECT_EQ(book.SheetCharts().GetItem(0)->Name, u"Chart");
}

TEST(Reader, FeatHeadrIsSheetProtectionOnlyWithTypeTwoAndItsOptions) {
    auto feat = [](uint16_t type, size_t length) {
        Bytes d(23, 0);
        SetU16(d.data(), 0x0867);
        SetU16(d.data() + 12, type);
        d[14] = 1;
        SetU32(d.data() + 15, 0xFFFFFFFF);
        SetU16(d.data() + 19, 0x4403);
        d.resize(length);
        return Rec{0x0867, d};
    };
    struct Case {
        Rec record;
        uint16_t protection;
        bool keptRaw;
    } cases[] = {
        {feat(2, 23), 0x4403, false},
        {feat(3, 23), 0x7FFF, true},
        {feat(2, 20), 0x7FFF, true},
    };
    for (const Case& c : cases) {
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, OneSheet({c.record})), "");
        TSheet& sheet = *book.Sheets().GetItem(0);
        EXPECT_EQ(sheet.GetSheetProtection(), c.protection);
        bool raw = false;
        for (int i = 0; i < sheet.RecordStorage().Count(); ++i)
            if (const TRecordBlock* b = sheet.RecordStorage().GetRecord(i)) raw |= b->Id == 0x0867;
        EXPECT_EQ(raw, c.keptRaw);
    }
}

// Below BIFF8 LABEL and STRING carry 8-bit characters without an option byte, so xlrd reads
// the text unchanged.
// Sheets are found by their identity through adds, deletes, a read and a clear.
TEST(Sheets, FoundByIdentity) {
    TTabrix2 book;
    TSheets& sheets = book.Sheets();
    sheets.Reset();
    std::vector<int> ids{sheets.GetItem(0)->ID()};
    for (int i = 0; i < 5; ++i) ids.push_back(sheets.Add(0)->ID());
    sheets.Delete(2);
    for (size_t i = 0; i < ids.size(); ++i) {
        TSheet* found = sheets.FindById(ids[i]);
        if (i == 2) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->ID(), ids[i]);
        }
    }
    EXPECT_EQ(sheets.FindById(-1), nullptr);
    sheets.Clear();
    for (int id : ids) EXPECT_EQ(sheets.FindById(id), nullptr);
    TSheet* added = sheets.Add(0);
    EXPECT_EQ(sheets.FindById(added->ID()), added);
}

// The numbers of a row go out in runs: adjacent RK numbers as one MULRK (one alone as an
// RK), the others as NUMBER, and a number after a gap in the run as NUMBER too; BIFF4 knows
// no MULRK. Rows of 256 numbers fill many pieces of the writer's output.
TEST(Writer, NumbersOfARowAreWrittenInRunsOfRK) {
    struct Cell {
        uint16_t id;
        int row, col, count;
    };
    for (const TExcelVersion version : {xvExcel97, xvExcel50, xvExcel40}) {
        TTabrix2 book;
        book.SetVersion(version);
        TSheet& sheet = *book.Sheets().GetItem(0);
        const std::pair<int, double> first[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0.1 + 0.2}, {4, 4}, {5, 5.25}, {7, 7}, {8, 8}};
        for (const auto& [col, value] : first) sheet.SetCellAsFloat(col, 0, value);
        sheet.SetCellAsFloat(0, 1, 1.5);
        for (int row = 2; row < 302; ++row)
            for (int col = 0; col < 256; ++col) sheet.SetCellAsFloat(col, row, row * 256.0 + col);
        TMemoryStream target;
        book.WriteToStream(&target);
        const std::vector<Rec> recs = version == xvExcel40 ? StreamRecords(target.Bytes())
                                      : Records(target.Bytes(), version == xvExcel50 ? u"Book" : u"Workbook");
        std::vector<Cell> cells;
        for (const Rec& r : recs) {
            if (r.id != 0x0203 && r.id != 0x027E && r.id != 0x00BD) continue;
            const int count = r.id == 0x00BD ? int(r.data.size() - 6) / 6 : 1;
            if (r.id == 0x00BD) {
                EXPECT_EQ(GetU16(&r.data[r.data.size() - 2]), GetU16(&r.data[2]) + count - 1);
            }
            cells.push_back({r.id, GetU16(&r.data[0]), GetU16(&r.data[2]), count});
        }
        std::vector<Cell> expected;
        if (version == xvExcel40) {
            for (const auto& [col, value] : first) expected.push_back({uint16_t(col == 3 ? 0x0203 : 0x027E), 0, col, 1});
            expected.push_back({0x027E, 1, 0, 1});
            for (int row = 2; row < 302; ++row)
                for (int col = 0; col < 256; ++col) expected.push_back({0x027E, row, col, 1});
        } else {
            expected = {{0x00BD, 0, 0, 3}, {0x0203, 0, 3, 1}, {0x00BD, 0, 4, 2}, {0x0203, 0, 7, 1}, {0x027E, 0, 8, 1}, {0x027E, 1, 0, 1}};
            for (int row = 2; row < 302; ++row) expected.push_back({0x00BD, row, 0, 256});
        }
        ASSERT_EQ(cells.size(), expected.size()) << version;
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].id, expected[i].id) << version << " #" << i;
            EXPECT_EQ(cells[i].row, expected[i].row) << version << " #" << i;
            EXPECT_EQ(cells[i].col, expected[i].col) << version << " #" << i;
            EXPECT_EQ(cells[i].count, expected[i].count) << version << " #" << i;
        }
        if (version == xvExcel40) continue;  // a stream is read as a compound file
        TTabrix2 again;
        TMemoryStream source(target.Bytes());
        again.ReadFromStream(&source);
        TSheet& read = *again.Sheets().GetItem(0);
        for (const auto& [col, value] : first) EXPECT_EQ(read.GetCellAsFloat(col, 0), value) << col;
        EXPECT_EQ(read.GetCellAsFloat(0, 1), 1.5);
        EXPECT_EQ(read.GetCellAsFloat(255, 301), 301 * 256.0 + 255);
    }
}

// Blank cells in adjacent columns go out as one MULBLANK (one alone as a BLANK), each with
// its format, a blank held as an object among them too; any other cell or a gap ends the
// run. BIFF4 knows no MULBLANK.
TEST(Writer, BlanksOfARowAreWrittenInRuns) {
    for (const TExcelVersion version : {xvExcel97, xvExcel40}) {
        TTabrix2 book;
        book.SetVersion(version);
        TSheet& sheet = *book.Sheets().GetItem(0);
        for (const auto& [col, xf] : {std::pair{1, 15}, {2, 16}, {3, 17}, {5, 18}, {7, 19}, {8, 20}, {255, 15}})
            sheet.SetBlankCell(col, 0, uint16_t(xf));
        sheet.SetCellAsFloat(4, 0, 2.5);  // between two runs
        sheet.SetCellAsFloat(6, 0, 3.5);
        ASSERT_TRUE(sheet.GetCell(2, 0));  // the blank of column 2 becomes an object
        sheet.SetBlankCell(0, 1, 15);
        sheet.SetCellAsFloat(1, 1, 1);
        TMemoryStream target;
        book.WriteToStream(&target);
        const std::vector<Rec> recs =
            version == xvExcel40 ? StreamRecords(target.Bytes()) : Records(target.Bytes(), u"Workbook");
        std::vector<Rec> blanks;
        for (const Rec& r : recs)
            if (r.id == 0x0201 || r.id == 0x00BE) blanks.push_back(r);
        std::vector<Rec> expected;
        if (version == xvExcel40) {
            for (const auto& [col, row, xf] : {std::tuple{1, 0, 15}, {2, 0, 16}, {3, 0, 17}, {5, 0, 18}, {7, 0, 19}, {8, 0, 20}, {255, 0, 15}, {0, 1, 15}})
                expected.push_back({0x0201, Words({uint16_t(row), uint16_t(col), uint16_t(xf)})});
        } else {
            expected = {{0x00BE, Words({0, 1, 15, 16, 17, 3})}, {0x0201, Words({0, 5, 18})},
                        {0x00BE, Words({0, 7, 19, 20, 8})},      {0x0201, Words({0, 255, 15})},
                        {0x0201, Words({1, 0, 15})}};
        }
        ASSERT_EQ(blanks.size(), expected.size()) << version;
        for (size_t i = 0; i < blanks.size(); ++i) {
            EXPECT_EQ(blanks[i].id, expected[i].id) << version << " #" << i;
            EXPECT_EQ(blanks[i].data, expected[i].data) << version << " #" << i;
        }
    }
}

TEST(Writer, Biff5TextRecordsHaveTheirOwnLayout) {
    TTabrix2 book;
    book.SetVersion(xvExcel50);
    TSheet& sheet = *book.Sheets().GetItem(0);
    sheet.SetCellAsString(0, 0, u"Caf\u00E9 \u20AC");
    const uint8_t tokens[] = {0x17, 2, 'o', 'k'};  // ="ok"
    sheet.SetStringFormulaCell(1, 0, u"ok", 4, 4, tokens, 15);
    TMemoryStream target;
    book.WriteToStream(&target);
    bool label = false, string = false;
    for (const Rec& r : Records(target.Bytes(), u"Book")) {
        if (r.id == 0x0204) {
            label = true;
            ASSERT_EQ(r.data.size(), 8u + 6u);
            EXPECT_EQ(GetU16(&r.data[6]), 6);
            EXPECT_EQ(std::string(r.data.begin() + 8, r.data.end()), "Caf\xE9 \x80");
        }
        if (r.id == 0x0207) {
            string = true;
            EXPECT_EQ(r.data, Cat(Words({2}), {'o', 'k'}));
        }
    }
    EXPECT_TRUE(label);
    EXPECT_TRUE(string);

    const std::string dir = FreshDir("biff5_text");
    const std::string path = dir + "/text.xls";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(target.Bytes().data()),
                                                std::streamsize(target.Bytes().size()));
    const std::string dump = rwtest::XlrdDumps({path})[0];
    EXPECT_NE(dump.find("0 0 s " + std::string("436166c3a920e282ac")), std::string::npos) << dump;
    EXPECT_NE(dump.find("0 1 s 6f6b"), std::string::npos) << dump;
}

// Numbers that RK cannot carry exactly are written as NUMBER and come back bit for bit.
TEST(Writer, NumbersComeBackExactly) {
    const double values[] = {58459.200000000004, 1.0e10, 0.1 + 0.2, 1.23, -0.0, 123456789.0};
    TTabrix2 book;
    TSheet& sheet = *book.Sheets().GetItem(0);
    for (int i = 0; i < 6; ++i) sheet.SetCellAsFloat(i, 0, values[i]);
    const std::string path = FreshDir("numbers") + "/numbers.xls";
    testcommon::SaveBook(book, path);
    TTabrix2 again;
    ASSERT_EQ(rwtest::ReadBookFile(again, path), "");
    const std::string dump = rwtest::XlrdDumps({path})[0];
    for (int i = 0; i < 6; ++i) {
        double v = again.Sheets().GetItem(0)->GetCellAsFloat(i, 0);
        EXPECT_EQ(std::memcmp(&v, &values[i], 8), 0) << values[i];
        uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        char line[64];
        std::snprintf(line, sizeof line, "0 %d n %016llx", i, static_cast<unsigned long long>(bits));
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    }
}

// A failed save leaves the previous file as it was and no temporary file behind.
TEST(Writer, AFailedSaveKeepsThePreviousFile) {
    const std::string dir = FreshDir("safe_save");
    const std::string path = dir + "/book.xls";
    {
        TTabrix2 book;
        book.Sheets().GetItem(0)->SetCellAsFloat(0, 0, 1.0);
        testcommon::SaveBook(book, path);
    }
    const std::string before = ReadFileText(path);
    TTabrix2 book;
    book.SetVersion(xvExcel50);
    book.Sheets().GetItem(0)->SetCellAsString(2, 1, std::u16string(3000, u'x'));  // longer than a BIFF5 record holds
    EXPECT_EQ(testcommon::WriteBookFile(book, path), "Error on writing record # 1\r\nText of cell 1:2 is too long for this file version");
    EXPECT_EQ(ReadFileText(path), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Sheets A (position 0) and B (position 2) with the chart sheet C (position 1) between them:
// BOUNDSHEET order and substream order A, C, B, each BOUNDSHEET pointing at its own BOF.
TEST(Writer, ChartSheetsKeepTheirPlaceAndBoundsheetsPointAtTheirBOF) {
    std::vector<Rec> recs = {Bof(5),
                             Boundsheet("A", 0),
                             Boundsheet("C", 0x0200),
                             Boundsheet("B", 0),
                             {0x013D, Words({1, 2, 3})},
                             {0x003D, Words({0, 0, 10000, 7000, 0x38, 2, 0, 1, 600})},  // B selected
                             Eof(),
                             Bof(0x10),
                             Number(0, 0, 1.0),
                             Eof(),
                             Bof(0x20),
                             {0x1001, Words({0})},
                             Eof(),
                             Bof(0x10),
                             Number(0, 0, 2.0),
                             Eof()};
    const std::vector<Rec> formats = Formats();
    recs.insert(recs.begin() + 1, formats.begin(), formats.end());
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, Compound(Stream(recs))), "");
    ASSERT_EQ(book.Sheets().Count(), 2);
    book.Sheets().Add(0);  // a third worksheet, added after reading
    TMemoryStream target;
    book.WriteToStream(&target);

    const std::vector<Rec> out = Records(target.Bytes());
    std::vector<size_t> offsets(out.size());
    for (size_t i = 1; i < out.size(); ++i) offsets[i] = offsets[i - 1] + 4 + out[i - 1].data.size();
    std::string order;
    int tabid = 0;
    for (const Rec& r : out) {
        if (r.id == 0x013D) {
            ++tabid;
            EXPECT_EQ(r.data, Words({1, 2, 3}));
        }
        if (r.id != 0x0085) continue;
        order += char(r.data[8]);
        const uint32_t pos = GetU32(r.data.data());
        size_t k = 0;
        while (k < out.size() && offsets[k] != pos) ++k;
        ASSERT_LT(k, out.size());
        EXPECT_EQ(out[k].id, 0x0809);
        EXPECT_EQ(GetU16(&out[k].data[2]), r.data[5] == 0x02 ? 0x20 : 0x10);
    }
    EXPECT_EQ(order, "ACBS");
    EXPECT_EQ(tabid, 1);
    // The WINDOW2 records of the worksheets, in order: only B's is selected.
    std::string selected;
    for (const Rec& r : out)
        if (r.id == 0x023E) selected += (GetU16(r.data.data()) & 0x0200) ? '1' : '0';
    EXPECT_EQ(selected, "010");
}

// Past 4,112 sheets the list of sheet numbers passes the record size limit: it goes on in
// CONTINUE records, a file that holds them reads back, and its sheets take cells.
TEST(Writer, ATabIdOfManySheetsGoesOnInContinueRecordsAndReadsBack) {
    constexpr int kSheets = 4200;
    auto tabIdWords = [](const std::vector<Rec>& out, int& continues) {
        Bytes words;
        continues = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_LE(out[i].data.size(), 8224u) << i;
            if (out[i].id != 0x013D) continue;
            words = out[i].data;
            for (size_t k = i + 1; k < out.size() && out[k].id == 0x003C; ++k, ++continues)
                words.insert(words.end(), out[k].data.begin(), out[k].data.end());
        }
        return words;
    };
    Bytes expected;
    for (int i = 1; i <= kSheets; ++i) expected = Cat(expected, Words({uint16_t(i)}));

    TTabrix2 book;
    while (book.Sheets().Count() < kSheets) book.Sheets().Add(0);
    TMemoryStream first;
    book.WriteToStream(&first);
    int continues = 0;
    EXPECT_EQ(tabIdWords(Records(first.Bytes()), continues), expected);
    EXPECT_EQ(continues, 1);

    // Read back, every sheet empty; the file's TABID and its CONTINUE give way to the
    // generated ones.
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, first.Bytes()), "");
    ASSERT_EQ(again.Sheets().Count(), kSheets);
    EXPECT_EQ(again.Sheets()[kSheets - 1]->GetName(), u"Sheet4200");
    EXPECT_EQ(again.Sheets().FindByName(u"SHEET4113"), again.Sheets()[4112]);
    TSheet& late = *again.Sheets()[4150];
    EXPECT_EQ(late.GetCell(0, 0), nullptr);
    late.SetCellAsFloat(1, 2, 4.5);
    late.SetCellAsString(2, 2, u"late");
    TMemoryStream second;
    again.WriteToStream(&second);
    const std::vector<Rec> out = Records(second.Bytes());
    EXPECT_EQ(tabIdWords(out, continues), expected);
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Rec& r) { return r.id == 0x003C; }), 1);

    TTabrix2 third;
    ASSERT_EQ(ReadBytes(third, second.Bytes()), "");
    ASSERT_EQ(third.Sheets().Count(), kSheets);
    EXPECT_EQ(third.Sheets()[4150]->GetCellAsFloat(1, 2), 4.5);
    EXPECT_EQ(third.Sheets()[4150]->GetCellAsString(2, 2), u"late");

    // xlrd reads every sheet and the two cells.
    const std::string path = FreshDir("many_sheets") + "/many_sheets.xls";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(second.Bytes().data()),
                                                 std::streamsize(second.Bytes().size()));
    EXPECT_EQ(FirstDifference("biff 80\n" + EngineDump(third), XlrdDumps({path})[0]), "");
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// Readers take the ARRAY or SHRFMLA record only right after the FORMULA record of its
// first cell, and the STRING record of a text result after that.
TEST(Writer, FormulaFollowersComeInTheOrderReadersExpect) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, testcommon::CorpusFile("sheetjs/formula_stress_test.xls")), "");
    TMemoryStream target;
    book.WriteToStream(&target);
    const std::vector<Rec> out = Records(target.Bytes());
    int arrays = 0, strings = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        const uint16_t before = out[i - 1].id;
        if (out[i].id == 0x0221) {
            ++arrays;
            EXPECT_EQ(before, 0x0006) << "record " << i;
        }
        if (out[i].id == 0x0207) {
            ++strings;
            EXPECT_TRUE(before == 0x0006 || before == 0x0221 || before == 0x04BC) << "record " << i;
        }
    }
    EXPECT_GT(arrays, 0);
    EXPECT_GT(strings, 0);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// A BIFF3 workbook, saved as BIFF4, takes a formula in BIFF4 tokens: it becomes BIFF4 at
// once, the formula it read changing its tokens with it.
TEST(Writer, FormulasMakeABiff3WorkbookBiff4) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, testcommon::CorpusFile("sheetjs/crlf_CRLFX5_3.XLS")), "");
    ASSERT_EQ(book.GetVersion(), xvExcel30);
    TSheet& sheet = *book.Sheets().GetItem(0);
    const std::string read = sheet.GetCellAsFormula(1, 1);
    sheet.SetCellAsFormula(5, 5, "A1&B2");
    EXPECT_EQ(book.GetVersion(), xvExcel40);
    EXPECT_EQ(sheet.GetCellAsFormula(5, 5), "A1&B2");
    EXPECT_EQ(sheet.GetCellAsFormula(1, 1), read);
}

// A cell formula whose tokens fit the encoder's buffer but not one FORMULA record is
// refused when it is set, so that the workbook stays saveable; one that just fits is
// written and read back.
TEST(Writer, CellFormulaTokensFitOneFormulaRecord) {
    const std::string dir = FreshDir("formula_record_limit");
    const std::string path = dir + "/book.xls";
    WriteBlankWorkbook(path);
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, path), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    // "1" (3 token bytes), k times "+1" (4 bytes each), r times "%" (1 byte each).
    auto formula = [](int bytes) {
        const int k = (bytes - 3) / 4, r = (bytes - 3) % 4;
        std::string f = "1";
        for (int i = 0; i < k; ++i) f += "+1";
        return f + std::string(size_t(r), '%');
    };
    const int limit = 8224 - 22;
    sheet.SetCellAsFloat(0, 0, 2.5);
    for (int bytes : {limit + 1, limit + 22}) {
        EXPECT_EQ(testcommon::MessageOf([&] { sheet.SetCellAsFormula(0, 0, formula(bytes)); }),
                  "Formula buffer overflow.")
            << bytes;
    }
    EXPECT_EQ(sheet.GetCellAsFloat(0, 0), 2.5);
    sheet.SetCellAsFormula(1, 0, formula(limit));
    testcommon::SaveBook(book, path);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, path), "");
    EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFloat(0, 0), 2.5);
    EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFormula(1, 0), formula(limit));
}

}  // namespace
}  // namespace xls
