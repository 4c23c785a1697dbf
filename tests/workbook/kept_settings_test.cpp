// Settings of real files that a save must give back as read: the other streams and
// storages of the compound file, number format ids the file never defines, the zoom of the
// SCL record, BIFF5 header texts in the file's code page, font colours past the palette,
// row format flags, every bit of BIFF5 XF records and the records of further windows. Each
// workbook is built record by record, read, saved, and checked by olefile and xlrd
// (kept_report.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/biff/record_bytes.h"
#include "engine/biff/stream.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/cfb/compound_file.h"
#include "common/record_builder.h"
#include "readwrite_support.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

// ---- building and checking

Bytes Text8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A property set stream of one section: the code page 1252 and 8-bit text properties.
Bytes PropertySet(const Bytes& formatId, const std::vector<std::pair<uint32_t, std::string>>& texts) {
    std::vector<Bytes> values;
    Bytes cp = Words({2, 0, 1252, 0});  // VT_I2
    values.push_back(cp);
    for (const auto& t : texts) {
        Bytes v = Words({0x1E, 0});  // VT_LPSTR
        PutU32(v, uint32_t(t.second.size() + 1));
        v = Cat(v, Text8(t.second));
        v.push_back(0);
        while (v.size() % 4) v.push_back(0);
        values.push_back(v);
    }
    const uint32_t count = uint32_t(values.size());
    Bytes section;
    uint32_t offset = 8 + 8 * count;
    PutU32(section, 0);  // size, below
    PutU32(section, count);
    for (uint32_t i = 0; i < count; ++i) {
        PutU32(section, i == 0 ? 1 : texts[i - 1].first);
        PutU32(section, offset);
        offset += uint32_t(values[i].size());
    }
    for (const Bytes& v : values) section = Cat(section, v);
    SetU32(section.data(), uint32_t(section.size()));
    Bytes out = Words({0xFFFE, 0});
    PutU32(out, 0x00020A05);
    out = Cat(out, Bytes(16, 0));
    PutU32(out, 1);
    out = Cat(out, formatId);
    PutU32(out, 48);
    return Cat(out, section);
}

const Bytes kSummaryId = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const Bytes kDocSummaryId = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                             0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};


// What kept_report.py prints for the file.
std::string Report(const Bytes& file, const std::string& name, const std::string& codePage = "cp1252") {
    const std::string path = SaveFile(file, name);
    return testcommon::RunPython({std::string(ORV2_ROOT) + "/tests/workbook/kept_report.py", path, codePage}, nullptr,
                                 testcommon::Stderr::Joined);
}

// The report's lines that start with the prefix.
std::vector<std::string> Lines(const std::string& report, const std::string& prefix) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < report.size()) {
        size_t end = report.find('\n', p);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(p, end - p);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        p = end + 1;
    }
    return out;
}

std::string Hex(const std::string& utf8) { return testcommon::HexOf(utf8); }

// The data of every record with that id in the workbook stream, in order.
std::vector<Bytes> DataOf(const Bytes& file, uint16_t id, const char16_t* stream = u"Workbook") {
    std::vector<Bytes> out;
    for (const Rec& r : Records(file, stream))
        if (r.id == id) out.push_back(r.data);
    return out;
}

// A BIFF5 workbook ("Book" stream) with one sheet "Data", 16 cell formats and the given
// records in the globals (after the formats) and in the sheet.
Bytes Biff5Book(const std::vector<Rec>& sheetRecords, const std::vector<Rec>& globalRecords = {}) {
    auto bof = [](uint16_t type) { return Rec{0x0809, Words({0x0500, type, 0x0DBB, 0x07CC})}; };
    std::vector<Rec> recs = {bof(5)};
    recs.insert(recs.end(), globalRecords.begin(), globalRecords.end());
    for (int i = 0; i < 16; ++i) recs.push_back({0x00E0, Words({0, 0, 0xFFF5, 0x0020, 0x20C0, 0, 0, 0})});
    recs.push_back({0x0085, Cat(Bytes(6, 0), {4, 'D', 'a', 't', 'a'})});
    recs.push_back(Eof());
    recs.push_back(bof(0x10));
    recs.insert(recs.end(), sheetRecords.begin(), sheetRecords.end());
    recs.push_back(Eof());
    return Compound(Stream(recs), u"Book");
}

// ---- the other streams and storages of the compound file

// A compound file in memory whose "Workbook" stream holds the one sheet "Data", 7.5 in A1.
std::unique_ptr<CompoundFile> OneSheetCompound() {
    auto file = CompoundFile::CreateInMemory();
    std::vector<Rec> recs = Formats();
    recs.insert(recs.begin(), Bof(5));
    for (const Rec& r : {Boundsheet("Data", 0), Eof(), Bof(0x10), Number(0, 0, 7.5), Eof()}) recs.push_back(r);
    const Bytes workbook = Stream(recs);
    file->Root().CreateStream(u"Workbook").Write(workbook.data(), workbook.size());
    return file;
}

