// Each sheet is the substream its BOUNDSHEET offset names, as xlrd and Gnumeric read it: a
// workbook whose substreams stand in another order than its sheets (its tabs) pairs every
// name with its own cells, and a save writes the substreams in the order of the tabs with
// their offsets. Where the offsets name no BOF record, the substreams are read in their
// order after the globals, as Apache POI reads them, or the file is refused naming the sheet:
// a workbook never opens with a sheet of another's cells, or with none.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/record_builder.h"
#include "common/test_common.h"
#include "engine/biff/record_bytes.h"
#include "engine/drawing/charts.h"
#include "engine/model/sheet.h"
#include "platform/cfb/compound_file.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "engine/workbook/tabrix.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace testcommon;

// Three worksheets, the third hidden, each of two numbers of its own.
const char* const kNames[] = {"First", "Second", "Third"};

std::vector<Rec> SmallGlobals() {
    std::vector<Rec> globals = Formats();
    globals.insert(globals.begin(), Bof(5));
    for (int i = 0; i < 3; ++i) globals.push_back(Boundsheet(kNames[i], i == 2 ? 1 : 0));
    globals.push_back(Eof());
    return globals;
}

std::vector<std::vector<Rec>> SmallSheets() {
    std::vector<std::vector<Rec>> sheets;
    for (int i = 0; i < 3; ++i)
        sheets.push_back(
            {Bof(0x10), Number(uint16_t(i), 0, 1.0 + i), Number(5, uint16_t(i + 1), 10.0 + i), Window2(0x00B6, 0, 0), Eof()});
    return sheets;
}

// The substreams of a workbook file and its globals.
struct Parts {
    std::vector<Rec> globals;
    std::vector<std::vector<Rec>> sheets;
};

Parts PartsOf(const Bytes& file, const char16_t* stream = u"Workbook") {
    std::vector<std::vector<Rec>> all = Substreams(Records(file, stream));
    Parts p{all.front(), {}};
    p.sheets.assign(all.begin() + 1, all.end());
    return p;
}

const char16_t* StreamName(const Bytes& file) {
    return CompoundFile::OpenBytes(file.data(), file.size())->Root().HasElement(u"Workbook") ? u"Workbook" : u"Book";
}

std::vector<size_t> Reversed(size_t n) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = n - 1 - i;
    return order;
}

// What a reader sees of a workbook: its worksheets' names, hidden states and cells, and its
// chart sheets' names and places.
std::string Seen(TTabrix2& book) {
    std::string seen = rwtest::EngineDump(book);
    for (int i = 0; i < book.Sheets().Count(); ++i)
        seen += "hidden " + std::to_string(int(book.Sheets().GetItem(i)->Hidden)) + "\n";
    for (int i = 0; i < book.SheetCharts().Count(); ++i)
        seen += "chart " + WideToUtf8(book.SheetCharts().GetItem(i)->Name) + " at " +
                std::to_string(book.SheetCharts().GetItem(i)->Position) + "\n";
    return seen;
}

// The BOUNDSHEET offsets of a saved workbook and where its substreams begin.
void ExpectSubstreamsInTabOrder(const Bytes& file) {
    const std::vector<Rec> recs = Records(file, StreamName(file));
    std::vector<uint32_t> offsets, bofs;
    uint32_t position = 0;
    int depth = 0;
    for (const Rec& r : recs) {
        if (r.id == 0x0085) offsets.push_back(GetU32(r.data.data()));
        if (r.id == 0x0809 && depth++ == 0 && position > 0) bofs.push_back(position);
        if (r.id == 0x000A) --depth;
        position += uint32_t(4 + r.data.size());
    }
    EXPECT_EQ(offsets, bofs);
}

// The save writes the substreams in the order of the sheets, each named by its offset,
// and reads back as the book was seen.
void ExpectSavedInTabOrder(TTabrix2& book, const std::string& seen) {
    const Bytes saved = Write(book);
    ExpectSubstreamsInTabOrder(saved);
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, saved), "");
    EXPECT_EQ(Seen(again), seen);
}