TEST(KeptStreams, EveryStreamAndStorageBesideTheWorkbookIsWrittenBack) {
    auto file = OneSheetCompound();
    CompoundStorage root = file->Root();
    const Bytes summary = PropertySet(kSummaryId, {{2, "Plan"}, {4, "Ana Horvat"}});
    root.CreateStream(u"\x05SummaryInformation").Write(summary.data(), summary.size());
    const Bytes docSummary = PropertySet(kDocSummaryId, {{0x0F, "Tvrtka d.o.o."}});
    root.CreateStream(u"\x05" u"DocumentSummaryInformation").Write(docSummary.data(), docSummary.size());
    root.CreateStream(u"Zeta stream after the workbook").Write("zz", 2);
    root.CreateStorage(u"_VBA_PROJECT_CUR").CreateStream(u"dir").Write("vba", 3);
    file->Commit();
    const Bytes source = file->MemoryBytes();

    const std::string before = Report(source, "streams_source");
    ASSERT_EQ(Lines(before, "meta"), std::vector<std::string>{"meta " + Hex("Plan") + " " + Hex("Ana Horvat") + " " +
                                                               Hex("Tvrtka d.o.o.")})
        << before;
    ASSERT_EQ(Lines(before, "element").size(), 6u) << before;

    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    const std::string after = Report(Write(book), "streams_saved");
    EXPECT_EQ(Lines(after, "element"), Lines(before, "element")) << after;
    EXPECT_EQ(Lines(after, "meta"), Lines(before, "meta")) << after;

    // Without PreserveMacros the save holds the workbook stream alone.
    TTabrix2 plain;
    plain.PreserveMacros = false;
    ASSERT_EQ(ReadBytes(plain, source), "");
    EXPECT_EQ(Lines(Report(Write(plain), "streams_plain"), "element"), std::vector<std::string>{"element Workbook"});
}

// The directory entry of the element named placeholder renamed, as a damaged file names it:
// the UTF-16 code units of name (NUL ones too) and a name length field of length units.
void Rename(Bytes& file, const std::u16string& placeholder, const std::u16string& name, size_t length) {
    const Bytes from(reinterpret_cast<const uint8_t*>(placeholder.data()),
                     reinterpret_cast<const uint8_t*>(placeholder.data() + placeholder.size()));
    for (size_t at = 512; at + 128 <= file.size(); at += 128) {
        if (!std::equal(from.begin(), from.end(), file.begin() + long(at))) continue;
        std::fill(file.begin() + long(at), file.begin() + long(at) + 64, uint8_t(0));
        for (size_t i = 0; i < name.size(); ++i) SetU16(&file[at + 2 * i], name[i]);
        SetU16(&file[at + 0x40], uint16_t(2 * length));
        return;
    }
    FAIL() << "no entry named " << std::string(placeholder.begin(), placeholder.end());
}

// A workbook whose compound file holds, beside "Kept stream" and the storage "Keep" with its
// stream "good", elements of names no compound file may hold, as a damaged file names them:
// a stream whose name begins with NUL (it reads as empty), the stream "a/b" in "Keep" and the
// storage "x:y" ("/", "\\", ":" and "!" are reserved).
Bytes DamagedNames() {
    auto file = OneSheetCompound();
    CompoundStorage root = file->Root();
    root.CreateStream(u"QQQQQQ").Write("lost", 4);
    root.CreateStream(u"Kept stream").Write("kept", 4);
    CompoundStorage kept = root.CreateStorage(u"Keep");
    kept.CreateStream(u"good").Write("good", 4);
    kept.CreateStream(u"PPPPPP").Write("bad", 3);
    root.CreateStorage(u"RRRRRR").CreateStream(u"inner").Write("x", 1);
    file->Commit();
    Bytes source = file->MemoryBytes();
    Rename(source, u"QQQQQQ", std::u16string(u"\0QQQ", 4), 5);
    Rename(source, u"PPPPPP", u"a/b", 4);
    Rename(source, u"RRRRRR", u"x:y", 4);
    return source;
}

// The paths of a compound file's elements as our reader reads them, names joined by "/".
void ElementPaths(const CompoundStorage& storage, const std::string& prefix, std::vector<std::string>& out) {
    for (const TStorageElement& e : storage.EnumElements()) {
        out.push_back(prefix + WideToUtf8(e.Name));
        if (e.Type == TStorageElementType::Storage) ElementPaths(storage.OpenStorage(e.Name), out.back() + "/", out);
    }
}

// Such elements can not be written back as they came: they are left out of what is kept, at
// any depth, each with a note, and the workbook opens and saves with every other element.
TEST(KeptStreams, ElementsOfNamesNoFileMayHoldAreLeftOutWithANote) {
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, DamagedNames()), "");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 0), 7.5);
    const std::string why = " of the compound file is left out: its name is not one a compound file may hold";
    EXPECT_EQ(book.ReadNotes, (std::vector<std::string>{"The element \"\"" + why, "The element \"x:y\"" + why,
                                                        "The element \"Keep/a/b\"" + why}));
    const Bytes copy = Write(book);
    std::vector<std::string> paths;
    ElementPaths(CompoundFile::OpenBytes(copy.data(), copy.size())->Root(), "", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"Keep", "Keep/good", "Workbook", "Kept stream"}));
    // A save of the copy keeps the same, with no note.
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, copy), "");
    EXPECT_TRUE(again.ReadNotes.empty());
    EXPECT_EQ(Write(again).size(), copy.size());
}

// olefile and gsf read the damaged names from the original, and the copy whole, with every
// other stream's bytes as they were.
TEST(KeptStreams, OlefileAndGsfReadTheCopyWithoutTheLeftOutElements) {
    TTabrix2 book;
    const Bytes source = DamagedNames();
    ASSERT_EQ(ReadBytes(book, source), "");
    const std::string original = SaveFile(source, "damaged_names"), copy = SaveFile(Write(book), "damaged_names_copy");
    // Each element but the workbook stream: its path as olefile reads it, and a stream's bytes.
    const std::string script =
        "import olefile,sys\n"
        "for f in sys.argv[1:]:\n"
        " o=olefile.OleFileIO(f)\n"
        " print(' '.join(repr('/'.join(e))+('='+o.openstream(e).read().decode() if o.get_type(e)==2 else '')\n"
        "                for e in o.listdir(streams=True,storages=True) if e!=['Workbook']))\n";
    EXPECT_EQ(testcommon::RunPython({"-c", script, original, copy}),
              "'\\x00QQQ'=lost 'Keep' 'Keep/a/b'=bad 'Keep/good'=good 'Kept stream'=kept 'x:y' 'x:y/inner'=x\n"
              "'Keep' 'Keep/good'=good 'Kept stream'=kept\n");
    // gsf lists "<d or f> <size> <path>" after the file's name and the root.
    auto gsfNames = [](const std::string& path) {
        std::istringstream list(testcommon::RunOracle({"gsf", "list", path}));
        std::vector<std::string> names;
        for (std::string line; std::getline(list, line);) {
            const size_t size = line.find_first_not_of(' ', 1);
            const size_t name = line.find(' ', size);
            if ((line[0] == 'd' || line[0] == 'f') && name != std::string::npos && line.substr(name + 1) != "*root*")
                names.push_back(line.substr(name + 1));
        }
        return names;
    };
    EXPECT_EQ(gsfNames(original), (std::vector<std::string>{"", "x:y", "x:y/inner", "Keep", "Keep/a/b", "Keep/good", "Workbook", "Kept stream"}));
    EXPECT_EQ(gsfNames(copy), (std::vector<std::string>{"Keep", "Keep/good", "Workbook", "Kept stream"}));
}

// The blank workbook of FileNew keeps its property sets through an open and a save.
TEST(KeptStreams, TheBlankWorkbookKeepsItsPropertySets) {
    const Bytes blank = BlankWorkbookTemplate();
    const std::string before = Report(blank, "blank_source");
    ASSERT_EQ(Lines(before, "element").size(), 5u) << before;
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, blank), "");
    const std::string after = Report(Write(book), "blank_saved");
    EXPECT_EQ(Lines(after, "element"), Lines(before, "element")) << after;
}

// ---- cell formats and fonts

TEST(KeptFormats, AnUndefinedBuiltInNumberFormatKeepsItsId) {
    std::vector<Rec> globals = {{0x00E0, Cat(Words({0, 180, 0x0001, 0x0020, 0, 0, 0, 0}), Words({0, 0x20C0}))}};
    Bytes cell = Words({0, 0, 16});
    const double date = 45000.0;
    PutBytes(cell, &date, 8);
    const Bytes source = OneSheet({{0x0203, cell}}, globals);
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    TCellFormat& xf = *book.CellFormats().GetItem(16);
    EXPECT_EQ(xf.GetNumberFormatId(), 180);
    EXPECT_EQ(xf.GetNumberFormat(), u"");  // shown as General
    // A format added later takes an id the file's formats do not name.
    EXPECT_GT(book.CellFormats().NumberFormats().FindOrAdd(u"0.000")->Id, 180);

    const Bytes saved = Write(book);
    const std::string report = Report(saved, "undefined_format");
    EXPECT_NE(report.find("xf 16 format=180\n"), std::string::npos) << report;
    const std::string values = XlrdDumps({SaveFile(saved, "undefined_format_values")})[0];
    EXPECT_NE(values.find("0 0 n 40e5f90000000000"), std::string::npos) << values;

    // Setting General on such a cell does change it.
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, saved), "");
    TSheet& s = *again.Sheets().GetItem(0);
    TCell* c = s.GetCell(0, 0);
    ASSERT_NE(c, nullptr);
    c->SetNumberFormat(u"");
    EXPECT_EQ(c->Format()->GetNumberFormatId(), 0);
}