const char* const kWriters[] = {"writers/libreoffice.xls",    "writers/poi.xls",         "writers/xlwt.xls",
                                "writers/gnumeric_biff8.xls", "writers/gnumeric_biff7.xls", "writers/sheetjs_biff8.xls",
                                "writers/sheetjs_biff5.xls",  "charts/chart_sheet_between.xls"};

Bytes Fixture(const char* name) {
    const std::string text = ReadFileText(std::string(ORV2_FIXTURES) + "/" + name);
    return Bytes(text.begin(), text.end());
}

// The file of another writer with its substreams in reverse order (each offset naming its
// own), in a compound file of the same stream name.
Bytes ReversedFile(const Bytes& file) {
    const char16_t* stream = StreamName(file);
    const Parts p = PartsOf(file, stream);
    return Compound(Arranged(p.globals, p.sheets, Reversed(p.sheets.size())), stream);
}

TEST(SheetOffsets, SubstreamsInAnotherOrderReadAndSaveAsTheSheetsTheyAre) {
    // Small workbooks built record by record, and other writers' files.
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("in order", Compound(Arranged(SmallGlobals(), SmallSheets(), {0, 1, 2})));
    for (const char* name : kWriters) files.emplace_back(name, Fixture(name));
    for (const auto& [name, original] : files) {
        SCOPED_TRACE(name);
        const Parts p = PartsOf(original, StreamName(original));
        ASSERT_GE(p.sheets.size(), 2u);
        TTabrix2 expected;
        ASSERT_EQ(ReadBytes(expected, original), "");
        const std::string seen = Seen(expected);
        std::vector<size_t> rotated(p.sheets.size());
        for (size_t i = 0; i < rotated.size(); ++i) rotated[i] = (i + 1) % rotated.size();
        for (const std::vector<size_t>& order : {Reversed(p.sheets.size()), rotated}) {
            const Bytes file = Compound(Arranged(p.globals, p.sheets, order), StreamName(original));
            TTabrix2 book;
            ASSERT_EQ(ReadBytes(book, file), "");
            EXPECT_EQ(Seen(book), seen);
            ExpectSavedInTabOrder(book, seen);
        }
    }
}

// Gnumeric's sheets of a workbook: "sheet <name>" and "<row> <col> <value>" lines.
std::string GnumericSheets(const std::string& path) {
    const std::string xml = GnumericXml(path);
    std::string out;
    for (size_t at = xml.find("<gnm:Sheet "); at != std::string::npos; at = xml.find("<gnm:Sheet ", at + 1)) {
        const size_t name = xml.find("<gnm:Name>", at) + 10, end = xml.find("<gnm:Sheet ", at + 1);
        out += "sheet " + xml.substr(name, xml.find('<', name) - name) + "\n";
        for (size_t c = xml.find("<gnm:Cell ", at); c < end; c = xml.find("<gnm:Cell ", c + 1)) {
            const size_t row = xml.find("Row=\"", c) + 5, col = xml.find("Col=\"", c) + 5;
            const size_t open = xml.find('>', c) + 1, close = xml.find("</gnm:Cell>", c);
            out += xml.substr(row, xml.find('"', row) - row) + " " + xml.substr(col, xml.find('"', col) - col) + " " +
                   xml.substr(open, close - open) + "\n";
        }
    }
    return out;
}

// xlrd's dump without its version line.
std::string XlrdCells(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }

// xlrd and Gnumeric read from a workbook whose substreams stand in another order what they
// read from the workbook in order, and read the same from our saved copy; ours reads what
// xlrd reads.
TEST(SheetOffsets, XlrdAndGnumericReadTheSameSheetsFromTheFileAndOurCopy) {
    const std::string dir = FreshDir("sheet_offsets");
    std::vector<std::string> originals, files, copies;
    auto add = [&](const std::string& name, const Bytes& original, const Bytes& file) {
        originals.push_back(dir + "/" + name + "_original.xls");
        files.push_back(dir + "/" + name + ".xls");
        copies.push_back(dir + "/" + name + "_copy.xls");
        WriteFileBytes(originals.back(), original.data(), original.size());
        WriteFileBytes(files.back(), file.data(), file.size());
        TTabrix2 book;
        EXPECT_EQ(ReadBytes(book, file), "") << name;
        const Bytes saved = Write(book);
        WriteFileBytes(copies.back(), saved.data(), saved.size());
    };
    add("small", Compound(Arranged(SmallGlobals(), SmallSheets(), {0, 1, 2})),
        Compound(Arranged(SmallGlobals(), SmallSheets(), {2, 0, 1})));
    for (const char* name : {"writers/libreoffice.xls", "writers/sheetjs_biff5.xls", "charts/chart_sheet_between.xls"}) {
        std::string base = name;
        base = base.substr(base.find('/') + 1, base.size() - base.find('/') - 5);
        add(base, Fixture(name), ReversedFile(Fixture(name)));
    }
    std::vector<std::string> all = originals;
    all.insert(all.end(), files.begin(), files.end());
    all.insert(all.end(), copies.begin(), copies.end());
    const std::vector<std::string> xlrd = rwtest::XlrdDumps(all);
    const size_t n = originals.size();
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(files[i]);
        ASSERT_EQ(xlrd[i].rfind("biff", 0), 0u) << xlrd[i];
        EXPECT_EQ(xlrd[n + i], xlrd[i]);
        EXPECT_EQ(XlrdCells(xlrd[2 * n + i]), XlrdCells(xlrd[i]));
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, files[i]), "");
        EXPECT_EQ(rwtest::FirstDifference(XlrdCells(xlrd[n + i]), rwtest::EngineDump(book)), "");
    }
    // The small workbook as xlrd shows it: each name with its own numbers.
    EXPECT_EQ(XlrdCells(xlrd[n]), "sheet " + HexOf("First") + "\n0 0 n 3ff0000000000000\n5 1 n 4024000000000000\n"
                                  "sheet " + HexOf("Second") + "\n1 0 n 4000000000000000\n5 2 n 4026000000000000\n"
                                  "sheet " + HexOf("Third") + "\n2 0 n 4008000000000000\n5 3 n 4028000000000000\n");
    if (!HasProgram("ssconvert")) return;
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(files[i]);
        const std::string expected = GnumericSheets(originals[i]);
        ASSERT_NE(expected, "");
        EXPECT_EQ(GnumericSheets(files[i]), expected);
        EXPECT_EQ(GnumericSheets(copies[i]), expected);
    }
}

// ---- offsets that name no BOF record

// The small workbook in order with the offsets given; and the offset its sheet i has.
Bytes WithOffsets(const std::vector<uint32_t>& offsets) {
    return Compound(Arranged(SmallGlobals(), SmallSheets(), {0, 1, 2}, offsets));
}
uint32_t OffsetOf(size_t sheet) {
    uint32_t at = uint32_t(Stream(SmallGlobals()).size());
    for (size_t i = 0; i < sheet; ++i) at += uint32_t(Stream(SmallSheets()[i]).size());
    return at;
}

struct DamagedCase {
    const char* name;
    Bytes file;
    std::string message;  // "" where the sheets open from the substreams in their order, else its end
    bool xlrdReads = false;  // xlrd follows the offsets: where all name a BOF, it reads the file
    bool poiReads = true;    // POI reads the substreams in their order after the globals' first EOF
};

// The small workbook whose globals hold a chart's BOF record and some of its records right
// after their own BOF, 58 bytes in all, with no EOF of their own: the BOUNDSHEET offsets,
// made without them, name the bytes 58 before each sheet's BOF record.
Bytes WithChartBofInGlobals() {
    // BOF, UNITS, CHART (its place and size), PLOTGROWTH.
    const std::vector<Rec> chart = {Bof(0x20), {0x1001, Words({0})}, {0x1002, Bytes(16, 0)},
                                    {0x1064, Words({0, 1, 0, 1})}};
    EXPECT_EQ(Stream(chart).size(), 58u);
    std::vector<Rec> recs = StreamRecords(Arranged(SmallGlobals(), SmallSheets(), {0, 1, 2}));
    recs.insert(recs.begin() + 1, chart.begin(), chart.end());
    return Compound(Stream(recs));
}