TEST(KeptFormats, FontColoursPastThePaletteAreWrittenAsRead) {
    auto font = [](uint16_t colour) {
        return Rec{0x0031, Cat(Words({200, 0, colour, 400, 0, 0, 0}), {5, 0, 'A', 'r', 'i', 'a', 'l'})};
    };
    const Bytes source = OneSheet({Number(0, 0, 1.0)}, {font(0x7FFF), font(0x51), font(0x50), font(12), font(200)});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    const std::string report = Report(Write(book), "font_colours");
    std::vector<uint16_t> written;
    for (const Bytes& d : DataOf(Write(book), 0x0031)) written.push_back(GetU16(d.data() + 4));
    for (uint16_t colour : {0x7FFF, 0x51, 0x50, 12, 200})
        EXPECT_NE(std::find(written.begin(), written.end(), colour), written.end()) << colour;
    EXPECT_NE(report.find(" colour=81\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" colour=200\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" colour=32767\n"), std::string::npos) << report;
}

// Bits 14 and 15 of the BIFF5 pattern word, and every other bit, come back as read; a
// BIFF8 save puts the button bit where BIFF8 has it.
TEST(KeptFormats, Biff5CellFormatsKeepEveryBit) {
    const Bytes xf16 = Words({0, 0, 0x0001, 0xFC20, 0x4000 | 0x0040 | (9 << 7), 0x0041, 0x1249, 0x0208});
    const Bytes source = Biff5Book({Number(0, 0, 2.0)}, {});
    // The 17th XF goes after the 16 of the builder.
    std::vector<Rec> recs = Records(source, u"Book");
    auto at = std::find_if(recs.begin(), recs.end(), [](const Rec& r) { return r.id == 0x0085; });
    recs.insert(at, Rec{0x00E0, xf16});
    const Bytes file = Compound(Stream(recs), u"Book");
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, file), "");
    const std::vector<Bytes> xfs = DataOf(Write(book), 0x00E0, u"Book");
    ASSERT_GE(xfs.size(), 17u);
    EXPECT_EQ(xfs[16], xf16);
    book.SetVersion(xvExcel97);
    const std::vector<Bytes> xfs8 = DataOf(Write(book), 0x00E0);
    ASSERT_GE(xfs8.size(), 17u);
    EXPECT_EQ(GetU16(xfs8[16].data() + 18) & 0xC000, 0x4000);
}

// ---- rows

TEST(KeptRows, AFormatFlagOnXF15IsWrittenBack) {
    const Bytes flagged = Words({3, 0, 1, 255, 0, 0, 0x0180, 15});
    const Bytes plain = Words({4, 0, 1, 300, 0, 0, 0x0140, 0});
    const Bytes formatted = Words({5, 0, 1, 255, 0, 0, 0x0180, 20});
    std::vector<Rec> globals(5, Rec{0x00E0, Bytes(20, 0)});
    const Bytes source = OneSheet({{0x0208, flagged}, {0x0208, plain}, {0x0208, formatted}, Number(3, 0, 1.0)}, globals);
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    const Bytes saved = Write(book);
    const std::vector<Bytes> rows = DataOf(saved, 0x0208);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(GetU16(rows[0].data() + 12) & 0x80, 0x80);
    EXPECT_EQ(GetU16(rows[0].data() + 14), 15);
    EXPECT_EQ(GetU16(rows[1].data() + 12) & 0x80, 0);
    EXPECT_EQ(GetU16(rows[2].data() + 14), 20);
    const std::string report = Report(saved, "row_flags");
    EXPECT_EQ(Lines(report, "row"), (std::vector<std::string>{"row 0 3 flag=1 xf=15", "row 0 4 flag=0 xf=-1",
                                                              "row 0 5 flag=1 xf=20"}))
        << report;
}

// ---- windows and zoom

TEST(KeptWindows, SclIsWrittenBackApartFromTheWindowZooms) {
    struct Case {
        const char* name;
        Rec window2;
        std::vector<Rec> scl;
        const char* zoomLine;  // as xlrd reads the saved file
    } cases[] = {
        // Saved in page-break preview: SCL is the preview's zoom, the normal view keeps 75.
        {"preview", Window2(0x08B6, 60, 75), {Scl(60, 100)}, "zoom 0 preview=1 scl=60 normal=75 pagebreak=60"},
        {"normal", Window2(0x06B6, 0, 75), {Scl(3, 4)}, "zoom 0 preview=0 scl=75 normal=75 pagebreak=60"},
        // No SCL in the file: none is added, and the sheet shows at 100 % as it did.
        {"none", Window2(0x06B6, 0, 80), {}, "zoom 0 preview=0 scl=None normal=100 pagebreak=60"},
    };
    for (const Case& c : cases) {
        std::vector<Rec> sheet = {Number(0, 0, 1.0), c.window2};
        sheet.insert(sheet.end(), c.scl.begin(), c.scl.end());
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, OneSheet(sheet)), "") << c.name;
        EXPECT_EQ(book.Sheets().GetItem(0)->GetZoom(), GetU16(c.window2.data.data() + 12)) << c.name;
        const Bytes saved = Write(book);
        std::vector<Bytes> read;
        for (const Rec& r : c.scl) read.push_back(r.data);
        EXPECT_EQ(DataOf(saved, 0x00A0), read) << c.name;
        const std::vector<Bytes> w2 = DataOf(saved, 0x023E);
        ASSERT_EQ(w2.size(), 1u);
        EXPECT_EQ(GetU32(w2[0].data() + 10), GetU32(c.window2.data.data() + 10)) << c.name;
        const std::string report = Report(saved, std::string("scl_") + c.name);
        EXPECT_EQ(Lines(report, "zoom"), std::vector<std::string>{c.zoomLine}) << report;
    }
}

// Two windows on one workbook: both WINDOW1 records, and each WINDOW2 with its SCL and
// selection, come back in their order.
TEST(KeptWindows, FurtherWindowsKeepTheirRecords) {
    const Rec window1a = {0x003D, Words({0x0168, 0x001E, 0x3A98, 0x1F40, 0x0038, 0, 0, 1, 0x0258})};
    const Rec window1b = {0x003D, Words({0x0500, 0x0400, 0x2000, 0x1000, 0x0038, 0, 0, 1, 0x0258})};
    const Rec pane = {0x0041, Words({0, 3, 3, 0, 2})};
    // Pane, active cell, its area, one area (rows, then columns as bytes).
    const Rec selection1 = {0x001D, Cat(Cat({2}, Words({5, 0, 0, 1, 5, 5})), {0, 0})};
    const Rec selection2 = {0x001D, Cat(Cat({3}, Words({9, 1, 0, 1, 9, 9})), {1, 1})};
    const Rec first = Window2(0x06BE, 0, 75), second = Window2(0x04B6, 0, 150);
    const Bytes source = OneSheet({Number(0, 0, 1.0), first, Scl(3, 4), pane, selection1, second, Scl(3, 2), selection2},
                                  {window1a, window1b});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetZoom(), 75);
    const Bytes saved = Write(book);
    EXPECT_EQ(DataOf(saved, 0x003D), (std::vector<Bytes>{window1a.data, window1b.data}));
    const std::vector<Bytes> w2 = DataOf(saved, 0x023E);
    ASSERT_EQ(w2.size(), 2u);
    EXPECT_EQ(GetU16(w2[0].data()) & 0x0008, 0x0008);  // the first window's frozen panes
    EXPECT_EQ(GetU16(w2[0].data() + 12), 75);
    EXPECT_EQ(w2[1], second.data);
    EXPECT_EQ(DataOf(saved, 0x00A0), (std::vector<Bytes>{Words({3, 4}), Words({3, 2})}));
    // Record order from the first WINDOW2 on.
    std::vector<uint16_t> order;
    bool on = false;
    for (const Rec& r : Records(saved)) {
        on |= r.id == 0x023E;
        if (on && r.id != 0x000A && r.id != 0x00E5) order.push_back(r.id);
    }
    // The pane writes the selections of its panes; the second window's records follow.
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + 3), (std::vector<uint16_t>{0x023E, 0x00A0, 0x0041}));
    EXPECT_EQ(std::vector<uint16_t>(order.end() - 3, order.end()), (std::vector<uint16_t>{0x023E, 0x00A0, 0x001D}));
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x023E), 2);
    EXPECT_EQ(DataOf(saved, 0x001D).back(), selection2.data);
    const std::string report = Report(saved, "two_windows");
    EXPECT_EQ(Lines(report, "window1").size(), 2u) << report;
    EXPECT_EQ(Lines(report, "window2").size(), 2u) << report;
}

// A split window keeps the active pane it was saved with and the selection of each pane:
// the upper left pane of a vertical split (3, beside 1), one of four panes, in BIFF8 and
// BIFF5.
TEST(KeptWindows, ASplitKeepsItsActivePaneAndTheSelectionOfEachPane) {
    // Pane, active cell, its area, one area (rows, then columns as bytes).
    const auto selection = [](uint8_t pane, uint16_t row, uint8_t col) {
        return Rec{0x001D, Cat(Cat({pane}, Words({row, col, 0, 1, row, row})), {col, col})};
    };
    struct Case {
        const char* name;
        bool biff5;
        uint16_t window2, colsX, rowsY, topRow, leftCol, active;
        std::vector<Rec> selections;
    } cases[] = {
        {"vertical", false, 0x06B6, 3000, 0, 0, 4, 3, {selection(3, 1, 1), selection(1, 0, 6)}},
        {"four_panes", false, 0x06B6, 3000, 1500, 5, 4, 1,
         {selection(3, 0, 0), selection(2, 7, 0), selection(1, 2, 6), selection(0, 8, 5)}},
        {"frozen_rows", false, 0x06BE, 0, 2, 2, 0, 3, {selection(3, 0, 2), selection(2, 4, 1)}},
        {"vertical_biff5", true, 0x06B6, 3000, 0, 0, 4, 3, {selection(3, 1, 1), selection(1, 0, 6)}},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rec> sheet = {Number(0, 0, 1.0)};
        sheet.push_back(c.biff5 ? Rec{0x023E, Words({c.window2, 0, 0, 0x40, 0})} : Window2(c.window2, 0, 0));
        sheet.push_back({0x0041, Cat(Words({c.colsX, c.rowsY, c.topRow, c.leftCol}), {uint8_t(c.active), 0})});
        sheet.insert(sheet.end(), c.selections.begin(), c.selections.end());
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, c.biff5 ? Biff5Book(sheet) : OneSheet(sheet)), "");
        const Bytes saved = Write(book);
        const char16_t* stream = c.biff5 ? u"Book" : u"Workbook";
        const std::vector<Bytes> panes = DataOf(saved, 0x0041, stream);
        ASSERT_EQ(panes.size(), 1u);
        EXPECT_EQ(GetU16(panes[0].data() + 8), c.active);
        std::vector<Bytes> read;
        for (const Rec& r : c.selections) read.push_back(r.data);
        EXPECT_EQ(DataOf(saved, 0x001D, stream), read);
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, saved), "");
        EXPECT_EQ(again.Sheets().GetItem(0)->Pane().GetActivePane(), c.active);
        paths.push_back(SaveFile(saved, std::string("pane_") + c.name));
    }
    XlrdOptions layout;
    layout.Layout = true;
    std::map<std::string, XlrdBook> xlrd = ReadWithXlrd(paths, layout);
    for (size_t i = 0; i < paths.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const XlrdBook& b = xlrd[paths[i]];
        ASSERT_TRUE(b.Read) << b.Failure;
        ASSERT_EQ(b.Panes.size(), 1u);
        EXPECT_EQ(b.Panes[0].Frozen, (c.window2 & 0x0008) != 0);
        EXPECT_EQ(b.Panes[0].ColumnsLeft, c.colsX);
        EXPECT_EQ(b.Panes[0].RowsAbove, c.rowsY);
        EXPECT_EQ(b.Panes[0].FirstRowBelow, c.topRow);
        EXPECT_EQ(b.Panes[0].FirstColumnRight, c.leftCol);
        EXPECT_EQ(b.Panes[0].ActivePane, c.active);
    }
}