std::vector<DamagedCase> DamagedCases() {
    const uint32_t end = uint32_t(Stream(SmallGlobals()).size() + 3 * Stream(SmallSheets()[0]).size());
    std::vector<Rec> globalsOnly = SmallGlobals();
    std::vector<Rec> withoutEof = SmallGlobals();
    withoutEof.pop_back();
    // The sheets' BOF records damaged: records follow the globals, but no substream.
    std::vector<std::vector<Rec>> noBof = SmallSheets();
    for (auto& sheet : noBof) sheet.front().id = 0x0808;
    const std::string first = "File is damaged: sheet 1 of 3 (\"First\") has no BOF record at its offset ";
    return {
        {"past the end", WithOffsets({end, end + 100, 0xFFFFFFF0u}), ""},
        {"the globals' BOF", WithOffsets({0, 0, 0}), ""},
        {"inside records", WithOffsets({OffsetOf(0) + 2, OffsetOf(1) + 6, OffsetOf(2) + 1}), ""},
        // xlrd reads the first sheet three times; the others would be lost at a save.
        {"one substream named thrice", WithOffsets({OffsetOf(0), OffsetOf(0), OffsetOf(0)}), "", true},
        {"the first named alone", WithOffsets({OffsetOf(0), 5, 7}), ""},
        {"no substream after the globals", Compound(Stream(globalsOnly)), first + "0"},
        {"no BOF records", Compound(Arranged(SmallGlobals(), noBof, {0, 1, 2}, {9, 9, 9})), first + "9"},
        // Read in the order of the stream, "Second" would take the substream its offset
        // gives "First".
        {"another sheet's substream named", WithOffsets({3, OffsetOf(0), OffsetOf(2)}), first + "3"},
        // The chart's BOF is no substream of its own: the globals end at their EOF, as xlrd
        // and POI end them.
        {"a chart's BOF inside the globals", WithChartBofInGlobals(), ""},
        // The first sheet's BOF, which an offset names, ends them, as xlrd reads it; POI takes
        // the first sheet for the globals and pairs each name with the next sheet's cells.
        {"globals without their EOF", Compound(Arranged(withoutEof, SmallSheets(), {0, 1, 2})), "", true, false},
    };
}

// The reader's part: a workbook opens with every sheet paired with its own substream, or is
// refused naming the sheet; never with fewer sheets, or none, to fail at its save.
TEST(SheetOffsets, OffsetsThatNameNoBofOpenFromTheSubstreamsInOrderOrAreRefused) {
    TTabrix2 expected;
    ASSERT_EQ(ReadBytes(expected, WithOffsets({})), "");
    const std::string seen = Seen(expected);
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        TTabrix2 book;
        const std::string message = ReadBytes(book, c.file);
        if (!c.message.empty()) {
            EXPECT_TRUE(message.ends_with(c.message)) << message;
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(Seen(book), seen);
        ExpectSavedInTabOrder(book, seen);
    }
}

// Workbooks of one to three BOUNDSHEETs and up to three substreams of any type, some without
// their EOF or with a damaged BOF id, in any order, each offset naming a BOF record or any
// byte, some with the BOF record of another substream inside their globals (a chart's, say),
// before or after the BOUNDSHEETs, with or without an EOF of its own, some with globals that
// lost their EOF: every one that opens has a sheet for each BOUNDSHEET, and its save reads
// back.
TEST(SheetOffsets, WhateverTheOffsetsNameAWorkbookOpensWhole) {
    static const uint16_t kTypes[] = {0x0010, 0x0010, 0x0020, 0x0005, 0x0006, 0x8000};
    std::mt19937 random(52);
    int opened = 0, strays = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Rec> globals = Formats();
        globals.insert(globals.begin(), Bof(5));
        const int entries = 1 + int(random() % 3), substreams = int(random() % 4);
        for (int i = 0; i < entries; ++i) globals.push_back(Boundsheet("S" + std::to_string(i), 0));
        if (random() % 3 == 0) {
            std::vector<Rec> stray = {Bof(kTypes[random() % 6]), Number(1, 1, 99)};
            if (random() % 2 == 0) stray.push_back(Eof());
            globals.insert(globals.begin() + 1 + long(random() % globals.size()), stray.begin(), stray.end());
        }
        if (random() % 8 != 0) globals.push_back(Eof());
        std::vector<std::vector<Rec>> sheets;
        for (int i = 0; i < substreams; ++i) {
            Rec bof = Bof(kTypes[random() % 6]);
            if (random() % 8 == 0) bof.id = 0x0808;
            sheets.push_back({bof, Number(0, 0, i), Eof()});
            if (random() % 8 == 0) sheets.back().pop_back();
        }
        std::vector<size_t> order(sheets.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<Rec> recs = StreamRecords(Arranged(globals, sheets, order));
        std::vector<uint32_t> bofs;
        uint32_t end = 0;
        for (const Rec& r : recs) {
            if ((r.id & 0xFF) == 0x09 || r.id == 0x0808) bofs.push_back(end);
            end += uint32_t(4 + r.data.size());
        }
        for (Rec& r : recs)
            if (r.id == 0x0085)
                SetU32(r.data.data(), random() % 3 == 0 ? uint32_t(random() % (end + 10)) : bofs[random() % bofs.size()]);
        TTabrix2 book;
        if (!ReadBytes(book, Compound(Stream(recs))).empty()) continue;
        ++opened;
        strays += int(!book.ReadNotes.empty());
        EXPECT_EQ(book.Sheets().Count() + book.SheetCharts().Count(), entries);
        TTabrix2 again;
        EXPECT_EQ(ReadBytes(again, Write(book)), "");
        EXPECT_EQ(again.Sheets().Count() + again.SheetCharts().Count(), entries);
        if (HasFailure()) break;
    }
    EXPECT_GT(opened, 500);
    EXPECT_GT(strays, 50);
}