// ---- the active cell

// The SELECTION records of a saved workbook, whatever kind of file its version writes.
std::vector<Bytes> SelectionsOf(const Bytes& saved, TExcelVersion version) {
    const std::vector<Rec> recs =
        version <= xvExcel40 ? StreamRecords(saved) : Records(saved, version == xvExcel50 ? u"Book" : u"Workbook");
    std::vector<Bytes> out;
    for (const Rec& r : recs)
        if (r.id == 0x001D) out.push_back(r.data);
    return out;
}

// Gnumeric's active cell and selected areas of a workbook's first sheet, one tag a line.
std::string GnumericSelection(const std::string& path) {
    const std::string xml = GnumericXml(path);
    const size_t from = xml.find("<gnm:Selections"), to = xml.find("</gnm:Selections>");
    if (from == std::string::npos || to == std::string::npos) return "no selection in: " + xml;
    std::string out;
    for (size_t at = from; at < to;) {
        const size_t end = xml.find('>', at) + 1;
        out += xml.substr(at, end - at) + "\n";
        at = xml.find('<', end);
    }
    return out;
}

// A sheet keeps the active cell and the selected areas it was read with (several areas,
// the active cell in the second) in every version the reader takes, through a save in its own version and a
// change to each other one; a sheet read without SELECTION, and a new sheet, have A1 active
// in every save, as the sheet read had. Gnumeric reads the selection of every version, POI
// the active cell of BIFF8 files (xlrd reads no selection: it opens every copy).
TEST(KeptWindows, TheActiveCellGoesThroughEverySaveAndVersionChange) {
    // B2, and C5:D7 with C5 active in it.
    const Rec areas = {0x001D, Cat(Cat({3}, Words({4, 2, 1, 2, 1, 1})), Cat({1, 1}, Cat(Words({4, 6}), {2, 3})))};
    const Rec a1 = {0x001D, Cat(Cat({3}, Words({0, 0, 0, 1, 0, 0})), {0, 0})};
    struct Kind {
        const char* name;
        uint16_t bof;              // of a plain file, 0 for a compound one
        TExcelVersion own;         // the version its own save writes
    } kinds[] = {{"biff2", 0x0009, xvExcel40}, {"biff3", 0x0209, xvExcel40}, {"biff4", 0x0409, xvExcel40},
                 {"biff5", 0, xvExcel50},      {"biff8", 0, xvExcel97},      {"new", 0, xvExcel97}};
    struct Selection {
        const char* name;
        const Rec* read;  // none: the sheet has no SELECTION
        const char* active;
    } selections[] = {{"none", nullptr, "A1"}, {"areas", &areas, "C5"}};
    struct Copy {
        std::string original, path;
        const char* active;
        bool biff8, originalBiff8;
    };
    std::vector<Copy> copies;
    const std::string newSheet = SaveFile(OneSheet({Window2(0x06B6, 0, 0), a1}), "selection_new_a1");
    for (const Kind& k : kinds) {
        for (const Selection& sel : selections) {
            const bool isNew = std::string(k.name) == "new";
            if (isNew && sel.read) continue;
            const std::string name = std::string("selection_") + k.name + "_" + sel.name;
            std::vector<Rec> sheet;
            if (sel.read) sheet.push_back(*sel.read);
            Bytes original;
            if (k.bof) {
                sheet.insert(sheet.begin(), Rec{k.bof, Words({0, 0x10, 0})});
                sheet.push_back(Eof());
                original = Stream(sheet);
            } else if (k.own == xvExcel50) {
                sheet.insert(sheet.begin(), Rec{0x023E, Words({0x06B6, 0, 0, 0x40, 0})});
                original = Biff5Book(sheet);
            } else {
                sheet.insert(sheet.begin(), Window2(0x06B6, 0, 0));
                original = OneSheet(sheet);
            }
            // A new workbook is checked against a file whose sheet has A1 active.
            const std::string originalPath = isNew ? newSheet : SaveFile(original, name);
            for (const TExcelVersion to : {xvNone, xvExcel97, xvExcel50, xvExcel40}) {
                if (to == k.own) continue;
                SCOPED_TRACE(name + " to " + std::to_string(int(to)));
                TTabrix2 book;
                if (!isNew) ASSERT_EQ(ReadBookFile(book, originalPath), "");
                if (to != xvNone) book.SetVersion(to);
                const Bytes saved = Write(book);
                const TExcelVersion written = to == xvNone ? k.own : to;
                EXPECT_EQ(SelectionsOf(saved, written), std::vector<Bytes>{(sel.read ? *sel.read : a1).data});
                copies.push_back({originalPath, SaveFile(saved, name + "_" + std::to_string(int(to))), sel.active,
                                  written == xvExcel97, k.own == xvExcel97 && !k.bof});
            }
        }
    }
    std::vector<std::string> poiFiles, paths;
    std::string poiExpected;
    std::map<std::string, std::string> originals;
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.path);
        paths.push_back(c.path);
        if (!originals.count(c.original)) originals[c.original] = GnumericSelection(c.original);
        EXPECT_EQ(GnumericSelection(c.path), originals[c.original]);
        for (const auto& [file, biff8] : {std::pair{c.original, c.originalBiff8}, std::pair{c.path, c.biff8}}) {
            if (!biff8) continue;
            poiFiles.push_back(file);
            poiExpected += std::string("active ") + c.active + "\n";
        }
    }
    std::string poiActive;
    std::istringstream poi(PoiCells(poiFiles, true));
    for (std::string line; std::getline(poi, line);)
        if (line.rfind("active ", 0) == 0 || line.rfind("error", 0) == 0) poiActive += line + "\n";
    EXPECT_EQ(poiActive, poiExpected);
    for (const std::string& dump : XlrdDumps(paths)) EXPECT_EQ(dump.rfind("error", 0), std::string::npos) << dump;
}

// ---- BIFF5 records of other writers

// SheetJS writes COUNTRY into every BIFF5 substream: each stays as read.
TEST(KeptRecords5, CountryRecordsStayWhereReadAndXlrdReadsTheCopy) {
    const Bytes source = Biff5Book({{0x008C, Words({1, 49})}, Number(0, 0, 1.0)}, {{0x008C, Words({1, 49})}});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    const Bytes saved = Write(book);
    EXPECT_EQ(DataOf(saved, 0x008C, u"Book"), (std::vector<Bytes>{Words({1, 49}), Words({1, 49})}));
    const std::string report = Report(saved, "biff5_country");
    EXPECT_EQ(Lines(report, "zoom").size(), 1u) << report;
}

// ---- BIFF5 header and footer texts

TEST(KeptTexts, Biff5HeaderAndFooterUseTheWorkbookCodePage) {
    const Rec header = {0x0014, {6, 'R', 'a', 0xE8, 'u', 'n', '1'}};  // "Račun1" in code page 1250
    const Rec footer = {0x0015, {4, 0x8A, 't', 'o', 0x9E}};             // "Što" + "ž"
    const Bytes source = Biff5Book({Number(0, 0, 1.0), header, footer}, {{0x0042, Words({1250})}});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, source), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.PrintSettings().Header, u"Ra\u010Dun1");
    EXPECT_EQ(sheet.PrintSettings().Footer, u"\u0160to\u017E");
    const Bytes saved = Write(book);
    EXPECT_EQ(DataOf(saved, 0x0014, u"Book"), std::vector<Bytes>{header.data});
    EXPECT_EQ(DataOf(saved, 0x0015, u"Book"), std::vector<Bytes>{footer.data});
    const std::string report = Report(saved, "biff5_header", "cp1250");
    EXPECT_EQ(Lines(report, "header"), std::vector<std::string>{"header 0 " + Hex("Ra\xC4\x8Dun1")}) << report;
    EXPECT_EQ(Lines(report, "footer"), std::vector<std::string>{"footer 0 " + Hex("\xC5\xA0to\xC5\xBE")}) << report;
}

// ---- the user name