// A plain file (its BOF id given: BIFF2, BIFF3 or BIFF4) whose BOF names the type, of 1.5 in
// A1 and 2.5 in B2.
Bytes PlainFile(uint16_t bof, uint16_t type) {
    std::vector<Rec> records = {{bof, Words({0, type, 0})}};
    for (const auto& [row, col, value] : {std::tuple<uint16_t, uint16_t, double>{0, 0, 1.5}, {1, 1, 2.5}}) {
        // BIFF2's NUMBER has three bytes of cell attributes, the later ones a format.
        const Bytes head = bof == 0x0009 ? Cat(Words({row, col}), {0, 0, 0}) : Words({row, col, 0});
        records.push_back({uint16_t(bof == 0x0009 ? 0x0003 : 0x0203), Cat(head, Double(value))});
    }
    records.push_back(Eof());
    return Stream(records);
}

// A plain BIFF2-4 file is one sheet: whatever type its BOF record names, it opens as a sheet
// of its cells (a damaged worksheet's BOF, of type 0, say), or is refused with a message;
// never as a workbook of no sheets, which no save could write.
TEST(SheetOffsets, APlainFileOfAnyBofTypeOpensAsItsSheetOrIsRefused) {
    struct Case {
        uint16_t type;
        std::string message;  // "" where it opens
    };
    const Case cases[] = {{0x0010, ""}, {0x0000, ""}, {0x0040, ""}, {0x0006, ""}, {0x0005, ""}, {0x8000, ""},
                          {0x0100, "BIFF4 Workbook unhandled"}, {0x0020, "Chart files of Excel 4.0 and older can not be read"}};
    const std::string dir = FreshDir("plain_bof_types");
    for (const uint16_t bof : {uint16_t(0x0009), uint16_t(0x0209), uint16_t(0x0409)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(bof) + " " + std::to_string(c.type));
            const Bytes bytes = PlainFile(bof, c.type);
            const std::string path = dir + "/plain.xls";
            WriteFileBytes(path, bytes.data(), bytes.size());
            TTabrix2 book;
            const std::string message = ReadBookFile(book, path);
            if (!c.message.empty()) {
                EXPECT_NE(message.find(c.message), std::string::npos) << message;
                continue;
            }
            ASSERT_EQ(message, "");
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, SaveBook(book, dir + "/copy.xls")), "");
            for (TTabrix2* b : {&book, &again}) {
                ASSERT_EQ(b->Sheets().Count(), 1);
                EXPECT_EQ(b->Sheets().GetItem(0)->GetCellAsFloat(0, 0), 1.5);
                EXPECT_EQ(b->Sheets().GetItem(0)->GetCellAsFloat(1, 1), 2.5);
            }
        }
    }
}