// WRITEACCESS takes the layout of the version saved: before BIFF8 an 8-bit count and the
// name's bytes, padded with spaces to 31 bytes; in BIFF8 a 16-bit count, an option byte and
// the characters, padded to 112 bytes.
TEST(KeptTexts, UserNameTakesTheLayoutOfTheVersionSaved) {
    const auto padded = [](Bytes name, size_t size) {
        name.resize(size, ' ');
        return name;
    };
    const Rec calc5 = {0x005C, padded({4, 'C', 'a', 'l', 'c'}, 32)};
    const Rec long5 = {0x005C, Cat({40}, Bytes(40, 'n'))};
    const Rec zoe8 = {0x005C, padded({3, 0, 1, 'Z', 0, 'o', 0, 0xEB, 0}, 112)};  // "Zoë" in UTF-16
    const Rec cuk5 = {0x005C, padded({3, 0xC8, 'u', 'k'}, 32)};
    const Rec euro5 = {0x005C, padded({2, 0x80, '5'}, 32)};
    const Rec muller5 = {0x005C, padded({6, 'M', 0xFC, 'l', 'l', 'e', 'r'}, 32)};
    struct Case {
        const char* name;
        Bytes source;
        TExcelVersion saved;
        Bytes written;     // the saved record's data
        std::string user;  // as xlrd reads it, UTF-8
    } cases[] = {
        {"biff5", Biff5Book({Number(0, 0, 1.0)}, {calc5}), xvExcel50, calc5.data, "Calc"},
        {"biff5_to_biff4", Biff5Book({Number(0, 0, 1.0)}, {calc5}), xvExcel40, calc5.data, "Calc"},
        {"biff5_to_biff8", Biff5Book({Number(0, 0, 1.0)}, {calc5}), xvExcel97,
         padded({4, 0, 0, 'C', 'a', 'l', 'c'}, 112), "Calc"},
        {"biff5_long", Biff5Book({Number(0, 0, 1.0)}, {long5}), xvExcel50, Cat({31}, Bytes(31, 'n')),
         std::string(31, 'n')},
        {"biff8_to_biff5", OneSheet({Number(0, 0, 1.0)}, {zoe8}), xvExcel50, padded({3, 'Z', 'o', 0xEB}, 32),
         "Zo\xC3\xAB"},
        // The 8-bit name of an older file is text of its code page, which BIFF8 holds as UTF-16
        // where Latin-1 has no character for it: "Čuk" of code page 1250, "€5" of 1252.
        {"biff5_cp1250_to_biff8", Biff5Book({Number(0, 0, 1.0)}, {cuk5, {0x0042, Words({1250})}}), xvExcel97,
         padded({3, 0, 1, 0x0C, 0x01, 'u', 0, 'k', 0}, 112), "\xC4\x8Cuk"},
        {"biff5_cp1252_to_biff8", Biff5Book({Number(0, 0, 1.0)}, {euro5, {0x0042, Words({1252})}}), xvExcel97,
         padded({2, 0, 1, 0xAC, 0x20, '5', 0}, 112), "\xE2\x82\xAC" "5"},
        {"biff5_cp1252_latin1_to_biff8", Biff5Book({Number(0, 0, 1.0)}, {muller5, {0x0042, Words({1252})}}),
         xvExcel97, padded({6, 0, 0, 'M', 0xFC, 'l', 'l', 'e', 'r'}, 112), "M\xC3\xBCller"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, c.source), "");
        book.SetVersion(c.saved);
        const Bytes saved = Write(book);
        std::vector<Bytes> access;
        const std::vector<Rec> recs =
            c.saved == xvExcel40 ? StreamRecords(saved) : Records(saved, c.saved == xvExcel50 ? u"Book" : u"Workbook");
        for (const Rec& r : recs)
            if (r.id == 0x005C) access.push_back(r.data);
        EXPECT_EQ(access, std::vector<Bytes>{c.written});
        paths.push_back(SaveFile(saved, std::string("user_") + c.name));
    }
    std::map<std::string, XlrdBook> xlrd = ReadWithXlrd(paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(xlrd[paths[i]].Read) << xlrd[paths[i]].Failure;
        EXPECT_EQ(xlrd[paths[i]].UserName, cases[i].user);
    }
}

// ---- BIFF2 cells

// The booleans and errors of a plain BIFF2 file (its own BOOLERR record) are read as xlrd
// reads them.
TEST(KeptCells, Biff2BooleansAndErrors) {
    auto boolerr = [](uint16_t col, uint8_t value, uint8_t error) {
        return Rec{0x0005, Cat(Words({0, col}), {0, 0, 0, value, error})};
    };
    const Bytes file = Stream({{0x0009, Words({0x0002, 0x0010})}, boolerr(0, 1, 0), boolerr(1, 0, 0),
                               boolerr(2, 0x07, 1), boolerr(3, 0x2A, 1), Eof()});
    const std::string path = SaveFile(file, "biff2_boolerr");
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, path), "");
    const std::string expected = "sheet 536865657431\n0 0 b 1\n0 1 b 0\n0 2 e 7\n0 3 e 42\n";
    EXPECT_EQ(EngineDump(book), expected);
    const std::string xlrd = XlrdDumps({path})[0];
    EXPECT_NE(xlrd.find("0 0 b 1\n0 1 b 0\n0 2 e 7\n0 3 e 42\n"), std::string::npos) << xlrd;
}

}  // namespace
}  // namespace xls