// xlrd and Gnumeric refuse a BIFF4 file whose BOF record names type 0, and read our copy of it
// with its cells.
TEST(SheetOffsets, XlrdAndGnumericReadOurCopyOfAPlainFileOfBofType0) {
    const std::string dir = FreshDir("plain_bof_type0");
    const Bytes bytes = PlainFile(0x0409, 0);
    const std::string path = dir + "/type0.xls", copy = dir + "/copy.xls";
    WriteFileBytes(path, bytes.data(), bytes.size());
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, path), "");
    SaveBook(book, copy);
    const std::vector<std::string> xlrd = rwtest::XlrdDumps({path, copy});
    EXPECT_EQ(xlrd[0].rfind("error", 0), 0u) << xlrd[0];
    EXPECT_EQ(xlrd[1], "biff 40\nsheet " + HexOf("Sheet 1") + "\n0 0 n 3ff8000000000000\n1 1 n 4004000000000000\n");
    if (!HasProgram("ssconvert")) return;
    EXPECT_EQ(GnumericXml(path), "");
    EXPECT_EQ(GnumericSheets(copy), "sheet Worksheet\n0 0 1.5\n1 1 2.5\n");
}

// Apache POI reads the damaged workbooks that open from their substreams as ours reads them,
// and reads the same from our saved copy; xlrd, which refuses most of them, and Gnumeric read
// our copies as the workbook in order.
TEST(SheetOffsets, PoiReadsTheDamagedFilesAsWeDoAndXlrdAndGnumericReadOurCopies) {
    const std::string dir = FreshDir("sheet_offsets_damaged");
    std::vector<std::string> damaged, copies;
    for (const DamagedCase& c : DamagedCases()) {
        damaged.push_back(dir + "/damaged" + std::to_string(damaged.size()) + ".xls");
        WriteFileBytes(damaged.back(), c.file.data(), c.file.size());
        if (!c.message.empty()) continue;
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, c.file), "") << c.name;
        copies.push_back(dir + "/copy" + std::to_string(copies.size()) + ".xls");
        const Bytes saved = Write(book);
        WriteFileBytes(copies.back(), saved.data(), saved.size());
    }
    std::vector<std::string> all = damaged;
    all.insert(all.end(), copies.begin(), copies.end());
    const std::vector<std::string> xlrd = rwtest::XlrdDumps(all);
    TTabrix2 expected;
    ASSERT_EQ(ReadBytes(expected, WithOffsets({})), "");
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_EQ(xlrd[i].rfind("error", 0) != 0, DamagedCases()[i].xlrdReads) << damaged[i] << ": " << xlrd[i];
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(rwtest::FirstDifference(XlrdCells(xlrd[damaged.size() + i]), rwtest::EngineDump(expected)), "")
            << copies[i];

    // POI's lines of each file, its name left out.
    std::vector<std::string> poiFiles;
    for (size_t i = 0, copy = 0; i < damaged.size(); ++i)
        if (DamagedCases()[i].message.empty()) {
            if (DamagedCases()[i].poiReads) poiFiles.push_back(damaged[i]);
            poiFiles.push_back(copies[copy++]);
        }
    const std::string poi = PoiCells(poiFiles);
    std::vector<std::string> read;
    for (size_t at = poi.find("== "); at != std::string::npos;) {
        const size_t body = poi.find('\n', at) + 1, next = poi.find("\n== ", body);
        read.push_back(poi.substr(body, next == std::string::npos ? std::string::npos : next + 1 - body));
        at = next == std::string::npos ? next : next + 1;
    }
    ASSERT_EQ(read.size(), poiFiles.size()) << poi;
    const std::string sheets = "sheet First\nA1 1\nB6 10\nsheet Second\nA2 2\nC6 11\nsheet Third\nA3 3\nD6 12\n";
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], sheets) << poiFiles[i];

    if (!HasProgram("ssconvert")) return;
    const std::string inOrder = dir + "/in_order.xls";
    const Bytes file = WithOffsets({});
    WriteFileBytes(inOrder, file.data(), file.size());
    const std::string expectedSheets = GnumericSheets(inOrder);
    ASSERT_NE(expectedSheets, "");
    for (const std::string& copy : copies) EXPECT_EQ(GnumericSheets(copy), expectedSheets) << copy;
}

}  // namespace
}  // namespace xls
